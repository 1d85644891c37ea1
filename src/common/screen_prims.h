// The screen operations that the whole program draws with: the cursor and
// border through the video BIOS, clearing and scrolling rectangles, writing
// with colours at the cursor, direct reads and writes of the colour text
// buffer, the double-line frame, and saving and restoring the cells under a
// pop-up. Rows and columns count from 0 (getxy alone reports from 1).
#pragma once

#include <cstdint>

extern unsigned char* vid_mem;  // the colour text buffer, set by each direct operation
extern uint16_t xx1, yy1;       // cursor row + 1 and column + 1, from getxy

void cursor_ubrat();
void bord_col(int16_t num);
void goto_xy(int16_t x, int16_t y);
void getxy();
void cls(int16_t zwet);
void wind_zw(int16_t attr, int16_t startx, int16_t starty, int16_t x, int16_t y);
void scr_scrup(int16_t attr, int16_t frow, int16_t fcol, int16_t trow, int16_t tcol);
void write_video(int16_t x, int16_t y, const char* p, int16_t attrib);
void write_simw(int16_t ch, int16_t attrib);
void write_string(int16_t x, int16_t y, int16_t attrib, const char* p);
void zabitie(int16_t x, int16_t y, int16_t attrib, int16_t len);
void write_char(int16_t xx, int16_t yy, int16_t ch, int16_t attrib);
void read_string(int16_t x, int16_t y, int16_t len, char* p);
void read_word(int16_t x, int16_t y, int16_t len, char* p);
void draw_border(int16_t startx, int16_t starty, int16_t endx, int16_t endy);
void save_video(int16_t startx, int16_t endx, int16_t starty, int16_t endy, uint16_t* buffer);
void restore_video(int16_t startx, int16_t endx, int16_t starty, int16_t endy,
                   const uint16_t* buffer);
