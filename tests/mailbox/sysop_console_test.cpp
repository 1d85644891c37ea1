// The sysop console: how it opens and greets the operator, its commands
// typed in any letter case, the key that opened it, the end by B or by the
// time limit of a line, and QUIT. What it shows is read from the mailbox
// window and the status line.
#include "mailbox/sysop_console.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/mailbox_config.h"
#include "common/shared.h"
#include "core/main_loop.h"
#include "core/station_files.h"
#include "line/port_lines.h"
#include "mailbox/dialogue.h"
#include "mailbox/mailbox_screen.h"
#include "mailbox/message_store.h"
#include "support/fresh_station.h"
#include "support/sim_machine.h"
#include "support/station_run.h"
#include "support/store_fixture.h"

namespace {

const char* const kGreeting = "     Привет, QQ1ZZ! Здесь персональный BBS QQ1ZZ.";
const char* const kSearching = "   Ищем адресованные Вам новые сообщения.";
const char* const kConsoleStatus = " >>>>>>>>>   BBS работает под управлением Sysop   <<<<<<<<< ";
// An unrecognised line: the hint returns to the left edge over the row of
// the complaint.
const char* const kHint = "Если что-то не понятно - наберите HELP";

struct Console : ::testing::Test {
    std::unique_ptr<test::SimMachine> sim;

    // keys: scenario lines; the run ends at 30 seconds unless they say
    // otherwise.
    void start(const std::string& key_lines, const std::string& end = "at 30 end\n") {
        sim.reset();
        sim = std::make_unique<test::SimMachine>(key_lines + end);
        test::fresh_station();
        test::write_store(*sim);
        std::strcpy(my_call, "QQ1ZZ");
        std::strcpy(bull_prefix, "TST");
        bbs_scr();
        sbros_dtr_rts();
    }
    int run() {
        return test::exit_status_of([] { sysop(); });
    }
    double now_s() const { return double(sim->timing().now_us()) / 1e6; }
    // The mailbox window's rows, right-trimmed, without the empty ones below.
    std::vector<std::string> window() const {
        std::vector<std::string> rows;
        for (int r = 2; r <= 23; ++r) {
            std::string s = sim->row(r);
            s.erase(s.find_last_not_of(' ') + 1);
            rows.push_back(s);
        }
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        return rows;
    }
    std::string status_line() const { return sim->row(24); }
};

TEST_F(Console, OpensWithTheGreetingAndTheMailboxsNewMail) {
    start("");
    test::write_record(*sim, kMailHdr, 3, 'P', 'N', "QQ1ZZ", "QQ0QQ", "QQ2BB", "For the sysop");
    test::write_record(*sim, kMailHdr, 4, 'P', 'N', "QQ2BB", "QQ0QQ", "QQ1ZZ", "From the sysop");
    test::write_record(*sim, kMailHdr, 5, 'P', 'Y', "QQ1ZZ", "QQ0QQ", "QQ2BB", "Read already");
    EXPECT_EQ(run(), 3);  // still waiting for a command
    const std::vector<std::string> w = window();
    ASSERT_EQ(w.size(), 6u);
    EXPECT_EQ(w[0], "");
    EXPECT_EQ(w[1], kGreeting);
    EXPECT_EQ(w[2], kSearching);
    EXPECT_EQ(w[4].substr(0, 15), "  A3  PN  QQ1ZZ");
    EXPECT_EQ(w[5], "Команда >");
    EXPECT_EQ(status_line().substr(9, std::strlen(kConsoleStatus)), kConsoleStatus);
    EXPECT_STREQ(callsign, "QQ1ZZ");
    EXPECT_EQ(keyboard, 1);
}

TEST_F(Console, CommandsInAnyLetterCase) {
    struct Case {
        const char8_t* keys;
        int status;  // 3: still open when the run ended; -1: ended by B
        // The rows below the greeting and the new-mail list, each found
        // in its row.
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {u8"\"v\" Enter", 3, {"Команда >v", "VERNIBOX v1.10", "Команда >"}},
        {u8"\"help\" Enter", 3, {"Команда >help", "Commands: L B H", "", "Команда >"}},
        // An empty line gets no reply, only a new prompt.
        {u8"Enter \"V\" Enter", 3, {"Команда >", "Команда >V", "VERNIBOX v1.10", "Команда >"}},
        {u8"\"list private\" Enter",
         3,
         {"Команда >list private", " Msg  TS", "  A1  PN  QQ2BB", "  A2  PY  QQ3CC", "Команда >"}},
        {u8"\"ln\" Enter", 3, {"Команда >ln", "Новой почты для Вас нет.", "Команда >"}},
        // A Cyrillic line is not upper-cased and means nothing.
        {u8"\"лм\" Enter", 3, {"Команда >лм", kHint, "Команда >"}},
        {u8"\"help me\" Enter", 3, {"Команда >help me", kHint, "Команда >"}},
        {u8"\"quit now\" Enter", 3, {"Команда >quit now", kHint, "Команда >"}},
        {u8"\"b\" Enter", -1, {}},
        // B as the answer to the listing's question ends the console.
        {u8"\"l\" Enter \"b\" Enter", -1, {}},
    };
    for (const Case& c : cases) {
        const std::string keys = test::utf8(c.keys);
        start("at 0 key " + keys + "\n");
        sim->write_file("HELP/help.hlp", "Commands: L B H\n");
        test::write_record(*sim, kMailHdr, 1, 'P', 'N', "QQ2BB", "QQ0QQ", "QQ3CC", "One");
        test::write_record(*sim, kMailHdr, 2, 'P', 'Y', "QQ3CC", "QQ0QQ", "QQ2BB", "Two");
        EXPECT_EQ(run(), c.status) << keys;
        const std::vector<std::string> w = window();
        if (c.status == -1) {
            EXPECT_TRUE(w.empty()) << keys;  // the mailbox screen drawn afresh
            continue;
        }
        ASSERT_EQ(w.size(), 4 + c.rows.size()) << keys;
        EXPECT_EQ(w[3], "Новой почты для Вас нет.") << keys;
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_NE(w[4 + i].find(c.rows[i]), std::string::npos) << keys << ": " << w[4 + i];
    }
}

TEST_F(Console, QuitLeavesTheProgramWithTheLinesOff) {
    for (const char* typed : {"quit", "QUIT", "Quit"}) {
        start(std::string("at 0 key \"") + typed + "\" Enter\n");
        ust_dtr();
        EXPECT_EQ(run(), 0) << typed;
        EXPECT_EQ(sim->line().control(), 0) << typed;
        // The screen stays as it was.
        EXPECT_EQ(window().back(), std::string("Команда >") + typed) << typed;
    }
}

TEST_F(Console, BOrTheTimeLimitEndsTheConsole) {
    struct Case {
        const char* keys;
        double ends_after, ends_before;  // seconds
    };
    const Case cases[] = {
        {"at 0 key \"b\" Enter\n", 2, 3},
        // Nothing finished at the prompt within 240 seconds, however much
        // is typed meanwhile.
        {"", 241, 244},
        {"at 100 key \"ab\"\nat 200 key \"c\"\nat 240.5 key \"d\"\n", 241, 244},
    };
    for (const Case& c : cases) {
        start(c.keys, "at 1000 end\n");
        sim->write_file("FILES/last.bul", "7\n");
        sim->write_file("FILES/last.msg", "12\n");
        sim->write_file("FILES/last.bid", "3\n");
        EXPECT_EQ(run(), -1) << c.keys;
        EXPECT_GE(now_s(), c.ends_after) << c.keys;
        EXPECT_LT(now_s(), c.ends_before) << c.keys;
        EXPECT_EQ(keyboard, 0) << c.keys;
        EXPECT_STREQ(callsign, "") << c.keys;
        EXPECT_EQ(sim->line().control(), 1) << c.keys;  // DTR on, RTS off
        // The quiet line's status with the counters, in place of the console's.
        EXPECT_EQ(status_line().substr(9, 25), "Порт 1 чист    Посл.Bul 7") << c.keys;
        EXPECT_TRUE(window().empty()) << c.keys;
    }
}

TEST_F(Console, CountersOutOfRangeStartAgainAtOneAndTheStatusLineSaysSo) {
    start(
        "at 1 key \"sp qq2bb\" Enter \"Subject\" Enter \"text\" Enter \"/ex\" Enter \"b\" Enter\n",
        "at 100 end\n");
    sim->write_file("FILES/last.bul", "abc\n");
    sim->write_file("FILES/last.msg", "-4\n");
    sim->write_file("FILES/last.bid", "5000\n");
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(test::slot_bytes(*sim, kMailHdr, 1).substr(0, 5), "  1PN");
    EXPECT_FALSE(sim->exists("MAIL/MSG-3.MAI"));
    const std::string want = "Порт 1 чист    Посл.Bul 0      Посл.Msg A1      Посл.BID 0    ";
    EXPECT_EQ(status_line().substr(9, want.size()), want);
}

struct ConsoleFromTheMainLoop : ::testing::Test {
    std::unique_ptr<test::SimMachine> sim;
    void start(const std::string& scenario) {
        sim = std::make_unique<test::SimMachine>(scenario);
        test::fresh_station();
        for (const StationFile& f : station_files()) {
            std::string name = f.dos_name;
            for (char& c : name)
                if (c == '\\') c = '/';
            if (name.back() == '/')
                sim->write_file(name + ".keep", "");
            else
                sim->write_file(name, f.text);
        }
    }
    std::vector<std::string> window() const {
        std::vector<std::string> rows;
        for (int r = 2; r <= 23; ++r) {
            std::string s = sim->row(r);
            s.erase(s.find_last_not_of(' ') + 1);
            rows.push_back(s);
        }
        return rows;
    }
    bool shows(const std::string& row) const {
        for (const std::string& r : window())
            if (r == row) return true;
        return false;
    }
};

TEST_F(ConsoleFromTheMainLoop, TheKeyThatOpenedItStartsTheFirstLine) {
    start("at 1 key \"v\" Enter\nat 30 end\n");
    EXPECT_EQ(test::exit_status_of([] { station::main(); }), 3);
    EXPECT_TRUE(shows("Команда >v"));
    EXPECT_TRUE(shows("VERNIBOX v1.10"));
}

TEST_F(ConsoleFromTheMainLoop, AFunctionKeyOpensItAndIsDropped) {
    start("at 1 key F1\nat 5 key \"x\" Enter\nat 30 end\n");
    EXPECT_EQ(test::exit_status_of([] { station::main(); }), 3);
    EXPECT_TRUE(shows(kSearching));
    EXPECT_TRUE(shows("Команда >x"));
    EXPECT_TRUE(shows(kHint));
}

}  // namespace
