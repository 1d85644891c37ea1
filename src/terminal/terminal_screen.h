// The terminal's screen: its layout and texts, the pop-up windows (exit
// question, help boxes, one-second prompt), the clearing of the receive and
// transmit areas, and the sound indicator. Owns the screen texts and the
// help tables.
#pragma once

#include <cstdint>

#include "common/screen_areas.h"

// The sound indicator's character (a note glyph in code page 866).
constexpr char nota = 14;

extern const char* const txt2;  // "RTTY" in the header
extern const char* const txt3;  // transmit indicator
extern const char* const txt4;  // receive indicator
extern const char* const txt5;  // key-hint row
extern const char* const txt6;  // status row
extern const char* const txt7;  // exit question
extern const char* const txt8;  // field labels while a field is entered
extern const char* const txt9;
extern const char* const txt10;
extern const char* const txt11;
extern const char* const txt12;
extern const char* const txt20;  // prompts
extern const char* const txt21;
extern const char* const txt22;

extern const char* const help1[11];  // F1
extern const char* const help2[11];  // Ctrl-F1: about the program
extern const char* const help3[7];   // Shift-F1: the hardware note
extern const char* const help4[11];  // Alt-F1: the additional menu

void zastawka2();
// The exit question; the answer key goes to ch_k.
void err_wind(int16_t x, int16_t y, int16_t endx, int16_t endy);
// The first count lines of help1, boxed from row x, column y, for 10 s.
void hlp_wind(int16_t count, int16_t x, int16_t y, int16_t border);
void display_help(int16_t x, int16_t y, int16_t count);
void hlp2_wind(int16_t border);
void hlp3_wind(int16_t border);
void hlp4_wind(int16_t border);
void perek_zw();
