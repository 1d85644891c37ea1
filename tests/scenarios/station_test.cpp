// The whole program on the simulated line: start-up, the waiting station,
// the command line and the station directory.
#include <gtest/gtest.h>

#include "support/station_run.h"

namespace {

TEST(Station, WaitsOnAQuietLineWithItsClockRunning) {
    const test::StationRun run = test::run_station("idle_clock.scn");
    ASSERT_EQ(run.status, 3) << run.error_output;
    ASSERT_EQ(run.dumps.size(), 2u);
    const test::ScreenDump& at90 = run.dumps[0];
    EXPECT_DOUBLE_EQ(at90.time, 90.0);
    EXPECT_EQ(at90.text(0, 39, 4), "RTTY");
    EXPECT_EQ(at90.attr(0, 39), 0x2C);
    EXPECT_EQ(at90.attr(0, 0), 0x2F);
    EXPECT_EQ(at90.text(1, 27, 28), "12:35             01-03-2026");
    EXPECT_EQ(at90.attr(1, 27), 0x70);
    for (int r = 3; r <= 23; ++r) EXPECT_EQ(at90.attr(r, 40), 0x17) << r;
    EXPECT_EQ(at90.text(24, 9, 11), test::utf8(u8"Порт 1 чист"));
    EXPECT_EQ(at90.attr(24, 0), 0x70);
    EXPECT_EQ(at90.attr(24, 79), 0x70);
    EXPECT_EQ(run.dumps[1].text(1, 27, 5), "12:36");

    // Receive state from the start, everything released at the end.
    ASSERT_EQ(run.trace.size(), 2u);
    EXPECT_EQ(run.trace[0].value, 1);
    EXPECT_DOUBLE_EQ(run.trace[0].ms, 0);
    EXPECT_EQ(run.trace[1].value, 0);
    EXPECT_DOUBLE_EQ(run.trace[1].ms, 121000);
}

// A store file missing is fatal, and the message stays readable in the
// mailbox window whether the status line of the start-up or the console's
// first listing finds it missing.
TEST(Station, TheFatalErrorIsShownInTheMailboxWindow) {
    struct Case {
        const char* file;
        const char* scenario;
    };
    const Case cases[] = {
        {"FILES/last.msg", "at 5 end\n"},
        {"FILES/mail.hdr", "at 1 key \"x\"\nat 5 end\n"},
    };
    const std::string message = test::utf8(u8" Фатальная ошибка. Программа закрывается.");
    for (const Case& c : cases) {
        const test::StationRun run = test::run_station(c.scenario, {{c.file, test::kRemoved}});
        EXPECT_EQ(run.status, 0) << c.file << run.error_output;
        ASSERT_FALSE(run.dumps.empty()) << c.file;
        const test::ScreenDump& last = run.dumps.back();
        int shown_at = -1;
        for (int r = 0; r < 25; ++r)
            if (last.rows[size_t(r)].find(message) != std::string::npos) shown_at = r;
        EXPECT_GE(shown_at, 2) << c.file;
        EXPECT_LE(shown_at, 23) << c.file;
        EXPECT_EQ(run.trace.back().value, 0) << c.file;
    }
}

TEST(Station, ABadScenarioIsRefusedBeforeAnythingRuns) {
    const test::StationRun run = test::run_station("at 5 dump\nat 2 dump\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.error_output, "scenario:2: time goes backwards\n");
    EXPECT_TRUE(run.dumps.empty());
    EXPECT_TRUE(run.trace.empty());
}

TEST(Station, TheConfiguredPortIsShownOnTheStatusLine) {
    std::string cfg;
    for (int i = 1; i <= 37; ++i)
        cfg += (i == 36 ? "3~ COM3" : i == 1 ? "QQ1ABC~" : "0~") + std::string("\r\n");
    // Colours 0 on 0 are fine for a test; the counters must still be read.
    const test::StationRun run = test::run_station("at 1 end\n", {{"mailbox.cfg", cfg}});
    ASSERT_EQ(run.status, 3) << run.error_output;
    ASSERT_EQ(run.dumps.size(), 1u);
    EXPECT_EQ(run.dumps[0].text(24, 9, 6), test::utf8(u8"Порт 3"));
}

}  // namespace
