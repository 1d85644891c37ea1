// A sine with a phase that runs on across changes of frequency and a level
// that ramps over a millisecond at each start and end.
#include "modem/tone_generator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

ToneGenerator::ToneGenerator(unsigned rate) : rate_(rate), level_step_(1000.0 / rate) {}

void ToneGenerator::render(unsigned hz, int16_t* out, size_t frames, unsigned channels) {
    // While fading out the last tone keeps its frequency.
    if (hz != 0) hz_ = hz;
    const double target = hz != 0 ? 1.0 : 0.0;
    const double step = hz_ / rate_;
    for (size_t i = 0; i < frames; ++i) {
        level_ = target > level_ ? std::min(target, level_ + level_step_)
                                 : std::max(target, level_ - level_step_);
        const double v = level_ * kPeak * std::sin(2.0 * std::numbers::pi * phase_);
        phase_ += step;
        phase_ -= std::floor(phase_);
        const auto sample = static_cast<int16_t>(std::lround(v));
        for (unsigned c = 0; c < channels; ++c) *out++ = sample;
    }
}

}  // namespace platform
