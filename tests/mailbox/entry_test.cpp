// Message entry: the command line's addressee, mailbox and bulletin mark,
// the lines of text typed at the console or received from a caller, the
// numbers and their limits, the BID list, what a caller who goes leaves
// behind, the width of the index record, and a console opened in the
// middle of a caller's entry.
#include "mailbox/entry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/mailbox_config.h"
#include "common/shared.h"
#include "line/alphabet.h"
#include "line/port_lines.h"
#include "mailbox/dialogue.h"
#include "mailbox/mailbox_screen.h"
#include "mailbox/message_store.h"
#include "platform/cp866.h"
#include "platform/machine.h"
#include "sim/scenario.h"
#include "sim/sim_line.h"
#include "support/caller_line.h"
#include "support/frames.h"
#include "support/fresh_station.h"
#include "support/keyed.h"
#include "support/sim_machine.h"
#include "support/store_fixture.h"

namespace {

const char* const kRouting = "\rR:2026-03-01/12:34MSK от:QQ0QQ Tolvinsk N:%d VERNIBOX v1.10\r\n";
const char* const kSubjectPrompt = "\r Введите название: ";
const char* const kTextPrompt = "\rПечатайте сообщение. Вводите /EX= в конце.\r\n";
const char* const kFarewell = "\nРабота окончена. 73...\n";
const char* const kTimeIsUp = "Время кончилось...\n";
// Slot 1 while its message is entered, and after an entry that did not end.
const std::string kKilledSlot1 = "  1KK" + std::string(70, ' ') + "---\r\n";

std::string routing(int n) {
    char line[100];
    std::snprintf(line, sizeof line, kRouting, n);
    return line;
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

using test::CallerLine;

// A text the caller sends once the station has kept its transmitter
// unkeyed for 4 seconds (after a prompt, or after the caller's last text).
std::string caller_sends(const std::string& text) {
    std::string quoted;
    for (char c : text) quoted += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
    return "quiet 4 send \"" + quoted + "\"\n";
}

struct Entry : ::testing::Test {
    std::unique_ptr<CallerLine> air;
    std::unique_ptr<test::SimMachine> keys;

    test::SimMachine& sim() { return air ? air->sim : *keys; }

    void globals() {
        test::fresh_station();
        std::strcpy(my_call, "QQ1ZZ");
        std::strcpy(bull_prefix, "TST");
        bbs_scr();
        ust_dtr();
    }
    // The operator at the console; keys: the scenario's key lines.
    void at_console(const std::string& key_lines) {
        air.reset();
        keys.reset();
        keys = std::make_unique<test::SimMachine>(key_lines + "at 3600 end\n");
        test::write_store(*keys);
        globals();
        keyboard = 1;
        std::strcpy(callsign, my_call);
    }
    // Caller QQ1ABC on the air, sending what the scenario says.
    void on_air(const std::string& scenario) {
        keys.reset();
        air.reset();
        air = std::make_unique<CallerLine>(scenario + "at 3600 end\n");
        test::write_store(air->sim);
        globals();
        conn_flag = 1;
        std::strcpy(callsign, "QQ1ABC");
    }
    int enter(const char* command) {
        std::snprintf(str, sizeof str, "%s", command);
        return test::exit_status_of([] { send(); });
    }
    double now_s() { return double(sim().timing().now_us()) / 1e6; }
    std::string slot(const char* index, int n) { return test::slot_bytes(sim(), index, n); }
    std::string body(bool bulletin, int n) {
        return sim().read_file((bulletin ? "BULLS/BUL" : "MAIL/MSG") + std::to_string(n) + ".MAI");
    }
    // The last row written in the mailbox window, right-trimmed.
    std::string last_row() {
        for (int r = 23; r >= 2; --r) {
            std::string s = sim().row(r);
            s.erase(s.find_last_not_of(' ') + 1);
            if (!s.empty()) return s;
        }
        return "";
    }
};

TEST_F(Entry, TheCommandLineNamesTheAddresseeTheMailboxAndTheKind) {
    struct Case {
        const char* line;
        bool bulletin;
        char type, status;
        const char *to, *at;
    };
    const Case cases[] = {
        // Suffixes after a hyphen are dropped; the @ may be left out.
        {"SP QQ1AA-5 @ QQ0QQ-1", false, 'P', 'N', "QQ1AA", "QQ0QQ"},
        {"S QQ1AA QQ0QQ", false, 'P', 'N', "QQ1AA", "QQ0QQ"},
        {"S QQ1AA", false, 'P', 'N', "QQ1AA", ""},
        {"SP QQ1AA@QQ0QQ", false, 'P', 'N', "QQ1AA", "QQ0QQ"},
        {"SP QQ1AA @@ QQ0QQ", false, 'P', 'N', "QQ1AA", "QQ0QQ"},
        {"SP QQ1AA\x1AQQ0QQ", false, 'P', 'N', "QQ1AA", "QQ0QQ"},
        // Six characters and a hyphen suffix fit the field.
        {"SP QQ1ABC-12 @ QQ0QQ", false, 'P', 'N', "QQ1ABC", "QQ0QQ"},
        // Mail to the mailbox goes to its operator.
        {"SP QQ0QQ", false, 'P', 'N', "QQ1ZZ", ""},
        // SB and the $ mark make bulletins; the type is position 1.
        {"SB ALL @ EU", true, 'B', '$', "ALL", "EU"},
        {"SB ALL EU", true, 'B', '$', "ALL", "EU"},
        {"SP ALL @ EU $", true, 'P', '$', "ALL", "EU"},
        {"SP QQ1AA @ QQ0QQ-1 $", true, 'P', '$', "QQ1AA", "QQ0QQ"},
        {"S QQ1AA $", true, 'B', '$', "QQ1AA", ""},
        {"SB QQ0QQ", true, 'B', '$', "QQ0QQ", ""},
        {"SB ", true, 'B', '$', "", ""},
        // The mark must follow the mailbox field.
        {"SP QQ1AA @ EUROPE1 $", false, 'P', 'N', "QQ1AA", "EUROPE"},
    };
    for (const Case& c : cases) {
        at_console("at 0 key \"Subj\" Enter \"/ex\" Enter\n");
        enter(c.line);
        const char* index = c.bulletin ? kBullHdr : kMailHdr;
        EXPECT_EQ(slot(index, 1),
                  test::record_text(1, c.type, c.status, c.to, c.at, "QQ1ZZ", "Subj") + "\r\n")
            << c.line;
        EXPECT_EQ(slot(c.bulletin ? kMailHdr : kBullHdr, 1), "") << c.line;
        EXPECT_EQ(invalid_flag, 1) << c.line;
        const std::string confirm =
            std::string(c.bulletin ? "Бюллетень 1 сохранен для " : "Сообщение A1 сохранено для ") +
            c.to + ".";
        EXPECT_EQ(last_row(), confirm) << c.line;
        EXPECT_EQ(body(c.bulletin, 1), routing(1) + "\r\nQQ1ZZ @ QQ0QQ\r\n") << c.line;
        EXPECT_EQ(sim().read_file("FILES/bids.bul"),
                  c.bulletin ? std::string(14, '\0') + test::kFixtureBid + "\r\n" : "")
            << c.line;
    }
}

TEST_F(Entry, TheOperatorsLinesUpToTheEndLine) {
    struct Case {
        const char* keys;
        const char* stored;
    };
    const Case cases[] = {
        {"\"hello\" Enter \"/ex\" Enter", "hello\r\n"},
        {"\"hello\" Enter \"/EX\" Enter", "hello\r\n"},
        // Only the second and third characters are looked at.
        {"\"hello\" Enter \"TEXAS\" Enter", "hello\r\n"},
        {"\"EX\" Enter \"Ex\" Enter \"/ex\" Enter", "EX\r\nEx\r\n"},
        {"\"one\" Enter Enter \"two\" Enter \"/ex\" Enter", "one\r\n\r\ntwo\r\n"},
        // Ctrl-Z ends the text; what stands before it is the last line.
        {"\"abc\" Ctrl-Z Enter", "abc\r\n"},
        {"\"ab\" Ctrl-Z \"cd\" Enter", "ab\r\n"},
        {"\"one\" Enter Ctrl-Z Enter", "one\r\n"},
    };
    for (const Case& c : cases) {
        at_console(std::string("at 0 key \"Subj\" Enter ") + c.keys + "\n");
        enter("SP QQ1AA");
        EXPECT_EQ(body(false, 1), routing(1) + "\r\n" + c.stored + "QQ1ZZ @ QQ0QQ\r\n") << c.keys;
        EXPECT_EQ(slot(kMailHdr, 1).substr(0, 5), "  1PN") << c.keys;
    }
}

TEST_F(Entry, ACallersLinesEndAtTheEqualsSign) {
    // The first two characters received, usually the caller's CR LF, are
    // not part of a line.
    on_air("carrier on\n" + caller_sends("\r\nGreetings=") + caller_sends("\r\nHELLO=") +
           caller_sends("  second line=") + caller_sends("\r\n/EX="));
    EXPECT_EQ(enter("SP QQ0QQ"), -1);
    EXPECT_EQ(body(false, 1), routing(1) + "\r\nHELLO \r\nsecond line \r\nQQ1ABC @ QQ0QQ\r\n");
    EXPECT_EQ(slot(kMailHdr, 1).substr(0, 63),
              test::record_text(1, 'P', 'N', "QQ1ZZ", "", "QQ1ABC", "Greetings ").substr(0, 63));
    EXPECT_EQ(air->sent(), test::heard(std::string(kSubjectPrompt) + "Greetings " + kTextPrompt +
                                       "\rСообщение A1 сохранено для QQ1ZZ.\n"));
    EXPECT_EQ(conn_flag, 1);
}

TEST_F(Entry, NumbersGoRoundAtTheirLimitAndReplaceTheOldMessage) {
    struct Case {
        const char* counter;
        int16_t limit;
        int number;
    };
    const Case cases[] = {
        {"99", 99, 1},
        {"41", 99, 42},
        // The record holds three digits whatever the configured limit.
        {"999", 1500, 1},
        // A counter file edited beyond that starts again at 1 too.
        {"1500", 99, 1},
    };
    for (const Case& c : cases) {
        at_console("at 0 key \"New subject\" Enter \"new text\" Enter \"/ex\" Enter\n");
        max_msgs = c.limit;
        sim().write_file("FILES/last.msg", std::string(c.counter) + "\n");
        test::write_record(sim(), kMailHdr, c.number, 'P', 'N', "QQ2BB", "", "QQ3CC", "Old");
        sim().write_file("MAIL/MSG" + std::to_string(c.number) + ".MAI",
                         routing(c.number) +
                             "\nold text that is longer than the new one\n"
                             "and has a second line\nQQ3CC @ QQ0QQ\n");
        enter("SP QQ1AA");
        EXPECT_EQ(
            slot(kMailHdr, c.number),
            test::record_text(c.number, 'P', 'N', "QQ1AA", "", "QQ1ZZ", "New subject") + "\r\n")
            << c.counter;
        EXPECT_EQ(body(false, c.number), routing(c.number) + "\r\nnew text\r\nQQ1ZZ @ QQ0QQ\r\n")
            << c.counter;
        EXPECT_EQ(read_counter(kLastMsg), c.number) << c.counter;
        EXPECT_EQ(last_row(), "Сообщение A" + std::to_string(c.number) + " сохранено для QQ1AA.")
            << c.counter;
    }
}

TEST_F(Entry, ACallerWhoGoesLeavesAKilledSlotAndNoText) {
    struct Case {
        const char* how;
        std::string after_first_line;
        std::string last_words;
    };
    // The signal is gone when the second line has come: the frame of its
    // equals sign (01111) is cut 125 ms after its start edge, late in its
    // last bit, while the station is still reading that bit.
    const std::string cut_short = caller_sends("\r\nLINE TWO") + test::frame_levels(kShiftCif) +
                                  "level 0 44\nlevel 1 81\ncarrier off\n";
    const Case cases[] = {
        {"signal gone as a line is taken", cut_short, kFarewell},
        // The line then stays at space: the line is given up at its time
        // limit, with nothing sent, as nobody is there to hear it.
        {"signal gone inside a line", caller_sends("\r\nLINE TW") + "carrier off\n", ""},
    };
    for (const Case& c : cases) {
        on_air("carrier on\n" + caller_sends("\r\nSubject=") + caller_sends("\r\nLINE ONE=") +
               c.after_first_line);
        // Number 1 comes round again over an old message.
        const std::string old = test::record_text(1, 'P', 'Y', "QQ3CC", "", "QQ4DD", "Old");
        test::write_record(air->sim, kMailHdr, 1, 'P', 'Y', "QQ3CC", "", "QQ4DD", "Old");
        EXPECT_EQ(enter("SP QQ2BB"), -1) << c.how;
        // The whole slot is marked over the old record: it reads as killed.
        EXPECT_EQ(slot(kMailHdr, 1), kKilledSlot1) << c.how;
        DOSFILE* index = open_or_crash(kMailHdr, "r");
        read_slot(index, 1);
        dos_fclose(index);
        EXPECT_EQ(status[0], 'K') << c.how;
        EXPECT_EQ(read_counter(kLastMsg), 0) << c.how;
        EXPECT_FALSE(sim().exists("MAIL/MSG1.MAI")) << c.how;
        EXPECT_FALSE(sim().exists("MAIL/MSG1.TMP")) << c.how;
        const std::string sent = air->sent();
        EXPECT_TRUE(ends_with(sent, test::heard(kTextPrompt + c.last_words))) << c.how << "\n"
                                                                              << sent;
        EXPECT_EQ(conn_flag, 0) << c.how;
    }
}

TEST_F(Entry, ACallerWhoFallsSilentIsGivenUpAtTheTimeLimit) {
    // Still on the air, the line idling at mark, but sending nothing after
    // the first line.
    on_air("carrier on\n" + caller_sends("\r\nSubject=") + caller_sends("\r\nLINE ONE="));
    EXPECT_EQ(enter("SP QQ2BB"), -1);
    EXPECT_GT(now_s(), 240);
    EXPECT_LT(now_s(), 400);
    EXPECT_TRUE(ends_with(air->sent(), test::heard(std::string(kTimeIsUp) + kFarewell)));
    EXPECT_EQ(conn_flag, 0);
    EXPECT_EQ(slot(kMailHdr, 1), kKilledSlot1);
    EXPECT_FALSE(sim().exists("MAIL/MSG1.MAI"));
    EXPECT_FALSE(sim().exists("MAIL/MSG1.TMP"));
}

TEST_F(Entry, TheBidListPositionIsTheBidCounter) {
    at_console(
        "at 0 key \"one\" Enter \"/ex\" Enter \"two\" Enter \"/ex\" Enter \"three\" Enter \"/ex\" "
        "Enter\n");
    sim().write_file("FILES/last.bid", "997\n");
    for (int k = 0; k < 3; ++k) enter("SB ALL");
    EXPECT_EQ(last_row(), "Бюллетень 3 сохранен для ALL.");
    EXPECT_EQ(read_counter(kLastBid), 1);
    EXPECT_EQ(read_counter(kLastBul), 3);
    const std::string bids = sim().read_file("FILES/bids.bul");
    ASSERT_EQ(bids.size(), 1000u * 14);
    auto bid_at = [&](int position) { return bids.substr(size_t(position) * 14, 14); };
    EXPECT_EQ(bid_at(0), std::string(14, '\0'));
    EXPECT_EQ(bid_at(2), std::string(14, '\0'));
    for (int position : {998, 999, 1}) {
        EXPECT_EQ(bid_at(position).substr(0, 10), "TST0591234") << position;
        EXPECT_EQ(bid_at(position).substr(12), "\r\n") << position;
    }
    // Each bulletin's record carries the BID written for it.
    EXPECT_EQ(slot(kBullHdr, 1).substr(63, 12), bid_at(998).substr(0, 12));
    EXPECT_EQ(slot(kBullHdr, 3).substr(63, 12), bid_at(1).substr(0, 12));
}

TEST_F(Entry, ACallsignThatDoesNotFitItsFieldIsRefused) {
    // Cut to 6 characters, the addressee or the author would be another
    // station: nothing is given out or written, and the user is told why.
    const std::string address = "\rК сожалению адрес длиннее 6 знаков. Сообщение не принято.\n";
    const std::string author =
        "\rК сожалению Ваш позывной длиннее 6 знаков. Сообщение не принято.\n";
    struct Case {
        const char* caller;
        const char* line;
        const std::string& reply;
    };
    const Case cases[] = {
        {"QQ1ABC", "SP QQ2XYZW", address},     {"QQ1ABC", "SP QQ1ABCDE @ QQ0QQ", address},
        {"QQ1ABC", "SB ALLSTATIONS", address}, {"QQ1ABCDEFG", "SP QQ2XYZ", author},
        {"QQ1ABCDEFG", "SB ALL", author},
    };
    for (const Case& c : cases) {
        on_air("carrier on\n");
        std::strcpy(callsign, c.caller);
        EXPECT_EQ(enter(c.line), -1) << c.line;
        EXPECT_EQ(air->sent(), test::heard(c.reply)) << c.line;
        EXPECT_EQ(invalid_flag, 1) << c.line;
        EXPECT_EQ(conn_flag, 1) << c.line;
        EXPECT_EQ(sim().read_file("FILES/last.msg"), "0\r\n") << c.line;
        EXPECT_EQ(sim().read_file("FILES/last.bul"), "0\r\n") << c.line;
        EXPECT_EQ(slot(kMailHdr, 1), "") << c.line;
        EXPECT_EQ(slot(kBullHdr, 1), "") << c.line;
        EXPECT_EQ(body(false, 1), "") << c.line;
        EXPECT_EQ(body(true, 1), "") << c.line;
    }
}

TEST_F(Entry, ARecordNeverOutgrowsItsSlot) {
    // A subject with line ends in it.
    const std::string next = test::record_text(2, 'P', 'Y', "QQ3CC", "", "QQ4DD", "Next");
    on_air("carrier on\n" +
           caller_sends("\r\nSub\r\nject line that runs on well past forty characters=") +
           caller_sends("\r\n/EX="));
    test::write_record(air->sim, kMailHdr, 2, 'P', 'Y', "QQ3CC", "", "QQ4DD", "Next");
    EXPECT_EQ(enter("SP QQ2BB"), -1);
    const std::string record = slot(kMailHdr, 1);
    ASSERT_EQ(record.size(), 80u);
    EXPECT_EQ(record.substr(0, 63), test::record_text(1, 'P', 'N', "QQ2BB", "", "QQ1ABC",
                                                      "Sub  ject line that runs on well past fo")
                                        .substr(0, 63));
    EXPECT_EQ(record.substr(63, 6), "TST059");
    EXPECT_EQ(record.substr(75), "---\r\n");
    EXPECT_EQ(slot(kMailHdr, 2), next + "\r\n");
    EXPECT_TRUE(ends_with(body(false, 1), "\r\nQQ1ABC @ QQ0QQ\r\n"));
}

TEST_F(Entry, AConsoleOpenedInTheMiddleKeepsTheCallersEntry) {
    // While the caller's second line is awaited the operator leaves a
    // message of his own at the console and ends it with B; the caller's
    // entry then goes on and stores its own record in its own slot.
    on_air("carrier on\n" + caller_sends("\r\nRemote subject=") +
           caller_sends("\r\nfirst remote line=") +
           "quiet 4 key \"sp qq3cc\" Enter \"Console subject\" Enter \"console text\" Enter "
           "\"/ex\" Enter \"b\" Enter\n" +
           "quiet 10 send \"\\r\\nsecond remote line=\"\n" + caller_sends("\r\n/EX="));
    EXPECT_EQ(enter("SP QQ2BB @ QQ0QQ"), -1);
    EXPECT_STREQ(callsign, "QQ1ABC");
    EXPECT_EQ(keyboard, 0);
    EXPECT_EQ(slot(kMailHdr, 1).substr(0, 63),
              test::record_text(1, 'P', 'N', "QQ2BB", "QQ0QQ", "QQ1ABC", "Remote subject ")
                  .substr(0, 63));
    EXPECT_EQ(body(false, 1), routing(1) +
                                  "\r\nfirst remote line \r\nsecond remote line \r\n"
                                  "QQ1ABC @ QQ0QQ\r\n");
    EXPECT_EQ(
        slot(kMailHdr, 2).substr(0, 63),
        test::record_text(2, 'P', 'N', "QQ3CC", "", "QQ1ZZ", "Console subject").substr(0, 63));
    EXPECT_EQ(body(false, 2), routing(2) + "\r\nconsole text\r\nQQ1ZZ @ QQ0QQ\r\n");
    // Each record keeps the clock reading of its own entry.
    EXPECT_NE(slot(kMailHdr, 1).substr(63, 12), slot(kMailHdr, 2).substr(63, 12));
    EXPECT_EQ(read_counter(kLastMsg), 2);
    EXPECT_TRUE(ends_with(air->sent(), test::heard("\rСообщение A1 сохранено для QQ2BB.\n")))
        << air->sent();
}

}  // namespace

namespace {

TEST_F(Entry, TimeAtTheConsoleDoesNotCountAsTheCallersSilence) {
    // The operator keeps a console open for five minutes in the middle of
    // a caller's entry; the caller's line, sent after it, is still taken.
    on_air("carrier on\n" + caller_sends("\r\nRemote subject=") +
           "quiet 4 key \"v\" Enter\n"
           "at 320 key \"b\" Enter\n"
           "quiet 10 send \"\\r\\nlate line=\"\n" +
           caller_sends("\r\n/EX="));
    EXPECT_EQ(enter("SP QQ2BB"), -1);
    EXPECT_GT(now_s(), 320);
    EXPECT_EQ(body(false, 1), routing(1) + "\r\nlate line \r\nQQ1ABC @ QQ0QQ\r\n");
    EXPECT_TRUE(ends_with(air->sent(), test::heard("\rСообщение A1 сохранено для QQ2BB.\n")))
        << air->sent();
}

}  // namespace
