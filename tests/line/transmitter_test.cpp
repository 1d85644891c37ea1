// The transmitter: frame timing, register changes, placeholders, speaker,
// and the mailbox's whole-text sending.
#include "line/transmitter.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/mailbox_config.h"
#include "line/alphabet.h"
#include "line/port_lines.h"
#include "line/settings.h"
#include "line/text_transport.h"
#include "logbook/logbook.h"
#include "support/fresh_station.h"
#include "support/keyed.h"
#include "support/sim_machine.h"
#include "terminal/transmit_actions.h"

namespace {

using test::codes;
using test::heard;
using test::Trace;
using test::transcript;
using test::value_at;

struct Transmitter : ::testing::Test {
    test::SimMachine sim;
    void SetUp() override {
        test::fresh_station();
        ust_dtr();
    }
};

TEST_F(Transmitter, AFrameIsStartFiveBitsAndOneAndAHalfStopBits) {
    pered_simw('T');  // code 1: four spaces, then a mark
    EXPECT_EQ(sim.timing().now_us(), 165000);
    EXPECT_EQ(sim.trace(), (Trace{{0, 1}, {0, 2}, {110, 3}}));
}

TEST_F(Transmitter, ReversedPolarityInvertsOnlyTheDataBits) {
    rew_per = 0;
    pered_simw('T');
    EXPECT_EQ(sim.trace(), (Trace{{0, 1}, {0, 2}, {22, 3}, {110, 2}, {132, 3}}));
}

TEST_F(Transmitter, EveryStepOfSpeedKeepsFifteenStepsAFrame) {
    for (int16_t step = 5; step <= 11; ++step) {
        skorost = step;
        const int64_t before = sim.timing().now_us();
        pered_simw('E');
        EXPECT_EQ(sim.timing().now_us() - before, 15 * step * 1000) << step;
    }
}

TEST_F(Transmitter, RegisterChangesAreSentTwice) {
    for (char c : std::string("A B")) pered_simw(c);
    EXPECT_EQ(codes(sim.trace()), (std::vector<int>{24, 27, 27, 4, 31, 31, 19}));
    EXPECT_EQ(reg_la, 1);
}

TEST_F(Transmitter, SmallLettersGoInTheRussianRegister) {
    pered_simw('b');
    EXPECT_EQ(codes(sim.trace()), (std::vector<int>{0, 0, 19}));
    EXPECT_EQ(reg_ru, 1);
    const int64_t before = sim.timing().now_us();
    pered_simw('a');
    EXPECT_EQ(sim.timing().now_us() - before, 165000);  // one frame: no change needed
    pered_simw(0xEF);                                   // я is in the figures register
    EXPECT_EQ(codes(sim.trace()), (std::vector<int>{0, 0, 19, 24, 27, 27, 5}));
}

TEST_F(Transmitter, LineEndsNeverShiftAndUncodedCharactersSendNothing) {
    pered_simw('\r');
    pered_simw('\n');
    for (int c : {0, 5, 9, 27, 0x0B, 0x1F, 0x40, 0x7F, 0xB3, 0xEA, 0xF1}) pered_simw(int16_t(c));
    EXPECT_EQ(codes(sim.trace()), (std::vector<int>{8, 2}));
    pered_simw(0x9F);  // Я: capital Cyrillic without a code: Latin is already active
    pered_simw('!');   // the figures change is made, the sign has no code
    EXPECT_EQ(codes(sim.trace()), (std::vector<int>{8, 2, 27, 27}));
}

TEST_F(Transmitter, ASentShiftCodeIsHeardByTheRegisterState) {
    reg_la = 0, reg_cif = 1;  // the remote station's figures shift came in
    pered_simw('K');
    EXPECT_EQ(codes(sim.trace()), (std::vector<int>{31, 31, 30}));
}

struct Placeholders : Transmitter {};

TEST_F(Placeholders, DigitsSendTheirTextsCutToTheirLengths) {
    std::strcpy(my_call, "QQ1ABC");
    std::strcpy(qso.qth, "VERYLONGTOWNNAME");
    struct Case {
        const char* text;
        std::vector<int> expected;
    };
    const Case cases[] = {
        // a blank and RYRY
        {"%0", {27, 27, 4, 31, 31, 10, 21, 10, 21}},
        // a blank and QQ1ABC: at most 7 of the callsign's characters
        {"%6", {27, 27, 4, 31, 31, 29, 29, 27, 27, 29, 31, 31, 24, 19, 14}},
        // a blank and the first 11 characters of the town
        {"%3", {27, 27, 4, 31, 31, 15, 16, 10, 21, 9, 3, 6, 11, 1, 3, 25}},
        {"%X", {}},
        {"%\n", {}},
        {"%\r", {}},
        {"%\x1b"
         "0",
         {27, 27, 4, 31, 31, 10, 21, 10, 21}},
    };
    for (const Case& c : cases) {
        test::fresh_station();
        std::strcpy(my_call, "QQ1ABC");
        std::strcpy(qso.qth, "VERYLONGTOWNNAME");
        const size_t before = sim.trace().size();
        for (const char* p = c.text; *p; ++p) pered_simw(uint8_t(*p));
        const Trace all = sim.trace();
        const Trace fresh(all.begin() + long(before), all.end());
        EXPECT_EQ(codes(fresh), c.expected) << c.text;
        EXPECT_EQ(fl_kodir, 0) << c.text;
        ust_dtr();
    }
}

TEST_F(Placeholders, APercentAtTheEndWaitsForTheNextText) {
    pered_simw('%');
    EXPECT_EQ(fl_kodir, 1);
    EXPECT_TRUE(sim.trace().size() == 1);
    pered_simw('0');
    EXPECT_EQ(codes(sim.trace()).size(), 9u);
}

TEST_F(Placeholders, AStoredTextNeverExpandsItself) {
    std::strcpy(qso.call_sign, "%1%1");
    pered_simw('%');
    pered_simw('1');
    // the blank, then the "1"s as figures; the "%" signs open nothing
    EXPECT_EQ(codes(sim.trace()), (std::vector<int>{27, 27, 4, 29, 29}));
}

TEST_F(Placeholders, ALineInBuf0GoesOnAfterAPlaceholder) {
    std::strcpy(buf0, "%0 K");
    for (int i = 0; buf0[i]; ++i) pered_simw(uint8_t(buf0[i]));
    EXPECT_EQ(codes(sim.trace()),
              (std::vector<int>{27, 27, 4, 31, 31, 10, 21, 10, 21, 27, 27, 4, 31, 31, 30}));
}

TEST_F(Transmitter, TheSpeakerFollowsTheBits) {
    flag_zw = 1;
    pered_simw('T');
    EXPECT_EQ(sim.timing().current_tone(), 1000u);  // still sounding after the last frame
    flag_zw = 0;
    pered_simw('T');
    EXPECT_EQ(sim.timing().current_tone(), 0u);
}

TEST_F(Transmitter, LineTxSendsAtMost99CharactersThenReceives) {
    const std::string text(120, 'E');
    line_tx(text.c_str());
    EXPECT_EQ(codes(sim.trace()).size(), 99u);
    EXPECT_EQ(sim.line().control(), 1);
}

TEST(TransmitterKeys, EscapeStopsLineTxAfterTheCharacterBeingSent) {
    test::SimMachine sim("at 0.2 key Esc\nat 100 end\n");
    test::fresh_station();
    line_tx("EEEEEEEE");
    Trace t = sim.trace();
    EXPECT_EQ(codes(t).size(), 2u);  // the Esc came during the second frame
    EXPECT_EQ(sim.line().control(), 1);
}

}  // namespace
