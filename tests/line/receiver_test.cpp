// The receiver on the simulated line: start-bit votes, bit majorities,
// polarity, the receive area and the terminal's call recogniser.
#include "line/receiver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "line/alphabet.h"
#include "line/settings.h"
#include "line/text_transport.h"
#include "platform/machine.h"
#include "support/frames.h"
#include "support/fresh_station.h"
#include "support/sim_machine.h"

namespace {

// Levels of frames for the given codes, one after the other from 0.1 s.
std::string frames(const std::vector<int>& codes, double bit_ms = 22) {
    std::string s = "carrier on\nat 0.1 level 1 1\n";
    for (int c : codes) s += test::frame_levels(c, bit_ms, bit_ms * 1.5);
    return s + "at 1000 end\n";
}

// The codes a station sends for Latin capitals, digits and blanks, with
// single shifts, starting with the shift of its first character.
std::vector<int> latin_text(const std::string& text) {
    std::vector<int> out;
    int reg = -1;
    for (unsigned char ch : text) {
        const bool figure = ch == ' ' || (ch >= '0' && ch <= '9');
        const unsigned char* table = figure ? abc_cif : abc_l1;
        const int shift = figure ? 27 : 31;
        if (reg != shift) out.push_back(reg = shift);
        for (int code = 0; code < 32; ++code)
            if (table[code] == ch && code != 0 && code != 27 && code != 31) {
                out.push_back(code);
                break;
            }
    }
    return out;
}

struct Receiver : ::testing::Test {
    std::unique_ptr<test::SimMachine> sim;
    void start(const std::string& scenario) {
        sim.reset();
        sim = std::make_unique<test::SimMachine>(scenario);
        test::fresh_station();
    }
    // Runs priem until n characters have been shown.
    std::string receive(int n) {
        std::string got;
        for (int guard = 0; int(got.size()) < n && guard < 1000; ++guard) {
            const int16_t col = yy0, row = xx0;
            priem();
            if (yy0 != col || xx0 != row) got += char(simwol2);  // a character was shown
        }
        return got;
    }
};

TEST_F(Receiver, DecodesFramesAndShowsThemInTheReceiveArea) {
    start(frames(latin_text("RY 45")));
    EXPECT_EQ(receive(5), "RY 45");
    EXPECT_EQ(sim->row(3).substr(0, 5), "RY 45");
    EXPECT_EQ(yy0, 5);
}

TEST_F(Receiver, StartBitVotes) {
    struct Case {
        double low_ms;  // the start pulse; the line is at mark around it
        bool accepted;
    };
    // Samples come 1 ms apart from the falling edge: a pulse of 9.5 ms gives
    // 9 samples at space and 11 at mark, one of 10.5 ms gives 10 and 10.
    for (const Case& c : {Case{9.5, false}, Case{10.5, true}, Case{3, false}, Case{22, true}}) {
        char scenario[200];
        std::snprintf(scenario, sizeof scenario, "carrier on\nat 0.1 level 0 %g\nat 1000 end\n",
                      c.low_ms);
        start(scenario);
        simw_nom = 99;
        priem();
        EXPECT_EQ(simw_nom != 99, c.accepted) << c.low_ms;
        if (c.accepted) {
            EXPECT_EQ(simw_nom, 31) << c.low_ms;  // all marks after the pulse
        }
    }
}

TEST_F(Receiver, ASteadySpaceDecodesCodeZeroAndShowsNothing) {
    start("at 1000 end\n");  // no carrier: the input stays at level 0
    priem();
    EXPECT_EQ(simw_nom, 0);
    EXPECT_EQ(reg_ru, 1);
    EXPECT_EQ(yy0, 0);
    // 20 + 5 x 21 samples and the pauses between the windows (131 ms) after
    // the start edge, which the wait for it found within one poll step.
    EXPECT_GE(sim->timing().now_us(), 131000);
    EXPECT_LE(sim->timing().now_us(), 131000 + platform::VirtualTiming::kMaxPollStepUs);
}

TEST_F(Receiver, ReversedPolarityCountsSpaceSamplesAsOnes) {
    start("carrier on\nat 0.1 level 0 22\nat 1000 end\n");
    rew_pr = 0;
    priem();  // every data sample at mark: code 0
    EXPECT_EQ(simw_nom, 0);
    start(frames({0}));
    rew_pr = 0;
    priem();
    EXPECT_EQ(simw_nom, 31);
}

TEST_F(Receiver, EverySpeedOfTheLineIsReceived) {
    // T (00001) and K (11110) differ in their fourth and fifth bits: a
    // window that drifted into the fourth bit would get the fifth wrong.
    for (int16_t step = 5; step <= 11; ++step) {
        const double bit_ms = 2.0 * step;
        std::string s = "carrier on\nat 0.1 level 1 1\n";
        for (int code : latin_text("TKTK")) s += test::frame_levels(code, bit_ms, bit_ms * 1.5);
        start(s + "at 1000 end\n");
        skorost = step;
        EXPECT_EQ(receive(4), "TKTK") << step;
    }
}

TEST_F(Receiver, DataBitsAreDecidedByMajority) {
    // The second bit is at mark for 12 of its 21 samples only: still a 1.
    start(
        "carrier on\nat 0.1 level 0 22\nlevel 0 22\nlevel 1 12.5\nlevel 0 9.5\nlevel 0 66\n"
        "at 1000 end\n");
    priem();
    EXPECT_EQ(simw_nom, 8);
}

TEST_F(Receiver, TheAreaWrapsAtColumn78AndScrollsAtRow16) {
    start(frames(latin_text("EE")));
    xx0 = 16, yy0 = 78;
    EXPECT_EQ(receive(1), "E");
    // Column 78 was written; the next row would be 17: the area scrolled.
    EXPECT_EQ(xx0, 16);
    EXPECT_EQ(yy0, 1);
    EXPECT_EQ(sim->row(15)[78], 'E');
    EXPECT_EQ(sim->m().screen.attr_at(16, 40), 0x1D);
    EXPECT_EQ(receive(1), "E");
    EXPECT_EQ(sim->row(16)[1], 'E');
}

TEST_F(Receiver, TheTerminalCatchesTheCallsignAfterDe) {
    start(frames(latin_text("CQ DE QQ1ABC ")));
    receive(13);
    EXPECT_STREQ(buf_prom, "QQ1ABC");
    EXPECT_EQ(sim->row(17).substr(2, 13), "QQ1ABC       ");
}

TEST_F(Receiver, TheCallRecogniserWorksOnlyUnderTheLatinDisplay) {
    start(frames(latin_text("CQ DE QQ1ABC ")));
    std::strcpy(buf_prom, "OLD");
    flag_rus = 1;
    receive(13);
    EXPECT_STREQ(buf_prom, "OLD");
}

TEST_F(Receiver, BrokenPatternsAndEmptyWords) {
    start(frames(latin_text("DEX DE  DDE X ")));
    std::strcpy(buf_prom, "OLD");
    receive(8);  // "DEX DE  ": the X breaks the first, the second gives an empty word
    EXPECT_STREQ(buf_prom, "");
    EXPECT_EQ(sim->row(17).substr(2, 7), "       ");
    receive(6);  // "DDE X ": the second D is not a new start
    EXPECT_STREQ(buf_prom, "");
}

TEST_F(Receiver, AnOverlongWordIsCutAndNeverOverrunsItsBuffer) {
    start(frames(latin_text("DE ABCDEFGHIJKLMNOPQRSTUVWXYZ ")));
    receive(30);
    EXPECT_STREQ(buf_prom, "ABCDEFGHIJKLMNOPQR");
}

// The simulated line with its promises of quiet hidden: virtual time then
// tells it every moment, and every sample is a wait and a reading of its own.
struct NoQuiet : platform::TimeListener {
    platform::TimeListener& line;
    explicit NoQuiet(platform::TimeListener& line) : line(line) {}
    void time_passed(int64_t now_us) override { line.time_passed(now_us); }
    int64_t next_event(int64_t now_us) override { return line.next_event(now_us); }
};

TEST_F(Receiver, SamplesTakenInStretchesGiveWhatOneAMillisecondGives) {
    // Random levels, many ending between milliseconds, at several speeds
    // and both polarities: the codes and the moments of every frame match.
    std::mt19937 random(15);
    for (int run = 0; run < 6; ++run) {
        std::string s = "carrier on\nat 0.1 level 1 1\n";
        for (int i = 0; i < 400; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "level %d %.3f\n", int(random() % 2),
                          0.5 + double(random() % 40000) / 1000);
            s += line;
        }
        s += "at 1000 end\n";
        const int16_t step = int16_t(5 + run % 7);
        const int16_t polarity = int16_t(run % 2);
        std::vector<std::pair<int, int64_t>> got[2];
        for (int hidden = 0; hidden < 2; ++hidden) {
            start(s);
            NoQuiet no_quiet(sim->line());
            platform::Machine& m = sim->m();
            if (hidden) m.world = &no_quiet;
            skorost = step;
            rew_pr = polarity;
            for (int frame = 0; frame < 30; ++frame) {
                simw_nom = 99;
                priem();
                got[hidden].push_back({simw_nom, sim->timing().now_us()});
            }
            m.world = &sim->line();
        }
        EXPECT_EQ(got[0], got[1]) << "run " << run;
    }
}

}  // namespace
