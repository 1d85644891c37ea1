// The sound card's input alone, for the tuning display: ALSA capture at
// about 48 kHz, 16-bit, its first channel handed out as samples in -1..1.
// Owns the open capture stream and the buffer of raw frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/alsa_stream.h"

namespace platform {

class AlsaCapture {
  public:
    // Opens ALSA device `device` for capture and starts it; null with one
    // line in *error when it cannot be opened or set up.
    static std::unique_ptr<AlsaCapture> open(const std::string& device, std::string* error);
    // Reads the started stream, of `rate` and `channels`, a period of
    // `period` frames at most at a time; `device` names it in messages.
    AlsaCapture(std::unique_ptr<PcmStream> stream, std::string device, unsigned rate,
                unsigned channels, size_t period);
    AlsaCapture(const AlsaCapture&) = delete;
    AlsaCapture& operator=(const AlsaCapture&) = delete;

    // The rate the device took, in samples a second.
    unsigned rate() const { return rate_; }
    // Waits up to timeout_ms for samples and puts up to n of them in out.
    // Returns how many (0 when none came in time); -1 with one line in
    // *error when the stream has failed. An overrun is recovered from.
    long read(float* out, size_t n, int timeout_ms, std::string* error);

  private:
    const std::unique_ptr<PcmStream> stream_;
    const std::string device_;  // for messages
    const unsigned rate_;
    const unsigned channels_;
    std::vector<int16_t> raw_;  // one period of interleaved frames
};

}  // namespace platform
