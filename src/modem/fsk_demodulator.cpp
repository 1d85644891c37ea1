// The FSK demodulator. The chain, per input sample and then per decimated
// sample:
//
// - Front end: bad samples become 0, a high-pass takes out any DC, the
//   signal is turned down by the centre of the two tones to a complex base
//   band and low-pass filtered and decimated to about 4 kHz, which leaves the
//   tones at +-shift/2 and room for the AFC on either side.
// - Correlators: each tone, moved by the AFC's offset, is summed over the
//   last bit; the two amplitudes are kept for the last few bits.
// - Decision: each element is judged over exactly its own bit time, each
//   tone's amplitude against half its own usual level (the automatic
//   threshold correction of RTTY demodulators), so that when one tone fades
//   and the other does not, the bits do not all turn towards the strong one.
//   The two levels follow a fade together at once, their difference more
//   slowly, so that steady noise hardly moves the threshold. A data
//   element's amplitudes are measured together with the phases of the
//   frame's elements before it (phase_memory): a caller's phase runs on
//   from element to element, so their sums, turned to where this element
//   lies, take much of the noise out of its phase. When an edge moves the
//   frame, a caller off the nominal tones is met further on in phase, and
//   the frame's phases are turned with it.
// - Framing: a start edge scores the decision over the bit before it less
//   that over the bit after it. After each frame the next start is sought
//   from half-way into the shortest stop element (one element) on, so every
//   stop length and any idle mark between characters is framed. In a
//   continuous run the frames are as long as the caller's own stop length
//   makes them: the run's frame length, learnt from start to start of
//   frames found on their edges that fit it, predicts the next start, which
//   is looked for there first (and, with no clear mark there, kept through
//   a fade). While the caller is lost in a deep fade the run's timing is
//   kept and the next start looked for where the run puts it, so that the
//   frames do not lock onto a data edge when the signal comes back; after a
//   pause (a clear mark) the edge is searched for afresh. Every change
//   between two judged elements is measured again sample by sample, each
//   tone weighed with its own energy; it moves the frame and, on a clear
//   signal, the caller's bit, so the timing follows a caller whose clock is
//   a few per cent off and stays put when only one tone fades. The
//   judged frame goes out after a fixed delay of a little over one bit.
// - AFC: a row of narrow frequency bins on either side of each tone, smoothed
//   over a fraction of a second, gives the offset at which the pair of tones
//   holds the most energy; it catches a caller up to kAfcRange off. Once the
//   squelch is open, the phase that a tone turns from one judged element to
//   the next like it keeps the offset to within a hertz or so.
// - Squelch: opens while the best pair of bins, with power on its mark,
//   stands well above the noise in the bins around it, that is while a
//   caller's tones are there. Noise (also through a narrow filter), silence,
//   DC and hum give no such pair, a comb of hum harmonics gives several, and
//   a station further off gives a lone tone. Whether the caller is still
//   there is judged against the noise, never against the caller's own
//   recent level: once it has fallen into the noise no new frame starts,
//   and the squelch holds, the line at mark, for kHangSeconds, as long as a
//   deep fade lasts, before it shuts. A frame that starts after the caller
//   has been missing for a while, its start element no louder than the
//   noise, is judged but not sent: after the carrier has gone it would only
//   be noise framed as a character.
#include "modem/fsk_demodulator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTargetRate = 4000;  // decimated sample rate, about
constexpr double kMinBaud = 20, kMaxBaud = 300;
constexpr double kDcHz = 10;  // corner of the DC high-pass
constexpr double kStopbandDb = 60;

// Framing and timing, in bits.
constexpr double kEdgeReach = 0.25;  // how far a measured edge may lie from where it was looked for
constexpr double kEdgeGain = 0.4;    // weight of each measured edge inside a frame
constexpr double kPeriodGain = 0.05;   // of each edge's error per bit, taken into the caller's bit
constexpr double kNoisyTypical = 0.5;  // the usual decision size below which edges teach nothing
constexpr double kPeriodRange = 0.08;  // the most the caller's bit may differ from nominal
constexpr double kPauseMark = 0.5;     // a decision this far below 0 is a clear space
constexpr double kRunBreak = 0.9;      // in a run, a stop element this far below 0 is a break
constexpr double kStartScore = 1.0;    // a start edge's score (mark before, space after), at least
constexpr double kTrackBits = 0.5;     // how far past that the search seeks the edge's best place
constexpr double kFirstStop = 0.5;     // the start edge is sought from this far into the stop
constexpr double kLevelGain = 0.7;     // a judged element's share in its tone's usual level
constexpr double kLevelPull = 0.5;     // and the other tone's pull towards that level
constexpr double kApartGain = 0.3;     // a judged element's share in the levels' difference
constexpr double kShortestRun = 6.6;   // bits from start to start in a run: one stop element,
constexpr double kLongestRun = 9.5;    // and with the caller fast, up to 2 stop and a pause
constexpr double kNewRunMax = 8.3;     // bits from start to start that may begin a run: 2 stop
constexpr double kRunGain = 0.25;      // a frame's share in the run's frame length
constexpr double kBeforeRun = 0.4;     // bits before the predicted start the search may place it
constexpr double kAfterRun = 0.2;      // and after it
constexpr double kRunScore = 0.5;      // the least score of a start there against a decision's size
constexpr double kRunReach = 0.3;      // bits within which the edge measured and the prediction
constexpr double kRunWeight = 0.5;     // are blended, with this weight on the prediction
// On a noisy line, the most score where the run puts the start (against a
// decision's size) that lets an edge found away from it stand.
constexpr double kFarPrefer = 0.4;
constexpr double kTypicalGain = 0.05;  // a judged element's share in the usual size of a decision
constexpr double kClearAlone = 0.6;    // a decision on one element alone this clear stands
constexpr double kClearTypical =
    0.78;  // the usual decision size from which elements are judged alone
constexpr double kNeedTypical = 0.65;  // and up to which with the frame's phases fully

// AFC and squelch.
constexpr double kAfcRange = 60;     // Hz either way
constexpr double kAfcMargin = 20;    // Hz of bins beyond the range, and a bit rate's worth more
constexpr double kMarginBaud = 150;  // the most bit rate that widens the bins
constexpr double kAfcBinHz = 2.5;
constexpr double kAfcBlock = 0.08;  // seconds the bins are summed over
constexpr double kAfcSmooth = 0.3;  // seconds
constexpr double kAfcHome = 5;      // seconds to drift back to nominal while closed
constexpr double kFineGain = 0.3;   // of each frame's measured frequency error
constexpr double kReacquireHz = 10;
constexpr int kReacquireBlocks = 3;
constexpr int kWarmupBlocks = 5;
constexpr double kOpenRatio = 4.6;  // the best pair of bins against a pair of noise
constexpr double kCloseRatio = 3.0;
constexpr double kNoiseReachHz = 100;  // the bins either side of a tone that tell its noise
constexpr double kSeparateHz = 15;     // pairs further apart than this, or than
constexpr double kSeparateBits = 0.6;  // this share of the bit rate, are different signals
constexpr double kMarkShare = 0.2;     // the least share of the best pair's power on its mark
constexpr double kSecondPair = 0.5;    // the most a second pair may hold against the best to open
constexpr double kPresentRatio = 1.6;  // the caller's bins in one block against the noise in them
constexpr int kGapBlocks = 6;          // blocks without the caller after which no frame starts
constexpr double kHangSeconds = 2.2;   // without the caller before the squelch shuts
constexpr int kMuteBlocks = 4;         // blocks without the caller after which a frame may be
constexpr double kMuteFloor = 1.2;     // kept back, its start element below this much noise
constexpr double kFloorRise = 3;       // dB a second the noise floor may rise (it falls at once)
constexpr double kFloorAmplitude = 1e-5;  // a tone weaker than this (-100 dBFS) counts as silence

double bessel_i0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < 1e-12 * sum) break;
    }
    return sum;
}

// A Kaiser-window low-pass with its transition band centred on cutoff.
std::vector<float> low_pass(double rate, double cutoff, double transition) {
    const double beta = 0.1102 * (kStopbandDb - 8.7);
    int n = int(std::ceil((kStopbandDb - 8) / (2.285 * 2 * kPi * transition / rate))) + 1;
    n |= 1;
    std::vector<float> taps(static_cast<size_t>(n));
    const double fc = cutoff / rate;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const double m = i - (n - 1) / 2.0;
        const double sinc = m == 0 ? 2 * fc : std::sin(2 * kPi * fc * m) / (kPi * m);
        const double r = n > 1 ? 2.0 * i / (n - 1) - 1 : 0;
        const double w = bessel_i0(beta * std::sqrt(std::max(0.0, 1 - r * r))) / bessel_i0(beta);
        taps[size_t(i)] = float(sinc * w);
        sum += sinc * w;
    }
    for (auto& t : taps) t = float(t / sum);
    return taps;
}

FskParams sane(FskParams p) {
    if (!(p.sample_rate >= 4000 && p.sample_rate <= 400000)) p.sample_rate = 48000;
    p.baud = std::isfinite(p.baud) ? std::clamp(p.baud, kMinBaud, kMaxBaud) : 45.45;
    return p;
}

uint64_t ring_size(double rate) {
    uint64_t size = 1;
    while (size < uint64_t(4 * (rate / kMinBaud + 2))) size <<= 1;
    return size;
}

}  // namespace

void FskDemodulator::SlidingSum::set_length(int length) {
    length_ = std::clamp(length, 1, int(values_.size()));
    std::fill(values_.begin(), values_.end(), std::complex<float>(0));
    pos_ = 0;
    sum_ = 0;
}

FskDemodulator::Complex FskDemodulator::SlidingSum::push(Complex v) {
    const std::complex<float> stored(v);
    sum_ += Complex(stored) - Complex(values_[size_t(pos_)]);
    values_[size_t(pos_)] = stored;
    if (++pos_ == length_) {
        // Summing afresh once a round keeps rounding errors from piling up,
        // so that silence after a loud signal sums to exactly zero.
        pos_ = 0;
        Complex s = 0;
        for (int i = 0; i < length_; ++i) s += Complex(values_[size_t(i)]);
        sum_ = s;
    }
    return sum_;
}

FskDemodulator::FskDemodulator(const FskParams& p)
    : params_(sane(p)),
      center_hz_((params_.mark_hz + params_.space_hz) / 2),
      decimation_(std::max(1, int(std::lround(params_.sample_rate / kTargetRate)))),
      rate_(params_.sample_rate / decimation_),
      dc_pole_(std::exp(-2 * kPi * kDcHz / params_.sample_rate)),
      lo_step_(std::polar(1.0, -2 * kPi * center_hz_ / params_.sample_rate)),
      mark_(int(rate_ / kMinBaud) + 2),
      space_(int(rate_ / kMinBaud) + 2),
      amp_m_(ring_size(rate_)),
      amp_s_(ring_size(rate_)),
      turned_m_(ring_size(rate_)),
      turned_s_(ring_size(rate_)),
      afc_turn_(ring_size(rate_)),
      ring_mask_(ring_size(rate_) - 1) {
    // The band that must reach the correlators and the AFC bins unharmed;
    // whatever aliases into it from beyond rate_ - edge is filtered out.
    const double edge = std::abs(params_.space_hz - params_.mark_hz) / 2 + kAfcRange + kAfcMargin +
                        kMarginBaud + 50;
    taps_ = low_pass(params_.sample_rate, rate_ / 2, std::max(rate_ - 2 * edge, 0.05 * rate_));
    hist_i_.assign(2 * taps_.size(), 0.0f);
    hist_q_.assign(2 * taps_.size(), 0.0f);
    group_delay_ = int(taps_.size() - 1) / 2;

    const size_t most_bins =
        2 * (2 * size_t(std::lround((kAfcRange + kAfcMargin + kMarginBaud) / kAfcBinHz)) + 1);
    bin_acc_.assign(most_bins, 0);
    bin_phasor_.assign(most_bins, 1);
    bin_step_.assign(most_bins, 1);
    smoothed_.assign(most_bins, 0);
    block_power_.assign(most_bins, 0);
    block_len_ = std::max(1, int(std::lround(kAfcBlock * rate_)));
    smooth_ = 1 - std::exp(-kAfcBlock / kAfcSmooth);
    home_ = 1 - std::exp(-kAfcBlock / kAfcHome);
    const double floor_sum = kFloorAmplitude / 2 * block_len_;
    floor_ = floor_sum * floor_sum;

    set_tones();
    set_baud(params_.baud);
}

void FskDemodulator::set_baud(double baud) {
    params_.baud = std::isfinite(baud) ? std::clamp(baud, kMinBaud, kMaxBaud) : params_.baud;
    bit_exact_ = rate_ / params_.baud;
    bit_len_ = std::max(2, int(std::lround(bit_exact_)));
    mark_.bit.set_length(bit_len_);
    space_.bit.set_length(bit_len_);
    std::fill(amp_m_.begin(), amp_m_.end(), 0.0f);
    std::fill(amp_s_.begin(), amp_s_.end(), 0.0f);
    reset_framing();
    set_bins();
    // A start is judged once its start element is in, and may then lie up
    // to kEdgeReach earlier than where it was looked for.
    delay_ = group_delay_ +
             (int64_t(bit_len_) + int64_t(std::ceil(kEdgeReach * bit_len_)) + 3) * decimation_;
}

void FskDemodulator::reset_framing() {
    in_frame_ = false;
    muted_ = false;
    stop_due_ = false;
    holding_space_ = false;
    tracking_ = false;
    predicted_ = false;
    coasting_ = false;
    pending_edge_ = -1;
    earliest_ = double(index_ + uint64_t(bit_len_));
    next_idle_ = index_;
    forget_caller();
}

void FskDemodulator::forget_caller() {
    run_len_ = 0;
    misfit_ = 0;
    period_ = bit_exact_;
    level_m_ = level_s_ = 0;
    typical_ = 1;
    phases_.forget(
        std::polar(1.0, 2 * kPi * (params_.space_hz - params_.mark_hz) * bit_exact_ / rate_));
}

void FskDemodulator::set_tones() {
    afc_step_ = std::polar(1.0, -2 * kPi * afc_hz_ / rate_);
    mark_.step = std::polar(1.0, -2 * kPi * (params_.mark_hz - center_hz_ + afc_hz_) / rate_);
    space_.step = std::polar(1.0, -2 * kPi * (params_.space_hz - center_hz_ + afc_hz_) / rate_);
}

void FskDemodulator::process(const float* in, size_t n, uint8_t* levels) {
    const int taps = int(taps_.size());
    for (size_t i = 0; i < n; ++i) {
        double x = in[i];
        x = std::isfinite(x) ? std::clamp(x, -1e4, 1e4) : 0.0;
        double y = x - dc_in_ + dc_pole_ * dc_out_;
        if (std::abs(y) < 1e-30) y = 0;
        dc_in_ = x;
        dc_out_ = y;
        const Complex v = y * lo_;
        lo_ *= lo_step_;
        hist_i_[size_t(hist_pos_)] = hist_i_[size_t(hist_pos_ + taps)] = float(v.real());
        hist_q_[size_t(hist_pos_)] = hist_q_[size_t(hist_pos_ + taps)] = float(v.imag());
        if (++hist_pos_ == taps) hist_pos_ = 0;
        if (++phase_ == decimation_) {
            phase_ = 0;
            lo_ /= std::abs(lo_);
            const float* hi = &hist_i_[size_t(hist_pos_)];
            const float* hq = &hist_q_[size_t(hist_pos_)];
            float si = 0, sq = 0;
            for (int k = 0; k < taps; ++k) {
                si += taps_[size_t(k)] * hi[k];
                sq += taps_[size_t(k)] * hq[k];
            }
            decimated(Complex(si, sq));
        }
        while (q_head_ != q_tail_ && queue_[q_head_ % kQueue].at <= sample_) {
            level_ = queue_[q_head_ % kQueue].level;
            ++q_head_;
        }
        levels[i] = open_ ? level_ : 0;
        ++sample_;
    }
}

void FskDemodulator::decimated(Complex z) {
    const Complex um = z * mark_.phasor, us = z * space_.phasor;
    mark_.phasor *= mark_.step;
    space_.phasor *= space_.step;
    const uint64_t i = index_++;
    afc_turn_[i & ring_mask_] = std::complex<float>(afc_phasor_);
    afc_phasor_ *= afc_step_;
    if ((i & 255) == 0) {
        mark_.phasor /= std::abs(mark_.phasor);
        space_.phasor /= std::abs(space_.phasor);
        afc_phasor_ /= std::abs(afc_phasor_);
    }
    amp_m_[i & ring_mask_] = float(std::abs(mark_.bit.push(um)));
    amp_s_[i & ring_mask_] = float(std::abs(space_.bit.push(us)));
    turned_m_[i & ring_mask_] = std::complex<float>(um);
    turned_s_[i & ring_mask_] = std::complex<float>(us);
    if (i >= uint64_t(3 * bit_len_)) frame_step(i);
    afc_step(z);
}

// Each tone's amplitude less half its usual level: the threshold between
// a tone present and a tone absent. With both levels alike this is the
// plain difference of the amplitudes; where one tone has faded, its
// absence no longer counts for the other. The scale is the usual level, or
// while that is not known yet the amplitudes themselves.
double FskDemodulator::decision(double end) const {
    const uint64_t k = uint64_t(std::llround(end)) & ring_mask_;
    return weigh(amp_m_[k], amp_s_[k]);
}

double FskDemodulator::weigh(double am, double as) const {
    const double scale = std::max(am + as, 0.5 * (level_m_ + level_s_));
    if (!(scale > 0)) return 0;
    return ((am - 0.5 * level_m_) - (as - 0.5 * level_s_)) / scale;
}

void FskDemodulator::learn_level(bool mark, double end) {
    const uint64_t k = uint64_t(std::llround(end)) & ring_mask_;
    double& own = mark ? level_m_ : level_s_;
    double& other = mark ? level_s_ : level_m_;
    const double amp = mark ? amp_m_[k] : amp_s_[k];
    const double difference = level_m_ - level_s_;
    const bool known = own > 0 && other > 0;
    own = own > 0 ? own + kLevelGain * (amp - own) : amp;
    other = other > 0 ? other + kLevelPull * (own - other) : own;
    if (!known) return;
    // Both levels follow a fade at once, their difference more slowly: in
    // steady noise each element's own noise, taken fully into the difference,
    // would move the threshold from element to element.
    const double common = (level_m_ + level_s_) / 2;
    const double apart = difference + kApartGain * (level_m_ - level_s_ - difference);
    level_m_ = std::max(common + apart / 2, 0.0);
    level_s_ = std::max(common - apart / 2, 0.0);
}

// The turn the frame's phases learnt from one element to the next like it
// tells the caller's offset only to within a bit rate: the AFC's estimate
// says which, and the turn, as far as it can be trusted, refines it (at
// high speeds the AFC's estimate wanders by several hertz).
double FskDemodulator::caller_hz() const {
    const double expected = 2 * kPi * afc_hz_ * period_ / rate_;
    const double rest = std::arg(phases_.drift() * std::polar(1.0, -expected));
    return afc_hz_ + phases_.drift_agreement() * rest * rate_ / (2 * kPi * period_);
}

FskDemodulator::Complex FskDemodulator::tone_sum(bool mark, uint64_t from, uint64_t to) const {
    const auto& turned = mark ? turned_m_ : turned_s_;
    Complex sum = 0;
    for (uint64_t k = from; k <= to; ++k) sum += Complex(turned[k & ring_mask_]);
    return sum;
}

FskDemodulator::Complex FskDemodulator::nominal_sum(bool mark, uint64_t end) const {
    const auto n = uint64_t(bit_len_);
    return tone_sum(mark, end - n + 1, end) *
           std::conj(Complex(afc_turn_[(end - (n - 1) / 2) & ring_mask_]));
}

// Where the change of tone near `edge` really lies (sign +1 from mark to
// space, -1 back): the bit before and the bit after give each tone's phase
// and level, and against those every sample near the edge votes for the
// tone before or after it. The edge is where the running sum of the votes
// peaks, the maximum-likelihood change point, good to a few samples where
// the energy over a whole bit is good to a tenth of a bit only. Returns the
// last decimated sample of the tone before.
double FskDemodulator::refine_edge(double edge, int sign) const {
    const auto e = uint64_t(std::llround(edge));
    const auto n = uint64_t(bit_len_);
    const auto reach = uint64_t(std::lround(kEdgeReach * bit_len_));
    const bool before_mark = sign > 0;
    const Complex before = std::conj(tone_sum(before_mark, e - n + 1, e));
    const Complex after = std::conj(tone_sum(!before_mark, e + 1, e + n));
    const auto& tb = before_mark ? turned_m_ : turned_s_;
    const auto& ta = before_mark ? turned_s_ : turned_m_;
    // Each sample's vote is the log-likelihood ratio of the two tones, each
    // with its own energy (from its usual level, steadier than one bit's
    // sum): without it, when one tone has faded and the other has not, the
    // strong tone's ripple in the other's correlator outvotes the faded one
    // and the edge wanders by a tenth of a bit or more.
    const double level_b = before_mark ? level_m_ : level_s_;
    const double level_a = before_mark ? level_s_ : level_m_;
    const double energy = (level_b * level_b - level_a * level_a) / double(n);
    double run = 0, best = 0;
    uint64_t best_at = e - reach - 1;
    for (uint64_t k = e - reach; k <= e + reach; ++k) {
        run += 2 * (Complex(tb[k & ring_mask_]) * before).real() -
               2 * (Complex(ta[k & ring_mask_]) * after).real() - energy;
        if (run > best) {
            best = run;
            best_at = k;
        }
    }
    return double(best_at);
}

void FskDemodulator::push_event(double start, uint8_t level) {
    if (muted_ || q_tail_ - q_head_ >= kQueue) return;
    const int64_t at =
        int64_t(std::llround(start * decimation_)) + decimation_ - 1 - group_delay_ + delay_;
    queue_[q_tail_ % kQueue] = {at, level};
    ++q_tail_;
}

void FskDemodulator::start_frame(double start, bool measured) {
    // Once the caller has been missing for a while, a start element no
    // louder than the noise is the noise's own (the search found the place
    // where it looked most like one): the frame is followed as any other,
    // but what it holds is not sent. The noise in a bit's sum is that of a
    // bin's block scaled to the bit's length.
    const double noise = std::sqrt(std::max(noise_, floor_) * bit_len_ / block_len_);
    const auto start_end = uint64_t(std::llround(std::min(start + period_, double(index_ - 1))));
    muted_ = quiet_blocks_ >= kMuteBlocks && amp_s_[start_end & ring_mask_] < kMuteFloor * noise;
    coasting_ = false;
    start_ = start;
    in_frame_ = true;
    bit_ = 1;
    bits_[0] = 0;
    pending_edge_ = -1;
    fine_acc_ = 0;
    push_event(start_, 0);
    // In a continuous run every frame is as long as the last: the caller's
    // own stop length, whatever that is. A frame that does not fit the run
    // (one found on a data edge after a fade) teaches it nothing; only two
    // in a row that agree with each other make a run.
    const double run = start - last_start_;
    last_start_ = start;
    if (!measured) return;
    if (run > kShortestRun * period_ && run < kLongestRun * period_) {
        auto alike = [&](double a, double b) { return std::abs(a - b) < kRunReach * period_; };
        if (run_len_ > 0 && alike(run, run_len_)) {
            run_len_ += kRunGain * (run - run_len_);
            misfit_ = 0;
        } else if (run < kNewRunMax * period_ && misfit_ > 0 && alike(run, misfit_)) {
            run_len_ = run;
            misfit_ = 0;
        } else {
            misfit_ = run;
        }
    }
}

void FskDemodulator::expect_start(double at) {
    predicted_ = true;
    predicted_at_ = at;
    earliest_ = std::max(earliest_, at - kBeforeRun * period_);
    window_end_ = at + kAfterRun * period_;
    tracking_ = false;
}

void FskDemodulator::frame_step(uint64_t i) {
    const double now = double(i);
    // An edge between two judged elements, once the bit after it is in: its
    // error moves the frame and, shared out over the bits since the start,
    // the caller's bit.
    if (pending_edge_ > 0) {
        const double edge = start_ + pending_edge_ * period_;
        if (now >= edge + bit_len_ + 1) {
            const double error = refine_edge(edge, bits_[pending_edge_ - 1] ? 1 : -1) - edge;
            start_ += kEdgeGain * error;
            phases_.moved(std::polar(1.0, 2 * kPi * caller_hz() * kEdgeGain * error / rate_));
            // Noisy edges would only make the caller's bit wander: its clock
            // is learnt from clear ones.
            const double clear =
                std::clamp((typical_ - kNoisyTypical) / (1 - kNoisyTypical), 0.0, 1.0);
            period_ = std::clamp(period_ + clear * clear * kPeriodGain * error / pending_edge_,
                                 bit_exact_ * (1 - kPeriodRange), bit_exact_ * (1 + kPeriodRange));
            pending_edge_ = -1;
        }
    }
    if (in_frame_) {
        const double end = start_ + (bit_ + 1) * period_;
        if (now < end) return;
        // The start element is wholly in only now: the refined start may
        // lie a little later than the search placed it.
        if (bit_ == 1) {
            const double start_end = start_ + period_;
            const auto e = uint64_t(std::llround(start_end));
            last_sum_ = tone_sum(false, e - uint64_t(bit_len_) + 1, e);
            learn_level(false, start_end);
            phases_.begin(nominal_sum(true, uint64_t(std::llround(start_))), nominal_sum(false, e));
        }
        const auto e = uint64_t(std::llround(end));
        const Complex nominal_m = nominal_sum(true, e), nominal_s = nominal_sum(false, e);
        double am = 0, as = 0;
        // On a clear line each element is judged alone: there the phase, which
        // a fade turns, would only mislead.
        const double need = (kClearTypical - typical_) / (kClearTypical - kNeedTypical);
        phases_.amplitudes(nominal_m, nominal_s, 0.5 * (level_m_ + level_s_), need, &am, &as);
        // A plain decision that is clear on its own stands.
        const double plain = decision(end);
        const double x = std::abs(plain) >= kClearAlone ? plain : weigh(am, as);
        const int mark = x > 0;
        bits_[bit_] = mark;
        learn_level(mark, end);
        // The usual size is that of the plain decisions, which the framing
        // weighs against it.
        typical_ += kTypicalGain * (std::abs(plain) - typical_);
        phases_.judged(mark, mark ? nominal_m : nominal_s);
        const Complex sum = tone_sum(mark, e - uint64_t(bit_len_) + 1, e);
        if (mark == bits_[bit_ - 1]) fine_acc_ += sum * std::conj(last_sum_);
        last_sum_ = sum;
        push_event(start_ + bit_ * period_, uint8_t(mark));
        if (mark != bits_[bit_ - 1] && pending_edge_ < 0) pending_edge_ = bit_;
        if (bit_ == 5) {
            in_frame_ = false;
            stop_due_ = true;
            // The frame's frequency error: the phase its tone turned from one
            // element to the next wherever two alike follow each other.
            if (open_ && std::abs(fine_acc_) > 0) {
                const double error = std::arg(fine_acc_) * rate_ / (2 * kPi * period_);
                afc_hz_ = std::clamp(afc_hz_ + kFineGain * error, -kAfcRange, kAfcRange);
                set_tones();
            }
        }
        ++bit_;
        return;
    }
    // The stop element: normally mark; a space there is a long space (a
    // break, or a caller keyed the wrong way round), which goes out as space
    // until the mark comes back.
    if (stop_due_) {
        const double end = start_ + 7 * period_;
        if (now < end) return;
        stop_due_ = false;
        // In a run the caller keys on: a stop element that leans towards
        // space is noise on its mark, and only a clear space is a break;
        // while the caller is lost in a fade, nothing is.
        const double pause = run_len_ > 0 ? kRunBreak : kPauseMark;
        if (decision(end) > -pause * typical_ || (run_len_ > 0 && quiet_blocks_ > 0)) {
            push_event(start_ + 6 * period_, 1);
            earliest_ = start_ + (6 + kFirstStop) * period_;
            if (run_len_ > 0) expect_start(start_ + run_len_);
        } else {
            holding_space_ = true;
        }
    }
    if (holding_space_) {
        if (decision(now - 1) < 0 && decision(now) >= 0) {
            const double edge = now - double(bit_len_ / 2);
            push_event(edge, 1);
            holding_space_ = false;
            earliest_ = edge + bit_len_;
        }
        return;
    }
    // Searching: the next start edge may come anywhere after the shortest
    // stop element. Its score is the decision over the bit before less that
    // over the bit after, 2 on a clean edge and falling off linearly within
    // a bit either side; the search takes the best place near where the
    // score first gets high and refines it once the start element is in.
    const uint64_t at = i - uint64_t(bit_len_);
    if (double(at) < earliest_) return;
    const double score = decision(double(at)) - decision(now);
    // Where the run predicts the start, the best place near it is taken
    // unless it shows no edge at all (the caller paused).
    if (predicted_) {
        if (!tracking_ || score > best_score_) {
            tracking_ = true;
            best_score_ = score;
            best_at_ = at;
        }
        if (double(at) < window_end_) return;
        predicted_ = tracking_ = false;
        // Once the caller fades, an edge away from the prediction is more
        // likely the noise's than a new start.
        const bool near = std::abs(double(best_at_) - predicted_at_) < kRunReach * period_;
        if (quiet_blocks_ < kGapBlocks && best_score_ >= kRunScore * typical_ &&
            (near || quiet_blocks_ == 0)) {
            // Near the prediction the edge is measured around the
            // prediction, and the two are blended. On a noisy line the best
            // place lies a third of a bit or more early now and then (the
            // score is taken over whole bits, and the stop element gives no
            // edge before it), and the measure there, reaching a quarter of
            // a bit, cannot come back: an edge away from the prediction
            // counts only where the prediction itself shows hardly one. On
            // a clear line it stands, as when the caller's run changes.
            const double noisy =
                std::clamp((kClearTypical - typical_) / (kClearTypical - kNeedTypical), 0.0, 1.0);
            const bool far = !near && decision(predicted_at_) - decision(predicted_at_ + bit_len_) <
                                          (2 - (2 - kFarPrefer) * noisy) * typical_;
            const double edge = refine_edge(far ? double(best_at_) : predicted_at_, 1);
            start_frame(std::abs(edge - predicted_at_) < kRunReach * period_
                            ? edge + kRunWeight * (predicted_at_ - edge)
                            : edge,
                        true);
        } else if (quiet_blocks_ < kGapBlocks &&
                   decision(predicted_at_ + period_) < kPauseMark * typical_) {
            // No edge, but no clear mark either: the caller goes on into a
            // fade (where the tones' usual levels lag behind and the edge
            // scores low), and the run keeps the frame where it was.
            start_frame(predicted_at_, false);
        } else if (quiet_blocks_ > 0 ||
                   (coasting_ && decision(predicted_at_) < kPauseMark * typical_)) {
            // The caller is lost in a fade: the run's timing is kept, and
            // the next start is looked for where it will come, not at the
            // first edge the noise or the caller's data make. Only a clear
            // mark on both sides of where the start should be (the idle
            // mark of a pause) ends the run once the caller is back.
            coasting_ = true;
            expect_start(predicted_at_ + run_len_);
        } else {
            earliest_ = window_end_;
        }
        return;
    }
    if (!tracking_) {
        // The idle mark keeps the mark's level up to date, once a bit.
        if (i >= next_idle_ && decision(now) > kPauseMark * typical_) {
            learn_level(true, now);
            typical_ += kTypicalGain * (decision(now) - typical_);
            next_idle_ = i + uint64_t(bit_len_);
        }
        if (score < kStartScore * typical_ || quiet_blocks_ >= kGapBlocks) return;
        tracking_ = true;
        best_score_ = score;
        best_at_ = at;
        track_end_ = at + uint64_t(std::lround(kTrackBits * bit_len_));
        return;
    }
    if (score > best_score_) {
        best_score_ = score;
        best_at_ = at;
    }
    if (at < track_end_) return;
    tracking_ = false;
    // Noise in a long mark may score as an edge; a start element is a
    // clear space.
    if (decision(double(best_at_ + uint64_t(bit_len_))) < -kPauseMark * typical_)
        start_frame(refine_edge(double(best_at_), 1), true);
}

void FskDemodulator::afc_step(Complex z) {
    for (size_t k = 0; k < size_t(2 * bins_); ++k) {
        bin_acc_[k] += z * bin_phasor_[k];
        bin_phasor_[k] *= bin_step_[k];
    }
    if (++block_pos_ < block_len_) return;
    block_pos_ = 0;
    afc_block();
}

void FskDemodulator::set_bins() {
    margin_hz_ = kAfcMargin + std::min(params_.baud, kMarginBaud);
    bins_ = 2 * int(std::lround((kAfcRange + margin_hz_) / kAfcBinHz)) + 1;
    for (int t = 0; t < 2; ++t) {
        const double tone = (t ? params_.space_hz : params_.mark_hz) - center_hz_;
        for (int k = 0; k < bins_; ++k)
            bin_step_[size_t(t * bins_ + k)] =
                std::polar(1.0, -2 * kPi * (tone + bin_hz(k)) / rate_);
    }
    std::fill(bin_acc_.begin(), bin_acc_.end(), Complex(0));
    std::fill(bin_phasor_.begin(), bin_phasor_.end(), Complex(1));
    std::fill(smoothed_.begin(), smoothed_.end(), 0.0);
    block_pos_ = 0;
    blocks_seen_ = 0;
}

double FskDemodulator::bin_hz(double k) const {
    return k * kAfcBinHz - (kAfcRange + margin_hz_);
}

// The power of the pair of bins k, or of pairs within `reach` bins of it.
double FskDemodulator::pair(const std::vector<double>& power, int k, int reach) const {
    double sum = 0;
    for (int j = std::max(0, k - reach); j <= std::min(bins_ - 1, k + reach); ++j)
        sum += power[size_t(j)] + power[size_t(bins_ + j)];
    return sum;
}

void FskDemodulator::afc_block() {
    const int used = 2 * bins_;
    // The caller's tones in this block, over as many bins as its keying
    // spreads them: measured against the noise, not against the caller's
    // own recent power, so that a fade is not taken for the caller gone.
    const int lock =
        std::clamp(int(std::lround((afc_hz_ + kAfcRange + margin_hz_) / kAfcBinHz)), 0, bins_ - 1);
    const int spread = int(std::lround(params_.baud / 2 / kAfcBinHz));
    for (int k = 0; k < used; ++k) block_power_[size_t(k)] = std::norm(bin_acc_[size_t(k)]);
    const double now_power = pair(block_power_, lock, spread);

    // The first blocks are averaged evenly, so that young bins are no
    // noisier than settled ones.
    const double weight = std::max(smooth_, 1.0 / (blocks_seen_ + 1));
    for (int k = 0; k < used; ++k) {
        bin_phasor_[size_t(k)] /= std::abs(bin_phasor_[size_t(k)]);
        double& s = smoothed_[size_t(k)];
        s += weight * (block_power_[size_t(k)] - s);
        if (s < 1e-300) s = 0;
        bin_acc_[size_t(k)] = 0;
    }
    ++blocks_seen_;

    // The best pair within the AFC's range.
    const int first = int(std::lround(margin_hz_ / kAfcBinHz)), last = bins_ - 1 - first;
    double best = -1;
    int at = first;
    for (int k = first; k <= last; ++k) {
        const double p = pair(smoothed_, k, 0);
        if (p > best) {
            best = p;
            at = k;
        }
    }
    // A second pair as strong somewhere else is no single caller: a comb of
    // hum harmonics, or several signals.
    double other = 0;
    const int apart =
        int(std::lround(std::max(kSeparateHz, kSeparateBits * params_.baud) / kAfcBinHz));
    for (int k = first; k <= last; ++k)
        if (std::abs(k - at) > apart) other = std::max(other, pair(smoothed_, k, 0));
    const bool single = other < kSecondPair * best;
    // A caller idles on mark and keys both tones; a lone tone where the
    // pair's space should be is a station further off, its mark caught in
    // the space's bins.
    const bool has_mark = smoothed_[size_t(at)] >= kMarkShare * best;
    // The noise: the median bin near each of the best pair's tones. Keying
    // fills only a few bins beside the tones, and a narrow filter in the
    // receiver, which leaves bins further out quieter, does not count.
    double noise = 0;
    const int reach = int(std::lround(kNoiseReachHz / kAfcBinHz));
    const int lo = std::max(0, at - reach), hi = std::min(bins_ - 1, at + reach), n = hi - lo + 1;
    for (int t = 0; t < 2; ++t) {
        const auto from = smoothed_.begin() + t * bins_;
        std::copy(from + lo, from + hi + 1, block_power_.begin());
        std::nth_element(block_power_.begin(), block_power_.begin() + n / 2,
                         block_power_.begin() + n);
        noise += 0.5 * block_power_[size_t(n / 2)];
    }
    // The floor for the frames is the lowest noise of late: in a fade the
    // caller's own keying, spread into the bins, falls with it.
    const double rise = std::pow(10.0, kFloorRise * kAfcBlock / 10);
    noise_ = noise_ > 0 ? std::min(noise, noise_ * rise) : noise;
    const double ratio = noise > floor_ ? best / (2 * noise) : 0;
    const double caller_noise = 2 * (2 * spread + 1) * std::max(noise, floor_);
    const bool present = now_power > kPresentRatio * caller_noise;

    double frac = 0;
    if (at > first && at < last) {
        const double before = pair(smoothed_, at - 1, 0), after = pair(smoothed_, at + 1, 0);
        const double curve = before - 2 * best + after;
        if (curve < 0) frac = std::clamp(0.5 * (before - after) / curve, -0.5, 0.5);
    }
    const double estimate = bin_hz(at + frac);

    // Young bins are noisier: they need more contrast to open.
    const bool warm = blocks_seen_ >= kWarmupBlocks;
    const double needed =
        kOpenRatio * std::pow(double(kWarmupBlocks) / std::min(blocks_seen_, kWarmupBlocks), 1.5);
    double afc = afc_hz_;
    if (!open_) {
        if (blocks_seen_ >= 2 && single && has_mark && ratio > needed) {
            open_ = true;
            quiet_blocks_ = 0;
            // What the framing learnt from the noise before is no guide, but
            // a frame it found on the caller's tones goes on.
            forget_caller();
            afc = estimate;
            far_blocks_ = 0;
        } else {
            afc -= home_ * afc;
        }
    } else if (!present || (warm && ratio < kCloseRatio)) {
        // A fade or the caller gone: no new frame starts after a few blocks,
        // and the squelch holds, the line at mark, for as long as a deep
        // fade lasts.
        if (++quiet_blocks_ >= int(std::lround(kHangSeconds / kAfcBlock))) {
            open_ = false;
            quiet_blocks_ = 0;
            q_head_ = q_tail_;
            level_ = 1;
            reset_framing();
        }
    } else {
        quiet_blocks_ = 0;
        // The caller moved further than the fine tracking follows.
        far_blocks_ = warm && std::abs(estimate - afc) > kReacquireHz ? far_blocks_ + 1 : 0;
        if (far_blocks_ >= kReacquireBlocks) {
            afc = estimate;
            far_blocks_ = 0;
        }
    }
    if (afc != afc_hz_) {
        afc_hz_ = afc;
        set_tones();
    }
}

}  // namespace platform
