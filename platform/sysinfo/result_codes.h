#pragma once

#include <cstdint>

namespace sysinfo {

// Result of a query-service call, in the 32-bit form the callers print: 0 and 1 are the two
// successes, everything with the top bit set is a failure.
using HResult = std::uint32_t;

inline constexpr HResult kOk = 0x00000000;     // success; Next: an object was read
inline constexpr HResult kFalse = 0x00000001;  // Next: no (further) object
inline constexpr HResult kFail = 0x80004005;   // unspecified failure
inline constexpr HResult kFileNotFound = 0x80070002;
inline constexpr HResult kPathNotFound = 0x80070003;
inline constexpr HResult kAccessDenied = 0x80070005;
inline constexpr HResult kNotFound = 0x80041002;          // no such property
inline constexpr HResult kInvalidNamespace = 0x8004100E;  // namespace other than ROOT\CIMV2
inline constexpr HResult kInvalidClass = 0x80041010;      // class this service does not know
inline constexpr HResult kInvalidQuery = 0x80041017;      // query text it cannot read
inline constexpr HResult kInvalidQueryType = 0x80041018;  // query language other than WQL

inline constexpr bool Failed(HResult code) { return (code & 0x80000000u) != 0; }

// The code reported for a file-system error number:
//   ENOENT → 80070002, ENOTDIR → 80070003, EACCES, EPERM, EISDIR → 80070005,
//   anything else → 80004005.
HResult CodeFromErrno(int error);

}  // namespace sysinfo
