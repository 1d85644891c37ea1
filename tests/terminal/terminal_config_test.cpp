// The terminal's configuration file on the simulated machine: how each line
// is read and cut, how the port is chosen, and the ways out when the file
// is missing or short.
#include "terminal/terminal_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/mailbox_config.h"
#include "common/texts.h"
#include "line/port_lines.h"
#include "logbook/logbook.h"
#include "support/fresh_station.h"
#include "support/sim_machine.h"
#include "terminal/transmit_actions.h"

namespace {

std::string lines(const std::vector<std::string>& values) {
    std::string out;
    for (const std::string& v : values) out += v + "\n";
    return out;
}

const std::vector<std::string> kGood = {
    "COM2", "QQ1ABC", "PETR", "MOSCOW", "qso.log", "save.txt",
    "+5",   "QQ2XYZ", "IVAN", "KIEV",   "599",
};

struct TerminalConfig : ::testing::Test {
    test::SimMachine sim;

    void SetUp() override {
        test::fresh_station();
        select_port(2);
        std::strcpy(my_call, "OLD");
        std::strcpy(my_qth, "OLDTOWN");
        sim.write_file("qso_log.dat", "");
    }
    // Reads the file and returns the exit status, or -1 when it returned.
    int read(const std::string& text, bool dos = true) {
        sim.write_file("TERVALDO.CFG", text, dos);
        return test::exit_status_of(init_sys);
    }
    bool port_is(int com, int control, int status) {
        return com_x == com && com_adr1 == control && com_adr2 == status;
    }
};

TEST_F(TerminalConfig, ElevenLinesGiveTheirValues) {
    ASSERT_EQ(read(lines(kGood)), -1);
    EXPECT_STREQ(port, "COM2");
    EXPECT_STREQ(my_call, "QQ1ABC");
    EXPECT_STREQ(my_name, "PETR");
    EXPECT_STREQ(my_qth, "MOSCOW");
    EXPECT_STREQ(my_log, "qso.log");
    EXPECT_STREQ(save_fn, "save.txt");
    EXPECT_STREQ(temper, "+5");
    EXPECT_STREQ(qso.call_sign, "QQ2XYZ");
    EXPECT_STREQ(qso.name_k, "IVAN");
    EXPECT_STREQ(qso.qth, "KIEV");
    EXPECT_STREQ(qso.rst_sent, "599");
    EXPECT_TRUE(port_is(1, 0x2FC, 0x2FE));
    EXPECT_EQ(nomer, 1);  // the logbook has counted its (no) contacts
}

TEST_F(TerminalConfig, UnixLineEndsReadTheSame) {
    ASSERT_EQ(read(lines(kGood), false), -1);
    EXPECT_STREQ(my_call, "QQ1ABC");
    EXPECT_STREQ(qso.rst_sent, "599");
}

struct PortCase {
    const char* line;
    int com, control, status;
};

TEST_F(TerminalConfig, OnlyTheExactUpperCaseNamesChooseAPort) {
    const PortCase cases[] = {
        {"COM1", 0, 0x3FC, 0x3FE},
        {"COM2", 1, 0x2FC, 0x2FE},
        {"COM3", 2, 0x3EC, 0x3EE},
        {"COM4", 3, 0x2EC, 0x2EE},
        // The rest keep the port the mailbox chose (COM3 here).
        {"com2", 2, 0x3EC, 0x3EE},
        {"COM1 ", 2, 0x3EC, 0x3EE},
        {"COM5", 2, 0x3EC, 0x3EE},
        {"", 2, 0x3EC, 0x3EE},
    };
    for (const PortCase& c : cases) {
        select_port(2);
        std::vector<std::string> v = kGood;
        v[0] = c.line;
        ASSERT_EQ(read(lines(v)), -1) << c.line;
        EXPECT_TRUE(port_is(c.com, c.control, c.status)) << c.line;
        EXPECT_STREQ(my_call, "QQ1ABC") << c.line;
    }
}

TEST_F(TerminalConfig, LinesUpToTheirReadLimitAreCutToTheirVariables) {
    // Each line as long as its read limit allows without splitting it.
    const std::vector<std::string> longest = {
        std::string(5, 'P'),  std::string(13, 'C'), std::string(18, 'N'), std::string(23, 'Q'),
        std::string(78, 'L'), std::string(78, 'S'), std::string(8, 'T'),  std::string(8, 'K'),
        std::string(13, 'M'), std::string(18, 'H'), std::string(4, 'R'),
    };
    ASSERT_EQ(read(lines(longest)), -1);
    struct Kept {
        const char* variable;
        const char* value;
        size_t length;
    };
    const Kept kept[] = {
        {"port", port, 5},      {"my_call", my_call, 6},         {"my_name", my_name, 18},
        {"my_qth", my_qth, 23}, {"my_log", my_log, 78},          {"save_fn", save_fn, 78},
        {"temper", temper, 8},  {"call_sign", qso.call_sign, 8}, {"name_k", qso.name_k, 9},
        {"qth", qso.qth, 12},   {"rst_sent", qso.rst_sent, 4},
    };
    for (const Kept& k : kept) EXPECT_EQ(std::strlen(k.value), k.length) << k.variable;
}

TEST_F(TerminalConfig, ASixCharacterCallsignIsKeptWholeAndMovesNothing) {
    std::vector<std::string> v = kGood;
    v[1] = "QQ9ZZZ";
    ASSERT_EQ(read(lines(v)), -1);
    EXPECT_STREQ(my_call, "QQ9ZZZ");
    EXPECT_STREQ(my_name, "PETR");
    EXPECT_STREQ(qso.rst_sent, "599");
}

TEST_F(TerminalConfig, ALineLongerThanItsLimitIsSplitIntoTheNextLine) {
    // 14 characters are read, the last of them dropped, six kept; the rest
    // of the line is the name.
    std::vector<std::string> v = kGood;
    v[1] = "QQ1ABCDEFGHIJKLMNOP";
    v.push_back("EXTRA");
    ASSERT_EQ(read(lines(v)), -1);
    EXPECT_STREQ(my_call, "QQ1ABC");
    EXPECT_STREQ(my_name, "LMNOP");
    EXPECT_STREQ(my_qth, "PETR");
    EXPECT_STREQ(qso.rst_sent, "KIEV");
}

TEST_F(TerminalConfig, ALastLineWithoutALineFeedLosesItsLastCharacter) {
    std::string text = lines(kGood);
    text.pop_back();
    ASSERT_EQ(read(text), -1);
    EXPECT_STREQ(qso.rst_sent, "59");
}

TEST_F(TerminalConfig, AnEmptyCallsignLineMakesTheCallTextsAsk) {
    std::vector<std::string> v = kGood;
    v[7] = "";
    ASSERT_EQ(read(lines(v)), -1);
    EXPECT_STREQ(qso.call_sign, "");
    EXPECT_STREQ(qso.name_k, "IVAN");
    const int64_t before = sim.timing().now_us();
    ust_dtr();
    wyzow();
    EXPECT_EQ(sim.timing().now_us() - before, 1000000);  // the one-second prompt
    EXPECT_EQ(sim.trace().size(), 1u);                   // nothing keyed
}

struct FailureCase {
    const char* name;
    std::string cfg;
    bool log;
    int status;
    const char* first_text;  // at the top of the screen
};

TEST(TerminalConfigFailures, MissingOrShortFilesEndTheProgram) {
    const std::vector<std::string> ten(kGood.begin(), kGood.end() - 1);
    const FailureCase cases[] = {
        {"ten lines", lines(ten), true, 1, "Ошибка чтения файла TERVALDO.CFG"},
        {"an empty file", "", true, 1, "Ошибка чтения файла TERVALDO.CFG"},
        {"no logbook", lines(kGood), false, 0, "Невозможно открыть файл qso_log.dat"},
    };
    for (const FailureCase& c : cases) {
        test::SimMachine sim;
        test::fresh_station();
        if (c.log) sim.write_file("qso_log.dat", "");
        sim.write_file("TERVALDO.CFG", c.cfg);
        EXPECT_EQ(test::exit_status_of(init_sys), c.status) << c.name;
        EXPECT_EQ(sim.row(0).substr(0, std::strlen(c.first_text)), c.first_text) << c.name;
        // At once: no wait for a key.
        EXPECT_EQ(sim.timing().now_us(), 0) << c.name;
    }
}

TEST(TerminalConfigFailures, AMissingFileExplainsItselfAndWaitsForEnter) {
    test::SimMachine sim("at 5 key \"X\"\nat 7 key Enter\nat 100 end\n");
    test::fresh_station();
    sim.write_file("qso_log.dat", "");
    EXPECT_EQ(test::exit_status_of(init_sys), 1);
    EXPECT_EQ(sim.timing().now_us(), 7000000);
    const char* shown[][2] = {
        {"0", "НЕ открывается файл 'TERVALDO.CFG'"},
        {"2", "Создайте текстовым редактором следующее:"},
        {"3", "    COM - порт"},
        {"4", "    позывной своей р/станции"},
        {"5", "    свое имя"},
        {"6", "    свой город (QTH) и т.д."},
        {"7", "  А лучше всего - почитайте повнимательнее"},
        {"8", "  файл документации - tervaldo.doc"},
    };
    for (auto& s : shown) {
        const std::string row = sim.row(std::stoi(s[0]));
        EXPECT_EQ(row.substr(0, std::strlen(s[1])), s[1]) << s[0];
    }
}

// The same failures in English: the same rows, the same statuses.
TEST(TerminalConfigFailures, InEnglishTheFailuresSaySoInEnglish) {
    struct Case {
        const char* name;
        bool file;
        std::string cfg;
        bool log;
        int status;
        int row;
        const char* text;
    };
    const Case cases[] = {
        {"no file", false, "", true, 1, 0, "Cannot open the file 'TERVALDO.CFG'"},
        {"no file", false, "", true, 1, 2, "Write it with a text editor, one line each:"},
        {"no file", false, "", true, 1, 8, "  file tervaldo.doc with care"},
        {"an empty file", true, "", true, 1, 0, "Error reading the file TERVALDO.CFG"},
        {"no logbook", true, lines(kGood), false, 0, 0, "Cannot open the file qso_log.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::SimMachine sim("at 1 key Enter\nat 100 end\n");
        test::fresh_station();
        texts::state.language = texts::Language::en;
        if (c.log) sim.write_file("qso_log.dat", "");
        if (c.file) sim.write_file("TERVALDO.CFG", c.cfg);
        EXPECT_EQ(test::exit_status_of(init_sys), c.status);
        EXPECT_EQ(sim.row(c.row).substr(0, std::strlen(c.text)), c.text) << c.row;
    }
}

}  // namespace
