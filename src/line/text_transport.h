// The mailbox's text transport over the RTTY line: a whole text sent as one
// transmission, and the two recognisers that pick a call, command lines and
// free texts out of the received characters.
//
// A caller is answered after R, Y, later a space, the mailbox's callsign
// and a space, then DE, a space, its own callsign and a space. A command is
// CMD, a space and the command, ended by a carriage return or a comma. A
// free text ends at an equals sign.
#pragma once

#include <cstdint>

namespace text_transport {
// The recognisers' patterns, their completion flags and collected words.
struct State {
    int16_t fl_r = 0;  // 1: an R was seen (connect_recogniser)
    int16_t fl_y = 0;  // 1: R, then Y was seen (connect_recogniser)
    int16_t fl_c = 0;  // 1: a C was seen (dialogue_recogniser)
    int16_t fl_m = 0;  // 1: CM was seen (dialogue_recogniser)
    // 1: a call or a free text completed (the recognisers set it, the mailbox clears it).
    int16_t fl_etap0 = 0;
    int16_t fl_etap2 = 0;  // 1: a command completed (dialogue_recogniser; the dialogue clears)
    // The word after DE (connect_recogniser and the receiver's call recogniser).
    char buf_kor[20] = {};
    // The word after R, Y and a space (connect_recogniser); the terminal's caught call (priem).
    char buf_prom[20] = {};
    // When connect_recogniser took buf_prom (calendar seconds).
    int64_t called_at = 0;
    // The command being collected (dialogue_recogniser; the dialogue clears it).
    char buf_str[40] = {};
    // Where the next character goes in `string` (dialogue_recogniser; message entry sets 0).
    int16_t ii = 0;
    // The call watch that dialogue_recogniser runs on the same characters: a
    // whole call, as the connect recogniser takes it, on pattern state of its
    // own, so that a new station calling during a dialogue is noticed
    // without disturbing the command pattern. forget_watched_call clears it.
    int16_t w_d = 0;         // 1: a D was seen
    int16_t w_e = 0;         // 1: DE was seen
    int16_t w_r = 0;         // 1: an R was seen
    int16_t w_y = 0;         // 1: R, then Y was seen
    int16_t w_pus = 0;       // 1: the pattern's space was seen
    int16_t w_iz = 0;        // length of the word being collected
    char w_called[20] = {};  // the word after R, Y and a space: the station called
    char w_caller[20] = {};  // the word after DE and a space: the calling station
    int16_t fl_call = 0;     // 1: the watch completed a call (w_caller after DE)
};
extern State state;
// Puts every field back to its start value.
void reset();
}  // namespace text_transport

inline int16_t& fl_r = text_transport::state.fl_r;
inline int16_t& fl_y = text_transport::state.fl_y;
inline int16_t& fl_c = text_transport::state.fl_c;
inline int16_t& fl_m = text_transport::state.fl_m;
inline int16_t& fl_etap0 = text_transport::state.fl_etap0;
inline int16_t& fl_etap2 = text_transport::state.fl_etap2;
inline char (&buf_kor)[20] = text_transport::state.buf_kor;
inline char (&buf_prom)[20] = text_transport::state.buf_prom;
inline char (&buf_str)[40] = text_transport::state.buf_str;
inline int16_t& ii = text_transport::state.ii;
inline int16_t& fl_call = text_transport::state.fl_call;

// Sends strok (at most its first 99 characters) with pered_simw, then sets
// the receive state (DTR). A key pressed meanwhile is taken: Esc stops the
// sending after the character being sent. Returns 0.
int line_tx(const char* strok);
// Feeds one received character to the mailbox's call pattern: the word
// after R, Y and a space goes to buf_prom and is shown at row 17, column 12;
// the word after DE and a space goes to buf_kor, is shown at row 17, column
// 2, and sets fl_etap0. A called word taken more than kCallSeconds before
// the DE word belongs to no call of this one: buf_prom is emptied then.
void connect_recogniser(unsigned char ch);
// How long a calling text may take from the station called to the station
// calling: a call is sent in one go, and a stranger's "DE" heard long after
// a call cut short is not the rest of it.
constexpr int64_t kCallSeconds = 60;
// Feeds one received character of a dialogue: it is kept in string (at ii)
// while there is room and goes through the call watch (fl_call, w_called,
// w_caller); an equals sign outside a command sets fl_etap0; a
// command after CMD and a space, ended by a carriage return or a comma, is
// copied from buf_str to str, shown at row 17, column 20, and sets fl_etap2.
void dialogue_recogniser(unsigned char ch);
// Puts the two terminating zeros behind the word collected in word, whose
// buffer holds capacity characters and two zeros: at length (the pattern's
// index), or at capacity when the index, shared by the recognisers, lies
// beyond it.
void end_word(char* word, int capacity, int16_t length);
// Clears the call watch: its pattern, its words and fl_call.
void forget_watched_call();
// Empties what the recognisers hold between calls: buf_kor, buf_prom,
// buf_str, string's index, every pattern flag (fl_d, fl_e, fl_pus and iz of
// the receiver as well), the completion flags and the call watch, so that
// nothing of a finished dialogue is taken for a part of the next call.
void clear_recognisers();

// A command keeps two terminating zeros in buf_str: at most 38 characters.
constexpr int kCommandChars = 38;
// The received text in `string`: at most 100 characters and a terminator.
constexpr int kTextChars = 100;
