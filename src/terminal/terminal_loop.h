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

// TERM typed at the sysop console: enters the terminal mode when it is not
// running; when the console was opened from it by Esc, asks for a fresh
// start of the mode once the console has ended, instead of entering a
// second terminal inside the first.
void term_from_console();

// What Esc runs: the sysop console over the mailbox screen (installed at
// start-up by core/layers).
struct TerminalHooks {
    void (*open_console)() = nullptr;
};
extern TerminalHooks terminal_hooks;
