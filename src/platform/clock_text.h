// Calendar time as text and back, for the platform's clock services and for
// the scenario's `clock` command, over the C library's local time zone (TZ).
// The only state is the TZ value the zone was last read for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace platform {

// Reads the time zone afresh (tzset) when TZ differs from the value it was
// last read for here, set or unset; otherwise does nothing. With TZ unset
// the C library would look at /etc/localtime again at every read, which a
// clock shown many times a second cannot afford.
void follow_time_zone();

// Local broken-down time of calendar time t; all fields zero when t cannot be
// represented.
void local_time(int64_t t, struct tm* out);

// UTC broken-down time of calendar time t; all fields zero when t cannot be
// represented.
void utc_time(int64_t t, struct tm* out);

// strftime: the length written, or 0 with out empty when it does not fit.
size_t format_time(char* out, size_t size, const char* format, const struct tm* tm);

// The C library's ctime text of t in local time: 24 characters and a line
// end, "Sun Mar  1 12:34:00 2026\n", with English names whatever the locale.
// Years past 9999 do not fit and are cut short.
void ctime_text(int64_t t, char out[26]);

// The calendar time of local time "YYYY-MM-DD HH:MM:SS", exactly that layout
// with a year from 1970 to 9999. *ok is false for a malformed text, a date
// that does not exist, or a time skipped by a daylight-saving change.
int64_t parse_local_time(const char* text, bool* ok);

}  // namespace platform
