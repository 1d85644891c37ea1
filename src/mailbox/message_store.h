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
// before its start) gives an empty record. A damaged slot (its number field
// not n, an unknown type or status letter, or no end mark) reads as killed:
// type and status K, every other field but the number empty.
void read_slot(DOSFILE* index, int n);
// Puts everything written to f on disk (fsync); whether all of it got
// there, no write to f having failed before.
bool on_disk(DOSFILE* f);
// Writes the status letter of the slot at pointer1 in place and puts it on
// disk. A slot that lies wholly or partly beyond the end of the file is left
// alone (nothing is written past the end) and false is returned; false too
// when the write failed; true once the letter is on disk.
bool set_status(DOSFILE* index, char letter);
// Writes slot n of an open index as killed (number, type and status K,
// blanks and the end mark) and puts it on disk: the place of a message
// whose entry has begun. False when the write failed.
bool mark_slot(DOSFILE* index, int n);
// Opens a store file, or ends the program through the fatal-error exit
// (crash) when it cannot be opened.
DOSFILE* open_or_crash(const char* name, const char* mode);
// The highest value a counter file may hold: its limit from the mailbox
// configuration, for the message numbers at most the 999 that a record's
// number field holds.
int16_t counter_highest(const char* name);
// The counter of a counter file: at most 4 characters of its first line,
// digits between blanks. A value that is not such a number (a sign, a
// letter) or lies above counter_highest counts as 0, so that the next
// number is 1. The value is also kept in last_msg, last_bull or last_bid
// when the file is one of theirs. A missing file ends the program through
// crash.
int16_t read_counter(const char* name);
// The number given out after `value` by counter file name: back to 1 after
// its limit (counter_highest).
int16_t number_after(const char* name, int16_t value);
// Rewrites a counter file with value from its start without shortening it,
// puts it on disk and keeps the value in the counter's global, as
// read_counter does. False when the write failed (the global is then left
// alone). A missing file ends the program through crash.
bool write_counter(const char* name, int16_t value);
// Writes into out (size bytes) the path of the text of personal message or
// bulletin n, e.g. "MAIL\MSG5.MAI".
void body_name(bool bulletin, int n, char* out, int size);
// The same with the ending .TMP: where the text is written while it is
// entered, so that no reader ever finds a part of it under its own name.
void body_temp_name(bool bulletin, int n, char* out, int size);
