// The screen operations that the whole program draws with: the cursor and
// border through the video BIOS, clearing and scrolling rectangles, writing
// with colours at the cursor, direct reads and writes of the colour text
// buffer, the double-line frame, and saving and restoring the cells under a
// pop-up. Rows and columns count from 0 (getxy alone reports from 1).
#pragma once

#include <cstdint>

namespace screen_prims {
// What the primitives leave behind for their callers.
struct State {
    unsigned char* vid_mem = nullptr;  // the colour text buffer, set by each direct operation
    uint16_t xx1 = 0;                  // cursor row + 1, written by getxy
    uint16_t yy1 = 0;                  // cursor column + 1, written by getxy
};
extern State state;
// Puts every field back to its start value.
void reset();
}  // namespace screen_prims

inline unsigned char*& vid_mem = screen_prims::state.vid_mem;
inline uint16_t& xx1 = screen_prims::state.xx1;
inline uint16_t& yy1 = screen_prims::state.yy1;

// Hides the cursor (its shape starts below the cell).
void cursor_ubrat();
// Sets the screen border to colour num.
void bord_col(int16_t num);
// Puts the cursor at row x, column y.
void goto_xy(int16_t x, int16_t y);
// Reads the cursor into xx1 (row + 1) and yy1 (column + 1).
void getxy();
// Clears the whole screen to attribute zwet.
void cls(int16_t zwet);
// Clears rows startx to x, columns starty to y, to attribute attr.
void wind_zw(int16_t attr, int16_t startx, int16_t starty, int16_t x, int16_t y);
// Scrolls rows frow to trow, columns fcol to tcol, up by one row; the row
// that comes in at the bottom is blank in attribute attr.
void scr_scrup(int16_t attr, int16_t frow, int16_t fcol, int16_t trow, int16_t tcol);
// Writes p from row x, column y, each character in attrib through the
// BIOS; the cursor is left on the last character written.
void write_video(int16_t x, int16_t y, const char* p, int16_t attrib);
// Writes ch in attrib at the cursor, which does not move.
void write_simw(int16_t ch, int16_t attrib);
// Writes p straight into the text buffer from row x, column y, in attrib;
// the cursor does not move.
void write_string(int16_t x, int16_t y, int16_t attrib, const char* p);
// Blanks len + 1 cells from row x, column y, to character 0 in attrib.
void zabitie(int16_t x, int16_t y, int16_t attrib, int16_t len);
// Writes ch in attrib straight into the cell at row xx, column yy; a
// carriage return or Ctrl-C (13, 3) leaves the cell as it is.
void write_char(int16_t xx, int16_t yy, int16_t ch, int16_t attrib);
// Copies the characters of len + 1 cells from row x, column y, into p,
// without adding a terminator.
void read_string(int16_t x, int16_t y, int16_t len, char* p);
// The same as read_string.
void read_word(int16_t x, int16_t y, int16_t len, char* p);
// Draws the double-line frame with corners at (startx, starty) and (endx,
// endy) as standard output, so it takes the colours of the cells it covers;
// the cursor is left after the last corner.
void draw_border(int16_t startx, int16_t starty, int16_t endx, int16_t endy);
// Keeps the cells of rows startx to endx - 1, columns starty to endy - 1,
// column by column, in buffer (character low byte, attribute high byte).
void save_video(int16_t startx, int16_t endx, int16_t starty, int16_t endy, uint16_t* buffer);
// Writes back cells that save_video kept for the same rectangle.
void restore_video(int16_t startx, int16_t endx, int16_t starty, int16_t endy,
                   const uint16_t* buffer);
