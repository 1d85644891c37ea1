// The transcript's lines: where a line ends, what it keeps, and a line
// that a full disk cut short, on the simulated machine's failing disk.
#include "line/transcript.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fault_files.h"
#include "support/fresh_station.h"
#include "support/sim_machine.h"
#include "support/station_run.h"

namespace {

using test::utf8;

struct TranscriptLines : ::testing::Test {
    test::SimMachine sim;  // its clock reads 2026-03-01 12:34:00
    void SetUp() override {
        test::fresh_station();
        transcript::state.on = true;
    }
    static void received(const std::string& text) {
        for (char c : text) transcript_received(static_cast<unsigned char>(c));
    }
    static void sent(const std::string& text) {
        for (char c : text) transcript_sent(static_cast<unsigned char>(c));
    }
    std::string file() { return sim.read_file("transcript.log"); }
};

TEST_F(TranscriptLines, EndAtALineEndOrAChangeOfDirection) {
    // Plain literals are code page 866, as the station's characters are.
    received("CMD V\r\n\r\n");
    sent("VERNIBOX v1.10   ");
    received("Привет\a всем  \r");
    const std::string long_line(130, 'x');
    sent(long_line);
    transcript_flush();
    EXPECT_EQ(file(), utf8(u8"2026-03-01 12:34:00 RX CMD V\n"
                           u8"2026-03-01 12:34:00 TX VERNIBOX v1.10\n"
                           u8"2026-03-01 12:34:00 RX Привет всем\n"
                           u8"2026-03-01 12:34:00 TX ") +
                          long_line.substr(0, 128) + "\n2026-03-01 12:34:00 TX xx\n");
}

TEST_F(TranscriptLines, ALineCutShortByAFullDiskIsEndedBeforeTheNext) {
    // Half of the first line goes to disk and the write of its rest fails.
    sim.line().disk().fail(platform::FaultFiles::Op::write, 1, platform::FaultFiles::kShortWrite);
    received("CMD SP QQ2BB\r");
    sent("BBS:...\r");
    const std::string first = "2026-03-01 12:34:00 RX CMD SP QQ2BB\n";
    EXPECT_EQ(file(), first.substr(0, first.size() / 2) + "\n2026-03-01 12:34:00 TX BBS:...\n");
}

TEST_F(TranscriptLines, NothingIsWrittenUntilTheProgramTurnsItOn) {
    transcript::state.on = false;
    received("CMD V\r");
    sent("VERNIBOX\r");
    EXPECT_FALSE(sim.exists("transcript.log"));
}

}  // namespace
