// The terminal's configuration file "TERVALDO.CFG": eleven lines, one value
// a line, read each time the terminal starts. Owns the three values nothing
// else reads; the file also writes the own station's name and temperature
// (common/contact), overwrites my_call and my_qth, gives the correspondent's
// fields of qso their first values and picks the serial port.
#pragma once

#include <cstdint>

#include "common/contact.h"

extern char port[7];     // the port's name as written on line 1: "COM1" .. "COM4"
extern char my_log[80];  // file names kept from the file
extern char save_fn[80];

// Reads the file, selects and initialises its port, then lets the logbook
// count its contacts. A missing or short file ends the program (status 1).
void init_sys();
// Reads one line of the open file into str: at most len - 1 characters,
// less the last one read (normally the line feed). Returns 0; at the end
// of the file it ends the program (status 1).
int init_str(char* str, int16_t len);
