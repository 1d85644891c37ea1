// The levels of start-stop frames, written as scenario lines.
#pragma once

#include <string>

namespace test {

// Scenario lines holding the levels of one start-stop frame of `code`:
// start, five data bits first bit first, stop; bit_ms per bit and
// stop_ms for the stop element.
std::string frame_levels(int code, double bit_ms = 22, double stop_ms = 33);

}  // namespace test
