// The sysop console: the mailbox's commands from the keyboard under the
// mailbox's own callsign, with the listings of the whole store, the way
// into the terminal and the way out of the program.
#pragma once

// The console: keeps what an interrupted dialogue or entry held (str,
// string, callsign, ii, invalid_flag, bull_flag, pointer2, the record fields
// and pointer1), works under my_call with keyboard 1 on the mailbox screen
// with the console's status line, lists the new messages to my_call, then
// runs each typed command line. B (or a keyboard that timed out) gives it
// all back with keyboard 0, moves a caller's line deadline on by the time
// spent here, sets the receive state and redraws the mailbox screen and,
// after 2 s, the status line; TERM runs the terminal through console_hooks,
// sets the receive state and gives it all back with keyboard 0; QUIT drops
// the keying lines and ends the program with status 0. Returns 0.
int sysop();

// What TERM runs: the terminal (installed at start-up by core/layers). When
// the console was opened from a running terminal, the terminal starts its
// mode again once the console has returned, rather than a second terminal
// inside the first.
struct ConsoleHooks {
    void (*term)() = nullptr;
};
extern ConsoleHooks console_hooks;
