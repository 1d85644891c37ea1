// Message entry: the command line's addressee, mailbox and bulletin mark,
// the subject, the number and entry mark, the text line by line, the index
// record, the BID list and the confirmation.
#pragma once

#include <cstdint>
#include <ctime>

extern int16_t bull_flag;  // the message being entered is a bulletin

int send();
int wait();
