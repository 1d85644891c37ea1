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
    explicit Console(Screen& screen) : screen_(screen) {}

    // Bounds counted from 1, as the program gives them; a rectangle that
    // does not fit the screen is refused and the window stays as it was.
    void window(int left, int top, int right, int bottom);
    void text_color(int colour);       // low four bits, plus 128 for blink
    void text_background(int colour);  // low three bits
    void set_attribute(uint8_t attr) { attr_ = attr; }
    uint8_t attribute() const { return attr_; }

    void clear();  // the window in the current colours, cursor to its top left
    void put(uint8_t ch);
    void write(const char* text);
    void write(const char* text, int length);

    // Cursor relative to the window, from 1; a place outside the window is
    // ignored.
    int where_x() const;
    int where_y() const;
    void go_to(int x, int y);

    int left() const { return left_; }
    int top() const { return top_; }
    int right() const { return right_; }
    int bottom() const { return bottom_; }

    void reset();

  private:
    Screen& screen_;
    // 0-based, inclusive.
    int left_ = 0;
    int top_ = 0;
    int right_ = kCols - 1;
    int bottom_ = kRows - 1;
    uint8_t attr_ = 0x07;
};

}  // namespace platform
