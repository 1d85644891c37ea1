// The remote station of the simulated line: how it codes a text into
// teleprinter codes and keys them as start-stop frames onto the signal
// input. It codes by the same alphabet rules as this station, but with a
// register state of its own that starts unknown at every transmission,
// as a real station's would. Pure: no state beyond one call.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "sim/scenario.h"

namespace platform {

// The input held at one level (1 mark, 0 space) from start to end.
struct LevelRun {
    int64_t start, end;
    int level;
};

// How the remote station keys.
struct SendStyle {
    double bit_us = kDefaultBitUs;  // the length of one element
    double stop_bits = 1.5;         // the stop element, in elements
    bool reverse = false;           // data bits inverted; start and stop keep their levels
    bool double_shifts = false;     // each shift code is sent twice
};

// The codes that carry text (code page 866). Every transmission begins
// with the shift code of its first character that needs a register;
// characters without a code are left out.
std::vector<int> remote_codes(std::string_view text, bool double_shifts);

// The frames of codes sent back to back from begin_us, as one run per
// stretch of a level. Edges are rounded to the microsecond from begin_us,
// so a long transmission at a speed of fractional bits does not drift.
std::vector<LevelRun> frame_runs(const std::vector<int>& codes, const SendStyle& style,
                                 int64_t begin_us);

}  // namespace platform
