// The mailbox's text transport over the RTTY line: a whole text sent as one
// transmission, and the two recognisers that pick a call, command lines and
// free texts out of the received characters.
//
// A caller is answered after R, Y, later a space, the mailbox's callsign
// and a space, then DE, a space, its own callsign and a space. A command is
// CMD, a space and the command, ended by a carriage return or a comma. A
// free text ends at an equals sign.
#pragma once

#include <cstdint>

extern int16_t fl_r, fl_y, fl_c, fl_m;
extern int16_t fl_etap0;   // a call, or a free text, has been completed
extern int16_t fl_etap2;   // a command has been completed
extern char buf_kor[20];   // the word collected after DE
extern char buf_prom[20];  // the word collected after R, Y and a space
extern char buf_str[40];   // the command being collected
extern int16_t ii;         // where the next character goes in `string`

int line_tx(const char* strok);
void connect_recogniser(unsigned char ch);
void dialogue_recogniser(unsigned char ch);
// Puts the two terminating zeros behind the word collected in word, whose
// buffer holds capacity characters and two zeros.
void end_word(char* word, int capacity);

// A command keeps two terminating zeros in buf_str: at most 38 characters.
constexpr int kCommandChars = 38;
// The received text in `string`: at most 100 characters and a terminator.
constexpr int kTextChars = 100;
