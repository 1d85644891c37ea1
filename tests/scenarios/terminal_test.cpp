// The terminal end to end: entered with TERM from a console that a key
// opened, left for the console with Esc and entered again, back from the
// console with B, the exit question, the call and sign-off on Home and End
// as the air receives them, and a call received at 50 baud whose callsign
// PgDn takes.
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

const std::string kReceiveIndicator = utf8(u8"* * *  ПРИЕМ   * * * ");

bool same_screen(const test::ScreenDump& a, const test::ScreenDump& b) {
    return a.rows == b.rows && a.attrs == b.attrs;
}

bool shows(const test::ScreenDump& d, const std::string& text) {
    for (const std::string& row : d.rows)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

TEST(Terminal, TermFromTheConsoleStartsTheTerminalAndEscAndTermStartItAgain) {
    const test::StationRun run = test::run_station("terminal_entry.scn", station());
    ASSERT_EQ(run.status, 3) << run.error_output;
    ASSERT_EQ(run.dumps.size(), 5u);

    // The terminal's screen, the alphabet flipped from the console's Latin.
    const test::ScreenDump& first = run.dumps[0];
    EXPECT_EQ(first.text(0, 77, 3), utf8(u8"РУС"));
    EXPECT_EQ(first.text(2, 31, 21), kReceiveIndicator);
    EXPECT_EQ(first.attr(2, 31), 0x0F);
    EXPECT_EQ(first.text(2, 65, 5), "45   ");
    EXPECT_EQ(first.text(2, 56, 8), utf8(u8"скорость"));
    EXPECT_EQ(first.text(0, 3, 5), "CALL:");
    EXPECT_EQ(first.attr(0, 3), 0x6E);
    EXPECT_EQ(first.text(0, 9, 6), "QQ2XYZ");
    EXPECT_EQ(first.attr(0, 9), 0x5A);
    EXPECT_EQ(first.text(1, 9, 4), "PETR");
    EXPECT_EQ(first.text(2, 9, 6), "MOSCOW");
    EXPECT_EQ(first.text(0, 60, 8), "RST: 599");
    EXPECT_EQ(first.text(1, 56, 12), utf8(u8"темпер.: +5C"));
    EXPECT_EQ(first.text(1, 74, 6), utf8(u8"1000Гц"));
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
    EXPECT_EQ(changed.text(0, 77, 3), "LAT");
    EXPECT_EQ(changed.text(0, 9, 5), "QQ9ZZ");

    // Esc: the console, under the terminal's own callsign.
    const test::ScreenDump& console = run.dumps[2];
    EXPECT_EQ(console.text(0, 39, 4), "RTTY");
    EXPECT_EQ(console.attr(0, 39), 0x2C);
    EXPECT_TRUE(shows(console, utf8(u8"Привет, QQ1AB! Здесь персональный BBS QQ1AB.")));
    EXPECT_EQ(console.text(24, 9, 12), " >>>>>>>>>  ");

    // TERM again: speed, alphabet and correspondent's fields as at the start.
    const test::ScreenDump& again = run.dumps[3];
    EXPECT_EQ(again.text(2, 65, 5), "45   ");
    EXPECT_EQ(again.text(0, 77, 3), utf8(u8"РУС"));
    EXPECT_EQ(again.text(0, 9, 6), "QQ2XYZ");
    EXPECT_EQ(again.text(2, 31, 21), kReceiveIndicator);
    EXPECT_TRUE(same_screen(again, run.dumps[4]));
}

TEST(Terminal, BInTheConsoleGoesBackToTheTerminalLoop) {
    const test::StationRun run = test::run_station("terminal_console_return.scn", station());
    ASSERT_EQ(run.status, 3) << run.error_output;
    ASSERT_EQ(run.dumps.size(), 4u);

    // The mailbox screen stays, with the counters on the status line.
    const test::ScreenDump& after_b = run.dumps[0];
    EXPECT_EQ(after_b.text(0, 39, 4), "RTTY");
    EXPECT_EQ(after_b.attr(0, 39), 0x2C);
    EXPECT_EQ(after_b.text(24, 9, 11), utf8(u8"Порт 1 чист"));
    EXPECT_FALSE(shows(after_b, "CALL:"));

    // The terminal's keys work: F2 shows its speed at its place.
    EXPECT_EQ(run.dumps[1].text(2, 65, 2), "50");
    EXPECT_FALSE(shows(run.dumps[1], "CALL:"));

    // F12: the terminal's screen again, at the speed chosen.
    const test::ScreenDump& redrawn = run.dumps[2];
    EXPECT_EQ(redrawn.text(0, 3, 5), "CALL:");
    EXPECT_EQ(redrawn.text(0, 9, 6), "QQ2XYZ");
    EXPECT_EQ(redrawn.text(2, 31, 21), kReceiveIndicator);
    EXPECT_EQ(redrawn.text(2, 65, 2), "50");
    EXPECT_EQ(redrawn.attr(0, 39), 0x0C);
}

TEST(Terminal, AltXWithNKeepsTheScreenAndWithYEndsTheProgram) {
    const test::StationRun run = test::run_station("terminal_exit.scn", station());
    EXPECT_EQ(run.status, 1) << run.error_output;
    ASSERT_EQ(run.dumps.size(), 4u);
    EXPECT_TRUE(shows(run.dumps[1], utf8(u8"Выходим в DOS ? (Y/N)")));
    EXPECT_FALSE(shows(run.dumps[0], utf8(u8"Выходим в DOS")));
    EXPECT_TRUE(same_screen(run.dumps[0], run.dumps[2]));
    // Never keyed; released on the way out.
    ASSERT_FALSE(run.trace.empty());
    for (const test::TraceChange& t : run.trace) EXPECT_NE(t.value & 2, 2) << t.ms;
    EXPECT_EQ(run.trace.back().value, 0);
    EXPECT_GE(run.trace.back().ms, 7000);
    EXPECT_LT(run.trace.back().ms, 7200);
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
    for (const SwitchCase& c : cases) {
        const test::StationRun run = test::run_station(
            std::string("clock 2026-03-01 12:00:00\nat 1 key \"term\" Enter\nat 2 key ") + c.key +
                "\nat 2.5 dump\nat 30 end\n",
            station());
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
        EXPECT_EQ(run.dumps[0].text(2, 31, 21), utf8(u8"* * * ПЕРЕДАЧА * * * ")) << c.key;
        EXPECT_EQ(run.dumps[0].attr(18, 1), 0x1D) << c.key;
        EXPECT_EQ(run.dumps[1].text(2, 31, 21), kReceiveIndicator) << c.key;
    }
}

TEST(Terminal, ACallAtFiftyBaudIsCaughtAndPgDnTakesItsCallsign) {
    const test::StationRun run = test::run_station("terminal_receive.scn", station(""));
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

}  // namespace
