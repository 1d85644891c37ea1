// The station logbook and the contact being worked. The log "qso_log.dat"
// is a DOS text file of fixed-layout records; this unit owns the record
// buffer `disc` and the number the next contact will get.
#pragma once

#include <cstdint>

#include "common/contact.h"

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

// The reminder shown before a contact is entered.
extern const char* const txt23;

extern CD disc;         // the record written, and the buffer records are read into
extern uint16_t nomer;  // the number the next contact will get

void nomer_qso();
void addqso();
void wlist();
void locate();
