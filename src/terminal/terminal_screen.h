// The terminal's screen: its layout and texts, the pop-up windows (exit
// question, help boxes, one-second prompt), the clearing of the receive and
// transmit areas, and the sound indicator. Its words come from the table of
// texts (common/texts.h) in the language in use; owns the help boxes' lists
// of rows; no mutable state.
#pragma once

#include <cstdint>

#include "common/screen_areas.h"
#include "common/texts.h"

// The sound indicator's character (a note glyph in code page 866).
constexpr char nota = 14;

extern const char* const txt2;  // "RTTY" in the header
extern const char* const txt6;  // status row

// The rows of the help boxes, in the language in use through tr().
extern const Text help1[11];  // F1
extern const Text help2[11];  // Ctrl-F1: about the program
extern const Text help3[7];   // Shift-F1: the hardware note
extern const Text help4[11];  // Alt-F1: the additional menu

// Clears the screen and draws the terminal's screen: the header boxes with
// their labels and the values of qso and temper, the "RTTY" title and the
// receive indicator, the receive area (rows 3-16), the caught-callsign row
// (17), the transmit area (18-23), the key-hint row (24), the tone and the
// speed step. The sound indicator is not drawn.
void zastawka2();
// The exit question boxed from row x, column y to row endx, column endy:
// waits for a key, puts its code (read_key_code) into ch_k and puts back
// the cells the box covered.
void err_wind(int16_t x, int16_t y, int16_t endx, int16_t endy);
// The first count lines of help1, boxed from row x, column y (with a frame
// when border is not 0) for 10 s, then the covered cells are put back. A
// box that would leave the screen is not drawn: a message is written at
// the cursor instead.
void hlp_wind(int16_t count, int16_t x, int16_t y, int16_t border);
// Writes the first count lines of help1 (at most all of them) from row x,
// column y down, each at the cursor in the colours already there.
void display_help(int16_t x, int16_t y, int16_t count);
// help2, help3 and help4 boxed from row 4, column 10 (framed when border is
// not 0) for 10 s, then the covered cells are put back.
void hlp2_wind(int16_t border);
void hlp3_wind(int16_t border);
void hlp4_wind(int16_t border);
// With a rig, writes its frequency (or that it no longer answers) at the
// right of the caught-callsign row, row 17 from column 62, where those
// cells are blank or show an older frequency; without one does nothing.
void show_frequency();
// Ctrl-F2: switches the sound (flag_zw) on or off and shows it at row 2,
// column 78 (the note glyph, or a blank).
void perek_zw();
