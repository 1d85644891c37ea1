// The terminal's transmit actions on the simulated machine: what each call
// text, prepared text, typed word or line and file puts on the air (decoded
// from the trace of modem control values), how it is keyed and released,
// its echo and scrolling in the transmit area, and the ways out.
#include "terminal/transmit_actions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/mailbox_config.h"
#include "common/screen_prims.h"
#include "common/texts.h"
#include "line/alphabet.h"
#include "line/port_lines.h"
#include "line/settings.h"
#include "line/transmitter.h"
#include "logbook/logbook.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "support/fresh_station.h"
#include "support/keyed.h"
#include "support/sim_machine.h"
#include "terminal/terminal_loop.h"
#include "terminal/terminal_screen.h"

namespace {

using test::codes;
using test::heard;
using test::Trace;
using test::transcript;
using test::value_at;

constexpr double kBitMs = 22;  // speed step 11

// What a receiving station prints from the trace, shift codes followed.
std::string sent(const Trace& trace, bool reverse = false) {
    std::string out;
    int shift = kShiftLa;
    for (int code : codes(trace, kBitMs, reverse)) {
        if (code == kShiftRu || code == kShiftLa || code == kShiftCif) {
            shift = code;
            continue;
        }
        const unsigned char* table = shift == kShiftCif  ? abc_cif
                                     : shift == kShiftRu ? abc_l2
                                                         : abc_l1;
        out += char(table[code]);
    }
    return out;
}

std::vector<int> values(const Trace& trace) {
    std::vector<int> v;
    for (auto [ms, value] : trace) v.push_back(value);
    return v;
}

std::string padded(const std::string& text, size_t n) {
    std::string s = text.substr(0, n);
    return s + std::string(n - s.size(), ' ');
}

// Scenario lines that type `keys` one after another from `from_s` on, a
// microsecond apart, so that typing takes next to no station time.
std::string typing(const std::string& keys, double from_s) {
    std::string out;
    char line[64];
    for (size_t i = 0; i < keys.size(); ++i) {
        std::snprintf(line, sizeof line, "at %.6f key \"\\x%02X\"\n", from_s + double(i) * 1e-6,
                      unsigned(uint8_t(keys[i])));
        out += line;
    }
    return out;
}

const std::string kEnd = "at 100000 end\n";

// Every state of the screen that station time passed over, so that the
// echo of a text can be seen before the transmit area is cleared.
class Watch : public platform::TimeListener {
  public:
    struct Shot {
        std::string cells;  // 25 rows of 160 bytes: character, attribute
        int border;
    };

    void attach() {
        shots.clear();
        inner_ = platform::machine().world;
        platform::machine().world = this;
        take();
    }
    // Station time goes on unwatched (for long texts).
    void detach() { platform::machine().world = inner_; }
    void time_passed(int64_t now_us) override {
        if (inner_) inner_->time_passed(now_us);
        take();
    }
    int64_t next_event(int64_t now_us) override {
        return inner_ ? inner_->next_event(now_us) : INT64_MAX;
    }

    static std::string text(const Shot& s, int row, int col, int n) {
        std::string out;
        for (int c = col; c < col + n; ++c) out += s.cells[size_t(row * 160 + c * 2)];
        return out;
    }
    static int attr(const Shot& s, int row, int col) {
        return uint8_t(s.cells[size_t(row * 160 + col * 2 + 1)]);
    }
    // The prompt box's text was on the screen at some moment.
    bool prompted(const std::string& prompt) const {
        for (const Shot& s : shots)
            if (text(s, 20, 23, int(prompt.size())) == prompt) return true;
        return false;
    }

    std::vector<Shot> shots;

  private:
    void take() {
        const platform::Screen& screen = platform::machine().screen;
        std::string cells(reinterpret_cast<const char*>(screen.memory()), 25 * 160);
        if (shots.empty() || shots.back().cells != cells || shots.back().border != screen.border())
            shots.push_back({std::move(cells), screen.border()});
    }

    platform::TimeListener* inner_ = nullptr;
};

const std::string kCallPrompt = "Введите ПОЗЫВНОЙ корреспондента";
const std::string kNamePrompt = "Введите ИМЯ корреспондента и RST";

// The call texts with the station of the fixture: QQ2XYZ called by QQ1AB,
// name IVAN, report 599.
const std::string kWyzow = padded(" RYRYRYRY QQ2XYZ DE QQ1AB ", 33);
const std::string kWyzow1 =
    padded(" RYRYRY QQ2XYZ DE QQ1AB - HELLO DR OM - UR RST IS 599 599 ", 64);
const std::string kWyzow2 = padded(" RYRYRY QQ2XYZ DE QQ1AB - R OK DR IVAN", 48);
const std::string kWyhod = padded(" QQ2XYZ DE QQ1AB PSE K ", 25);
const std::string kWyhod2 = padded(" QQ2XYZ DE QQ1AB k", 20);

struct TransmitActions : ::testing::Test {
    std::unique_ptr<test::SimMachine> sim;
    Watch watch;

    void SetUp() override { start(); }

    // A fresh machine with the terminal's screen areas, the lines in the
    // receive state, and every prepared text in place.
    void start(const std::string& scenario = "") {
        sim.reset();
        sim = std::make_unique<test::SimMachine>(scenario);
        test::fresh_station();
        std::strcpy(my_call, "QQ1AB");
        std::strcpy(qso.call_sign, "QQ2XYZ");
        std::strcpy(qso.name_k, "IVAN");
        std::strcpy(qso.rst_sent, "599");
        const char* files[][2] = {
            {"cq.msg", "CQ CQ"},   {"qrz.msg", "QRZ QRZ"}, {"eqp.msg", "RIG 5W"},
            {"my_name.msg", "OP"}, {"konec.msg", "TU 73"}, {"f5.msg", "F FIVE"},
            {"f6.msg", "F SIX"},   {"f7.msg", "F SEVEN"},  {"f8.msg", "F EIGHT"},
            {"f9.msg", "F NINE"},
        };
        for (auto& f : files) sim->write_file(f[0], f[1]);
        cls_tx();
        wind_zw(0x5B, 24, 1, 24, 78);
        write_string(24, 1, 0x5B, "key hints");
        write_video(2, 31, tr(Text::receiving), 0x0F);
        ust_dtr();
        watch.attach();
    }

    platform::Screen& screen() { return sim->m().screen; }
    Trace trace() { return sim->trace(); }
    std::string row(int r) { return sim->row(r); }
    bool area_cleared() {
        for (int r = 18; r <= 23; ++r)
            for (int c = 0; c < 80; ++c)
                if (screen().char_at(r, c) != ' ' || screen().attr_at(r, c) != 0x1E) return false;
        return true;
    }
    bool back_to_receive() {
        return row(2).substr(31, 21) == tr(Text::receiving) && screen().attr_at(2, 31) == 0x0F &&
               screen().border() == 0;
    }
};

bool all_zero(const char* buf, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (buf[i]) return false;
    return true;
}

struct CallTextCase {
    const char* name;
    void (*op)();
    const char* call;
    const char* own;
    const char* rst;
    std::string expected;
};

TEST_F(TransmitActions, CallTextsSendTheirFixedNumberOfCharacters) {
    const CallTextCase cases[] = {
        {"wyzow", wyzow, "QQ2XYZ", "QQ1AB", "599", kWyzow},
        {"wyzow1", wyzow1, "QQ2XYZ", "QQ1AB", "599", kWyzow1},
        {"wyzow2", wyzow2, "QQ2XYZ", "QQ1AB", "599", kWyzow2},
        {"wyhod", wyhod, "QQ2XYZ", "QQ1AB", "599", kWyhod},
        {"wyhod2", wyhod2, "QQ2XYZ", "QQ1AB", "599", kWyhod2},
        // The longest values: the text stays within its count.
        {"wyzow1 long", wyzow1, "QQ2XYZAB", "QQ1ABC", "5NN9",
         padded(" RYRYRY QQ2XYZAB DE QQ1ABC - HELLO DR OM - UR RST IS 5NN9 5NN9 ", 64)},
        // Longer than its count: cut.
        {"alt_f4 long", alt_f4, "QQ2XYZAB", "QQ1ABC", "599",
         " QQ2XYZAB QQ2XYZAB DE QQ1ABC QQ1ABC QQ1ABC PS"},
        {"alt_f4", alt_f4, "QQ2XYZ", "QQ1AB", "599",
         padded(" QQ2XYZ QQ2XYZ DE QQ1AB QQ1AB QQ1AB PSE K", 45)},
    };
    for (const CallTextCase& c : cases) {
        start();
        std::strcpy(qso.call_sign, c.call);
        std::strcpy(my_call, c.own);
        std::strcpy(qso.rst_sent, c.rst);
        c.op();
        EXPECT_EQ(sent(trace()), c.expected) << c.name;
        EXPECT_TRUE(all_zero(buf0, sizeof buf0)) << c.name;
        EXPECT_TRUE(area_cleared()) << c.name;
    }
}

TEST_F(TransmitActions, TheCallTextWithSixAndFiveCharacterCallsignsEndsInSevenBlanks) {
    wyzow();
    const std::string s = sent(trace());
    EXPECT_EQ(s.size(), 33u);
    EXPECT_EQ(s.substr(0, 26), " RYRYRYRY QQ2XYZ DE QQ1AB ");
    EXPECT_EQ(s.substr(26), std::string(7, ' '));
}

TEST_F(TransmitActions, EachCharacterTurnsToTheEchoColourAsItGoesOut) {
    wyzow();
    // The last frame: every character sent so far is light magenta, the
    // cell after the count is still the area's own colour.
    const Watch::Shot& last = watch.shots.back();
    EXPECT_EQ(Watch::text(last, 18, 1, 33), kWyzow);
    for (int c = 1; c <= 33; ++c) EXPECT_EQ(Watch::attr(last, 18, c), 0x1D) << c;
    EXPECT_EQ(Watch::attr(last, 18, 34), 0x1E);
    EXPECT_EQ(Watch::attr(last, 18, 0), 0x1E);
    // Halfway, the rest of the text waits in yellow.
    bool halfway = false;
    for (const Watch::Shot& s : watch.shots)
        if (Watch::attr(s, 18, 10) == 0x1D && Watch::attr(s, 18, 11) == 0x1E &&
            Watch::text(s, 18, 1, 26) == kWyzow.substr(0, 26))
            halfway = true;
    EXPECT_TRUE(halfway);
    EXPECT_TRUE(area_cleared());
    EXPECT_EQ(screen().cursor_row(), 23);
    EXPECT_EQ(screen().cursor_col(), 0);
}

struct MissingCase {
    const char* name;
    void (*op)();
    const char* call;
    const char* name_k;
    bool asks_call, asks_name;
};

TEST_F(TransmitActions, CallTextsAskForWhatIsMissingAndSendNothing) {
    const MissingCase cases[] = {
        {"wyzow", wyzow, "", "IVAN", true, false},
        {"wyzow1", wyzow1, "", "IVAN", true, false},
        {"wyhod", wyhod, "", "IVAN", true, false},
        {"wyhod2", wyhod2, "", "IVAN", true, false},
        {"wyzow2 without a callsign", wyzow2, "", "IVAN", true, false},
        {"wyzow2 without a name", wyzow2, "QQ2XYZ", "", false, true},
        {"wyzow2 without either", wyzow2, "", "", true, true},
        // Alt-F4 does not even key the transmitter.
        {"alt_f4", alt_f4, "", "IVAN", true, false},
    };
    for (const MissingCase& c : cases) {
        start();
        std::strcpy(qso.call_sign, c.call);
        std::strcpy(qso.name_k, c.name_k);
        c.op();
        EXPECT_EQ(values(trace()), (std::vector<int>{1})) << c.name;
        EXPECT_EQ(watch.prompted(kCallPrompt), c.asks_call) << c.name;
        EXPECT_EQ(watch.prompted(kNamePrompt), c.asks_name) << c.name;
        // One second for each prompt.
        EXPECT_EQ(sim->timing().now_us(), (int(c.asks_call) + int(c.asks_name)) * 1000000)
            << c.name;
        EXPECT_EQ(screen().cursor_row(), 18) << c.name;
        EXPECT_EQ(screen().cursor_col(), 1) << c.name;
        EXPECT_EQ(screen().border(), 0) << c.name;
    }
}

struct ActionCase {
    const char* name;
    void (*op)();
    std::string expected;
};

TEST_F(TransmitActions, PreparedTextsGoOutBetweenTheirCallTexts) {
    const ActionCase cases[] = {
        {"alt_f2", alt_f2, "CQ CQ"},
        {"alt_f3", alt_f3, "QRZ QRZ"},
        {"alt_f5", alt_f5, kWyzow1 + "OP" + kWyhod},
        {"alt_f6", alt_f6, kWyzow2 + "RIG 5W" + kWyhod},
        {"alt_f7", alt_f7, kWyzow2 + "TU 73" + kWyhod2},
        {"ct_f5", ct_f5, kWyzow + "F FIVE" + kWyhod2},
        {"ct_f6", ct_f6, kWyzow + "F SIX" + kWyhod2},
        {"ct_f7", ct_f7, kWyzow + "F SEVEN" + kWyhod2},
        {"ct_f8", ct_f8, kWyzow + "F EIGHT" + kWyhod2},
        {"ct_f9", ct_f9, kWyzow + "F NINE" + kWyhod2},
    };
    for (const ActionCase& c : cases) {
        start();
        c.op();
        const Trace t = trace();
        EXPECT_EQ(sent(t), c.expected) << c.name;
        ASSERT_GE(t.size(), 3u) << c.name;
        // Keyed at mark, so that the first start bit stands out.
        EXPECT_EQ(t[1].second, 3) << c.name;
        EXPECT_EQ(t.back().second, 0) << c.name;
        EXPECT_TRUE(back_to_receive()) << c.name;
        EXPECT_TRUE(area_cleared()) << c.name;
        EXPECT_TRUE(all_zero(buf1, sizeof buf1)) << c.name;
        EXPECT_TRUE(all_zero(buf0, sizeof buf0)) << c.name;
        // While it was on the air: the transmit indicator and a cyan border.
        bool transmitting = false;
        for (const Watch::Shot& s : watch.shots)
            if (Watch::text(s, 2, 31, 21) == tr(Text::transmitting) && s.border == 3)
                transmitting = true;
        EXPECT_TRUE(transmitting) << c.name;
    }
}

TEST_F(TransmitActions, GeneralCallKeysBothLinesWithReversedPolarity) {
    rew_per = 0;
    alt_f2();
    const Trace t = trace();
    EXPECT_EQ(t[1].second, 3);
    EXPECT_EQ(sent(t, true), "CQ CQ");
    EXPECT_EQ(t.back().second, 0);
}

struct EarlyEndCase {
    const char* name;
    void (*op)();
    const char* call;
    const char* name_k;
    std::vector<int> values;  // of the trace
    std::string expected;
    std::string prompt;
};

TEST_F(TransmitActions, ActionsWithoutTheirValuesEndEarlyAndStillRelease) {
    const EarlyEndCase cases[] = {
        {"alt_f5 without a callsign", alt_f5, "", "IVAN", {1, 3, 0}, "", kCallPrompt},
        {"alt_f6 without a name", alt_f6, "QQ2XYZ", "", {1, 3, 0}, "", kNamePrompt},
        {"ct_f5 without a callsign", ct_f5, "", "IVAN", {1, 3, 0}, "", kCallPrompt},
        {"alt_f7 without a callsign", alt_f7, "", "IVAN", {1, 3, 0}, "", kCallPrompt},
    };
    for (const EarlyEndCase& c : cases) {
        start();
        std::strcpy(qso.call_sign, c.call);
        std::strcpy(qso.name_k, c.name_k);
        c.op();
        EXPECT_EQ(values(trace()), c.values) << c.name;
        EXPECT_TRUE(watch.prompted(c.prompt)) << c.name;
        // Keyed all through the prompt's second.
        EXPECT_EQ(trace().back().first, 1000.0) << c.name;
        EXPECT_TRUE(back_to_receive()) << c.name;
    }
}

TEST_F(TransmitActions, ClosingTextWithoutANameOnlySkipsTheReply) {
    qso.name_k[0] = 0;
    alt_f7();
    EXPECT_TRUE(watch.prompted(kNamePrompt));
    EXPECT_EQ(sent(trace()), "TU 73" + kWyhod2);
    EXPECT_EQ(trace().back().second, 0);
}

TEST_F(TransmitActions, APreparedTextIsCutAt400Characters) {
    struct Case {
        size_t length;
        size_t stored;
    };
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{399, 399}, Case{400, 400}, Case{450, 400}}) {
        start();
        sim->write_file("cq.msg", std::string(c.length, 'E'));
        copy_buf(6);
        size_t stored = 0;
        while (stored < sizeof buf1 && buf1[stored] == 'E') ++stored;
        EXPECT_EQ(stored, c.stored) << c.length;
        EXPECT_TRUE(all_zero(buf1 + stored, sizeof buf1 - stored)) << c.length;
    }
    start();
    sim->write_file("cq.msg", std::string(450, 'E'));
    alt_f2();
    EXPECT_EQ(sent(trace()), std::string(400, 'E'));
}

TEST_F(TransmitActions, ASevenLineTextScrollsTheAreaOnceAndNeverTouchesRow24) {
    sim->write_file("qrz.msg", "L1\nL2\nL3\nL4\nL5\nL6\nL7");
    const std::string hints = row(24);
    copy_buf(5);
    co_buf(18, 1, 400, 1, 0x1E);
    // Shown: the first line has scrolled away, each line end shows as its
    // glyph at the start of its new row.
    for (int r = 18; r <= 23; ++r) {
        EXPECT_EQ(row(r).substr(0, 3), "\nL" + std::to_string(r - 16)) << r;
        EXPECT_EQ(screen().attr_at(r, 1), 0x1E) << r;
    }
    start();
    sim->write_file("qrz.msg", "L1\nL2\nL3\nL4\nL5\nL6\nL7");
    alt_f3();
    EXPECT_EQ(sent(trace()), "L1\nL2\nL3\nL4\nL5\nL6\nL7");
    bool first_line_over_shown_text = false;
    for (const Watch::Shot& s : watch.shots) {
        EXPECT_EQ(Watch::text(s, 24, 0, 80), hints);
        if (Watch::text(s, 18, 0, 3) == "\nL1" && Watch::attr(s, 18, 1) == 0x1D)
            first_line_over_shown_text = true;
    }
    EXPECT_TRUE(first_line_over_shown_text);
    const Watch::Shot& last = watch.shots.back();
    for (int r = 18; r <= 23; ++r) {
        EXPECT_EQ(Watch::text(last, r, 0, 3), "\nL" + std::to_string(r - 16)) << r;
        EXPECT_EQ(Watch::attr(last, r, 2), 0x1D) << r;
    }
    EXPECT_EQ(row(24), hints);
}

TEST_F(TransmitActions, ALongTextRunsOnOverTheRowsAndScrollsAtTheBottomRow) {
    // Rows 18 to 22 take columns 1 to 79; the text is cut at 400, five
    // characters into row 23.
    sim->write_file("qrz.msg", std::string(79 * 5 + 78, 'E'));
    copy_buf(5);
    co_buf(18, 1, 400, 1, 0x1E);
    EXPECT_EQ(row(18).substr(1), std::string(79, 'E'));
    EXPECT_EQ(row(19)[0], ' ');
    EXPECT_EQ(row(23).substr(0, 7), " EEEEE ");

    // Row 23 takes columns 1 to 78 only: the next character scrolls.
    cls_tx();
    sim->write_file("qrz.msg", std::string("\n\n\n\n\n").append(78, 'E').append("X"));
    copy_buf(5);
    co_buf(18, 1, 400, 1, 0x1E);
    EXPECT_EQ(row(22), std::string("\n").append(78, 'E').append(" "));
    EXPECT_EQ(row(23).substr(0, 3), " X ");
    EXPECT_EQ(row(18).substr(0, 2), "\n ");
}

struct KeyDuringSendCase {
    const char* key;
    std::string expected;
};

TEST_F(TransmitActions, OnlyEscStopsAPreparedTextWhileItIsSent) {
    const KeyDuringSendCase cases[] = {
        {"\"X\"", "QRZ QRZ"},
        {"F5", "QRZ QRZ"},
        // During the second frame: the third character is shown, not sent.
        {"Esc", "QR"},
    };
    for (const KeyDuringSendCase& c : cases) {
        start(std::string("at 0.2 key ") + c.key + "\n" + kEnd);
        alt_f3();
        EXPECT_EQ(sent(trace()), c.expected) << c.key;
        EXPECT_TRUE(area_cleared()) << c.key;
        EXPECT_TRUE(back_to_receive()) << c.key;
        EXPECT_EQ(trace().back().second, 0) << c.key;
    }
}

TEST_F(TransmitActions, EscDuringAPreparedTextStillSendsTheSignOff) {
    // The call text is on the air for almost ten seconds (each blank costs
    // a change to figures and back), the prepared text for seven more.
    start("at 12 key Esc\n" + kEnd);
    sim->write_file("f5.msg", std::string(40, 'E'));
    ct_f5();
    const std::string s = sent(trace());
    ASSERT_GT(s.size(), kWyzow.size() + kWyhod2.size());
    EXPECT_EQ(s.substr(0, kWyzow.size()), kWyzow);
    EXPECT_EQ(s.substr(s.size() - kWyhod2.size()), kWyhod2);
    const std::string middle = s.substr(kWyzow.size(), s.size() - kWyzow.size() - kWyhod2.size());
    EXPECT_EQ(middle, std::string(middle.size(), 'E'));
    EXPECT_LT(middle.size(), 40u);
}

TEST_F(TransmitActions, TheSpeakerIsSilentAfterTheSignOff) {
    flag_zw = 1;
    ct_f5();
    EXPECT_EQ(sim->timing().current_tone(), 0u);
    EXPECT_EQ(sent(trace()), kWyzow + "F FIVE" + kWyhod2);
}

struct MissingFileCase {
    void (*op)();
    const char* file;
};

TEST_F(TransmitActions, AMissingPreparedTextReleasesTheLinesAndEndsAfterEnter) {
    const MissingFileCase cases[] = {
        {alt_f2, "cq.msg"},    {alt_f3, "qrz.msg"}, {alt_f5, "my_name.msg"}, {alt_f6, "eqp.msg"},
        {alt_f7, "konec.msg"}, {ct_f5, "f5.msg"},   {ct_f6, "f6.msg"},       {ct_f7, "f7.msg"},
        {ct_f8, "f8.msg"},     {ct_f9, "f9.msg"},
    };
    for (const MissingFileCase& c : cases) {
        start("at 50 key \"X\"\nat 60 key Enter\n" + kEnd);
        std::remove(c.file);
        flag_zw = 1;
        EXPECT_EQ(test::exit_status_of(c.op), 0) << c.file;
        EXPECT_EQ(sim->timing().now_us(), 60000000) << c.file;
        // Released before the wait for Enter, not only by the way out.
        const Trace t = trace();
        bool released_early = false;
        for (auto [ms, value] : t)
            if (value == 0 && ms < 50000) released_early = true;
        EXPECT_TRUE(released_early) << c.file;
        const std::string message = std::string("Невозможно открыть файл ") + c.file;
        bool shown = false;
        for (int r = 0; r < 25; ++r)
            if (row(r).find(message) != std::string::npos) shown = true;
        EXPECT_TRUE(shown) << c.file;
    }
}

struct TypedCase {
    const char* name;
    std::string scenario;
    std::string expected;
};

TEST_F(TransmitActions, KeyboardWordsGoOutEachWithItsOneSpace) {
    // The reply text takes about nine seconds; each word is typed after the
    // one before has gone out.
    const std::string word = std::string(100, 'E') + " ";
    const TypedCase cases[] = {
        {"two words", typing("AB ", 20) + typing("CD ", 30) + typing("\r", 40),
         kWyzow2 + "AB " + "CD " + kWyhod2},
        // The rest after the last space stays under the sign-off, which
        // sends those of its cells beyond its own text.
        {"a tail", typing("AB ", 20) + typing("CDEFGHIJKLMNOPQRSTUVWXYZ\r", 30),
         kWyzow2 + "AB " + " QQ2XYZ DE QQ1AB kUV"},
        // A word stops at the end of row 18, keeping its last cell for the space.
        {"a long word", typing(word, 20) + typing("\r", 60),
         kWyzow2 + std::string(78, 'E') + " " + kWyhod2},
    };
    for (const TypedCase& c : cases) {
        start(c.scenario + kEnd);
        alt_f8();
        EXPECT_EQ(sent(trace()), c.expected) << c.name;
        EXPECT_EQ(trace()[1].second, 3) << c.name;
        EXPECT_EQ(trace().back().second, 0) << c.name;
        EXPECT_TRUE(back_to_receive()) << c.name;
        EXPECT_TRUE(all_zero(buf0, sizeof buf0)) << c.name;
        for (const Watch::Shot& s : watch.shots)
            EXPECT_EQ(Watch::text(s, 19, 0, 80).find('E'), std::string::npos) << c.name;
    }
}

TEST_F(TransmitActions, ATypedLineGoesOutWithTheCellOfItsEnter) {
    const TypedCase cases[] = {
        {"a line", typing("HELLO\r", 0), "HELLO "},
        // After a Tab typing starts again at column 1 and the count goes on;
        // the Tab's own cell sends nothing.
        {"a tab", typing("ABCDE\tXY\r", 0), "XYCDE   "},
        // A line stops at the end of row 18.
        {"a long line", typing(std::string(100, 'E') + "\r", 0), std::string(79, 'E')},
        {"tabs past the row", typing(std::string(20, '\t') + std::string(70, 'E') + "\r", 0),
         std::string(59, 'E') + std::string(20, ' ')},
    };
    for (const TypedCase& c : cases) {
        start(c.scenario + kEnd);
        alt_f9();
        const Trace t = trace();
        EXPECT_EQ(sent(t), c.expected) << c.name;
        EXPECT_EQ(t[1].second, 3) << c.name;
        // Back to the receive state, DTR only.
        EXPECT_EQ(t.back().second, 1) << c.name;
        EXPECT_EQ(t[t.size() - 2].second, 0) << c.name;
        EXPECT_TRUE(back_to_receive()) << c.name;
        EXPECT_TRUE(all_zero(buf2, sizeof buf2)) << c.name;
        EXPECT_EQ(xx, 18) << c.name;
        EXPECT_EQ(yy, 1) << c.name;
        for (const Watch::Shot& s : watch.shots)
            EXPECT_EQ(Watch::text(s, 19, 0, 80).find('E'), std::string::npos) << c.name;
    }
}

TEST_F(TransmitActions, ALineEndInATypedLineGoesOnAtTheBottomRow) {
    start(typing("AB\nCD\r", 0) + kEnd);
    alt_f9();
    EXPECT_EQ(sent(trace()), "AB\nCD ");
    const Watch::Shot& last = watch.shots.back();
    EXPECT_EQ(Watch::text(last, 18, 1, 2), "AB");
    EXPECT_EQ(Watch::text(last, 23, 1, 4), "\nCD ");
    EXPECT_EQ(Watch::attr(last, 23, 3), 0x1D);
    EXPECT_EQ(Watch::text(last, 19, 0, 4), "    ");
}

TEST_F(TransmitActions, EscAtTheKeyboardEndsTheProgramWithTheLinesOff) {
    struct Case {
        const char* name;
        void (*op)();
        std::string scenario;
    };
    const Case cases[] = {
        {"alt_f8", alt_f8, typing("AB\x1b", 20)},
        {"alt_f9", alt_f9, typing("AB\x1b", 0)},
    };
    for (const Case& c : cases) {
        start(c.scenario + kEnd);
        flag_zw = 1;
        EXPECT_EQ(test::exit_status_of(c.op), 0) << c.name;
        EXPECT_EQ(sim->line().control(), 0) << c.name;
        EXPECT_EQ(sim->timing().current_tone(), 0u) << c.name;
        EXPECT_EQ(row(18).substr(1, 2), "AB") << c.name;
    }
}

TEST_F(TransmitActions, AFileRunsAlongTheBottomRow) {
    start(typing("LETTER.TXT\r", 1.5) + kEnd);
    sim->write_file("LETTER.TXT", "AB\nCD\n");
    alt_f10();
    const Trace t = trace();
    EXPECT_EQ(sent(t), "AB\nCD\n");
    EXPECT_EQ(t[1].second, 3);
    EXPECT_EQ(t.back().second, 0);
    EXPECT_TRUE(watch.prompted("    Введите ИМЯ файла"));
    // The last frame: each line end scrolled the area and the text went on
    // at row 23, column 1, in the area's own colour.
    const Watch::Shot& last = watch.shots.back();
    EXPECT_EQ(Watch::text(last, 21, 1, 2), "AB");
    EXPECT_EQ(Watch::text(last, 22, 1, 3), "\nCD");
    EXPECT_EQ(Watch::text(last, 23, 1, 1), "\n");
    EXPECT_EQ(Watch::attr(last, 22, 2), 0x1E);
    EXPECT_TRUE(back_to_receive());
    EXPECT_TRUE(area_cleared());
    EXPECT_TRUE(all_zero(buf2, sizeof buf2));
}

TEST_F(TransmitActions, AFileIsCutAt4000Characters) {
    start(typing("BIG.TXT\r", 1.5) + kEnd);
    sim->write_file("BIG.TXT", std::string(4100, 'E'));
    watch.detach();
    alt_f10();
    EXPECT_EQ(sent(trace()), std::string(4000, 'E'));
}

TEST_F(TransmitActions, AFileNameOfFourteenCharactersIsTheLongestTaken) {
    start(typing("ABCDEFGHIJ.TXT\r", 1.5) + kEnd);
    sim->write_file("ABCDEFGHIJ.TXT", "OK");
    alt_f10();
    EXPECT_EQ(sent(trace()), "OK");

    start(typing("ABCDEFGHIJK.TXT\r", 1.5) + kEnd);
    sim->write_file("ABCDEFGHIJK.TXT", "OK");
    alt_f10();
    EXPECT_EQ(values(trace()), (std::vector<int>{1}));
    EXPECT_TRUE(watch.prompted("Имя файла длиннее 14 символов"));
    EXPECT_TRUE(area_cleared());
    EXPECT_TRUE(back_to_receive());
}

TEST_F(TransmitActions, AFileThatCannotBeOpenedEndsTheProgramUnkeyed) {
    start(typing("NOFILE.TXT\r", 1.5) + "at 30 key Enter\n" + kEnd);
    EXPECT_EQ(test::exit_status_of(alt_f10), 0);
    EXPECT_EQ(sim->timing().now_us(), 30000000);
    EXPECT_EQ(values(trace()), (std::vector<int>{1, 0}));
    bool shown = false;
    for (int r = 18; r < 25; ++r)
        if (row(r).find("Невозможно открыть файл NOFILE.TXT") != std::string::npos) shown = true;
    EXPECT_TRUE(shown);
}

TEST_F(TransmitActions, APlaceholderInAPreparedTextIsSentAsItsText) {
    sim->write_file("cq.msg", "CQ DE %6 K");
    alt_f2();
    EXPECT_EQ(sent(trace()), "CQ DE  QQ1AB K");
}

// Alt-F10 in English: its prompt, its refusal of a long name and its end
// on a file that cannot be opened, each where the Russian one stands.
TEST_F(TransmitActions, InEnglishAltF10AsksAndRefusesInEnglish) {
    start(typing("ABCDEFGHIJK.TXT\r", 1.5) + kEnd);
    texts::state.language = texts::Language::en;
    alt_f10();
    EXPECT_TRUE(watch.prompted("    Enter FILE NAME"));
    EXPECT_TRUE(watch.prompted("File name over 14 characters: not sent"));
    EXPECT_EQ(values(trace()), (std::vector<int>{1}));

    start(typing("NOFILE.TXT\r", 1.5) + "at 30 key Enter\n" + kEnd);
    texts::state.language = texts::Language::en;
    EXPECT_EQ(test::exit_status_of(alt_f10), 0);
    EXPECT_EQ(values(trace()), (std::vector<int>{1, 0}));
    bool shown = false;
    for (int r = 18; r < 25; ++r)
        if (row(r).find("Cannot open the file NOFILE.TXT") != std::string::npos) shown = true;
    EXPECT_TRUE(shown);
}

}  // namespace
