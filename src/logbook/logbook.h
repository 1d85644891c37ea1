// The station logbook and the contact being worked. The log "qso_log.dat"
// is a DOS text file of fixed-layout records; this unit owns the record
// buffer `disc` and the number the next contact will get.
#pragma once

#include <cstdint>

#include "common/contact.h"
#include "platform/pc.h"

// One record of the log, byte for byte as it is stored (before the text
// translation turns each LF into CR LF). The number is little-endian.
struct __attribute__((packed)) CD {
    char name[9];  // the correspondent's callsign
    char diap[5];  // the band
    char date[12];
    char tim[8];
    char rs1[5];  // the report sent
    char rs2[5];  // the report received
    char namkor[10];
    char qth[13];
    char mod[6];
    char category[17];  // award information
    char infor[65];
    int16_t number;
};
static_assert(sizeof(CD) == 157, "the log's record is 157 bytes");

namespace logbook {
// The record buffer and the contacts' count.
struct State {
    // The record addqso writes, and the buffer every reading of the log
    // (nomer_qso, wlist, locate) reads records into.
    CD disc = {};
    // The number the next contact will get: nomer_qso counts it from the
    // log, addqso moves it on.
    uint16_t nomer = 0;
};
extern State state;
// Puts every field back to its start value.
void reset();
}  // namespace logbook

inline CD& disc = logbook::state.disc;
inline uint16_t& nomer = logbook::state.nomer;

// Reads the log's next record from f (open for reading) into disc, its
// fields terminated. Returns 1 for a whole record, 0 at the end of the log
// and -1 for a part of a record left at its end.
int next_qso(DOSFILE* f);
// Sets nomer to the number after the last record's (skipping 13 and 26),
// 1 for an empty log.
// A log that cannot be opened ends the program (status 0).
void nomer_qso();
// F11: enters the contact on the screen into the log. With the log full
// (nomer 250) it says so and waits for a line. Otherwise it takes the
// header's fields and the clock's time and date, asks for confirmation
// (Esc gives up), asks for the band (offering the rig's, when there is a
// rig, for an empty answer), the report received and the award and
// further information, appends the record numbered nomer and moves nomer
// on; the transmit area is cleared. A log that cannot be opened ends the
// program (status 0).
void addqso();
// Shift-F4: lists the log over the whole screen, a key for every record
// from number 24 on (Esc stops the list), then waits for a key. A log
// that cannot be opened ends the program (status 0).
void wlist();
// Finds the last contact whose callsign begins with qso.call_sign (Latin
// letters in either case) and shows it on row 17 after buf_prom, with its
// name and QTH in the header; without one it blanks those fields and says
// so. The cursor goes back where it was, one row lower and one column to
// the right. A log that cannot be opened ends the program (status 0).
void locate();
