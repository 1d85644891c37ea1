// The character receiver: waits for a start bit, samples the signal input
// once a millisecond, decides each bit by a majority of its samples,
// translates the code and shows the character in the receive area (rows 3
// to 16). One call receives at most one frame; the three entries differ in
// what a key does while they wait and in which recogniser sees the
// character.
#pragma once

#include <cstdint>

namespace receiver {
// The last frame, the receive cursor and the recognisers' shared pattern
// state (the call recogniser here, connect_recogniser and
// dialogue_recogniser in text_transport).
struct State {
    uint16_t simw_nom = 0;      // the code of the last frame, written by the frame receiver
    unsigned char simwol2 = 0;  // the last character decoded, written by the three entries
    int16_t xx0 = 3;            // receive cursor row, moved by rx_read
    int16_t yy0 = 0;            // receive cursor column, moved by rx_read
    int16_t fl_d = 0;           // 1: a D was seen (written by every recogniser)
    int16_t fl_e = 0;           // 1: DE was seen (the call and connect recognisers)
    int16_t fl_pus = 0;         // 1: the pattern's space was seen (every recogniser)
    int16_t iz = 0;             // length of the word being collected (every recogniser)
    // The calendar time at which a wait for a start bit gives up without a
    // frame (0: it waits for ever). Message entry sets it, so that a caller who
    // falls silent with his carrier still on cannot hold the mailbox for ever;
    // the sysop console moves it on by the time it was open.
    int64_t rx_deadline = 0;
    // The count of breaks of the station's time (line_breaks) the frame
    // receiver last took in; a frame across a new one is dropped.
    uint32_t breaks_seen = 0;
};
extern State state;
// Puts every field back to its start value.
void reset();
}  // namespace receiver

inline uint16_t& simw_nom = receiver::state.simw_nom;
inline unsigned char& simwol2 = receiver::state.simwol2;
inline int16_t& xx0 = receiver::state.xx0;
inline int16_t& yy0 = receiver::state.yy0;
inline int16_t& fl_d = receiver::state.fl_d;
inline int16_t& fl_e = receiver::state.fl_e;
inline int16_t& fl_pus = receiver::state.fl_pus;
inline int16_t& iz = receiver::state.iz;
inline int64_t& rx_deadline = receiver::state.rx_deadline;

// What a key waiting before a start bit runs: the terminal's key handler
// for priem, the sysop console for the mailbox's receivers. The layers
// above install them at start-up (core/layers); a hook left empty leaves
// the key waiting. shown, when set, is given every character that rx_read
// shows in the receive area (the command line's copy of it to a file).
struct ReceiverHooks {
    void (*terminal_key)() = nullptr;
    void (*mailbox_key)() = nullptr;
    void (*shown)(unsigned char ch) = nullptr;
};
extern ReceiverHooks receiver_hooks;

// Each waits for one frame (up to rx_deadline, if set), receives and
// decodes it (simw_nom, simwol2 and the register state), and, when it gave
// a character, passes it to its recogniser and shows it with rx_read. A
// rejected start or a shift code shows nothing. Each returns 0.
int priem();     // the terminal: keys go to terminal_key; the call after DE goes to buf_prom
int as_rcve2();  // the mailbox waiting for a call: mailbox_key; connect_recogniser
int as_rcve3();  // the mailbox in a dialogue: mailbox_key; dialogue_recogniser
// Shows simwol2 at the receive cursor (xx0, yy0) and moves the cursor on:
// past column 78 or after a line end to column 1 of the next row, and from
// row 17 the area scrolls and the cursor goes to row 16, column 1. Passes
// simwol2 to receiver_hooks.shown, if set.
void rx_read();

// A collected word keeps two terminating zeros in its 20-byte buffer, so
// at most 18 characters are stored; later ones are dropped.
constexpr int kWordChars = 18;
