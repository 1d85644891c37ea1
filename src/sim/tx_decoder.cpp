// The decoder of keyed frames. Each data bit is read in the middle of its
// window from the frame's start edge; the stop element is not examined, so
// the search for the next start edge begins after the fifth bit, as a
// receiving teleprinter's would. A bit is the DTR line (mark when on).
#include "sim/tx_decoder.h"

#include <cmath>

#include "line/alphabet.h"
#include "platform/port.h"

namespace platform {

int TxDecoder::change(int64_t t, uint8_t value) noexcept {
    const int ch = read_bits_before(t);
    if (value == kRts && value_ != kRts && !in_frame_) {
        in_frame_ = true;
        frame_start_ = t;
        frame_style_ = style_;
        bits_ = 0;
        code_ = 0;
    }
    value_ = value;
    return ch;
}

int TxDecoder::read_bits_before(int64_t t) noexcept {
    while (in_frame_) {
        const int64_t middle =
            frame_start_ + int64_t(std::llround((1.5 + bits_) * frame_style_.bit_us));
        if (middle >= t) return -1;
        const int bit = (value_ & kDtr ? 1 : 0) ^ (frame_style_.reverse ? 1 : 0);
        code_ = code_ * 2 + bit;
        if (++bits_ == 5) {
            in_frame_ = false;
            return character(code_);
        }
    }
    return -1;
}

int TxDecoder::character(int code) noexcept {
    if (code == kShiftRu || code == kShiftLa || code == kShiftCif) {
        shift_ = code;
        return -1;
    }
    const bool cyr = frame_style_.cyrillic;
    const unsigned char* table = shift_ == kShiftCif  ? abc_cif
                                 : shift_ == kShiftRu ? (cyr ? abc_r2 : abc_l2)
                                                      : (cyr ? abc_r1 : abc_l1);
    return table[code];
}

}  // namespace platform
