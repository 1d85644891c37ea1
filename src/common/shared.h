// Buffers and switches that several subsystems share: the mailbox's command
// line (also the configuration reader's line buffer), the reply buffer, the
// station being served, the output switch between caller and keyboard, and
// the flag a handler sets when it accepted the command line.
#pragma once

#include <cstdint>

extern char str[100];
extern char string[101];
extern char callsign[50];
extern int16_t keyboard;  // 0: replies go to the caller; 1: to the mailbox window
extern int16_t invalid_flag;
