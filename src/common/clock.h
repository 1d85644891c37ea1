// The clock on the second row of the title bar: the local time and date,
// redrawn by every loop that waits (the mailbox, its console, the terminal).
#pragma once

// Writes "HH:MM             DD-MM-YYYY" at row 1, column 27, and leaves the
// cursor at row 3, column 0. Returns 0.
int get_time();
