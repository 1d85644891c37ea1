// Reading messages by number and the user's own messages, and the file
// sender that sends a text file to the caller (and shows it at the
// console), with the condensed heading of the R form.
#pragma once

#include <cstdint>

#include "platform/pc.h"

extern DOSFILE* fp1;  // the open text file that diskread sends and closes

int readmail();
int readmine();
int diskread(int16_t verbose);
