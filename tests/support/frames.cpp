// Frames as scenario levels.
#include "support/frames.h"

#include <cstdio>

namespace test {

std::string frame_levels(int code, double bit_ms, double stop_ms) {
    char line[64];
    std::snprintf(line, sizeof line, "level 0 %g\n", bit_ms);
    std::string out = line;
    for (int bit = 16; bit > 0; bit >>= 1) {
        std::snprintf(line, sizeof line, "level %d %g\n", (code & bit) ? 1 : 0, bit_ms);
        out += line;
    }
    std::snprintf(line, sizeof line, "level 1 %g\n", stop_ms);
    return out + line;
}

}  // namespace test
