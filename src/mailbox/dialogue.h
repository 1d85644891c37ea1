// The remote dialogue with a caller on the air: greeting, the command loop
// with its table, the replies that belong to no command of their own, the
// farewell, the connection log, and the keyboard line input that the
// console and the handlers use while the operator works at the keyboard.
#pragma once

#include <cstdint>

extern int16_t
    fl_etap1;  // the call just completed is addressed to this mailbox (the main loop sets it)
extern int16_t bbs_flag;   // the mailbox's working mode; always 0
extern int16_t conn_flag;  // a caller is connected and has not had the farewell
extern int x, y;           // the console cursor saved around the clock

int caller();
int disscnt();
int welcome();
int help();
int info();
int version();
int invalid();
int clrstrng();
int getkeys();
int get_key();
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
// HELP, H, I, K, KM, L with numbers, LM, LN, LL and M.
void help_kill_and_list_tests();
// R, V with numbers, RM, VM, RN, VN, S, SB and SP.
void read_and_send_tests();
// Reads one command line from the caller into str by the command protocol:
// buf_str, str and fl_etap2 cleared, then the receiver until a line came.
void receive_command();

// The connection log of the station directory.
constexpr const char* kConnectionLog = "connect.log";
