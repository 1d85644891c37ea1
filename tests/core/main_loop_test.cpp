// The start-up of the station.
#include "core/main_loop.h"

#include <gtest/gtest.h>

#include "common/mailbox_config.h"
#include "common/shared.h"
#include "core/station_files.h"
#include "platform/machine.h"
#include "support/sim_machine.h"

namespace {

// Starts the whole station on the simulated machine and looks at the screen, the line and the exit
// status it leaves. SetUp first writes the files the station needs, taken from station_files(), so
// a test can spoil the set by removing one before it calls station::main().
struct MainLoop : ::testing::Test {
    test::SimMachine sim{"clock 2026-03-01 12:34:56\nat 100 end\n"};
    platform::Screen& screen() { return sim.m().screen; }
    void SetUp() override {
        // A name that ends in a backslash is a directory, made by writing an empty file into it.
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

TEST_F(MainLoop, StartUpDrawsTheScreenAndWaitsInTheReceiveState) {
    const int status = test::exit_status_of([] { station::main(); });
    EXPECT_EQ(status, 3);  // the scenario's end at 100 s
    // 12:34:56 and 100 seconds make 12:36:36.
    EXPECT_EQ(sim.row(1).substr(27, 5), "12:36");
    EXPECT_EQ(sim.row(2).substr(65, 2), "45");
    EXPECT_TRUE(screen().cursor_hidden());
    EXPECT_EQ(sim.row(24).substr(9, 10), "Порт 1 чис");
    EXPECT_EQ(screen().attr_at(24, 0), 0x70);
}

TEST_F(MainLoop, AMissingCounterFileIsFatalAtStartUp) {
    std::remove((sim.dir() + "/FILES/last.bid").c_str());
    // Status 0, not the scenario's 3: the station stopped by itself.
    EXPECT_EQ(test::exit_status_of([] { station::main(); }), 0);
    EXPECT_EQ(sim.line().control(), 0);
}

}  // namespace
