// The remote station's coder and keyer. The classes of characters follow
// the station's own transmitter: Latin capitals and Cyrillic capitals in
// the Latin register, Latin and Cyrillic small letters in the Russian one,
// figures and punctuation (the blank among them) in the figures register.
#include "sim/remote_station.h"

#include <cmath>

#include "line/alphabet.h"

namespace platform {

namespace {

struct CharClass {
    const unsigned char* table;
    int shift;
};

bool char_class(unsigned char ch, CharClass* out) {
    if (ch >= 0x41 && ch <= 0x5D)
        *out = {abc_l1, kShiftLa};
    else if (ch >= 0x61 && ch <= 0x7D)
        *out = {abc_l2, kShiftRu};
    else if (ch >= 0x80 && ch <= 0x9F)
        *out = {abc_r1, kShiftLa};
    else if ((ch >= 0xA0 && ch <= 0xAF) || (ch >= 0xE0 && ch <= 0xE6) || ch == 0xE9 || ch == 0xEB ||
             ch == 0xEC)
        *out = {abc_r2, kShiftRu};
    else if ((ch >= 0x20 && ch <= 0x3F && ch != 0x25) || ch == 0xE7 || ch == 0xE8 || ch == 0xED ||
             ch == 0xEE || ch == 0xEF)
        *out = {abc_cif, kShiftCif};
    else
        return false;
    return true;
}

int code_in(const unsigned char* table, unsigned char ch) {
    for (int i = 0; i < 32; ++i)
        if (table[i] == ch) return i;
    return -1;
}

}  // namespace

std::vector<int> remote_codes(std::string_view text, bool double_shifts) {
    std::vector<int> codes;
    int active = -1;  // a new transmission cannot know the line's register
    for (const char c : text) {
        const unsigned char ch = uint8_t(c);
        if (ch == '\n' || ch == '\r') {
            codes.push_back(ch == '\n' ? 2 : 8);
            continue;
        }
        CharClass cls;
        if (ch <= 9 || ch == 0x1B || !char_class(ch, &cls)) continue;
        const int code = code_in(cls.table, ch);
        if (code < 0) continue;
        if (cls.shift != active) {
            codes.push_back(cls.shift);
            if (double_shifts) codes.push_back(cls.shift);
            active = cls.shift;
        }
        codes.push_back(code);
    }
    return codes;
}

std::vector<LevelRun> frame_runs(const std::vector<int>& codes, const SendStyle& style,
                                 int64_t begin_us) {
    std::vector<LevelRun> runs;
    auto at = [&](double bits) { return begin_us + int64_t(std::llround(bits * style.bit_us)); };
    auto hold = [&](int level, double from_bits, double to_bits) {
        const int64_t from = at(from_bits), to = at(to_bits);
        if (!runs.empty() && runs.back().level == level && runs.back().end == from)
            runs.back().end = to;
        else
            runs.push_back({from, to, level});
    };
    double bits = 0;
    for (const int code : codes) {
        hold(0, bits, bits + 1);
        for (int i = 0; i < 5; ++i) {
            const int bit = (code >> (4 - i)) & 1;
            hold(style.reverse ? !bit : bit, bits + 1 + i, bits + 2 + i);
        }
        hold(1, bits + 6, bits + 6 + style.stop_bits);
        bits += 6 + style.stop_bits;
    }
    return runs;
}

}  // namespace platform
