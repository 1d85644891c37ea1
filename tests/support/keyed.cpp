// Reading back what the station keyed.
#include "support/keyed.h"

#include "line/alphabet.h"
#include "sim/tx_decoder.h"

namespace test {

int value_at(const Trace& trace, double t) {
    int v = 0;
    for (auto [ms, value] : trace) {
        if (ms > t) break;
        v = value;
    }
    return v;
}

std::vector<int> codes(const Trace& trace, double bit_ms, bool reverse) {
    std::vector<int> out;
    double next_free = -1;
    int previous = 0;
    for (auto [ms, value] : trace) {
        if (value == 2 && previous != 2 && ms >= next_free) {
            int code = 0;
            for (int k = 0; k < 5; ++k) {
                const bool mark = value_at(trace, ms + bit_ms * (1.5 + k)) == 3;
                code = code * 2 + (mark != reverse ? 1 : 0);
            }
            out.push_back(code);
            next_free = ms + bit_ms * 7.5 - 0.5;
        }
        previous = value;
    }
    return out;
}

std::string heard(const std::string& text) {
    const int16_t ru = reg_ru, la = reg_la, cif = reg_cif;
    int shift = kShiftLa;
    std::string out;
    for (unsigned char c : text) {
        if (c <= 9 || c == 27) continue;
        reg_ru = shift == kShiftRu, reg_la = shift == kShiftLa, reg_cif = shift == kShiftCif;
        const Encoding e = encode_char(c);
        if (e.shift >= 0) shift = e.shift;
        if (e.code < 0) continue;
        const unsigned char* table = shift == kShiftCif  ? abc_cif
                                     : shift == kShiftRu ? abc_l2
                                                         : abc_l1;
        out += char(table[e.code]);
    }
    reg_ru = ru, reg_la = la, reg_cif = cif;
    return out;
}

std::string transcript(const SimMachine& sim) {
    platform::TxDecoder decoder;
    std::string out;
    double last = 0;
    for (auto [ms, value] : sim.trace()) {
        const int c = decoder.change(int64_t(ms * 1000 + 0.5), uint8_t(value));
        if (c >= 0) out += char(c);
        last = ms;
    }
    const int c = decoder.advance(int64_t(last * 1000) + 1000000);
    if (c >= 0) out += char(c);
    return out;
}

}  // namespace test
