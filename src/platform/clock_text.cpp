// Calendar time as text and back over the C library's local time zone.
// Owns the TZ value the zone was last read for.
#include "platform/clock_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

bool leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap_year(year) ? 29 : days[month - 1];
}

int digits(const char* text, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

// The TZ value of the last tzset() made by follow_time_zone.
struct ZoneRead {
    bool done = false;  // a tzset() has been made here
    bool set = false;   // TZ was set then
    std::string tz;     // and held this
} zone_read;

}  // namespace

void follow_time_zone() {
    const char* tz = std::getenv("TZ");
    if (zone_read.done && zone_read.set == (tz != nullptr) && (!tz || zone_read.tz == tz)) return;
    tzset();
    zone_read = {true, tz != nullptr, tz ? tz : ""};
}

void local_time(int64_t t, struct tm* out) {
    const time_t calendar = static_cast<time_t>(t);
    if (localtime_r(&calendar, out) == nullptr) std::memset(out, 0, sizeof *out);
}

void utc_time(int64_t t, struct tm* out) {
    const time_t calendar = static_cast<time_t>(t);
    if (gmtime_r(&calendar, out) == nullptr) std::memset(out, 0, sizeof *out);
}

size_t format_time(char* out, size_t size, const char* format, const struct tm* tm) {
    // The pattern is passed through from the program's own literals; no
    // layer in between can be checked, so the warning is quietened here once.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const size_t n = std::strftime(out, size, format, tm);
#pragma GCC diagnostic pop
    if (n == 0 && size > 0) out[0] = '\0';
    return n;
}

void ctime_text(int64_t t, char out[26]) {
    static constexpr char days[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr char months[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    struct tm tm;
    local_time(t, &tm);
    char text[128] = {};
    std::snprintf(text, sizeof text, "%s %s%3d %02d:%02d:%02d %d\n", days[tm.tm_wday],
                  months[tm.tm_mon], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  tm.tm_year + 1900);
    std::memcpy(out, text, 25);
    out[25] = '\0';
}

int64_t parse_local_time(const char* text, bool* ok) {
    *ok = false;
    static constexpr char layout[] = "dddd-dd-dd dd:dd:dd";
    for (size_t i = 0; i < sizeof layout; ++i) {
        const char ch = text[i];
        const bool fits = layout[i] == 'd' ? ch >= '0' && ch <= '9' : ch == layout[i];
        if (!fits) return 0;
    }
    const int year = digits(text, 4), month = digits(text + 5, 2), day = digits(text + 8, 2);
    const int hour = digits(text + 11, 2), minute = digits(text + 14, 2);
    const int second = digits(text + 17, 2);
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) ||
        hour > 23 || minute > 59 || second > 59)
        return 0;

    struct tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    tm.tm_wday = -1;  // mktime sets it on success; -1 is also a valid result
    const time_t t = std::mktime(&tm);
    if (tm.tm_wday < 0) return 0;
    // mktime moves a time inside a daylight-saving gap to one that exists.
    if (tm.tm_year != year - 1900 || tm.tm_mon != month - 1 || tm.tm_mday != day ||
        tm.tm_hour != hour || tm.tm_min != minute || tm.tm_sec != second)
        return 0;
    *ok = true;
    return static_cast<int64_t>(t);
}

}  // namespace platform
