// The tones' references carried from element to element, and the turns
// learnt that carry them.
#include "modem/phase_memory.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

constexpr double kKeep = 0.6;       // an element's reference share in the next one's
constexpr double kFade = 0.9;       // an observed turn's share left after the next
constexpr double kPrior = 0.25;     // the weight of the expected turn against one observed
constexpr double kEnough = 3;       // observations before the turns can be trusted fully
constexpr double kNoTrust = 0.4;    // the turns' agreement at which the references count nothing,
constexpr double kFullTrust = 0.7;  // and at which they count fully

}  // namespace

void PhaseMemory::Turn::learn(Complex observed) {
    const double size = std::abs(observed);
    if (!(size > 0) || !std::isfinite(size)) return;
    sum = kFade * sum + observed / size;
    weight = kFade * weight + 1;
}

PhaseMemory::Complex PhaseMemory::Turn::unit() const {
    const double size = std::abs(sum);
    return size > 0 ? sum / size : Complex(1);
}

double PhaseMemory::Turn::agreement() const {
    return std::abs(sum) / std::max(weight, kEnough);
}

void PhaseMemory::forget(Complex turn) {
    drift_ = {kPrior, kPrior};
    across_m_ = {kPrior * turn, kPrior};
    across_s_ = {kPrior * std::conj(turn), kPrior};
    begin(0, 0);
}

void PhaseMemory::begin(Complex mark_before, Complex start_space) {
    ref_m_ = ref_s_ = 0;
    last_ = before_last_ = -1;
    judged(true, mark_before);
    judged(false, start_space);
}

void PhaseMemory::amplitudes(Complex sm, Complex ss, double* am, double* as) const {
    *am = std::abs(trust_ * ref_m_ + sm) - trust_ * std::abs(ref_m_);
    *as = std::abs(trust_ * ref_s_ + ss) - trust_ * std::abs(ref_s_);
}

void PhaseMemory::judged(bool mark, Complex sum) {
    const int tone = mark ? 1 : 0;
    // The turns, from this element against the last like it when that was
    // the last but one or the last.
    if (last_ == tone)
        drift_.learn(sum * std::conj(last_sum_));
    else if (last_ >= 0 && before_last_ == tone)
        (mark ? across_m_ : across_s_).learn(sum * std::conj(before_last_sum_));
    before_last_ = last_;
    before_last_sum_ = last_sum_;
    last_ = tone;
    last_sum_ = sum;

    const Complex drift = drift_.unit();
    Complex& own = mark ? ref_m_ : ref_s_;
    Complex& other = mark ? ref_s_ : ref_m_;
    own = (kKeep * own + sum) * drift;
    other *= (mark ? across_s_ : across_m_).unit() * std::conj(drift);
    const double agreement =
        std::min({drift_.agreement(), across_m_.agreement(), across_s_.agreement()});
    trust_ = std::clamp((agreement - kNoTrust) / (kFullTrust - kNoTrust), 0.0, 1.0);
}

}  // namespace platform
