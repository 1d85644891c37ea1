// The terminal: its loop, the key dispatch and the transmit position that
// key handling, the transmit actions and the transmitter's echo share.
#pragma once

#include <cstdint>

extern int16_t xx, yy;  // row and column of the next character in the transmit area
extern int16_t ch_k;    // the last key read: its character code, or its scan code + 128
// The last character typed: in a field entry, and in the keyboard
// transmissions of Alt-F8 and Alt-F9.
extern int16_t ch_n;
