// The mailbox's settings from "mailbox.cfg": 37 lines in a fixed order, one
// value a line ending at a "~", every value with a built-in default.
#pragma once

#include <cstdint>

extern char my_call[7];
extern char bbs_call[7];
extern char bull_prefix[4];
extern char my_qth[50];
extern char LAST_MSG[50], LAST_BUL[50], LAST_BID[50], BULL_HDR[50], MAIL_HDR[50];
extern char BIDS_BUL[50], INFO_HLP[50], SWAP_BBS[50], ROUTE_MBX[50], FORWARD_MBX[50];
extern char GREETING_TXT[50], MAIL[50], HELP[50], FILES[50], BULLS[50], TEXT[50];
extern int16_t max_bids, max_bulls, max_msgs, log_flag, backup_flag;
extern int16_t mbx_text, mbx_back, status_text, status_back, user_text, user_back;
extern int16_t monitor_text, monitor_back, sysop_text, sysop_back;
extern int16_t comm_port, baud_rate;

// Fixed settings that are not in the file.
constexpr int time_out = 240;
extern const char VERSION[];

int config();
int learn();

// The lines of the file in order, as `vernibox --init` writes them: name,
// default text, comment. Also the order `config` reads them in.
struct ConfigLine {
    const char* value;
    const char* comment;
};
extern const ConfigLine config_lines[37];
