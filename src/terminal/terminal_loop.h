// The terminal: its start and endless loop, the reading and dispatch of
// every key, the entry of the correspondent's data into the header fields,
// the plain transmit and receive switches, and the ways out (Esc to the
// sysop console, Alt-X out of the program). Owns the transmit position,
// the last key and character read, the field-entry flag and whether the
// mode runs or is to start again.
#pragma once

#include <cstdint>

namespace terminal_loop {
// The terminal's keyboard and transmit-position state.
struct State {
    // Row and column of the next character in the transmit area: the field
    // entry, transmit_actions' texts and typed keys, and (through
    // send_placeholder) the transmitter's placeholder echo move it.
    int16_t xx = 18, yy = 1;
    // The last key read as one code (terminal_keys.h): written by perekl,
    // by the exit question (err_wind) and by a key pressed while a text is
    // sent (transmit_actions).
    int16_t ch_k = 0;
    // The last character typed: written by a field entry and by the keyboard
    // transmissions of Alt-F8 and Alt-F9.
    int16_t ch_n = 0;
    int16_t flag1 = 0;     // 1 while a field entry is under way (the field entry writes it)
    bool running = false;  // the terminal mode has been entered (terminal() sets it)
    // TERM was typed in a console that Esc opened: the mode starts again once
    // the console ends (term_from_console sets it, perekl clears it).
    bool restart_requested = false;
};
extern State state;
// Puts every field back to its start value.
void reset();
}  // namespace terminal_loop

inline int16_t& xx = terminal_loop::state.xx;
inline int16_t& yy = terminal_loop::state.yy;
inline int16_t& ch_k = terminal_loop::state.ch_k;
inline int16_t& ch_n = terminal_loop::state.ch_n;
inline int16_t& flag1 = terminal_loop::state.flag1;

// Enters the terminal mode: reads the configuration (terminal_config),
// counts the log, draws the screen, sets speed step 11 and tone 1000 Hz,
// then polls the keys (perekl) and the line (priem) for ever. It leaves
// only through program_exit.
[[noreturn]] void terminal();
// Reads one key into ch_k (read_key_code) and acts on it. Esc opens the
// console (and starts the mode again when TERM asked for it there), Alt-X
// asks whether to leave the program (Y ends it with status 1), F6..F10
// enter a header field; these seven do nothing more. Every other key runs
// its help, sound, clearing, log or screen action if it has one, then goes
// to exec_cmd, and the border is set back to 0. Also the receiver's key
// handler while it waits for a start bit.
void perekl();
// Draws the clock, then runs the command of key (a code as in ch_k) if it
// has one: speed, polarity, tone, alphabet, the transmit texts of Home,
// End, Alt-F2..Alt-F10 and Ctrl-F5..Ctrl-F9, and PgDn's look-up of the
// caught callsign. Other keys only draw the clock. Returns 0.
int exec_cmd(int16_t ch_k);
// Home: keys the transmitter and sends the call text (wyzow), then
// releases it and shows the receive indicator again.
void peredacha();
// End: the same with the sign-off text (wyhod).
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
