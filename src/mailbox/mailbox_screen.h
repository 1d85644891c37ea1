// The mailbox screen (title bar, clock bar and the mailbox window) and the
// fatal-error exit that the message store takes when one of its files
// cannot be opened.
#pragma once

// Paints the title bar with "RTTY", the clock bar, and clears the mailbox
// window (rows 3 to 24) in the configured mailbox colours. Returns 0.
int bbs_scr();
// Ends the program with status 0: the farewell to a caller whose signal is
// present, otherwise the fatal-error message in the mailbox window; the
// keying lines and the speaker are switched off first.
[[noreturn]] void crash();
