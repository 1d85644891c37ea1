// Reads back what this station keyed: the start-stop frames in the changes
// of the modem control value, decoded with the station's code tables as the
// receiving end would show them. It knows frames only from their keying
// (RTS on with DTR off is space, RTS and DTR on is mark), not from the
// station's receiver. Owns the frame being read and its own register state.
// Fixed state only and no allocation, so the release of the lines from a
// signal handler may still finish a frame.
#pragma once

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
    int advance(int64_t now) noexcept;
    // A shift code that the other end sent: a teleprinter prints what it
    // sends, so its register follows its own shifts as well as ours.
    void hear_shift(int code) noexcept { shift_ = code; }

  private:
    int read_bits_before(int64_t t) noexcept;
    int character(int code) noexcept;

    ListenStyle style_;
    uint8_t value_ = 0;
    bool in_frame_ = false;
    int64_t frame_start_ = 0;
    ListenStyle frame_style_;
    int bits_ = 0;
    int code_ = 0;
    int shift_ = kShiftLa;  // set by the last shift code
};

}  // namespace platform
