// The terminal's transmit buffers and the actions that lay out, key, send
// with echo and release call texts, prepared texts, typed words and lines,
// and files. Every action keys the transmitter at its start, releases it
// at its end and leaves its buffer zeroed.
#pragma once

#include <cstdint>

extern char buf0[80];    // the one-line transmit buffer; also a placeholder's text
extern char buf1[400];   // a prepared text
extern char buf2[4000];  // a typed line or a text file

// Prepared texts by number: 1 "eqp.msg", 3 "my_name.msg", 4 "konec.msg",
// 5 "qrz.msg", 6 "cq.msg", 7..11 "f5.msg".."f9.msg". Reads at most 400
// characters into buf1; a file that cannot be opened ends the program
// (status 0) after Enter.
void copy_buf(int16_t number);
// Reads at most max_chars characters of the file chosen by Alt-F10 into
// buf2 and closes it.
void copy_buf_fl(int16_t max_chars);

// Lays out at most len characters of buf1 (which 1) or buf0 (which 0) in
// the transmit area from row x, column y, without sending.
void co_buf(int16_t x, int16_t y, int16_t len, int16_t which, int16_t attrib);
// Send at most len characters of their buffer from row x, column y, each
// echoed in attrib as it goes out; Esc stops the text. The transmit area
// is cleared afterwards.
void send_buf0(int16_t x, int16_t y, int16_t len, int16_t attrib);
void send_buf1(int16_t x, int16_t y, int16_t len, int16_t attrib);
void send_buf2(int16_t x, int16_t y, int16_t len, int16_t attrib);
// Puts a blank and at most 20 characters of str_ing into buf0.
void copy_buf0_3(const char* str_ing);
// Sends at most len characters of buf0 on from the transmit position (row
// x, the column before yy), each echoed in attrib; Esc stops it. buf0 is
// zeroed afterwards and the area is not cleared.
void send_buf0_1(int16_t x, int16_t y, int16_t len, int16_t attrib);
// The transmitter's placeholder echo: sends a blank and text (at most length
// characters in all) from the transmit position, keeping the line that
// buf0 holds.
void send_placeholder(const char* text, int16_t length);

// Zero the first len bytes of their buffer.
void cls_buf0(int16_t len);
void cls_buf1(int16_t len);
void cls_buf2(int16_t len);

// The call texts: each asks for what it lacks instead of sending.
void wyzow();
void wyzow1();
void wyzow2();
void wyhod();
void wyhod2();

// The key actions.
void alt_f2();    // general call, "cq.msg"
void alt_f3();    // "qrz.msg"
void alt_f4();    // call the correspondent
void alt_f5();    // opening text, "my_name.msg"
void alt_f6();    // own station, "eqp.msg"
void alt_f7();    // closing text, "konec.msg"
void alt_f8();    // from the keyboard, word by word
void alt_f9();    // one typed line
void alt_f10();   // a text file
void ctrl_msg();  // the prepared text chosen by ct_f5 .. ct_f9
void ct_f5();
void ct_f6();
void ct_f7();
void ct_f8();
void ct_f9();
