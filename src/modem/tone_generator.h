// The speaker's tone made as samples, for a sound card that stands in for
// the PC speaker. Owns the tone's phase and level between blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// A sine that follows the frequency given for each block of samples. The
// phase runs on across changes of frequency, and the tone fades in and out
// over a millisecond, so that neither a shift between mark and space nor
// the tone's start and end clicks.
class ToneGenerator {
  public:
    // At rate frames a second, quiet to begin with.
    explicit ToneGenerator(unsigned rate);
    // Fills frames frames of channels interleaved samples; hz 0 for quiet.
    void render(unsigned hz, int16_t* out, size_t frames, unsigned channels);

    // The peak sample of a tone at full level: well below full scale, as
    // the tone only accompanies the transmission.
    static constexpr double kPeak = 8000.0;

  private:
    double rate_;
    double level_step_;
    double level_ = 0.0;  // 0 quiet to 1 full
    double phase_ = 0.0;  // in cycles, 0 to 1
    unsigned hz_ = 0;     // the tone sounding or fading out
};

}  // namespace platform
