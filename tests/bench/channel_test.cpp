// The bench's radio path: the noise is as loud as the SNR says in 3 kHz,
// the fading gain has the statistics of Rayleigh fading (mean power 1, the
// share of time in deep fades), the tones fade together under flat fading
// and independently under selective fading, and a dip takes the level down
// for its second.
#include "audio/channel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

constexpr double kRate = 48000;

// The mean power of x from sample `from`, n samples (all: to the end).
double power(const std::vector<float>& x, size_t from = 0, size_t n = 0) {
    if (n == 0) n = x.size() - from;
    double p = 0;
    for (size_t i = from; i < from + n; ++i) p += double(x[i]) * x[i];
    return p / double(n);
}

// n samples of a steady tone (the mark tone, or with mark 0 the space tone)
// through a channel of spec at rate; noise alone when with_signal is false.
std::vector<float> through(const bench::ChannelSpec& spec, size_t n, bool with_signal,
                           uint8_t mark = 1, double rate = kRate) {
    std::vector<std::complex<float>> tone(n);
    for (size_t i = 0; i < n; ++i) tone[i] = std::polar(1.0f, float(0.3 * double(i)));
    std::vector<uint8_t> marks(n, mark);
    std::vector<float> out(n);
    bench::Channel channel(spec, rate);
    channel.process(with_signal ? tone.data() : nullptr, marks.data(), n, out.data());
    return out;
}

TEST(Channel, NoiseInThreeKilohertzIsTheSnrBelowTheSignal) {
    for (double snr : {-10.0, 0.0, 12.0}) {
        bench::ChannelSpec spec;
        spec.snr_db = snr;
        // The same seed gives the same noise: the difference is the signal.
        const std::vector<float> both = through(spec, 480000, true),
                                 noise = through(spec, 480000, false);
        std::vector<float> signal(both.size());
        for (size_t i = 0; i < both.size(); ++i) signal[i] = both[i] - noise[i];
        const double noise_in_3k = power(noise) * 3000 / (kRate / 2);
        EXPECT_NEAR(10 * std::log10(power(signal) / noise_in_3k), snr, 0.1) << snr;
        EXPECT_NEAR(10 * std::log10(power(both)), -20, 0.1) << snr;
    }
}

TEST(Channel, RayleighGainHasMeanPowerOneAndFadesAsRayleighDoes) {
    for (double doppler : {0.5, 1.0}) {
        std::mt19937_64 random(3);
        const bench::RayleighGain gain(doppler, random);
        double mean = 0, below_10 = 0, below_20 = 0;
        const int n = 200000;  // 20 000 s, 10 a second
        for (int i = 0; i < n; ++i) {
            const double p = std::norm(gain.at(i * 0.1));
            mean += p, below_10 += p < 0.1, below_20 += p < 0.01;
        }
        EXPECT_NEAR(mean / n, 1, 0.1) << doppler;
        // Rayleigh: the power is below x for a share 1 - exp(-x) of the time.
        EXPECT_NEAR(below_10 / n, 1 - std::exp(-0.1), 0.02) << doppler;
        EXPECT_NEAR(below_20 / n, 1 - std::exp(-0.01), 0.005) << doppler;
    }
}

// The correlation of the power of the mark tone's and the space tone's
// output, block by block of 0.1 s, over 2000 s of fading (at a low sample
// rate: the fading is what is looked at).
double tone_correlation(bench::Fading fading) {
    bench::ChannelSpec spec;
    spec.fading = fading;
    constexpr double kLowRate = 400;
    const size_t n = size_t(2000 * kLowRate), block = size_t(0.1 * kLowRate);
    const std::vector<float> mark = through(spec, n, true, 1, kLowRate),
                             space = through(spec, n, true, 0, kLowRate);
    double sm = 0, ss = 0, smm = 0, sss = 0, sms = 0;
    const double blocks = double(n / block);
    for (size_t b = 0; b + block <= n; b += block) {
        const double m = power(mark, b, block), s = power(space, b, block);
        sm += m, ss += s, smm += m * m, sss += s * s, sms += m * s;
    }
    const double cov = sms / blocks - sm * ss / blocks / blocks;
    return cov / std::sqrt((smm / blocks - sm * sm / blocks / blocks) *
                           (sss / blocks - ss * ss / blocks / blocks));
}

TEST(Channel, TonesFadeTogetherWhenFlatAndApartWhenSelective) {
    EXPECT_GT(tone_correlation(bench::Fading::kFlat), 0.99);
    EXPECT_LT(std::fabs(tone_correlation(bench::Fading::kSelective)), 0.15);
}

TEST(Channel, ADipTakesTheLevelDownForItsSecond) {
    bench::ChannelSpec spec;
    spec.dip_db = 10;
    const std::vector<float> out = through(spec, size_t(20 * kRate), true);
    const size_t second = size_t(kRate);
    for (size_t s : {0, 5, 8, 10, 18})
        EXPECT_NEAR(power(out, s * second, second) / power(out, second, second), 1, 0.01) << s;
    for (size_t s : {9, 19})
        EXPECT_NEAR(10 * std::log10(power(out, s * second, second) / power(out, second, second)),
                    -10, 0.1)
            << s;
}

}  // namespace
