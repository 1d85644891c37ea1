// The screen primitives. The direct operations address the colour text
// buffer as the byte pairs it is made of and run on past column 79 into the
// next row; offsets wrap within the adapter's memory, so that no position
// handed to them can reach outside it. Owns screen_prims::state.
#include "common/screen_prims.h"

#include "platform/pc.h"
#include "platform/screen.h"

// Drawing takes two routes: the BIOS one works cell by cell at the cursor or on a whole window,
// the direct one stores bytes in the text buffer and leaves the cursor alone. Direct operations
// fetch the buffer address into the shared state first, turn row and column into a byte offset,
// and reach memory through one wrapping accessor. Rows and columns given to the BIOS route do not
// pass through that wrap.
screen_prims::State screen_prims::state;
// The names vid_mem, xx1 and yy1 are references into this object, so assigning over it keeps them
// bound.
void screen_prims::reset() {
    state = State{};
}

static unsigned char& cell_byte(int offset) {
    // The mask equals a remainder as long as kVideoBytes is a power of two; offset -2 then lands
    // on the last cell. vid_mem must be set before the call.
    return vid_mem[unsigned(offset) & (platform::kVideoBytes - 1)];
}

void cursor_ubrat() {
    bios_set_cursor_shape(0x20, 0);
}

void bord_col(int16_t num) {
    bios_set_border(uint8_t(num));
}

void goto_xy(int16_t x, int16_t y) {
    bios_set_cursor(x, y);
}

void getxy() {
    int row, col;
    bios_get_cursor(&row, &col);
    xx1 = uint16_t(row + 1);
    yy1 = uint16_t(col + 1);
}

void cls(int16_t zwet) {
    // A count of 0 rows clears the window instead of scrolling it; both corners are inclusive.
    bios_scroll_up(0, uint8_t(zwet), 0, 0, 24, 79);
}

void wind_zw(int16_t attr, int16_t startx, int16_t starty, int16_t x, int16_t y) {
    bios_scroll_up(0, uint8_t(attr), startx, starty, x, y);
}

void scr_scrup(int16_t attr, int16_t frow, int16_t fcol, int16_t trow, int16_t tcol) {
    bios_scroll_up(1, uint8_t(attr), frow, fcol, trow, tcol);
}

void write_video(int16_t x, int16_t y, const char* p, int16_t attrib) {
    for (int i = 0; p[i]; ++i) {
        bios_set_cursor(x, y + i);
        bios_write_cell(uint8_t(p[i]), uint8_t(attrib), 1);
    }
}

void write_simw(int16_t ch, int16_t attrib) {
    bios_write_cell(uint8_t(ch), uint8_t(attrib), 1);
}

void write_string(int16_t x, int16_t y, int16_t attrib, const char* p) {
    vid_mem = video_memory();
    // A row is 80 cells of two bytes: row 2, column 5 gives 330, so the character goes to 330 and
    // its attribute to 331.
    int offset = x * 160 + y * 2;
    for (; *p; ++p, offset += 2) {
        cell_byte(offset) = uint8_t(*p);
        cell_byte(offset + 1) = uint8_t(attrib);
    }
}

void zabitie(int16_t x, int16_t y, int16_t attrib, int16_t len) {
    vid_mem = video_memory();
    int offset = x * 160 + y * 2;
    for (int i = 0; i <= len; ++i, offset += 2) {
        cell_byte(offset) = 0;
        cell_byte(offset + 1) = uint8_t(attrib);
    }
}

void write_char(int16_t xx, int16_t yy, int16_t ch, int16_t attrib) {
    if (ch == 13 || ch == 3) return;
    vid_mem = video_memory();
    const int offset = xx * 160 + yy * 2;
    cell_byte(offset) = uint8_t(ch);
    cell_byte(offset + 1) = uint8_t(attrib);
}

void read_string(int16_t x, int16_t y, int16_t len, char* p) {
    vid_mem = video_memory();
    int offset = x * 160 + y * 2;
    // The bound is inclusive, so p needs room for len + 1 characters.
    for (int i = 0; i <= len; ++i, offset += 2) p[i] = char(cell_byte(offset));
}

void read_word(int16_t x, int16_t y, int16_t len, char* p) {
    read_string(x, y, len, p);
}

void draw_border(int16_t startx, int16_t starty, int16_t endx, int16_t endy) {
    for (int r = startx; r < endx; ++r) {
        bios_set_cursor(r, starty);
        out_char(0xBA);
        bios_set_cursor(r, endy);
        out_char(0xBA);
    }
    for (int c = starty; c < endy; ++c) {
        bios_set_cursor(startx, c);
        out_char(0xCD);
        bios_set_cursor(endx, c);
        out_char(0xCD);
    }
    // The corners come last because the loops have already drawn over three of them; neither loop
    // reaches (endx, endy).
    bios_set_cursor(startx, starty);
    out_char(0xC9);
    bios_set_cursor(startx, endy);
    out_char(0xBB);
    bios_set_cursor(endx, starty);
    out_char(0xC8);
    bios_set_cursor(endx, endy);
    out_char(0xBC);
}

void save_video(int16_t startx, int16_t endx, int16_t starty, int16_t endy, uint16_t* buffer) {
    for (int c = starty; c < endy; ++c)
        for (int r = startx; r < endx; ++r) {
            bios_set_cursor(r, c);
            *buffer++ = bios_read_cell();
        }
}

void restore_video(int16_t startx, int16_t endx, int16_t starty, int16_t endy,
                   const uint16_t* buffer) {
    for (int c = starty; c < endy; ++c)
        for (int r = startx; r < endx; ++r) {
            bios_set_cursor(r, c);
            // The walk must match save_video's, columns outside and rows inside. A word of 0x1F41
            // is character 0x41 in attribute 0x1F.
            const uint16_t w = *buffer++;
            bios_write_cell(uint8_t(w & 0xFF), uint8_t(w >> 8), 1);
        }
}
