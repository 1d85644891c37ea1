// The terminal's configuration file "TERVALDO.CFG": eleven lines, one value
// a line, read each time the terminal starts. Owns the three values nothing
// else reads and the file while it is read; the file also writes the own
// station's name and temperature (common/contact), overwrites my_call and
// my_qth, gives the correspondent's fields of qso their first values and
// picks the serial port.
#pragma once

#include <cstdint>

#include "common/contact.h"
#include "platform/pc.h"

namespace terminal_config {
// The values only this file gives, and the file while init_sys reads it.
struct State {
    // init_sys writes the three values from the file's lines 1, 5 and 6.
    char port[7] = {};            // the port's name: "COM1" .. "COM4" select a port
    char my_log[80] = {};         // kept from the file; nothing reads it
    char save_fn[80] = {};        // kept from the file; nothing reads it
    DOSFILE* cfg_file = nullptr;  // open from init_sys's start until its end or a read error
};
extern State state;
// Puts every field back to its start value (an open cfg_file is dropped,
// not closed).
void reset();
}  // namespace terminal_config

inline char (&port)[7] = terminal_config::state.port;
inline char (&my_log)[80] = terminal_config::state.my_log;
inline char (&save_fn)[80] = terminal_config::state.save_fn;

// Reads the file into port, my_call, my_name, my_qth, my_log, save_fn,
// temper and qso's callsign, name, QTH and report sent, each cut to its
// size; selects the port named (any other name leaves the selection) and
// initialises it, then numbers the next contact from the log (nomer_qso).
// A missing file shows what it should hold and ends the program (status 1)
// after Enter; a short one ends it as init_str does.
void init_sys();
// Reads one line of the open file into str: at most len - 1 characters,
// less the last one read (normally the line feed). Returns 0; at the end
// of the file it closes it, says so and ends the program (status 1).
int init_str(char* str, int16_t len);
