// The session transcript: every line the station received and showed and
// every line it transmitted, appended to transcript.log in the station
// directory in UTF-8, each with the station clock's time and its direction,
// so that the sysop can read later what the mailbox said to its callers.
// It is written through the files seam; a line that cannot be written is
// dropped, and the station goes on as before. Owns the line being collected.
#pragma once

#include <cstdint>

namespace transcript {
// The switch and the line being collected.
struct State {
    bool on = false;      // lines are written (the program turns it on at its start)
    char line[128] = {};  // the line being collected, code page 866
    int16_t length = 0;   // characters in line
    char direction = 0;   // 'R' (received) or 'T' (transmitted): line's direction
    int64_t started = 0;  // the calendar time of line's first character
};
extern State state;
// Puts every field back to its start value.
void reset();
}  // namespace transcript

// The name of the transcript in the station directory.
constexpr const char* kTranscriptName = "transcript.log";

// A character the receive area showed (rx_read). A line end or a change of
// direction writes the line collected; a full line is written as it is.
void transcript_received(unsigned char ch);
// A character that went out on the line (pered_simw), as transcript_received.
void transcript_sent(unsigned char ch);
// Writes the line collected, if any: at the end of the program.
void transcript_flush();
