// The serial port's modem lines: the choice of port, the four line states
// written as one whole modem control value (only DTR and RTS are ever set),
// and the signal input (CTS) read as the level of the line.
#pragma once

#include <cstdint>

extern int16_t com_x;     // BIOS number of the selected port
extern int16_t com_adr1;  // its modem control register
extern int16_t com_adr2;  // its modem status register
extern int16_t prt;       // the last level read from the signal input

int open_com();
void ust_dtr();        // 1: receive state, DTR on, RTS off
void ust_rts();        // 2: transmitting, RTS on
void ust_dtr_rts();    // 3: transmitting, RTS and DTR on
void sbros_dtr_rts();  // 0: everything released
int16_t iport();
int16_t get_dcd();
// Selects port 0..3 from the port table; any other number leaves the
// selection as it is.
void select_port(int16_t index);
