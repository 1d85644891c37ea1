// The station's start-up and its wait loop.
#pragma once

namespace station {
// The program's own entry: installs the hooks (connect_layers), reads the
// configuration, draws the mailbox screen, opens the port, draws the status
// line and sets the line to speed step 11, tone 1000 Hz, Latin letters and
// receive. Then waits for ever: each turn redraws the clock, receives a
// call while a signal is present, copies the callsign the receiver holds
// into callsign and shows it in the title bar, and for a call just
// completed to my_call shows CONNECT and runs the dialogue (caller); a key
// with no signal opens the sysop console. It ends only through
// program_exit.
[[noreturn]] void main();
}  // namespace station
