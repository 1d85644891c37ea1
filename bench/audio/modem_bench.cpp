// How well the sound-card station copies RTTY, as its operator sees it,
// beside an independent modem (Debian's minimodem) on the same recordings
// and beside the limit of non-coherent FSK. The bench's own sender
// (afsk_source) keys a text of letters, figures and blanks; its radio path
// (channel) adds fading, dips and white noise; each recording goes to both
// receivers whole: the station itself (`vernibox --sim` in its terminal,
// the recording through --audio-in, what the receive area shows through
// --rx-text) and `minimodem --rx`. Each copy is scored by its edit distance
// to the text sent, over the text's length, and so is the copy of a
// reference receiver that knows the sender's exact timing (exact_timing):
// the gap between it and the station is what finding the characters costs.
// Also measured: false characters in pure noise and the demodulator's
// processor time.
//
// SNR is the mean signal power (before any dip) over the noise power in
// 3 kHz; Eb/N0 = SNR + 10 log10(3000 / the sender's element rate). The limit
// for a bit: BER = 0.5 exp(-Eb/2N0) in steady noise, 1 / (2 + Eb/N0) under
// Rayleigh fading; a character is right when its start, five data and stop
// elements all are (seven decisions; the last half of a 1.5 element stop
// carries none), so CER = 1 - (1 - BER)^7; with dips, 0.9 of the time at the
// SNR and 0.1 of it 10 dB lower.
//
// Every condition and SNR is one job, run in a process of its own (as many
// at once as -j says), so that the station, which keeps its state in
// globals, is started afresh for each recording. The scratch directory and
// everything in it is removed at the end.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "audio/afsk_source.h"
#include "audio/channel.h"
#include "audio/exact_timing.h"
#include "bench_host.h"
#include "modem/afsk_modulator.h"
#include "modem/fsk_demodulator.h"
#include "platform/linux/serial_port.h"

namespace {

constexpr double kClean = INFINITY;  // an SNR: no noise at all
constexpr double kRate = 48000;
constexpr double kQuietBeforeS = 3;  // noise alone while the operator enters the terminal
constexpr double kNoiseMinutes = 10;

std::string scratch;

// One way the caller and the path can be.
struct Condition {
    std::string name;
    bool fading_group;  // in the fading table (else the steady noise one)
    bool quick;         // also in a --quick run
    bench::AfskParams afsk;
    bench::ChannelParams channel;
};

std::vector<Condition> conditions() {
    std::vector<Condition> list;
    auto add = [&](const char* name, bool fading, bool quick, auto tweak) {
        Condition c{name, fading, quick, {}, {}};
        c.afsk.sample_rate = kRate;
        c.channel.quiet_before_s = kQuietBeforeS;
        tweak(c);
        list.push_back(c);
    };
    add("45.45 Bd, 1.5 stop, on the tones", false, true, [](Condition&) {});
    add("caller 30 Hz off", false, false, [](Condition& c) { c.afsk.offset_hz = 30; });
    add("caller 45 Hz off", false, false, [](Condition& c) { c.afsk.offset_hz = 45; });
    add("50 Bd", false, false, [](Condition& c) { c.afsk.baud = 50; });
    add("100 Bd", false, false, [](Condition& c) { c.afsk.baud = 100; });
    add("1 stop element", false, true, [](Condition& c) { c.afsk.stop_elements = 1; });
    add("2 stop elements", false, false, [](Condition& c) { c.afsk.stop_elements = 2; });
    add("caller 3 % slow", false, false, [](Condition& c) { c.afsk.clock_error = -0.03; });
    add("caller 3 % fast", false, false, [](Condition& c) { c.afsk.clock_error = 0.03; });
    add("caller 5 % slow", false, false, [](Condition& c) { c.afsk.clock_error = -0.05; });
    add("caller 5 % fast", false, true, [](Condition& c) { c.afsk.clock_error = 0.05; });
    add("flat fading, 0.5 Hz", true, true, [](Condition& c) {
        c.channel.fading = bench::Fading::kFlat;
        c.channel.doppler_hz = 0.5;
    });
    add("flat fading, 1 Hz", true, false, [](Condition& c) {
        c.channel.fading = bench::Fading::kFlat;
        c.channel.doppler_hz = 1;
    });
    add("selective fading, 0.5 Hz", true, false, [](Condition& c) {
        c.channel.fading = bench::Fading::kSelective;
        c.channel.doppler_hz = 0.5;
    });
    add("10 dB dip of 1 s every 10 s", true, false, [](Condition& c) { c.channel.dip_db = 10; });
    for (size_t i = 0; i < list.size(); ++i) list[i].channel.seed = 0x5EED1000 + i;
    return list;
}

// The SNRs of each group, clean first and then descending.
const std::vector<double> kNoiseSnrs = {kClean, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12};
const std::vector<double> kFadingSnrs = {kClean, 30, 25, 20, 15, 10, 6, 3, 0, -3};

const std::vector<double>& snrs_of(const Condition& c) {
    return c.fading_group ? kFadingSnrs : kNoiseSnrs;
}

// The limit's character error rate (0..1) at snr for condition c.
double limit_cer(const Condition& c, double snr) {
    if (std::isinf(snr)) return 0;
    auto cer = [&](double s) {
        const double element_rate = c.afsk.baud * (1 + c.afsk.clock_error);
        const double ebn0 = std::pow(10.0, (s + 10 * std::log10(3000 / element_rate)) / 10);
        const double ber =
            c.channel.fading == bench::Fading::kNone ? 0.5 * std::exp(-ebn0 / 2) : 1 / (2 + ebn0);
        return 1 - std::pow(1 - ber, 7);
    };
    if (c.channel.dip_db == 0) return cer(snr);
    const double dipped = c.channel.dip_length_s / c.channel.dip_every_s;
    return (1 - dipped) * cer(snr) + dipped * cer(snr - c.channel.dip_db);
}

// Runs argv (argv[0] a path, or a name on the PATH) in directory dir with standard output to
// out_path (nothing: /dev/null) and standard error to /dev/null; its exit
// status, or -1 when it did not exit.
int run(const std::vector<std::string>& argv, const std::string& dir, const std::string& out_path) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(out_path.empty() ? "/dev/null" : out_path.c_str(),
                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_WRONLY);
        if (out < 0 || null < 0 || (!dir.empty() && chdir(dir.c_str()) != 0)) _exit(127);
        dup2(out, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A copy as the operator reads it: every line end (CR or LF) one line end,
// letters in either case the same letter (the station shows the letters of
// its other register in small type on the Latin display).
std::string as_read(const std::string& copy) {
    std::string text;
    for (char c : copy)
        text += c == '\r' ? '\n' : char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void fail(const std::string& what) {
    std::fprintf(stderr, "modem bench: %s\n", what.c_str());
    std::exit(1);
}

// What both receivers copied of one recording.
struct Copies {
    std::string station, peer;
};

// The station's terminal at the recording's speed (F2 and F3 step the speed
// from 45.45 baud), Latin display, the recording seconds long; and minimodem
// at the same nominal speed, told the stop length sent, on the nominal tones.
Copies copy_both(const std::string& job_dir, const std::string& wav, double seconds,
                 const Condition& c) {
    const std::string station = job_dir + "/station";
    if (run({VERNIBOX_BINARY, "--init", station}, "", "") != 0) fail("vernibox --init failed");
    const char* speed_keys = c.afsk.baud == 50 ? " F2" : c.afsk.baud == 100 ? " F3" : "";
    char scenario[256];
    std::snprintf(scenario, sizeof scenario,
                  "clock 2026-03-01 12:00:00\nat 1 key \"term\" Enter\nat 2 key PgUp%s\n"
                  "at %.1f end\n",
                  speed_keys, seconds + 1);
    std::ofstream(job_dir + "/copy.scn") << scenario;
    if (run({VERNIBOX_BINARY, "--sim", job_dir + "/copy.scn", "--headless", "--audio-in", wav,
             "--rx-text", job_dir + "/station.txt"},
            station, "") != 3)
        fail("the station did not run its scenario to the end");
    char stop[16], baud[16];
    std::snprintf(stop, sizeof stop, "%g", c.afsk.stop_elements);
    std::snprintf(baud, sizeof baud, "%g", c.afsk.baud);
    if (run({"minimodem", "--rx", "-q", "-M", "2125", "-S", "2295", "-f", wav, "--baudot",
             "--stopbits", stop, baud},
            "", job_dir + "/peer.txt") != 0)
        fail("minimodem --rx failed (is minimodem installed?)");
    return {as_read(read_text(job_dir + "/station.txt")),
            as_read(read_text(job_dir + "/peer.txt"))};
}

// Writes the text through condition c at snr into wav, or with no text
// noise alone for kNoiseMinutes; the recording's length in seconds.
double record(const std::string& text, const Condition& c, double snr, const std::string& wav) {
    std::string error;
    bench::ChannelParams channel = c.channel;
    channel.snr_db = snr;
    if (text.empty()) {
        if (!bench::write_noise(channel, kNoiseMinutes * 60, kRate, wav, &error)) fail(error);
        return kNoiseMinutes * 60;
    }
    std::vector<int> codes;
    if (!bench::text_codes(text, &codes, &error)) fail(error);
    bench::AfskSource source(codes, c.afsk);
    if (!bench::write_through_channel(source, channel, wav, &error)) fail(error);
    return double(source.samples()) / kRate + channel.quiet_before_s + channel.quiet_after_s;
}

int remove_entry(const char* p, const struct stat*, int, FTW*) {
    return remove(p);
}

// One recording's result: characters wrong in each copy (the station's,
// minimodem's, the reference receiver's with exact timing), of the text's.
struct Score {
    long station = 0, peer = 0, exact = 0, length = 0;
};

// The job of one condition at one SNR (text empty: pure noise), in a
// process of its own; the score goes to the file result in its directory.
void run_job(const std::string& text, const Condition& c, double snr, const std::string& dir) {
    mkdir(dir.c_str(), 0700);
    const double seconds = record(text, c, snr, dir + "/in.wav");
    const Copies copies = copy_both(dir, dir + "/in.wav", seconds, c);
    std::string exact;
    if (!text.empty()) {
        std::vector<int> codes;
        std::string error;
        if (!bench::text_codes(text, &codes, &error) ||
            !bench::exact_timing_copy(dir + "/in.wav", codes, c.afsk, c.channel.quiet_before_s,
                                      &exact, &error))
            fail(error);
    }
    std::ofstream(dir + "/result")
        << bench::edit_distance(text, copies.station) << ' '
        << bench::edit_distance(text, copies.peer) << ' ' << bench::edit_distance(text, exact)
        << ' ' << text.size() << '\n';
}

// A recording to copy: condition's text at grid point point of its SNRs,
// in draw draw (of the text, noise and fading), or pure noise.
struct Job {
    size_t condition;
    size_t point;
    uint64_t draw;
    bool noise_only;
};

// Runs every job, parallel at a time, each of chars characters; the scores
// in the jobs' order. When one fails (it says why), the others are waited
// for, the scratch directory is removed and the bench ends with status 1.
std::vector<Score> run_all(const std::vector<Condition>& list, const std::vector<Job>& jobs,
                           int parallel, size_t chars) {
    std::vector<Score> scores(jobs.size());
    std::map<pid_t, size_t> running;
    size_t next = 0, done = 0;
    bool failed = false;
    auto dir_of = [](size_t k) { return scratch + "/job" + std::to_string(k); };
    while (!running.empty() || (next < jobs.size() && !failed)) {
        while (!failed && next < jobs.size() && int(running.size()) < parallel) {
            std::fflush(stdout);
            const pid_t pid = fork();
            if (pid == 0) {
                const Job& job = jobs[next];
                Condition c = list[job.condition];
                c.channel.seed += job.draw * 7919;
                const std::string text = job.noise_only
                                             ? std::string()
                                             : bench::sample_text(chars, 0x5EED0003 + job.draw);
                run_job(text, c, job.noise_only ? 0 : snrs_of(c)[job.point], dir_of(next));
                _exit(0);
            }
            if (pid < 0) {
                std::fprintf(stderr, "modem bench: cannot start a job\n");
                failed = true;
                break;
            }
            running[pid] = next++;
        }
        if (running.empty()) break;
        int status = 0;
        const pid_t pid = wait(&status);
        if (pid < 0) break;
        const size_t k = running[pid];
        running.erase(pid);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            std::ifstream(dir_of(k) + "/result") >> scores[k].station >> scores[k].peer >>
                scores[k].exact >> scores[k].length;
            std::fprintf(stderr, "\r%zu of %zu recordings copied", ++done, jobs.size());
        } else {
            failed = true;
        }
        nftw(dir_of(k).c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
    std::fprintf(stderr, "\n");
    if (failed || done < jobs.size()) {
        nftw(scratch.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
        std::exit(1);
    }
    return scores;
}

// The lowest point of a curve of CER (in %; SNR ascending) from which every
// point is below 1 %; the curve's length when the last is not.
size_t first_below_one_percent(const std::vector<double>& cer) {
    size_t good = cer.size();
    while (good > 0 && cer[good - 1] < 1.0) --good;
    return good;
}

// The SNR at which a curve of CER (in %; SNR ascending, no clean point)
// falls to 1 %: the lowest point from which every point is below 1 %,
// interpolated in the logarithm of the rate with the point below it (a rate
// of 0 taken as floor). -INFINITY when even the noisiest point is below
// 1 %, INFINITY when the quietest is not.
double one_percent_point(const std::vector<double>& snr, const std::vector<double>& cer,
                         double floor) {
    const size_t good = first_below_one_percent(cer);
    if (good == cer.size()) return INFINITY;
    if (good == 0) return -INFINITY;
    const double a = std::log10(std::max(cer[good - 1], floor)),
                 b = std::log10(std::max(cer[good], floor));
    return snr[good - 1] + (snr[good] - snr[good - 1]) * a / (a - b);
}

// The SNR at which the limit of condition c is 1 %, by bisection.
double limit_one_percent(const Condition& c) {
    double low = -40, high = 60;
    while (high - low > 0.01) {
        const double mid = (low + high) / 2;
        (limit_cer(c, mid) > 0.01 ? low : high) = mid;
    }
    return (low + high) / 2;
}

// An SNR in dB; beyond the ends of c's grid, the end it lies beyond.
std::string db(double v, const Condition& c) {
    const std::vector<double>& grid = snrs_of(c);
    char s[32];
    if (v == INFINITY)
        std::snprintf(s, sizeof s, "above %+g dB", grid[1]);
    else if (v == -INFINITY)
        std::snprintf(s, sizeof s, "below %+g dB", grid.back());
    else
        std::snprintf(s, sizeof s, "%+.1f dB", v);
    return s;
}

std::string percent(double v) {
    char s[32];
    std::snprintf(s, sizeof s, v == 0 ? "0" : v < 0.1 ? "%.2f" : v < 10 ? "%.1f" : "%.0f", v);
    return s;
}

std::string snr_label(double snr) {
    if (std::isinf(snr)) return "clean";
    char s[16];
    std::snprintf(s, sizeof s, "%+g dB", snr);
    return s;
}

// Processor time of the demodulator for a minute of signal at -6 dB, in %
// of one core in real time.
double demodulator_cpu_percent() {
    std::vector<int> codes;
    std::string error;
    bench::text_codes(bench::sample_text(120, 7), &codes, &error);
    bench::AfskParams params;
    params.sample_rate = kRate;
    bench::AfskSource source(codes, params);
    bench::ChannelParams noise;
    noise.snr_db = -6;
    bench::Channel channel(noise, kRate);
    std::vector<std::complex<float>> tone(size_t(source.samples()));
    std::vector<uint8_t> mark(tone.size());
    std::vector<float> audio(tone.size());
    source.render(tone.data(), mark.data(), tone.size());
    channel.process(tone.data(), mark.data(), tone.size(), audio.data());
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
    platform::AfskModulator modulator(kRate, 2125, 2295);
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

struct Options {
    bool quick = false;
    int parallel = 0;
    size_t chars = 3000;
    std::string only;
    uint64_t draw = 0;
    int extra = 3;
};

bool parse(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick") {
            o->quick = true;
        } else if (a == "-j" && i + 1 < argc) {
            o->parallel = std::atoi(argv[++i]);
        } else if (a == "--chars" && i + 1 < argc) {
            o->chars = size_t(std::atol(argv[++i]));
        } else if (a == "--only" && i + 1 < argc) {
            o->only = argv[++i];
        } else if (a == "--draw" && i + 1 < argc) {
            o->draw = uint64_t(std::atoll(argv[++i]));
        } else if (a == "--extra" && i + 1 < argc) {
            o->extra = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    if (o->parallel <= 0) o->parallel = int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    return o->chars >= 10 && o->extra >= 0;
}

const char kUsage[] =
    "usage: vernibox-bench-modem [--quick] [-j JOBS] [--chars N] [--extra N] [--only TEXT]\n"
    "                            [--draw N]\n"
    "  --quick     a few conditions (on the tones, 1 stop element, 5 % fast, flat fading)\n"
    "  -j JOBS     recordings copied at once (default: the processors)\n"
    "  --chars N   characters a recording (default 3000)\n"
    "  --extra N   more draws at the two SNRs where a curve crosses 1 % (default 3)\n"
    "  --only TEXT the conditions whose name holds TEXT\n"
    "  --draw N    another draw of the text, noise and fading (default 0)\n";

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, &o)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    char top[] = "/tmp/vernibox-modem-bench-XXXXXX";
    if (!mkdtemp(top)) return 1;
    scratch = top;

    // The processor time first, while the machine is not busy with the jobs.
    const double demodulator = demodulator_cpu_percent();
    const double playback = playback_cpu_percent();

    std::vector<Condition> list;
    for (const Condition& c : conditions())
        if ((!o.quick || c.quick) && c.name.find(o.only) != std::string::npos) list.push_back(c);
    std::vector<Job> jobs;
    for (size_t k = 0; k < list.size(); ++k)
        for (size_t i = 0; i < snrs_of(list[k]).size(); ++i) jobs.push_back({k, i, o.draw, false});
    // Pure noise at the level of the reference condition's 0 dB, the sender
    // silent, copied at 45.45 baud.
    Condition noise = conditions().front();
    noise.channel.seed = 0x5EED0004;
    list.push_back(noise);
    jobs.push_back({list.size() - 1, 0, o.draw, true});

    std::printf(
        "vernibox modem bench: %zu characters a recording (letters, figures and blanks), %d more "
        "draws where a curve crosses 1 %%\n\n",
        o.chars, o.extra);
    std::vector<Score> scores = run_all(list, jobs, o.parallel, o.chars);
    const Score quiet = scores.back();

    // The characters wrong and sent at each point of each condition, summed
    // over the draws, and the curves of CER in % (SNR ascending, no clean
    // point) that they give.
    const size_t n = list.size() - 1;
    std::vector<std::vector<Score>> sums(n);
    for (size_t k = 0; k < n; ++k) sums[k].resize(snrs_of(list[k]).size());
    auto add = [&](const std::vector<Job>& done, const std::vector<Score>& got) {
        for (size_t j = 0; j < done.size(); ++j) {
            if (done[j].noise_only) continue;
            Score& sum = sums[done[j].condition][done[j].point];
            sum.station += got[j].station, sum.peer += got[j].peer, sum.exact += got[j].exact;
            sum.length += got[j].length;
        }
    };
    struct Curve {
        std::vector<double> snr, station, peer, exact;
        std::vector<size_t> point;  // each entry's grid point
    };
    auto curve = [&](size_t k) {
        Curve c;
        const std::vector<double>& grid = snrs_of(list[k]);
        for (size_t i = grid.size(); i-- > 0;) {
            if (std::isinf(grid[i])) continue;
            const Score& sum = sums[k][i];
            c.snr.push_back(grid[i]);
            c.station.push_back(100.0 * double(sum.station) / double(sum.length));
            c.peer.push_back(100.0 * double(sum.peer) / double(sum.length));
            c.exact.push_back(100.0 * double(sum.exact) / double(sum.length));
            c.point.push_back(i);
        }
        return c;
    };
    add(jobs, scores);

    // More draws on both sides of each crossing: a lost shift code turns a
    // run of characters into the other case, so errors come in bursts and
    // one draw gives the crossing to within about half a dB only.
    std::vector<Job> extra;
    for (size_t k = 0; k < n && o.extra > 0; ++k) {
        const Curve c = curve(k);
        std::vector<size_t> points;
        for (const std::vector<double>* cer : {&c.station, &c.peer, &c.exact}) {
            const size_t good = first_below_one_percent(*cer);
            if (good == 0 || good == cer->size()) continue;
            for (size_t i : {c.point[good - 1], c.point[good]})
                if (std::find(points.begin(), points.end(), i) == points.end()) points.push_back(i);
        }
        for (size_t i : points)
            for (int d = 1; d <= o.extra; ++d) extra.push_back({k, i, o.draw + uint64_t(d), false});
    }
    add(extra, run_all(list, extra, o.parallel, o.chars));

    std::vector<Curve> curves;
    for (size_t k = 0; k < n; ++k) curves.push_back(curve(k));
    auto point = [&](const Curve& c, const std::vector<double>& cer) {
        return one_percent_point(c.snr, cer, 50.0 / double(o.chars));
    };

    std::printf("SNR for 1 %% character errors:\n\n");
    std::printf(
        "| Condition | station | minimodem | exact timing | limit |\n|---|---:|---:|---:|---:|\n");
    for (size_t k = 0; k < n; ++k)
        std::printf("| %s | %s | %s | %s | %s |\n", list[k].name.c_str(),
                    db(point(curves[k], curves[k].station), list[k]).c_str(),
                    db(point(curves[k], curves[k].peer), list[k]).c_str(),
                    db(point(curves[k], curves[k].exact), list[k]).c_str(),
                    db(limit_one_percent(list[k]), list[k]).c_str());

    for (bool fading : {false, true}) {
        const std::vector<double>& grid = fading ? kFadingSnrs : kNoiseSnrs;
        bool any = false;
        for (size_t k = 0; k < n; ++k) any = any || list[k].fading_group == fading;
        if (!any) continue;
        std::printf("\n%s, CER %%, station / minimodem:\n\n| Condition |",
                    fading ? "Fading and dips (mean SNR)" : "Steady noise");
        for (double snr : grid) std::printf(" %s |", snr_label(snr).c_str());
        std::printf("\n|---|");
        for (size_t i = 0; i < grid.size(); ++i) std::printf("---:|");
        std::printf("\n");
        std::vector<const Condition*> limits;
        for (size_t k = 0; k < n; ++k) {
            if (list[k].fading_group != fading) continue;
            std::printf("| %s |", list[k].name.c_str());
            for (const Score& sum : sums[k])
                std::printf(" %s / %s |",
                            percent(100.0 * double(sum.station) / double(sum.length)).c_str(),
                            percent(100.0 * double(sum.peer) / double(sum.length)).c_str());
            std::printf("\n");
            // A limit row for each different limit: by speed, fading or dips.
            bool seen = false;
            for (const Condition* l : limits)
                seen = seen || (l->afsk.baud * (1 + l->afsk.clock_error) ==
                                    list[k].afsk.baud * (1 + list[k].afsk.clock_error) &&
                                (l->channel.fading == bench::Fading::kNone) ==
                                    (list[k].channel.fading == bench::Fading::kNone) &&
                                l->channel.dip_db == list[k].channel.dip_db);
            if (!seen) limits.push_back(&list[k]);
        }
        for (const Condition* l : limits) {
            std::printf("| limit, %s |", l->name.c_str());
            for (double snr : grid) std::printf(" %s |", percent(100 * limit_cer(*l, snr)).c_str());
            std::printf("\n");
        }
    }

    std::printf(
        "\nPure noise, %.0f minutes: the station shows %ld characters, minimodem %ld\n"
        "Processor time at 48 kHz: demodulator %.2f %% of one core, modulator with its keying "
        "history %.2f %%\n",
        kNoiseMinutes, quiet.station, quiet.peer, demodulator, playback);
    nftw(top, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
