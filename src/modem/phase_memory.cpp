// The tones' references carried from element to element, and the turns
// learnt that carry them.
#include "modem/phase_memory.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

constexpr double kKeep = 0.6;        // an element's reference share in the next one's
constexpr double kFade = 0.9;        // an observed turn's share left after the next
constexpr double kExpected = 1e-30;  // the weight of the expected turn: none against one observed
constexpr double kEnough = 3;        // observations before the turns can be trusted fully
constexpr double kFaded = 0.3;      // an element's amplitude against the usual: judged alone below,
constexpr double kFading = 0.3;     // and with the references fully above this much more
constexpr double kNoTrust = 0.4;    // the turns' agreement at which the references count nothing,
constexpr double kFullTrust = 0.7;  // and at which they count fully

}  // namespace

void PhaseMemory::Turn::expect(Complex turn) {
    sum = kExpected * turn;
    weight = kExpected;
    count = 0;
}

void PhaseMemory::Turn::learn(Complex observed) {
    const double size = std::abs(observed);
    if (!(size > 0) || !std::isfinite(size)) return;
    sum = kFade * sum + observed;
    weight = kFade * weight + size;
    count = kFade * count + 1;
}

PhaseMemory::Complex PhaseMemory::Turn::unit() const {
    const double size = std::abs(sum);
    return size > 0 ? sum / size : Complex(1);
}

double PhaseMemory::Turn::agreement() const {
    return weight > 0 ? std::abs(sum) / weight * std::min(1.0, count / kEnough) : 0;
}

void PhaseMemory::forget(Complex turn) {
    drift_.expect(1);
    across_m_.expect(turn);
    across_s_.expect(std::conj(turn));
    begin(0, 0);
}

void PhaseMemory::begin(Complex mark_before, Complex start_space) {
    ref_m_ = ref_s_ = 0;
    last_ = before_last_ = -1;
    step(true, mark_before);
    step(false, start_space);
}

void PhaseMemory::amplitudes(Complex sm, Complex ss, double usual, double need, double* am,
                             double* as) const {
    // In a fade the phase turns fastest where the signal is weakest: an
    // element well below the usual level is judged more and more alone.
    const double below = usual > 0 ? std::max(std::abs(sm), std::abs(ss)) / usual : 1;
    const double weight =
        trust_ * std::clamp(need, 0.0, 1.0) * std::clamp((below - kFaded) / kFading, 0.0, 1.0);
    *am = std::abs(weight * ref_m_ + sm) - weight * std::abs(ref_m_);
    *as = std::abs(weight * ref_s_ + ss) - weight * std::abs(ref_s_);
}

void PhaseMemory::moved(Complex turn) {
    ref_m_ *= turn;
    ref_s_ *= turn;
    last_sum_ *= turn;
    before_last_sum_ *= turn;
}

void PhaseMemory::step(bool mark, Complex sum) {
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
