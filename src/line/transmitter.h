// The character transmitter: start-stop frames keyed on RTS and DTR with
// millisecond waits, the register changes a character needs, the speaker
// following the data bits, and the placeholders %0..%9 that stand for
// stored texts.
#pragma once

#include <cstdint>

extern int16_t flag_zw;   // 1: the speaker follows the transmission
extern int16_t fl_kodir;  // 1: a "%" waits for its digit
extern const char buf_ry[5];

void pered_simw(int16_t simwol);
void pered_ru_reg();
void pered_la_reg();
void pered_cif_reg();
void pauza();
void zwuk();
void copy_buf0_3(const char* str_ing);
void send_buf0_1(int16_t x, int16_t y, int16_t len, int16_t attrib);
