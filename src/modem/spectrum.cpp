// The tuning display's measurements: a Goertzel filter bank over
// Hann-windowed frames (see spectrum.h).
#include "modem/spectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

// A sample this near full scale counts as clipped: 16-bit audio tops out
// at 32767/32768, 8-bit at 127/128.
constexpr double kClipLevel = 0.99;

// Zero, negative and NaN powers all fail the comparison and give the floor, so log10 never sees
// them. A power of 0.25 gives about -6 dB.
double to_db(double power) {
    return power > 0 ? std::max(Spectrum::kFloorDb, 10 * std::log10(power)) : Spectrum::kFloorDb;
}

}  // namespace

void Spectrum::Goertzel::tune(double hz, double rate) {
    coeff = 2 * std::cos(2 * std::numbers::pi * hz / rate);
}

double Spectrum::Goertzel::finish() {
    // The squared magnitude at the tuned frequency, straight from the two last states. Rounding
    // can leave it a hair below zero, hence the clamp on return.
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    s1 = s2 = 0;
    return std::max(0.0, power);
}

Spectrum::Spectrum(const SpectrumParams& p)
    : rate_(p.sample_rate >= 4000 && p.sample_rate <= 400000 ? p.sample_rate : 48000),
      step_hz_(p.top_hz / std::max(1, p.columns - 1)),
      params_(p),
      columns_(size_t(std::max(2, p.columns))),
      frame_db_(columns_.size(), kFloorDb),
      smoothed_(columns_.size(), 0),
      smoothed_db_(columns_.size(), kFloorDb) {
    // A Hann window's filters are 1.44 bins wide at -3 dB: about one column.
    const int length = std::max(16, int(std::lround(1.5 * rate_ / step_hz_)));
    // With the default parameters the columns lie 3000 / 75 = 40 Hz apart, so a frame is 1.5 *
    // 48000 / 40 = 1800 samples, or 37.5 ms.
    window_.resize(size_t(length));
    double sum = 0;
    for (int i = 0; i < length; ++i) {
        window_[size_t(i)] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (i + 0.5) / length);
        sum += window_[size_t(i)];
    }
    // A sine of amplitude A on a filter's frequency ends the frame with a power of about (A * sum
    // / 2) squared; this factor turns that into A squared.
    gain_ = 4 / (sum * sum);
    for (size_t c = 0; c < columns_.size(); ++c) columns_[c].tune(column_hz(int(c)), rate_);
    mark_.tune(params_.mark_hz, rate_);
    space_.tune(params_.space_hz, rate_);
    hold_frames_ = std::max(1, int(rate_ / length));
    scratch_.reserve(columns_.size());
}

int Spectrum::column_of(double hz) const {
    const long c = std::lround(hz / step_hz_);
    return int(std::clamp<long>(c, 0, long(columns_.size()) - 1));
}

bool Spectrum::process(const float* in, size_t n) {
    bool completed = false;
    for (size_t i = 0; i < n; ++i) {
        // A NaN or infinity would run on through every filter's recursion until the frame ends, so
        // it is taken as silence.
        double x = std::isfinite(in[i]) ? double(in[i]) : 0.0;
        const double size = std::fabs(x);
        frame_peak_ = std::max(frame_peak_, size);
        // One more than the hold, because end_frame takes one off at the end of this very frame.
        if (size >= kClipLevel) clip_hold_ = hold_frames_ + 1;
        x *= window_[size_t(pos_)];
        for (Goertzel& g : columns_) {
            const double s = x + g.coeff * g.s1 - g.s2;
            g.s2 = g.s1;
            g.s1 = s;
        }
        for (Goertzel* g : {&mark_, &space_}) {
            const double s = x + g->coeff * g->s1 - g->s2;
            g->s2 = g->s1;
            g->s1 = s;
        }
        if (++pos_ == int(window_.size())) {
            end_frame();
            completed = true;
        }
    }
    return completed;
}

void Spectrum::end_frame() {
    pos_ = 0;
    const double fps = rate_ / double(window_.size());
    // The first frame is taken whole, so the averages needn't climb from zero. After it, at 26.7
    // frames a second, each frame moves the columns by about 7% of the difference.
    const double column_alpha = started_ ? 1 - std::exp(-1 / (0.5 * fps)) : 1;
    const double snr_alpha = started_ ? 1 - std::exp(-1 / fps) : 1;
    started_ = true;

    for (size_t c = 0; c < columns_.size(); ++c) {
        const double power = gain_ * columns_[c].finish();
        frame_db_[c] = to_db(power);
        smoothed_[c] += column_alpha * (power - smoothed_[c]);
        smoothed_db_[c] = to_db(smoothed_[c]);
    }
    const double tones = gain_ * (mark_.finish() + space_.finish());
    tones_ += snr_alpha * (tones - tones_);

    // The noise: the median column of those two or more columns away from
    // both tones.
    const int m = column_of(params_.mark_hz + offset_hz_);
    const int s = column_of(params_.space_hz + offset_hz_);
    scratch_.clear();
    // By default the tones fall in columns 53 and 57, so 52 to 54 and 56 to 58 are left out and 70
    // of 76 remain.
    for (size_t c = 0; c < columns_.size(); ++c)
        if (std::abs(int(c) - m) > 1 && std::abs(int(c) - s) > 1) scratch_.push_back(smoothed_[c]);
    double noise = 0;
    if (!scratch_.empty()) {
        auto middle = scratch_.begin() + long(scratch_.size() / 2);
        std::nth_element(scratch_.begin(), middle, scratch_.end());
        noise = *middle;
    }
    noise_ += snr_alpha * (noise - noise_);
    // Each tone's filter also takes in about one column's noise, so two are taken off. Tones of
    // 0.12 over noise of 0.01 leave 0.10, which is 10 dB.
    const double signal = tones_ - 2 * noise_;
    snr_db_ = signal <= 0   ? -20
              : noise_ <= 0 ? 99
                            : std::clamp(10 * std::log10(signal / noise_), -20.0, 99.0);

    peak_db_ = frame_peak_ > 0 ? std::max(kFloorDb, 20 * std::log10(frame_peak_)) : kFloorDb;
    frame_peak_ = 0;
    if (clip_hold_ > 0) --clip_hold_;

    // The tones' filters follow the AFC from the next frame on.
    mark_.tune(params_.mark_hz + offset_hz_, rate_);
    // Retuned only here, where finish has just emptied the states, so no frame mixes two
    // frequencies.
    space_.tune(params_.space_hz + offset_hz_, rate_);
}

}  // namespace platform
