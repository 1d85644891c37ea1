// How well the sound-card modem copies RTTY in white noise, against an
// independent modem (Debian's minimodem) on the same recordings and against
// the limit of non-coherent FSK. A fixed text is sent by minimodem at 45.45
// baud on 2125/2295 Hz (and 30 Hz off those tones); white Gaussian noise of
// a known density is added, and both receive chains copy each recording:
// this station's demodulator feeding its own receiver (priem, as the
// terminal runs it, in virtual time) and `minimodem --rx`. Also measured:
// false characters in pure noise, and the demodulator's processor time.
//
// SNR is the signal's power over the noise's power in 3 kHz. The limit:
// BER = 0.5 exp(-Eb/2N0) with Eb/N0 = SNR + 10 log10(3000 / 45.45), and a
// character lost when any of its 7 elements is (start, 5 data bits and the
// stop that the next start needs). The character error rate is the edit
// distance between the text sent and the text copied, over the text's
// length. Each run owns a machine of its own and nothing outlives it.
#include <ftw.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "../bench_host.h"
#include "line/alphabet.h"
#include "line/port_lines.h"
#include "line/receiver.h"
#include "line/settings.h"
#include "modem/afsk_modulator.h"
#include "modem/fsk_demodulator.h"
#include "modem/wav_file.h"
#include "platform/linux/serial_port.h"
#include "platform/machine.h"
#include "platform/system.h"
#include "sim/audio_file_line.h"
#include "sim/scenario.h"
#include "sim/sim_line.h"
#include "sim/virtual_timing.h"

namespace {

constexpr double kBaud = 45.45;
constexpr double kMark = 2125, kSpace = 2295;
constexpr double kRate = 48000;
constexpr int kTextLength = 400;
constexpr int kDraws = 4;       // noise draws per point
constexpr double kLeadS = 1.5;  // noise alone before and after the signal
constexpr double kCarrierLeadS = 0.5;
constexpr double kNoiseMinutes = 5;

std::string scratch;

std::string path(const std::string& name) {
    return scratch + "/" + name;
}

// Words of letters. Figures are left out: minimodem unshifts on a blank
// (it sends a letter after a figure and a blank without the letters shift),
// which this station, like the teleprinters it works, does not do, and the
// comparison is of the modems, not of that convention.
std::string make_text() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::mt19937_64 r(0x5EED0003);
    auto below = [&](int n) { return int(r() % uint64_t(n)); };
    std::string text;
    while (int(text.size()) < kTextLength) {
        if (!text.empty()) text += ' ';
        const int length = 1 + below(7);
        for (int i = 0; i < length; ++i) text += kLetters[below(26)];
    }
    text.resize(kTextLength);
    if (text.back() == ' ') text.back() = 'K';
    return text;
}

std::string shell_word(const std::string& s) {
    return "'" + s + "'";
}

std::vector<float> read_all(const std::string& wav) {
    platform::WavReader in;
    std::string error;
    std::vector<float> samples;
    if (!in.open(wav, &error)) {
        std::fprintf(stderr, "modem bench: %s\n", error.c_str());
        std::exit(1);
    }
    float buf[4096];
    for (size_t n; (n = in.read(buf, 4096)) > 0;) samples.insert(samples.end(), buf, buf + n);
    return samples;
}

void write_all(const std::string& wav, const std::vector<float>& samples) {
    platform::WavWriter out;
    std::string error;
    if (!out.open(wav, kRate, &error)) {
        std::fprintf(stderr, "modem bench: %s\n", error.c_str());
        std::exit(1);
    }
    out.write(samples.data(), samples.size());
    out.close(&error);
}

// The text as minimodem sends it, offset Hz above the station's tones,
// after half a second of the caller's mark.
std::vector<float> minimodem_signal(const std::string& text, double offset) {
    char cmd[512];
    std::snprintf(cmd, sizeof cmd, "minimodem --tx -q -M %.1f -S %.1f -f %s rtty", kMark + offset,
                  kSpace + offset, shell_word(path("clean.wav")).c_str());
    FILE* p = popen(cmd, "w");
    if (!p) std::exit(1);
    std::fputs(text.c_str(), p);
    if (pclose(p) != 0) {
        std::fprintf(stderr, "modem bench: minimodem --tx failed (is minimodem installed?)\n");
        std::exit(1);
    }
    // minimodem keys its first frame within 0.1 s of its carrier; a caller
    // idles at mark a while first, as this station's scenarios do.
    const std::vector<float> text_signal = read_all(path("clean.wav"));
    std::vector<float> signal(size_t(kCarrierLeadS * kRate));
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = float(std::sin(2 * M_PI * (kMark + offset) * double(i) / kRate));
    signal.insert(signal.end(), text_signal.begin(), text_signal.end());
    return signal;
}

std::string minimodem_copy(const std::string& wav) {
    char cmd[512];
    std::snprintf(cmd, sizeof cmd, "minimodem --rx -q -M %.1f -S %.1f -f %s rtty 2>/dev/null",
                  kMark, kSpace, shell_word(wav).c_str());
    FILE* p = popen(cmd, "r");
    if (!p) return {};
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    pclose(p);
    std::string copied;
    for (char c : text)
        if (c != '\r' && c != '\n') copied += char(std::toupper(static_cast<unsigned char>(c)));
    return copied;
}

// Noise alone, then signal plus noise, then noise alone, at snr_db in 3 kHz;
// scaled so that 16-bit samples clip nothing that matters.
std::vector<float> noisy(const std::vector<float>& signal, double snr_db, uint64_t seed) {
    double power = 0;
    for (float x : signal) power += double(x) * x;
    power /= double(signal.size());
    const double sigma = std::sqrt(power / std::pow(10.0, snr_db / 10) * (kRate / 2) / 3000.0);
    const double gain = 0.8 / (std::sqrt(2 * power) + 4.5 * sigma);
    std::mt19937_64 r(seed);
    std::normal_distribution<double> n(0, sigma);
    const size_t lead = size_t(kLeadS * kRate);
    std::vector<float> out(signal.size() + 2 * lead);
    for (size_t i = 0; i < out.size(); ++i) {
        const double s = i >= lead && i - lead < signal.size() ? signal[i - lead] : 0;
        out[i] = float(gain * (s + n(r)));
    }
    return out;
}

// The receiver's state as the terminal starts it at 45.45 baud, Latin.
void reset_receiver() {
    skorost = 11;
    rew_pr = 1;
    flag_rus = 0;
    reg_ru = 0, reg_la = 1, reg_cif = 0;
    fl_d = fl_e = fl_pus = iz = 0;
    xx0 = 3, yy0 = 0;
    select_port(0);
}

constexpr uint16_t kLetters = 31, kFigures = 27;

// The frames that priem judges in a recording, in virtual time, as letters,
// from the moment from_s on. A character is a frame here rather than what
// the display shows: a false shift code would otherwise turn every later
// letter into a figure, and the measure is of the modem and the receiver,
// not of the register the letters land in. Frames judged before the
// caller's first start element are not part of his text (the frame that
// the quiet line was giving when his carrier came up makes one); false
// characters are measured on their own, in pure noise.
std::string station_copy(const std::string& wav, double seconds, double from_s) {
    platform::Scenario sc;
    std::string error;
    char end[64];
    std::snprintf(end, sizeof end, "at %.3f end\n", seconds);
    platform::SimLine line;
    if (!platform::parse_scenario(end, &sc, &error) || !line.open(sc, {}, nullptr, &error)) {
        std::fprintf(stderr, "modem bench: %s\n", error.c_str());
        std::exit(1);
    }
    platform::VirtualTiming timing;
    platform::AudioFileLine audio(line, timing);
    platform::AudioFileSettings settings;
    settings.in_path = wav;
    if (!audio.open(settings, &error)) {
        std::fprintf(stderr, "modem bench: %s\n", error.c_str());
        std::exit(1);
    }
    platform::VirtualSystem system(timing, 0);
    platform::install(nullptr, &audio, &timing, &system, &audio);
    reset_receiver();
    std::string shown;
    try {
        for (;;) {
            // Every frame judged is counted as the letter of its code; the
            // shift codes and the code of a quiet line are left out.
            simw_nom = 0xFFFF;
            priem();
            if (simw_nom != 0xFFFF && simw_nom != 0 && simw_nom != kLetters &&
                simw_nom != kFigures && double(timing.now_us()) >= from_s * 1e6)
                shown += char(abc_l1[simw_nom & 31]);
        }
    } catch (const platform::ProgramExit&) {
    }
    platform::uninstall();
    return shown;
}

double theory_cer(double snr_db) {
    const double ebn0 = std::pow(10.0, (snr_db + 10 * std::log10(3000.0 / kBaud)) / 10);
    const double ber = 0.5 * std::exp(-ebn0 / 2);
    return 1 - std::pow(1 - ber, 7);
}

// The SNR at which a falling curve of CER (in %) crosses 1 %, interpolated
// in the logarithm of the rate; NAN when it never does.
double snr_at_one_percent(const std::vector<double>& snr, const std::vector<double>& cer) {
    // From the noisy end: the lowest SNR from which every point is below 1 %.
    for (size_t i = snr.size(); i-- > 0;) {
        if (cer[i] < 1.0) continue;
        if (i + 1 >= snr.size()) return NAN;
        const double a = std::log10(std::max(cer[i], 1e-3)),
                     b = std::log10(std::max(cer[i + 1], 1e-3));
        if (a == b) return snr[i + 1];
        return snr[i] + (snr[i + 1] - snr[i]) * (a - 0) / (a - b);
    }
    return snr.empty() ? NAN : snr.front();
}

struct Curve {
    std::vector<double> ours, peer, theory;
};

Curve run_curve(const std::string& text, double offset, const std::vector<double>& snrs) {
    const std::vector<float> signal = minimodem_signal(text, offset);
    const double seconds = double(signal.size()) / kRate + 2 * kLeadS + 1;
    // The first start element comes after the caller's mark and minimodem's
    // own lead of its carrier.
    const double text_start_s = kLeadS + kCarrierLeadS + 0.05;
    Curve c;
    std::printf("| SNR in 3 kHz (dB) | this station CER %% | minimodem CER %% | limit CER %% |\n");
    std::printf("|---:|---:|---:|---:|\n");
    for (double snr : snrs) {
        size_t ours = 0, peer = 0;
        for (int d = 0; d < kDraws; ++d) {
            write_all(path("noisy.wav"),
                      noisy(signal, snr, 1000 + uint64_t(d) * 7919 + uint64_t((snr + 50) * 10)));
            ours +=
                bench::edit_distance(text, station_copy(path("noisy.wav"), seconds, text_start_s));
            peer += bench::edit_distance(text, minimodem_copy(path("noisy.wav")));
        }
        const double n = double(text.size()) * kDraws;
        c.ours.push_back(100.0 * double(ours) / n);
        c.peer.push_back(100.0 * double(peer) / n);
        c.theory.push_back(100.0 * theory_cer(snr));
        std::printf("| %+.0f | %.2f | %.2f | %.3f |\n", snr, c.ours.back(), c.peer.back(),
                    c.theory.back());
        std::fflush(stdout);
    }
    return c;
}

// Prints where each curve crosses 1 % and whether the targets are met:
// 1 dB below minimodem and within 2.5 dB of the limit.
void summary(const char* title, const std::vector<double>& snrs, const Curve& c) {
    std::vector<double> ascending(snrs.rbegin(), snrs.rend());
    auto crossing = [&](const std::vector<double>& cer) {
        return snr_at_one_percent(ascending, std::vector<double>(cer.rbegin(), cer.rend()));
    };
    const double ours = crossing(c.ours), peer = crossing(c.peer), limit = crossing(c.theory);
    std::printf("\n%s: 1 %% CER at %.1f dB (minimodem %.1f dB, limit %.1f dB)\n", title, ours, peer,
                limit);
    std::printf("  at least 1 dB below minimodem: %s; within 2.5 dB of the limit: %s\n\n",
                bench::verdict(ours <= peer - 1.0), bench::verdict(ours <= limit + 2.5));
}

double false_characters_per_minute() {
    const std::vector<float> none;
    std::mt19937_64 r(0x5EED0004);
    std::normal_distribution<double> n(0, 0.2);
    std::vector<float> noise(size_t(kNoiseMinutes * 60 * kRate));
    for (float& x : noise) x = float(n(r));
    write_all(path("noise.wav"), noise);
    const std::string shown = station_copy(path("noise.wav"), kNoiseMinutes * 60, 0);
    size_t count = 0;
    for (char ch : shown)
        if (ch != ' ' && ch != '\r' && ch != '\n') ++count;
    return double(count) / kNoiseMinutes;
}

// Processor time of the demodulator for a minute of noisy signal, in % of
// one core in real time.
double demodulator_cpu_percent(const std::vector<float>& audio) {
    platform::FskParams p;
    platform::FskDemodulator demodulator(p);
    std::vector<uint8_t> levels(240);
    const int64_t start = bench::cpu_us();
    double seconds = 0;
    while (seconds < 60) {
        for (size_t i = 0; i + 240 <= audio.size(); i += 240)
            demodulator.process(audio.data() + i, 240, levels.data());
        seconds += double(audio.size()) / kRate;
    }
    return 100.0 * double(bench::cpu_us() - start) / 1e6 / seconds;
}

// Processor time of the playback side for a minute of keying at 45.45
// baud, rendered as the sound card's playback thread renders it: each sample
// looks up the keying of its moment and is rendered alone.
double playback_cpu_percent() {
    platform::LevelHistory keyed, mark;
    std::mt19937_64 r(0x5EED0005);
    const int64_t bit_ns = 22'000'000;
    keyed.note(0, 1);
    for (int64_t t = 0; t < 60'000'000'000; t += bit_ns) mark.note(t, int(r() & 1));
    platform::AfskModulator modulator(kRate, kMark, kSpace);
    float sample = 0, sum = 0;
    const int64_t start = bench::cpu_us();
    for (int64_t k = 0; k < int64_t(60 * kRate); ++k) {
        const int64_t t = int64_t(double(k) * 1e9 / kRate);
        modulator.render(keyed.at(t) != 0, mark.at(t) != 0, &sample, 1);
        sum += sample;
    }
    const double percent = 100.0 * double(bench::cpu_us() - start) / 1e6 / 60;
    return sum == 12345.0f ? 0 : percent;  // keeps the loop from being optimised away
}

int remove_entry(const char* p, const struct stat*, int, FTW*) {
    return remove(p);
}

}  // namespace

int main() {
    char top[] = "/tmp/vernibox-modem-bench-XXXXXX";
    if (!mkdtemp(top)) return 1;
    scratch = top;
    const std::string text = make_text();
    std::vector<double> snrs;
    for (int s = 6; s >= -12; --s) snrs.push_back(s);
    std::printf(
        "vernibox modem bench: %d characters at 45.45 baud, 170 Hz shift, white noise,"
        " %d draws a point\n\n",
        kTextLength, kDraws);

    std::printf("Caller on the tones\n\n");
    const Curve on = run_curve(text, 0, snrs);
    summary("On the tones", snrs, on);
    std::printf("Caller 30 Hz off the tones\n\n");
    const Curve off = run_curve(text, 30, snrs);
    summary("30 Hz off", snrs, off);

    const double false_rate = false_characters_per_minute();
    std::printf("Pure noise, %.0f minutes: %.2f false characters a minute (<= 1: %s)\n",
                kNoiseMinutes, false_rate, bench::verdict(false_rate <= 1));
    const std::vector<float> signal = minimodem_signal(text, 0);
    const double cpu = demodulator_cpu_percent(noisy(signal, -6, 1));
    const double playback = playback_cpu_percent();
    std::printf(
        "Demodulator at 48 kHz: %.2f %% of one core; modulator with its keying history:"
        " %.2f %%; both (< 5 %%): %s\n",
        cpu, playback, bench::verdict(cpu + playback < 5));
    nftw(top, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
