// The terminal: its start and endless loop, the reading and dispatch of
// every key, the entry of the correspondent's data into the header fields,
// the plain transmit and receive switches, and the ways out (Esc to the
// sysop console, Alt-X out of the program).
#pragma once

#include <cstdint>

extern int16_t xx, yy;  // row and column of the next character in the transmit area
extern int16_t ch_k;    // the last key read: its character code, or its scan code + 128
// The last character typed: in a field entry, and in the keyboard
// transmissions of Alt-F8 and Alt-F9.
extern int16_t ch_n;
extern int16_t flag1;  // a field entry is under way

// Enters the terminal mode; it does not return.
[[noreturn]] void terminal();
void perekl();
int exec_cmd(int16_t ch_k);
void peredacha();
void wyhod3();

// True while the terminal mode runs. A console opened from it by Esc that
// is given TERM asks for a fresh start of the mode instead of entering a
// second terminal inside the first.
bool terminal_is_running();
void request_terminal_restart();
