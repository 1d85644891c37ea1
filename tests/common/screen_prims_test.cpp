// The screen primitives, on the simulated machine.
#include "common/screen_prims.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/sim_machine.h"

namespace {

// Draws with the primitives and reads the cells back from the simulated screen, character and
// colour apart, with rows and columns counted from 0. The primitives are not told which screen to
// use, so the fixture's machine has to exist while they run. Several tests lay down a background
// first, so that a cell written by mistake shows up.
struct ScreenPrims : ::testing::Test {
    test::SimMachine sim;
    platform::Screen& screen() { return sim.m().screen; }
};

TEST_F(ScreenPrims, ZabitieBlanksCountPlusOneCells) {
    write_string(0, 0, 0x1F, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    // The count is one less than the cells cleared: 0 clears column 9 alone, 16 clears columns 9
    // to 25. A cleared cell holds character 0, not a space.
    zabitie(0, 9, 0x70, 0);
    EXPECT_EQ(screen().char_at(0, 8), 'x');
    EXPECT_EQ(screen().char_at(0, 9), 0);
    EXPECT_EQ(screen().attr_at(0, 9), 0x70);
    EXPECT_EQ(screen().char_at(0, 10), 'x');
    zabitie(0, 9, 0x70, 16);
    EXPECT_EQ(screen().char_at(0, 25), 0);
    EXPECT_EQ(screen().char_at(0, 26), 'x');
}

TEST_F(ScreenPrims, ReadWordCopiesCountPlusOneCharactersWithoutTerminating) {
    zabitie(0, 9, 0x70, 10);
    write_string(0, 9, 0x70, "123");
    char p[10];
    std::memset(p, 'z', sizeof p);
    // A count of 6 fills p[0] to p[6], so this zero would end a word that used all seven. Here the
    // end at p[3] comes from the cleared cells after "123".
    p[7] = 0;
    read_word(0, 9, 6, p);
    EXPECT_STREQ(p, "123");
    EXPECT_EQ(p[3], 0);
    EXPECT_EQ(p[6], 0);
}

TEST_F(ScreenPrims, WriteCharLeavesCarriageReturnAndCtrlCAlone) {
    write_char(5, 5, 'a', 0x1E);
    write_char(5, 5, 13, 0x40);
    write_char(5, 5, 3, 0x40);
    EXPECT_EQ(screen().char_at(5, 5), 'a');
    EXPECT_EQ(screen().attr_at(5, 5), 0x1E);
    write_char(5, 5, 8, 0x40);
    EXPECT_EQ(screen().char_at(5, 5), 8);
}

TEST_F(ScreenPrims, DirectWritesRunOnIntoTheNextRow) {
    // Column 80 of row 3 is column 0 of row 4; the cell after it must keep its colour 0x07.
    write_string(3, 78, 0x2F, "abc");
    EXPECT_EQ(screen().char_at(3, 79), 'b');
    EXPECT_EQ(screen().char_at(4, 0), 'c');
    EXPECT_EQ(screen().attr_at(4, 0), 0x2F);
    EXPECT_EQ(screen().attr_at(4, 1), 0x07);
    // Far past the screen the adapter's memory wraps; nothing breaks.
    write_string(400, 0, 0x2F, "far");
}

TEST_F(ScreenPrims, DrawBorderPutsTheDoubleFrameOnTheGivenCorners) {
    // The colour has to be laid first, since draw_border writes characters only. Both take the
    // corners as inclusive.
    wind_zw(0x4F, 3, 9, 15, 68);
    draw_border(3, 9, 15, 68);
    EXPECT_EQ(screen().char_at(3, 9), 0xC9);
    EXPECT_EQ(screen().char_at(3, 68), 0xBB);
    EXPECT_EQ(screen().char_at(15, 9), 0xC8);
    EXPECT_EQ(screen().char_at(15, 68), 0xBC);
    for (int r = 4; r <= 14; ++r) {
        EXPECT_EQ(screen().char_at(r, 9), 0xBA);
        EXPECT_EQ(screen().char_at(r, 68), 0xBA);
    }
    for (int c = 10; c <= 67; ++c) {
        EXPECT_EQ(screen().char_at(3, c), 0xCD);
        EXPECT_EQ(screen().char_at(15, c), 0xCD);
    }
    EXPECT_EQ(screen().attr_at(15, 68), 0x4F);  // frames keep the cells' colours
    EXPECT_EQ(screen().char_at(8, 30), ' ');
}

TEST_F(ScreenPrims, SaveAndRestoreGiveBackCharactersAndColours) {
    // Letters keep clear of codes 3 and 13, which write_char does not draw.
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) write_char(r, c, 'A' + (r + c) % 26, (r * 7 + c) & 0x7F);
    // One word for each cell of rows 4 to 15 and columns 10 to 39: save_video takes first row, end
    // row, first column, end column, and the ends are not included. wind_zw below covers the same
    // area with inclusive corners.
    uint16_t buffer[12 * 30];
    save_video(4, 16, 10, 40, buffer);
    wind_zw(0x1E, 4, 10, 15, 39);
    write_video(8, 12, "popup", 0x4F);
    restore_video(4, 16, 10, 40, buffer);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            ASSERT_EQ(screen().char_at(r, c), 'A' + (r + c) % 26) << r << "," << c;
            ASSERT_EQ(screen().attr_at(r, c), (r * 7 + c) & 0x7F) << r << "," << c;
        }
}

TEST_F(ScreenPrims, GetxyCountsFromOne) {
    goto_xy(0, 0);
    // The row goes to xx1 and the column to yy1, each one more than goto_xy was given.
    getxy();
    EXPECT_EQ(xx1, 1);
    EXPECT_EQ(yy1, 1);
    goto_xy(17, 42);
    getxy();
    EXPECT_EQ(xx1, 18);
    EXPECT_EQ(yy1, 43);
}

TEST_F(ScreenPrims, WriteVideoLeavesTheCursorOnTheLastCharacter) {
    write_video(0, 39, "RTTY", 0x2C);
    EXPECT_EQ(screen().char_at(0, 42), 'Y');
    EXPECT_EQ(screen().attr_at(0, 39), 0x2C);
    EXPECT_EQ(screen().cursor_col(), 42);
}

TEST_F(ScreenPrims, CursorUbratHidesTheCursor) {
    EXPECT_FALSE(screen().cursor_hidden());
    cursor_ubrat();
    EXPECT_TRUE(screen().cursor_hidden());
}

}  // namespace
