// The station logbook, on the simulated machine: the records as they lie
// on disk, the numbering, entering, listing and looking up contacts.
#include "logbook/logbook.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/screen_prims.h"
#include "common/texts.h"
#include "line/settings.h"
#include "line/text_transport.h"
#include "mailbox/dialogue.h"
#include "mailbox/mailbox_screen.h"
#include "platform/keyboard.h"
#include "support/fresh_station.h"
#include "support/sim_machine.h"
#include "terminal/terminal_config.h"
#include "terminal/terminal_screen.h"

namespace {

// A log record, laid out here from the file's own field offsets.
struct Rec {
    // Stored in the record's last two bytes, low byte first.
    int number;
    std::string name, diap, date, tim, rs1, rs2, namkor, qth, mod, category, infor;
};

// Builds the 157 bytes of one record. The string starts as zeros, so a text shorter than its field
// is ended and filled up by them. A text must be at least one byte shorter than the distance to
// the next offset: the band has 14 - 9 = 5 bytes, so 4 characters and a zero.
std::string record_bytes(const Rec& r) {
    std::string b(157, '\0');
    auto put = [&b](size_t at, const std::string& text) { b.replace(at, text.size(), text); };
    put(0, r.name);
    put(9, r.diap);
    put(14, r.date);
    put(26, r.tim);
    put(34, r.rs1);
    put(39, r.rs2);
    put(44, r.namkor);
    put(54, r.qth);
    put(67, r.mod);
    put(73, r.category);
    put(90, r.infor);
    b[155] = char(r.number & 0xFF);
    b[156] = char(r.number >> 8);
    return b;
}

// Gives the bytes as they lie in the file, where a carriage return goes before each byte of value
// 10, even when that byte is part of a number and not a line end.
std::string on_disk(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The date and time begin with a blank, which is part of the stored text.
Rec contact(int number, const std::string& name = "UA3ABC") {
    return {number, name,   "14",     " 01-03-2026", " 12:34", "599",
            "579",  "IVAN", "MOSCOW", " RT",         "RDA",    "QRP"};
}

const char* const kNoLog = "Невозможно открыть файл qso_log.dat";

// Types one key each time station time passes with the keyboard empty,
// for more keys than the keyboard buffer holds.
class Typist : public platform::TimeListener {
  public:
    // Puts itself in front of the machine's present listener and puts that one back when
    // destroyed, so it must not outlive the machine.
    explicit Typist(platform::Machine& m) : m_(m), inner_(m.world) { m_.world = this; }
    ~Typist() override { m_.world = inner_; }
    void type(const std::string& keys) { keys_ += keys; }
    void time_passed(int64_t now_us) override {
        // At most one key goes in per call, and not before the last one was taken, so the keyboard
        // buffer cannot overflow however long the text is.
        if (next_ < keys_.size() && !m_.keyboard.waiting())
            m_.keyboard.push(platform::character_key(uint8_t(keys_[next_++])));
        // The replaced listener still has to hear of the time, or the simulated station would
        // stand still while keys are typed.
        if (inner_) inner_->time_passed(now_us);
    }
    int64_t next_event(int64_t now_us) override {
        // Reports the inner listener's next event; INT64_MAX stands for no event when there is
        // none.
        return inner_ ? inner_->next_event(now_us) : INT64_MAX;
    }

  private:
    platform::Machine& m_;
    platform::TimeListener* inner_;
    std::string keys_;
    size_t next_ = 0;
};

struct Logbook : ::testing::Test {
    // A wait for a key that never comes ends the run with status 3.
    test::SimMachine sim{"at 600 end\n"};
    platform::Screen& screen() { return sim.m().screen; }

    void SetUp() override { test::fresh_station(); }

    // Replaces the whole log. An empty list still leaves a file of no bytes, which is a different
    // case from a missing log: that one ends the program.
    void write_log(const std::vector<Rec>& records) {
        std::string bytes;
        for (const auto& r : records) bytes += record_bytes(r);
        sim.write_file("qso_log.dat", bytes, true);
    }
    std::string log() { return sim.read_file("qso_log.dat"); }
    // Queues all keys at once, so it suits short answers; longer ones go through Typist.
    void type(const std::string& keys) {
        for (char c : keys) sim.m().keyboard.push(platform::character_key(uint8_t(c)));
    }
    std::string text(int r, int c, size_t n) { return sim.row(r).substr(c, n); }
    // The terminal screen with its clock, as the operator sees it on F11.
    void terminal_screen() {
        // Set before zastawka2 draws the screen. Callsign, sent report, name and town reach the
        // new record from here, and addqso asks the operator for the rest.
        std::strcpy(qso.call_sign, "UA3ABC");
        std::strcpy(qso.rst_sent, "599");
        std::strcpy(qso.name_k, "IVAN");
        std::strcpy(qso.qth, "MOSCOW");
        zastawka2();
        get_time();
    }
};

TEST_F(Logbook, EnteredContactIsAppendedByteByByte) {
    write_log({contact(4, "DL1ABC")});
    terminal_screen();
    nomer = 5;
    // The first Enter confirms the entry; then come the band, the received report, the award and
    // the notes, each closed by Enter.
    type("\r14\r579\rRDA\rQRP 5W\r");
    addqso();
    Rec expected = contact(5);
    expected.infor = "QRP 5W";
    EXPECT_EQ(log(), on_disk(record_bytes(contact(4, "DL1ABC")) + record_bytes(expected)));
    EXPECT_EQ(nomer, 6);
}

TEST_F(Logbook, NumberTenTakesACarriageReturnOnDiskAndReadsBackWhole) {
    terminal_screen();
    nomer = 10;
    type("\r14\r579\rRDA\rQRP\r");
    addqso();  // the log does not exist yet: appending creates it
    const std::string bytes = log();
    // 157 bytes of record and one carriage return: the number 10 has a low byte of 10, so the file
    // ends in 13, 10, 0.
    ASSERT_EQ(bytes.size(), 158u);
    EXPECT_EQ(bytes.substr(155), std::string("\r\n\0", 3));
    nomer = 0;
    nomer_qso();
    EXPECT_EQ(nomer, 11);
    // nomer_qso leaves the last record it read in disc. Comparing sizeof disc bytes also checks
    // that the structure has the record's 157 bytes, with no padding.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&disc), sizeof disc),
              record_bytes(contact(10)));
}

TEST_F(Logbook, NumberingSkipsCarriageReturnAndCtrlZ) {
    struct Case {
        int last, next;
    };
    // The next number is the last plus one, unless its low byte would be 13 or 26: after 12 comes
    // 14, and after 25 comes 27.
    const Case cases[] = {{1, 2},   {11, 12}, {12, 14}, {14, 15},
                          {24, 25}, {25, 27}, {27, 28}, {249, 250}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        // The record numbered 3 in front shows that numbering follows the last record, not the
        // count of records or the highest number: with 3 and then 1 in the log, the next is 2.
        write_log({contact(3), contact(c.last)});
        nomer = 0;
        nomer_qso();
        EXPECT_EQ(nomer, c.next);

        // The second half checks that addqso moves the number on by the same rule as nomer_qso.
        // The confirmation and four empty answers leave band, received report, award and notes
        // blank.
        write_log({});
        terminal_screen();
        nomer = uint16_t(c.last);
        type("\r\r\r\r\r");
        addqso();
        EXPECT_EQ(log(), on_disk(record_bytes({c.last, "UA3ABC", "", " 01-03-2026", " 12:34", "599",
                                               "", "IVAN", "MOSCOW", " RT", "", ""})));
        EXPECT_EQ(nomer, c.next);
    }
}

// A new empty log put in place of a full one starts again at 1.
TEST_F(Logbook, EmptyLogGivesNumberOneAtEveryStart) {
    write_log({});
    // Whatever number was set before must be replaced, not kept or counted on from.
    for (uint16_t before : {0, 1, 12, 250}) {
        nomer = before;
        nomer_qso();
        EXPECT_EQ(nomer, 1) << before;
    }
}

TEST_F(Logbook, FullLogOnlySaysSo) {
    // 249 is the last number a log takes, so at 250 addqso refuses the contact and changes neither
    // the file nor nomer.
    write_log({contact(248), contact(249)});
    const std::string before = log();
    terminal_screen();
    nomer = 250;
    goto_xy(18, 0);
    type("\r");
    addqso();
    EXPECT_EQ(log(), before);
    EXPECT_EQ(nomer, 250);
    const std::string message = "В этом файле журнала больше места нет. Сделайте новый.";
    EXPECT_EQ(text(18, 0, message.size()), message);
    EXPECT_EQ(sim.timing().now_us(), 0) << "no reminder box";
    // The Enter typed above has been used up, so it cannot answer a later question by mistake.
    EXPECT_FALSE(sim.m().keyboard.waiting());
}

TEST_F(Logbook, EscAtTheConfirmationLeavesTheLogAsItWas) {
    write_log({contact(1), contact(2)});
    const std::string before = log();
    terminal_screen();
    nomer = 3;
    type("\x1b");
    addqso();
    EXPECT_EQ(log(), before);
    EXPECT_EQ(nomer, 3);
    for (int r = 18; r <= 23; ++r) EXPECT_EQ(sim.row(r), std::string(80, ' ')) << r;
}

TEST_F(Logbook, ReminderStaysOneSecondAndLeavesTheRestOfTheScreenAlone) {
    write_log({});
    terminal_screen();
    // Rows 0 to 17, at 160 bytes a row: 80 cells of a character and an attribute each.
    const std::vector<uint8_t> before(screen().memory(), screen().memory() + 18 * 160);
    nomer = 1;
    type("\x1b");
    addqso();
    // The Esc is already waiting and takes no time, so the whole second is the reminder's.
    EXPECT_EQ(sim.timing().now_us(), 1000000);
    EXPECT_EQ(std::vector<uint8_t>(screen().memory(), screen().memory() + 18 * 160), before);
}

TEST_F(Logbook, LongAnswersAreCutToTheirFields) {
    write_log({});
    terminal_screen();
    nomer = 7;
    // The answers come to 105 keys with their Enters, too many to queue at once.
    Typist typist(sim.m());
    typist.type("\r12345\r59999\r" + std::string(20, 'C') + "\r" + std::string(70, 'i') + "\r");
    addqso();
    // Each answer is cut to one less than its field's width, which leaves room for the closing
    // zero: 4 of 5 characters for band and report, 16 of 20 for the award and 64 of 70 for the
    // notes.
    EXPECT_EQ(log(), on_disk(record_bytes({7, "UA3ABC", "1234", " 01-03-2026", " 12:34", "599",
                                           "5999", "IVAN", "MOSCOW", " RT", std::string(16, 'C'),
                                           std::string(64, 'i')})));
}

TEST_F(Logbook, MissingLogEndsTheProgramWithStatusZero) {
    struct Case {
        const char* name;
        void (*run)();
    };
    const Case cases[] = {{"nomer_qso", nomer_qso}, {"wlist", wlist}, {"locate", locate}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        goto_xy(5, 0);
        EXPECT_EQ(test::exit_status_of(c.run), 0);
        // Both rows are searched because the message may start on the cursor's row or on the one
        // below.
        const std::string row = sim.row(5) + sim.row(6);
        EXPECT_NE(row.find(kNoLog), std::string::npos) << row;
    }
}

TEST_F(Logbook, LogThatCannotBeAppendedToEndsTheProgramWithStatusZero) {
    // A directory under the log's name makes opening it for appending fail, while a merely missing
    // file would be created.
    ASSERT_EQ(mkdir((sim.dir() + "/qso_log.dat").c_str(), 0777), 0);
    goto_xy(5, 0);
    nomer = 1;
    EXPECT_EQ(test::exit_status_of(addqso), 0);
    const std::string message = "Невозмиожно открыть файл qso_log.dat";
    EXPECT_EQ(text(5, 0, message.size()), message);
}

TEST_F(Logbook, ListingOfAnEmptyLogShowsHeadingRuleAndTheLastLine) {
    write_log({});
    type("\r");
    // -1 means that the function returned by itself instead of ending the program.
    EXPECT_EQ(test::exit_status_of(wlist), -1);
    const std::string lines[] = {
        "  N    Диап.      Дата   Время    Позывной        Город    Мод.     Диплом",
        "  ==========================================================================",
        "    Для продолжения нажмите Enter",
    };
    for (int r = 0; r < 3; ++r) EXPECT_EQ(text(r, 0, lines[r].size()), lines[r]);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) ASSERT_EQ(screen().attr_at(r, c), 0x1E) << r << "," << c;
}

TEST_F(Logbook, ListingRowShowsTheListedFieldsInTheirColumns) {
    write_log({contact(5)});
    type("\r");
    wlist();
    EXPECT_EQ(text(2, 0, 79),
              "   5 |  14|  01-03-2026| 12:34|   UA3ABC |         MOSCOW|  RT|            RDA|");
    EXPECT_EQ(text(3, 0, 33), "    Для продолжения нажмите Enter");
}

std::string listed_number(test::SimMachine& sim, int row) {
    return sim.row(row).substr(0, 4);
}

TEST_F(Logbook, ListingFillsTheFirstScreenUpToContactTwentyThree) {
    std::vector<Rec> records;
    for (int n = 1; n <= 25; ++n)
        if (n != 13) records.push_back(contact(n));
    write_log(records);
    // No key is typed, so the wait lasts until the scenario ends at 600 s with status 3. The
    // screen then shows the listing as it stood before contact 24.
    EXPECT_EQ(test::exit_status_of(wlist), 3) << "waits for a key before contact 24";
    int row = 2;
    for (int n = 1; n <= 23; ++n) {
        if (n == 13) continue;
        EXPECT_EQ(listed_number(sim, row++), (n < 10 ? "   " : "  ") + std::to_string(n));
    }
    // Without 13 there are 22 contacts up to 23, filling rows 2 to 23 and leaving row 24 blank.
    EXPECT_EQ(row, 24);
    EXPECT_EQ(sim.row(24), std::string(80, ' '));
}

TEST_F(Logbook, ListingWaitsBeforeEachRecordFromNumberTwentyFour) {
    using platform::character_key;
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        std::vector<std::string> rows;  // from row 2
    };
    // The wait depends on the contact's number, not on how full the screen is: it comes before 30,
    // after a single row, and not before 6. The first key answers that wait and the second the
    // closing prompt. After Esc the prompt still appears, so a second key is needed there too.
    const Case cases[] = {
        {"a letter goes on",
         {character_key('x'), character_key('\r')},
         {"   5", "  30", "   6", "    "}},
        {"an extended key is read whole",
         {platform::extended_key(platform::scan::kF1), character_key('\r')},
         {"   5", "  30", "   6", "    "}},
        {"Esc ends the listing", {character_key(27), character_key('\r')}, {"   5", "    "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_log({contact(5), contact(30), contact(6)});
        sim.m().keyboard.clear();
        for (uint16_t k : c.keys) sim.m().keyboard.push(k);
        EXPECT_EQ(test::exit_status_of(wlist), -1);
        // Half of an extended key left behind would still be waiting here.
        EXPECT_FALSE(sim.m().keyboard.waiting());
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(listed_number(sim, int(2 + i)), c.rows[i]) << i;
        // The last entry of rows is the blank number column of the prompt's own row: with four
        // entries that is row 2 + 4 - 1 = 5.
        EXPECT_EQ(text(int(2 + c.rows.size() - 1), 4, 29), "Для продолжения нажмите Enter");
    }
}

struct LocateCase {
    const char* call;
    int shown;  // the record left on the screen, 0 for none
};

class LocateTest : public Logbook {
  protected:
    // Two callsigns occur twice with different towns and reports, so a search that stopped at the
    // first match would show the wrong contact.
    std::vector<Rec> log_ = {
        {1, "UA3ABC", "14", " 01-03-2026", " 10:00", "599", "579", "IVAN", "MOSCOW", " RT", "", ""},
        {2, "UA3XYZ", "7", " 02-03-2026", " 11:00", "589", "559", "PETR", "TULA", " RT", "", ""},
        {3, "UA3ABC", "14", " 03-03-2026", " 12:00", "579", "569", "IVAN", "PSKOV", " RT", "", ""},
        {4, "UA3XYZ", "21", " 04-03-2026", " 13:00", "569", "549", "PETR", "OREL", " RT", "", ""},
        {5, "RK3AA", "28", " 05-03-2026", " 14:00", "559", "539", "OLEG", "KURSK", " RT", "", ""},
    };

    // The header is drawn with another operator's name and town before the callsign is changed, so
    // whatever the checks find there afterwards was put there by locate.
    void search(const char* call) {
        write_log(log_);
        std::strcpy(qso.call_sign, "UA3ABC");
        std::strcpy(qso.name_k, "SERGEY");
        std::strcpy(qso.qth, "TVER");
        zastawka2();
        std::strcpy(qso.call_sign, call);
        locate();
    }
    // A header value field, its blanked cells shown as zeros.
    std::string field(int r) { return text(r, 9, 17); }
    // Fills up to the 17 cells of columns 9 to 25; the text must not be longer than that, or the
    // subtraction wraps round.
    static std::string padded(const std::string& s) { return s + std::string(17 - s.size(), '\0'); }
};

TEST_F(LocateTest, ShowsTheLastContactWhoseCallsignStartsWithTheSearch) {
    // Case is ignored and the start of a callsign is enough: "UA3" fits contacts 1 to 4 and shows
    // 4, and an empty search fits them all and shows 5.
    const LocateCase cases[] = {
        {"ua3abc", 3}, {"UA3", 4}, {"Ua3xYz", 4}, {"", 5}, {"rk3aa", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        search(c.call);
        const Rec& r = log_[c.shown - 1];
        const std::string status = "            Последняя связь: N" + std::to_string(r.number) +
                                   "  " + r.date + "  " + r.tim + "   " + r.name + "  " + r.rs1 +
                                   "  " + r.rs2 + "      ";
        EXPECT_EQ(text(17, 1, status.size()), status);
        EXPECT_EQ(field(0), padded(std::string(c.call) + "  "));
        EXPECT_EQ(field(1), padded(r.namkor));
        EXPECT_EQ(field(2), padded(r.qth));
        for (int row = 0; row <= 2; ++row)
            for (int col = 9; col <= 25; ++col) ASSERT_EQ(screen().attr_at(row, col), 0x5B);
        for (int col = 1; col <= 79; ++col) ASSERT_EQ(screen().attr_at(17, col), 0x5B);
        EXPECT_EQ(screen().attr_at(17, 0), 0x5A);
        // The found name and town go to the screen alone; the current contact's own fields keep
        // their values.
        EXPECT_STREQ(qso.name_k, "SERGEY");
        EXPECT_STREQ(qso.qth, "TVER");
    }
}

TEST_F(LocateTest, WithoutAMatchBlanksNameAndTownAndSaysSo) {
    // "UA3ABCD" is longer than the logged UA3ABC: the search must be the start of the logged
    // callsign, not the other way round.
    for (const char* call : {"UA3ABCD", "DL1X"}) {
        SCOPED_TRACE(call);
        std::strcpy(buf_prom, "RA1AA");
        search(call);
        const std::string status =
            "RA1AA               Записей о связи с этим позывным в журнале нет.    ";
        EXPECT_EQ(text(17, 1, status.size()), status);
        EXPECT_EQ(field(0), padded(std::string(call) + "  "));
        EXPECT_EQ(field(1), padded(""));
        EXPECT_EQ(field(2), padded(""));
        EXPECT_EQ(screen().attr_at(1, 9), 0x5B);
    }
}

// In English the listing's words and the look-up's row stand over the
// same columns as in Russian: every field read from the log is in its
// place, and the rest of the row is the same.
TEST_F(LocateTest, InEnglishTheLookUpAndTheListingKeepTheirColumns) {
    struct Case {
        const char* name;
        std::function<void()> show;
        int row;
        std::string english;  // from column 0
        // From this column on, the English row must equal the Russian one. In the last contact's
        // row that is column 30, where the N of the number stands in both languages.
        size_t words;         // the cells the English words take
    };
    const Case cases[] = {
        {"last contact", [this] { search("UA3XYZ"); }, 17,
         "                Last contact: N4   04-03-2026   13:00   UA3XYZ  569  549      ", 30},
        {"no contact",
         [this] {
             std::strcpy(buf_prom, "RA1AA");
             search("DL1X");
         },
         17, " RA1AA               No contact with this call in the log.", 67},
        {"listing",
         [this] {
             write_log({contact(5)});
             type("\r");
             wlist();
         },
         0, "  N    Band       Date   Time     Call            QTH      Mode     Award ", 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left the language at English, so the station is reset before the Russian
        // rows are taken.
        test::fresh_station();
        c.show();
        const std::vector<std::string> russian = {sim.row(c.row), sim.row(c.row + 2)};
        texts::state.language = texts::Language::en;
        c.show();
        EXPECT_EQ(sim.row(c.row).substr(0, c.english.size()), c.english);
        EXPECT_EQ(sim.row(c.row).substr(c.words), russian[0].substr(c.words));
        // The listing's record row, and the look-up's transmit area, are the same.
        EXPECT_EQ(sim.row(c.row + 2), russian[1]);
    }
    // Relies on the listing being the last case: its single record is in row 2, so the prompt is
    // still on the screen in row 3.
    EXPECT_EQ(text(3, 0, 24), "    Press Enter to go on");
}

}  // namespace
