// The serial port's modem lines: the choice of port, the four line states
// written as one whole modem control value (only DTR and RTS are ever set),
// and the signal input (CTS) read as the level of the line.
#pragma once

#include <cstdint>

namespace port_lines {
// The selected port and the last level read from it.
struct State {
    int16_t com_x = 0;       // BIOS number of the selected port, written by select_port
    int16_t com_adr1 = 764;  // its modem control register, written by select_port
    int16_t com_adr2 = 766;  // its modem status register, written by select_port
    int16_t prt = 0;         // the last level read from the signal input, written by iport
};
extern State state;
// Puts every field back to its start value.
void reset();
}  // namespace port_lines

inline int16_t& com_x = port_lines::state.com_x;
inline int16_t& com_adr1 = port_lines::state.com_adr1;
inline int16_t& com_adr2 = port_lines::state.com_adr2;
inline int16_t& prt = port_lines::state.prt;

// Selects the port of comm_port (left as it is when out of 0..3), brings it
// into a known state through the BIOS and sets the receive state (DTR).
// Returns 0.
int open_com();
// Each writes the whole modem control value of the selected port:
void ust_dtr();        // 1: receive state, DTR on, RTS off
void ust_rts();        // 2: transmitting, RTS on
void ust_dtr_rts();    // 3: transmitting, RTS and DTR on
void sbros_dtr_rts();  // 0: everything released
// Reads the signal input of the selected port into prt and returns it: 1
// at mark, 0 at space.
int16_t iport();
// Reads the signal input count times as iport does, each after a wait of
// a millisecond, and returns how many readings were level. A stretch in
// which the input is sure to stay as it is takes one wait and one reading.
int iport_count(int count, int16_t level);
// The carrier as the mailbox asks for it: the same reading as iport.
int16_t get_dcd();
// Selects port 0..3 from the port table (com_x, com_adr1, com_adr2); any
// other number leaves the selection as it is.
void select_port(int16_t index);
