/*
 * Keeps marked SDK classes exported when the build hides symbols by default.
 */
#pragma once

#define ZORV_API __attribute__((visibility("default")))
