// The line settings the operator tunes from the terminal: speed, speaker
// tone, receive and transmit polarity, and the display alphabet, each shown
// in its place on the terminal's header rows.
#pragma once

#include <cstdint>

namespace settings {
// The line settings. The terminal's keys change them; the start-up of the
// mailbox and of the terminal sets the speed step and the tone.
struct State {
    int16_t skorost = 0;  // speed step: a bit lasts 2 x skorost ms (0 until start-up sets it)
    uint16_t ton = 1000;  // speaker tone in Hz
    int16_t rew_pr = 1;   // receive polarity: 1 normal, 0 reversed (rewers_pr)
    int16_t rew_per = 1;  // transmit polarity: 1 normal, 0 reversed (rewers_pered)
};
extern State state;
// Puts every field back to its start value.
void reset();
}  // namespace settings

inline int16_t& skorost = settings::state.skorost;
inline uint16_t& ton = settings::state.ton;
inline int16_t& rew_pr = settings::state.rew_pr;
inline int16_t& rew_per = settings::state.rew_per;

// Tells the modem the speed step and shows its baud rate at row 2, column
// 65 (blank for a step outside 5..11); the cursor is left on the next row.
void izm_skor_p();
// One step faster (uwel_skor) or slower (umen_skor), wrapping within 5..11;
// shown through izm_skor_p; the cursor comes back to its row, one column
// further right (getxy counts from 1).
void uwel_skor();
void umen_skor();
// The tone 100 Hz lower (izm_ton) or higher (izm_ton1), wrapping within
// 400..1600 Hz; the speed is shown again and the tone ("NNNГц", in English
// "NNNHz") at row 1, column 74, where the cursor stays after it.
void izm_ton();
void izm_ton1();
// Toggles the receive (rewers_pr) or transmit (rewers_pered) polarity and
// shows "нор" or "обр" (in English "nor" or "rev") on row 2, at column 26
// or 53.
void rewers_pr();
void rewers_pered();
// Toggles flag_rus and shows "LAT" or "РУС" (in English "CYR") at row 0,
// column 77.
void rus_lat();
