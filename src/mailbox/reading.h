// Reading messages by number and the user's own messages, and the file
// sender that sends a text file to the caller (and shows it at the
// console), with the condensed heading of the R form.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace reading {
// The file being sent.
struct State {
    // The open text file that diskread sends and closes: the readers and the
    // dialogue's file sender open it, diskread sets it back to null.
    DOSFILE* fp1 = nullptr;
};
extern State state;
// Puts every field back to its start value.
void reset();
}  // namespace reading

inline DOSFILE*& fp1 = reading::state.fp1;

// R and V with numbers in str (An for a personal message): up to 15
// numbers, each heading "Msg An" or "Bull n" and then its text (R with the
// condensed heading first), or "not found" for a killed or forwarded one and
// for another user's personal message (the console may read it). The
// addressee's reading marks the record read (Y) in its index. A missing
// text file is named in the reply; a number beyond max_msgs or max_bulls
// gets invalid. Sets invalid_flag. Returns 0.
int readmail();
// RM, VM, RN, VN: every personal message to callsign that is not killed or
// forwarded (M) or new (N), each marked read and sent, or "none". Sets
// invalid_flag. Returns 0.
int readmine();
// Sends the open file fp1 from its position to its end on the line, and at
// the console shows it in the mailbox window too, one line a second; with
// verbose 1 the R form's condensed heading (from the record fields and the
// routing lines; an empty `at` becomes bbs_call) goes first. Closes fp1
// (null again), ends with one or two line feeds (in the window at the
// console, on the line otherwise) and sets the receive state (ust_dtr).
// Returns 0.
int diskread(int16_t verbose);
