// The station's start-up and its wait loop, with the mailbox screen, the
// clock and the fatal-error exit that the rest of the program shares.
#pragma once

#include <cstdint>

extern int16_t fl_etap1;  // the call just completed is addressed to this mailbox
extern int16_t bbs_flag;  // the mailbox's working mode; always 0

namespace station {
// The program's own entry; it ends only through program_exit.
[[noreturn]] void main();
}  // namespace station

int bbs_scr();
int get_time();
[[noreturn]] void crash();
