// The terminal end to end, in Russian and in English: entered with TERM
// from a console that a key opened, left for the console with Esc and
// entered again, back from the console with B, the exit question, the call
// and sign-off on Home and End as the air receives them, a call received at
// 50 baud whose callsign PgDn takes, and a contact entered into the logbook
// and listed.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/station_run.h"

namespace {

using test::utf8;

// The terminal's configuration file, its eleven lines in order, with DOS
// line ends.
std::string tervaldo(const std::string& call) {
    return "COM1\r\nQQ1AB\r\nOLEG\r\nTolvinsk\r\nqso_log.dat\r\nsave.txt\r\n+5C\r\n" + call +
           "\r\nPETR\r\nMOSCOW\r\n599\r\n";
}

std::map<std::string, std::string> station(const std::string& call = "QQ2XYZ") {
    return {{"TERVALDO.CFG", tervaldo(call)}};
}

// What the terminal shows in each language, where the scenarios look.
struct Language {
    const char* name;
    std::vector<std::string> args;  // the command line's choice of it
    std::string start_display;      // the display alphabet at the start
    std::string flipped_display;    // and after one PgUp
    std::string receiving, transmitting;
    std::string speed_label, temper_label;  // the labels at row 2 and row 1, column 56
    std::string tone_1000, tone_1100;
    std::string reversed;  // a polarity reversed
    std::string exit_question;
    // The console's greeting: the mailbox's text, not the terminal's, so
    // looked at only in Russian.
    std::string console_greeting;
    // Where the call at 50 baud comes in: the operator chooses the Latin
    // display first where it is not the display at the start.
    std::string receive_scenario;
    // F11 and Shift-F4: the reminder, the question before the record is
    // written, the questions for the band, the report received, the award
    // and the remarks, and the listing's header.
    std::vector<std::string> logbook;
};

const Language kRussian{
    "Russian",
    {},
    utf8(u8"РУС"),
    "LAT",
    utf8(u8"* * *  ПРИЕМ   * * * "),
    utf8(u8"* * * ПЕРЕДАЧА * * * "),
    utf8(u8"скорость"),
    utf8(u8"темпер.:"),
    utf8(u8"1000Гц"),
    utf8(u8"1100Гц"),
    utf8(u8"обр"),
    utf8(u8"Выходим в DOS ? (Y/N)"),
    utf8(u8"Привет, QQ1AB! Здесь персональный BBS QQ1AB."),
    "terminal_receive.scn",
    {utf8(u8"НЕ ЗАБУДЬТЕ ввести данные по QSO!!!"),
     utf8(u8"   Так Вы УВЕРЕНЫ, что все правильно в экранной таблице?"),
     utf8(u8"Введите диапазон (до 3 цифр): "), utf8(u8"Введите RST к Вам (до 3 цифр): "),
     utf8(u8"Введите информацию по диплому (до 13 букв): "),
     utf8(u8"Введите дополнительную информацию (до 50 букв) : "),
     utf8(u8"  N    Диап.      Дата   Время    Позывной        Город    Мод.     Диплом")},
};

const Language kEnglish{
    "English",
    {"--language", "en"},
    "LAT",
    "CYR",
    "* * *  RECEIVE * * * ",
    "* * * TRANSMIT * * * ",
    "  SPEED:",
    "   TEMP:",
    "1000Hz",
    "1100Hz",
    "rev",
    "Exit the program? (Y/N)",
    "",
    "clock 2026-03-01 12:00:00\n"
    "at 1 key \"term\" Enter\n"
    "at 2 key F2\n"
    "at 3 send \"CQ CQ DE QQ1ABC \" baud 50\n"
    "at 9 dump\n"
    "at 10 key PgDn\n"
    "at 11 key F12\n"
    "at 12 dump\n"
    "at 13 end\n",
    {"DON'T FORGET the QSO details!!!", "   Are you SURE everything on the screen is right?",
     "Band (up to 3 digits): ", "RST received (up to 3 digits): ",
     "Award info (up to 13 letters): ", "Remarks (up to 50 letters) : ",
     "  N    Band       Date   Time     Call            QTH      Mode     Award"},
};

const Language* const kLanguages[] = {&kRussian, &kEnglish};

bool same_screen(const test::ScreenDump& a, const test::ScreenDump& b) {
    return a.rows == b.rows && a.attrs == b.attrs;
}

bool shows(const test::ScreenDump& d, const std::string& text) {
    for (const std::string& row : d.rows)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

TEST(Terminal, TermFromTheConsoleStartsTheTerminalAndEscAndTermStartItAgain) {
    for (const Language* language : kLanguages) {
        const Language& l = *language;
        SCOPED_TRACE(l.name);
        const test::StationRun run = test::run_station("terminal_entry.scn", station(), l.args);
        ASSERT_EQ(run.status, 3) << run.error_output;
        ASSERT_EQ(run.dumps.size(), 5u);

        // The terminal's screen, with the alphabet of the start: in Russian the
        // console's Latin flipped to the Cyrillic display.
        const test::ScreenDump& first = run.dumps[0];
        EXPECT_EQ(first.text(0, 77, 3), l.start_display);
        EXPECT_EQ(first.text(2, 31, 21), l.receiving);
        EXPECT_EQ(first.attr(2, 31), 0x0F);
        EXPECT_EQ(first.text(2, 65, 5), "45   ");
        EXPECT_EQ(first.text(2, 56, 8), l.speed_label);
        EXPECT_EQ(first.text(0, 3, 5), "CALL:");
        EXPECT_EQ(first.attr(0, 3), 0x6E);
        EXPECT_EQ(first.text(0, 9, 6), "QQ2XYZ");
        EXPECT_EQ(first.attr(0, 9), 0x5A);
        EXPECT_EQ(first.text(1, 9, 4), "PETR");
        EXPECT_EQ(first.text(2, 9, 6), "MOSCOW");
        EXPECT_EQ(first.text(0, 60, 8), "RST: 599");
        EXPECT_EQ(first.text(1, 56, 12), l.temper_label + " +5C");
        EXPECT_EQ(first.text(1, 74, 6), l.tone_1000);
        EXPECT_EQ(first.text(0, 39, 4), "RTTY");
        EXPECT_EQ(first.attr(0, 39), 0x0C);
        EXPECT_EQ(first.text(17, 2, 4), "QRZ?");
        EXPECT_EQ(first.attr(17, 40), 0x5A);
        EXPECT_EQ(first.text(24, 2, 8), "<Alt-X>-");
        EXPECT_EQ(first.attr(24, 40), 0x5B);
        for (int r = 3; r <= 16; ++r) EXPECT_EQ(first.attr(r, 40), 0x1D) << r;
        for (int r = 18; r <= 23; ++r) EXPECT_EQ(first.attr(r, 40), 0x1E) << r;

        const test::ScreenDump& changed = run.dumps[1];
        EXPECT_EQ(changed.text(2, 65, 2), "50");
        EXPECT_EQ(changed.text(1, 74, 6), l.tone_1100);
        EXPECT_EQ(changed.text(0, 77, 3), l.flipped_display);
        EXPECT_EQ(changed.text(0, 9, 5), "QQ9ZZ");

        // Esc: the console, under the terminal's own callsign.
        const test::ScreenDump& console = run.dumps[2];
        EXPECT_EQ(console.text(0, 39, 4), "RTTY");
        EXPECT_EQ(console.attr(0, 39), 0x2C);
        if (!l.console_greeting.empty()) {
            EXPECT_TRUE(shows(console, l.console_greeting));
        }
        EXPECT_EQ(console.text(24, 9, 12), " >>>>>>>>>  ");

        // TERM again: speed, tone, alphabet and correspondent's fields as at the
        // start.
        const test::ScreenDump& again = run.dumps[3];
        EXPECT_EQ(again.text(2, 65, 5), "45   ");
        EXPECT_EQ(again.text(1, 74, 6), l.tone_1000);
        EXPECT_EQ(again.text(0, 77, 3), l.start_display);
        EXPECT_EQ(again.text(0, 9, 6), "QQ2XYZ");
        EXPECT_EQ(again.text(2, 31, 21), l.receiving);
        EXPECT_TRUE(same_screen(again, run.dumps[4]));
    }
}

// Rows and attributes equal, the clock's row aside.
bool same_but_clock(const test::ScreenDump& a, const test::ScreenDump& b) {
    for (int r = 0; r < 25; ++r)
        if (r != 1 && (a.rows[r] != b.rows[r] || a.attrs[r] != b.attrs[r])) return false;
    return a.text(1, 0, 27) == b.text(1, 0, 27) && a.text(1, 56, 24) == b.text(1, 56, 24);
}

TEST(Terminal, BInTheConsoleAndItsTimeOutGiveTheTerminalBackAsItWas) {
    for (const Language* language : kLanguages) {
        const Language& l = *language;
        SCOPED_TRACE(l.name);
        const test::StationRun run =
            test::run_station("terminal_console_return.scn", station(), l.args);
        ASSERT_EQ(run.status, 3) << run.error_output;
        ASSERT_EQ(run.dumps.size(), 6u);

        const test::ScreenDump& before = run.dumps[0];
        EXPECT_EQ(before.text(2, 65, 2), "50");
        EXPECT_EQ(before.text(0, 77, 3), l.flipped_display);
        EXPECT_EQ(before.text(2, 26, 3), l.reversed);
        EXPECT_EQ(before.text(2, 78, 1), "\xe2\x99\xab") << "the sound indicator";
        EXPECT_EQ(before.text(0, 9, 5), "QQ9ZZ");
        EXPECT_EQ(run.dumps[1].attr(0, 39), 0x2C) << "the console's own screen";

        // B: the terminal's screen, fields and indicators as they were.
        EXPECT_TRUE(same_screen(run.dumps[2], before));

        // Its keys work there at once: F2 shows its speed at its place.
        const test::ScreenDump& key = run.dumps[3];
        EXPECT_EQ(key.text(2, 65, 2), "55");
        EXPECT_EQ(key.text(0, 77, 3), l.flipped_display);

        // The console left alone ends after 240 seconds as B does.
        const test::ScreenDump& timed_out = run.dumps[4];
        EXPECT_TRUE(same_but_clock(timed_out, key));
        EXPECT_EQ(timed_out.text(1, 27, 5), "12:04");
    }
}

TEST(Terminal, AltXWithNKeepsTheScreenAndWithYEndsTheProgram) {
    for (const Language* language : kLanguages) {
        const Language& l = *language;
        SCOPED_TRACE(l.name);
        const test::StationRun run = test::run_station("terminal_exit.scn", station(), l.args);
        EXPECT_EQ(run.status, 1) << run.error_output;
        ASSERT_EQ(run.dumps.size(), 4u);
        EXPECT_TRUE(shows(run.dumps[1], l.exit_question));
        EXPECT_FALSE(shows(run.dumps[0], l.exit_question));
        EXPECT_TRUE(same_screen(run.dumps[0], run.dumps[2]));
        // Never keyed; released on the way out.
        ASSERT_FALSE(run.trace.empty());
        for (const test::TraceChange& t : run.trace) EXPECT_NE(t.value & 2, 2) << t.ms;
        EXPECT_EQ(run.trace.back().value, 0);
        EXPECT_GE(run.trace.back().ms, 7000);
        EXPECT_LT(run.trace.back().ms, 7200);
    }
}

// The zero-terminated text at offset of a log record.
std::string field(const std::string& record, size_t offset) {
    return record.substr(offset, record.find('\0', offset) - offset);
}

// Control keys typed into every header field and every answer of F11 are
// refused; the contacts of an empty log are numbered from 1, and a new
// start of the terminal goes on from the log's last number.
TEST(Terminal, TheLogbookNumbersFromOneAndTakesNoControlKey) {
    for (const Language* language : kLanguages) {
        const Language& l = *language;
        SCOPED_TRACE(l.name);
        const test::StationRun run = test::run_station(
            "clock 2026-03-01 12:00:00\n"
            "at 1 key \"term\" Enter\n"
            "at 2 key F6 \"QQ\" Ctrl-Z Tab \"5\" Backspace Esc \"AB\" Enter\n"
            "at 3 key F7 \"IV\" Ctrl-Z Ctrl-A \"AN\" Delete Enter\n"
            "at 4 key F8 \"MOS\" Ctrl-Z \"COW\" F1 Enter\n"
            "at 5 key F9 \"59\" Ctrl-Z \"9\" Enter F10 \"+\" Ctrl-Z \"\\x7f5C\" Enter\n"
            "at 6 dump\n"
            "at 7 key F11\n"
            "at 9 key Enter \"1\" Ctrl-Z \"4\" Tab Enter \"57\" Ctrl-Z Esc \"9\" Enter\n"
            "at 10 key \"R\" Ctrl-Z \"DA\" Delete Enter \"QR\" Ctrl-Z \"P\" Backspace \"P\" Enter\n"
            "at 11 key F11\n"
            "at 13 key Enter \"7\" Enter \"7\" Enter \"7\" Enter \"7\" Enter\n"
            "at 14 key Esc\n"
            "at 15 key \"term\" Enter F11\n"
            "at 18 key Enter \"8\" Enter \"8\" Enter \"8\" Enter \"8\" Enter\n"
            "at 20 end\n",
            station(), l.args);
        ASSERT_EQ(run.status, 3) << run.error_output;
        const test::ScreenDump& fields = run.dumps.at(0);
        EXPECT_EQ(fields.text(0, 9, 6), "QQ5AB ");
        EXPECT_EQ(fields.text(1, 9, 5), "IVAN ");
        EXPECT_EQ(fields.text(2, 9, 7), "MOSCOW ");
        EXPECT_EQ(fields.text(0, 65, 4), "599 ");
        EXPECT_EQ(fields.text(1, 65, 4), "+5C ");

        const std::string log = run.file("qso_log.dat");
        ASSERT_EQ(log.size(), 3 * 157u);
        const std::string first = log.substr(0, 157);
        EXPECT_EQ(field(first, 0), "QQ5AB");
        EXPECT_EQ(field(first, 34), "599");
        EXPECT_EQ(field(first, 44), "IVAN");
        EXPECT_EQ(field(first, 54), "MOSCOW");
        EXPECT_EQ(field(first, 9), "14");
        EXPECT_EQ(field(first, 39), "579");
        EXPECT_EQ(field(first, 73), "RDA");
        EXPECT_EQ(field(first, 90), "QRP");
        const std::string controls("\r\x1a\t\x1b\x01\x7f", 6);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(log.substr(size_t(i) * 157, 155).find_first_of(controls), std::string::npos);
            EXPECT_EQ(log[size_t(i) * 157 + 155], char(i + 1)) << i;
            EXPECT_EQ(log[size_t(i) * 157 + 156], 0) << i;
        }
        EXPECT_EQ(field(log.substr(314), 0), "QQ2XYZ");
    }
}

// F11 asks its questions in the language in use, one dump after each
// answer, and Shift-F4 lists the log; the record is the same in either
// language, byte for byte.
TEST(Terminal, TheLogbookAsksInTheLanguageAndStoresTheSameRecord) {
    const std::string scenario =
        "clock 2026-03-01 12:00:00\n"
        "at 1 key \"term\" Enter\n"
        "at 2 key F11\n"
        "at 2.5 dump\n"
        "at 3.5 dump\n"
        "at 4 key Enter\n"
        "at 4.5 dump\n"
        "at 5 key \"14\" Enter\n"
        "at 5.5 dump\n"
        "at 6 key \"579\" Enter\n"
        "at 6.5 dump\n"
        "at 7 key \"RDA\" Enter\n"
        "at 7.5 dump\n"
        "at 8 key \"QRP\" Enter\n"
        "at 9 key Shift-F4\n"
        "at 9.5 dump\n"
        "at 10 key Enter\n"
        "at 11 end\n";
    std::string russian_log;
    for (const Language* language : kLanguages) {
        const Language& l = *language;
        SCOPED_TRACE(l.name);
        const test::StationRun run = test::run_station(scenario, station(), l.args);
        ASSERT_EQ(run.status, 3) << run.error_output;
        // The reminder's box, the question, each question in turn, the
        // listing, and the terminal's screen again.
        ASSERT_EQ(run.dumps.size(), l.logbook.size() + 1);
        for (size_t i = 0; i < l.logbook.size(); ++i)
            EXPECT_TRUE(shows(run.dumps[i], l.logbook[i])) << l.logbook[i];
        EXPECT_EQ(run.dumps.back().text(2, 31, 21), l.receiving);
        const std::string log = run.file("qso_log.dat");
        ASSERT_EQ(log.size(), 157u);
        EXPECT_EQ(field(log, 0), "QQ2XYZ");
        EXPECT_EQ(field(log, 9), "14");
        EXPECT_EQ(field(log, 39), "579");
        EXPECT_EQ(field(log, 73), "RDA");
        EXPECT_EQ(field(log, 90), "QRP");
        if (language == &kRussian)
            russian_log = log;
        else
            EXPECT_EQ(log, russian_log);
    }
}

std::string padded(const std::string& text, size_t n) {
    return text + std::string(n - text.size(), ' ');
}

struct SwitchCase {
    const char* key;
    std::string sent;
};

TEST(Terminal, HomeSendsTheCallAndEndTheSignOff) {
    const SwitchCase cases[] = {
        {"Home", padded(" RYRYRYRY QQ2XYZ DE QQ1AB ", 33)},
        {"End", padded(" QQ2XYZ DE QQ1AB PSE K ", 25)},
    };
    for (const Language* language : kLanguages)
        for (const SwitchCase& c : cases) {
            const Language& l = *language;
            SCOPED_TRACE(l.name);
            const test::StationRun run = test::run_station(
                std::string("clock 2026-03-01 12:00:00\nat 1 key \"term\" Enter\nat 2 key ") +
                    c.key + "\nat 2.5 dump\nat 30 end\n",
                station(), l.args);
            ASSERT_EQ(run.status, 3) << c.key << run.error_output;
            EXPECT_EQ(run.tx, c.sent) << c.key;
            // Keyed with RTS and DTR, released, then the receive state again.
            ASSERT_GE(run.trace.size(), 4u) << c.key;
            EXPECT_EQ(run.trace[1].value, 3) << c.key;
            EXPECT_EQ(run.trace[run.trace.size() - 3].value, 0) << c.key;
            EXPECT_EQ(run.trace[run.trace.size() - 2].value, 1) << c.key;
            EXPECT_EQ(run.trace.back().value, 0) << c.key;
            // While sending: the transmit indicator and the text in the echo colour.
            ASSERT_EQ(run.dumps.size(), 2u) << c.key;
            EXPECT_EQ(run.dumps[0].text(2, 31, 21), l.transmitting) << c.key;
            EXPECT_EQ(run.dumps[0].attr(18, 1), 0x1D) << c.key;
            EXPECT_EQ(run.dumps[1].text(2, 31, 21), l.receiving) << c.key;
        }
}

TEST(Terminal, ACallAtFiftyBaudIsCaughtAndPgDnTakesItsCallsign) {
    for (const Language* language : kLanguages) {
        const Language& l = *language;
        SCOPED_TRACE(l.name);
        const test::StationRun run = test::run_station(l.receive_scenario, station(""), l.args);
        ASSERT_EQ(run.status, 3) << run.error_output;
        ASSERT_EQ(run.dumps.size(), 3u);
        const test::ScreenDump& received = run.dumps[0];
        EXPECT_EQ(received.text(2, 65, 2), "50");
        EXPECT_EQ(received.text(3, 0, 16), "CQ CQ DE QQ1ABC ");
        EXPECT_EQ(received.text(17, 2, 13), "QQ1ABC       ");
        const test::ScreenDump& redrawn = run.dumps[1];
        EXPECT_EQ(redrawn.text(0, 9, 6), "QQ1ABC");
        EXPECT_EQ(redrawn.text(17, 2, 4), "QRZ?");
    }
}

}  // namespace
