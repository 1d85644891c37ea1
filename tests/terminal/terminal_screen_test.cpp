// The terminal's screen, pop-ups and help, on the simulated machine.
#include "terminal/terminal_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/screen_prims.h"
#include "common/texts.h"
#include "line/alphabet.h"
#include "line/settings.h"
#include "line/transmitter.h"
#include "logbook/logbook.h"
#include "platform/keyboard.h"
#include "platform/pc.h"
#include "support/fresh_station.h"
#include "support/sim_machine.h"
#include "terminal/terminal_config.h"
#include "terminal/terminal_loop.h"

namespace {

// Compares the simulated machine's screen memory, cell by cell, with the layouts, colours and
// texts that the terminal's drawing routines leave there. A typical test fills the screen with a
// pattern or draws it with zastawka2, calls one routine and compares copies of the memory taken
// before and after. A pop-up has already put the old cells back when it returns, so ScreenAtWait
// hooks into station time and copies the screen while the box is up. Several tests share the table
// from popup_cases. The language, the key queue and the station's settings are shared state, so
// they must be set before the routine runs.
constexpr size_t kScreenBytes = platform::kRows * platform::kRowBytes;

// The screen as it is the first time station time passes: while a pop-up
// waits for its time or its key; the key is typed then.
class ScreenAtWait : public platform::TimeListener {
  public:
    // The previous listener is saved in inner_ before this object takes its place, and the
    // destructor puts it back. Listeners must therefore be destroyed in the reverse order of their
    // creation, and the machine must outlive them.
    ScreenAtWait(platform::Machine& m, uint16_t key) : m_(m), inner_(m.world), key_(key) {
        m_.world = this;
    }
    ~ScreenAtWait() override { m_.world = inner_; }
    void time_passed(int64_t now_us) override {
        // The copy comes first: the key pushed next, or the inner listener's own events, could end
        // the wait or change the picture. Later calls only pass the time on, so one key is typed
        // for each object.
        if (!taken_) {
            taken_ = true;
            std::memcpy(cells_, m_.screen.memory(), kScreenBytes);
            m_.keyboard.push(key_);
        }
        if (inner_) inner_->time_passed(now_us);
    }
    int64_t next_event(int64_t now_us) override {
        // INT64_MAX stands for no event at all. This class announces none of its own, since it
        // just reacts to time that passes anyway.
        return inner_ ? inner_->next_event(now_us) : INT64_MAX;
    }
    bool taken() const { return taken_; }
    // A cell is two bytes, the character and then its attribute. With rows of 160 bytes, row 2,
    // column 31 has its character at 2 * 160 + 62 = 382 and its attribute at 383.
    uint8_t char_at(int r, int c) const { return cells_[r * platform::kRowBytes + c * 2]; }
    uint8_t attr_at(int r, int c) const { return cells_[r * platform::kRowBytes + c * 2 + 1]; }
    std::string text(int r, int c, size_t n) const {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += char(char_at(r, c + int(i)));
        return s;
    }

  private:
    platform::Machine& m_;
    platform::TimeListener* inner_;
    uint16_t key_;  // typed once the screen is taken
    bool taken_ = false;
    // Not initialised: the contents mean something only once taken() is true, so a test asserts
    // that before it reads a cell.
    uint8_t cells_[kScreenBytes];
};

struct TerminalScreen : ::testing::Test {
    test::SimMachine sim;
    platform::Screen& screen() { return sim.m().screen; }

    // The contact, the settings and the language are globals that outlive the machine in sim, so
    // they are reset before every test.
    void SetUp() override { test::fresh_station(); }

    // Every cell different from its neighbours, in many colours.
    void fill_pattern() {
        // The characters differ by 1 from column to column and by 3 from row to row, so a block
        // put back one cell off shows up. The mask keeps the attribute within seven bits. The
        // pattern depends on nothing but the position, so two calls give identical screens.
        for (int r = 0; r < platform::kRows; ++r)
            for (int c = 0; c < platform::kCols; ++c)
                write_char(r, c, 'A' + (r * 3 + c) % 26, (r * 11 + c * 5) & 0x7F);
    }
    std::vector<uint8_t> cells() {
        // A copy rather than a view, so that it keeps the old state while the routine under test
        // draws.
        return std::vector<uint8_t>(screen().memory(), screen().memory() + kScreenBytes);
    }
    std::string text(int r, int c, size_t n) { return sim.row(r).substr(c, n); }
    // Simulated station time, not the clock of the computer running the tests, so waits can be
    // compared exactly.
    double seconds() { return sim.timing().now_us() / 1e6; }
};

// The attribute every cell of the terminal screen has once it is drawn.
int expected_attr(int r, int c) {
    // The three status rows share one column map, with two exceptions: columns 39-42 of row 0 and
    // columns 31-51 of row 2, the 21 cells of the receive or transmit indicator. So (2, 31) gives
    // 0x0F, while (1, 31) falls through to 0x07.
    if (r <= 2) {
        if (c <= 7 || (c >= 56 && c <= 63)) return 0x6E;
        if ((c >= 8 && c <= 25) || c >= 64) return 0x5A;
        if (r == 0 && c >= 39 && c <= 42) return 0x0C;
        if (r == 2 && c >= 31 && c <= 51) return 0x0F;
        return 0x07;
    }
    if (r <= 16) return 0x1D;
    if (r == 17) return 0x5A;
    if (r <= 23) return 0x1E;
    // The hint row leaves its two end cells, columns 0 and 79, in the plain colour.
    return c == 0 || c == 79 ? 0x07 : 0x5B;
}

// A contact being worked and the line's tone, for the screen to show.
void fill_contact() {
    // zastawka2 reads these globals while it paints, so this must run before it. A later change to
    // them does not reach the screen by itself.
    std::strcpy(qso.call_sign, "UA3ABC");
    std::strcpy(qso.name_k, "IVAN");
    std::strcpy(qso.qth, "MOSCOW");
    std::strcpy(qso.rst_sent, "599");
    std::strcpy(temper, "+12");
    ton = 1300;
}

TEST_F(TerminalScreen, ZastawkaPaintsEveryCellWithTheAttributeOfTheMap) {
    // The pattern gives cells attributes of their own beforehand, so a cell that zastawka2 skips
    // is likely to keep a wrong one and be reported.
    fill_pattern();
    zastawka2();
    for (int r = 0; r < platform::kRows; ++r)
        for (int c = 0; c < platform::kCols; ++c)
            ASSERT_EQ(screen().attr_at(r, c), expected_attr(r, c)) << r << "," << c;
}

TEST_F(TerminalScreen, ZastawkaWritesLabelsIndicatorsAndCurrentValues) {
    fill_contact();
    skorost = 5;
    zastawka2();
    // This local type hides the global Text, which is why the table below has to write ::Text for
    // the text identifiers.
    struct Text {
        int row, col;
        std::string text;
    };
    const Text texts[] = {
        {0, 3, "CALL:"},
        {1, 3, "NAME:"},
        {2, 4, "QTH:"},
        {0, 60, "RST:"},
        {1, 56, "темпер.:"},
        {2, 56, "скорость"},
        {0, 39, "RTTY"},
        {2, 31, tr(::Text::receiving)},
        {24, 1, tr(::Text::key_hints)},
        {1, 74, "1300Гц"},
        {2, 65, "100 "},
        {0, 9, "UA3ABC "},
        {1, 9, "IVAN "},
        {2, 9, "MOSCOW "},
        {0, 65, "599 "},
        {1, 65, "+12 "},
    };
    // The size of the string is used as the number of cells, which works because one byte of a
    // text fills one cell, Cyrillic letters included. The blank at the end of a value such as "100
    // " checks the cell after it too.
    for (const auto& t : texts) EXPECT_EQ(text(t.row, t.col, t.text.size()), t.text) << t.row;
}

// The English screen: every cell has the colour it has in Russian, and the
// English texts stand where the Russian ones stand, not a cell further;
// every other cell is the same in both languages.
TEST_F(TerminalScreen, InEnglishTheScreenKeepsEveryTextInItsPlace) {
    fill_contact();
    fill_pattern();
    zastawka2();
    const std::vector<uint8_t> russian = cells();
    texts::state.language = texts::Language::en;
    // The same pattern goes under both drawings, so a cell painted in one language and skipped in
    // the other comes out different.
    fill_pattern();
    zastawka2();
    struct Place {
        int row, col;
        std::string text;  // the English text there; its cells may differ from the Russian
    };
    const Place places[] = {
        {1, 56, "   TEMP:"},
        {2, 56, "  SPEED:"},
        {2, 31, "* * *  RECEIVE * * * "},
        {1, 74, "1300Hz"},
        {24, 1, " <Alt-X>-exit;  <Alt-Fn>-texts;  <Home>-transmit;  <End>-receive;  <F1>-HELP"},
        {0, 3, "CALL:"},
        {1, 3, "NAME:"},
        {2, 4, "QTH:"},
        {0, 60, "RST:"},
    };
    // Marks the cells that are left out of the character comparison because their English text was
    // checked directly. It has one entry for each cell, not each byte: row 1, column 56 is entry
    // 136 here but byte 272 in the copies.
    std::vector<bool> translated(size_t(platform::kRows * platform::kCols), false);
    for (const Place& p : places) {
        EXPECT_EQ(text(p.row, p.col, p.text.size()), p.text) << p.row << "," << p.col;
        for (size_t i = 0; i < p.text.size(); ++i)
            translated[size_t(p.row * platform::kCols + p.col) + i] = true;
    }
    const std::vector<uint8_t> english = cells();
    for (int r = 0; r < platform::kRows; ++r)
        for (int c = 0; c < platform::kCols; ++c) {
            const size_t at = size_t(r) * platform::kRowBytes + size_t(c) * 2;
            // Colours are compared everywhere, even under the translated texts; characters only
            // outside them.
            ASSERT_EQ(english[at + 1], russian[at + 1]) << r << "," << c;
            if (!translated[size_t(r * platform::kCols + c)]) {
                ASSERT_EQ(english[at], russian[at]) << r << "," << c;
            }
        }
}

// The settings' indicators in English.
TEST_F(TerminalScreen, InEnglishTheIndicatorsSayTheirStateInTheirCells) {
    texts::state.language = texts::Language::en;
    zastawka2();
    struct Case {
        void (*change)();
        int row, col;
        const char* shown;
    };
    const Case cases[] = {
        {rus_lat, 0, 77, "CYR"},   {rus_lat, 0, 77, "LAT"},      {rewers_pr, 2, 26, "rev"},
        {rewers_pr, 2, 26, "nor"}, {rewers_pered, 2, 53, "rev"}, {izm_ton1, 1, 74, "1100Hz"},
    };
    // The order of the rows matters, because each change starts from the state the one before
    // left: the first rus_lat shows CYR and the second LAT, and rewers_pr likewise goes to rev and
    // back to nor.
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(text(c.row, c.col, std::strlen(c.shown)), c.shown);
    }
}

TEST_F(TerminalScreen, ZastawkaLeavesTheSwitchIndicatorsBlankUntilTheyChange) {
    zastawka2();
    rus_lat();
    rewers_pr();
    rewers_pered();
    perek_zw();
    // Makes sure that an indicator was really showing; otherwise the blanks expected after the
    // second zastawka2 would prove nothing.
    ASSERT_NE(text(0, 77, 3), "   ");
    zastawka2();
    EXPECT_EQ(text(0, 77, 3), "   ");
    EXPECT_EQ(text(2, 26, 3), "   ");
    EXPECT_EQ(text(2, 53, 3), "   ");
    EXPECT_EQ(text(2, 78, 1), " ");
}

struct PopupCase {
    const char* name;
    std::function<void()> show;
    // Both ends are inclusive. A help box has its top frame one row above the first line and its
    // bottom frame one row below the last: 11 lines from row 4 give frame rows 3 and 15.
    int top, left, bottom, right;  // the frame's rows and columns
    int text_row, text_col;
    const Text* lines;  // written one a row from text_row down
    int count;
    int wait_s;      // how long the box stays
    bool reads_key;  // it ends on a key rather than after its time
};

// PopupCase keeps a pointer to its lines, so a box with a single line needs a Text that outlives
// the returned vector. The help boxes point to their tables instead.
constexpr Text kExitQuestion = Text::exit_question;
constexpr Text kReminder = Text::log_reminder;

// The prompt calls tr inside its lambda, and lines holds identifiers rather than strings. The
// language is thus looked up when a box is shown or checked, so a test may switch it after this
// table has been built.
std::vector<PopupCase> popup_cases() {
    return {
        {"exit question", [] { err_wind(19, 10, 23, 69); }, 18, 9, 22, 69, 20, 30, &kExitQuestion,
         1, 0, true},
        {"help", [] { hlp_wind(11, 4, 10, 1); }, 3, 9, 15, 68, 4, 11, help1, 11, 10, false},
        {"information", [] { hlp2_wind(1); }, 3, 9, 15, 69, 4, 11, help2, 11, 10, false},
        {"hardware note", [] { hlp3_wind(1); }, 3, 9, 11, 69, 4, 11, help3, 7, 10, false},
        {"additional menu", [] { hlp4_wind(1); }, 3, 9, 15, 69, 4, 11, help4, 11, 10, false},
        {"prompt", [] { promt(tr(Text::log_reminder), 19, 10, 23, 69); }, 18, 9, 22, 69, 20, 23,
         &kReminder, 1, 1, false},
    };
}

// Each case once in Russian and once in English.
std::vector<std::pair<texts::Language, PopupCase>> in_both_languages(
    const std::vector<PopupCase>& cases) {
    // The six boxes give twelve entries, first all the Russian ones and then all the English ones.
    // The caller has to set the language from each pair.
    std::vector<std::pair<texts::Language, PopupCase>> both;
    for (texts::Language language : {texts::Language::ru, texts::Language::en})
        for (const PopupCase& c : cases) both.emplace_back(language, c);
    return both;
}

// In either language every row of a box stays inside its frame.
TEST_F(TerminalScreen, PopupsDrawTheirFramedBoxOverExactlyTheirRectangle) {
    for (const auto& [language, pc] : in_both_languages(popup_cases())) {
        SCOPED_TRACE(pc.name);
        texts::state.language = language;
        fill_pattern();
        const std::vector<uint8_t> before = cells();
        // Installed for this one box and removed at the end of the loop pass, also when an ASSERT
        // leaves the test early. Its key lets the exit question end.
        ScreenAtWait during(sim.m(), platform::character_key('n'));
        pc.show();
        ASSERT_TRUE(during.taken());
        for (int r = 0; r < platform::kRows; ++r)
            for (int c = 0; c < platform::kCols; ++c) {
                const bool inside = r >= pc.top && r <= pc.bottom && c >= pc.left && c <= pc.right;
                const size_t at = size_t(r) * platform::kRowBytes + size_t(c) * 2;
                // The whole rectangle, frame and inside, has one colour. Outside it, both bytes of
                // a cell must still be the pattern's, which catches a box or a line that runs one
                // cell too far.
                if (inside)
                    ASSERT_EQ(during.attr_at(r, c), 0x4A) << r << "," << c;
                else
                    ASSERT_TRUE(during.char_at(r, c) == before[at] &&
                                during.attr_at(r, c) == before[at + 1])
                        << r << "," << c;
            }
        EXPECT_EQ(during.char_at(pc.top, pc.left), 0xC9);
        EXPECT_EQ(during.char_at(pc.top, pc.right), 0xBB);
        EXPECT_EQ(during.char_at(pc.bottom, pc.left), 0xC8);
        EXPECT_EQ(during.char_at(pc.bottom, pc.right), 0xBC);
        // Every line of the content stays inside the frame.
        for (int r = pc.top + 1; r < pc.bottom; ++r) {
            EXPECT_EQ(during.char_at(r, pc.left), 0xBA) << r;
            EXPECT_EQ(during.char_at(r, pc.right), 0xBA) << r;
        }
        for (int i = 0; i < pc.count; ++i)
            EXPECT_EQ(during.text(pc.text_row + i, pc.text_col, std::strlen(tr(pc.lines[i]))),
                      tr(pc.lines[i]));
        // A timed box leaves the typed key in the queue. The English exit question would find it
        // there and end without waiting, so its picture would not be taken.
        sim.m().keyboard.clear();
    }
}

TEST_F(TerminalScreen, PopupsPutBackEveryCellAndWaitTheirTime) {
    for (const auto& pc : popup_cases()) {
        SCOPED_TRACE(pc.name);
        fill_pattern();
        const std::vector<uint8_t> before = cells();
        sim.m().keyboard.clear();
        // Typed before the box opens, so the exit question ends in zero time. The timed boxes must
        // ignore the key and run their full time.
        sim.m().keyboard.push(platform::character_key('n'));
        const double start = seconds();
        pc.show();
        EXPECT_EQ(cells(), before);
        EXPECT_DOUBLE_EQ(seconds() - start, pc.wait_s);
        // Keys pressed while a box is shown wait for the terminal loop.
        EXPECT_EQ(sim.m().keyboard.waiting(), !pc.reads_key);
    }
}

TEST_F(TerminalScreen, RestoredTransmitAreaKeepsItsColours) {
    zastawka2();
    // The 15 characters fill columns 0-14, and the boxes start at column 9, so they cover the
    // callsign and leave the rest visible. The single key queued below is for err_wind; promt ends
    // by time.
    write_string(20, 0, 0x1E, "CQ CQ DE UA3ABC");
    const std::vector<uint8_t> before = cells();
    sim.m().keyboard.push(platform::character_key('n'));
    err_wind(19, 10, 23, 69);
    promt(tr(Text::ask_callsign), 19, 10, 23, 69);
    EXPECT_EQ(cells(), before);
    EXPECT_EQ(screen().attr_at(20, 12), 0x1E);
}

TEST_F(TerminalScreen, PopupWithoutMemoryEndsWithStatusOneAndDrawsNothing) {
    for (const auto& pc : popup_cases()) {
        SCOPED_TRACE(pc.name);
        fill_pattern();
        const std::vector<uint8_t> before = cells();
        sim.m().keyboard.clear();
        sim.m().keyboard.push(platform::character_key('n'));
        // Memory is refused just for the one call. The key is queued beforehand so that an exit
        // question that did open would not wait for one.
        sim.m().system->set_heap_exhausted(true);
        EXPECT_EQ(test::exit_status_of(pc.show), 1);
        sim.m().system->set_heap_exhausted(false);
        EXPECT_EQ(cells(), before);
    }
}

TEST_F(TerminalScreen, ExitQuestionLeavesTheWholeKeyInChK) {
    struct Case {
        uint16_t key;
        int16_t ch_k;
    };
    // A plain key leaves its character code, so y and Y stay distinct. A key without a character
    // leaves 128 plus its scan code: F1 is 128 + 59 = 187 and Alt-X is 128 + 45 = 173.
    const Case cases[] = {
        {platform::character_key('y'), 'y'},  {platform::character_key('Y'), 'Y'},
        {platform::character_key(27), 27},    {platform::extended_key(platform::scan::kF1), 187},
        {platform::alt_letter_key('x'), 173},
    };
    for (const auto& c : cases) {
        sim.m().keyboard.push(c.key);
        err_wind(19, 10, 23, 69);
        EXPECT_EQ(ch_k, c.ch_k);
        EXPECT_FALSE(sim.m().keyboard.waiting()) << c.ch_k;
    }
}

TEST_F(TerminalScreen, HelpWindowRefusesABoxThatLeavesTheScreen) {
    struct Case {
        // Here x is the row of the first line and y a column: the frame spans rows x - 1 to x +
        // count and columns y - 1 to y + 58. With y = 20 it ends on column 78 and is shown; with y
        // = 21 it would need column 79 and is refused.
        int16_t count, x, y;
        bool shown;
    };
    const Case cases[] = {
        {11, 4, 10, true},    // rows 3-15, columns 9-68
        {21, 4, 10, false},   // would reach row 25
        {11, 11, 10, true},   // its frame on row 22
        {11, 12, 10, false},  // its frame on row 23, one below the limit
        {11, 4, 20, true},    // its frame on column 78
        {11, 4, 21, false},  {11, -1, 10, false}, {11, 4, -1, false}, {11, 25, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " lines at " << c.x << "," << c.y);
        // Drawn afresh for each case, which also wipes the message of a refusal before it.
        zastawka2();
        // The refusal is written at the cursor, so this fixes where the message is looked for
        // below.
        goto_xy(18, 1);
        const std::vector<uint8_t> before = cells();
        const double start = seconds();
        hlp_wind(c.count, c.x, c.y, 1);
        if (c.shown) {
            EXPECT_EQ(cells(), before);
            EXPECT_DOUBLE_EQ(seconds() - start, 10);
        } else {
            const std::string message = " выход за пределы экрана";
            EXPECT_EQ(text(18, 1, message.size()), message);
            // A refusal returns at once, without the ten seconds of a box.
            EXPECT_EQ(seconds(), start);
            std::vector<uint8_t> after = cells();
            // Puts the old characters back under the message in the copy. The attributes are left
            // alone, so the comparison also shows that the message kept the colours of its cells.
            for (size_t i = 0; i < message.size(); ++i)
                after[18 * platform::kRowBytes + (1 + i) * 2] =
                    before[18 * platform::kRowBytes + (1 + i) * 2];
            EXPECT_EQ(after, before);
        }
    }
}

TEST_F(TerminalScreen, HelpTablesHaveTheirFixedWidths) {
    // Lines start at column 11. A width of 56 ends on column 66, which leaves one blank before the
    // frame on column 68; a width of 57 ends on column 67, before a frame on column 69.
    for (Text line : help1) EXPECT_EQ(std::strlen(tr(line)), 56u) << tr(line);
    for (Text line : help3) EXPECT_EQ(std::strlen(tr(line)), 57u) << tr(line);
    for (Text line : help4) EXPECT_EQ(std::strlen(tr(line)), 56u) << tr(line);
    EXPECT_EQ(std::strlen(tr(help2[0])), 57u);
    for (Text line : help2) EXPECT_LE(std::strlen(tr(line)), 57u) << tr(line);
}

// Ctrl-F5 .. Ctrl-F9 send f5.msg .. f9.msg, and the box says so in both
// languages (it once named t5.msg .. t9.msg, files no key sends).
TEST_F(TerminalScreen, TheAdditionalMenuNamesTheFilesTheKeysSend) {
    for (texts::Language language : {texts::Language::ru, texts::Language::en})
        for (int n = 5; n <= 9; ++n) {
            // The index in the table equals the number of the key, so inserting or moving a row of
            // help4 breaks this. The language is passed directly and the current one stays as it
            // is.
            const std::string row = texts::text_in(help4[n], language);
            char key[16], file[16];
            std::snprintf(key, sizeof key, "Ctrl-F%d ", n);
            std::snprintf(file, sizeof file, "f%d.msg", n);
            EXPECT_EQ(row.compare(0, std::strlen(key), key), 0) << row;
            EXPECT_NE(row.find(file), std::string::npos) << row;
        }
}

TEST_F(TerminalScreen, InformationBoxNamesTheProgramAndItsVersion) {
    std::string all;
    // The line end between rows keeps a match from being pieced together out of two neighbouring
    // rows.
    for (Text line : help2) all += std::string(tr(line)) + "\n";
    EXPECT_NE(all.find("vernibox"), std::string::npos);
    EXPECT_NE(all.find(VERNIBOX_VERSION), std::string::npos);
    EXPECT_NE(all.find("LICENSE"), std::string::npos);
    EXPECT_NE(all.find("--help"), std::string::npos);
}

TEST_F(TerminalScreen, AreaClearingPaintsOnlyItsRowsAndParksTheCursor) {
    struct Case {
        const char* name;
        void (*clear)();
        int top, bottom, attr, cursor_row;
    };
    // The bounds are those of the two areas in expected_attr. Rows 17 and 24, which border the
    // transmit area, must keep the pattern.
    const Case cases[] = {
        {"receive", cls_rx, 3, 16, 0x1D, 16},
        {"transmit", cls_tx, 18, 23, 0x1E, 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fill_pattern();
        const std::vector<uint8_t> before = cells();
        c.clear();
        for (int r = 0; r < platform::kRows; ++r)
            for (int col = 0; col < platform::kCols; ++col) {
                const size_t at = size_t(r) * platform::kRowBytes + size_t(col) * 2;
                if (r >= c.top && r <= c.bottom) {
                    ASSERT_EQ(screen().char_at(r, col), ' ') << r << "," << col;
                    ASSERT_EQ(screen().attr_at(r, col), c.attr) << r << "," << col;
                } else {
                    ASSERT_EQ(screen().char_at(r, col), before[at]) << r << "," << col;
                    ASSERT_EQ(screen().attr_at(r, col), before[at + 1]) << r << "," << col;
                }
            }
        // The cursor goes to the first column of the area's last row, not its first row.
        EXPECT_EQ(screen().cursor_row(), c.cursor_row);
        EXPECT_EQ(screen().cursor_col(), 0);
    }
}

TEST_F(TerminalScreen, SoundToggleTwiceLeavesFlagAndIndicatorAsTheyWere) {
    zastawka2();
    perek_zw();
    EXPECT_EQ(flag_zw, 1);
    EXPECT_EQ(screen().char_at(2, 78), 14);
    EXPECT_EQ(screen().attr_at(2, 78), 0x5A);
    perek_zw();
    EXPECT_EQ(flag_zw, 0);
    EXPECT_EQ(screen().char_at(2, 78), ' ');
    // Switching the sound off blanks the character but keeps the indicator's colour, the one
    // zastawka2 gives this cell.
    EXPECT_EQ(screen().attr_at(2, 78), 0x5A);
}

}  // namespace
