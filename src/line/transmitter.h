// The character transmitter: start-stop frames keyed on RTS and DTR with
// millisecond waits, the register changes a character needs, the speaker
// following the data bits, and the placeholders %0..%9 that stand for
// stored texts.
#pragma once

#include <cstdint>

extern int16_t flag_zw;   // 1: the speaker follows the transmission
extern int16_t fl_kodir;  // 1: a "%" waits for its digit
extern const char buf_ry[5];

// How a placeholder's text goes out: the terminal sends it with its echo in
// the transmit area (installed at start-up by core/layers). text is the
// stored text, length the most characters sent, its leading blank
// included. While it runs, a "%" in the text opens no placeholder. Left
// empty, a placeholder sends nothing.
struct TransmitterHooks {
    void (*echo_placeholder)(const char* text, int16_t length) = nullptr;
};
extern TransmitterHooks transmitter_hooks;

void pered_simw(int16_t simwol);
void pered_ru_reg();
void pered_la_reg();
void pered_cif_reg();
void pauza();
void zwuk();
