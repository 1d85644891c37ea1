// The message store: two indexes of 80-byte slots (one 78-character record
// and CR LF each), three counter files, the list of bulletin identifiers
// and the message texts in MAIL and BULLS. A slot whose type is the zero
// byte, or that lies beyond the end of its file, is empty.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace message_store {
// The fields of the record last cut by `parser` and the slot being worked
// on. parser writes every field; message entry (entry.cpp) fills in
// addressee, mailbox, type, status and subject of the record it writes; the
// R form's heading (reading.cpp) puts the own mailbox into an empty `at`;
// the sysop console keeps them all and gives them back when it ends.
struct State {
    char number[4] = {};    // the three characters of the number field
    char type[2] = {};      // the type letter: P personal, B bulletin, zero for an empty slot
    char status[2] = {};    // the status letter: N new, Y read, K killed, F forwarded, $ bulletin
    char to[7] = {};        // the addressee, at most 6 characters
    char at[7] = {};        // the addressee's mailbox, at most 6 characters
    char from[7] = {};      // the author, at most 6 characters
    char subject[50] = {};  // the subject, at most 40 characters
    char bid[14] = {};      // the 12 characters of the bulletin identifier
    // The byte position of the slot being worked on: read_slot, the
    // bulletin listings' walk, and message entry write it.
    int32_t pointer1 = 0;
};
extern State state;
// Puts every field back to its start value.
void reset();
}  // namespace message_store

inline char (&number)[4] = message_store::state.number;
inline char (&type)[2] = message_store::state.type;
inline char (&status)[2] = message_store::state.status;
inline char (&to)[7] = message_store::state.to;
inline char (&at)[7] = message_store::state.at;
inline char (&from)[7] = message_store::state.from;
inline char (&subject)[50] = message_store::state.subject;
inline char (&bid)[14] = message_store::state.bid;
inline int32_t& pointer1 = message_store::state.pointer1;

// The store's files; the names keep this letter case on disk.
constexpr const char* kMailHdr = "FILES\\mail.hdr";
constexpr const char* kBullHdr = "FILES\\bull.hdr";
constexpr const char* kLastMsg = "FILES\\last.msg";
constexpr const char* kLastBul = "FILES\\last.bul";
constexpr const char* kLastBid = "FILES\\last.bid";
constexpr const char* kBidsBul = "FILES\\bids.bul";

// Clears the whole of `string` to zero bytes. Returns 0.
int c_string();
// Cuts the index record in `string` into number, type, status, to, at,
// from, subject and bid (a blank in a callsign field ends it; the subject
// loses its trailing blanks). Returns 0.
int parser();

// Reads slot n of an open index into `string` and cuts it: pointer1 becomes
// n x 80. A slot that lies wholly or partly beyond the end of the file (or
// before its start) gives an empty record.
void read_slot(DOSFILE* index, int n);
// Writes the status letter of the slot at pointer1 in place. A slot that
// lies wholly or partly beyond the end of the file is left alone (nothing
// is written past the end) and false is returned; true once the letter is
// written.
bool set_status(DOSFILE* index, char letter);
// Opens a store file, or ends the program through the fatal-error exit
// (crash) when it cannot be opened.
DOSFILE* open_or_crash(const char* name, const char* mode);
// The counter of a counter file: at most 4 characters of its first line.
// The value is also kept in last_msg, last_bull or last_bid when the file
// is one of theirs. A missing file ends the program through crash.
int16_t read_counter(const char* name);
// Gives out the next number of a counter file with its limit (back to 1
// after the limit), rewriting the file from its start without shortening it.
// The new number is also kept in the counter's global, as read_counter does.
// A counter beyond highest (a counter file edited by hand) goes back to 1
// as well, so that a number never outgrows its field. A missing file ends
// the program through crash.
int16_t next_number(const char* name, int16_t limit, int16_t highest = INT16_MAX);
// Writes into out (size bytes) the path of the text of personal message or
// bulletin n, e.g. "MAIL\MSG5.MAI".
void body_name(bool bulletin, int n, char* out, int size);
