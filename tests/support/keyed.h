// Reading back what the station keyed on the simulated line: the changes of
// the modem control value, the codes of its frames, and the text a
// receiving station would print.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/sim_machine.h"

namespace test {

// Changes of the modem control value: milliseconds, value.
using Trace = std::vector<std::pair<double, int>>;

// The modem control value at time t (ms).
int value_at(const Trace& trace, double t);

// The codes of the frames in a trace: a frame starts where the line goes
// to space (2) from any other value, and its bits are read in their
// middles; reverse reads the data bits of a reversed transmit polarity.
std::vector<int> codes(const Trace& trace, double bit_ms = 22, bool reverse = false);

// The text as a receiving station with the Latin display prints what this
// station sends for it (the station's own encoding, from the Latin
// register). Leaves the register state as it was.
std::string heard(const std::string& text);

// Everything keyed on the machine since it started, decoded by the
// simulated line's own reader of frames.
std::string transcript(const SimMachine& sim);

}  // namespace test
