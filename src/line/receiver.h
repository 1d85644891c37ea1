// The character receiver: waits for a start bit, samples the signal input
// once a millisecond, decides each bit by a majority of its samples,
// translates the code and shows the character in the receive area (rows 3
// to 16). One call receives at most one frame; the three entries differ in
// what a key does while they wait and in which recogniser sees the
// character.
#pragma once

#include <cstdint>

extern uint16_t simw_nom;      // the code of the last frame
extern unsigned char simwol2;  // the last character decoded
extern int16_t xx0, yy0;       // the receive cursor
// The calendar time at which a wait for a start bit gives up without a
// frame (0: it waits for ever). Message entry sets it, so that a caller who
// falls silent with his carrier still on cannot hold the mailbox for ever.
extern int64_t rx_deadline;
// The recognisers' shared state.
extern int16_t fl_d, fl_e, fl_pus, iz;

// What a key waiting before a start bit runs: the terminal's key handler
// for priem, the sysop console for the mailbox's receivers. The layers
// above install them at start-up (core/layers); a hook left empty leaves
// the key waiting.
struct ReceiverHooks {
    void (*terminal_key)() = nullptr;
    void (*mailbox_key)() = nullptr;
};
extern ReceiverHooks receiver_hooks;

int priem();     // the terminal
int as_rcve2();  // the mailbox waiting for a call
int as_rcve3();  // the mailbox in a dialogue
void rx_read();

// A collected word keeps two terminating zeros in its 20-byte buffer, so
// at most 18 characters are stored; later ones are dropped.
constexpr int kWordChars = 18;
