// Deletion: K with numbers and KM, at the console (texts in the mailbox
// window) and in the remote dialogue (texts on the air while a signal is
// present), with the status letters they leave in the indexes.
#include "mailbox/deletion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/mailbox_config.h"
#include "common/shared.h"
#include "line/port_lines.h"
#include "line/text_transport.h"
#include "mailbox/dialogue.h"
#include "mailbox/mailbox_screen.h"
#include "mailbox/message_store.h"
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

// The remote user's callsign: on_air() signs it in, and the records below are addressed to or
// written by it, so it decides what may be killed from the air.
constexpr const char* kCaller = "QQ1ABC";
constexpr const char* kOther = "QQ2XYZ";

// Holds the simulated machine, the standard store and the helpers. The scenario text handed to the
// constructor decides whether a signal is present; the two fixtures derived from it differ only in
// that.
struct DeletionBase : ::testing::Test {
    test::SimMachine sim;
    explicit DeletionBase(const std::string& scenario) : sim(scenario) {}

    void SetUp() override { fresh(); }
    // Rebuilds station and store from scratch. SetUp() runs it before each test, and table-driven
    // tests run it again for each case, because a kill stays in the index files and texts stay in
    // the window. Anything a test sets itself, such as the user or a limit, is set after this
    // call.
    void fresh() {
        test::fresh_station();
        test::write_store(sim);
        bbs_scr();
        ust_dtr();
        // Personal: 5 new and 6 read for the caller, 7 killed, 8 written by
        // the caller, 9 for another station; slots 1 to 4 are a zero gap.
        test::write_record(sim, kMailHdr, 5, 'P', 'N', kCaller, "", kOther, "Five");
        // Read and addressed to the caller, so this is the one record of the standard store that
        // KM from the air takes.
        test::write_record(sim, kMailHdr, 6, 'P', 'Y', kCaller, "QQ0QQ", kOther, "Six");
        test::write_record(sim, kMailHdr, 7, 'P', 'K', kCaller, "", kOther, "Seven");
        test::write_record(sim, kMailHdr, 8, 'P', 'N', kOther, "", kCaller, "Eight");
        // Neither addressed to nor written by the caller, which makes it the message he is
        // refused. It is also the last record, so the index ends after slot 9, at byte 800.
        test::write_record(sim, kMailHdr, 9, 'P', 'Y', kOther, "", "QQ3DEF", "Nine");
        // Bulletins: 7 to ALL by another station, 12 by the caller, 13 forwarded.
        test::write_record(sim, kBullHdr, 7, 'B', '$', "ALL", "", kOther, "Seven");
        test::write_record(sim, kBullHdr, 12, 'B', '$', "ALL", "", kCaller, "Twelve");
        test::write_record(sim, kBullHdr, 13, 'B', 'F', "ALL", "", kCaller, "Thirteen");
    }
    // The console user is the mailbox itself: keyboard is set and callsign is my_call. Both
    // matter, since keyboard selects the window for the texts and killmine() picks messages by the
    // callsign.
    void at_console() {
        keyboard = 1;
        std::strcpy(callsign, my_call);
    }
    void on_air() {
        keyboard = 0;
        std::strcpy(callsign, kCaller);
    }
    // Puts the whole line, command letter included, into the shared str that kill() scans.
    // Clearing invalid_flag first lets a test see that the command itself set it to 1, the mark of
    // an accepted line.
    void command(const char* line) {
        std::snprintf(str, sizeof str, "%s", line);
        invalid_flag = 0;
    }
    // Byte 4 of a slot is its status letter, after the number in bytes 0 to 2 and the type in byte
    // 3. at() throws if the slot is too short, so use this only for slots inside the index.
    char mail_status(int n) const { return test::slot_bytes(sim, kMailHdr, n).at(4); }
    char bull_status(int n) const { return test::slot_bytes(sim, kBullHdr, n).at(4); }
    // The status letters of slots 1 to 15 of an index; '-' past its end.
    std::string statuses(const char* file) const {
        // Slot n ends up at position n - 1 of the string. The '-' keeps the positions fixed when
        // the index ends early: with the standard personal index, positions 9 to 14 are '-'.
        std::string letters;
        for (int n = 1; n <= 15; ++n) {
            const std::string slot = test::slot_bytes(sim, file, n);
            letters += slot.size() > 4 ? slot[4] : '-';
        }
        return letters;
    }
    // The mailbox window's rows from the top, each cut at its last non-blank.
    std::vector<std::string> window() const {
        std::vector<std::string> rows;
        for (int r = 2; r <= 23; ++r) {
            std::string row = sim.row(r);
            // The explicit length 2 makes the NUL part of the set; without it the string would
            // stop at the blank. On a row with nothing else the search gives npos, and npos + 1 is
            // 0, so the whole row is erased.
            row.erase(row.find_last_not_of(std::string(" \0", 2)) + 1);
            // The first empty row ends the list, so a text below a gap would not be reported.
            if (row.empty()) break;
            rows.push_back(row);
        }
        return rows;
    }
};

// Empty scenario: no carrier comes up, so texts can appear only in the window.
struct Deletion : DeletionBase {
    Deletion() : DeletionBase("") {}
};

// The carrier is up from the start, and the scenario's end is set far beyond the time a test needs
// to send its texts.
struct DeletionOnAir : DeletionBase {
    DeletionOnAir() : DeletionBase("carrier on\nat 100000 end\n") {}
    // What went on the air since the trace had `from` changes.
    std::vector<int> sent_since(size_t from) const {
        const Trace all = sim.trace();
        return codes(Trace(all.begin() + long(from), all.end()));
    }
    // The codes of the texts sent one transmission each, from the line
    // state every test starts with.
    std::vector<int> expected(const std::vector<const char*>& texts) {
        // Restarting the station gives these texts the same starting line state as the command
        // under test. It also resets shared state and adds to the same trace, so take sent_since()
        // for the command, and check any globals, before calling this.
        test::fresh_station();
        const size_t from = sim.trace().size();
        for (const char* text : texts) line_tx(text);
        return sent_since(from);
    }
};

TEST_F(Deletion, TheConsoleKillsByNumberInTheOrderGiven) {
    at_console();
    command("K A5 A6 12");
    kill();
    EXPECT_EQ(invalid_flag, 1);
    EXPECT_EQ(window(),
              (std::vector<std::string>{"Сообщение A5 уничтожено.", "Сообщение A6 уничтожено.",
                                        "Бюллетень 12 уничтожен."}));
    EXPECT_EQ(mail_status(5), 'K');
    EXPECT_EQ(mail_status(6), 'K');
    EXPECT_EQ(bull_status(12), 'K');
    EXPECT_EQ(mail_status(8), 'N');
}

TEST_F(Deletion, OnlyTheStatusLetterChanges) {
    const std::string before = sim.read_file("FILES/mail.hdr");
    at_console();
    command("K A5");
    kill();
    std::string want = before;
    // Slots are 80 bytes and counted from 0, so slot 5 starts at byte 400 and its status letter is
    // byte 404. Comparing the whole file proves that no other byte moved.
    want[5 * 80 + 4] = 'K';
    EXPECT_EQ(sim.read_file("FILES/mail.hdr"), want);
}

// A7 already has status K and bulletin 13 has F. Each refusal gets its own text, and the first
// does not stop the scan.
TEST_F(Deletion, KilledAndForwardedRecordsMayNotBeKilledEvenAtTheConsole) {
    at_console();
    command("K A7 13");
    const std::string mail = sim.read_file("FILES/mail.hdr");
    const std::string bulls = sim.read_file("FILES/bull.hdr");
    kill();
    EXPECT_EQ(window(), (std::vector<std::string>{"Вы не можете удалять сообщение A7.",
                                                  "Вы не можете удалять бюллетень 13."}));
    EXPECT_EQ(sim.read_file("FILES/mail.hdr"), mail);
    EXPECT_EQ(sim.read_file("FILES/bull.hdr"), bulls);
}

TEST_F(Deletion, TheScanOfNumbers) {
    struct Case {
        const char* line;
        std::vector<int> personal, bulletins;  // the slots killed
    };
    // In "7,12 12" the value is 7, the ",12" is dropped up to the blank, and the second 12 is a
    // number of its own. In "A0000005" the six characters 000000 give 0, which is passed over; the
    // remaining 5 has no A and so means bulletin 5, an empty slot the console may kill.
    const Case cases[] = {
        // Characters other than digits end the value, not the scan.
        {"K 7,12 12", {}, {7, 12}},
        {"K A5,A6 A9", {5, 9}, {}},
        // Numbers of 0 or below, and no digits, are passed over.
        {"K A0 A -3 A-6 0 X", {}, {}},
        // Blanks before the A are skipped; after it they end the number.
        {"K    A6   A 5", {6}, {5}},
        // A number is at most 6 characters: the rest is the next number.
        {"K A0000005", {}, {5}},
        {"K +12", {}, {12}},
    };
    for (const Case& c : cases) {
        fresh();
        at_console();
        std::string mail = statuses(kMailHdr), bulls = statuses(kBullHdr);
        for (int n : c.personal) mail[size_t(n) - 1] = 'K';
        for (int n : c.bulletins) bulls[size_t(n) - 1] = 'K';
        command(c.line);
        kill();
        EXPECT_EQ(statuses(kMailHdr), mail) << c.line;
        EXPECT_EQ(statuses(kBullHdr), bulls) << c.line;
        // One row per kill also shows that the numbers passed over leave no text.
        EXPECT_EQ(window().size(), c.personal.size() + c.bulletins.size()) << c.line;
    }
}

TEST_F(Deletion, NumbersWithoutAReplyNeedNoIndex) {
    std::remove((sim.dir() + "/FILES/mail.hdr").c_str());
    at_console();
    for (const char* line : {"K A0", "K A", "K A-1"}) {
        command(line);
        // Here -1 means that kill() returned normally, so the missing index was never needed. A5
        // below does need it, and the program exits with status 0.
        EXPECT_EQ(test::exit_status_of([] { kill(); }), -1) << line;
        EXPECT_EQ(invalid_flag, 1) << line;
    }
    EXPECT_TRUE(window().empty());
    command("K A5");
    EXPECT_EQ(test::exit_status_of([] { kill(); }), 0);
}

TEST_F(Deletion, OneCommandKillsAtMostFifteen) {
    // Sixteen read messages, one more than a command takes: A10 to A24 are killed, while A25 keeps
    // its Y and gets no text.
    for (int n = 10; n <= 25; ++n)
        test::write_record(sim, kMailHdr, n, 'P', 'Y', kCaller, "", kOther, "Many");
    at_console();
    command("K A10 A11 A12 A13 A14 A15 A16 A17 A18 A19 A20 A21 A22 A23 A24 A25");
    kill();
    for (int n = 10; n <= 24; ++n) EXPECT_EQ(mail_status(n), 'K') << n;
    EXPECT_EQ(mail_status(25), 'Y');
    EXPECT_EQ(window().size(), 15u);
}

TEST_F(Deletion, NumbersAboveTheLimitAreUnrecognisedAndTheScanGoesOn) {
    at_console();
    command("K A100 A5");
    kill();
    const std::vector<std::string> rows = window();
    // Two rows, not three: the HELP hint is written over the row of the complaint, so an
    // unrecognised number takes one row.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0].find("наберите HELP"), std::string::npos);
    EXPECT_EQ(rows[1], "Сообщение A5 уничтожено.");

    fresh();
    at_console();
    // Lowered below existing bulletin 12, which the console could otherwise kill. All three
    // numbers now exceed the limit, each gives one row, and 12 keeps its status.
    max_bulls = 10;
    command("K 12 11 200");
    kill();
    EXPECT_EQ(window().size(), 3u);
    EXPECT_EQ(bull_status(12), '$');
}

// Slot 3 lies in the zero gap before the first record, yet gets the same text as a real message.
// The same number from the air is refused.
TEST_F(Deletion, EmptySlotsAreKilledOnlyAtTheConsole) {
    at_console();
    command("K A3");
    kill();
    EXPECT_EQ(window(), (std::vector<std::string>{"Сообщение A3 уничтожено."}));
    EXPECT_EQ(mail_status(3), 'K');
}

TEST_F(Deletion, ASlotBeyondTheEndOfTheIndexIsNeverWritten) {
    // Slot 10 lies past the end; slot 9 is then cut short by the end.
    at_console();
    const std::string mail = sim.read_file("FILES/mail.hdr");
    command("K A10 A50");
    kill();
    EXPECT_EQ(sim.read_file("FILES/mail.hdr"), mail);
    // Leaves 760 bytes. The status letter of slot 9, at byte 724, is still there, but the slot is
    // incomplete, and that alone is enough for a refusal.
    sim.write_file("FILES/mail.hdr", mail.substr(0, 9 * 80 + 40), false);
    command("K A9");
    kill();
    EXPECT_EQ(sim.read_file("FILES/mail.hdr"), mail.substr(0, 9 * 80 + 40));
    EXPECT_EQ(window(), (std::vector<std::string>{"Вы не можете удалять сообщение A10.",
                                                  "Вы не можете удалять сообщение A50.",
                                                  "Вы не можете удалять сообщение A9."}));
}

TEST_F(Deletion, AMissingIndexIsFatal) {
    std::remove((sim.dir() + "/FILES/bull.hdr").c_str());
    at_console();
    command("K 12");
    EXPECT_EQ(test::exit_status_of([] { kill(); }), 0);
    std::remove((sim.dir() + "/FILES/mail.hdr").c_str());
    // KM reads the personal index, so it is mail.hdr that must be gone here; K 12 above needed
    // bull.hdr.
    EXPECT_EQ(test::exit_status_of([] { killmine(); }), 0);
}

TEST_F(Deletion, WithTheSignalGoneTheCallerKillsButNothingIsSent) {
    on_air();
    const size_t before = sim.trace().size();
    command("K A5 7");
    kill();
    EXPECT_EQ(mail_status(5), 'K');
    // Refused because bulletin 7 is another station's, not because the signal is gone: A5 on the
    // same line was killed.
    EXPECT_EQ(bull_status(7), '$');
    EXPECT_EQ(sim.trace().size(), before);
    EXPECT_TRUE(window().empty());
}

TEST_F(DeletionOnAir, TheAddresseeKillsAndHearsEachText) {
    on_air();
    const size_t from = sim.trace().size();
    command("K A5 A6 12");
    kill();
    // Taken before expected(), which sends its own texts into the same trace.
    const std::vector<int> sent = sent_since(from);
    EXPECT_EQ(mail_status(5), 'K');
    EXPECT_EQ(mail_status(6), 'K');
    EXPECT_EQ(bull_status(12), 'K');
    EXPECT_TRUE(window().empty());
    EXPECT_EQ(sent, expected({"\rСообщение A5 уничтожено.\n", "\rСообщение A6 уничтожено.\n",
                              "\rБюллетень 12 уничтожен.\n"}));
}

TEST_F(DeletionOnAir, WhoMayKillFromTheAir) {
    struct Case {
        const char* line;
        const char* file;
        int n;
        bool killed;
        const char* text;
    };
    // The text is checked along with the index, so a refusal must be heard as well as leave every
    // status letter as it was.
    const Case cases[] = {
        // The author, before the addressee has read it.
        {"K A8", kMailHdr, 8, true, "\rСообщение A8 уничтожено.\n"},
        // Somebody else's message, and a bulletin to ALL by another station.
        {"K A9", kMailHdr, 9, false, "\rВы не можете удалять сообщение A9.\n"},
        {"K 7", kBullHdr, 7, false, "\rВы не можете удалять бюллетень 7.\n"},
        // Already killed.
        {"K A7", kMailHdr, 7, false, "\rВы не можете удалять сообщение A7.\n"},
        // An empty slot inside the index.
        {"K A3", kMailHdr, 3, false, "\rВы не можете удалять сообщение A3.\n"},
    };
    for (const Case& c : cases) {
        fresh();
        on_air();
        std::string want = statuses(c.file);
        if (c.killed) want[size_t(c.n) - 1] = 'K';
        const size_t from = sim.trace().size();
        command(c.line);
        kill();
        const std::vector<int> sent = sent_since(from);
        EXPECT_EQ(statuses(c.file), want) << c.line;
        EXPECT_EQ(sent, expected({c.text})) << c.line;
    }
}

// Slot 3 is all zeros, so its addressee and author are as empty as this callsign. An empty user
// must not count as the owner of such a slot, either for K or for KM.
TEST_F(DeletionOnAir, AnEmptyCallsignKillsNothing) {
    keyboard = 0;
    callsign[0] = '\0';
    const std::string before = sim.read_file("FILES/mail.hdr");
    command("K A3");
    kill();
    command("KM");
    killmine();
    EXPECT_EQ(sim.read_file("FILES/mail.hdr"), before);
}

// keyboard and signal are judged separately: the window gets the text because the console is in
// use, the air because a carrier is present. Bulletin 7 is another station's, which the console
// may kill all the same.
TEST_F(DeletionOnAir, AtTheConsoleWithASignalTheTextGoesBothWays) {
    at_console();
    const size_t from = sim.trace().size();
    command("K 7");
    kill();
    EXPECT_EQ(window(), (std::vector<std::string>{"Бюллетень 7 уничтожен."}));
    const std::vector<int> sent = sent_since(from);
    EXPECT_EQ(sent, expected({"\rБюллетень 7 уничтожен.\n"}));
}

TEST_F(Deletion, KillMineTakesOnlyTheUsersReadMessages) {
    // At the console the user is the mailbox itself.
    test::write_record(sim, kMailHdr, 2, 'P', 'Y', my_call, "", kOther, "Read");
    test::write_record(sim, kMailHdr, 4, 'P', 'Y', my_call, "", kOther, "Read too");
    test::write_record(sim, kMailHdr, 3, 'P', 'N', my_call, "", kOther, "New");
    // Read, but the user is its author and not its addressee, so KM leaves it. A8 shows that K
    // with a number does let the author kill.
    test::write_record(sim, kMailHdr, 10, 'P', 'Y', kOther, "", my_call, "Written");
    // Addressed to the user and marked read, but in the bulletin index, which KM does not touch.
    test::write_record(sim, kBullHdr, 1, 'B', 'Y', my_call, "", kOther, "Bulletin");
    at_console();
    command("KM");
    killmine();
    EXPECT_EQ(invalid_flag, 1);
    EXPECT_EQ(window(),
              (std::vector<std::string>{"Сообщение A2 уничтожено.", "Сообщение A4 уничтожено."}));
    EXPECT_EQ(mail_status(2), 'K');
    EXPECT_EQ(mail_status(4), 'K');
    EXPECT_EQ(mail_status(3), 'N');
    EXPECT_EQ(mail_status(10), 'Y');
    EXPECT_EQ(mail_status(6), 'Y');
    EXPECT_EQ(bull_status(1), 'Y');

    command("KM");
    killmine();
    // A2 and A4 are now K and no longer count as read, and A3 is still new, so nothing qualifies.
    // The window keeps the two earlier texts, which makes three rows.
    EXPECT_EQ(window().back(), "Новой почты для Вас нет.");
    EXPECT_EQ(window().size(), 3u);
}

TEST_F(Deletion, KillMineLooksUpToAndIncludingTheLimit) {
    test::write_record(sim, kMailHdr, 39, 'P', 'Y', my_call, "", kOther, "Last");
    // Just as killable as A39, so only the limit can spare it.
    test::write_record(sim, kMailHdr, 40, 'P', 'Y', my_call, "", kOther, "Beyond");
    max_msgs = 39;
    at_console();
    killmine();
    EXPECT_EQ(mail_status(39), 'K');
    EXPECT_EQ(mail_status(40), 'Y');
    EXPECT_EQ(window(), (std::vector<std::string>{"Сообщение A39 уничтожено."}));
}

TEST_F(DeletionOnAir, KillMineOnTheAir) {
    on_air();
    const size_t from = sim.trace().size();
    killmine();
    const std::vector<int> sent = sent_since(from);
    EXPECT_EQ(mail_status(6), 'K');
    // A5 is the caller's too but still unread, so KM passes over it without a text.
    EXPECT_EQ(mail_status(5), 'N');
    EXPECT_EQ(sent, expected({"\rСообщение A6 уничтожено.\n"}));
}

}  // namespace
