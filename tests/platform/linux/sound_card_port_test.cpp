// The sound card's clock as the port maps samples to moments: arrivals that
// come late by a varying amount give the moments of the least late, a card
// whose clock runs slow or fast against the system's is followed, and a
// restart after lost samples starts afresh.
#include "platform/linux/sound_card_port.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace platform {
namespace {

constexpr double kRate = 48000;
constexpr int64_t kPeriod = 240;  // 5 ms

// The true moment of sample k of a card whose clock is off by ppm.
int64_t true_ns(int64_t k, double ppm, int64_t start_ns = 1'000'000'000) {
    return start_ns + int64_t(double(k) * 1e9 / kRate * (1 + ppm * 1e-6));
}

TEST(AudioClockTest, LateArrivalsGiveTheMomentsOfTheLeastLate) {
    for (const double ppm : {0.0, -100.0, 100.0}) {
        SCOPED_TRACE(ppm);
        AudioClock clock(kRate);
        std::mt19937 r(7);
        std::exponential_distribution<double> lateness(1.0 / 300'000);  // 0.3 ms on average
        int64_t worst = 0;
        for (int64_t k = kPeriod; k <= 10 * 60 * int64_t(kRate); k += kPeriod) {
            clock.observe(k, true_ns(k, ppm) + int64_t(lateness(r)));
            // After the first seconds, every moment within 0.2 ms.
            if (k > 5 * int64_t(kRate))
                worst = std::max(worst, std::abs(clock.time_of(k) - true_ns(k, ppm)));
        }
        EXPECT_LT(worst, 200'000);
    }
}

TEST(AudioClockTest, ARestartForgetsTheOldMapping) {
    AudioClock clock(kRate);
    clock.observe(48000, true_ns(48000, 0));
    // Samples were lost: counting goes on, the moments jump 50 ms later.
    clock.restart();
    clock.observe(48240, true_ns(48240, 0) + 50'000'000);
    EXPECT_EQ(clock.time_of(48240), true_ns(48240, 0) + 50'000'000);
}

}  // namespace
}  // namespace platform
