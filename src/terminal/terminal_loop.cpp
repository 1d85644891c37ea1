// The terminal loop and key dispatch.
#include "terminal/terminal_loop.h"

int16_t xx = 18, yy = 1;
int16_t ch_k = 0;
int16_t ch_n = 0;
