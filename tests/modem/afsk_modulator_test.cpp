// The transmit tones: each tone at its frequency, no step at a change of
// tone (the phase runs on), silence while not keyed, and the key ramps of
// their set length at either end.
#include "modem/afsk_modulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using platform::AfskModulator;

constexpr double kRate = 48000, kMark = 2125, kSpace = 2295, kLevel = 0.5;

std::vector<float> render(AfskModulator& m, bool keyed, bool mark, size_t n) {
    std::vector<float> out(n);
    m.render(keyed, mark, out.data(), n);
    return out;
}

// The frequency by rising zero crossings, interpolated between samples.
double frequency(const std::vector<float>& s) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double at = double(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    return (crossings - 1) * kRate / (last - first);
}

TEST(AfskModulator, EachToneIsAtItsFrequency) {
    AfskModulator m(kRate, kMark, kSpace, kLevel);
    render(m, true, true, 1000);  // past the ramp
    EXPECT_NEAR(frequency(render(m, true, true, size_t(kRate))), kMark, 0.05);
    EXPECT_NEAR(frequency(render(m, true, false, size_t(kRate))), kSpace, 0.05);
}

TEST(AfskModulator, ChangesOfToneAreWithoutAStep) {
    AfskModulator m(kRate, kMark, kSpace, kLevel);
    std::vector<float> all;
    for (int i = 0; i < 40; ++i) {
        // Changes at odd places in the cycle, some in the middle of a block.
        const auto part = render(m, true, i % 2 == 0, size_t(97 + 31 * i));
        all.insert(all.end(), part.begin(), part.end());
    }
    // The largest step a tone of the higher frequency makes between samples.
    const double most = kLevel * 2 * std::sin(std::numbers::pi * kSpace / kRate) + 1e-6;
    for (size_t i = 1; i < all.size(); ++i) ASSERT_LE(std::abs(all[i] - all[i - 1]), most) << i;
}

TEST(AfskModulator, IsSilentWhileNotKeyed) {
    AfskModulator m(kRate, kMark, kSpace, kLevel);
    for (float v : render(m, false, true, 4800)) ASSERT_EQ(v, 0.0f);
    render(m, true, false, 4800);
    render(m, false, false, size_t(m.ramp_samples()));
    for (float v : render(m, false, false, 4800)) ASSERT_EQ(v, 0.0f);
}

// The envelope, taken as the largest magnitude in each stretch of a cycle.
std::vector<double> envelope(const std::vector<float>& s, size_t step) {
    std::vector<double> e;
    for (size_t i = 0; i + step <= s.size(); i += step) {
        double peak = 0;
        for (size_t j = i; j < i + step; ++j) peak = std::max(peak, double(std::abs(s[j])));
        e.push_back(peak);
    }
    return e;
}

// The largest magnitude within `half` samples of `at`.
double peak(const std::vector<float>& s, size_t at, size_t half) {
    double p = 0;
    for (size_t i = at - half; i <= at + half; ++i) p = std::max(p, double(std::abs(s[i])));
    return p;
}

TEST(AfskModulator, KeyingRampsOverItsSetLengthAtBothEnds) {
    AfskModulator m(kRate, kMark, kSpace, kLevel);
    const int ramp = m.ramp_samples();
    EXPECT_EQ(ramp, int(std::lround(AfskModulator::kRampSeconds * kRate)));
    EXPECT_GE(ramp, int(0.002 * kRate));
    EXPECT_LE(ramp, int(0.010 * kRate));
    const size_t cycle = size_t(kRate / kMark) + 1;

    const auto on = render(m, true, true, size_t(3 * ramp));
    const auto rise = envelope(on, cycle);
    EXPECT_LT(rise.front(), 0.1 * kLevel);
    for (size_t i = 1; i < rise.size(); ++i) EXPECT_GE(rise[i], rise[i - 1] - 0.02) << i;
    // Half way up at half the ramp, full from its end on.
    EXPECT_NEAR(peak(on, size_t(ramp / 2), cycle / 2), 0.5 * kLevel, 0.1 * kLevel);
    for (double v : envelope({on.begin() + ramp, on.end()}, cycle)) EXPECT_NEAR(v, kLevel, 0.01);

    const auto off = render(m, false, true, size_t(2 * ramp));
    const auto fall = envelope({off.begin(), off.begin() + ramp}, cycle);
    for (size_t i = 1; i < fall.size(); ++i) EXPECT_LE(fall[i], fall[i - 1] + 0.02) << i;
    EXPECT_LT(fall.back(), 0.1 * kLevel);
    for (size_t i = size_t(ramp); i < off.size(); ++i) ASSERT_EQ(off[i], 0.0f) << i;
}

TEST(AfskModulator, AKeyReleasedDuringTheRampTurnsBackWhereItStands) {
    AfskModulator m(kRate, kMark, kSpace, kLevel);
    const int ramp = m.ramp_samples();
    render(m, true, true, size_t(ramp / 2));
    const auto off = render(m, false, true, size_t(ramp));
    // Down from half level in half a ramp, not from full level in a whole one.
    for (size_t i = size_t(ramp / 2); i < off.size(); ++i) ASSERT_EQ(off[i], 0.0f) << i;
    EXPECT_LT(std::abs(off[0]), 0.55 * kLevel);
}

}  // namespace
