// The sound card's transmit tones: the station's keying turned into AFSK
// audio. It owns the tone's phase, which runs on across every change between
// mark and space, and the level of the key ramp.
#pragma once

#include <cstddef>

namespace platform {

class AfskModulator {
  public:
    // Tones in Hz at sample_rate samples a second, peaking at amplitude;
    // silent and unkeyed to begin with.
    AfskModulator(double sample_rate, double mark_hz, double space_hz, double amplitude = 0.5);
    // Renders n samples: when keyed, the mark (mark=true) or space tone,
    // phase-continuous across every change; when not keyed, silence. Keying
    // on and off ramps the amplitude over ramp_samples() (raised cosine) so
    // the transmitter gets no key clicks; tone changes are not ramped.
    void render(bool keyed, bool mark, float* out, size_t n);
    // The length of the key ramp in samples (at least 1).
    int ramp_samples() const { return ramp_samples_; }

    static constexpr double kRampSeconds = 0.005;

  private:
    double mark_step_;  // phase advance a sample, in cycles
    double space_step_;
    double amplitude_;
    int ramp_samples_;
    int ramp_ = 0;      // 0 silent .. ramp_samples_ full level
    double phase_ = 0;  // in cycles, 0 to 1
};

}  // namespace platform
