// Checks of the tone that stands in for the PC speaker on a sound card: its
// frequency and level, its phase across shifts of frequency, its fades, and
// its copy in every channel.
#include "modem/tone_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

using platform::ToneGenerator;

constexpr unsigned kRate = 48000;

// Rising zero crossings of the first channel.
int cycles(const std::vector<int16_t>& s, unsigned channels) {
    int n = 0;
    for (size_t i = channels; i < s.size(); i += channels) n += s[i - channels] < 0 && s[i] >= 0;
    return n;
}

std::vector<int16_t> render(ToneGenerator& g, unsigned hz, size_t frames, unsigned channels = 1) {
    std::vector<int16_t> s(frames * channels);
    g.render(hz, s.data(), frames, channels);
    return s;
}

class ToneFrequency : public ::testing::TestWithParam<unsigned> {};

TEST_P(ToneFrequency, OneSecondHoldsThatManyCyclesAtFullLevel) {
    ToneGenerator g(kRate);
    // Rendered in periods, as the sound thread does.
    std::vector<int16_t> s;
    for (int i = 0; i < 400; ++i) {
        const std::vector<int16_t> period = render(g, GetParam(), kRate / 400);
        s.insert(s.end(), period.begin(), period.end());
    }
    EXPECT_NEAR(cycles(s, 1), static_cast<int>(GetParam()), 1);
    const auto [lo, hi] = std::minmax_element(s.begin() + kRate / 100, s.end());
    EXPECT_NEAR(*hi, ToneGenerator::kPeak, ToneGenerator::kPeak * 0.01);
    EXPECT_NEAR(*lo, -ToneGenerator::kPeak, ToneGenerator::kPeak * 0.01);
}

INSTANTIATE_TEST_SUITE_P(ToneGenerator, ToneFrequency,
                         ::testing::Values(400u, 1000u, 1600u, 1800u));

TEST(ToneGenerator, ShiftBetweenMarkAndSpaceKeepsThePhase) {
    ToneGenerator g(kRate);
    std::vector<int16_t> s;
    for (unsigned hz : {1000u, 1200u, 1000u, 1200u}) {
        const std::vector<int16_t> part = render(g, hz, 487);  // not a whole number of cycles
        s.insert(s.end(), part.begin(), part.end());
    }
    // No step is steeper than the higher tone's steepest slope.
    const double max_step = 2 * std::numbers::pi * 1200 * ToneGenerator::kPeak / kRate + 2;
    for (size_t i = kRate / 1000; i < s.size(); ++i)
        ASSERT_LE(std::abs(s[i] - s[i - 1]), max_step) << "at sample " << i;
}

TEST(ToneGenerator, FadesInAndOutWithinAMillisecond) {
    ToneGenerator g(kRate);
    EXPECT_EQ(render(g, 0, 100), std::vector<int16_t>(100, 0));

    const std::vector<int16_t> start = render(g, 1000, kRate / 1000);
    // The first crest, a quarter of the way into the fade, is a quarter high.
    EXPECT_LT(*std::max_element(start.begin(), start.begin() + kRate / 2000),
              ToneGenerator::kPeak / 3);
    const std::vector<int16_t> steady = render(g, 1000, kRate / 1000);
    const auto peak = *std::max_element(steady.begin(), steady.end());
    EXPECT_NEAR(peak, ToneGenerator::kPeak, ToneGenerator::kPeak * 0.01);

    const std::vector<int16_t> end = render(g, 0, kRate / 1000);
    EXPECT_GT(*std::max_element(end.begin(), end.end()), 0);  // fading, not cut
    EXPECT_EQ(end.back(), 0);
    EXPECT_EQ(render(g, 0, 100), std::vector<int16_t>(100, 0));
}

TEST(ToneGenerator, EveryChannelCarriesTheMonoTone) {
    ToneGenerator mono(kRate), stereo(kRate);
    const std::vector<int16_t> m = render(mono, 1000, 480);
    const std::vector<int16_t> s = render(stereo, 1000, 480, 2);
    for (size_t i = 0; i < m.size(); ++i) {
        ASSERT_EQ(s[2 * i], m[i]) << "at frame " << i;
        ASSERT_EQ(s[2 * i + 1], m[i]) << "at frame " << i;
    }
}

}  // namespace
