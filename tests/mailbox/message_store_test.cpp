// The message store: cutting records into fields, reading and marking
// slots of an index, the counter files and the names of the text files.
#include "mailbox/message_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/mailbox_config.h"
#include "common/shared.h"
#include "mailbox/status_line.h"
#include "support/sim_machine.h"
#include "support/store_fixture.h"

namespace {

// Checks the message store against the bytes on disk. A test writes an index or a counter file
// through the simulated machine, calls the store, then looks at the shared globals the store fills
// or at the file read back. An index is a run of 80-byte slots, slot n beginning at byte n * 80.
// SetUp lays out a new store and puts the three counters at -1, which no counter file in these
// tests reads as, so a global left alone can be told from one that was set.
struct Store : ::testing::Test {
    test::SimMachine sim;
    void SetUp() override {
        test::write_store(sim);
        last_msg = last_bull = last_bid = -1;
    }
    // Reads slot n of the personal index as a command would.
    void read(int n) {
        // The fields stay in the globals after the index is closed, so tests check them once
        // read() has returned.
        DOSFILE* index = open_or_crash(kMailHdr, "r");
        read_slot(index, n);
        dos_fclose(index);
    }
    // Leaves pointer1 out on purpose: it follows the slot asked for even when that slot reads as
    // empty.
    void expect_empty() {
        EXPECT_STREQ(number, "");
        EXPECT_EQ(type[0], '\0');
        EXPECT_EQ(status[0], '\0');
        EXPECT_STREQ(to, "");
        EXPECT_STREQ(at, "");
        EXPECT_STREQ(from, "");
        EXPECT_STREQ(subject, "");
        EXPECT_STREQ(bid, "");
    }
};

TEST_F(Store, ParserCutsEveryField) {
    struct Case {
        const char *to, *at, *from, *subject;
        const char *want_to, *want_at, *want_from, *want_subject;
    };
    const std::string one_letter = "X" + std::string(39, ' ');
    const std::string blank(40, ' ');
    const Case cases[] = {
        {"ALL", "", "QQ1ABC", "HELLO", "ALL", "", "QQ1ABC", "HELLO"},
        // A field ends at its first blank.
        {"AB CD", "QQ0QQ", "Q", "A B  C", "AB", "QQ0QQ", "Q", "A B  C"},
        {"QQ1ABC", "QQ0QQ", "QQ2XYZ", "Сорок знаков темы ровно, без единой дыры", "QQ1ABC", "QQ0QQ",
         "QQ2XYZ", "Сорок знаков темы ровно, без единой дыры"},
        {"QQ1ABC", "", "QQ2XYZ", "  leading blanks", "QQ1ABC", "", "QQ2XYZ", "  leading blanks"},
        // The cut looks at positions 39 down to 1: a subject of one
        // character keeps its blanks, and a blank subject stays blank.
        {"QQ1ABC", "", "QQ2XYZ", "X", "QQ1ABC", "", "QQ2XYZ", one_letter.c_str()},
        {"QQ1ABC", "", "QQ2XYZ", "", "QQ1ABC", "", "QQ2XYZ", blank.c_str()},
    };
    for (const Case& c : cases) {
        const std::string rec = test::record_text(17, 'P', 'N', c.to, c.at, c.from, c.subject);
        // The Z bytes stand in for leftovers of an earlier, longer read: a field that runs past
        // the end of the record would pick them up.
        std::memset(string, 'Z', sizeof string);
        // The two extra bytes are the newline and the closing zero, so parser() sees the line as a
        // read from the file leaves it.
        std::memcpy(string, (rec + "\n").c_str(), rec.size() + 2);
        parser();
        // The number keeps its width of three, so 17 comes out with a leading blank.
        EXPECT_STREQ(number, " 17") << rec;
        EXPECT_STREQ(type, "P") << rec;
        EXPECT_STREQ(status, "N") << rec;
        EXPECT_STREQ(to, c.want_to) << rec;
        EXPECT_STREQ(at, c.want_at) << rec;
        EXPECT_STREQ(from, c.want_from) << rec;
        EXPECT_STREQ(subject, c.want_subject) << rec;
        EXPECT_STREQ(bid, test::kFixtureBid) << rec;
    }
}

TEST_F(Store, CStringClearsTheWholeBuffer) {
    std::memset(string, 'x', sizeof string);
    c_string();
    for (char c : string) ASSERT_EQ(c, '\0');
}

TEST_F(Store, ARecordReadsBackFromItsSlot) {
    test::write_record(sim, kMailHdr, 1, 'P', 'N', "QQ1ABC", "QQ0QQ", "QQ2XYZ", "HELLO");
    test::write_record(sim, kMailHdr, 2, 'P', 'Y', "QQ3DEF", "", "QQ1ABC", "Second");
    // Three slots of 80 bytes: slot 0 holds no record but takes its space, so record 1 begins at
    // byte 80.
    ASSERT_EQ(sim.read_file("FILES/mail.hdr").size(), 240u);

    read(1);
    EXPECT_EQ(pointer1, 80);
    // A slot is 78 characters and CR LF on disk; the text read turns that pair into one newline,
    // leaving 79 characters in string.
    EXPECT_EQ(std::string(string),
              test::record_text(1, 'P', 'N', "QQ1ABC", "QQ0QQ", "QQ2XYZ", "HELLO") + "\n");
    EXPECT_STREQ(number, "  1");
    EXPECT_STREQ(to, "QQ1ABC");
    EXPECT_STREQ(subject, "HELLO");

    read(2);
    EXPECT_EQ(pointer1, 160);
    EXPECT_STREQ(status, "Y");
    EXPECT_STREQ(to, "QQ3DEF");
    EXPECT_STREQ(at, "");
}

TEST_F(Store, SlotsOutsideTheWrittenRecordsReadAsEmpty) {
    test::write_record(sim, kMailHdr, 3, 'P', 'N', "QQ1ABC", "", "QQ2XYZ", "HELLO");
    // Slot 0 and the gap before slot 3 hold zero bytes; slot 4 is past the end.
    for (int n : {0, 1, 4, 99}) {
        // Fill the globals from a good record first; otherwise fields that read(n) failed to clear
        // would go unnoticed.
        read(3);
        read(n);
        EXPECT_EQ(pointer1, n * 80) << n;
        expect_empty();
    }
}

TEST_F(Store, ASlotCutShortByTheEndOfTheFileReadsAsEmpty) {
    test::write_record(sim, kMailHdr, 1, 'P', 'N', "QQ1ABC", "", "QQ2XYZ", "HELLO");
    test::write_record(sim, kMailHdr, 2, 'P', 'N', "QQ1ABC", "", "QQ2XYZ", "HELLO");
    const std::string whole = sim.read_file("FILES/mail.hdr");
    // Slot 2 covers bytes 160 to 239. The first size cuts it in the middle, the second drops just
    // its final LF, and even that makes it read as empty.
    for (size_t end : {size_t(160 + 40), size_t(160 + 79)}) {
        sim.write_file("FILES/mail.hdr", whole.substr(0, end), false);
        read(2);
        expect_empty();
        // The whole slot before the cut one must still be readable.
        read(1);
        EXPECT_STREQ(to, "QQ1ABC") << end;
    }
}

TEST_F(Store, ALineReadTakesAtMost79Characters) {
    const std::string record = test::record_text(1, 'P', 'N', "QQ1ABC", "", "QQ2XYZ", "HELLO");
    // The two W stand where CR LF would be, so no line end stops the read inside the slot. It
    // takes the 78 characters of the record and one W, 79 in all, and leaves the second W.
    sim.write_file("FILES/mail.hdr", std::string(80, '\0') + record + "WW" + std::string(80, 'W'),
                   false);
    read(1);
    EXPECT_EQ(std::string(string), record + "W");
    EXPECT_STREQ(to, "QQ1ABC");
}

TEST_F(Store, SetStatusChangesOnlyTheStatusLetter) {
    test::write_record(sim, kMailHdr, 1, 'P', 'N', "QQ1ABC", "", "QQ2XYZ", "HELLO");
    test::write_record(sim, kMailHdr, 2, 'P', 'N', "QQ1ABC", "", "QQ2XYZ", "HELLO");
    std::string want = sim.read_file("FILES/mail.hdr");
    // The number takes bytes 0 to 2 of a slot and the type byte 3, so the status letter of slot 2
    // is at byte 164.
    want[160 + 4] = 'K';

    DOSFILE* index = open_or_crash(kMailHdr, "r+");
    // set_status is given no slot number, so read_slot has to pick the slot first.
    read_slot(index, 2);
    EXPECT_TRUE(set_status(index, 'K'));
    dos_fclose(index);
    EXPECT_EQ(sim.read_file("FILES/mail.hdr"), want);
}

TEST_F(Store, SetStatusNeverWritesPastTheEndOfTheFile) {
    test::write_record(sim, kMailHdr, 1, 'P', 'N', "QQ1ABC", "", "QQ2XYZ", "HELLO");
    const std::string whole = sim.read_file("FILES/mail.hdr");
    // Slot 2 wholly beyond the end, then slot 1 cut short before and after
    // its status letter.
    struct Case {
        size_t size;
        int slot;
    };
    // The status letter of slot 1 is byte 84. A file of 83 bytes ends before it; files of 120 and
    // 159 bytes contain it, yet the mark is refused because the slot is not whole.
    for (const Case c : {Case{160, 2}, Case{83, 1}, Case{120, 1}, Case{159, 1}}) {
        const std::string before = whole.substr(0, c.size);
        sim.write_file("FILES/mail.hdr", before, false);
        DOSFILE* index = open_or_crash(kMailHdr, "r+");
        read_slot(index, c.slot);
        EXPECT_FALSE(set_status(index, 'K')) << c.size;
        dos_fclose(index);
        // Comparing the whole file also catches a write that would have made it longer.
        EXPECT_EQ(sim.read_file("FILES/mail.hdr"), before) << c.size;
    }
}

TEST_F(Store, ReadCounterTakesAtMostFourCharactersOfTheFirstLine) {
    struct Case {
        const char* text;
        int16_t value;
    };
    // In the last case the first four characters are 0191, which gives 191; the 234 after them is
    // not looked at.
    const Case cases[] = {
        {"0\n", 0}, {"", 0}, {"42\n", 42}, {"7\n99\n", 7}, {" 42 \n", 42}, {"0191234\n", 191},
    };
    for (const Case& c : cases) {
        sim.write_file("FILES/last.bul", c.text);
        EXPECT_EQ(read_counter(kLastBul), c.value) << c.text;
        EXPECT_EQ(last_bull, c.value) << c.text;
    }
}

TEST_F(Store, ACounterThatIsNoNumberOrOutOfRangeCountsAsZero) {
    struct Case {
        const char* file;
        const char* text;
        int16_t value;
    };
    // A sign or a stray letter spoils the whole value: +5 is not 5 and 12x4 is not 12. The highest
    // values accepted here are 99 for messages, 199 for bulletins and 999 for bids.
    const Case cases[] = {
        {kLastMsg, "-4\n", 0},   {kLastMsg, "abc\n", 0},  {kLastMsg, "12x4\n", 0},
        {kLastMsg, "+5\n", 0},   {kLastMsg, "100\n", 0},  {kLastMsg, "99\n", 99},
        {kLastBul, "-1\n", 0},   {kLastBul, "200\n", 0},  {kLastBul, "199\n", 199},
        {kLastBid, "1000\n", 0}, {kLastBid, "-999\n", 0}, {kLastBid, "999\n", 999},
    };
    for (const Case& c : cases) {
        // The store's names use DOS backslashes, while the simulated machine's files are named
        // with forward slashes.
        std::string path = c.file;
        std::replace(path.begin(), path.end(), '\\', '/');
        sim.write_file(path, c.text);
        EXPECT_EQ(read_counter(c.file), c.value) << c.file << " " << c.text;
        // Out of range or at the highest value, the next number is 1.
        EXPECT_EQ(number_after(c.file, read_counter(c.file)), 1) << c.file << " " << c.text;
    }
}

TEST_F(Store, TheNextNumberIsWrittenFromTheCountersFirstByte) {
    struct Case {
        const char* before;
        int16_t limit;
        int16_t number;
        const char* after;  // bytes on disk
    };
    // In the last case the four characters read are 1234. That is within the limit of 9999 but too
    // wide for the three-character number field, so numbering starts again at 1.
    const Case cases[] = {
        {"0\n", 99, 1, "1\r\n"},
        {"", 99, 1, "1\r\n"},
        {"98\n", 99, 99, "99\r\n"},
        // Back to 1 after the limit; the older, longer value stays behind.
        {"99\n", 99, 1, "1\r\n\n"},
        {"999\n", 999, 1, "1\r\n\r\n"},
        // Above a lowered limit, or beyond what the number field holds: 1.
        {"100\n", 99, 1, "1\r\n\r\n"},
        {"1234567\n", 9999, 1, "1\r\n4567\r\n"},
    };
    for (const Case& c : cases) {
        // Set the limit before the counter is read, since the next number depends on it.
        max_msgs = c.limit;
        sim.write_file("FILES/last.msg", c.before);
        const int16_t next = number_after(kLastMsg, read_counter(kLastMsg));
        EXPECT_EQ(next, c.number) << c.before;
        EXPECT_TRUE(write_counter(kLastMsg, next)) << c.before;
        EXPECT_EQ(last_msg, c.number) << c.before;
        // The file is overwritten from its start and not shortened: 99 CR LF is four bytes, 1 CR
        // LF covers three of them, and the old LF remains.
        EXPECT_EQ(sim.read_file("FILES/last.msg"), c.after) << c.before;
        // The leftover bytes do no harm because reading stops at the end of the first line.
        EXPECT_EQ(read_counter(kLastMsg), c.number) << c.before;
    }
}

TEST_F(Store, EachCounterFileKeepsItsOwnGlobal) {
    EXPECT_TRUE(write_counter(kLastBid, 42));
    EXPECT_EQ(last_bid, 42);
    // The -1 from SetUp is still there, so writing one counter left the other two alone.
    EXPECT_EQ(last_msg, -1);
    EXPECT_EQ(last_bull, -1);
}

TEST_F(Store, AMissingStoreFileIsFatal) {
    std::remove((sim.dir() + "/FILES/last.msg").c_str());
    std::remove((sim.dir() + "/FILES/mail.hdr").c_str());
    // The status is 0 even though the exit is a fatal one, so a caller cannot tell the failure by
    // the status.
    EXPECT_EQ(test::exit_status_of([] { read_counter(kLastMsg); }), 0);
    EXPECT_EQ(test::exit_status_of([] { write_counter(kLastMsg, 1); }), 0);
    EXPECT_EQ(test::exit_status_of([] { open_or_crash(kMailHdr, "r+"); }), 0);
    // The failed write_counter must not have left a number behind in a new file.
    EXPECT_EQ(sim.read_file("FILES/last.msg"), "");
}

TEST_F(Store, BodyNamesHoldTheNumberWithoutZerosOrBlanks) {
    struct Case {
        bool bulletin;
        int n;
        const char* name;
    };
    // The digits are not padded, unlike the blank-filled number in a record: 5 gives MSG5, not MSG
    // 5.
    const Case cases[] = {
        {false, 5, "MAIL\\MSG5.MAI"},
        {false, 99, "MAIL\\MSG99.MAI"},
        {true, 1, "BULLS\\BUL1.MAI"},
        {true, 123, "BULLS\\BUL123.MAI"},
    };
    for (const Case& c : cases) {
        char name[32];
        body_name(c.bulletin, c.n, name, sizeof name);
        EXPECT_STREQ(name, c.name);
    }
}

}  // namespace
