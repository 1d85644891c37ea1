// The PC's colour text screen as a model: 80 x 25 cells of a code page 866
// byte and an attribute byte in a video memory of its own, the video BIOS
// operations on page 0 (cursor shape and position, scroll a rectangle up,
// read and write a character and attribute at the cursor, border colour) and
// the teletype output through which standard output reaches the screen.
// Owns the video memory, the cursor and the border colour; it knows nothing
// of how the screen is shown.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr int kRowBytes = kCols * 2;
// The colour adapter's memory holds several pages; direct writes that run
// past the last row land in memory that is not shown, as on the PC.
constexpr int kVideoBytes = 32768;

class Screen {
  public:
    // A blank grey-on-black screen, cursor at 0,0 (as reset()).
    Screen();

    // The colour text buffer (segment B800h, page 0 at offset 0).
    uint8_t* memory() { return mem_; }
    const uint8_t* memory() const { return mem_; }
    // The character and the attribute of a cell of page 0, from 0.
    uint8_t char_at(int row, int col) const { return mem_[row * kRowBytes + col * 2]; }
    uint8_t attr_at(int row, int col) const { return mem_[row * kRowBytes + col * 2 + 1]; }

    // Video function 01h: bit 5 of the start line hides the cursor.
    void set_cursor_shape(uint8_t start, uint8_t end);
    bool cursor_hidden() const { return (cursor_start_ & 0x20) != 0; }

    // Video functions 02h and 03h: the cursor's place, from 0.
    void set_cursor(int row, int col);
    int cursor_row() const { return row_; }
    int cursor_col() const { return col_; }

    // Video function 06h: scroll rows top..bottom, columns left..right
    // (inclusive) up by `lines`; 0 lines clears the rectangle. Bounds beyond
    // the screen are cut to it, as the BIOS does.
    void scroll_up(int lines, uint8_t attr, int top, int left, int bottom, int right);

    // Video functions 08h and 09h at the cursor: read the cell, or write ch
    // in attr into count cells from the cursor on; 09h does not move it.
    uint16_t read_cell() const;  // attribute in the high byte
    // Runs on into the next rows and stops at the end of the screen; writes
    // nothing while the cursor is off the screen.
    void write_cell(uint8_t ch, uint8_t attr, int count);

    // Video function 0Bh: the border colour, low four bits.
    void set_border(uint8_t colour) { border_ = colour & 0x0F; }
    uint8_t border() const { return border_; }

    // Teletype output (video function 0Eh, as DOS writes standard output):
    // the character keeps its cell's attribute, CR returns to column 0, LF
    // goes down a row, BS steps back, BEL is not drawn; past column 79 and
    // below row 24 the cursor wraps and the whole screen scrolls.
    void tty_put(uint8_t ch);

    // Everything back to a blank grey-on-black screen, cursor at 0,0.
    void reset();

  private:
    // Moves the cursor down a row; on the bottom row scrolls the whole
    // screen up instead, the new row in the attribute of the cursor's cell.
    void tty_line_feed();

    uint8_t mem_[kVideoBytes];  // the video memory, page 0 first
    int row_ = 0;               // the cursor, kept as given even off the screen
    int col_ = 0;
    uint8_t cursor_start_ = 6;  // the cursor shape's start and end lines
    uint8_t cursor_end_ = 7;
    uint8_t border_ = 0;  // the border colour
};

// The text of a screen dump at station time t_us: a "--- screen SECONDS ---"
// line, the 25 rows of glyphs in UTF-8 (every code as its glyph, code 0 as
// a blank), an "--- attributes ---" line and the rows' attributes in hex.
std::string screen_dump(const Screen& screen, int64_t t_us);

}  // namespace platform
