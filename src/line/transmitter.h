// The character transmitter: start-stop frames keyed on RTS and DTR with
// millisecond waits, the register changes a character needs, the speaker
// following the data bits, and the placeholders %0..%9 that stand for
// stored texts.
#pragma once

#include <cstdint>

namespace transmitter {
// The speaker switch and the placeholder state.
struct State {
    int16_t flag_zw = 0;     // 1: the speaker follows the transmission (the terminal's perek_zw)
    int16_t fl_kodir = 0;    // 1: a "%" waits for its digit (pered_simw sets, the digit clears)
    bool expanding = false;  // a placeholder's text is going out (while its echo hook runs)
};
extern State state;
// Puts every field back to its start value.
void reset();
}  // namespace transmitter

inline int16_t& flag_zw = transmitter::state.flag_zw;
inline int16_t& fl_kodir = transmitter::state.fl_kodir;

extern const char buf_ry[5];  // "RYRY", the text of %0

// How a placeholder's text goes out: the terminal sends it with its echo in
// the transmit area (installed at start-up by core/layers). text is the
// stored text, length the most characters sent, its leading blank
// included. While it runs, a "%" in the text opens no placeholder. Left
// empty, a placeholder sends nothing.
struct TransmitterHooks {
    void (*echo_placeholder)(const char* text, int16_t length) = nullptr;
};
extern TransmitterHooks transmitter_hooks;

// Sends one character (its low byte) and waits the frames' time. Codes up
// to 9 and Esc are skipped. A "%" sends nothing and sets fl_kodir (unless a
// placeholder's text is going out); the next character clears it and, when
// it is a digit, sends that placeholder's text through the echo hook. Any
// other character goes out after the register change it needs (its shift
// sent twice, the register state following).
void pered_simw(int16_t simwol);
// Send the Russian, Latin or figures shift code once and make that register
// the active one (reg_ru, reg_la, reg_cif).
void pered_ru_reg();
void pered_la_reg();
void pered_cif_reg();
// One data bit of 2 x skorost ms at space (pauza) or at mark (zwuk), the
// line keyed by the transmit polarity; with flag_zw the speaker plays ton
// (ton + 200 Hz during a mark, then ton again), otherwise it is silent.
void pauza();
void zwuk();
