// Definitions of the program-wide shared buffers and switches.
#include "common/shared.h"

char str[100];
char string[101];  // a whole received text of 100 characters and its terminator
char callsign[50];
int16_t keyboard = 0;
int16_t invalid_flag = 0;
