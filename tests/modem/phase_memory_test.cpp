// Judging elements together with the phases of the elements before them:
// against callers keying in different ways, on element sums made directly
// from a model of each tone's phase, the judgement with the references is
// right more often than the judgement of each element alone where the
// caller's phase is continuous, never worse where it jumps at random, and
// never wrong on a clean signal, even a caller off speed before his turns
// are learnt; and a caller off frequency is followed while the receiver's
// element timing moves, once the memory is told of each move.
#include "modem/phase_memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

namespace {

using platform::PhaseMemory;
using Complex = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;

// A caller at 170 Hz shift and 45.45 baud. Over an element of its own tone
// each tone's phase (seen at the nominal tones) turns by `drift`, over one
// of the other tone by `across` (mark's; space's the other way) and the
// drift; `random` turns it anywhere at every element instead.
struct Caller {
    const char* name;
    double drift, across;
    bool random;
    double noise;  // of each sum, per component, against a tone of amplitude 1
    // The receiver's element timing moves after each data element by this
    // much (seconds, the spread of a normal draw), turning both sums of a
    // caller `offset_hz` off the nominal tones; the memory is told of each
    // move when `told`.
    double move_s = 0, offset_hz = 0;
    bool told = false;
};

// Counts the data elements judged wrong over `frames` frames, judged by
// the larger plain amplitude and by the memory's amplitudes.
void count_errors(const Caller& c, int frames, int* plain, int* helped) {
    std::mt19937_64 random(7);
    std::normal_distribution<double> noise(0, c.noise);
    std::uniform_real_distribution<double> turn(0, 2 * kPi);
    std::bernoulli_distribution bit(0.5);
    std::normal_distribution<double> move(0, c.move_s);
    const double nominal = 2 * kPi * 170 / 45.45;
    PhaseMemory memory;
    memory.forget(std::polar(1.0, nominal));
    double phase_m = 0, phase_s = 1;
    // One element of mark or space: its two sums; then each tone's phase
    // moves on to the next element.
    auto element = [&](bool mark, Complex* sm, Complex* ss) {
        *sm = Complex(noise(random), noise(random)) + (mark ? std::polar(1.0, phase_m) : 0.0);
        *ss = Complex(noise(random), noise(random)) + (mark ? 0.0 : std::polar(1.0, phase_s));
        if (c.random) {
            phase_m = turn(random), phase_s = turn(random);
            return;
        }
        phase_m += c.drift + (mark ? 0 : c.across);
        phase_s += c.drift - (mark ? c.across : 0);
    };
    *plain = *helped = 0;
    Complex sm, ss;
    for (int f = 0; f < frames; ++f) {
        element(true, &sm, &ss);
        const Complex mark_before = sm;
        element(false, &sm, &ss);
        memory.begin(mark_before, ss);
        for (int b = 0; b < 5; ++b) {
            const bool mark = bit(random);
            element(mark, &sm, &ss);
            double am = 0, as = 0;
            memory.amplitudes(sm, ss, 1, 1, &am, &as);
            *plain += (std::abs(sm) > std::abs(ss)) != mark;
            *helped += (am > as) != mark;
            memory.judged(am > as, am > as ? sm : ss);
            if (c.move_s > 0) {
                const double turn = 2 * kPi * c.offset_hz * move(random);
                phase_m += turn;
                phase_s += turn;
                if (c.told) memory.moved(std::polar(1.0, turn));
            }
        }
        // The stop element and some idle mark.
        for (int k = int(random() % 3); k >= 0; --k) element(true, &sm, &ss);
    }
}

class Callers : public ::testing::TestWithParam<Caller> {};

TEST_P(Callers, JudgingWithTheElementsBeforeIsNoWorse) {
    const Caller c = GetParam();
    int plain = 0, helped = 0;
    count_errors(c, 20000, &plain, &helped);
    if (c.noise < 0.05) {
        EXPECT_EQ(helped, 0);
    } else if (c.random) {
        EXPECT_LE(helped, plain * 1.05);
    } else {
        EXPECT_LT(helped, plain * 0.7) << plain << " judged alone";
    }
}

const double kNominal = 2 * kPi * 170 / 45.45;
const double kFortyFive = 2 * kPi * 45 / 45.45;

INSTANTIATE_TEST_SUITE_P(
    Keyings, Callers,
    ::testing::Values(Caller{"PhaseContinuous", 0, kNominal, false, 0.28},
                      Caller{"ThirtyHertzOff", 2 * kPi * 30 / 45.45, kNominal, false, 0.28},
                      Caller{"FiveFastClean", 2 * kPi * 30 / 45.45, kNominal / 1.05, false, 0.01},
                      Caller{"FreeRunningOscillators", 0.3, 0, false, 0.28},
                      Caller{"FreeRunningClean", 0.3, 0, false, 0.01},
                      Caller{"PhaseJumps", 0, 0, true, 0.28},
                      Caller{"FortyFiveOffTimingMoves", kFortyFive, kNominal, false, 0.28, 0.002,
                             45, true}),
    [](const ::testing::TestParamInfo<Caller>& info) { return std::string(info.param.name); });

// Untold, each move of the timing would turn the references away from the
// caller's phase; told, they turn with it.
TEST(PhaseMemory, FollowsTheTimingItIsToldOf) {
    Caller c{"", kFortyFive, kNominal, false, 0.28, 0.002, 45, false};
    int plain = 0, untold = 0, told = 0;
    count_errors(c, 20000, &plain, &untold);
    c.told = true;
    count_errors(c, 20000, &plain, &told);
    EXPECT_LT(told, untold * 0.5) << plain << " judged alone";
}

}  // namespace
