// Calendar time as text: the ctime layout, the scenario's clock text and its
// way back through local time. Each test sets its own time zone and gives
// the process's one back.
#include "platform/clock_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace platform {
namespace {

// Central European rules, spelt out so that no zone database is needed.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

class ClockTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
    }
    void TearDown() override {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void zone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }

    std::optional<std::string> saved_;
};

TEST_F(ClockTextTest, CtimeTextIsTwentyFourCharactersAndALineEnd) {
    const struct {
        const char* tz;
        int64_t t;
        const char* text;
    } cases[] = {
        {"UTC0", 0, "Thu Jan  1 00:00:00 1970\n"},
        {"UTC0", 1772368440, "Sun Mar  1 12:34:00 2026\n"},
        {"UTC0", 1772368440 + 9 * 86400, "Tue Mar 10 12:34:00 2026\n"},
        {"EST5", 0, "Wed Dec 31 19:00:00 1969\n"},
        {kCentralEurope, 1784095200, "Wed Jul 15 08:00:00 2026\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        zone(c.tz);
        char out[26];
        std::memset(out, 'x', sizeof out);
        ctime_text(c.t, out);
        EXPECT_STREQ(out, c.text);
        EXPECT_EQ(std::strlen(out), 25u);
    }
}

TEST_F(ClockTextTest, FormatTimeGivesNothingWhenTheTextDoesNotFit) {
    zone("UTC0");
    struct tm tm;
    local_time(1772368440, &tm);
    char out[17];
    EXPECT_EQ(format_time(out, sizeof out, "%d-%m-%Y %H:%M", &tm), 16u);
    EXPECT_STREQ(out, "01-03-2026 12:34");
    EXPECT_EQ(format_time(out, 16, "%d-%m-%Y %H:%M", &tm), 0u);
    EXPECT_STREQ(out, "");
}

TEST_F(ClockTextTest, ParseLocalTimeTakesOnlyRealDatesInTheExactLayout) {
    zone(kCentralEurope);
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"2026-03-01 12:34:00", true},
        {"2024-02-29 00:00:00", true},
        {"2000-02-29 23:59:59", true},
        {"1970-01-01 01:00:00", true},
        {"9999-12-31 23:59:59", true},
        {"2025-02-29 00:00:00", false},
        {"2100-02-29 00:00:00", false},
        {"2026-04-31 00:00:00", false},
        {"2026-13-01 00:00:00", false},
        {"2026-00-10 00:00:00", false},
        {"2026-03-00 00:00:00", false},
        {"2026-03-01 24:00:00", false},
        {"2026-03-01 12:60:00", false},
        {"2026-03-01 12:00:60", false},
        {"1969-12-31 23:59:59", false},
        {"2026-3-01 12:00:00", false},
        {"2026-03-01T12:00:00", false},
        {"2026-03-01 12:00:00 ", false},
        {" 2026-03-01 12:00:00", false},
        {"2026-03-01 12:00", false},
        {"2026-03-01 1a:00:00", false},
        {"", false},
        // Skipped when the clocks go forward.
        {"2026-03-29 02:30:00", false},
        // Met twice when they go back: either meeting will do.
        {"2026-10-25 02:30:00", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        bool ok = !c.ok;
        parse_local_time(c.text, &ok);
        EXPECT_EQ(ok, c.ok);
    }
}

TEST_F(ClockTextTest, ParsedTimeComesBackThroughLocalTime) {
    const struct {
        const char* tz;
        const char* text;
        int64_t t;
        int yday;
        int isdst;
    } cases[] = {
        {"UTC0", "2026-03-01 12:34:00", 1772368440, 59, 0},
        {"UTC0", "1970-01-01 00:00:00", 0, 0, 0},
        {kCentralEurope, "2026-07-15 08:00:00", 1784095200, 195, 1},
        {kCentralEurope, "2026-01-15 08:00:00", 1768460400, 14, 0},
        {kCentralEurope, "2024-12-31 23:59:59", 1735685999, 365, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + c.text);
        zone(c.tz);
        bool ok = false;
        const int64_t t = parse_local_time(c.text, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(t, c.t);
        struct tm tm;
        local_time(t, &tm);
        char back[20];
        ASSERT_EQ(format_time(back, sizeof back, "%Y-%m-%d %H:%M:%S", &tm), 19u);
        EXPECT_STREQ(back, c.text);
        EXPECT_EQ(tm.tm_yday, c.yday);
        EXPECT_EQ(tm.tm_isdst, c.isdst);
    }
}

}  // namespace
}  // namespace platform
