#pragma once

#define VARNO_DEVICE_INFO_EXPORT __attribute__((visibility("default")))

// Returns the machine's processor, baseboard and operating-system facts as one UTF-8 JSON
// object {"cpu":{...},"baseboard":{...},"os":{...}}. Every fact is gathered anew on each call;
// failed steps write one line each to standard error. The library owns the text: it stays
// valid until the next call. Calls must not overlap.
extern "C" VARNO_DEVICE_INFO_EXPORT const char* GetSystemInfoJson();
