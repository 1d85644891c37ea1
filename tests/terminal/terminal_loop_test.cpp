// The terminal loop on the simulated machine: its start, the keys that
// tune the line, the entry of the header fields, the exit question, the
// receive area keys, the call on Home, reception at the speed chosen with
// the callsign it catches, and the passing to the sysop console and back,
// which must leave the call stack where it was however often it is done.
// terminal() never returns: each case runs it until the scenario's end
// throws the program's exit out of it, and looks at what it left behind.
#include "terminal/terminal_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/mailbox_config.h"
#include "common/texts.h"
#include "core/station_files.h"
#include "line/alphabet.h"
#include "line/settings.h"
#include "line/text_transport.h"
#include "line/transmitter.h"
#include "logbook/logbook.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "support/fresh_station.h"
#include "support/sim_machine.h"
#include "terminal/terminal_config.h"
#include "terminal/terminal_screen.h"

namespace {

using Cells = std::string;  // 25 rows of 160 bytes: character, attribute

Cells cells_now() {
    return Cells(reinterpret_cast<const char*>(platform::machine().screen.memory()),
                 platform::kRows * platform::kRowBytes);
}

std::string shot_text(const Cells& cells, int row, int col, int n) {
    std::string out;
    for (int c = col; c < col + n; ++c) out += cells[size_t(row * platform::kRowBytes + c * 2)];
    return out;
}

bool same_cell(const Cells& a, const Cells& b, int row, int col) {
    const size_t at = size_t(row * platform::kRowBytes + col * 2);
    return a[at] == b[at] && a[at + 1] == b[at + 1];
}

// Takes the screen at fixed moments of station time, between the
// scenario's commands.
class Snapshots : public platform::TimeListener {
  public:
    explicit Snapshots(std::vector<double> seconds) {
        for (double s : seconds) at_us_.push_back(int64_t(s * 1e6));
        inner_ = platform::machine().world;
        platform::machine().world = this;
    }
    ~Snapshots() override { platform::machine().world = inner_; }

    void time_passed(int64_t now_us) override {
        while (shots.size() < at_us_.size() && now_us >= at_us_[shots.size()])
            shots.push_back(cells_now());
        if (inner_) inner_->time_passed(now_us);
    }
    int64_t next_event(int64_t now_us) override {
        int64_t next = inner_ ? inner_->next_event(now_us) : INT64_MAX;
        if (shots.size() < at_us_.size())
            next = std::min(next, std::max(at_us_[shots.size()], now_us + 1));
        return next;
    }

    std::vector<Cells> shots;

  private:
    std::vector<int64_t> at_us_;
    platform::TimeListener* inner_ = nullptr;
};

// The terminal's configuration file, its eleven lines in order.
std::string tervaldo(const std::string& call) {
    return "COM1\nQQ1AB\nOLEG\nTolvinsk\nqso_log.dat\nsave.txt\n+5C\n" + call +
           "\nPETR\nMOSCOW\n599\n";
}

struct TerminalLoop : ::testing::Test {
    std::unique_ptr<test::SimMachine> sim;

    // A fresh machine whose station directory holds the message store, an
    // empty log and the terminal's configuration with the given callsign.
    void start(const std::string& scenario, const std::string& call = "") {
        sim.reset();
        sim = std::make_unique<test::SimMachine>(scenario);
        test::fresh_station();
        for (const StationFile& f : station_files()) {
            std::string name = f.dos_name;
            std::replace(name.begin(), name.end(), '\\', '/');
            if (name.back() == '/')
                sim->write_file(name + ".keep", "");
            else
                sim->write_file(name, f.text);
        }
        sim->write_file("TERVALDO.CFG", tervaldo(call));
        sim->write_file("qso_log.dat", "", false);
    }
    // Runs the terminal until the scenario ends the program.
    static int run() {
        return test::exit_status_of([] { terminal(); });
    }
    // The screen of the terminal left alone until `end_s`.
    Cells untouched(double end_s) {
        char end[32];
        std::snprintf(end, sizeof end, "at %g end\n", end_s);
        start(end);
        EXPECT_EQ(run(), 3);
        return cells_now();
    }

    platform::Screen& screen() { return sim->m().screen; }
    std::string text(int r, int c, int n) { return sim->row(r).substr(size_t(c), size_t(n)); }
    int attr(int r, int c) { return screen().attr_at(r, c); }
    bool area_blank(int first_row, int last_row, int attrib) {
        for (int r = first_row; r <= last_row; ++r)
            for (int c = 0; c < platform::kCols; ++c)
                if (screen().char_at(r, c) != ' ' || attr(r, c) != attrib) return false;
        return true;
    }
};

TEST_F(TerminalLoop, StartDrawsItsScreenSetsTheLineAndFlipsTheAlphabet) {
    start("at 2 end\n", "QQ2XYZ");
    skorost = 5;  // left by an earlier visit: the start sets 45 baud and 1000 Hz again
    ton = 1600;
    EXPECT_EQ(run(), 3);
    EXPECT_EQ(skorost, 11);
    EXPECT_EQ(ton, 1000u);
    EXPECT_EQ(flag_rus, 1);
    EXPECT_EQ(text(0, 77, 3), "РУС");
    EXPECT_EQ(text(2, 31, 21), tr(Text::receiving));
    EXPECT_EQ(attr(2, 31), 0x0F);
    EXPECT_EQ(text(2, 65, 5), "45   ");
    EXPECT_EQ(text(1, 74, 6), "1000Гц");  // the tone in use, not the one of before
    // The configuration's values in their fields.
    EXPECT_STREQ(my_call, "QQ1AB");
    EXPECT_EQ(text(0, 9, 6), "QQ2XYZ");
    EXPECT_EQ(text(1, 9, 4), "PETR");
    EXPECT_EQ(text(2, 9, 6), "MOSCOW");
    EXPECT_EQ(text(0, 65, 3), "599");
    EXPECT_EQ(text(1, 65, 3), "+5C");
    EXPECT_EQ(text(2, 78, 1), " ");  // sound off
    EXPECT_TRUE(screen().cursor_hidden());
    EXPECT_EQ(screen().border(), 0);
    EXPECT_EQ(sim->line().control(), 0);  // released by the exit; receive state before it
    EXPECT_EQ(sim->trace().front().second, 1);
}

TEST_F(TerminalLoop, TheSoundIndicatorKeepsItsStateIntoTheStart) {
    start("at 2 end\n");
    flag_zw = 1;
    EXPECT_EQ(run(), 3);
    EXPECT_EQ(screen().char_at(2, 78), uint8_t(nota));
    EXPECT_EQ(flag_zw, 1);
}

struct SettingCase {
    const char* keys;  // scenario key names
    int row, col;
    std::string shown;
};

TEST_F(TerminalLoop, SettingKeysShowTheirNewValues) {
    const SettingCase cases[] = {
        {"F2", 2, 65, "50   "},
        {"F3", 2, 65, "100  "},
        {"F2 F2 F2 F2 F2 F2", 2, 65, "100  "},
        {"F2 F2 F2 F2 F2 F2 F2", 2, 65, "45   "},  // round to the lowest speed
        {"F3 F3", 2, 65, "83   "},
        {"Shift-F2", 1, 74, "1100Гц"},
        // 1600 Hz and one more: 400 Hz, the blanks wiping the longer text.
        {"Shift-F2 Shift-F2 Shift-F2 Shift-F2 Shift-F2 Shift-F2 Shift-F2", 1, 74, "400Гц "},
        {"Shift-F3 Shift-F3 Shift-F3 Shift-F3 Shift-F3 Shift-F3 Shift-F3", 1, 74, "1600Гц"},
        {"F4", 2, 26, "обр"},  // the receive polarity starts normal
        {"F4 F4", 2, 26, "нор"},
        {"F5", 2, 53, "обр"},
        {"PgUp", 0, 77, "LAT"},
        {"PgUp PgUp", 0, 77, "РУС"},
    };
    for (const SettingCase& c : cases) {
        start(std::string("at 1 key ") + c.keys + "\nat 2 end\n");
        EXPECT_EQ(run(), 3) << c.keys;
        EXPECT_EQ(text(c.row, c.col, int(c.shown.size())), c.shown) << c.keys;
        EXPECT_EQ(screen().border(), 0) << c.keys;
    }
}

// The terminal's start flips the display the console left Latin: to the
// Cyrillic display in Russian; in English it keeps the Latin one, and PgUp
// gives the Cyrillic one there as well.
TEST_F(TerminalLoop, TheDisplayStartsCyrillicInRussianAndLatinInEnglish) {
    struct Case {
        texts::Language language;
        const char* keys;
        int flag_rus;
        std::string shown;
    };
    const Case cases[] = {
        {texts::Language::ru, "", 1, "РУС"},          {texts::Language::ru, "PgUp", 0, "LAT"},
        {texts::Language::en, "", 0, "LAT"},          {texts::Language::en, "PgUp", 1, "CYR"},
        {texts::Language::en, "PgUp PgUp", 0, "LAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << (c.language == texts::Language::en ? "en " : "ru ") << c.keys);
        start(std::string(c.keys[0] ? "at 1 key " : "") + c.keys + "\nat 2 end\n");
        texts::state.language = c.language;
        EXPECT_EQ(run(), 3);
        EXPECT_EQ(flag_rus, c.flag_rus);
        EXPECT_EQ(text(0, 77, 3), c.shown);
    }
}

TEST_F(TerminalLoop, KeysWithoutAnActionChangeNothingOnTheScreen) {
    const Cells before = untouched(2);
    for (const char* keys : {"\"a\"", "\"Q 7\"", "Shift-F5", "Up", "Alt-F11"}) {
        start(std::string("at 1 key ") + keys + "\nat 2 end\n");
        EXPECT_EQ(run(), 3) << keys;
        EXPECT_TRUE(cells_now() == before) << keys;
        EXPECT_EQ(screen().border(), 0) << keys;
    }
}

struct FieldCase {
    const char* key;
    const char* label;
    int label_row, label_col;
    int row, first, last;  // the field's cells
    char* value;
    const char* kept;  // from typing the alphabet
};

const char* const kTyped = "ABCDEFGHIJKLMNOPQRSTUVWXY";

// Every field holds what fits in its cells and keeps its count of
// characters; typing on past the field's last cell changes no other cell.
TEST_F(TerminalLoop, FieldsTakeCharactersUpToTheirLastCellAndKeepTheirCount) {
    const FieldCase cases[] = {
        {"F6", "CALL: ", 0, 3, 0, 9, 25, qso.call_sign, "ABCDEFG"},
        {"F7", "NAME: ", 1, 3, 1, 9, 25, qso.name_k, "ABCDEFGHI"},
        {"F8", "QTH: ", 2, 4, 2, 9, 25, qso.qth, "ABCDEFGHI"},
        {"F9", "RST: ", 0, 60, 0, 65, 79, qso.rst_sent, "ABCD"},
        {"F10", "темпер.: ", 1, 56, 1, 65, 73, temper, "ABCDEFG"},
    };
    const Cells before = untouched(3);
    for (const FieldCase& c : cases) {
        const std::string keys = std::string("at 1 key ") + c.key + " \"" + kTyped + "\"\n";
        const int label_len = int(std::strlen(c.label));
        const int cells = c.last - c.first + 1;

        // Still typing when the program ends.
        start(keys + "at 3 end\n");
        EXPECT_EQ(run(), 3) << c.key;
        EXPECT_EQ(text(c.row, c.first, cells), std::string(kTyped, size_t(cells))) << c.key;
        for (int col = c.first; col <= c.last; ++col) EXPECT_EQ(attr(c.row, col), 0x5B) << c.key;
        EXPECT_EQ(attr(c.label_row, c.label_col), 0x07) << c.key;
        const Cells during = cells_now();
        for (int r = 0; r < platform::kRows; ++r)
            for (int col = 0; col < platform::kCols; ++col) {
                const bool label =
                    r == c.label_row && col >= c.label_col && col < c.label_col + label_len;
                const bool field = r == c.row && col >= c.first && col <= c.last;
                if (!label && !field) {
                    EXPECT_TRUE(same_cell(before, during, r, col))
                        << c.key << " " << r << "," << col;
                }
            }

        // Enter after it.
        start(keys + "at 2 key Enter\nat 3 end\n");
        EXPECT_EQ(run(), 3) << c.key;
        EXPECT_STREQ(c.value, c.kept) << c.key;
        EXPECT_EQ(text(c.label_row, c.label_col, label_len), c.label) << c.key;
        for (int col = c.label_col; col < c.label_col + label_len; ++col)
            EXPECT_EQ(attr(c.label_row, col), 0x4E) << c.key;
        EXPECT_EQ(flag1, 0) << c.key;
    }
}

TEST_F(TerminalLoop, CallFieldKeepsSevenOfTenCharactersTyped) {
    start("at 1 key F6 \"QQ1ABCDEFG\" Enter\nat 2 end\n", "QQ2XYZ");
    EXPECT_EQ(run(), 3);
    EXPECT_STREQ(qso.call_sign, "QQ1ABCD");
    // The look-up draws the kept callsign and two blanks over the field.
    EXPECT_EQ(text(0, 9, 9), "QQ1ABCD  ");
}

TEST_F(TerminalLoop, EnterAtOnceEmptiesTheCallsignAndStillLooksItUp) {
    start("at 1 key F6 Enter\nat 2 end\n", "QQ2XYZ");
    EXPECT_EQ(run(), 3);
    EXPECT_STREQ(qso.call_sign, "");
    EXPECT_EQ(text(0, 3, 6), "CALL: ");
    EXPECT_EQ(attr(0, 3), 0x4E);
    EXPECT_EQ(attr(0, 8), 0x4E);
    EXPECT_NE(sim->row(17).find("Записей о связи с этим позывным в журнале нет."),
              std::string::npos);
}

struct ExitCase {
    const char* answer;
    int status;
};

TEST_F(TerminalLoop, TheExitQuestionTakesOnlyYes) {
    const Cells before = untouched(3);
    const ExitCase cases[] = {
        {"\"Y\"", 1}, {"\"y\"", 1}, {"\"N\"", 3}, {"\"n\"", 3}, {"Esc", 3}, {"Enter", 3}, {"F1", 3},
    };
    for (const ExitCase& c : cases) {
        start(std::string("at 1 key Alt-X\nat 2 key ") + c.answer + "\nat 3 end\n");
        Snapshots box({1.5});
        EXPECT_EQ(run(), c.status) << c.answer;
        ASSERT_EQ(box.shots.size(), 1u) << c.answer;
        EXPECT_EQ(shot_text(box.shots[0], 20, 30, 21), std::string(tr(Text::exit_question), 21))
            << c.answer;
        if (c.status == 1) {
            EXPECT_EQ(sim->line().control(), 0) << c.answer;
            EXPECT_EQ(sim->trace().back().second, 0) << c.answer;
            EXPECT_LT(sim->trace().back().first, 2100) << c.answer;
        } else {
            EXPECT_TRUE(cells_now() == before) << c.answer;  // the box gone without a trace
        }
    }
}

// Text received from 1 s on leaves the receive area written.
const std::string kReceived = "at 1 send \"RYRYRY TEST TEST\"\n";

TEST_F(TerminalLoop, CtrlF4ClearsTheReceiveArea) {
    start(kReceived + "at 7 end\n");
    EXPECT_EQ(run(), 3);
    EXPECT_FALSE(area_blank(3, 16, 0x1D));
    start(kReceived + "at 6 key Ctrl-F4\nat 7 end\n");
    EXPECT_EQ(run(), 3);
    EXPECT_TRUE(area_blank(3, 16, 0x1D));
}

struct SoundCase {
    const char* keys;
    uint8_t indicator;
    int16_t flag;
};

TEST_F(TerminalLoop, CtrlF2OnlyTogglesTheSoundIndicator) {
    start(kReceived + "at 7 end\n");
    EXPECT_EQ(run(), 3);
    const Cells received = cells_now();
    const SoundCase cases[] = {
        {"Ctrl-F2", uint8_t(nota), 1},
        {"Ctrl-F2 Ctrl-F2", ' ', 0},
        {"Ctrl-F2 Ctrl-F2 Ctrl-F2", uint8_t(nota), 1},
    };
    for (const SoundCase& c : cases) {
        start(kReceived + "at 6 key " + c.keys + "\nat 7 end\n");
        EXPECT_EQ(run(), 3) << c.keys;
        EXPECT_EQ(screen().char_at(2, 78), c.indicator) << c.keys;
        EXPECT_EQ(flag_zw, c.flag) << c.keys;
        const Cells now = cells_now();
        for (int r = 3; r <= 16; ++r)
            for (int col = 0; col < platform::kCols; ++col)
                EXPECT_TRUE(same_cell(received, now, r, col)) << c.keys << " " << r << "," << col;
    }
}

TEST_F(TerminalLoop, HomeWithoutACallsignKeysForThePromptAndSendsNothing) {
    start("at 1 key Home\nat 4 end\n");
    Snapshots during({1.5});
    EXPECT_EQ(run(), 3);
    const auto trace = sim->trace();
    // Receive state, keyed for the second of the prompt, released, receive
    // state again with the loop's next turn, and the exit.
    ASSERT_EQ(trace.size(), 5u);
    EXPECT_EQ(trace[0].second, 1);
    EXPECT_EQ(trace[1].second, 3);
    EXPECT_GE(trace[1].first, 1000);
    EXPECT_LT(trace[1].first, 1100);
    EXPECT_EQ(trace[2].second, 0);
    EXPECT_DOUBLE_EQ(trace[2].first - trace[1].first, 1000);
    EXPECT_EQ(trace[3].second, 1);
    EXPECT_EQ(trace[4].second, 0);
    ASSERT_EQ(during.shots.size(), 1u);
    EXPECT_EQ(shot_text(during.shots[0], 2, 31, 21), tr(Text::transmitting));
    EXPECT_EQ(shot_text(during.shots[0], 20, 23, 31), tr(Text::ask_callsign));
    EXPECT_EQ(text(2, 31, 21), tr(Text::receiving));
    EXPECT_EQ(attr(2, 31), 0x0F);
    EXPECT_EQ(screen().border(), 0);
}

struct SpeedCase {
    const char* baud;  // of the remote station
    const char* keys;  // pressed before the call comes
    bool decoded;
};

const char* const kCall = "CQ CQ DE QQ1ABC ";

// The receiver decodes a call only at a speed near the remote station's;
// under the Latin display (PgUp) it catches the callsign after DE.
TEST_F(TerminalLoop, ACallIsDecodedAtTheSpeedChosen) {
    const SpeedCase cases[] = {
        {"45.45", "PgUp", true},         {"45.45", "PgUp F2 F2", false}, {"50", "PgUp F2", true},
        {"50", "PgUp F2 F2", false},     {"55", "PgUp F2 F2", true},     {"62.5", "PgUp", false},
        {"62.5", "PgUp F2 F2 F2", true},
    };
    for (const SpeedCase& c : cases) {
        start(std::string("at 1 key ") + c.keys + "\nat 2 send \"" + kCall + "\" baud " + c.baud +
              "\nat 9 end\n");
        EXPECT_EQ(run(), 3) << c.baud << " " << c.keys;
        const bool shown = text(3, 0, 16) == kCall;
        EXPECT_EQ(shown, c.decoded) << c.baud << " " << c.keys << ": " << text(3, 0, 20);
        EXPECT_EQ(std::strcmp(buf_prom, "QQ1ABC") == 0, c.decoded) << c.baud << " " << c.keys;
        EXPECT_EQ(text(17, 2, 13) == "QQ1ABC       ", c.decoded) << c.baud << " " << c.keys;
    }
}

TEST_F(TerminalLoop, UnderTheCyrillicDisplayTheCallIsShownButNotCaught) {
    start(std::string("at 2 send \"") + kCall + "\"\nat 9 end\n");
    EXPECT_EQ(run(), 3);
    EXPECT_EQ(text(3, 0, 16), "ЦЩ ЦЩ ДЕ ЩЩ1АБЦ ");
    EXPECT_STREQ(buf_prom, "");
    EXPECT_EQ(text(17, 2, 4), "QRZ?");
}

// In English the same call, with no key pressed, is shown and caught.
TEST_F(TerminalLoop, InEnglishTheCallIsShownAndCaughtWithoutAKey) {
    start(std::string("at 2 send \"") + kCall + "\"\nat 9 end\n");
    texts::state.language = texts::Language::en;
    EXPECT_EQ(run(), 3);
    EXPECT_EQ(text(3, 0, 16), kCall);
    EXPECT_STREQ(buf_prom, "QQ1ABC");
    EXPECT_EQ(text(17, 2, 13), "QQ1ABC       ");
}

TEST_F(TerminalLoop, PgDnTakesTheCaughtCallsignAndLooksItUp) {
    start(std::string("at 1 key PgUp F2\nat 2 send \"") + kCall +
              "\" baud 50\nat 9 key PgDn\nat 10 end\n",
          "QQ2XYZ");
    EXPECT_EQ(run(), 3);
    EXPECT_STREQ(qso.call_sign, "QQ1ABC");
    EXPECT_EQ(text(0, 9, 8), "QQ1ABC  ");
    EXPECT_EQ(text(17, 1, 6), "QQ1ABC");
    EXPECT_NE(sim->row(17).find("Записей о связи с этим позывным в журнале нет."),
              std::string::npos);
}

TEST_F(TerminalLoop, PgDnFindsTheLastContactInTheLog) {
    CD record{};
    std::strcpy(record.name, "QQ1ABC");
    std::strcpy(record.date, "01-02-2026");
    std::strcpy(record.tim, "10:15");
    std::strcpy(record.rs1, "599");
    std::strcpy(record.rs2, "579");
    std::strcpy(record.namkor, "ANDREI");
    std::strcpy(record.qth, "OMSK");
    record.number = 1;
    start(std::string("at 1 key PgUp F2\nat 2 send \"") + kCall +
          "\" baud 50\nat 9 key PgDn\nat 10 end\n");
    sim->write_file("qso_log.dat",
                    std::string(reinterpret_cast<const char*>(&record), sizeof record), false);
    EXPECT_EQ(run(), 3);
    EXPECT_STREQ(qso.call_sign, "QQ1ABC");
    EXPECT_NE(sim->row(17).find("Последняя связь: N1  01-02-2026  10:15   QQ1ABC  599  579"),
              std::string::npos)
        << sim->row(17);
    EXPECT_EQ(text(1, 9, 6), "ANDREI");
    EXPECT_EQ(text(2, 9, 4), "OMSK");
}

TEST_F(TerminalLoop, PgDnBeforeAnyCallsignWasCaughtEmptiesTheCallsign) {
    start("at 1 key PgDn\nat 2 end\n", "QQ2XYZ");
    EXPECT_EQ(run(), 3);
    EXPECT_STREQ(qso.call_sign, "");
    // Two blanks behind the empty callsign, then the field's zeroed cells.
    EXPECT_EQ(text(0, 9, 17), "  " + std::string(15, '\0'));
}

// Where the stack stood while station time passed, round by round. The
// listener is called from inside the program's waits and polls, at the
// depth the program has reached, so the deepest and shallowest frames seen
// in one round of Esc and TERM show how deep the console and the terminal
// ran in it: a round that left anything on the stack would move them.
class StackProbe : public platform::TimeListener {
  public:
    struct Round {
        uintptr_t deepest = UINTPTR_MAX, shallowest = 0;
        bool in_console = false, in_terminal = false;
    };

    StackProbe(int64_t first_us, int64_t period_us, size_t rounds)
        : first_us_(first_us), period_us_(period_us), rounds_(rounds) {
        inner_ = platform::machine().world;
        platform::machine().world = this;
    }
    ~StackProbe() override { platform::machine().world = inner_; }

    void time_passed(int64_t now_us) override {
        if (now_us >= first_us_) {
            const size_t k = size_t((now_us - first_us_) / period_us_);
            if (k < rounds_) {
                if (rounds.size() <= k) rounds.resize(k + 1);
                Round& r = rounds[k];
                const uintptr_t frame = uintptr_t(__builtin_frame_address(0));
                r.deepest = std::min(r.deepest, frame);
                r.shallowest = std::max(r.shallowest, frame);
                const platform::Screen& s = platform::machine().screen;
                // The console's status line, or the terminal's receive indicator.
                if (s.char_at(24, 10) == '>') r.in_console = true;
                if (s.char_at(2, 31) == '*' && s.char_at(0, 3) == 'C') r.in_terminal = true;
            }
        }
        if (inner_) inner_->time_passed(now_us);
    }
    int64_t next_event(int64_t now_us) override {
        return inner_ ? inner_->next_event(now_us) : INT64_MAX;
    }

    std::vector<Round> rounds;

  private:
    int64_t first_us_, period_us_;
    size_t rounds_;
    platform::TimeListener* inner_ = nullptr;
};

TEST_F(TerminalLoop, AThousandVisitsToTheConsoleLeaveTheStackWhereItWas) {
    constexpr int kRounds = 1000;
    std::string scenario;
    char line[64];
    for (int k = 0; k < kRounds; ++k) {
        const double t = 1 + 0.4 * k;
        std::snprintf(line, sizeof line, "at %.1f key Esc\nat %.1f key \"term\" Enter\n", t,
                      t + 0.2);
        scenario += line;
    }
    std::snprintf(line, sizeof line, "at %.1f end\n", 1 + 0.4 * kRounds + 0.1);
    scenario += line;
    start(scenario);
    StackProbe probe(1000000, 400000, kRounds);
    EXPECT_EQ(run(), 3);

    ASSERT_EQ(probe.rounds.size(), size_t(kRounds));
    for (int k = 0; k < kRounds; ++k) {
        const StackProbe::Round& r = probe.rounds[size_t(k)];
        ASSERT_TRUE(r.in_console && r.in_terminal) << "round " << k;
        ASSERT_EQ(r.deepest, probe.rounds[0].deepest) << "round " << k;
        ASSERT_EQ(r.shallowest, probe.rounds[0].shallowest) << "round " << k;
    }
    // Back in a freshly started terminal.
    EXPECT_EQ(text(0, 77, 3), "РУС");
    EXPECT_EQ(text(2, 31, 21), tr(Text::receiving));
    EXPECT_EQ(text(2, 65, 2), "45");
}

}  // namespace
