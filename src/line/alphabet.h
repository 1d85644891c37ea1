// The teleprinter alphabets: the five code tables, the register state that
// the receiver and the transmitter share, and the display alphabet switch.
// A code is the five data bits in the order they travel, the first bit the
// most significant; 0, 27 and 31 are the Russian, figures and Latin shifts.
#pragma once

#include <cstdint>

extern const unsigned char abc_l1[32];   // Latin capitals
extern const unsigned char abc_l2[32];   // Latin small letters
extern const unsigned char abc_r1[32];   // Cyrillic capitals
extern const unsigned char abc_r2[32];   // Cyrillic small letters
extern const unsigned char abc_cif[32];  // figures

namespace alphabet {
// The register both directions of the line share, and the display alphabet.
struct State {
    int16_t reg_ru = 0;    // 1: Russian register (decode_code and pered_ru_reg etc. write all 3)
    int16_t reg_la = 1;    // 1: Latin register; exactly one of the three is 1
    int16_t reg_cif = 0;   // 1: figures register
    int16_t flag_rus = 0;  // 0: letters shown in Latin, 1: Cyrillic (rus_lat; the mailbox sets 0)
};
extern State state;
// Puts every field back to its start value.
void reset();
}  // namespace alphabet

inline int16_t& reg_ru = alphabet::state.reg_ru;
inline int16_t& reg_la = alphabet::state.reg_la;
inline int16_t& reg_cif = alphabet::state.reg_cif;
inline int16_t& flag_rus = alphabet::state.flag_rus;

constexpr int kShiftRu = 0, kShiftCif = 27, kShiftLa = 31;

// Decoding a received code (0..31): a shift code sets reg_ru, reg_la and
// reg_cif and gives -1; any other code gives its character under the
// active register and the display alphabet (flag_rus). Only a shift code
// changes state.
int decode_code(int code);

// What sending a character takes: the code to send (-1 when the character
// has none) and the shift code to send twice before it when its register is
// not the active one (-1 when no change is needed).
struct Encoding {
    int code;
    int shift;
};
// What sending ch takes under the active register; changes nothing (the
// transmitter's pered_*_reg set the register when the shift goes out).
Encoding encode_char(unsigned char ch);
