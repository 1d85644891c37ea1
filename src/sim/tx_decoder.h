// Reads back what this station keyed: the start-stop frames in the changes
// of the modem control value, decoded with the station's code tables as the
// receiving end would show them. It knows frames only from their keying
// (RTS on with DTR off is space, RTS and DTR on is mark), not from the
// station's receiver. Owns the frame being read and its own register state.
// Fixed state only and no allocation, so the release of the lines from a
// signal handler may still finish a frame.
#pragma once

#include <cmath>
#include <cstdint>

#include "line/alphabet.h"
#include "sim/scenario.h"

namespace platform {

// How the decoder reads frames.
struct ListenStyle {
    double bit_us = kDefaultBitUs;  // the length of one element
    bool reverse = false;           // data bits inverted
    bool cyrillic = false;          // letters shown in Cyrillic
};

class TxDecoder {
  public:
    // Applies to the frames that start from now on.
    void listen(const ListenStyle& style) { style_ = style; }
    // The control value has become value at station time t. Returns the
    // character (code page 866) of a frame completed before t, or -1.
    int change(int64_t t, uint8_t value) noexcept;
    // Station time has reached now with no change. Returns the character of
    // a frame completed before now, or -1.
    int advance(int64_t now) noexcept { return in_frame_ ? read_bits_before(now) : -1; }
    // The first moment from which advance can give a character; INT64_MAX
    // while no frame is under way. Before it advance changes nothing that
    // a later call would not change the same way.
    int64_t completes_from() const noexcept {
        return in_frame_ ? frame_start_ + int64_t(std::llround(5.5 * frame_style_.bit_us)) + 1
                         : INT64_MAX;
    }
    // A shift code that the other end sent: a teleprinter prints what it
    // sends, so its register follows its own shifts as well as ours.
    void hear_shift(int code) noexcept { shift_ = code; }

  private:
    // Samples the data bits of the frame under way whose middles fall
    // before t, at the control value held since the last change; at the
    // fifth ends the frame and returns character(code), else -1.
    int read_bits_before(int64_t t) noexcept;
    // The character of a completed 5-bit code in the current register, or
    // -1 for a shift code, which sets the register instead.
    int character(int code) noexcept;

    ListenStyle style_;        // for the frames that start from now on
    uint8_t value_ = 0;        // the control value since the last change
    bool in_frame_ = false;    // a frame's start bit has come
    int64_t frame_start_ = 0;  // station time its start bit began
    ListenStyle frame_style_;  // the style the frame is read with
    int bits_ = 0;             // data bits read so far
    int code_ = 0;             // those bits, the first the highest
    int shift_ = kShiftLa;     // set by the last shift code
};

}  // namespace platform
