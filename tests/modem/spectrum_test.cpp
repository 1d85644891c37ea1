// Checks of the tuning display's measurements: a sine reads its own level
// in its column and far less elsewhere, the tones' signal-to-noise ratio in
// white noise comes out as the noise's power in one column predicts, a
// sample at full scale shows clipping for about a second, and silence and
// values that are not numbers leave every reading finite.
#include "modem/spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

using platform::Spectrum;
using platform::SpectrumParams;

constexpr double kRate = 48000;

std::vector<float> sine(double hz, double amplitude, double seconds) {
    std::vector<float> s(size_t(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = float(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / kRate));
    return s;
}

TEST(Spectrum, ASineReadsItsLevelInItsColumnAndFarLessAway) {
    struct Case {
        double hz, amplitude;
    };
    for (const Case& c : {Case{1000, 0.5}, Case{2120, 0.05}, Case{400, 1.0 / 1000}}) {
        Spectrum s{SpectrumParams{}};
        const std::vector<float> in = sine(c.hz, c.amplitude, 1);
        ASSERT_TRUE(s.process(in.data(), in.size()));
        const int at = s.column_of(c.hz);
        const double level = 20 * std::log10(c.amplitude);
        EXPECT_NEAR(s.smoothed_db()[size_t(at)], level, 0.5) << c.hz;
        EXPECT_NEAR(s.frame_db()[size_t(at)], level, 0.5) << c.hz;
        for (int k = 0; k < int(s.frame_db().size()); ++k) {
            if (std::abs(k - at) >= 3) {
                EXPECT_LT(s.frame_db()[size_t(k)], level - 40) << k;
            }
        }
        EXPECT_NEAR(s.peak_db(), level, 0.1);
        EXPECT_FALSE(s.clipping());
    }
    // Midway between two columns a tone still shows in both, at most 4 dB down.
    Spectrum s{SpectrumParams{}};
    const std::vector<float> in = sine(1020, 0.5, 1);
    s.process(in.data(), in.size());
    EXPECT_GT(s.frame_db()[size_t(s.column_of(1000))], 20 * std::log10(0.5) - 4);
    EXPECT_GT(s.frame_db()[size_t(s.column_of(1040))], 20 * std::log10(0.5) - 4);
}

TEST(Spectrum, TheTonesRatioInWhiteNoiseIsTheOneColumnsShare) {
    // A Hann window of L samples lets 1.5 / L of the noise's power (with the
    // factor 4 that makes a sine of amplitude A read A squared) into a
    // column: a sine of amplitude A in noise of deviation sigma reads
    // A^2 L / (6 sigma^2).
    Spectrum s{SpectrumParams{}};
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0, 0.1);
    std::vector<float> in = sine(2125, 0.1, 6);
    for (float& x : in) x += float(noise(random));
    s.process(in.data(), in.size());
    const double expected = 10 * std::log10(0.01 * s.frame_samples() / (6 * 0.01));
    EXPECT_NEAR(s.snr_db(), expected, 1.5);
}

TEST(Spectrum, FullScaleShowsClippingForAboutASecond) {
    Spectrum s{SpectrumParams{}};
    const std::vector<float> loud = sine(1000, 1.2, 0.2), quiet = sine(1000, 0.1, 0.5);
    s.process(loud.data(), loud.size());
    EXPECT_TRUE(s.clipping());
    EXPECT_NEAR(s.peak_db(), 20 * std::log10(1.2), 0.1);
    s.process(quiet.data(), quiet.size());
    EXPECT_TRUE(s.clipping());
    s.process(quiet.data(), quiet.size());
    s.process(quiet.data(), quiet.size());
    EXPECT_FALSE(s.clipping());
}

TEST(Spectrum, SilenceAndNonNumbersLeaveEveryReadingFinite) {
    for (float bad :
         {0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        Spectrum s{SpectrumParams{}};
        s.set_offset(30);
        const std::vector<float> in(size_t(kRate), bad);
        ASSERT_TRUE(s.process(in.data(), in.size()));
        for (double db : s.frame_db()) EXPECT_EQ(db, Spectrum::kFloorDb);
        for (double db : s.smoothed_db()) EXPECT_EQ(db, Spectrum::kFloorDb);
        EXPECT_EQ(s.peak_db(), Spectrum::kFloorDb);
        EXPECT_EQ(s.snr_db(), -20);
        EXPECT_FALSE(s.clipping());
    }
}

}  // namespace
