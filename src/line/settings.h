// The line settings the operator tunes from the terminal: speed, speaker
// tone, receive and transmit polarity, and the display alphabet, each shown
// in its place on the terminal's header rows.
#pragma once

#include <cstdint>

extern int16_t skorost;  // speed step: a bit lasts 2 x skorost ms
extern uint16_t ton;     // speaker tone in Hz
extern int16_t rew_pr;   // receive polarity: 1 normal, 0 reversed
extern int16_t rew_per;  // transmit polarity: 1 normal, 0 reversed

void izm_skor_p();
void uwel_skor();
void umen_skor();
void izm_ton();
void izm_ton1();
void rewers_pr();
void rewers_pered();
void rus_lat();
