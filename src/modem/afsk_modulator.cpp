// AFSK tone generation. The phase is kept in cycles and wrapped every
// sample, so that hours of tone lose no accuracy; the ramp steps one sample
// at a time towards full level or silence, and a change of the key in the
// middle of a ramp turns it round where it stands.
#include "modem/afsk_modulator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

AfskModulator::AfskModulator(double sample_rate, double mark_hz, double space_hz, double amplitude)
    : mark_step_(mark_hz / sample_rate),
      space_step_(space_hz / sample_rate),
      amplitude_(amplitude),
      ramp_samples_(std::max(1, int(std::lround(kRampSeconds * sample_rate)))) {}

void AfskModulator::render(bool keyed, bool mark, float* out, size_t n) {
    const double step = mark ? mark_step_ : space_step_;
    for (size_t i = 0; i < n; ++i) {
        if (keyed && ramp_ < ramp_samples_)
            ++ramp_;
        else if (!keyed && ramp_ > 0)
            --ramp_;
        if (ramp_ == 0) {
            out[i] = 0.0f;
            continue;
        }
        const double level =
            0.5 - 0.5 * std::cos(std::numbers::pi * double(ramp_) / double(ramp_samples_));
        out[i] = float(amplitude_ * level * std::sin(2.0 * std::numbers::pi * phase_));
        phase_ += step;
        phase_ -= std::floor(phase_);
    }
}

}  // namespace platform
