// The text written since the cursor was last placed, kept for the way out.
#include "platform/last_words.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "platform/cp866.h"

namespace platform {

void LastWords::written(uint8_t ch) {
    if (length_ == kSize) {
        // Only the newest half is worth keeping: the last lines are shown.
        std::memmove(bytes_, bytes_ + kSize / 2, kSize / 2);
        length_ = kSize / 2;
    }
    bytes_[length_++] = char(ch);
}

std::string LastWords::text() const {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < length_; ++i) {
        const uint8_t ch = uint8_t(bytes_[i]);
        if (ch == '\n')
            lines.emplace_back();
        else if (ch == '\b' && !lines.back().empty())
            lines.back().pop_back();
        else if (ch >= 0x20)
            lines.back() += char(ch);
    }
    for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
    size_t first = 0, end = lines.size();
    while (first < end && lines[first].empty()) ++first;
    while (end > first && lines[end - 1].empty()) --end;
    if (end - first > size_t(kLines)) first = end - kLines;
    std::string out;
    for (size_t i = first; i < end; ++i) out += cp866_to_utf8(lines[i]) + "\n";
    return out;
}

}  // namespace platform
