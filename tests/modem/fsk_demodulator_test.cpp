// The demodulator on synthetic RTTY: the regenerated levels follow the keyed
// elements exactly, a fixed delay later, at several rates, shifts and speeds
// (space below mark too); the squelch stays shut on noise, silence, DC, hum
// and bad samples and opens on a caller in time for the first character;
// the AFC finds a caller 40 Hz off; clipped and very quiet audio decode; a
// run that fades out into the noise is picked up again in its own frames.
#include "modem/fsk_demodulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "modem/afsk_modulator.h"

namespace {

using platform::AfskModulator;
using platform::FskDemodulator;
using platform::FskParams;

// A keyed signal and the level keyed for each of its samples (1 mark,
// 0 space); -1 where nothing is keyed.
struct Keyed {
    std::vector<float> audio;
    std::vector<int> level;
};

// Frames of start, five data bits (the code's first bit the most
// significant) and stop bits, stop_of(k) after the k-th code, after `lead`
// seconds of mark, with `tail` seconds of mark after them; `offset` moves
// both tones.
template <typename StopOf>
Keyed rtty_stops(const FskParams& p, const std::vector<int>& codes, double lead, double tail,
                 double offset, double amplitude, StopOf stop_of) {
    AfskModulator mod(p.sample_rate, p.mark_hz + offset, p.space_hz + offset, amplitude);
    Keyed k;
    double bits = 0;
    auto element = [&](bool keyed, int level, double length) {
        bits += length;
        const auto end = size_t(std::llround(bits * p.sample_rate / p.baud));
        const size_t n = end - k.audio.size();
        std::vector<float> buf(n);
        mod.render(keyed, level == 1, buf.data(), n);
        k.audio.insert(k.audio.end(), buf.begin(), buf.end());
        k.level.insert(k.level.end(), n, keyed ? level : -1);
    };
    element(true, 1, lead * p.baud);
    for (size_t c = 0; c < codes.size(); ++c) {
        element(true, 0, 1);
        for (int b = 4; b >= 0; --b) element(true, (codes[c] >> b) & 1, 1);
        element(true, 1, stop_of(c));
    }
    element(true, 1, tail * p.baud);
    element(false, 1, 0.1 * p.baud);
    return k;
}

// The same with `stop` stop bits after every code.
Keyed rtty(const FskParams& p, const std::vector<int>& codes, double lead = 0.6, double tail = 0.3,
           double offset = 0, double amplitude = 0.5, double stop = 1.5) {
    return rtty_stops(p, codes, lead, tail, offset, amplitude, [stop](size_t) { return stop; });
}

std::vector<uint8_t> demodulate(FskDemodulator& d, const std::vector<float>& audio) {
    std::vector<uint8_t> levels(audio.size());
    // In blocks of the size a sound card delivers.
    for (size_t i = 0; i < audio.size(); i += 480)
        d.process(audio.data() + i, std::min<size_t>(480, audio.size() - i), levels.data() + i);
    return levels;
}

void add_noise(std::vector<float>& audio, double sd, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, sd);
    for (auto& v : audio) v = float(v + noise(rng));
}

// The noise for an SNR in 3 kHz against a tone of amplitude `amplitude`.
double noise_sd(double snr_db, double amplitude, double rate) {
    return std::sqrt(amplitude * amplitude / 2 / std::pow(10, snr_db / 10) * (rate / 2) / 3000);
}

// The codes a receiver that samples the middle of each element at the
// nominal speed reads from the regenerated levels.
std::vector<int> read_codes(const std::vector<uint8_t>& out, const FskParams& p) {
    const double bit = p.sample_rate / p.baud;
    const auto at = [&](size_t start, double bits) { return out[start + size_t(bits * bit)]; };
    std::vector<int> codes;
    for (size_t i = 1; i + size_t(6 * bit) < out.size(); ++i) {
        if (out[i - 1] != 1 || out[i] != 0 || at(i, 0.5) != 0) continue;
        int code = 0;
        for (int b = 1; b <= 5; ++b) code = code * 2 + at(i, b + 0.5);
        codes.push_back(code);
        i += size_t(5.5 * bit);
    }
    return codes;
}

// Samples where the output differs from the keyed level `delay` earlier,
// from the first start element to the end of the tail; `slack` samples
// either side of a keyed change are let pass.
int mismatches(const Keyed& k, const std::vector<uint8_t>& out, int delay, int slack) {
    size_t first = 0;
    while (k.level[first] != 0) ++first;
    size_t last = k.level.size() - 1;
    while (k.level[last] != 1) --last;
    std::vector<bool> near(k.level.size(), false);
    for (size_t i = first; i <= last; ++i)
        if (k.level[i] != k.level[i - 1])
            for (size_t j = i - std::min<size_t>(i, size_t(slack));
                 j <= std::min(last, i + size_t(slack)); ++j)
                near[j] = true;
    int wrong = 0;
    for (size_t i = first; i <= last; ++i)
        if (!near[i] && out[i + size_t(delay)] != k.level[i]) ++wrong;
    return wrong;
}

const std::vector<int> kText = {10, 21, 10, 21, 31, 1, 16, 3, 24, 17, 14, 27, 2, 8, 29, 5, 30, 4};

struct Line {
    double rate, mark, space, baud;
};

class CleanTones : public ::testing::TestWithParam<Line> {};

TEST_P(CleanTones, TheKeyedElementsComeOutExactlyAFixedDelayLater) {
    const Line l = GetParam();
    FskParams p;
    p.sample_rate = l.rate;
    p.mark_hz = l.mark;
    p.space_hz = l.space;
    p.baud = l.baud;
    const Keyed k = rtty(p, kText);
    FskDemodulator d(p);
    const auto out = demodulate(d, k.audio);
    const int delay = d.delay_samples();
    EXPECT_GT(delay, 0);
    EXPECT_LT(delay, 1.5 * l.rate / l.baud);
    // Within a millisecond of each change, and exact everywhere else.
    EXPECT_EQ(mismatches(k, out, delay, int(l.rate / 1000)), 0);
}

INSTANTIATE_TEST_SUITE_P(RatesShiftsAndSpeeds, CleanTones,
                         ::testing::Values(Line{48000, 2125, 2295, 45.45},  // the usual line
                                           Line{44100, 2125, 1955, 45.45},  // space below mark
                                           Line{8000, 1275, 1445, 50},
                                           Line{96000, 2125, 2210, 45.45},  // 85 Hz
                                           Line{22050, 1500, 2500, 100},    // 1000 Hz
                                           Line{11025, 1700, 1530, 75}));

TEST(FskDemodulator, DelayIsUnderThirtyMillisecondsAtTheSlowestSpeed) {
    FskParams p;
    FskDemodulator d(p);
    EXPECT_LT(d.delay_samples(), 0.030 * p.sample_rate);
}

// Inputs that hold no RTTY caller, for 4 s each.
struct Quiet {
    const char* name;
    float (*sample)(size_t i, std::mt19937& rng);
};

class NoCaller : public ::testing::TestWithParam<Quiet> {};

TEST_P(NoCaller, KeepsTheSquelchShutAndTheLevelAtZero) {
    FskParams p;
    FskDemodulator d(p);
    std::mt19937 rng(7);
    std::vector<float> audio(size_t(4 * p.sample_rate));
    for (size_t i = 0; i < audio.size(); ++i) audio[i] = GetParam().sample(i, rng);
    const auto out = demodulate(d, audio);
    size_t ones = 0;
    for (uint8_t v : out) ones += v;
    EXPECT_EQ(ones, 0u);
    EXPECT_FALSE(d.squelch_open());
    EXPECT_LT(std::abs(d.offset_hz()), 5.0);
}

float white(size_t, std::mt19937& rng) {
    return float(std::normal_distribution<double>(0, 0.3)(rng));
}
float clipped_noise(size_t, std::mt19937& rng) {
    return std::normal_distribution<double>(0, 1)(rng) > 0 ? 1.0f : -1.0f;
}
float silence(size_t, std::mt19937&) {
    return 0.0f;
}
float dc(size_t, std::mt19937&) {
    return 0.7f;
}
float hum(size_t i, std::mt19937&) {
    return float(0.8 * std::sin(2 * M_PI * 50 * double(i) / 48000));
}
float square_hum(size_t i, std::mt19937&) {
    return std::sin(2 * M_PI * 60 * double(i) / 48000) > 0 ? 0.9f : -0.9f;
}
float not_numbers(size_t i, std::mt19937&) {
    return i % 3 == 0 ? NAN : (i % 3 == 1 ? INFINITY : -INFINITY);
}

INSTANTIATE_TEST_SUITE_P(Inputs, NoCaller,
                         ::testing::Values(Quiet{"noise", white},
                                           Quiet{"clipped_noise", clipped_noise},
                                           Quiet{"silence", silence}, Quiet{"dc", dc},
                                           Quiet{"hum", hum}, Quiet{"square_hum", square_hum},
                                           Quiet{"not_numbers", not_numbers}),
                         [](const auto& info) { return std::string(info.param.name); });

// Noise, then a caller who idles at mark for half a second before the first
// character, then noise again.
class CallerInNoise : public ::testing::Test {
  protected:
    void run(double offset, double snr_db, double amplitude = 0.5, double noise_after = 1) {
        const Keyed call = rtty(p_, kText, 0.5, 0.2, offset, amplitude);
        before_ = size_t(1.5 * p_.sample_rate);
        k_.level.assign(before_, -1);
        k_.audio.assign(before_, 0.0f);
        k_.audio.insert(k_.audio.end(), call.audio.begin(), call.audio.end());
        k_.level.insert(k_.level.end(), call.level.begin(), call.level.end());
        after_ = k_.audio.size();
        k_.audio.resize(after_ + size_t(noise_after * p_.sample_rate), 0.0f);
        k_.level.resize(k_.audio.size(), -1);
        add_noise(k_.audio, noise_sd(snr_db, amplitude, p_.sample_rate), 11);
        FskDemodulator d(p_);
        out_.assign(k_.audio.size(), 0);
        opened_ = closed_ = 0;
        for (size_t i = 0; i < k_.audio.size(); i += 48) {
            const size_t n = std::min<size_t>(48, k_.audio.size() - i);
            d.process(k_.audio.data() + i, n, out_.data() + i);
            if (!opened_ && d.squelch_open()) opened_ = i + n;
            if (i < after_) offset_ = d.offset_hz();
            if (i >= after_ && !closed_ && !d.squelch_open()) closed_ = i + n;
        }
        delay_ = d.delay_samples();
    }
    double seconds(size_t samples) const { return double(samples) / p_.sample_rate; }
    // In noise the regenerated changes move a little with the timing: a
    // quarter of a bit either side of each is let pass, less than any
    // wrongly judged element would cost.
    int wrong() const { return mismatches(k_, out_, delay_, int(p_.sample_rate / p_.baud / 4)); }

    FskParams p_;
    Keyed k_;
    std::vector<uint8_t> out_;
    size_t before_ = 0, after_ = 0, opened_ = 0, closed_ = 0;
    double offset_ = 0;
    int delay_ = 0;
};

// The squelch holds through as long a fade as HF brings, but the noise after
// the caller makes no characters: the line stays at mark until it shuts.
TEST_F(CallerInNoise, OpensOnTheIdleMarkAndAfterTheCallerHoldsMarkUntilItCloses) {
    run(0, 0, 0.5, 3.5);
    ASSERT_GT(opened_, before_);  // not on the noise before
    EXPECT_LT(seconds(opened_ - before_), 0.3);
    ASSERT_GT(closed_, after_);
    EXPECT_GT(seconds(closed_ - after_), 2.0);
    EXPECT_LT(seconds(closed_ - after_), 2.7);
    EXPECT_EQ(wrong(), 0);
    for (size_t i = after_ + size_t(delay_); i < closed_ - 48; ++i) ASSERT_EQ(out_[i], 1) << i;
    for (size_t i = closed_; i < out_.size(); ++i) ASSERT_EQ(out_[i], 0) << i;
}

TEST_F(CallerInNoise, FindsACallerFortyHertzOff) {
    run(40, 3);
    EXPECT_NEAR(offset_, 40, 2);
    EXPECT_EQ(wrong(), 0);
}

TEST_F(CallerInNoise, DecodesAQuietCallerAtMinusSixtyDecibels) {
    run(-25, 10, 0.001);
    EXPECT_EQ(wrong(), 0);
}

TEST(FskDemodulator, DecodesHardClippedAudio) {
    FskParams p;
    Keyed k = rtty(p, kText);
    add_noise(k.audio, 0.05, 3);
    for (auto& v : k.audio) v = v > 0 ? 1.0f : -1.0f;
    FskDemodulator d(p);
    const auto out = demodulate(d, k.audio);
    EXPECT_EQ(mismatches(k, out, d.delay_samples(), int(p.sample_rate / 1000)), 0);
}

TEST(FskDemodulator, BadSamplesAmongGoodOnesDoNotSpoilTheFilters) {
    FskParams p;
    Keyed k = rtty(p, kText);
    for (size_t i = 0; i < k.audio.size(); i += 997) k.audio[i] = i % 2 ? NAN : INFINITY;
    FskDemodulator d(p);
    const auto out = demodulate(d, k.audio);
    EXPECT_EQ(mismatches(k, out, d.delay_samples(), int(p.sample_rate / 1000)), 0);
}

TEST(FskDemodulator, FollowsANewSpeedAndKeepsTheSquelchOpen) {
    FskParams p;
    FskDemodulator d(p);
    const Keyed slow = rtty(p, kText, 0.6, 0.3);
    std::vector<float> audio(slow.audio.begin(), slow.audio.end() - size_t(0.1 * p.sample_rate));
    std::vector<uint8_t> out(audio.size());
    d.process(audio.data(), audio.size(), out.data());
    ASSERT_TRUE(d.squelch_open());
    FskParams fast = p;
    fast.baud = 100;
    d.set_baud(fast.baud);
    EXPECT_TRUE(d.squelch_open());
    const Keyed k = rtty(fast, kText, 0.2, 0.3);
    const auto fast_out = demodulate(d, k.audio);
    EXPECT_EQ(mismatches(k, fast_out, d.delay_samples(), int(p.sample_rate / 1000)), 0);
}

// A long space (a break) from the idle mark, and straight after the stop
// element of a run of characters, where a stop element a little towards
// space is still taken for mark.
class LongSpace : public ::testing::TestWithParam<bool> {};

TEST_P(LongSpace, StaysSpaceAndTheCharactersBeforeItComeThrough) {
    const bool after_run = GetParam();
    FskParams p;
    AfskModulator mod(p.sample_rate, p.mark_hz, p.space_hz);
    std::vector<float> audio;
    auto part = [&](bool mark, double seconds) {
        std::vector<float> buf(size_t(std::llround(seconds * p.sample_rate)));
        mod.render(true, mark, buf.data(), buf.size());
        audio.insert(audio.end(), buf.begin(), buf.end());
    };
    part(true, 0.6);
    if (after_run) {
        for (int code : kText) {
            part(false, 1 / p.baud);
            for (int b = 4; b >= 0; --b) part((code >> b) & 1, 1 / p.baud);
            part(true, 1.5 / p.baud);
        }
    }
    const double space = double(audio.size()) / p.sample_rate;
    part(false, 0.5);
    part(true, 0.4);
    FskDemodulator d(p);
    const auto out = demodulate(d, audio);
    const auto at = [&](double seconds) {
        return out[size_t(seconds * p.sample_rate) + size_t(d.delay_samples())];
    };
    EXPECT_EQ(at(space - (after_run ? 0.01 : 0.05)), 1);  // the stop element, or the idle mark
    for (double t = space + 0.01; t < space + 0.49; t += 0.01) EXPECT_EQ(at(t), 0) << t;
    EXPECT_EQ(at(space + 0.55), 1);
    if (after_run) {
        const std::vector<int> codes = read_codes(out, p);
        ASSERT_GE(codes.size(), kText.size());
        EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + long(kText.size())), kText);
    }
}

INSTANTIATE_TEST_SUITE_P(FskDemodulator, LongSpace, ::testing::Bool());

// Every code, then the usual text.
std::vector<int> every_code() {
    std::vector<int> codes;
    for (int c = 0; c < 32; ++c) codes.push_back((c * 13 + 5) % 32);
    codes.insert(codes.end(), kText.begin(), kText.end());
    return codes;
}

// A caller at `baud`, sending `stop` stop elements (more than 2: idle mark
// between the characters) with a clock `clock` off (0.05: 5 % fast).
struct Caller {
    double baud, stop, clock;
};

class AnyCaller : public ::testing::TestWithParam<Caller> {};

TEST_P(AnyCaller, EveryCharacterComesThrough) {
    const Caller c = GetParam();
    FskParams p;
    p.baud = c.baud;
    FskParams sent = p;
    sent.baud = c.baud * (1 + c.clock);
    const Keyed k = rtty(sent, every_code(), 0.6, 0.3, 0, 0.5, c.stop);
    FskDemodulator d(p);
    EXPECT_EQ(read_codes(demodulate(d, k.audio), p), every_code());
}

std::vector<Caller> stops_and_speeds() {
    std::vector<Caller> callers;
    for (double baud : {45.45, 50.0, 75.0, 100.0})
        for (double stop : {1.0, 1.25, 1.5, 1.75, 2.0, 4.0}) callers.push_back({baud, stop, 0});
    return callers;
}

std::vector<Caller> clocks_and_speeds() {
    std::vector<Caller> callers;
    for (double baud : {45.45, 50.0, 75.0, 100.0})
        for (double clock : {-0.05, -0.03, 0.03, 0.05})
            for (double stop : {1.0, 1.5, 2.0}) callers.push_back({baud, stop, clock});
    return callers;
}

std::string caller_name(const ::testing::TestParamInfo<Caller>& info) {
    const auto tenths = [](double v) { return std::to_string(int(std::lround(v * 100))); };
    const Caller& c = info.param;
    return "baud" + tenths(c.baud) + "_stop" + tenths(c.stop) + (c.clock < 0 ? "_slow" : "_fast") +
           tenths(std::abs(c.clock));
}

INSTANTIATE_TEST_SUITE_P(StopLengths, AnyCaller, ::testing::ValuesIn(stops_and_speeds()),
                         caller_name);
INSTANTIATE_TEST_SUITE_P(ClockErrors, AnyCaller, ::testing::ValuesIn(clocks_and_speeds()),
                         caller_name);

// A caller whose run changes its frame length half-way: after 47 characters
// with `before` stop elements it sends `after` (the next start comes
// earlier or later than the run puts it), on a clean line and in some noise.
struct RunChange {
    double baud, before, after, snr;
};

class ChangingRun : public ::testing::TestWithParam<RunChange> {};

TEST_P(ChangingRun, EveryCharacterComesThrough) {
    const RunChange c = GetParam();
    FskParams p;
    p.baud = c.baud;
    std::vector<int> sent = every_code();
    sent.insert(sent.end(), sent.begin(), sent.end());
    const size_t half = sent.size() / 2;
    Keyed k = rtty_stops(p, sent, 0.6, 0.3, 0, 0.5,
                         [&](size_t i) { return i + 1 < half ? c.before : c.after; });
    if (std::isfinite(c.snr)) add_noise(k.audio, noise_sd(c.snr, 0.5, p.sample_rate), 3);
    FskDemodulator d(p);
    EXPECT_EQ(read_codes(demodulate(d, k.audio), p), sent);
}

INSTANTIATE_TEST_SUITE_P(
    FskDemodulator, ChangingRun, ::testing::ValuesIn([] {
        std::vector<RunChange> changes;
        for (double baud : {45.45, 50.0, 100.0})
            for (double snr : {double(INFINITY), 6.0})
                for (auto [before, after] :
                     {std::pair{1.5, 1.0}, {1.75, 1.25}, {1.5, 1.25}, {1.0, 1.5}, {1.4, 1.0}})
                    changes.push_back({baud, before, after, snr});
        return changes;
    }()),
    [](const auto& info) {
        const auto hundredths = [](double v) { return std::to_string(int(std::lround(v * 100))); };
        const RunChange& c = info.param;
        return "baud" + hundredths(c.baud) + "_stop" + hundredths(c.before) + "_to" +
               hundredths(c.after) + (std::isfinite(c.snr) ? "_noisy" : "_clean");
    });

// A continuous run that fades out into the noise for over half a second,
// the fade's end at `phase` of a frame after a start element: the caller's
// characters come through again from the first one that starts once the
// signal is back, none of them framed on a data edge.
class DeepFade : public ::testing::TestWithParam<double> {};

TEST_P(DeepFade, TheRunIsPickedUpAgainWhereTheCharactersCome) {
    FskParams p;
    std::vector<int> sent;
    for (int round = 0; round < 3; ++round)
        for (int code : every_code()) sent.push_back(code);
    const double lead = 0.6;
    Keyed k = rtty(p, sent, lead, 0.3);
    const double frame_s = 7.5 / p.baud;
    const double back_s = lead + (40 + GetParam()) * frame_s;  // the signal is back from here
    const double gone_s = back_s - 0.7;                        // and gone from here
    const double ramp_s = 0.1;
    for (size_t i = 0; i < k.audio.size(); ++i) {
        const double t = double(i) / p.sample_rate;
        const double down = std::clamp((t - (gone_s - ramp_s)) / ramp_s, 0.0, 1.0);
        const double up = std::clamp((t - back_s) / ramp_s, 0.0, 1.0);
        k.audio[i] *= float(1 - down + down * up);
    }
    add_noise(k.audio, noise_sd(6, 0.5, p.sample_rate), 11);
    FskDemodulator d(p);
    const auto got = read_codes(demodulate(d, k.audio), p);
    const auto after = long(sent.size()) - long(std::ceil((back_s + ramp_s - lead) / frame_s));
    ASSERT_GE(long(got.size()), after);
    EXPECT_TRUE(std::equal(sent.end() - after, sent.end(), got.end() - after));
    EXPECT_LE(got.size(), sent.size());
}

INSTANTIATE_TEST_SUITE_P(FskDemodulator, DeepFade, ::testing::Values(0.0, 0.2, 0.4, 0.6, 0.8));

// A run through a fade of 20 dB lasting 1.5 seconds, at `snr` before and
// after it: the squelch holds, and what comes after the fade comes through
// in its own frames, none of it kept back as noise.
class LongFade : public ::testing::TestWithParam<double> {};

TEST_P(LongFade, TheCharactersAfterItComeThrough) {
    FskParams p;
    std::vector<int> sent;
    for (int round = 0; round < 3; ++round)
        for (int code : every_code()) sent.push_back(code);
    const double lead = 0.6;
    Keyed k = rtty(p, sent, lead, 0.3);
    const double frame_s = 7.5 / p.baud;
    const double gone_s = lead + 30 * frame_s, back_s = gone_s + 1.5;
    for (size_t i = 0; i < k.audio.size(); ++i) {
        const double t = double(i) / p.sample_rate;
        if (t >= gone_s && t < back_s) k.audio[i] *= 0.1f;
    }
    add_noise(k.audio, noise_sd(GetParam(), 0.5, p.sample_rate), 11);
    FskDemodulator d(p);
    const auto got = read_codes(demodulate(d, k.audio), p);
    const auto after = long(sent.size()) - long(std::ceil((back_s - lead) / frame_s)) - 1;
    ASSERT_GE(long(got.size()), after);
    EXPECT_TRUE(std::equal(sent.end() - after, sent.end(), got.end() - after));
}

INSTANTIATE_TEST_SUITE_P(FskDemodulator, LongFade, ::testing::Values(10.0, 6.0));

// Ten minutes of noise, at a low rate to keep the test quick: at most one
// character.
TEST(FskDemodulator, TenMinutesOfNoiseMakeAtMostOneCharacter) {
    FskParams p;
    p.sample_rate = 8000;
    p.mark_hz = 1275;
    p.space_hz = 1445;
    FskDemodulator d(p);
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0, 0.3);
    std::vector<float> audio(size_t(60 * p.sample_rate));
    size_t characters = 0;
    for (int minute = 0; minute < 10; ++minute) {
        for (auto& v : audio) v = float(noise(rng));
        characters += read_codes(demodulate(d, audio), p).size();
    }
    EXPECT_LE(characters, 1u);
}

// Bad recordings of a caller: what it sent still comes through.
struct Spoilt {
    const char* name;
    void (*spoil)(std::vector<float>& audio, double rate);
};

class SpoiltCaller : public ::testing::TestWithParam<Spoilt> {};

TEST_P(SpoiltCaller, EveryCharacterComesThrough) {
    FskParams p;
    Keyed k = rtty(p, every_code());
    GetParam().spoil(k.audio, p.sample_rate);
    FskDemodulator d(p);
    EXPECT_EQ(read_codes(demodulate(d, k.audio), p), every_code());
}

void clipped_with_dc_and_hum(std::vector<float>& audio, double rate) {
    for (size_t i = 0; i < audio.size(); ++i) {
        const double v = audio[i] + 0.3 + 0.3 * std::sin(2 * M_PI * 50 * double(i) / rate);
        audio[i] = float(std::clamp(v, -0.4, 0.4));
    }
}
void weaker_station_200_hz_above(std::vector<float>& audio, double rate) {
    FskParams other;
    other.sample_rate = rate;
    other.mark_hz += 200;
    other.space_hz += 200;
    // 10 dB weaker: its mark lies 30 Hz from the caller's space.
    const Keyed k = rtty(other, {3, 25, 14, 9, 1, 12, 24, 7, 30, 2, 17, 5}, 0.3, 0.2, 0, 0.16);
    for (size_t i = 0; i < audio.size(); ++i) audio[i] += k.audio[i % k.audio.size()];
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, SpoiltCaller,
    ::testing::Values(Spoilt{"clipped_with_dc_and_hum", clipped_with_dc_and_hum},
                      Spoilt{"weaker_station_200_hz_above", weaker_station_200_hz_above}),
    [](const auto& info) { return std::string(info.param.name); });

// A station 200 Hz off the tones, beyond what the AFC follows, is not the
// caller: the squelch stays shut.
TEST(FskDemodulator, AStationBeyondTheAfcKeepsTheSquelchShut) {
    FskParams p;
    const Keyed k = rtty(p, every_code(), 0.6, 0.3, 200);
    FskDemodulator d(p);
    const auto out = demodulate(d, k.audio);
    EXPECT_EQ(std::count(out.begin(), out.end(), 1), 0);
}

// The receiver is tuned in while a caller is in the middle of a character:
// once the squelch has opened, which takes a few characters, and the frame
// it opened in (half of it was still space to the station) has passed,
// everything comes through.
TEST(FskDemodulator, ACarrierStartingMidCharacterLosesOnlyTheCharactersBeforeTheSquelchOpens) {
    FskParams p;
    const Keyed k = rtty(p, every_code(), 0, 0.3);
    const std::vector<float> cut(k.audio.begin() + long(3.4 * p.sample_rate / p.baud),
                                 k.audio.end());
    FskDemodulator d(p);
    const auto codes = read_codes(demodulate(d, cut), p);
    const auto all = every_code();
    ASSERT_GE(codes.size(), all.size() - 5);
    EXPECT_TRUE(std::equal(codes.begin() + 1, codes.end(), all.end() - long(codes.size() - 1)));
}

// A caller in steady noise whose carrier stops half a second after its
// last character, then two seconds of the noise alone, over ten draws of
// the noise: while the squelch holds, the noise framed once the caller has
// been missing for a while is kept back, so that at most two false
// characters a draw follow the last one sent.
class CarrierEnds : public ::testing::TestWithParam<double> {};

TEST_P(CarrierEnds, HardlyACharacterAfterTheLastOneSent) {
    FskParams p;
    size_t after = 0;
    for (unsigned seed = 1; seed <= 10; ++seed) {
        Keyed k = rtty(p, every_code(), 0.6, 0.5);
        const size_t end = k.audio.size();
        k.audio.resize(end + size_t(2 * p.sample_rate), 0.0f);
        add_noise(k.audio, noise_sd(GetParam(), 0.5, p.sample_rate), seed);
        FskDemodulator d(p);
        const auto out = demodulate(d, k.audio);
        // Up to where the squelch shuts: from there on the level is 0 to
        // say that no carrier is heard.
        const auto shut = std::find(out.rbegin(), out.rend(), 1).base();
        after +=
            read_codes(std::vector<uint8_t>(out.begin() + long(end) + d.delay_samples(), shut), p)
                .size();
    }
    EXPECT_LE(after, 20u);
}

INSTANTIATE_TEST_SUITE_P(FskDemodulator, CarrierEnds, ::testing::Values(-3.0, -7.0, -10.0));

}  // namespace
