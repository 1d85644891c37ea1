// The console window: a rectangle of the screen with its own text colours,
// in which console output wraps at the right edge and scrolls at the bottom.
// Output goes through the video BIOS, so the console cursor is the screen's
// cursor. A line feed moves down without returning to the left edge; a
// carriage return returns to it. Owns the window bounds and the text
// attribute.
#pragma once

#include <cstdint>

#include "platform/screen.h"

namespace platform {

class Console {
  public:
    // A window over the whole of screen, light grey on black.
    explicit Console(Screen& screen) : screen_(screen) {}

    // Bounds counted from 1, as the program gives them; the cursor goes to
    // the new window's top left. A rectangle that does not fit the screen is
    // refused and the window and cursor stay as they were.
    void window(int left, int top, int right, int bottom);
    // The text attribute's foreground and background, each leaving the other
    // part as it was.
    void text_color(int colour);       // low four bits, plus 128 for blink
    void text_background(int colour);  // low three bits
    // The whole text attribute (background in bits 4-6, blink in bit 7).
    void set_attribute(uint8_t attr) { attr_ = attr; }
    uint8_t attribute() const { return attr_; }

    void clear();  // the window in the current colours, cursor to its top left
    // Writes a character at the cursor in the text attribute and moves on,
    // wrapping and scrolling the window; BEL is ignored, BS moves left
    // within the window, LF moves down, CR returns to the left edge.
    void put(uint8_t ch);
    // put for each character: up to the terminating zero, or length bytes.
    void write(const char* text);
    void write(const char* text, int length);

    // Cursor relative to the window, from 1.
    int where_x() const;  // the column
    int where_y() const;  // the row
    // Moves the screen's cursor to column x, row y of the window; a place
    // outside the window is ignored.
    void go_to(int x, int y);

    // The window's bounds on the screen, from 0, inclusive.
    int left() const { return left_; }
    int top() const { return top_; }
    int right() const { return right_; }
    int bottom() const { return bottom_; }

    // Back to the whole screen and light grey on black; the cursor stays.
    void reset();

  private:
    Screen& screen_;  // drawn on, and holds the cursor
    // 0-based, inclusive.
    int left_ = 0;
    int top_ = 0;
    int right_ = kCols - 1;
    int bottom_ = kRows - 1;
    uint8_t attr_ = 0x07;  // the text attribute
};

}  // namespace platform
