// The mailbox screen, the clock, the fatal-error exit and the start-up.
#include "core/main_loop.h"

#include <gtest/gtest.h>

#include "common/clock.h"
#include "common/mailbox_config.h"
#include "common/shared.h"
#include "core/station_files.h"
#include "mailbox/mailbox_screen.h"
#include "platform/machine.h"
#include "support/sim_machine.h"

namespace {

struct MainLoop : ::testing::Test {
    test::SimMachine sim{"clock 2026-03-01 12:34:56\nat 100 end\n"};
    platform::Screen& screen() { return sim.m().screen; }
    void SetUp() override {
        for (const StationFile& f : station_files())
            if (f.dos_name.back() == '\\')
                sim.write_file(f.dos_name.substr(0, f.dos_name.size() - 1) + "/.keep", "");
            else {
                std::string name = f.dos_name;
                for (char& c : name)
                    if (c == '\\') c = '/';
                sim.write_file(name, f.text);
            }
    }
};

TEST_F(MainLoop, MailboxScreenLayout) {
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

TEST_F(MainLoop, ClockAtRowOneColumn27InTheCellsColours) {
    bbs_scr();
    get_time();
    EXPECT_EQ(sim.row(1).substr(27, 28), "12:34             01-03-2026");
    EXPECT_EQ(screen().attr_at(1, 27), 0x70);
    EXPECT_EQ(screen().cursor_row(), 3);
    EXPECT_EQ(screen().cursor_col(), 0);
}

TEST_F(MainLoop, CrashEndsWithStatusZeroAndTheLinesOff) {
    bbs_scr();
    const int status = test::exit_status_of([] { crash(); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(sim.line().control(), 0);
    EXPECT_NE(sim.row(2).find(" Фатальная ошибка. Программа закрывается."), std::string::npos);
}

TEST_F(MainLoop, StartUpDrawsTheScreenAndWaitsInTheReceiveState) {
    const int status = test::exit_status_of([] { station::main(); });
    EXPECT_EQ(status, 3);  // the scenario's end at 100 s
    EXPECT_EQ(sim.row(1).substr(27, 5), "12:36");
    EXPECT_EQ(sim.row(2).substr(65, 2), "45");
    EXPECT_TRUE(screen().cursor_hidden());
    EXPECT_EQ(sim.row(24).substr(9, 10), "Порт 1 чис");
    EXPECT_EQ(screen().attr_at(24, 0), 0x70);
}

TEST_F(MainLoop, AMissingCounterFileIsFatalAtStartUp) {
    std::remove((sim.dir() + "/FILES/last.bid").c_str());
    EXPECT_EQ(test::exit_status_of([] { station::main(); }), 0);
    EXPECT_EQ(sim.line().control(), 0);
}

}  // namespace
