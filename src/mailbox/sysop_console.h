// The sysop console: the mailbox's commands from the keyboard under the
// mailbox's own callsign, with the listings of the whole store, the way
// into the terminal and the way out of the program.
#pragma once

int sysop();

// What TERM runs: the terminal (installed at start-up by core/layers). When
// the console was opened from a running terminal, the terminal starts its
// mode again once the console has returned, rather than a second terminal
// inside the first.
struct ConsoleHooks {
    void (*term)() = nullptr;
};
extern ConsoleHooks console_hooks;
