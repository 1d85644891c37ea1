// Reading messages: the number list of R and V, who may read what and what
// becomes read, the condensed heading of the R form, the user's own
// messages, and the file sender on the air and at the console. On the air
// the output is read back from the keyed frames, at the console from the
// mailbox window.
#include "mailbox/reading.h"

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
#include "mailbox/mailbox_screen.h"
#include "mailbox/message_store.h"
#include "platform/pc.h"
#include "sim/tx_decoder.h"
#include "support/fresh_station.h"
#include "support/keyed.h"
#include "support/sim_machine.h"
#include "support/store_fixture.h"

namespace {

using test::codes;
using test::heard;
using test::Trace;
using test::transcript;
using test::value_at;

// The leading CR is part of the stored text. The V test expects it dropped on the air, so it
// compares against kOwnRouting + 1.
const char* const kOwnRouting = "\rR:2001-07-14/09:05MSK от:QQ0QQ Tolvinsk N:5 VERNIBOX v1.10\n";

// The frames of a trace at 45.45 baud: where each starts (ms) and its code.
std::vector<std::pair<double, int>> frames(const Trace& trace) {
    const double bit_ms = 22;
    std::vector<std::pair<double, int>> out;
    double next_free = -1;
    int previous = 0;
    for (auto [ms, value] : trace) {
        // Data bits also fall to 2, so a fall counts as a start only once the frame before it is
        // over.
        if (value == 2 && previous != 2 && ms >= next_free) {
            int code = 0;
            // Samples the middle of each data bit, at 33, 55, 77, 99 and 121 ms after the start
            // edge. The first bit sent becomes the highest, so the levels 2 2 2 3 2 give code 2.
            for (int k = 0; k < 5; ++k)
                code = code * 2 + (value_at(trace, ms + bit_ms * (1.5 + k)) == 3 ? 1 : 0);
            out.push_back({ms, code});
            // The half millisecond of slack keeps a start that follows exactly 165 ms later from
            // being lost to rounding.
            next_free = ms + bit_ms * 7.5 - 0.5;
        }
        previous = value;
    }
    return out;
}

// Takes off trailing blanks and line ends but just one leading CR. Leading blanks stay, because
// the window tests check the column a text starts in.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
    if (!s.empty() && s.front() == '\r') s.erase(0, 1);
    return s;
}

bool begins(const std::string& s, const std::string& prefix) {
    // With a start position of 0, rfind can match only at the front and does not search the rest
    // of the string.
    return s.rfind(prefix, 0) == 0;
}

// Each test gets a simulated machine with a new store and serves QQ1AA on the air unless it
// changes callsign or keyboard. The helpers put index records and text files in place separately,
// so a record can lack its text and a text its record.
struct Reading : ::testing::Test {
    std::unique_ptr<test::SimMachine> sim;

    // Table tests call this again for each row, so that marks, transcript and window of one row do
    // not reach the next. Settings such as keyboard and callsign must be made after it.
    void start() {
        // Destroys the old machine first. The assignment alone would build the new one while the
        // old one still exists.
        sim.reset();
        sim = std::make_unique<test::SimMachine>();
        test::fresh_station();
        test::write_store(*sim);
        std::strcpy(callsign, "QQ1AA");
        bbs_scr();
        ust_dtr();
    }
    void SetUp() override { start(); }

    // Writes only the index record, by default addressed to the user being served. The text comes
    // from body().
    void personal(int n, char status, const char* to = "QQ1AA", const char* from = "QQ2BB",
                  const char* at = "", char type = 'P') {
        test::write_record(*sim, kMailHdr, n, type, status, to, at, from, "Greetings");
    }
    // Writing a number a second time replaces its record, which TheNumberList uses to turn
    // bulletin 6 into a killed one.
    void bulletin(int n, char type = 'B', char status = '$', const char* to = "ALL",
                  const char* from = "QQ2BB") {
        test::write_record(*sim, kBullHdr, n, type, status, to, "", from, "News");
    }
    void body(bool bulletin, int n, const std::string& text) {
        sim->write_file((bulletin ? "BULLS/BUL" : "MAIL/MSG") + std::to_string(n) + ".MAI", text);
    }
    // A slot starts with a three-character number, then the type at offset 3 and the status at
    // offset 4.
    char status_of(const char* index, int n) const { return test::slot_bytes(*sim, index, n)[4]; }

    // The command reaches the reading code through the global str. A blank in second place means a
    // number list, as in "R A5", and goes to readmail; "RN", "RM", "VN" and "VM" go to readmine.
    void run(const char* command) {
        std::snprintf(str, sizeof str, "%s", command);
        if (command[1] == ' ')
            readmail();
        else
            readmine();
    }

    // Blank rows at the bottom are dropped but those between texts stay, so a comparison also
    // catches a wrong line advance.
    std::vector<std::string> window() const {
        std::vector<std::string> rows;
        for (int r = 2; r <= 23; ++r) rows.push_back(trimmed(sim->row(r)));
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        return rows;
    }

    // The replies on the air by name, the message texts left out: A5 or 7
    // for a number line, nf: before the number of a refused one, "invalid"
    // for the unrecognised-command reply, "missing" for a missing text,
    // "none" for nothing selected.
    std::string replies() const {
        // Reply lines start with CR and message texts follow after a line feed, so splitting at CR
        // and cutting at the first line feed leaves the replies. The transcript runs from start()
        // on, so a second run() in one test adds to the result of the first.
        std::string out, piece;
        std::istringstream text(transcript(*sim));
        while (std::getline(text, piece, '\r')) {
            const std::string line = piece.substr(0, piece.find('\n'));
            std::string name;
            if (begins(line, "Msg ") || begins(line, "Bull ")) {
                std::istringstream words(line);
                std::string word;
                words >> word >> name;
                // The stem matches both endings, the one used for Msg and the one used for Bull.
                if (line.find(heard(" не найден")) != std::string::npos) name = "nf:" + name;
            } else if (begins(line, heard("К сожалению эта команда"))) {
                name = "invalid";
            } else if (begins(line, heard("Не могу найти"))) {
                name = "missing";
            } else if (line == heard("Новой почты для Вас нет.")) {
                name = "none";
            }
            if (!name.empty()) out += (out.empty() ? "" : " ") + name;
        }
        return out;
    }
};

TEST_F(Reading, TheNumberList) {
    // Sixteen numbers are asked for and fifteen answers expected: the list stops at fifteen
    // without a word about the rest.
    std::string sixteen = "V", fifteen;
    for (int k = 0; k < 16; ++k) sixteen += " 7";
    for (int k = 0; k < 15; ++k) fifteen += k ? " 7" : "7";
    struct Case {
        std::string command;
        std::string replies;
    };
    // Numbers up to 99 are accepted, so A100 and 200 are invalid while A99 gets as far as its
    // missing text. Zeros are passed over silently, a comma or a letter ends the list silently,
    // and seven digits give one invalid reply and then bulletin 7.
    const Case cases[] = {
        {"V A5 7", "A5 7"},
        {"V A5,7", "A5"},
        {"V 1234567", "invalid 7"},
        {"V A100 200 A99", "invalid invalid A99 missing"},
        {"V 0 A0 7", "7"},
        {"V A5 X 7", "A5"},
        {"V   7", "7"},
        {"V A3 6", "nf:A3 nf:6"},
        // An empty slot is nobody's, though a text of its number be there.
        {"V 8 9", "nf:8 9 missing"},
        {sixteen, fifteen},
    };
    for (const Case& c : cases) {
        start();
        personal(5, 'N');
        personal(3, 'K');
        personal(99, 'N');
        // Slot 8 is left out on purpose. The slot written after it, 9, makes the index reach past
        // it, so 8 is an empty slot and not one beyond the end.
        for (int n : {1, 2, 3, 4, 5, 6, 7, 9}) bulletin(n);
        bulletin(6, 'B', 'K');
        body(false, 5, "x\n");
        body(true, 7, "y\n");
        run(c.command.c_str());
        EXPECT_EQ(replies(), c.replies) << c.command;
        // The flag must end at 1 whether or not the list held something invalid.
        EXPECT_EQ(invalid_flag, 1) << c.command;
    }
}

TEST_F(Reading, WhoMayReadAndWhatBecomesRead) {
    struct Case {
        const char* what;
        int16_t keyboard;
        const char* user;
        bool personal;
        char type, status;
        const char* reply;
        char status_after;
    };
    // Only the addressee turns N into Y; the sysop and the author may read without leaving a mark.
    // Killed and forwarded messages are refused even to the sysop. A type P record among the
    // bulletins follows the addressee rule too, while an ordinary bulletin keeps its $.
    const Case cases[] = {
        {"addressee", 0, "QQ1AA", true, 'P', 'N', "\rMsg A5\n", 'Y'},
        {"sysop", 1, "QQ0QQ", true, 'P', 'N', "\rMsg A5\n", 'N'},
        {"author", 0, "QQ2BB", true, 'P', 'N', "\rMsg A5\n", 'N'},
        {"somebody else", 0, "QQ3CC", true, 'P', 'N', "\rMsg A5 не найдено.\n", 'N'},
        {"killed", 0, "QQ1AA", true, 'P', 'K', "\rMsg A5 не найдено.\n", 'K'},
        {"forwarded", 1, "QQ0QQ", true, 'P', 'F', "\rMsg A5 не найдено.\n", 'F'},
        {"bulletin", 0, "QQ3CC", false, 'B', '$', "\rBull 5\n", '$'},
        {"private bulletin", 0, "QQ3CC", false, 'P', 'N', "\rBull 5 не найден.\n", 'N'},
        {"its addressee", 0, "QQ1AA", false, 'P', 'N', "\rBull 5\n", 'Y'},
        {"killed bulletin", 1, "QQ0QQ", false, 'B', 'K', "\rBull 5 не найден.\n", 'K'},
    };
    for (const Case& c : cases) {
        start();
        keyboard = c.keyboard;
        std::strcpy(callsign, c.user);
        const char* index = c.personal ? kMailHdr : kBullHdr;
        // All rows share one addressee, QQ1AA, and one author, QQ2BB, so the outcome depends on
        // the user, the type and the status alone.
        test::write_record(*sim, index, 5, c.type, c.status, "QQ1AA", "", "QQ2BB", "Greetings");
        body(!c.personal, 5, "x\n");
        run(c.personal ? "V A5" : "V 5");
        // At the console the number line appears in the window and is not keyed, so it has to be
        // looked for there.
        if (keyboard == 1) {
            ASSERT_FALSE(window().empty()) << c.what;
            EXPECT_EQ(window()[0], trimmed(c.reply)) << c.what;
        } else {
            EXPECT_TRUE(begins(transcript(*sim), heard(c.reply))) << c.what;
        }
        EXPECT_EQ(status_of(index, 5), c.status_after) << c.what;
    }
}

TEST_F(Reading, AMissingTextIsNamedAfterTheMessageWasMarkedRead) {
    keyboard = 1;
    std::strcpy(callsign, "QQ0QQ");
    // The sysop is the addressee here, since reading somebody else's message at the console would
    // leave the status at N.
    personal(5, 'N', "QQ0QQ");
    run("R A5");
    EXPECT_EQ(window(), (std::vector<std::string>{"Msg A5", "Не могу найти MAIL\\MSG5.MAI."}));
    // The mark is set before the text is opened, so the message counts as read although nothing
    // could be shown.
    EXPECT_EQ(status_of(kMailHdr, 5), 'Y');
}

TEST_F(Reading, AnEmptySlotIsNobodysAndNeverWritten) {
    // With nobody served, the empty slot's addressee (none) matches callsign.
    callsign[0] = 0;
    bulletin(9);
    body(true, 8, "an old text\n");
    // The whole index is compared, since a read mark written into the empty slot would change a
    // byte that no reply shows.
    const std::string before = sim->read_file("FILES/bull.hdr");
    run("R 8");
    EXPECT_EQ(replies(), "nf:8");
    EXPECT_EQ(sim->read_file("FILES/bull.hdr"), before);
    // Slots 1 and 2 stay empty below this record, so RM has to pass over empty slots as well as
    // over a message to another user.
    personal(3, 'N');
    run("RM");
    EXPECT_EQ(replies(), "nf:8 none");
}

TEST_F(Reading, AnUnfinishedEntryOrADamagedIndexShowsNoText) {
    // Addressed to QQ2BB by QQ3CC. The caller QQ9ZZ is neither, but the sysop could read it if the
    // record were intact, so the console runs show that the damage itself causes the refusal.
    const std::string rec = test::record_text(1, 'P', 'N', "QQ2BB", "", "QQ3CC", "Private");
    auto with = [&](size_t pos, char c) { return std::string(rec).replace(pos, 1, 1, c); };
    // Stands for the empty slot 0. A slot is 80 bytes, 78 of record and CR LF, so what follows
    // these zeros is slot 1.
    const std::string zeros(80, '\0');
    struct Case {
        const char* what;
        std::string index;  // bytes on disk
    };
    // The full mark is 5 + 70 + 3 characters and CR LF, exactly one slot. With one zero byte lost
    // the record sits one place early, and the zeros after it keep slot 1 at full length, so
    // length alone cannot reveal the damage. The end mark is at offsets 75 to 77.
    const Case cases[] = {
        {"the mark of an entry under way", zeros + "  1KK" + std::string(70, ' ') + "---\r\n"},
        {"a short mark at the end of the index", zeros + "  1KK"},
        {"a record cut short by the end of the file", zeros + rec.substr(0, 40)},
        {"a byte lost before the record", zeros.substr(1) + rec + "\r\n" + zeros},
        {"the type letter gone", zeros + with(3, '\0') + "\r\n"},
        {"a garbled status letter", zeros + with(4, 'Z') + "\r\n"},
        {"a killed record's letter gone", zeros + with(4, '\0') + "\r\n"},
        {"the number of another slot",
         zeros + test::record_text(2, 'P', 'N', "QQ2BB", "", "QQ3CC", "Private") + "\r\n"},
        {"no end mark", zeros + rec.substr(0, 75) + "xxx\r\n"},
    };
    for (const Case& c : cases) {
        for (int16_t at_console : {0, 1}) {
            start();
            sim->write_file("FILES/mail.hdr", c.index, false);
            body(false, 1, "SECRET\n");
            // The unfinished text is laid out too, so that showing either file would be caught.
            sim->write_file("MAIL/MSG1.TMP", "SECRET TOO\n");
            keyboard = at_console;
            std::strcpy(callsign, at_console ? "QQ0QQ" : "QQ9ZZ");
            run("R A1");
            std::string screen;
            for (const std::string& row : window()) screen += row + "\n";
            if (at_console)
                EXPECT_EQ(screen, "Msg A1 не найдено.\n") << c.what;
            else
                EXPECT_EQ(replies(), "nf:A1") << c.what;
            // Checked for the console as well, because a text read there is also keyed on the air.
            EXPECT_EQ(transcript(*sim).find("SECRET"), std::string::npos) << c.what;
            // A refused read must not set a mark or mend the index.
            EXPECT_EQ(sim->read_file("FILES/mail.hdr"), c.index) << c.what;
        }
    }
}

TEST_F(Reading, TheCondensedHeading) {
    // The prefix has 22 characters, with the 57 X it makes 79. The rows below expect whatever
    // comes after the 79th character to be treated as a line of its own.
    const std::string long_routing = "R:2001-07-14/09:05MSK " + std::string(57, 'X');
    std::string fifty_one_and_more;
    // Sixty routing lines that differ in the minute, so the time in the heading tells which one
    // was used last.
    for (int k = 1; k <= 60; ++k) {
        char line[40];
        std::snprintf(line, sizeof line, "R:2001-07-14/09:%02d Z\n", k);
        fifty_one_and_more += line;
    }
    std::string late_lines;
    for (int k = 52; k <= 60; ++k) late_lines += "R:2001-07-14/09:" + std::to_string(k) + " Z\n";
    struct Case {
        const char* what;
        const char* at;
        std::string file;
        std::string shown;  // after the number line
    };
    // The line that ends the routing lines goes out first, then one blank, then the rest of the
    // file and a closing line end; "Hello\nworld\n" thus becomes "Hello\n world\n\n". Date and
    // origin come from the last routing line. The origin ends at a blank or a dot and is cut to 21
    // letters. After a fixed 20, the year takes the characters at offsets 4 and 5, so "R@QQ5AA"
    // gives 205A. The zone reads MSK even where the line has Z.
    const Case cases[] = {
        {"the mailbox's own routing line", "",
         std::string(kOwnRouting) + "\nHello\nQQ2BB @ QQ0QQ\n",
         "\rДля: QQ1AA at QQ0QQ\n\rОт: QQ2BB at \n\rНазвание: Greetings\n"
         "\rДата: 14-07-2001. Послано в 09:05 MSK\n\n Hello\nQQ2BB @ QQ0QQ\n\n"},
        {"the last of several", "EU",
         "R:010714/0905Z @:QQ7ZZ.#AB.EU\nR:2002-08-15/10:06Z @QQ8YY Tolvinsk\nHi\n",
         "\rДля: QQ1AA at EU\n\rОт: QQ2BB at QQ8YY\n\rНазвание: Greetings\n"
         "\rДата: 15-08-2002. Послано в 10:06 MSK\nHi\n \n"},
        {"a colon after the @", "", "R:2001-07-14/09:05 @:QQ7ZZ.#AB\n\nx\n",
         "\rДля: QQ1AA at QQ0QQ\n\rОт: QQ2BB at QQ7ZZ\n\rНазвание: Greetings\n"
         "\rДата: 14-07-2001. Послано в 09:05 MSK\n\n x\n\n"},
        {"an origin of 26 letters", "", "R:2001-07-14/09:05 @ABCDEFGHIJKLMNOPQRSTUVWXYZ\nx\n",
         "\rДля: QQ1AA at QQ0QQ\n\rОт: QQ2BB at ABCDEFGHIJKLMNOPQRSTU\n\rНазвание: Greetings\n"
         "\rДата: 14-07-2001. Послано в 09:05 MSK\nx\n \n"},
        {"an empty file", "", "",
         "\rДля: QQ1AA at QQ0QQ\n\rОт: QQ2BB at \n\rНазвание: Greetings\n"
         "\rДата: --20. Послано в : MSK\n \n"},
        {"no routing line", "", "Hello\nworld\n",
         "\rДля: QQ1AA at QQ0QQ\n\rОт: QQ2BB at \n\rНазвание: Greetings\n"
         "\rДата: --20. Послано в : MSK\nHello\n world\n\n"},
        {"a short routing line", "", "R:2001\n\nHi\n",
         "\rДля: QQ1AA at QQ0QQ\n\rОт: QQ2BB at \n\rНазвание: Greetings\n"
         "\rДата: --2001. Послано в : MSK\n\n Hi\n\n"},
        {"a long routing line goes on as text", "", long_routing + "@QQ5AA\n\nHi\n",
         "\rДля: QQ1AA at QQ0QQ\n\rОт: QQ2BB at \n\rНазвание: Greetings\n"
         "\rДата: 14-07-2001. Послано в 09:05 MSK\n@QQ5AA\n \nHi\n\n"},
        {"a long routing line goes on as a routing line", "", long_routing + "R@QQ5AA\n\nHi\n",
         "\rДля: QQ1AA at QQ0QQ\n\rОт: QQ2BB at QQ5AA\n\rНазвание: Greetings\n"
         "\rДата: --205A. Послано в : MSK\n\n Hi\n\n"},
        {"more than 51 routing lines", "", fifty_one_and_more + "Text\n",
         "\rДля: QQ1AA at QQ0QQ\n\rОт: QQ2BB at \n\rНазвание: Greetings\n"
         "\rДата: 14-07-2001. Послано в 09:51 MSK\n " +
             late_lines + "Text\n\n"},
    };
    for (const Case& c : cases) {
        start();
        personal(5, 'N', "QQ1AA", "QQ2BB", c.at);
        body(false, 5, c.file);
        run("R A5");
        EXPECT_EQ(transcript(*sim), heard("\rMsg A5\n" + c.shown)) << c.what;
        // The text file must be closed and its global pointer cleared by the time the command
        // returns.
        EXPECT_EQ(fp1, nullptr) << c.what;
        EXPECT_EQ(sim->line().control(), 1) << c.what;  // back in the receive state
    }
}

TEST_F(Reading, TheVFormSendsTheFileAsStored) {
    personal(5, 'N');
    body(false, 5, std::string(kOwnRouting) + "\nHello\n");
    run("V A5");
    // No heading is made: the routing line goes out as text. The blank in front and the extra line
    // end behind come from the sender, not from the file.
    EXPECT_EQ(transcript(*sim),
              heard(std::string("\rMsg A5\n ") + (kOwnRouting + 1) + "\nHello\n\n"));
}

TEST_F(Reading, TheConsoleShowsALineASecondWhileTheTextGoesOut) {
    keyboard = 1;
    std::strcpy(callsign, "QQ0QQ");
    personal(5, 'N');
    body(false, 5, "one\ntwo\n");
    run("V A5");
    // The text goes on from where the number line left the cursor.
    EXPECT_EQ(window(), (std::vector<std::string>{"Msg A5", "      one", "two"}));
    // The number line is shown at the console only, and just the text is keyed.
    EXPECT_EQ(transcript(*sim), heard(" one\ntwo\n"));
    const std::vector<std::pair<double, int>> sent = frames(sim->trace());
    // Without at least a few frames the loop below would check nothing and still pass.
    ASSERT_GT(sent.size(), 2u);
    int line_feeds = 0;
    for (size_t i = 1; i < sent.size(); ++i) {
        const bool line_feed = sent[i].second == 2;
        line_feeds += line_feed;
        // A frame takes 165 ms, so ordinary characters follow each other without a gap. The frame
        // with code 2 starts 1000 ms later than that, which is the one-second pause for each line.
        EXPECT_DOUBLE_EQ(sent[i].first - sent[i - 1].first, line_feed ? 1165 : 165) << i;
    }
    EXPECT_EQ(line_feeds, 2);
    EXPECT_EQ(sim->line().control(), 1);
}

TEST_F(Reading, TheLineEndsAfterTheText) {
    struct Case {
        const char* what;
        int16_t keyboard;
        int cursor_column;  // of the console, from 1, when the text starts
        const char* file;
        const char* sent;
        int row, column;  // of the console cursor at the end, from 0
    };
    // At the console nothing is added on the air. For a caller one line end is added, and a second
    // when the console cursor is not in column 1, hence three after "one" in the last row. The
    // cursor itself does not move on the air: column 5 counted from 1 stays column 4 counted from
    // 0.
    const Case cases[] = {
        {"console, last line ended", 1, 1, "one\ntwo\n", " one\ntwo\n", 5, 0},
        {"console, last line open", 1, 1, "one\ntwo", " one\ntwo", 5, 3},
        {"on the air, last line open", 0, 1, "one\ntwo", " one\ntwo\n", 2, 0},
        {"on the air, cursor elsewhere", 0, 5, "one\n", " one\n\n\n", 2, 4},
    };
    for (const Case& c : cases) {
        start();
        keyboard = c.keyboard;
        sim->write_file("text.txt", c.file);
        con_gotoxy(c.cursor_column, 1);
        // diskread takes its file from the global fp1, so the test opens it there and needs no
        // message or index.
        fp1 = dos_fopen("text.txt", "r");
        ASSERT_NE(fp1, nullptr);
        diskread(0);
        EXPECT_EQ(transcript(*sim), heard(c.sent)) << c.what;
        EXPECT_EQ(sim->m().screen.cursor_row(), c.row) << c.what;
        EXPECT_EQ(sim->m().screen.cursor_col(), c.column) << c.what;
    }
}

TEST_F(Reading, OwnMessagesOneAfterAnother) {
    for (int n : {2, 4, 7}) personal(n, 'N');
    // Written by the user but addressed to another, so it is not among the user's own messages and
    // must stay N.
    personal(3, 'N', "QQ2BB", "QQ1AA");
    personal(5, 'Y');
    personal(6, 'K');
    // Message 4 gets no text. It is reported missing, yet the run goes on to 7 and 4 still becomes
    // read.
    for (int n : {2, 3, 5, 6, 7}) body(false, n, "text " + std::to_string(n) + "\n");
    run("RN");
    EXPECT_EQ(replies(), "A2 A4 missing A7");
    const std::pair<int, char> after[] = {{2, 'Y'}, {3, 'N'}, {4, 'Y'},
                                          {5, 'Y'}, {6, 'K'}, {7, 'Y'}};
    for (auto [n, status] : after) EXPECT_EQ(status_of(kMailHdr, n), status) << n;
    run("RN");
    // The first run has marked 2, 4 and 7 read, so only "none" is added to the replies already
    // heard.
    EXPECT_EQ(replies(), "A2 A4 missing A7 none");
    run("VM");
    // The M form also takes messages already read, so 5 joins in; the killed 6 stays out.
    EXPECT_EQ(replies(), "A2 A4 missing A7 none A2 A4 missing A5 A7");
    EXPECT_EQ(invalid_flag, 1);
}

TEST_F(Reading, OwnNewMessagesGoOutWholeInSlotOrder) {
    for (int n : {2, 4}) {
        personal(n, 'N');
        body(false, n, "text " + std::to_string(n) + "\n");
    }
    run("VN");
    // Each text is followed by its closing line end before the next number line, so two messages
    // cannot run together.
    EXPECT_EQ(transcript(*sim), heard("\rMsg A2\n text 2\n\n\rMsg A4\n text 4\n\n"));
}

TEST_F(Reading, AMissingIndexIsFatal) {
    struct Case {
        const char* removed;
        const char* command;
    };
    const Case cases[] = {
        {"FILES/bull.hdr", "R 5"},
        {"FILES/mail.hdr", "V A5"},
        {"FILES/mail.hdr", "RN"},
    };
    for (const Case& c : cases) {
        start();
        // Removed only after start(), which writes a complete store.
        std::remove((sim->dir() + "/" + c.removed).c_str());
        // The command is expected to end the program with status 0. The control lines are then at
        // 0, not at the 1 found after an ordinary reply.
        EXPECT_EQ(test::exit_status_of([&] { run(c.command); }), 0) << c.command;
        EXPECT_EQ(sim->line().control(), 0) << c.command;
    }
}

}  // namespace
