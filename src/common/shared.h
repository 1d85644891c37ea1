// Buffers and switches that several subsystems share: the mailbox's command
// line (also the configuration reader's line buffer), the reply buffer, the
// station being served, the output switch between caller and keyboard, and
// the flag a handler sets when it accepted the command line.
#pragma once

#include <cstdint>

namespace shared {
// The shared buffers and switches. The sysop console keeps str, string,
// callsign and invalid_flag while it is open and gives them back on closing.
struct State {
    // Command line: written by the dialogue recogniser, the mailbox's entry and console, learn.
    char str[100] = {};
    // Received text and its terminator; the mailbox formats replies here, the store clears it.
    char string[101] = {};
    // Station served: the main loop copies the caller's word after DE, the console its own call.
    char callsign[50] = {};
    // 0: replies go to the caller, 1: to the mailbox window (the sysop console sets it).
    int16_t keyboard = 0;
    // 1: a handler took the command line (the mailbox's commands set it, the dialogue clears it).
    int16_t invalid_flag = 0;
};
extern State state;
// Puts every field back to its start value.
void reset();
}  // namespace shared

inline char (&str)[100] = shared::state.str;
inline char (&string)[101] = shared::state.string;
inline char (&callsign)[50] = shared::state.callsign;
inline int16_t& keyboard = shared::state.keyboard;
inline int16_t& invalid_flag = shared::state.invalid_flag;
