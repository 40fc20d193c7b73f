#pragma once

#include <cstdint>

// The local time of a crash. A fatal-signal handler may not ask the C library for the local
// time (localtime takes locks and may read the time zone file), so the offsets from UTC are
// worked out beforehand: a table of the offset changes of the local time zone from a day before
// the moment it is built to 400 days after it, kept in two copies so that a rebuild never
// touches the copy a handler may be reading. Daylight-saving changes inside that span are
// therefore followed to the second; rebuilding now and then picks up a changed time zone.
namespace crash_clock {

// Builds the table around the current time, or around `around` (UTC seconds), from the
// C library's idea of the local time zone (tzset is called first). Not async-signal-safe;
// one thread at a time.
void Refresh();
void RefreshAround(std::int64_t around);

// The local time's offset from UTC, in seconds, at `utc` (seconds since the epoch): the offset
// of the last change at or before it. 0 before the first Refresh. Async-signal-safe.
std::int64_t OffsetAt(std::int64_t utc);

}  // namespace crash_clock
