// The clock on the title bar.
#include "common/clock.h"

#include <gtest/gtest.h>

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

}  // namespace
