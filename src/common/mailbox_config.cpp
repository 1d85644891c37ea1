// Reading "mailbox.cfg". The file has no keys: its lines are counted, so a
// value that is read and ignored must still have its line. A line is read
// as at most 79 characters; the rest of a longer line counts as the next
// line. When the file ends early, the line buffer keeps the last line read
// and every remaining setting takes that value. Owns mailbox_config::state.
#include "common/mailbox_config.h"

#include <cstdlib>
#include <cstring>

#include "common/shared.h"
#include "platform/pc.h"

mailbox_config::State mailbox_config::state;
void mailbox_config::reset() {
    state = State{};
}

const char VERSION[] = "1.10";

namespace {

struct Target {
    char* text;  // a text setting of `capacity` characters, or
    int capacity;
    int16_t* number;  // a number setting
};

const Target kTargets[37] = {
    {my_call, 6, nullptr},      {bbs_call, 6, nullptr},      {bull_prefix, 3, nullptr},
    {my_qth, 49, nullptr},      {LAST_MSG, 49, nullptr},     {LAST_BUL, 49, nullptr},
    {LAST_BID, 49, nullptr},    {BULL_HDR, 49, nullptr},     {MAIL_HDR, 49, nullptr},
    {BIDS_BUL, 49, nullptr},    {INFO_HLP, 49, nullptr},     {SWAP_BBS, 49, nullptr},
    {ROUTE_MBX, 49, nullptr},   {FORWARD_MBX, 49, nullptr},  {GREETING_TXT, 49, nullptr},
    {MAIL, 49, nullptr},        {HELP, 49, nullptr},         {FILES, 49, nullptr},
    {BULLS, 49, nullptr},       {TEXT, 49, nullptr},         {nullptr, 0, &max_bids},
    {nullptr, 0, &max_bulls},   {nullptr, 0, &max_msgs},     {nullptr, 0, &log_flag},
    {nullptr, 0, &backup_flag}, {nullptr, 0, &mbx_text},     {nullptr, 0, &mbx_back},
    {nullptr, 0, &status_text}, {nullptr, 0, &status_back},  {nullptr, 0, &user_text},
    {nullptr, 0, &user_back},   {nullptr, 0, &monitor_text}, {nullptr, 0, &monitor_back},
    {nullptr, 0, &sysop_text},  {nullptr, 0, &sysop_back},   {nullptr, 0, &comm_port},
    {nullptr, 0, &baud_rate},
};

// The standard conversion on a 16-bit machine: leading blanks skipped, an
// optional sign, digits up to the first other character; the value wraps
// at 16 bits as the original's int does, rather than overflowing.
int16_t to_number(const char* s) {
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\v' || *s == '\f') ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    uint16_t value = 0;
    for (; *s >= '0' && *s <= '9'; ++s) value = uint16_t(value * 10 + (*s - '0'));
    return int16_t(negative ? uint16_t(-value) : value);
}

}  // namespace

const ConfigLine config_lines[37] = {
    {"QQ0QQ", "callsign of this mailbox"},
    {"QQ0QQ", "mailbox address in message headers and routing lines"},
    {"ABC", "prefix of bulletin identifiers"},
    {"Tolvinsk", "town of the station"},
    {"FILES\\LAST.MSG", "not used: the store has fixed names"},
    {"FILES\\LAST.BUL", "not used"},
    {"FILES\\LAST.BID", "not used"},
    {"FILES\\BULL.HDR", "not used"},
    {"FILES\\mail.hdr", "not used"},
    {"FILES\\BIDS.BUL", "not used"},
    {"HELP\\INFO.HLP", "not used: the information file has a fixed name"},
    {"FILES\\SWAP.BBS", "not used"},
    {"FILES\\ROUTE.MBX", "not used"},
    {"FILES\\FORWARD.MBX", "not used"},
    {"FILES\\PRIWET.TXT", "not used: the greeting file has a fixed name"},
    {"MAIL\\", "not used"},
    {"HELP\\", "not used"},
    {"FILES\\", "not used"},
    {"BULLS\\", "not used"},
    {"TEXT\\", "not used"},
    {"999", "highest bulletin identifier, then back to 1"},
    {"199", "highest bulletin number, then back to 1"},
    {"99", "highest personal message number, then back to 1"},
    {"1", "1: write the connection log"},
    {"1", "not used"},
    {"7", "mailbox window text colour"},
    {"1", "mailbox window background colour"},
    {"0", "status line text colour"},
    {"7", "status line background colour"},
    {"14", "not used"},
    {"1", "not used"},
    {"7", "console text colour while waiting"},
    {"1", "console background colour while waiting"},
    {"15", "sysop input text colour"},
    {"1", "sysop input background colour"},
    {"1", "serial port, 1 to 4 (COM1 to COM4)"},
    {"195", "not used"},
};

int learn() {
    dos_fgets(str, 80, mailbox_config::state.cfg_file);
    if (char* tilde = std::strchr(str, '~')) *tilde = 0;
    return 0;
}

int config() {
    DOSFILE*& cfg_file = mailbox_config::state.cfg_file;
    cfg_file = dos_fopen("mailbox.cfg", "r");
    if (!cfg_file) return 0;
    for (const Target& t : kTargets) {
        learn();
        if (t.text) {
            std::strncpy(t.text, str, size_t(t.capacity));
            t.text[t.capacity] = 0;
        } else {
            *t.number = to_number(str);
        }
    }
    comm_port = int16_t(comm_port - 1);
    dos_fclose(cfg_file);
    cfg_file = nullptr;
    return 0;
}
