#pragma once

#include <exception>

// Whether a failure is a programming error (a value of the wrong type, a missing key, a broken
// contract: the standard library's logic errors and bad variant, optional or cast accesses)
// rather than an exception of the run (a file that cannot be read, an error answer of the
// runner, a failed server call). Handlers that contain the second kind let the first reach the
// application's handler of uncaught errors.
bool isProgrammingError(const std::exception& error);
