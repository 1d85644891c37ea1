// The message store: two indexes of 80-byte slots (one 78-character record
// and CR LF each), three counter files, the list of bulletin identifiers
// and the message texts in MAIL and BULLS. A slot whose type is the zero
// byte, or that lies beyond the end of its file, is empty.
#pragma once

#include <cstdint>

#include "platform/pc.h"

// The fields of the record last cut by `parser`.
extern char number[4];  // the three characters of the number field
extern char type[2];
extern char status[2];
extern char to[7];
extern char at[7];
extern char from[7];
extern char subject[50];
extern char bid[14];
extern int32_t pointer1;  // the byte position of the slot being worked on

// The store's files; the names keep this letter case on disk.
constexpr const char* kMailHdr = "FILES\\mail.hdr";
constexpr const char* kBullHdr = "FILES\\bull.hdr";
constexpr const char* kLastMsg = "FILES\\last.msg";
constexpr const char* kLastBul = "FILES\\last.bul";
constexpr const char* kLastBid = "FILES\\last.bid";
constexpr const char* kBidsBul = "FILES\\bids.bul";

int c_string();
int parser();

// Reads slot n of an open index into `string` and cuts it: pointer1 becomes
// n x 80. A slot that lies wholly or partly beyond the end of the file (or
// before its start) gives an empty record.
void read_slot(DOSFILE* index, int n);
// Writes the status letter of the slot at pointer1 in place. A slot that
// lies wholly or partly beyond the end of the file is left alone (nothing
// is written past the end) and false is returned.
bool set_status(DOSFILE* index, char letter);
// Opens a store file or ends the program through the fatal-error exit.
DOSFILE* open_or_crash(const char* name, const char* mode);
// The counter of a counter file: at most 4 characters of its first line.
// The value is also kept in last_msg, last_bull or last_bid when the file
// is one of theirs.
int16_t read_counter(const char* name);
// Gives out the next number of a counter file with its limit (back to 1
// after the limit), rewriting the file from its start without shortening it.
// The new number is also kept in the counter's global, as read_counter does.
// A counter beyond highest (a counter file edited by hand) goes back to 1
// as well, so that a number never outgrows its field.
int16_t next_number(const char* name, int16_t limit, int16_t highest = INT16_MAX);
// The path of the text of personal message or bulletin n, e.g. "MAIL\MSG5.MAI".
void body_name(bool bulletin, int n, char* out, int size);
