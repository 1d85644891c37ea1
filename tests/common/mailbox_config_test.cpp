// Reading "mailbox.cfg": values, cuts, line splitting, short and missing
// files.
#include "common/mailbox_config.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/shared.h"
#include "support/sim_machine.h"

namespace {

// Tests put a mailbox.cfg into the simulated machine, call config() and look at the globals it
// fills. Those globals outlive a test, so SetUp resets them through both modules before each one.
// file() builds a complete configuration from the default values and swaps in the lines a test
// names, so a test shows only the lines it is about.
struct Config : ::testing::Test {
    test::SimMachine sim;
    void SetUp() override {
        mailbox_config::reset();
        shared::reset();
    }
    // A file of 37 lines "value~comment" with some lines replaced.
    std::string file(std::initializer_list<std::pair<int, std::string>> lines) {
        // Slot 0 stays unused so that an index is the line's number in the file, 1 to 37;
        // config_lines counts from 0, hence i - 1.
        std::string values[38];
        for (int i = 1; i <= 37; ++i)
            values[i] = std::string(config_lines[i - 1].value) + "~ comment";
        for (auto& [n, text] : lines) values[n] = text;
        std::string out;
        for (int i = 1; i <= 37; ++i) out += values[i] + "\n";
        return out;
    }
};

TEST_F(Config, NoFileKeepsTheDefaults) {
    config();
    EXPECT_STREQ(my_call, "QQ0QQ");
    EXPECT_EQ(max_msgs, 99);
    EXPECT_EQ(comm_port, 0);
}

TEST_F(Config, ValuesEndAtTheTildeAndThePortIsStoredLessOne) {
    // A tilde in the first column gives an empty value, which reads as 0. Blanks around a number
    // do no harm, but a text keeps its leading ones.
    sim.write_file("mailbox.cfg", file({{1, "QQ1ABC~ the call"},
                                        {22, "~"},
                                        {36, "2~ COM2"},
                                        {4, "  Nowhere Town~x"},
                                        {26, " 14 ~"}}));
    config();
    EXPECT_STREQ(my_call, "QQ1ABC");
    EXPECT_EQ(max_bulls, 0);
    EXPECT_EQ(comm_port, 1);
    EXPECT_STREQ(my_qth, "  Nowhere Town");
    EXPECT_EQ(mbx_text, 14);
}

TEST_F(Config, LongValuesAreCutToTheirCapacity) {
    sim.write_file("mailbox.cfg", file({{1, "QQ1ABCDEF~"}, {3, "ABCD~"}}));
    config();
    EXPECT_STREQ(my_call, "QQ1ABC");
    EXPECT_STREQ(bull_prefix, "ABC");
}

TEST_F(Config, ALineWithoutTildeKeepsItsLineEnd) {
    sim.write_file("mailbox.cfg", file({{1, "QQ1ABC"}}));
    config();
    EXPECT_STREQ(my_call, "QQ1ABC");  // cut to six: the line end falls away
    sim.write_file("mailbox.cfg", file({{2, "QQ1A"}}));
    config();
    EXPECT_STREQ(bbs_call, "QQ1A\n");
}

TEST_F(Config, AnOverlongLineCountsAsTwoLines) {
    // 79 characters fill line 4; the rest becomes line 5, so every later
    // value moves down one line and line 37's value is never read.
    const std::string town(79, 'T');
    sim.write_file("mailbox.cfg", file({{4, town + "rest~"}}));
    config();
    EXPECT_EQ(std::string(my_qth), std::string(49, 'T'));
    EXPECT_STREQ(LAST_MSG, "rest");
    EXPECT_STREQ(LAST_BUL, "FILES\\LAST.MSG");
    EXPECT_EQ(comm_port, 0);  // line 35's value 1, less one
    EXPECT_EQ(baud_rate, 1);  // line 36's value
}

TEST_F(Config, AShortFileRepeatsItsLastLine) {
    // The last value, 12, serves the later settings too: as text, as a number, and as port 12 - 1
    // = 11.
    sim.write_file("mailbox.cfg", "QQ1ABC~\nQQ2XYZ~\n12~prefix\n");
    config();
    EXPECT_STREQ(my_call, "QQ1ABC");
    EXPECT_STREQ(bbs_call, "QQ2XYZ");
    EXPECT_STREQ(bull_prefix, "12");
    EXPECT_STREQ(my_qth, "12");
    EXPECT_STREQ(TEXT, "12");
    EXPECT_EQ(max_msgs, 12);
    EXPECT_EQ(comm_port, 11);
}

TEST_F(Config, BinaryBytesNeverRunPastABuffer) {
    std::string junk;
    // 37 is odd, so any 256 bytes in a row hold each byte value once, the zero, line end and tilde
    // among them.
    for (int i = 0; i < 5000; ++i) junk += char((i * 37 + 11) % 256);
    sim.write_file("mailbox.cfg", junk, false);
    config();
    EXPECT_LE(std::strlen(my_call), 6u);
    EXPECT_LE(std::strlen(my_qth), 49u);
    EXPECT_LE(std::strlen(str), 79u);
}

TEST_F(Config, NumbersWrapAtSixteenBits) {
    // 65636 - 65536 = 100, while -5 stays negative: the numbers are signed. A value that does not
    // begin with a number gives 0.
    sim.write_file("mailbox.cfg", file({{23, "65636~"}, {21, "-5~"}, {24, "x1~"}}));
    config();
    EXPECT_EQ(max_msgs, 100);
    EXPECT_EQ(max_bids, -5);
    EXPECT_EQ(log_flag, 0);
}

}  // namespace
