// The status line on the bottom row of the mailbox screen, and the message
// counters it shows while the line is quiet and no console is open, which
// it owns.
#pragma once

#include <cstdint>

namespace status_line {
// The counters of the store as last read or given out. read_counter and
// write_counter (message_store) keep them, initial reads all three, message
// entry and the bulletin listings write the ones they use.
struct State {
    int16_t last_bull = 0;  // the number of the newest bulletin
    int16_t last_msg = 0;   // the number of the newest personal message
    int16_t last_bid = 0;   // the number of the newest bulletin identifier
};
extern State state;
// Puts every field back to its start value.
void reset();
}  // namespace status_line

inline int16_t& last_bull = status_line::state.last_bull;
inline int16_t& last_msg = status_line::state.last_msg;
inline int16_t& last_bid = status_line::state.last_bid;

// Redraws the status line on row 25 in the status colours, the cursor and
// the mailbox window (rows 3 to 24) given back after it: while a signal is
// present that the mailbox waits for a connect from callsign; at the
// console that the sysop is working; otherwise the port is clear, with the
// counters (read again by initial). The colours stay the status line's.
// Returns 0.
int statusln();
// Reads last_bull, last_msg and last_bid from their counter files (a
// missing one ends the program through crash). Returns 0.
int initial();
