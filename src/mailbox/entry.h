// Message entry: the command line's addressee, mailbox and bulletin mark,
// the subject, the number and entry mark, the text line by line, the index
// record, the BID list and the confirmation. Owns the bulletin mark and the
// clock readings of the entry.
#pragma once

#include <cstdint>
#include <ctime>

namespace entry {
// The message being entered.
struct State {
    // The message being entered is a bulletin: send clears it and sets it
    // for SB or a $ after the mailbox; the sysop console gives back the value
    // of the entry it interrupted.
    int16_t bull_flag = 0;
    int64_t t = 0;          // the clock reading of the entry (send)
    struct tm ptr_tm = {};  // its local time, for the routing line, the record and the BID (send)
    int64_t time1 = 0;      // when the current line was asked for (the subject and every text line)
    // The numbers of an entry in progress, which its counter files do not
    // hold until it is stored: a console opened in the middle of it numbers
    // its own entry after them. 0 when none is in progress (send).
    int16_t taken_msg = 0, taken_bull = 0, taken_bid = 0;
    // 1: the caller's signal was gone at some moment of the entry, so that
    // his own call to this mailbox afterwards is a new call, not his text
    // (receive_text; cleared when the subject is asked for on the air).
    int16_t signal_lost = 0;
};
extern State state;
// Puts every field back to its start value.
void reset();
}  // namespace entry

inline int16_t& bull_flag = entry::state.bull_flag;

// S, SB and SP: sets invalid_flag, cuts the addressee, mailbox and bulletin
// mark from str (an addressee or a callsign of the user longer than 6
// characters is refused with a reply, and nothing more is done), asks for
// the subject (typed at the console; on the air
// received up to its equals sign, echoed in the window and on the line).
// Takes the next message or bulletin number (and a BID number for a
// bulletin), marks its slot killed, then takes the text line by line into
// MAIL\MSGn.TMP or BULLS\BULn.TMP after the routing line, up to /EX or
// Ctrl-Z, and signs it with callsign @ bbs_call. Then stores it: the text
// on disk under its own name (MSGn.MAI, BULn.MAI), the BID of a bulletin in
// FILES\bids.bul, the index record (a personal message to bbs_call goes to
// my_call, new, type P) and last the counters, and confirms. When a write
// fails, nothing of the message stays readable, no counter moves, and the
// user is told that it was not saved. A caller whose signal is gone gets
// the farewell (disscnt); one silent for time_out seconds gets "Время
// кончилось..." and the farewell; either ends the entry with its slot
// marked killed and its text removed. Returns 0.
int send();
// Waits 100 ms while there is no signal; returns at once while there is.
// Returns 0.
int wait();
