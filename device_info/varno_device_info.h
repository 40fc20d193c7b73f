#pragma once

#define VARNO_DEVICE_INFO_EXPORT __attribute__((visibility("default")))

// Returns the machine's hardware and operating-system facts as UTF-8 JSON text. The library
// owns the text; it stays valid until the next call.
extern "C" VARNO_DEVICE_INFO_EXPORT const char* GetSystemInfoJson();
