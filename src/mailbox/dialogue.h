// The remote dialogue with a caller on the air: greeting, the command loop
// with its table, the replies that belong to no command of their own, the
// farewell, the connection log, and the keyboard line input that the
// console and the handlers use while the operator works at the keyboard.
// Owns the connection flags, the console cursor kept around the clock and
// the callsign of the connection log.
#pragma once

#include <cstdint>

#include "common/shared.h"

namespace dialogue {
// The state of the dialogue with a caller, and the console cursor kept
// while the clock is drawn.
struct State {
    // The call just completed is addressed to this mailbox: the main loop
    // clears it every turn and sets it for a call to my_call; disscnt clears it.
    int16_t fl_etap1 = 0;
    // The mailbox's working mode; always 0 (the main loop, caller and
    // disscnt write it).
    int16_t bbs_flag = 0;
    // A caller is connected and has not had the farewell: caller sets it,
    // disscnt clears it.
    int16_t conn_flag = 0;
    // The console cursor (column, row) that caller and sysop keep while the
    // clock is drawn.
    int x = 1, y = 1;
    // The caller's callsign as logon found it, for the DISCONNECTED line
    // that logoff writes after the farewell has cleared callsign.
    char logged_call[sizeof callsign] = {};
    // When the dialogue gives the caller up (calendar time): time_out
    // seconds and one after his last command line or its handler's end;
    // caller sets and renews it, a console opened meanwhile moves it on.
    int64_t deadline = 0;
    // Another station called this mailbox while a handler waited for text
    // (entry sets it through another_caller); the dialogue hands over to
    // that station once the handler has returned, and clears it.
    int16_t new_call = 0;
};
extern State state;
// Puts every field back to its start value.
void reset();
}  // namespace dialogue

inline int16_t& fl_etap1 = dialogue::state.fl_etap1;
inline int16_t& bbs_flag = dialogue::state.bbs_flag;
inline int16_t& conn_flag = dialogue::state.conn_flag;
inline int& x = dialogue::state.x;
inline int& y = dialogue::state.y;

// The remote dialogue with the caller in callsign, who called my_call: in
// the mailbox colours, conn_flag set, the alphabet back to Latin letters,
// the CONNECTED line in the connection log when log_flag is set, the status
// line redrawn, replies going to the caller (keyboard 0); after 4 s the
// greeting, the welcome file and the caller's new messages go on the air.
// Then each turn redraws the clock, asks "BBS:..." and takes a command line
// while the signal is present, and runs the command's handler, answering a
// command it does not know with invalid; with no signal a key opens the
// sysop console. It ends after B, when no command line has come for
// time_out seconds ("Время кончилось..." and the farewell only while a
// signal is present), or when another station calls my_call (no farewell
// then): the farewell (disscnt), callsign cleared, the DISCONNECTED line when log_flag is set,
// the recognisers emptied, the mailbox screen and status line redrawn, the
// monitor colours. Returns 1 when another station's call ended it (that
// call is then in buf_prom and buf_kor), otherwise 0.
int caller();
// Ends a dialogue in progress (conn_flag) that the console's QUIT or TERM
// leaves for good: the DISCONNECTED line when log_flag is set and the
// recognisers emptied, without the farewell, since the console opens only
// while no signal is there. Nothing while no dialogue is in progress.
void leave_dialogue();
// The farewell, only while a caller is connected (conn_flag): clears
// conn_flag, bbs_flag and fl_etap1, and after 1 s sends "Работа окончена.
// 73..." on the air and clears str. Returns 0.
int disscnt();
// Sends the welcome file FILES\priwet.txt through diskread, if it exists.
// Returns 0.
int welcome();
// H and HELP, and I: set invalid_flag and send HELP\help.hlp or
// HELP\info.hlp through diskread, or tell through notify that it is
// missing. Return 0.
int help();
int info();
// V: sets invalid_flag and replies with the program's version (composed in
// `string`). Returns 0.
int version();
// Replies that the command line in str is not understood, with the line
// itself and the hint to type HELP. Returns 0.
int invalid();
// Clears the whole of str to zero bytes. Returns 0.
int clrstrng();
// Reads one line from the keyboard into str in the sysop colours, echoing
// every key; Backspace takes the last character back, Enter or the 79th
// character ends it, and the mailbox colours come back. A line not ended
// time_out seconds after the start gives "Время вышло...", an empty str and
// keyboard 0 (the colours stay the sysop's). Returns 0.
int getkeys();
// Takes a waiting key, if any: Ctrl-C, Backspace, Enter, Ctrl-Z, Esc and
// the printable characters are echoed on the console and returned (Enter as
// 10); 0 for no key or any other (which is dropped).
int get_key();
// Append the CONNECTED line (date and time, the caller, the port) or the
// DISCONNECTED line to the connection log; logon first keeps callsign for
// logoff. A log that cannot be opened is skipped. Return 0.
int logon();
int logoff();

// Upper-cases the Latin letters a to z of str; nothing else changes.
void upcase_str();
// Where a handler's text goes: into the mailbox window at the console,
// otherwise to the caller on the air.
void reply(const char* text);
// The help, information and deletion texts: into the mailbox window at the
// console, and on the air whenever a signal is present (both can happen).
void notify(const char* text);
// The command tests that the dialogue and the console share, in their
// order: str is the whole command, or the letter, a blank and an argument.
bool whole(const char* command);
bool with_argument(char letter);
// The tests run in this order, each matching one running its handler:
// HELP, H, I, K, KM, L with numbers, LM, LN, LL and M.
void help_kill_and_list_tests();
// R, V with numbers, RM, VM, RN, VN, S, SB and SP.
void read_and_send_tests();
// Reads one command line from the caller into str by the command protocol:
// buf_str, str and fl_etap2 cleared, then the receiver until a line came;
// nothing is received while there is no signal. False when no line came
// within time_out seconds (a console opened meanwhile not counted).
bool receive_command();
// Gives the caller up at the time limit: "Время кончилось..." and the
// farewell while a signal is there to hear them (disscnt); with no signal
// nothing is sent. conn_flag is 0 afterwards either way.
void time_is_up();
// Whether the call watch has heard a whole call to this mailbox from a
// station other than the one served, or with anew from the one served too
// (he has called again after his signal was lost); clears fl_call, and when
// true sets dialogue::state.new_call, so that the dialogue hands over to
// that station.
bool another_caller(bool anew);

// The connection log of the station directory.
constexpr const char* kConnectionLog = "connect.log";
