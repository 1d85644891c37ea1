// The remote dialogue with a caller on the air: the greeting, the command
// tests and their replies, the page answer left for the tests after the
// listing, the farewell, the connection log; and the keyboard line input
// with its key filter, its 79 characters and its time limit. What the
// station keys is read back as the caller's teleprinter prints it: with the
// Latin display, following the caller's own register shifts as well.
#include "mailbox/dialogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/mailbox_config.h"
#include "common/shared.h"
#include "line/port_lines.h"
#include "line/text_transport.h"
#include "mailbox/dialogue.h"
#include "mailbox/listing.h"
#include "mailbox/mailbox_screen.h"
#include "mailbox/message_store.h"
#include "platform/cp866.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "sim/scenario.h"
#include "sim/sim_line.h"
#include "support/caller_line.h"
#include "support/fresh_station.h"
#include "support/keyed.h"
#include "support/sim_machine.h"
#include "support/station_run.h"
#include "support/store_fixture.h"

namespace {

const char* const kPrompt = "BBS:...\n";
const char* const kFarewell = "\nРабота окончена. 73...\n";
const char* const kNoMail = "\rНовой почты для Вас нет.\n";
const char* const kVersion = "\rVERNIBOX v1.10\n";
const char* const kHelpFile = "Commands: L B H\n";
const char* const kInfoFile = "About this mailbox\n";

std::string unrecognised(const std::string& line) {
    return "\rК сожалению эта команда не понятна " + line +
           "\rЕсли что-то не понятно - наберите HELP\n";
}

std::string without_line_ends(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

size_t count_of(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

using test::CallerLine;

// Scenario lines for command lines the caller sends, each once the station
// has kept its transmitter unkeyed for 6 seconds: after its prompt, since
// it waits 3 and 2 seconds around a turn that gets no reply.
std::string commands(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += "quiet 6 send \"CMD " + l + "\\r\"\n";
    return s;
}

struct Dialogue : ::testing::Test {
    std::unique_ptr<CallerLine> air;
    std::unique_ptr<test::SimMachine> keys;

    void reset_globals() {
        test::fresh_station();
        std::strcpy(bull_prefix, "TST");
        log_flag = 0;
        std::strcpy(callsign, "QQ1ABC");
    }
    // A caller QQ1ABC on the air; the scenario ends after an hour.
    void on_air(const std::string& scenario) {
        keys.reset();
        air.reset();
        air = std::make_unique<CallerLine>(scenario + "at 3600 end\n");
        reset_globals();
        test::write_store(air->sim);
        bbs_scr();
        ust_dtr();
    }
    // The keyboard alone, for the line input.
    void at_keyboard(const std::string& scenario) {
        air.reset();
        keys.reset();
        keys = std::make_unique<test::SimMachine>(scenario + "at 3600 end\n");
        reset_globals();
        bbs_scr();
        keyboard = 1;
    }
    int converse() {
        return test::exit_status_of([] { caller(); });
    }
    // What the caller heard, cut at each prompt: the greeting first, then
    // everything that answered each command line.
    std::vector<std::string> turns() const {
        const std::string all = air->sent();
        const std::string prompt = test::heard(kPrompt);
        std::vector<std::string> out;
        size_t from = 0;
        for (size_t at; (at = all.find(prompt, from)) != std::string::npos;
             from = at + prompt.size())
            out.push_back(all.substr(from, at - from));
        out.push_back(all.substr(from));
        return out;
    }
    double now_s() const {
        return double((air ? air->sim.timing() : keys->timing()).now_us()) / 1e6;
    }
    std::string row(int r) const { return (air ? air->sim : *keys).row(r); }
    // The mailbox window's rows, right-trimmed, without the empty ones below.
    std::vector<std::string> window() const {
        std::vector<std::string> rows;
        for (int r = 2; r <= 23; ++r) {
            std::string s = row(r);
            s.erase(s.find_last_not_of(' ') + 1);
            rows.push_back(s);
        }
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        return rows;
    }
};

TEST_F(Dialogue, EveryCommandLineGetsItsReply) {
    struct Case {
        const char* line;
        std::string reply;
    };
    const Case cases[] = {
        // Small letters are upper-cased before the tests.
        {"help", kHelpFile},
        {"HELP", kHelpFile},
        {"hElP", kHelpFile},
        {"H", kHelpFile},
        {"?", kHelpFile},
        {"?ANYTHING", kHelpFile},
        {"I", kInfoFile},
        {"V", kVersion},
        {"v", kVersion},
        // HELP must be the whole line.
        {"HELP L", unrecognised("HELP L")},
        {"HELP ", unrecognised("HELP ")},
        // K, R and S need an argument; the line comes back upper-cased.
        {"K", unrecognised("K")},
        {"k ", unrecognised("K ")},
        {"R", unrecognised("R")},
        {"R ", unrecognised("R ")},
        {"S", unrecognised("S")},
        {"S ", unrecognised("S ")},
        {"SB", unrecognised("SB")},
        // The console's own commands mean nothing on the air.
        {"LIST PRIVATE", unrecognised("LIST PRIVATE")},
        {"QUIT", unrecognised("QUIT")},
        {"TERM", unrecognised("TERM")},
        {"VV", unrecognised("VV")},
        // Accepted without a word: the empty line, and LL without a count.
        {"", ""},
        {"LL", ""},
        {"LN", kNoMail},
    };
    std::vector<std::string> lines;
    for (const Case& c : cases) lines.push_back(c.line);
    on_air("carrier on\n" + commands(lines) + "quiet 10 end\n");
    air->sim.write_file("HELP/help.hlp", kHelpFile);
    air->sim.write_file("HELP/info.hlp", kInfoFile);
    EXPECT_EQ(converse(), 3);  // only B ends the dialogue

    const std::vector<std::string> t = turns();
    ASSERT_GE(t.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // A file goes out after a blank, and ends with line feeds.
        const std::string want = c.reply == kHelpFile || c.reply == kInfoFile
                                     ? test::heard(" " + c.reply)
                                     : test::heard(c.reply);
        EXPECT_EQ(without_line_ends(t[i + 1]), without_line_ends(want)) << "CMD " << c.line;
    }
}

TEST_F(Dialogue, TheGreetingIsFollowedByTheFileAndTheNewMail) {
    const std::string hello = test::heard("\n  Привет, QQ1ABC... Здесь персональный BBS QQ0QQ.\n");
    for (bool greeting_file : {false, true}) {
        for (bool new_mail : {false, true}) {
            auto store = [&] {
                if (greeting_file)
                    air->sim.write_file("FILES/priwet.txt", "Welcome to the mailbox\n");
                if (new_mail)
                    test::write_record(air->sim, kMailHdr, 5, 'P', 'N', "QQ1ABC", "QQ0QQ", "QQ2XYZ",
                                       "Greetings");
                test::write_record(air->sim, kMailHdr, 6, 'P', 'N', "QQ2XYZ", "QQ0QQ", "QQ1ABC",
                                   "Other");
            };
            // The list of the caller's new mail, as LN sends it.
            on_air("carrier on\n");
            store();
            std::strcpy(str, "LN");
            listmine();
            const std::string list = air->sent();
            if (!new_mail) {
                EXPECT_EQ(list, test::heard(kNoMail));
            }

            on_air("carrier on\nquiet 10 end\n");
            store();
            EXPECT_EQ(converse(), 3);
            const std::string file = greeting_file ? test::heard(" Welcome to the mailbox\n") : "";
            const std::string first = turns().at(0);
            const std::string label = std::to_string(greeting_file) + std::to_string(new_mail);
            ASSERT_GE(first.size(), list.size()) << label;
            EXPECT_EQ(first.substr(0, hello.size()), hello) << label;
            EXPECT_EQ(first.substr(first.size() - list.size()), list) << label;
            // Between them only the greeting file, if there is one.
            const std::string between =
                first.substr(hello.size(), first.size() - hello.size() - list.size());
            EXPECT_EQ(without_line_ends(between), without_line_ends(file)) << label;
            // The caller has 4 seconds to switch over to receive.
            EXPECT_GE(air->first_keyed_ms(), 4000) << label;
        }
    }
}

TEST_F(Dialogue, ByeSaysGoodbyeAndEndsTheDialogue) {
    on_air("carrier on\n" + commands({"b"}));
    EXPECT_EQ(converse(), -1);
    const std::vector<std::string> t = turns();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1], test::heard(kFarewell));
    EXPECT_EQ(conn_flag, 0);
    EXPECT_STREQ(callsign, "");
    EXPECT_STREQ(str, "");
    EXPECT_EQ(air->line.control(), 1);  // back in the receive state
}

TEST_F(Dialogue, ACallerSilentForTheTimeLimitIsGivenUp) {
    // The limit counts from the last command line: commands 200 seconds
    // apart keep the dialogue, 240 seconds without one end it as B does,
    // with the farewell only while a signal is there to hear it.
    const std::string v = "send \"CMD V\\r\"\n";
    struct Case {
        const char* how;
        std::string scenario;
        std::string last_heard;
        double ended_before_s;
    };
    const std::string given_up = std::string(kPrompt) + "Время кончилось...\n" + kFarewell;
    const Case cases[] = {
        {"carrier off", "at 30 carrier off\n", kNoMail, 300},
        {"carrier on", "carrier on\n", given_up, 300},
        {"commands 200 s apart", "carrier on\nquiet 200 " + v + "quiet 200 " + v + "quiet 200 " + v,
         kVersion + given_up, 960},
    };
    for (const Case& c : cases) {
        on_air(c.scenario);
        std::strcpy(buf_prom, my_call);
        std::strcpy(buf_kor, callsign);
        EXPECT_EQ(converse(), -1) << c.how;
        EXPECT_GT(now_s(), c.ended_before_s - 60) << c.how;
        EXPECT_LT(now_s(), c.ended_before_s) << c.how;
        const std::string sent = air->sent();
        const std::string tail = test::heard(c.last_heard);
        ASSERT_GE(sent.size(), tail.size()) << c.how;
        EXPECT_EQ(sent.substr(sent.size() - tail.size()), tail) << c.how;
        EXPECT_EQ(conn_flag, 0) << c.how;
        EXPECT_STREQ(callsign, "") << c.how;
        EXPECT_STREQ(buf_prom, "") << c.how;
        EXPECT_STREQ(buf_kor, "") << c.how;
    }
}

TEST_F(Dialogue, ThePageAnswerIsTestedAsACommandLine) {
    // L is answered at its page question: N ends the listing quietly, V
    // gets the version, a line no test knows is unrecognised, B ends the
    // dialogue.
    const std::string ask = "\rПродолжить ? : ";
    on_air("carrier on\n" + commands({"L", "N", "L", "V", "L", "xyz", "L", "B"}));
    test::write_record(air->sim, kBullHdr, 1, 'B', '$', "ALL", "", "QQ2XYZ", "Weekend net");
    air->sim.write_file("FILES/last.bul", "1\n");
    EXPECT_EQ(converse(), -1);
    const std::vector<std::string> t = turns();
    ASSERT_EQ(t.size(), 5u);
    const std::string after[] = {ask, ask + kVersion, ask + unrecognised("XYZ"), ask + kFarewell};
    for (size_t i = 0; i < std::size(after); ++i) {
        const std::string want = test::heard(after[i]);
        ASSERT_GT(t[i + 1].size(), want.size()) << i;
        EXPECT_EQ(t[i + 1].substr(t[i + 1].size() - want.size()), want) << i;
        EXPECT_EQ(count_of(t[i + 1], test::heard("Weekend net")), 1u) << i;
    }
}

TEST_F(Dialogue, TheFarewellGoesOutOnceAndOnlyByeEndsTheDialogue) {
    // The caller's signal goes after L: the listing says goodbye at its
    // page question. The dialogue keeps turning without prompts until the
    // caller is back, and B then ends it without a second farewell.
    on_air("carrier on\n" + commands({"L"}) + "carrier off\nquiet 30 carrier on\n" +
           commands({"B"}));
    test::write_record(air->sim, kBullHdr, 1, 'B', '$', "ALL", "", "QQ2XYZ", "Weekend net");
    air->sim.write_file("FILES/last.bul", "1\n");
    EXPECT_EQ(converse(), -1);
    const std::string all = air->sent();
    EXPECT_EQ(count_of(all, test::heard(kFarewell)), 1u) << all;
    EXPECT_EQ(count_of(all, test::heard(kPrompt)), 2u) << all;
    EXPECT_LT(all.find(test::heard(kFarewell)), all.rfind(test::heard(kPrompt)));
}

TEST_F(Dialogue, SbOrSpWithABlankStartsAnEntry) {
    for (const char* line : {"SB ", "SP ", "sb ALL"}) {
        on_air("carrier on\n" + commands({line}) + "quiet 10 end\n");
        EXPECT_EQ(converse(), 3);
        const std::vector<std::string> t = turns();
        ASSERT_EQ(t.size(), 2u) << line;
        EXPECT_EQ(t[1], test::heard("\r Введите название: ")) << line;
    }
}

TEST_F(Dialogue, AConsoleOpenedWhileACommandIsAwaitedLeavesTheCallerHisCallsign) {
    // The operator leaves a message from the console while the caller is
    // connected, then ends the console; the caller's LN still finds his
    // own mail.
    on_air("carrier on\nquiet 5 key \"sp qq3cc\" Enter \"Hi\" Enter \"/ex\" Enter \"b\" Enter\n" +
           commands({"LN"}) + "quiet 10 end\n");
    test::write_record(air->sim, kMailHdr, 5, 'P', 'N', "QQ1ABC", "QQ0QQ", "QQ2XYZ", "Greetings");
    EXPECT_EQ(converse(), 3);
    EXPECT_EQ(test::slot_bytes(air->sim, kMailHdr, 1).substr(0, 23), "  1PNQQ3CC       QQ0QQ ");
    const std::vector<std::string> t = turns();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_NE(t[1].find(test::heard("QQ1ABC  QQ0QQ   QQ2XYZ    Greetings")), std::string::npos)
        << t[1];
    EXPECT_STREQ(callsign, "QQ1ABC");
    EXPECT_EQ(keyboard, 0);
}

TEST_F(Dialogue, AConsoleGivesTheAwaitedCommandItsTimeLimitBack) {
    // The operator starts an entry and leaves the keyboard: the subject
    // runs out of time, the entry goes on with the caller's lines (which
    // set and clear a time limit of their own), and the console ends. The
    // caller's dialogue then still has its own limit and serves V.
    on_air(
        "carrier on\nquiet 5 key \"sp qq3cc\" Enter\nat 360 send \"\\r\\nHi=\"\n"
        "quiet 4 send \"\\r\\n/EX=\"\n" +
        commands({"V", "B"}));
    EXPECT_EQ(converse(), -1);
    EXPECT_EQ(test::slot_bytes(air->sim, kMailHdr, 1).substr(0, 23), "  1PNQQ3CC       QQ0QQ ");
    const std::vector<std::string> t = turns();
    ASSERT_GE(t.size(), 3u);
    const std::string v = test::heard(kVersion);
    const std::string& before_bye = t[t.size() - 2];
    ASSERT_GE(before_bye.size(), v.size());
    EXPECT_EQ(before_bye.substr(before_bye.size() - v.size()), v) << before_bye;
    EXPECT_EQ(t.back(), test::heard(kFarewell));
}

TEST_F(Dialogue, TheConnectionLogHasOneLineEachWayWithTheCallersCallsign) {
    on_air("carrier on\n" + commands({"B"}));
    log_flag = 1;
    comm_port = 1;
    EXPECT_EQ(converse(), -1);
    const std::string log = air->sim.read_file("connect.log");
    const size_t end = log.find("\r\n");
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_EQ(log.substr(0, end + 2),
              "Sun Mar  1 12:34:00 2026  *** CONNECTED с ---> QQ1ABC, на порту 2.\r\n");
    const std::string second = log.substr(end + 2);
    ASSERT_GT(second.size(), 24u) << second;
    EXPECT_EQ(second.substr(0, 15), "Sun Mar  1 12:3");
    EXPECT_EQ(second.substr(24), "  *** DISCONNECTED c QQ1ABC, на порту 2.\r\n");
}

TEST_F(Dialogue, RepliesGoWhereTheirRulesSay) {
    // help and info: the window at the console, the air whenever a signal
    // is present; version and unrecognised lines: one or the other.
    struct Case {
        int (*reply)();
        int16_t keyboard;
        bool signal;
        const char* window;  // the last row written
        std::string air;
        int16_t accepted;
    };
    const char* const no_help = "\rК сожалению помощи по команде HELP нет.\n";
    const char* const no_info = "\rК сожалению не нахожу файла с информацией.\n";
    const char* const help_row = "К сожалению помощи по команде HELP нет.";
    const char* const info_row = "К сожалению не нахожу файла с информацией.";
    // The hint returns to the left edge over the row of the complaint.
    const char* const hint_row = "Если что-то не понятно - наберите HELP";
    const Case cases[] = {
        {help, 1, false, help_row, "", 1},
        {help, 1, true, help_row, no_help, 1},
        {help, 0, true, "", no_help, 1},
        {help, 0, false, "", "", 1},
        {info, 1, true, info_row, no_info, 1},
        {info, 0, false, "", "", 1},
        {version, 1, true, "VERNIBOX v1.10", "", 1},
        {version, 0, false, "", kVersion, 1},
        {invalid, 1, true, hint_row, "", 0},
        {invalid, 0, false, "", unrecognised("XY"), 0},
    };
    for (const Case& c : cases) {
        on_air(c.signal ? "carrier on\n" : "");
        keyboard = c.keyboard;
        invalid_flag = 0;
        std::strcpy(str, "XY");
        c.reply();
        const std::vector<std::string> w = window();
        EXPECT_EQ(w.empty() ? "" : w.back(), c.window) << c.keyboard << c.signal << c.air;
        EXPECT_EQ(air->sent(), test::heard(c.air)) << c.keyboard << c.signal << c.window;
        EXPECT_EQ(invalid_flag, c.accepted) << c.keyboard << c.signal << c.window;
    }
}

TEST_F(Dialogue, OnlyLatinSmallLettersAreUpperCased) {
    struct Case {
        const char* line;
        const char* want;
    };
    const Case cases[] = {
        {"help", "HELP"}, {"r a5 7", "R A5 7"}, {"az@`{", "AZ@`{"},
        {"лм", "лм"},     {"Ln", "LN"},         {"list private", "LIST PRIVATE"},
    };
    for (const Case& c : cases) {
        std::strcpy(str, c.line);
        upcase_str();
        EXPECT_STREQ(str, c.want) << c.line;
    }
}

TEST_F(Dialogue, TheKeyFilter) {
    struct Case {
        const char8_t* key;
        int code;
    };
    const Case cases[] = {
        {u8"\"a\"", 'a'},   {u8"\" \"", ' '},     {u8"\"я\"", 0xEF}, {u8"Enter", 10},
        {u8"Backspace", 8}, {u8"Ctrl-C", 3},      {u8"Ctrl-Z", 26},  {u8"Esc", 27},
        {u8"F1", 0},        {u8"Left", 0},        {u8"Tab", 0},      {u8"Ctrl-A", 0},
        {u8"Alt-X", 0},     {u8"\"\\x7f\"", 127},
    };
    for (const Case& c : cases) {
        at_keyboard("at 0 key " + test::utf8(c.key) + "\n");
        keys->timing().wait_ms(1);
        const std::string key = test::utf8(c.key);
        EXPECT_EQ(get_key(), c.code) << key;
        EXPECT_FALSE(key_hit()) << key << ": every key is used up";
        EXPECT_EQ(get_key(), 0) << key << ": nothing waiting";
    }
}

TEST_F(Dialogue, KeysAreEchoedAtTheCursor) {
    // Enter moves down a row without going back to the left edge; Backspace
    // moves back without erasing.
    at_keyboard("at 0 key \"ab\" Backspace Enter\n");
    keys->timing().wait_ms(1);
    con_gotoxy(1, 1);
    const platform::Screen& screen = keys->m().screen;
    get_key();
    get_key();
    EXPECT_EQ(screen.cursor_row(), 2);
    EXPECT_EQ(screen.cursor_col(), 2);
    get_key();
    EXPECT_EQ(screen.cursor_col(), 1);
    EXPECT_EQ(row(2).substr(0, 2), "ab");
    EXPECT_EQ(get_key(), 10);
    EXPECT_EQ(screen.cursor_row(), 3);
    EXPECT_EQ(screen.cursor_col(), 1);
}

TEST_F(Dialogue, AKeyboardLineAsTyped) {
    struct Case {
        const char8_t* keys;
        const char* line;
    };
    const Case cases[] = {
        {u8"\"hello\" Enter", "hello"},
        {u8"Enter", ""},
        {u8"\"ab\" Backspace \"c\" Enter", "ac"},
        {u8"\"ab\" Backspace Enter", "a"},
        // Backspace at the start of the line stays there.
        {u8"Backspace Backspace \"x\" Enter", "x"},
        {u8"\"a\" Backspace Backspace \"b\" Enter", "b"},
        {u8"Backspace Enter", ""},
        // Function and cursor keys and other control codes are dropped.
        {u8"\"a\" F1 Left Tab Ctrl-A \"b\" Enter", "ab"},
        // Ctrl-C, Ctrl-Z and Esc are kept in the line.
        {u8"Ctrl-C \"a\" Ctrl-Z Esc Enter",
         "\x03"
         "a\x1a\x1b"},
        {u8"\"лм\" Enter", "лм"},
    };
    for (const Case& c : cases) {
        at_keyboard("at 0 key " + test::utf8(c.keys) + "\n");
        getkeys();
        const std::string typed = test::utf8(c.keys);
        EXPECT_STREQ(str, c.line) << typed;
        EXPECT_EQ(keyboard, 1) << typed;
        EXPECT_EQ(keys->m().console.attribute(), 0x17) << typed;  // back to the mailbox colours
    }
}

TEST_F(Dialogue, AKeyboardLineEndsByItselfAfter79Characters) {
    std::string typed;
    for (int i = 0; i < 100; ++i) typed += char('0' + i % 10);
    // In two goes, as the keyboard buffer holds 64 keys.
    at_keyboard("at 0 key \"" + typed.substr(0, 50) + "\"\nat 10 key \"" + typed.substr(50) +
                "\" Enter\n");
    getkeys();
    EXPECT_EQ(std::string(str), typed.substr(0, 79));
    // The rest is still waiting, as the start of the next line.
    getkeys();
    EXPECT_EQ(std::string(str), typed.substr(79));
}

TEST_F(Dialogue, AKeyboardLineHas240SecondsFromItsStart) {
    struct Case {
        const char* scenario;
        double start_s;
        const char* line;  // nullptr: it runs out of time
    };
    std::string busy;  // a key every 10 seconds, none of them Enter
    for (int t = 10; t <= 300; t += 10) busy += "at " + std::to_string(t) + " key \"a\"\n";
    const Case cases[] = {
        {"", 0, nullptr},
        {busy.c_str(), 0, nullptr},
        {"at 1 key \"abc\"\nat 239 key Enter\n", 0, "abc"},
        // The limit counts from the start of the line, not of the program.
        {"at 101 key \"abc\"\nat 339 key Enter\n", 100, "abc"},
    };
    for (const Case& c : cases) {
        at_keyboard(c.scenario);
        keys->timing().wait_ms(int(c.start_s * 1000));
        getkeys();
        const std::string label = c.scenario;
        if (c.line) {
            EXPECT_STREQ(str, c.line) << label;
            EXPECT_EQ(keyboard, 1) << label;
            continue;
        }
        EXPECT_STREQ(str, "") << label;
        EXPECT_EQ(keyboard, 0) << label;
        EXPECT_GT(now_s(), c.start_s + 240) << label;
        EXPECT_LE(now_s(), c.start_s + 241.001) << label;
        const std::vector<std::string> w = window();
        ASSERT_FALSE(w.empty()) << label;
        EXPECT_NE(w.back().find("Время вышло..."), std::string::npos) << label;
        // The typing colours stay.
        EXPECT_EQ(keys->m().console.attribute(), 0x1F) << label;
    }
}

}  // namespace
