// Puts the RTTY line's program-wide state back to how the program starts,
// so that each test begins from the same line, and builds the levels of
// frames for scenarios.
#pragma once

#include <string>

namespace test {

void reset_line_state();

// Scenario lines holding the levels of one start-stop frame of `code`:
// start, five data bits first bit first, stop; bit_ms per bit and
// stop_ms for the stop element.
std::string frame_levels(int code, double bit_ms = 22, double stop_ms = 33);

}  // namespace test
