// The mailbox's settings from "mailbox.cfg": 37 lines in a fixed order, one
// value a line ending at a "~", every value with a built-in default.
#pragma once

#include <cstdint>

#include "platform/dos_file.h"

namespace mailbox_config {
// The settings, each with its built-in default. config writes every one of
// them from "mailbox.cfg"; the terminal's init_sys also writes my_call and
// my_qth from "TERVALDO.CFG".
struct State {
    char my_call[7] = "QQ0QQ";                    // callsign of this station
    char bbs_call[7] = "QQ0QQ";                   // mailbox address in headers and routing
    char bull_prefix[4] = "ABC";                  // prefix of bulletin identifiers
    char my_qth[50] = "Tolvinsk";                 // town of the station
    char LAST_MSG[50] = "FILES\\LAST.MSG";        // read, not used: the store has fixed names
    char LAST_BUL[50] = "FILES\\LAST.BUL";        // read, not used
    char LAST_BID[50] = "FILES\\LAST.BID";        // read, not used
    char BULL_HDR[50] = "FILES\\BULL.HDR";        // read, not used
    char MAIL_HDR[50] = "FILES\\mail.hdr";        // read, not used
    char BIDS_BUL[50] = "FILES\\BIDS.BUL";        // read, not used
    char INFO_HLP[50] = "HELP\\INFO.HLP";         // read, not used
    char SWAP_BBS[50] = "FILES\\SWAP.BBS";        // read, not used
    char ROUTE_MBX[50] = "FILES\\ROUTE.MBX";      // read, not used
    char FORWARD_MBX[50] = "FILES\\FORWARD.MBX";  // read, not used
    char GREETING_TXT[50] = "FILES\\PRIWET.TXT";  // read, not used
    char MAIL[50] = "MAIL\\";                     // read, not used
    char HELP[50] = "HELP\\";                     // read, not used
    char FILES[50] = "FILES\\";                   // read, not used
    char BULLS[50] = "BULLS\\";                   // read, not used
    char TEXT[50] = "TEXT\\";                     // read, not used
    int16_t max_bids = 999;                       // highest bulletin identifier, then back to 1
    int16_t max_bulls = 199;                      // highest bulletin number, then back to 1
    int16_t max_msgs = 99;                        // highest personal message number, then 1
    int16_t log_flag = 1;                         // 1: write the connection log
    int16_t backup_flag = 1;                      // read, not used
    int16_t mbx_text = 7;                         // mailbox window text colour
    int16_t mbx_back = 1;                         // mailbox window background colour
    int16_t status_text = 0;                      // status line text colour
    int16_t status_back = 7;                      // status line background colour
    int16_t user_text = 14;                       // read, not used
    int16_t user_back = 1;                        // read, not used
    int16_t monitor_text = 7;                     // console text colour while waiting
    int16_t monitor_back = 1;                     // console background colour while waiting
    int16_t sysop_text = 15;                      // sysop input text colour
    int16_t sysop_back = 1;                       // sysop input background colour
    int16_t comm_port = 0;                        // serial port 0 to 3 (the file's value less one)
    int16_t baud_rate = 195;                      // read, not used
    platform::DosFile* cfg_file = nullptr;        // "mailbox.cfg" while config reads it
};
extern State state;
// Puts every setting back to its built-in default.
void reset();
}  // namespace mailbox_config

inline char (&my_call)[7] = mailbox_config::state.my_call;
inline char (&bbs_call)[7] = mailbox_config::state.bbs_call;
inline char (&bull_prefix)[4] = mailbox_config::state.bull_prefix;
inline char (&my_qth)[50] = mailbox_config::state.my_qth;
inline char (&LAST_MSG)[50] = mailbox_config::state.LAST_MSG;
inline char (&LAST_BUL)[50] = mailbox_config::state.LAST_BUL;
inline char (&LAST_BID)[50] = mailbox_config::state.LAST_BID;
inline char (&BULL_HDR)[50] = mailbox_config::state.BULL_HDR;
inline char (&MAIL_HDR)[50] = mailbox_config::state.MAIL_HDR;
inline char (&BIDS_BUL)[50] = mailbox_config::state.BIDS_BUL;
inline char (&INFO_HLP)[50] = mailbox_config::state.INFO_HLP;
inline char (&SWAP_BBS)[50] = mailbox_config::state.SWAP_BBS;
inline char (&ROUTE_MBX)[50] = mailbox_config::state.ROUTE_MBX;
inline char (&FORWARD_MBX)[50] = mailbox_config::state.FORWARD_MBX;
inline char (&GREETING_TXT)[50] = mailbox_config::state.GREETING_TXT;
inline char (&MAIL)[50] = mailbox_config::state.MAIL;
inline char (&HELP)[50] = mailbox_config::state.HELP;
inline char (&FILES)[50] = mailbox_config::state.FILES;
inline char (&BULLS)[50] = mailbox_config::state.BULLS;
inline char (&TEXT)[50] = mailbox_config::state.TEXT;
inline int16_t& max_bids = mailbox_config::state.max_bids;
inline int16_t& max_bulls = mailbox_config::state.max_bulls;
inline int16_t& max_msgs = mailbox_config::state.max_msgs;
inline int16_t& log_flag = mailbox_config::state.log_flag;
inline int16_t& backup_flag = mailbox_config::state.backup_flag;
inline int16_t& mbx_text = mailbox_config::state.mbx_text;
inline int16_t& mbx_back = mailbox_config::state.mbx_back;
inline int16_t& status_text = mailbox_config::state.status_text;
inline int16_t& status_back = mailbox_config::state.status_back;
inline int16_t& user_text = mailbox_config::state.user_text;
inline int16_t& user_back = mailbox_config::state.user_back;
inline int16_t& monitor_text = mailbox_config::state.monitor_text;
inline int16_t& monitor_back = mailbox_config::state.monitor_back;
inline int16_t& sysop_text = mailbox_config::state.sysop_text;
inline int16_t& sysop_back = mailbox_config::state.sysop_back;
inline int16_t& comm_port = mailbox_config::state.comm_port;
inline int16_t& baud_rate = mailbox_config::state.baud_rate;

// Fixed settings that are not in the file.
constexpr int time_out = 240;
extern const char VERSION[];

// Reads "mailbox.cfg" from the current folder into the settings, one line
// each in the order of config_lines: a text is cut to its capacity, a
// number is converted as a 16-bit int, and comm_port is then lowered by
// one. A missing file leaves every setting as it is. Uses str as its line
// buffer. Returns 0.
int config();
// Reads the next line of the open "mailbox.cfg" (at most 79 characters)
// into str and ends it at its first "~". At the end of the file str keeps
// the last line read. Returns 0.
int learn();

// The lines of the file in order, as `vernibox --init` writes them: name,
// default text, comment. Also the order `config` reads them in.
struct ConfigLine {
    const char* value;
    const char* comment;
};
extern const ConfigLine config_lines[37];
