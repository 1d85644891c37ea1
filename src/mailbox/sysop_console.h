// The sysop console: the mailbox's commands from the keyboard under the
// mailbox's own callsign, with the listings of the whole store, the way
// into the terminal and the way out of the program.
#pragma once

int sysop();
