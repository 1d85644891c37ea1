// The mailbox screen and the fatal-error exit.
#include "mailbox/mailbox_screen.h"

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "support/sim_machine.h"

namespace {

// Draws the mailbox screen on a simulated machine and reads back its cells, attributes and console
// window, then ends the program through crash() and checks what is left. Each test gets a new sim,
// so each draws the screen itself with bbs_scr().
struct MailboxScreen : ::testing::Test {
    test::SimMachine sim{"clock 2026-03-01 12:34:56\nat 100 end\n"};
    platform::Screen& screen() { return sim.m().screen; }
};

TEST_F(MailboxScreen, Layout) {
    bbs_scr();
    EXPECT_EQ(sim.row(0).substr(39, 4), "RTTY");
    EXPECT_EQ(screen().attr_at(0, 39), 0x2C);
    EXPECT_EQ(screen().attr_at(0, 0), 0x2F);
    EXPECT_EQ(screen().attr_at(0, 79), 0x2F);
    EXPECT_EQ(screen().attr_at(1, 0), 0x70);
    EXPECT_EQ(screen().attr_at(1, 79), 0x70);
    EXPECT_EQ(screen().attr_at(2, 0), 0x17);  // mbx_text 7 on mbx_back 1
    EXPECT_EQ(screen().attr_at(23, 79), 0x17);
    EXPECT_EQ(screen().attr_at(24, 0), 0x07);  // the status line's row is left alone
    EXPECT_EQ(sim.m().console.top(), 2);
    EXPECT_EQ(sim.m().console.bottom(), 23);
}

TEST_F(MailboxScreen, CrashEndsWithStatusZeroAndTheLinesOff) {
    bbs_scr();
    // exit_status_of hands back the status and the test runs on, so the line and the screen can
    // still be inspected.
    const int status = test::exit_status_of([] { crash(); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(sim.line().control(), 0);
    EXPECT_NE(sim.row(2).find(" Фатальная ошибка. Программа закрывается."), std::string::npos);
}

}  // namespace
