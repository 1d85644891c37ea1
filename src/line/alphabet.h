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

extern int16_t reg_ru, reg_la, reg_cif;  // exactly one is 1
extern int16_t flag_rus;                 // 0: received letters shown in Latin, 1: in Cyrillic

constexpr int kShiftRu = 0, kShiftCif = 27, kShiftLa = 31;

// Decoding a received code: a shift code sets the register and gives -1;
// any other code gives its character under the active register and the
// display alphabet.
int decode_code(int code);

// What sending a character takes: the code to send (-1 when the character
// has none) and the shift code to send twice before it when its register is
// not the active one (-1 when no change is needed).
struct Encoding {
    int code;
    int shift;
};
Encoding encode_char(unsigned char ch);
