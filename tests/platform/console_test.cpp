// The console window and teletype output on the screen model.
#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/screen.h"

namespace {

using platform::Console;
using platform::Screen;

std::string row_text(const Screen& s, int r, int from, int n) {
    std::string out;
    for (int c = from; c < from + n; ++c) out += char(s.char_at(r, c));
    return out;
}

struct ConsoleTest : ::testing::Test {
    Screen screen;
    Console con{screen};
    void SetUp() override {
        con.window(11, 3, 20, 5);  // columns 10..19, rows 2..4
        con.set_attribute(0x17);
        con.clear();
    }
};

TEST_F(ConsoleTest, ClearPaintsOnlyTheWindowAndHomesTheCursor) {
    EXPECT_EQ(screen.attr_at(2, 10), 0x17);
    EXPECT_EQ(screen.attr_at(4, 19), 0x17);
    EXPECT_EQ(screen.attr_at(1, 10), 0x07);
    EXPECT_EQ(screen.attr_at(2, 20), 0x07);
    EXPECT_EQ(screen.cursor_row(), 2);
    EXPECT_EQ(screen.cursor_col(), 10);
    EXPECT_EQ(con.where_x(), 1);
    EXPECT_EQ(con.where_y(), 1);
}

TEST_F(ConsoleTest, LineFeedGoesDownWithoutReturning) {
    con.write("ab\ncd");
    EXPECT_EQ(row_text(screen, 2, 10, 2), "ab");
    EXPECT_EQ(row_text(screen, 3, 12, 2), "cd");
    con.write("\rX");
    EXPECT_EQ(screen.char_at(3, 10), 'X');
}

TEST_F(ConsoleTest, WrapsAtTheRightEdgeAndScrollsAtTheBottom) {
    con.write("0123456789ABC");  // 10 columns wide
    EXPECT_EQ(row_text(screen, 2, 10, 10), "0123456789");
    EXPECT_EQ(row_text(screen, 3, 10, 3), "ABC");
    con.write("\r\n\r\nlast");
    // Three rows: the window scrolled once, nothing outside it moved.
    EXPECT_EQ(row_text(screen, 2, 10, 3), "ABC");
    EXPECT_EQ(row_text(screen, 4, 10, 4), "last");
    EXPECT_EQ(screen.attr_at(4, 15), 0x17);
    EXPECT_EQ(screen.char_at(1, 10), ' ');
}

TEST_F(ConsoleTest, TextColoursKeepBlinkAndUseThreeBitsOfBackground) {
    con.text_color(14 + 128);
    con.text_background(9);
    EXPECT_EQ(con.attribute(), 0x9E);
}

TEST_F(ConsoleTest, GotoOutsideTheWindowIsIgnoredAndBadWindowsRefused) {
    con.go_to(3, 2);
    EXPECT_EQ(screen.cursor_row(), 3);
    EXPECT_EQ(screen.cursor_col(), 12);
    con.go_to(11, 1);
    EXPECT_EQ(screen.cursor_col(), 12);
    con.window(1, 1, 81, 25);
    EXPECT_EQ(con.right(), 19);
}

TEST(Teletype, KeepsAttributesWrapsAndScrollsTheWholeScreen) {
    Screen s;
    s.scroll_up(0, 0x4E, 24, 0, 24, 79);
    s.set_cursor(24, 78);
    s.tty_put('x');
    s.tty_put('y');  // column 79: the cursor wraps and the screen scrolls
    EXPECT_EQ(s.char_at(23, 78), 'x');
    EXPECT_EQ(s.char_at(23, 79), 'y');
    EXPECT_EQ(s.attr_at(23, 78), 0x4E);
    EXPECT_EQ(s.cursor_row(), 24);
    EXPECT_EQ(s.cursor_col(), 0);
    EXPECT_EQ(s.attr_at(24, 5), 0x4E);  // the new row takes the attribute at the cursor
    s.tty_put('\r');
    s.tty_put('\b');
    EXPECT_EQ(s.cursor_col(), 0);
}

TEST(VideoBios, ScrollUpMovesOnlyTheRectangle) {
    Screen s;
    for (int r = 0; r < 25; ++r) s.memory()[r * 160] = uint8_t('A' + r);
    s.scroll_up(1, 30, 18, 0, 23, 79);
    EXPECT_EQ(s.char_at(17, 0), 'A' + 17);
    EXPECT_EQ(s.char_at(18, 0), 'A' + 19);
    EXPECT_EQ(s.char_at(22, 0), 'A' + 23);
    EXPECT_EQ(s.char_at(23, 0), ' ');
    EXPECT_EQ(s.attr_at(23, 40), 30);
    EXPECT_EQ(s.char_at(24, 0), 'A' + 24);
}

}  // namespace
