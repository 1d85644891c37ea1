// The real terminal back end: the text that draws changed cells and the
// border, read back by a small model of a terminal, and the back end itself
// on a pseudo-terminal (size checks, raw mode and its undoing, drawing only
// what changed, the cursor, resizing, keys and the Esc time-out).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp866.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/tty/tty_terminal.h"

namespace platform {
namespace {

// Just enough of a terminal to read what the back end draws: cursor moves,
// colours and UTF-8 text, nothing else.
class TerminalModel {
  public:
    // One character position. `sgr` is the raw parameter text of the colour setting in force when
    // the glyph was put there, so the tests compare it as text. A position nothing was drawn on
    // keeps the blank and "0".
    struct Cell {
        std::string glyph = " ";
        std::string sgr = "0";
    };

    // Cells are stored row by row and all start untouched, which lets the border tests tell a
    // position that was never drawn from one that was.
    TerminalModel(int cols, int rows) : cols_(cols), rows_(rows), cells_(size_t(cols * rows)) {}

    // False for anything this model does not know, which the drawing must
    // not send.
    bool feed(std::string_view text) {
        // Position and colour carry over from one call to the next, so a later drawing lands on
        // top of an earlier one. A sequence cut at the end of `text` is refused, so each call
        // needs whole sequences.
        size_t i = 0;
        while (i < text.size()) {
            if (text[i] == '\x1b') {
                if (i + 1 >= text.size() || text[i + 1] != '[') return false;
                size_t end = i + 2;
                // Only digits and semicolons count as parameters. A private sequence such as ESC
                // [?25h stops at the '?' and is refused, which is why the tests that feed whole
                // frames hide the cursor first.
                while (end < text.size() && (std::isdigit(uint8_t(text[end])) || text[end] == ';'))
                    ++end;
                if (end >= text.size()) return false;
                const std::string params(text.substr(i + 2, end - i - 2));
                if (text[end] == 'm') {
                    // The new setting replaces the old one whole and is not merged with it, so a
                    // match with the expected text needs every setting to start from the reset 0.
                    sgr_ = params;
                } else if (text[end] == 'H') {
                    // The terminal counts rows and columns from 1, the model from 0: ESC [3;6H
                    // gives row 2, column 5. The short form without a semicolon is refused.
                    const size_t semi = params.find(';');
                    if (semi == std::string::npos) return false;
                    row_ = std::stoi(params.substr(0, semi)) - 1;
                    col_ = std::stoi(params.substr(semi + 1)) - 1;
                } else {
                    return false;
                }
                i = end + 1;
                continue;
            }
            char32_t ch = 0;
            const size_t used = decode_utf8(reinterpret_cast<const uint8_t*>(text.data() + i),
                                            text.size() - i, &ch);
            // Malformed UTF-8 and control codes fail the feed, so the drawing can't rely on a line
            // feed or backspace to move the cursor.
            if (used == 0 || ch == 0xFFFD || ch < 0x20) return false;
            // There is no wrapping. After the last column `col_` equals `cols_`, and another glyph
            // without a cursor move fails here instead of landing on the next row.
            if (row_ < 0 || row_ >= rows_ || col_ < 0 || col_ >= cols_) return false;
            cells_[size_t(row_ * cols_ + col_)] = {std::string(text.substr(i, used)), sgr_};
            ++col_;
            i += used;
        }
        return true;
    }

    // Row and column count from 0 and aren't checked; the caller keeps them within the size given
    // to the constructor.
    const Cell& at(int row, int col) const { return cells_[size_t(row * cols_ + col)]; }

  private:
    int cols_, rows_;
    std::vector<Cell> cells_;
    int row_ = 0, col_ = 0;
    std::string sgr_ = "0";
};

// <chrono> does not build with code page 866 as the execution character set.
void sleep_ms(int ms) {
    usleep(useconds_t(ms) * 1000);
}

// Milliseconds from a clock that setting the time of day doesn't move; only differences between
// two calls mean anything.
int64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// The UTF-8 text expected for one code page byte, in the form Cell::glyph holds it; it may be
// several bytes long.
std::string glyph_of(uint8_t code) {
    return cp866_to_glyphs(std::string(1, char(code)));
}

// What each attribute must look like: PC colours in the terminal's order,
// bright foregrounds as 90-97, bit 7 as blink.
TEST(TtyRender, AttributesBecomeTerminalColours) {
    struct Case {
        uint8_t attr;
        const char* sgr;
    };
    // The PC numbers blue 1 and red 4, the terminal the other way round. So 0x1E, bright yellow on
    // blue, is 93 and 44. In 0x8F bit 7 becomes the final 5, and the background is taken from the
    // three bits below it, giving 40.
    const Case cases[] = {
        {0x07, "0;37;40"}, {0x0F, "0;97;40"},   {0x01, "0;34;40"},   {0x06, "0;33;40"},
        {0x08, "0;90;40"}, {0x0C, "0;91;40"},   {0x1E, "0;93;44"},   {0x2C, "0;91;42"},
        {0x5A, "0;92;45"}, {0x70, "0;30;47"},   {0x3B, "0;96;46"},   {0x4D, "0;95;41"},
        {0x60, "0;30;43"}, {0x8F, "0;97;40;5"}, {0xF0, "0;30;47;5"},
    };
    for (const Case& c : cases) {
        Screen screen;
        // Each cell is a character byte followed by its attribute byte, so byte 1 colours the top
        // left cell. With no older screen to compare with, every cell is drawn.
        screen.memory()[1] = c.attr;
        std::string out;
        render_diff(screen, nullptr, out);
        TerminalModel model(kCols, kRows);
        ASSERT_TRUE(model.feed(out));
        EXPECT_EQ(model.at(0, 0).sgr, c.sgr) << "attribute " << std::hex << int(c.attr);
    }
}

// Without colour: bold for the intense foreground, reverse where the
// background is the brighter, blink for bit 7; the border is plain blanks.
TEST(TtyRender, MonochromeTerminalsGetBoldReverseAndBlink) {
    struct Case {
        uint8_t attr;
        const char* sgr;
    };
    // In 0x70 and 0x71 background 7 outshines foregrounds 0 and 1, hence reverse. In 0x1E
    // foreground 14 is brighter than background 1, so only bold is left. 0xF0 is compared without
    // its blink bit: background 7 over foreground 0.
    const Case cases[] = {
        {0x07, "0"},   {0x0F, "0;1"}, {0x70, "0;7"},   {0x1E, "0;1"},
        {0x71, "0;7"}, {0x5A, "0;1"}, {0x8F, "0;1;5"}, {0xF0, "0;7;5"},
    };
    for (const Case& c : cases) {
        Screen screen;
        screen.memory()[1] = c.attr;
        std::string out;
        render_diff(screen, nullptr, out, false);
        TerminalModel model(kCols, kRows);
        ASSERT_TRUE(model.feed(out));
        EXPECT_EQ(model.at(0, 0).sgr, c.sgr) << "attribute " << std::hex << int(c.attr);
    }
    // In colour, border 4 would be set with ESC [0;41m. Looking for the text up to the first 4
    // catches any of the eight backgrounds.
    std::string border;
    render_border(100, 30, 0x04, border, false);
    EXPECT_EQ(border.find("\x1b[0;4"), std::string::npos);
}

TEST(TtyRender, TheTerminalsNameSaysWhatItCanShow) {
    struct Case {
        const char* term;
        const char* no_color;
        TerminalKind kind;
    };
    // An empty NO_COLOR counts as unset, and an unset TERM as a colour terminal. A dumb terminal
    // stays dumb whatever NO_COLOR says, since colour isn't what it lacks.
    const Case cases[] = {
        {"xterm-256color", nullptr, TerminalKind::colour},
        {"linux", nullptr, TerminalKind::colour},
        {"tmux-256color", nullptr, TerminalKind::colour},
        {nullptr, nullptr, TerminalKind::colour},
        {"xterm-256color", "1", TerminalKind::monochrome},
        {"xterm-256color", "", TerminalKind::colour},
        {"vt100", nullptr, TerminalKind::monochrome},
        {"vt220", nullptr, TerminalKind::monochrome},
        {"xterm-mono", nullptr, TerminalKind::monochrome},
        {"linux-m", nullptr, TerminalKind::monochrome},
        {"dumb", nullptr, TerminalKind::dumb},
        {"dumb", "1", TerminalKind::dumb},
    };
    for (const Case& c : cases)
        EXPECT_EQ(terminal_kind(c.term, c.no_color), c.kind) << (c.term ? c.term : "(unset)");
}

TEST(TtyRender, OneChangedCellIsOneMoveOneColourOneGlyph) {
    Screen before;
    Screen now;
    // Row 2, column 5 counted from 0, so the move must say 3;6. Attribute 0xCE splits into blink,
    // background 4 (red, 41) and foreground 14 (93).
    now.memory()[2 * kRowBytes + 5 * 2] = char(0x8F);  // П
    now.memory()[2 * kRowBytes + 5 * 2 + 1] = 0xCE;
    std::string out;
    render_diff(now, before.memory(), out);
    EXPECT_EQ(out, "\x1b[3;6H\x1b[0;93;41;5m\xD0\x9F");
}

TEST(TtyRender, NothingChangedDrawsNothing) {
    Screen screen;
    // The same memory serves as new and old screen, so even a cell that isn't blank must give no
    // output.
    screen.memory()[0] = 'x';
    std::string out;
    render_diff(screen, screen.memory(), out);
    EXPECT_EQ(out, "");
}

TEST(TtyRender, AdjacentCellsShareOneMoveAndEqualColoursOneSetting) {
    Screen before;
    Screen now;
    uint8_t* row = now.memory() + 4 * kRowBytes;
    // Three cells from row 4, column 10. The first two share 0x07 and so one colour setting; the
    // third changes colour but needs no move, because drawing 'b' left the cursor there.
    const char text[] = {'a', 0x07, 'b', 0x07, 'c', 0x1F};
    std::copy(text, text + sizeof text, row + 10 * 2);
    std::string out;
    render_diff(now, before.memory(), out);
    EXPECT_EQ(out, "\x1b[5;11H\x1b[0;37;40mab\x1b[0;97;44mc");
}

TEST(TtyRender, EveryCodeIsDrawnAsItsGlyphAndCodeZeroAsABlank) {
    Screen screen;
    // Only the character bytes are set. Code n lands at row n / 80, column n % 80, so 255 is at
    // row 3, column 15.
    for (int code = 0; code < 256; ++code) screen.memory()[code * 2] = char(code);
    std::string out;
    render_diff(screen, nullptr, out);
    TerminalModel model(kCols, kRows);
    ASSERT_TRUE(model.feed(out));
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(model.at(code / kCols, code % kCols).glyph, glyph_of(uint8_t(code)))
            << "code " << code;
    // Checked against a literal as well, since the loop only compares with what the code page
    // conversion returns.
    EXPECT_EQ(model.at(0, 0).glyph, " ");
    EXPECT_EQ(model.at(0, 1).glyph, glyph_of(0x01));  // ☺, not a control code
}

// Drawing the differences on top of an older screen leaves the terminal
// showing exactly the new one.
TEST(TtyRender, DifferencesOnTopOfTheOldScreenGiveTheNewScreen) {
    // The fixed seed makes every run draw the same screens, so a failure can be repeated.
    std::mt19937 random(866);
    Screen old_screen;
    for (int i = 0; i < kRows * kRowBytes; ++i) old_screen.memory()[i] = uint8_t(random());
    TerminalModel model(kCols, kRows);
    std::string out;
    render_diff(old_screen, nullptr, out);
    ASSERT_TRUE(model.feed(out));

    Screen now;
    std::copy(old_screen.memory(), old_screen.memory() + kRows * kRowBytes, now.memory());
    // Up to 300 bytes change, characters and attributes alike. Positions may repeat and a byte may
    // get the value it had, so the number of changed cells isn't fixed.
    for (int i = 0; i < 300; ++i) now.memory()[random() % (kRows * kRowBytes)] = uint8_t(random());
    out.clear();
    render_diff(now, old_screen.memory(), out);
    ASSERT_TRUE(model.feed(out));

    // The reference is the new screen drawn in full on a blank terminal. A stale cell, or a colour
    // wrongly taken as still set, shows up as a difference between the two models.
    TerminalModel fresh(kCols, kRows);
    out.clear();
    render_diff(now, nullptr, out);
    ASSERT_TRUE(fresh.feed(out));
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kCols; ++col) {
            EXPECT_EQ(model.at(row, col).glyph, fresh.at(row, col).glyph) << row << "," << col;
            EXPECT_EQ(model.at(row, col).sgr, fresh.at(row, col).sgr) << row << "," << col;
            // Compared with the screen memory too, so that a mistake common to both drawings
            // doesn't pass.
            EXPECT_EQ(model.at(row, col).glyph, glyph_of(now.char_at(row, col)));
        }
}

TEST(TtyRender, BorderFillsRightAndBelowTheGridOnly) {
    struct Case {
        uint8_t border;
        const char* sgr;
    };
    // The nearest of the eight backgrounds: the colour without intensity.
    const Case cases[] = {{0x00, "0;40"}, {0x01, "0;44"}, {0x0C, "0;41"}, {0x0E, "0;43"}};
    for (const Case& c : cases) {
        TerminalModel model(100, 30);
        std::string out;
        render_border(100, 30, c.border, out);
        ASSERT_TRUE(model.feed(out));
        for (int row = 0; row < 30; ++row)
            for (int col = 0; col < 100; ++col) {
                // At 100x30 the border is the 20 columns to the right and the 5 rows below. Grid
                // cells must still have the untouched "0", which shows that the border never
                // paints over them.
                const bool grid = row < kRows && col < kCols;
                EXPECT_EQ(model.at(row, col).sgr, grid ? "0" : c.sgr) << row << "," << col;
            }
    }
}

TEST(TtyRender, NoBorderOnATerminalOfTheGridsSize) {
    std::string out;
    render_border(kCols, kRows, 0x04, out);
    EXPECT_EQ(out, "");
}

TEST(TtyRender, BorderOnAWiderTerminalOnly) {
    TerminalModel model(90, 25);
    std::string out;
    render_border(90, 25, 0x02, out);
    ASSERT_TRUE(model.feed(out));
    // Ten columns are left over and no rows. The last border cell has the colour, while the last
    // grid cell on the same row is untouched.
    EXPECT_EQ(model.at(24, 89).sgr, "0;42");
    EXPECT_EQ(model.at(24, 79).sgr, "0");
}

// The back end on a pseudo-terminal of its own; the test holds the other
// side, as the user's terminal would.
class TtyTerminalOnPty : public testing::Test {
  protected:
    void SetUp() override {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        // The other side can be opened only after grantpt and unlockpt, so this order matters.
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        // Never the controlling terminal, so closing the other side sends no
        // SIGHUP to the test.
        slave_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave_, 0);
        // Larger than the grid both ways, so a frame includes a border; the tests that build a
        // 100x30 model depend on this size.
        resize(100, 30);
        // Whatever terminal the tests themselves run in.
        setenv("TERM", "xterm", 1);
        // Left set by whoever runs the tests, it could turn the back end monochrome, and the
        // expected colours wouldn't match.
        unsetenv("NO_COLOR");
    }

    void TearDown() override {
        // Runs even when SetUp stopped at a failed assertion, so a descriptor may still be -1. A
        // test that closes one itself sets it to -1, so it isn't closed twice.
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }

    void resize(int cols, int rows) {
        winsize ws{};
        ws.ws_col = uint16_t(cols);
        ws.ws_row = uint16_t(rows);
        // Both sides share the size, so setting it here is seen at the other. The test isn't in
        // this terminal's foreground process group and gets no SIGWINCH from the kernel; tests
        // that resize an open terminal raise it themselves.
        ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
    }

    // Opens the back end with the same descriptor for input and output, and discards what it
    // writes on taking over, so a test's next drain() holds only its own output. A failure is only
    // recorded here, so callers must check the pointer before using it.
    std::unique_ptr<TtyTerminal> opened() {
        std::string error;
        auto t = TtyTerminal::open(slave_, slave_, error);
        EXPECT_TRUE(t) << error;
        drain();
        return t;
    }

    // Everything the back end has written so far. The pseudo-terminal
    // passes output on a little later, so the first byte gets time to come.
    std::string drain(int first_wait_ms = 1000) {
        std::string out;
        char buffer[4096];
        pollfd p{master_, POLLIN, 0};
        // The long wait applies only until something has come; after that 50 ms of silence ends
        // the reading. A hang-up with nothing left to read ends it too.
        while (poll(&p, 1, out.empty() ? first_wait_ms : 50) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, size_t(n));
        }
        return out;
    }

    // Reads whatever is there, so output that makes this false is lost to a later drain().
    bool nothing_written() { return drain(50).empty(); }

    void type(std::string_view bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        // The pseudo-terminal passes the bytes on a little later.
        pollfd p{slave_, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 1000), 1);
    }

    static std::vector<uint16_t> keys_in(Keyboard& keyboard) {
        std::vector<uint16_t> keys;
        while (keyboard.waiting()) keys.push_back(keyboard.read_word());
        return keys;
    }

    int master_ = -1;
    int slave_ = -1;
};

TEST_F(TtyTerminalOnPty, ASmallTerminalAtTheStartShowsTheNoticeUntilItIsLarger) {
    // Each size falls short in one direction only, by one column or by one row, so both limits are
    // tested at their edge.
    for (auto [cols, rows] : {std::pair{79, 25}, {80, 24}}) {
        resize(cols, rows);
        std::string error;
        auto t = TtyTerminal::open(slave_, slave_, error);
        ASSERT_TRUE(t) << error;
        Screen screen;
        screen.memory()[0] = 'R';
        t->present(screen);
        const std::string notice = drain();
        const std::string size = std::to_string(cols) + "x" + std::to_string(rows);
        EXPECT_NE(notice.find("at least 80x25 (now " + size + ")"), std::string::npos) << size;
        EXPECT_EQ(notice.find('R'), std::string::npos) << size;

        resize(80, 25);
        // raise() returns only after the handler has run, so the present() that follows already
        // knows of the resize.
        raise(SIGWINCH);
        t->present(screen);
        EXPECT_NE(drain().find("\x1b[1;1H\x1b[0;37;40mR"), std::string::npos) << size;
        // Gives the terminal back and empties it before the next size, whose notice must not be
        // mixed with this round's output.
        t->restore();
        drain();
    }
}

TEST_F(TtyTerminalOnPty, OpenRefusesATerminalThatCannotPlaceTheCursor) {
    setenv("TERM", "dumb", 1);
    std::string error;
    EXPECT_FALSE(TtyTerminal::open(slave_, slave_, error));
    // rfind() from position 0 matches only at the start, so this checks the beginning of the
    // message and leaves the rest free.
    EXPECT_EQ(error.rfind("this terminal cannot place the cursor (TERM is dumb)", 0), 0u) << error;
    // The refusal must come before any output: not even a switch to the alternate screen may reach
    // such a terminal.
    EXPECT_TRUE(nothing_written());
}

TEST_F(TtyTerminalOnPty, OpenRefusesOutputThatIsNoTerminal) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string error;
    EXPECT_FALSE(TtyTerminal::open(slave_, fds[1], error));
    EXPECT_FALSE(error.empty());
    close(fds[0]);
    close(fds[1]);
}

TEST_F(TtyTerminalOnPty, OpenTakesTheTerminalOverAndRestoreGivesItBack) {
    // Taken before open() changes anything, to compare with the settings after restore().
    termios before{};
    ASSERT_EQ(tcgetattr(slave_, &before), 0);
    std::string error;
    auto t = TtyTerminal::open(slave_, slave_, error);
    ASSERT_TRUE(t) << error;
    EXPECT_NE(drain().find("\x1b[?1049h"), std::string::npos);

    termios raw{};
    ASSERT_EQ(tcgetattr(slave_, &raw), 0);
    // With these off, each key comes at once and without echo, and Ctrl-C arrives as byte 3
    // instead of a signal. Without IXON and ICRNL below, Ctrl-S and Ctrl-Q come through as keys
    // and Enter stays a carriage return.
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);

    t->restore();
    const std::string out = drain();
    // Leaves the alternate screen that open() entered; the next check makes sure the cursor is
    // visible again.
    EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);
    termios after{};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);

    // A second restore, and drawing after it, leave the terminal alone.
    t->restore();
    Screen screen;
    t->present(screen);
    EXPECT_TRUE(nothing_written());
}

TEST_F(TtyTerminalOnPty, RestoreCurrentReachesTheOpenTerminal) {
    auto t = opened();
    ASSERT_TRUE(t);
    // A static call that is given no object, so the back end itself has to remember which terminal
    // is open.
    TtyTerminal::restore_current();
    EXPECT_NE(drain().find("\x1b[?1049l"), std::string::npos);
}

TEST_F(TtyTerminalOnPty, PresentDrawsEverythingOnceThenOnlyChanges) {
    auto t = opened();
    ASSERT_TRUE(t);
    Screen screen;
    // 0x20 in the start line hides the cursor, so frames don't end with the show-cursor sequence,
    // which the model refuses.
    screen.set_cursor_shape(0x20, 0);
    screen.memory()[0] = 'R';
    t->present(screen);
    const std::string first = drain();
    TerminalModel model(100, 30);
    // The first frame clears the screen before it draws; the model starts
    // blank, so the clearing text is all it needs to skip.
    const std::string clear = "\x1b[0m\x1b[2J";
    ASSERT_EQ(first.compare(0, clear.size(), clear), 0);
    ASSERT_TRUE(model.feed(first.substr(clear.size())));
    EXPECT_EQ(model.at(0, 0).glyph, "R");
    EXPECT_EQ(model.at(29, 99).sgr, "0;40");  // the border

    t->present(screen);
    EXPECT_TRUE(nothing_written());

    screen.memory()[24 * kRowBytes + 79 * 2] = char(0xDB);  // █
    t->present(screen);
    // An exact match: one move, one colour and one glyph, with no clearing, border or cursor text.
    // Row 24, column 79 is the last cell of the grid, hence 25;80.
    EXPECT_EQ(drain(), "\x1b[25;80H\x1b[0;37;40m\xE2\x96\x88");
}

// A terminal that takes no output for a while (a busy terminal emulator)
// never holds the station up, which draws from inside its millisecond
// waits; once it takes output again, the screen it shows is the latest.
TEST_F(TtyTerminalOnPty, ATerminalThatTakesNoOutputNeverHoldsTheStation) {
    auto t = opened();
    ASSERT_TRUE(t);
    Screen screen;
    screen.set_cursor_shape(0x20, 0);
    int64_t longest = 0;
    // Nothing reads the other side during this loop. Letter and attribute both change from frame
    // to frame, so all 2000 cells are new each time and the output far exceeds what the
    // pseudo-terminal can hold.
    for (int i = 0; i < 300; ++i) {
        for (int cell = 0; cell < kCols * kRows; ++cell) {
            screen.memory()[cell * 2] = char('A' + i % 26);
            screen.memory()[cell * 2 + 1] = char(i % 2 ? 0x1E : 0x70);
        }
        const int64_t before = monotonic_ms();
        t->present(screen);
        longest = std::max(longest, monotonic_ms() - before);
    }
    // The bound is on the slowest single call, not the average, since one long wait would already
    // hold the station up.
    EXPECT_LT(longest, 20);
    // The terminal reads again: a few frames later it shows the last screen.
    std::string shown;
    // Reading and presenting alternate, so that the back end gets its chance to send the rest
    // whenever room has been made. Three empty reads in a row mean it has caught up; 2000 rounds
    // is the limit if it never does.
    for (int quiet = 0, i = 0; quiet < 3 && i < 2000; ++i) {
        const std::string piece = drain(20);
        quiet = piece.empty() ? quiet + 1 : 0;
        shown += piece;
        t->present(screen);
    }
    // Only the text after the last clearing counts, as earlier frames may have been given up
    // halfway. The 4 skips the clearing sequence itself, which the model doesn't know.
    const size_t last_clear = shown.rfind("\x1b[2J");
    const std::string tail = shown.substr(last_clear == std::string::npos ? 0 : last_clear + 4);
    TerminalModel model(100, 30);
    ASSERT_TRUE(model.feed(tail));
    // 299 % 26 is 13, so the last frame is all 'N'. The first and last cells are checked, to catch
    // a frame that was only partly sent.
    const std::string last(1, char('A' + 299 % 26));
    EXPECT_EQ(model.at(0, 0).glyph, last);
    EXPECT_EQ(model.at(24, 79).glyph, last);
}

TEST_F(TtyTerminalOnPty, BorderIsRedrawnWhenItsColourChanges) {
    auto t = opened();
    ASSERT_TRUE(t);
    Screen screen;
    screen.set_cursor_shape(0x20, 0);
    t->present(screen);
    drain();
    // 0x09 is blue with intensity; the border drops the intensity, which leaves 44.
    screen.set_border(0x09);
    t->present(screen);
    const std::string out = drain();
    TerminalModel model(100, 30);
    // Fed without skipping anything, so this also fails if the new border comes with a clearing of
    // the screen.
    ASSERT_TRUE(model.feed(out));
    EXPECT_EQ(model.at(0, 80).sgr, "0;44");
    EXPECT_EQ(model.at(29, 0).sgr, "0;44");
}

TEST_F(TtyTerminalOnPty, CursorShownWhereTheModelHasItUnlessHidden) {
    auto t = opened();
    ASSERT_TRUE(t);
    Screen screen;
    screen.set_cursor(5, 10);
    t->present(screen);
    const std::string first = drain();
    // This must be the very end of the frame, because drawing cells moves the terminal's cursor.
    // Row 5, column 10 becomes 6;11.
    const std::string shown = "\x1b[6;11H\x1b[?25h";
    ASSERT_GE(first.size(), shown.size());
    EXPECT_EQ(first.substr(first.size() - shown.size()), shown);

    screen.set_cursor(6, 0);
    t->present(screen);
    EXPECT_EQ(drain(), "\x1b[7;1H\x1b[?25h");

    screen.set_cursor_shape(0x20, 0);
    t->present(screen);
    EXPECT_EQ(drain(), "\x1b[?25l");
}

TEST_F(TtyTerminalOnPty, TooSmallAfterAResizeShowsANoticeAndNoCellsUntilLargeAgain) {
    auto t = opened();
    ASSERT_TRUE(t);
    Screen screen;
    screen.memory()[0] = 'R';
    t->present(screen);
    drain();

    resize(60, 20);
    raise(SIGWINCH);
    t->present(screen);
    const std::string notice = drain();
    EXPECT_NE(notice.find("80x25"), std::string::npos);
    EXPECT_NE(notice.find("60x20"), std::string::npos);
    EXPECT_EQ(notice.find('R'), std::string::npos);
    // A cell that changes while the terminal is too small draws nothing, and the notice isn't
    // repeated either.
    screen.memory()[0] = 'S';
    t->present(screen);
    EXPECT_TRUE(nothing_written());

    resize(80, 25);
    raise(SIGWINCH);
    t->present(screen);
    const std::string redraw = drain();
    // The notice has overwritten the screen, so differences alone wouldn't do: all is cleared and
    // drawn again, with the 'S' set in the meantime and not the old 'R'.
    EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(redraw.find("\x1b[1;1H\x1b[0;37;40mS"), std::string::npos);
}

TEST_F(TtyTerminalOnPty, KeysAreDecodedAndALoneEscWaitsForItsTimeOut) {
    auto t = opened();
    ASSERT_TRUE(t);
    Keyboard keyboard;
    type("a\x1b[A\x03\r");
    t->read_keys(keyboard);
    EXPECT_EQ(keys_in(keyboard), (std::vector<uint16_t>{0x1E61, 0x4800, 0x2E03, 0x1C0D}));

    type("\x1b");
    // An Esc byte may be the start of a longer sequence, so the first read gives no key. After 60
    // ms with nothing following, the next read gives it as Esc itself.
    t->read_keys(keyboard);
    EXPECT_FALSE(keyboard.waiting());
    sleep_ms(60);
    t->read_keys(keyboard);
    EXPECT_EQ(keys_in(keyboard), (std::vector<uint16_t>{0x011B}));

    // A sequence cut between two reads is still one key.
    type("\x1b[1");
    t->read_keys(keyboard);
    // The rest has to arrive before the Esc time-out. Joined, the pieces are ESC [1;5D, which is
    // Ctrl-Left.
    type(";5D");
    t->read_keys(keyboard);
    EXPECT_EQ(keys_in(keyboard), (std::vector<uint16_t>{0x7300}));
}

TEST_F(TtyTerminalOnPty, ClosedTerminalInputEndsTheKeysWithoutWaiting) {
    auto t = opened();
    ASSERT_TRUE(t);
    Keyboard keyboard;
    type("x");
    // Closing the holder's side hangs the terminal up, as when the user's window goes away.
    close(master_);
    master_ = -1;
    const int64_t begin = monotonic_ms();
    // Repeated, because every later call meets the same closed input and must return at once too.
    for (int i = 0; i < 3; ++i) t->read_keys(keyboard);
    EXPECT_LT(monotonic_ms() - begin, 100);
    t->restore();
}

TEST_F(TtyTerminalOnPty, InputThatIsNoTerminalGivesNoKeys) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Bytes are ready in the pipe before open(), so the absence of keys below can't be put down to
    // empty input.
    ASSERT_EQ(write(fds[1], "abc", 3), 3);
    std::string error;
    auto t = TtyTerminal::open(fds[0], slave_, error);
    ASSERT_TRUE(t) << error;
    // Ctrl-C typed in the terminal still stops the program, since it cannot
    // arrive as a key.
    termios raw{};
    ASSERT_EQ(tcgetattr(slave_, &raw), 0);
    EXPECT_NE(raw.c_lflag & ISIG, 0u);
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON), 0u);
    Keyboard keyboard;
    t->read_keys(keyboard);
    EXPECT_FALSE(keyboard.waiting());
    t->restore();
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
}  // namespace platform
