// The console window over the screen model: bounds, text attribute, and
// output that wraps at the right edge and scrolls at the bottom.
#include "platform/console.h"

#include <cstring>

namespace platform {

void Console::reset() {
    left_ = top_ = 0;
    right_ = kCols - 1;
    bottom_ = kRows - 1;
    attr_ = 0x07;
}

void Console::window(int left, int top, int right, int bottom) {
    --left, --top, --right, --bottom;
    if (left < 0 || top < 0 || right >= kCols || bottom >= kRows || left > right || top > bottom)
        return;
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
    screen_.set_cursor(top_, left_);
}

void Console::text_color(int colour) {
    attr_ = uint8_t((attr_ & 0x70) | (colour & 0x8F));
}

void Console::text_background(int colour) {
    attr_ = uint8_t((attr_ & 0x8F) | ((colour << 4) & 0x70));
}

void Console::clear() {
    screen_.scroll_up(0, attr_, top_, left_, bottom_, right_);
    screen_.set_cursor(top_, left_);
}

void Console::put(uint8_t ch) {
    int row = screen_.cursor_row();
    int col = screen_.cursor_col();
    switch (ch) {
        case '\a':
            break;
        case '\b':
            if (col > left_) --col;
            break;
        case '\n':
            ++row;
            break;
        case '\r':
            col = left_;
            break;
        default:
            screen_.set_cursor(row, col);
            screen_.write_cell(ch, attr_, 1);
            ++col;
    }
    if (col > right_) {
        col = left_;
        ++row;
    }
    if (row > bottom_) {
        screen_.scroll_up(1, attr_, top_, left_, bottom_, right_);
        row = bottom_;
    }
    screen_.set_cursor(row, col);
}

void Console::write(const char* text) {
    write(text, int(std::strlen(text)));
}

void Console::write(const char* text, int length) {
    for (int i = 0; i < length; ++i) put(uint8_t(text[i]));
}

int Console::where_x() const {
    return screen_.cursor_col() - left_ + 1;
}
int Console::where_y() const {
    return screen_.cursor_row() - top_ + 1;
}

void Console::go_to(int x, int y) {
    const int col = left_ + x - 1;
    const int row = top_ + y - 1;
    if (col < left_ || col > right_ || row < top_ || row > bottom_) return;
    screen_.set_cursor(row, col);
}

}  // namespace platform
