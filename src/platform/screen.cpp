// The colour text screen model: video memory, cursor, border and the video
// BIOS operations on page 0.
#include "platform/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/cp866.h"

namespace platform {

Screen::Screen() {
    reset();
}

void Screen::reset() {
    std::memset(mem_, 0, sizeof mem_);
    for (int i = 0; i < kRows * kCols; ++i) {
        mem_[i * 2] = ' ';
        mem_[i * 2 + 1] = 0x07;
    }
    row_ = col_ = 0;
    cursor_start_ = 6;
    cursor_end_ = 7;
    border_ = 0;
}

void Screen::set_cursor_shape(uint8_t start, uint8_t end) {
    cursor_start_ = start;
    cursor_end_ = end;
}

void Screen::set_cursor(int row, int col) {
    // The BIOS keeps any position it is given; only drawing depends on it
    // lying on the screen.
    row_ = row;
    col_ = col;
}

void Screen::scroll_up(int lines, uint8_t attr, int top, int left, int bottom, int right) {
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, kRows - 1);
    right = std::min(right, kCols - 1);
    if (top > bottom || left > right) return;
    const int height = bottom - top + 1;
    if (lines <= 0 || lines > height) lines = height;  // 0 clears the whole rectangle
    const int width = (right - left + 1) * 2;
    for (int r = top; r + lines <= bottom; ++r)
        std::memcpy(&mem_[r * kRowBytes + left * 2], &mem_[(r + lines) * kRowBytes + left * 2],
                    width);
    for (int r = bottom - lines + 1; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            mem_[r * kRowBytes + c * 2] = ' ';
            mem_[r * kRowBytes + c * 2 + 1] = attr;
        }
}

static bool on_screen(int row, int col) {
    return row >= 0 && row < kRows && col >= 0 && col < kCols;
}

uint16_t Screen::read_cell() const {
    if (!on_screen(row_, col_)) return 0;
    return uint16_t(attr_at(row_, col_) << 8 | char_at(row_, col_));
}

void Screen::write_cell(uint8_t ch, uint8_t attr, int count) {
    // Function 09h repeats the character along the row and on into the next
    // rows; it stops at the end of the screen.
    int offset = (row_ * kCols + col_);
    if (!on_screen(row_, col_)) return;
    for (int i = 0; i < count && offset < kRows * kCols; ++i, ++offset) {
        mem_[offset * 2] = ch;
        mem_[offset * 2 + 1] = attr;
    }
}

void Screen::tty_line_feed() {
    if (row_ < kRows - 1) {
        ++row_;
        return;
    }
    // The new bottom row takes the attribute of the cell at the cursor.
    const uint8_t attr = on_screen(row_, col_) ? attr_at(row_, col_) : 0x07;
    scroll_up(1, attr, 0, 0, kRows - 1, kCols - 1);
}

void Screen::tty_put(uint8_t ch) {
    if (!on_screen(row_, col_)) {
        row_ = std::clamp(row_, 0, kRows - 1);
        col_ = std::clamp(col_, 0, kCols - 1);
    }
    switch (ch) {
        case '\r':
            col_ = 0;
            return;
        case '\n':
            tty_line_feed();
            return;
        case '\b':
            if (col_ > 0) --col_;
            return;
        case '\a':
            return;
        default:
            mem_[row_ * kRowBytes + col_ * 2] = ch;
            if (++col_ >= kCols) {
                col_ = 0;
                tty_line_feed();
            }
    }
}

std::string screen_dump(const Screen& screen, int64_t t_us) {
    std::string out;
    char head[64];
    std::snprintf(head, sizeof head, "--- screen %.3f ---\n", double(t_us) / 1e6);
    out += head;
    for (int r = 0; r < kRows; ++r) {
        std::string cells;
        for (int c = 0; c < kCols; ++c) cells += char(screen.char_at(r, c));
        out += cp866_to_glyphs(cells);
        out += '\n';
    }
    out += "--- attributes ---\n";
    for (int r = 0; r < kRows; ++r) {
        char hex[kCols * 2 + 2];
        for (int c = 0; c < kCols; ++c) std::snprintf(&hex[c * 2], 3, "%02X", screen.attr_at(r, c));
        out += hex;
        out += '\n';
    }
    return out;
}

}  // namespace platform
