// The contact being worked and the own station's name and air temperature:
// what the transmitter's placeholders, the terminal's call texts and header
// fields, and the logbook's record all read.
#pragma once

#include <cstdint>

// The contact being worked: the terminal fills the correspondent's fields,
// the transmitter's placeholders and call texts read them, and the logbook
// copies them into its record.
struct Qso {
    char frequency[5];
    char mode[6];
    char tim[8];
    char date[12];
    char call_sign[9];
    char rst_sent[5];
    char rst_rcvd[5];
    char name_k[10];
    char qth[13];
    char comments[65];
    char contest[17];
    int16_t number;
};

namespace contact {
// The contact and the own texts. "TERVALDO.CFG", read each time the terminal
// starts (terminal_config's init_sys), gives their first values.
struct State {
    // The contact being worked, written by init_sys and by the terminal's fields and keys.
    Qso qso = {};
    // The own name, from init_sys.
    char my_name[20] = {};
    // The air temperature text, from init_sys and the terminal's temperature field.
    char temper[10] = {};
};
extern State state;
// Puts every field back to its start value.
void reset();
}  // namespace contact

inline Qso& qso = contact::state.qso;
inline char (&my_name)[20] = contact::state.my_name;
inline char (&temper)[10] = contact::state.temper;
