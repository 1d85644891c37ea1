// The terminal's transmit buffers and the actions that lay out, key, send
// with echo and release call texts, prepared texts, typed words and lines,
// and files. Every action keys the transmitter at its start, releases it
// at its end and leaves its buffer zeroed. Owns the three buffers, the
// prepared-text number of the Ctrl-F keys and the file Alt-F10 sends.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace transmit_actions {
// The transmit buffers and what the Ctrl-F keys and Alt-F10 hold between
// their steps.
struct State {
    // The one-line transmit buffer: a composed call text, a typed word of
    // Alt-F8, and the placeholder's text (send_placeholder puts the line
    // back); this unit's actions fill and zero it.
    char buf0[80] = {};
    char buf1[400] = {};           // a prepared text, read by copy_buf and zeroed after it is sent
    char buf2[4000] = {};          // Alt-F9's typed line or Alt-F10's file, zeroed after it is sent
    int16_t count = 0;             // the prepared text of the Ctrl-F keys (ct_f5 .. ct_f9 set it)
    DOSFILE* send_file = nullptr;  // open from Alt-F10's name until copy_buf_fl closes it
};
extern State state;
// Puts every field back to its start value (an open send_file is dropped,
// not closed).
void reset();
}  // namespace transmit_actions

inline char (&buf0)[80] = transmit_actions::state.buf0;
inline char (&buf1)[400] = transmit_actions::state.buf1;
inline char (&buf2)[4000] = transmit_actions::state.buf2;

// Prepared texts by number: 1 "eqp.msg", 3 "my_name.msg", 4 "konec.msg",
// 5 "qrz.msg", 6 "cq.msg", 7..11 "f5.msg".."f9.msg"; any other number does
// nothing. Reads at most 400 characters into buf1 (zeroed first); a file
// that cannot be opened releases the transmitter, says so and ends the
// program (status 0) after Enter.
void copy_buf(int16_t number);
// Reads at most max_chars characters of the file Alt-F10 opened into buf2
// (zeroed first) and closes it; without an open file it does nothing.
void copy_buf_fl(int16_t max_chars);

// Lays out at most len characters of buf1 (which 1) or buf0 (which 0) in
// the transmit area from row x, column y, in attrib, without sending; moves
// xx, yy to the cell after the text.
void co_buf(int16_t x, int16_t y, int16_t len, int16_t which, int16_t attrib);
// Send at most len characters of their buffer from row x, column y, each
// echoed in attrib as it goes out; Esc stops the text (the key read goes to
// ch_k). The transmit area is cleared afterwards. send_buf2 takes a new
// line onto the bottom row.
void send_buf0(int16_t x, int16_t y, int16_t len, int16_t attrib);
void send_buf1(int16_t x, int16_t y, int16_t len, int16_t attrib);
void send_buf2(int16_t x, int16_t y, int16_t len, int16_t attrib);
// Puts a blank and at most 20 characters of str_ing into buf0.
void copy_buf0_3(const char* str_ing);
// Sends at most len characters of buf0 on from the transmit position (row
// x, the column before yy; the column argument is not used), each echoed in
// attrib; Esc stops it. buf0 is zeroed afterwards and the area is not
// cleared; yy is left on the text's last character.
void send_buf0_1(int16_t x, int16_t y, int16_t len, int16_t attrib);
// The transmitter's placeholder echo: sends a blank and text (at most length
// characters in all) from the transmit position, keeping the line that
// buf0 holds.
void send_placeholder(const char* text, int16_t length);

// Zero the first len bytes of their buffer (held to its size).
void cls_buf0(int16_t len);
void cls_buf1(int16_t len);
void cls_buf2(int16_t len);

// The call texts, composed on row 18 and sent from buf0: wyzow the call,
// wyzow1 the call with the report, wyzow2 the answer with the name, wyhod
// the sign-off with PSE K, wyhod2 the short one. Each shows a prompt for
// the callsign (and wyzow2 for the name) it lacks instead of sending.
void wyzow();
void wyzow1();
void wyzow2();
void wyhod();
void wyhod2();

// The key actions; each keys the transmitter with the line at mark, sends
// and releases it.
void alt_f2();  // general call, "cq.msg"
void alt_f3();  // "qrz.msg"
void alt_f4();  // call the correspondent
void alt_f5();  // opening text, "my_name.msg"
void alt_f6();  // own station, "eqp.msg"
void alt_f7();  // closing text, "konec.msg"
// From the keyboard, word by word until Enter; Esc ends the program (status 0).
void alt_f8();
// One typed line, sent on Enter; Esc ends the program (status 0).
void alt_f9();
// A text file whose name is typed (at most 14 characters, else refused);
// one that cannot be opened ends the program (status 0) after Enter.
void alt_f10();
void ctrl_msg();  // the call, the prepared text numbered count, the short sign-off
// Ctrl-F5 .. Ctrl-F9: ctrl_msg with "f5.msg" .. "f9.msg" (count 7 .. 11).
void ct_f5();
void ct_f6();
void ct_f7();
void ct_f8();
void ct_f9();
