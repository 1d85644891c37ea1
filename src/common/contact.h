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

extern Qso qso;

// From "TERVALDO.CFG", read each time the terminal starts (terminal_config
// writes them; temper is also entered by a field of the terminal).
extern char my_name[20];  // the own name
extern char temper[10];   // the air temperature text
