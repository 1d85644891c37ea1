// The connect and dialogue recognisers, fed character by character.
#include "line/text_transport.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/shared.h"
#include "line/receiver.h"
#include "platform/pc.h"
#include "support/fresh_station.h"
#include "support/sim_machine.h"

namespace {

// Feeds texts one character at a time to the connect and dialogue recognisers and checks what they
// leave in shared globals. A completed call sets fl_etap0, with the called word in buf_prom and
// the caller in buf_kor; a completed command sets fl_etap2 and lies in str. Progress through a
// pattern survives between calls, so a text may be fed in pieces, and a test that needs a clean
// start in the middle has to reset the state itself.
struct Recognisers : ::testing::Test {
    test::SimMachine sim;
    void SetUp() override { test::fresh_station(); }
    void connect(const std::string& text) {
        for (unsigned char c : text) connect_recogniser(c);
    }
    void dialogue(const std::string& text) {
        for (unsigned char c : text) dialogue_recogniser(c);
    }
};

TEST_F(Recognisers, ACallingTextGivesBothCallsigns) {
    connect("RYRYRY QQ0QQ ");
    EXPECT_STREQ(buf_prom, "QQ0QQ");
    EXPECT_EQ(sim.row(17).substr(12, 6), " QQ0QQ");
    // The called word alone is stored and shown but does not complete the call; that takes DE and
    // a caller's word closed by a blank.
    EXPECT_EQ(fl_etap0, 0);
    connect("QQ0QQ DE QQ1ABC ");
    EXPECT_EQ(fl_etap0, 1);
    EXPECT_STREQ(buf_kor, "QQ1ABC");
    EXPECT_EQ(sim.row(17).substr(2, 7), " QQ1ABC");
    EXPECT_STREQ(buf_prom, "QQ0QQ");
}

TEST_F(Recognisers, DeAloneCompletesAndKeepsTheCalledWordOfTheSameCall) {
    // A called word taken within the time a call takes is the call's; one
    // left from a call cut short long ago is nobody's.
    const struct {
        // The limit is inclusive: at exactly kCallSeconds the called word is kept, one second
        // later it is dropped.
        int64_t age;
        const char* called;
    } cases[] = {{0, "EARLIER"}, {kCallSeconds, "EARLIER"}, {kCallSeconds + 1, ""}};
    for (const auto& c : cases) {
        // Runs before the word and its time are planted, so that the clearing cannot touch them.
        clear_recognisers();
        std::strcpy(buf_prom, "EARLIER");
        text_transport::state.called_at = clock_time() - c.age;
        connect("DE QQ1ABC ");
        EXPECT_EQ(fl_etap0, 1) << c.age;
        EXPECT_STREQ(buf_kor, "QQ1ABC") << c.age;
        EXPECT_STREQ(buf_prom, c.called) << c.age;
    }
}

TEST_F(Recognisers, AnythingMayComeBetweenRAndY) {
    connect("R...Y.. QQ0QQ ");
    EXPECT_STREQ(buf_prom, "QQ0QQ");
}

TEST_F(Recognisers, ADInsideTheCalledWordSwitchesToDe) {
    connect("RY QQD");
    EXPECT_EQ(fl_d, 1);
    // Three bytes are compared, so the terminator right after QQ is part of the check.
    EXPECT_EQ(std::string(buf_prom, 3), std::string("QQ\0", 3));  // the D is not stored
}

TEST_F(Recognisers, CallsignsLongerThan18CharactersAreCut) {
    // Each surplus of 22 characters is dropped without breaking the pattern: DE and the caller are
    // still found behind it.
    connect("RY " + std::string(40, 'Q') + " DE " + std::string(40, 'K') + " ");
    EXPECT_EQ(std::string(buf_prom), std::string(18, 'Q'));
    EXPECT_EQ(std::string(buf_kor), std::string(18, 'K'));
}

TEST_F(Recognisers, CommandLines) {
    // A carriage return or a comma ends a command, while a line feed is kept as part of it. Small
    // letters match the pattern and stay small in str, and the broken CMX does not stop the CMD
    // after it.
    const std::pair<const char*, const char*> cases[] = {
        {"CMD L\r", "L"},     {"CMD L\n\r", "L\n"},    {"CMD LN,", "LN"},
        {"cmd r 5\r", "r 5"}, {"CMX CMD K 3,", "K 3"},
    };
    for (auto [text, command] : cases) {
        test::fresh_station();
        dialogue(text);
        EXPECT_EQ(fl_etap2, 1) << text;
        EXPECT_STREQ(str, command) << text;
        // The echo starts at column 20 of row 17; the command with a line feed is left out because
        // that character is no cell to compare.
        if (!std::strchr(command, '\n')) {
            EXPECT_EQ(sim.row(17).substr(20, std::strlen(command)), command) << text;
        }
    }
}

TEST_F(Recognisers, TheDialoguesCallWatchLeavesTheCommandPatternAlone) {
    // A call and then a command: the watch catches the whole call on its
    // own state, and the command arrives as without it.
    dialogue("RYRYRY QQ0QQ QQ0QQ DE QQ2XYZ QQ2XYZ K CMD LN\r");
    EXPECT_EQ(fl_call, 1);
    EXPECT_STREQ(text_transport::state.w_called, "QQ0QQ");
    EXPECT_STREQ(text_transport::state.w_caller, "QQ2XYZ");
    EXPECT_EQ(fl_etap2, 1);
    EXPECT_STREQ(str, "LN");
    // Clears the watch's flag and words, which live apart from the command's fl_etap2 and str.
    forget_watched_call();
    EXPECT_EQ(fl_call, 0);
    EXPECT_STREQ(text_transport::state.w_caller, "");
}

TEST_F(Recognisers, NothingOfAFinishedCallIsLeftForTheNext) {
    connect("RYRYRY QQ0QQ DE QQ1ABC ");
    connect("RY QQ");  // a pattern half way
    dialogue("CMD L");
    clear_recognisers();
    connect("CQ DE QQ7ZZZ ");
    EXPECT_EQ(fl_etap0, 1);
    EXPECT_STREQ(buf_kor, "QQ7ZZZ");
    EXPECT_STREQ(buf_prom, "");
    EXPECT_STREQ(buf_str, "");
    EXPECT_EQ(fl_c, 0);
}

TEST_F(Recognisers, TheDStaysRecognisedAfterAMissingSpace) {
    dialogue("CMDX");
    // This text has no D of its own, so it completes on the one remembered from CMDX.
    dialogue("CM L\r");
    EXPECT_EQ(fl_etap2, 1);
    EXPECT_STREQ(str, "L");
}

TEST_F(Recognisers, ACommandOf38CharactersArrivesWholeAndLongerOnesAreCut) {
    const std::string c38(38, 'S');
    dialogue("CMD " + c38 + "\r");
    EXPECT_EQ(std::string(str), c38);
    test::fresh_station();
    dialogue("CMD " + std::string(60, 'S') + "\r");
    EXPECT_EQ(std::string(str), c38);
}

TEST_F(Recognisers, AFreeTextEndsAtAnEqualsSign) {
    dialogue("HELLO ALL=");
    EXPECT_EQ(fl_etap0, 1);
    EXPECT_STREQ(string, "HELLO ALL=");
    test::fresh_station();
    dialogue("C=");  // an open C pattern takes the equals sign
    EXPECT_EQ(fl_etap0, 0);
}

TEST_F(Recognisers, AText100CharactersLongArrivesWholeAndMoreIsDropped) {
    // 99 letters and the equals sign make exactly 100 characters, which fills the text; what
    // follows leaves it unchanged.
    const std::string text = std::string(99, 'T') + "=";
    dialogue(text);
    EXPECT_EQ(std::string(string), text);
    dialogue("MORE TEXT=");
    EXPECT_EQ(std::string(string), text);
}

}  // namespace
