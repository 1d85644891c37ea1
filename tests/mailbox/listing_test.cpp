// The listings: the bulletin pages and their question, the last few
// bulletins, a range of numbers, the personal messages, who sees which
// record, and the bound of the ring walk. At the console the rows are read
// from the mailbox window; on the air from the keyed frames.
#include "mailbox/listing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

#include "common/clock.h"
#include "common/mailbox_config.h"
#include "common/shared.h"
#include "line/alphabet.h"
#include "line/port_lines.h"
#include "mailbox/dialogue.h"
#include "mailbox/mailbox_screen.h"
#include "mailbox/message_store.h"
#include "mailbox/status_line.h"
#include "sim/tx_decoder.h"
#include "support/frames.h"
#include "support/fresh_station.h"
#include "support/keyed.h"
#include "support/sim_machine.h"
#include "support/store_fixture.h"

namespace {

using test::heard;
using test::transcript;

const char* const kHeading =
    "\r Msg  TS  Для      @BBS    От      -------------- Название ------------- \n";
const char* const kNone = "\rНовой почты для Вас нет.\n";
const char* const kAskConsole = "\rПродолжить ? >";
const char* const kAskRemote = "\rПродолжить ? : ";

// A caller's command line once the station has kept quiet for a second:
// the levels of the frames of CMD, a blank, the text and a carriage return,
// each register shift sent twice, as this station sends its own.
std::string caller_sends(const std::string& text) {
    const int16_t ru = reg_ru, la = reg_la, cif = reg_cif;
    reg_ru = reg_la = reg_cif = 0;  // every class then names its shift
    std::string s = "quiet 1 level 1 1\n";
    int active = -1;
    for (unsigned char c : "CMD " + text + "\r") {
        const Encoding e = encode_char(c);
        if (e.shift >= 0 && e.shift != active)
            s += test::frame_levels(e.shift) + test::frame_levels(active = e.shift);
        s += test::frame_levels(e.code);
    }
    reg_ru = ru, reg_la = la, reg_cif = cif;
    return s;
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
    if (!s.empty() && s.front() == '\r') s.erase(0, 1);
    return s;
}

// Names a line of a listing: H for the heading, the number of a row, "none"
// for the nothing-to-show text, "?" and the answer for the page question.
std::string name_of(const std::string& line, std::string (*form)(const std::string&)) {
    const std::string ask = trimmed(form(kAskConsole)), ask_remote = trimmed(form(kAskRemote));
    if (line == trimmed(form(kHeading))) return "H";
    if (line == trimmed(form(kNone))) return "none";
    if (line.rfind(ask_remote, 0) == 0) return "?" + trimmed(line.substr(ask_remote.size()));
    if (line.rfind(ask, 0) == 0) return "?" + line.substr(ask.size());
    std::istringstream words(line);
    std::string first;
    words >> first;
    return first;
}

std::string as_shown(const std::string& s) {
    return s;
}

struct Listing : ::testing::Test {
    std::unique_ptr<test::SimMachine> sim;

    // scenario: keys for the console or a caller's answers on the air; the
    // run may take a day of station time.
    void start(const std::string& scenario = "") {
        sim.reset();
        sim = std::make_unique<test::SimMachine>(scenario + "at 100000 end\n");
        test::fresh_station();
        test::write_store(*sim);
        keyboard = 1;
        std::strcpy(callsign, "QQ0QQ");
        bbs_scr();
        ust_dtr();
    }
    void SetUp() override { start(); }

    void counter(int n) { sim->write_file("FILES/last.bul", std::to_string(n) + "\n"); }
    void bulletin(int n, char type = 'B', char status = '$', const char* to = "ALL",
                  const char* from = "QQ1AA") {
        char subject[41];
        std::snprintf(subject, sizeof subject, "Bulletin %d", n);
        test::write_record(*sim, "FILES\\bull.hdr", n, type, status, to, "", from, subject);
    }
    // Bulletins first to last for everybody, written in one go.
    void bulletins(int first, int last) {
        std::string hdr = sim->read_file("FILES/bull.hdr");
        hdr.resize(size_t(last + 1) * 80, '\0');
        for (int n = first; n <= last; ++n) {
            const std::string subject = "Bulletin " + std::to_string(n);
            hdr.replace(
                size_t(n) * 80, 80,
                test::record_text(n, 'B', '$', "ALL", "", "QQ1AA", subject.c_str()) + "\r\n");
        }
        sim->write_file("FILES/bull.hdr", hdr, false);
    }
    void personal(int n, char status, const char* to, const char* from, char type = 'P') {
        test::write_record(*sim, "FILES\\mail.hdr", n, type, status, to, "QQ0QQ", from, "Note");
    }
    void run(const char* command) {
        std::snprintf(str, sizeof str, "%s", command);
        if (command[0] == 'L' && command[1] == 'L')
            listlast();
        else if (std::strcmp(command, "L") == 0)
            list();
        else if (command[0] == 'L' && command[1] == ' ')
            listbtwn();
        else
            listmine();
    }

    // The rows of the mailbox window, right-trimmed, without the empty
    // rows below the last one written.
    std::vector<std::string> window() const {
        std::vector<std::string> rows;
        for (int r = 2; r <= 23; ++r) rows.push_back(trimmed(sim->row(r)));
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        return rows;
    }
    // What the listing showed, line by line by name: from the window at the
    // console, from the keyed text on the air.
    std::string shown() const {
        std::vector<std::string> lines;
        std::string (*form)(const std::string&) = as_shown;
        if (keyboard == 1) {
            lines = window();
        } else {
            form = heard;
            std::string piece;
            std::istringstream text(transcript(*sim));
            while (std::getline(text, piece, '\r'))
                if (!piece.empty()) lines.push_back(trimmed(piece));
        }
        std::string out;
        for (const std::string& line : lines) {
            if (line.empty()) continue;
            out += (out.empty() ? "" : " ") + name_of(line, form);
        }
        return out;
    }
};

TEST_F(Listing, RowsKeepTheirColumns) {
    test::write_record(*sim, "FILES\\bull.hdr", 12, 'B', '$', "ALL", "EU", "QQ1AA", "Weekend net");
    counter(12);
    std::strcpy(str, "LL 1");
    listlast();
    EXPECT_EQ(window(),
              (std::vector<std::string>{
                  " Msg  TS  Для      @BBS    От      -------------- Название -------------",
                  "  12  B$  ALL     EU      QQ1AA     Weekend net"}));

    start();
    max_msgs = 150;
    for (int n : {5, 17, 123}) personal(n, 'N', "QQ0QQ", "QQ2BB");
    run("LN");
    EXPECT_EQ(
        window(),
        (std::vector<std::string>{
            " Msg  TS  Для      @BBS    От      -------------- Название -------------",
            "  A5  PN  QQ0QQ   QQ0QQ   QQ2BB     Note", " A17  PN  QQ0QQ   QQ0QQ   QQ2BB     Note",
            "A123  PN  QQ0QQ   QQ0QQ   QQ2BB     Note"}));
}

TEST_F(Listing, PagesGoOnBelowTheSlotWhereTheLastPageEnded) {
    // With 1 to 3 stored and 199 and 198 empty, the second page stops at
    // 198 and the third starts at 197.
    start("at 0 key \"Y\" Enter \"Y\" Enter \"N\" Enter\n");
    for (int n : {1, 2, 3, 197}) bulletin(n);
    counter(3);
    run("L");
    EXPECT_EQ(shown(), "H 3 2 1 ?Y H ?Y H 197 ?N");
    EXPECT_EQ(pointer1, 196 * 80);
    EXPECT_EQ(last_bull, 3);
    EXPECT_EQ(invalid_flag, 1);
    EXPECT_STREQ(str, "N");
}

TEST_F(Listing, HiddenRecordsTakeNoRowOfAPage) {
    start("at 0 key \"y\" Enter \"N\" Enter\n");
    bulletins(1, 14);
    bulletin(13, 'B', 'K');
    bulletin(12, 'B', 'F');
    bulletin(9, 'K', 'K');  // an entry that never finished
    counter(14);
    run("L");
    EXPECT_EQ(shown(), "H 14 11 10 8 7 6 5 4 3 2 ?y H 1 ?N");
}

TEST_F(Listing, ThePageAnswerIsLeftForTheDispatcher) {
    struct Case {
        const char* keys;
        const char* shown;
        const char* str;
        int16_t invalid_flag;
    };
    const Case cases[] = {
        {"\"N\" Enter", "H 1 ?N", "N", 1}, {"\"n\" Enter", "H 1 ?n", "N", 1},
        {"\"B\" Enter", "H 1 ?B", "B", 0}, {"\"r 5\" Enter", "H 1 ?r 5", "R 5", 0},
        {"Enter", "H 1 ?", "", 0},         {"\"L\" Enter \"YES\" Enter", "H 1 ?L H ?YES", "YES", 0},
    };
    for (const Case& c : cases) {
        start(std::string("at 0 key ") + c.keys + "\n");
        bulletin(1);
        counter(1);
        run("L");
        EXPECT_EQ(shown(), c.shown) << c.keys;
        EXPECT_STREQ(str, c.str) << c.keys;
        EXPECT_EQ(invalid_flag, c.invalid_flag) << c.keys;
    }
}

TEST_F(Listing, ACallerAnswersThePageQuestionOnTheAir) {
    start("carrier on\n" + caller_sends("y") + caller_sends("r 5"));
    keyboard = 0;
    for (int n : {1, 2}) bulletin(n);
    counter(2);
    run("L");
    EXPECT_EQ(shown(), "H 2 1 ? H ?");
    EXPECT_STREQ(str, "R 5");
    EXPECT_EQ(invalid_flag, 0);
}

TEST_F(Listing, ACallerWhoseSignalIsGoneGetsTheFarewell) {
    keyboard = 0, conn_flag = 1;
    bulletin(1);
    counter(1);
    run("L");
    EXPECT_EQ(conn_flag, 0);
    EXPECT_EQ(transcript(*sim),
              heard(std::string(kHeading) + "\r   1  B$  ALL             QQ1AA     Bulletin 1\n" +
                    kAskRemote + "\nРабота окончена. 73...\n"));
}

TEST_F(Listing, ACallerWhoSendsNoAnswerIsGivenUpAtTheTimeLimit) {
    // On the air, the line idling at mark, but no answer comes.
    start("carrier on\n");
    keyboard = 0, conn_flag = 1;
    bulletin(1);
    counter(1);
    run("L");
    EXPECT_EQ(conn_flag, 0);
    EXPECT_GT(sim->timing().now_us(), 240'000'000);
    EXPECT_LT(sim->timing().now_us(), 300'000'000);
    EXPECT_EQ(transcript(*sim),
              heard(std::string(kHeading) + "\r   1  B$  ALL             QQ1AA     Bulletin 1\n" +
                    kAskRemote + "Время кончилось...\n\nРабота окончена. 73...\n"));
}

TEST_F(Listing, PrivateRecordsOfTheBulletinIndex) {
    // 2 is private from QQ1AA to QQ2BB; 1 and 3 are for everybody.
    struct Case {
        int16_t keyboard;
        const char* user;
        const char* command;
        const char* shown;
    };
    const Case cases[] = {
        {0, "QQ2BB", "L", "H 3 2 1 ?"},   {0, "QQ2BB", "LL 9", "H 3 2 1"},
        {0, "QQ2BB", "L 1 3", "H 1 3"},   {0, "QQ1AA", "L", "H 3 2 1 ?"},
        {0, "QQ1AA", "LL 9", "H 3 2 1"},  {0, "QQ3CC", "L", "H 3 1 ?"},
        {0, "QQ3CC", "LL 9", "H 3 1"},    {0, "QQ3CC", "L 1 3", "H 1 3"},
        {1, "QQ0QQ", "L", "H 3 2 1 ?N"},  {1, "QQ0QQ", "LL 9", "H 3 2 1"},
        {1, "QQ0QQ", "L 1 3", "H 1 2 3"},
    };
    for (const Case& c : cases) {
        start(c.keyboard == 1 ? "at 0 key \"N\" Enter\n" : "");
        keyboard = c.keyboard;
        std::strcpy(callsign, c.user);
        bulletin(1);
        bulletin(2, 'P', 'N', "QQ2BB", "QQ1AA");
        bulletin(3);
        counter(3);
        last_bull = 3;
        run(c.command);
        EXPECT_EQ(shown(), c.shown) << c.user << " " << c.command;
    }
}

TEST_F(Listing, LastBulletinsCountedFromTheCommandLine) {
    std::string fifty = "H";
    for (int n = 60; n > 10; --n) fifty.append(" ").append(std::to_string(n));
    struct Case {
        const char* command;
        std::string shown;
    };
    const Case cases[] = {
        {"LL 100", fifty},       {"LL", ""},     {"LL 3", "H 60 59 58"}, {"LL3", "H 60 59 58"},
        {"LL  3", "H 60 59 58"}, {"LL -3", "H"}, {"LL X", ""},           {"LL 0", ""},
    };
    for (const Case& c : cases) {
        start();
        keyboard = 0;
        bulletins(1, 60);
        counter(60);
        run(c.command);
        EXPECT_EQ(shown(), c.shown) << c.command;
        EXPECT_EQ(invalid_flag, 1) << c.command;
    }
}

TEST_F(Listing, RangesOfNumbers) {
    // 1 to 7 and 9 stored, 5 killed, 8 empty; the counter in memory says 9.
    struct Case {
        const char* command;
        const char* shown;
    };
    const Case cases[] = {
        {"L 7 3", "H 3 4 6 7"},
        {"L 7", "H 7"},
        {"L 9", "H 9"},
        {"L 8 9", "none"},
        {"L 0", ""},
        {"L AB", ""},
        {"L -5 3", ""},
        {"L 3 -5", "H 3 4 6 7"},
        {"L 250 300", "none"},
        {"L 1 2 3", "H 1 2"},
    };
    for (const Case& c : cases) {
        start();
        bulletins(1, 9);
        bulletin(8, '\0', '\0', "", "");  // an empty slot
        bulletin(5, 'B', 'K');
        counter(1);  // not read: the range takes the counter held in memory
        last_bull = 9;
        run(c.command);
        EXPECT_EQ(shown(), c.shown) << c.command;
        EXPECT_EQ(invalid_flag, 1) << c.command;
    }
}

TEST_F(Listing, PersonalMessagesBySelection) {
    struct Case {
        int16_t keyboard;
        const char* user;
        const char* command;
        const char* shown;
    };
    const Case cases[] = {
        {1, "QQ1AA", "LN", "H A1"},
        {1, "QQ1AA", "LM", "H A1 A2"},
        {1, "QQ1AA", "M", "H A1 A2 A4"},
        {1, "QQ9ZZ", "LN", "none"},
        {1, "", "LM", "none"},  // an empty slot is nobody's
        {1, "QQ0QQ", "LIST NO", "H A1 A4"},
        {1, "QQ0QQ", "LIST YES", "H A2 A7"},
        {1, "QQ0QQ", "LIST KILLED", "H A3 A6"},
        {1, "QQ0QQ", "LIST FORWARDED", "H A5"},
        {1, "QQ0QQ", "LIST PRIVATE", "H A1 A2 A3 A4 A5 A7"},
        {1, "QQ0QQ", "LIST NO MORE", "none"},
        {0, "QQ1AA", "LIST NO", "none"},
        {0, "QQ1AA", "LN", "H A1"},
    };
    for (const Case& c : cases) {
        start();
        keyboard = c.keyboard;
        std::strcpy(callsign, c.user);
        personal(1, 'N', "QQ1AA", "QQ2BB");
        personal(2, 'Y', "QQ1AA", "QQ3CC");
        personal(3, 'K', "QQ1AA", "QQ2BB");
        personal(4, 'N', "QQ2BB", "QQ1AA");
        personal(5, 'F', "QQ1AA", "QQ2BB");
        personal(6, 'Y', "QQ2BB", "QQ3CC");
        personal(7, 'Y', "QQ2BB", "QQ3CC");
        std::string hdr = sim->read_file("FILES/mail.hdr");
        hdr.replace(480, 5, "  6KK");  // the entry mark over an old record
        sim->write_file("FILES/mail.hdr", hdr, false);
        run(c.command);
        EXPECT_EQ(shown(), c.shown) << c.user << " " << c.command;
        EXPECT_EQ(invalid_flag, 1) << c.command;
    }
}

TEST_F(Listing, TheEntryMarkIsListedWithWhatTheSlotStillHolds) {
    personal(6, 'Y', "QQ2BB", "QQ3CC");
    std::string hdr = sim->read_file("FILES/mail.hdr");
    hdr.replace(480, 5, "  6KK");
    sim->write_file("FILES/mail.hdr", hdr, false);
    run("LIST KILLED");
    ASSERT_EQ(window().size(), 2u);
    EXPECT_EQ(window()[1], "  A6  KK  QQ2BB   QQ0QQ   QQ3CC     Note");
}

TEST_F(Listing, AWalkReadsTheIndexAtMostOnceRound) {
    // Every slot written and none to be shown: the walk must end all the
    // same. One record to be shown appears once on each page.
    for (int16_t shown_one : {0, 100}) {
        start();
        std::string hdr(200 * 80, '\0');
        for (int n = 1; n <= 199; ++n) {
            const bool visible = n == shown_one;
            hdr.replace(size_t(n) * 80, 80,
                        test::record_text(n, visible ? 'B' : 'P', n % 2 && !visible ? 'K' : '$',
                                          visible ? "ALL" : "QQ2BB", "", "QQ1AA", "Old") +
                            "\r\n");
        }
        sim->write_file("FILES/bull.hdr", hdr, false);
        counter(3);
        keyboard = 0;
        std::strcpy(callsign, "QQ3CC");
        run("LL 5");
        EXPECT_EQ(shown(), shown_one ? "H 100" : "H") << shown_one;
        EXPECT_EQ(pointer1, 4 * 80) << shown_one;

        start("at 0 key \"Y\" Enter \"N\" Enter\n");
        counter(3);
        std::strcpy(callsign, "QQ3CC");
        keyboard = 1;
        // The console sees private records, so only killed ones are left
        // out; keep them all hidden for this check.
        for (int n = 1; n <= 199; ++n)
            if (n != shown_one) hdr[size_t(n) * 80 + 4] = 'K';
        sim->write_file("FILES/bull.hdr", hdr, false);
        run("L");
        EXPECT_EQ(shown(), shown_one ? "H 100 ?Y H 100 ?N" : "H ?Y H ?N") << shown_one;
    }
}

TEST_F(Listing, NoBulletinsGiveTheHeadingAlone) {
    start("at 0 key \"N\" Enter\n");
    run("L");
    EXPECT_EQ(shown(), "H ?N");
}

TEST_F(Listing, AMissingStoreFileIsFatal) {
    struct Case {
        const char* removed;
        const char* command;
    };
    const Case cases[] = {
        {"FILES/last.bul", "L"},     {"FILES/bull.hdr", "L"},  {"FILES/last.bul", "LL 5"},
        {"FILES/bull.hdr", "L 1 3"}, {"FILES/mail.hdr", "LM"},
    };
    for (const Case& c : cases) {
        start();
        bulletin(1);
        counter(1);
        last_bull = 1;
        std::remove((sim->dir() + "/" + c.removed).c_str());
        EXPECT_EQ(test::exit_status_of([&] { run(c.command); }), 0)
            << c.removed << " " << c.command;
        EXPECT_EQ(sim->line().control(), 0) << c.command;
    }
}

}  // namespace
