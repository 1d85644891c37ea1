// The clock on the title bar.
#include "common/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "mailbox/mailbox_screen.h"
#include "platform/machine.h"
#include "support/sim_machine.h"

namespace {

struct Clock : ::testing::Test {
    test::SimMachine sim{"clock 2026-03-01 12:34:56\nat 100 end\n"};
    platform::Screen& screen() { return sim.m().screen; }
};

TEST_F(Clock, AtRowOneColumn27InTheCellsColoursOfTheClockBar) {
    bbs_scr();
    get_time();
    EXPECT_EQ(sim.row(1).substr(27, 28), "12:34             01-03-2026");
    EXPECT_EQ(screen().attr_at(1, 27), 0x70);
    EXPECT_EQ(screen().cursor_row(), 3);
    EXPECT_EQ(screen().cursor_col(), 0);
}

// The zone is read when TZ changes, not at every clock update: a station
// that runs for days follows the zone it is given, and unset it shows the
// system's zone without asking the disk twenty times a second.
TEST(ClockZone, TheTitleBarFollowsAChangeOfTz) {
    std::optional<std::string> saved;
    if (const char* tz = std::getenv("TZ")) saved = tz;
    setenv("TZ", "UTC0", 1);
    tzset();
    {
        test::SimMachine sim{"clock 2026-03-01 12:34:56\nat 100 end\n"};
        bbs_scr();
        const struct {
            const char* tz;
            const char* shown;
        } steps[] = {
            {"UTC0", "12:34"},  {"EST5", "07:34"}, {"EST5", "07:34"},
            {"JST-9", "21:34"}, {"UTC0", "12:34"},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.tz);
            setenv("TZ", step.tz, 1);
            get_time();
            EXPECT_EQ(sim.row(1).substr(27, 5), step.shown);
        }
    }
    if (saved)
        setenv("TZ", saved->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
