// The status line on the bottom row of the mailbox screen, and the message
// counters it shows while the line is quiet and no console is open.
#pragma once

#include <cstdint>

extern int16_t last_bull, last_msg, last_bid;

int statusln();
int initial();
