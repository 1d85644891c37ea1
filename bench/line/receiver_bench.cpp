// How well the station's receiver copies a remote station, measured in
// virtual time on the simulated line, and how fast an hour of the idle wait
// loop runs. The receiver is priem as the terminal runs it, with received
// letters shown in Latin. Every run sends the same text, made once from a
// fixed seed, so the figures come out the same on every machine; they are
// printed as Markdown tables of the character error rate at each speed step.
// Each run owns a machine of its own and nothing outlives it.
//
// Two kinds of trouble are measured, each alone:
// - a remote whose bit rate is off: +5 % is a remote 5 % faster than the
//   speed step, its bits 1/1.05 of the nominal length;
// - a noisy line: each whole millisecond of station time the level the
//   receiver reads is inverted with probability p, drawn independently for
//   every millisecond. The receiver samples once a millisecond, so this
//   flips each sample with probability p; while it waits for a start bit
//   it also makes false ones.
//
// The wait for a start bit polls the input in a loop, and how soon a poll
// follows the previous one decides what the receiver sees when that wait
// begins inside the last data bit. On the air the real back end yields
// 0.1 ms between polls while the input was last read at mark and 3 ms while
// it was read at space; the main tables give polls that pace. The
// simulator's own virtual time yields as much, but meets the next edge of
// the line exactly, as the real back end does for a scenario's edges; the
// last table shows the receiver as the scenario tests see it.
//
// The character error rate is the edit distance (insertions, deletions,
// substitutions) between the text sent and the characters shown, over the
// length of the text sent.
#include <ftw.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../bench_host.h"
#include "common/clock.h"
#include "core/main_loop.h"
#include "core/station_files.h"
#include "core/station_init.h"
#include "line/alphabet.h"
#include "line/port_lines.h"
#include "line/receiver.h"
#include "line/settings.h"
#include "mailbox/dialogue.h"
#include "mailbox/mailbox_screen.h"
#include "platform/linux/linux_files.h"
#include "platform/machine.h"
#include "platform/port.h"
#include "platform/system.h"
#include "sim/scenario.h"
#include "sim/sim_line.h"
#include "sim/virtual_timing.h"

namespace {

constexpr uint64_t kTextSeed = 0x5EED0001;
constexpr uint64_t kNoiseSeed = 0x5EED0002;
constexpr int kTextLength = 400;
// Each noisy condition is run with this many noise draws over the same text,
// so that its figure rests on enough characters to tell 1 % from 5 %.
constexpr int kNoiseDraws = 4;
constexpr int kFirstStep = 11, kLastStep = 5;
// The yields between polls of the real back end.
constexpr int64_t kUrgentYieldUs = 100, kQuietYieldUs = 3000;

uint64_t splitmix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

class Random {
  public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() { return splitmix(state_++); }
    int below(int n) { return int(next() % uint64_t(n)); }

  private:
    uint64_t state_;
};

// Words of letters, of figures and of both (as callsigns are), one blank
// between words: the register changes come as often as in a contact.
std::string make_text() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static const char kFigures[] = "0123456789-?:().,/=+";
    Random r(kTextSeed);
    std::string text;
    while (int(text.size()) < kTextLength) {
        if (!text.empty()) text += ' ';
        const int kind = r.below(10);  // 0..6 letters, 7..8 figures, 9 callsign
        const int length = 1 + r.below(7);
        for (int i = 0; i < length; ++i) {
            const bool figure = kind == 7 || kind == 8 || (kind == 9 && i == 2);
            text += figure ? kFigures[r.below(int(sizeof kFigures) - 1)]
                           : kLetters[r.below(int(sizeof kLetters) - 1)];
        }
    }
    text.resize(kTextLength);
    if (text.back() == ' ') text.back() = 'K';
    return text;
}

// Whether the millisecond of station time holding t is inverted.
class Noise {
  public:
    Noise(double p, uint64_t seed) : p_(p), seed_(seed) {}
    bool active() const { return p_ > 0; }
    bool inverted(int64_t t_us) const {
        const uint64_t h = splitmix(seed_ ^ splitmix(uint64_t(t_us / 1000)));
        return double(h >> 11) * 0x1p-53 < p_;
    }

  private:
    double p_;
    uint64_t seed_;
};

// The signal input as the receiver reads it through the noise, and the
// level it read last.
class ReceiverPort : public platform::Port {
  public:
    ReceiverPort(platform::Port& line, platform::Timing& timing, const Noise& noise)
        : line_(line), timing_(timing), noise_(noise) {}
    void bios_init(int com, uint8_t parameters) override { line_.bios_init(com, parameters); }
    void write(uint16_t address, uint8_t value) override { line_.write(address, value); }
    uint8_t read(uint16_t address) override {
        uint8_t value = line_.read(address);
        if (platform::com_of_status_address(address) < 0) return value;
        if (noise_.inverted(timing_.now_us())) value ^= platform::kCts;
        at_mark_ = (value & platform::kCts) != 0;
        return value;
    }
    void release_all() noexcept override { line_.release_all(); }
    bool at_mark() const { return at_mark_; }

  private:
    platform::Port& line_;
    platform::Timing& timing_;
    const Noise& noise_;
    bool at_mark_ = false;
};

enum class Pace { air, simulator };

// When virtual time moves on for polls in a row. At the pace of the air the
// line's own edges are not told: the real back end does not know them, so
// it meets a start edge up to one yield late. The scenario's commands still
// run, placed at their own times, on the next step.
class ReceiverWorld : public platform::TimeListener {
  public:
    ReceiverWorld(platform::SimLine& line, const ReceiverPort& port, const Noise& noise, Pace pace)
        : line_(line), port_(port), noise_(noise), pace_(pace) {}
    void time_passed(int64_t now_us) override { line_.time_passed(now_us); }
    int64_t next_event(int64_t now_us) override {
        if (pace_ == Pace::air) return now_us + (port_.at_mark() ? kUrgentYieldUs : kQuietYieldUs);
        const int64_t next = line_.next_event(now_us);
        // Each millisecond boundary may change the level read through noise.
        return noise_.active() ? std::min(next, (now_us / 1000 + 1) * 1000) : next;
    }

  private:
    platform::SimLine& line_;
    const ReceiverPort& port_;
    const Noise& noise_;
    Pace pace_;
};

// The receiver's state as the terminal starts it, at one speed step.
void reset_receiver(int step) {
    skorost = int16_t(step);
    rew_pr = 1;
    flag_rus = 0;
    reg_ru = 0, reg_la = 1, reg_cif = 0;
    fl_d = fl_e = fl_pus = iz = 0;
    xx0 = 3, yy0 = 0;
    select_port(0);
}

// The carrier comes up, the remote sends the text from 0.1 s and then holds
// mark for half a second; the end of the scenario ends the run.
platform::Scenario remote_sends(const std::string& text, double bit_us) {
    platform::Scenario sc;
    platform::ScenarioCommand carrier;
    carrier.kind = platform::ScenarioCommand::Kind::carrier;
    carrier.on = true;
    sc.commands.push_back(carrier);
    platform::ScenarioCommand send;
    send.kind = platform::ScenarioCommand::Kind::send;
    send.when = platform::ScenarioCommand::When::at;
    send.at_us = 100000;
    send.text = text;
    send.bit_us = bit_us;
    sc.commands.push_back(send);
    platform::ScenarioCommand mark;
    mark.kind = platform::ScenarioCommand::Kind::level;
    mark.level = 1;
    mark.duration_us = 500000;
    sc.commands.push_back(mark);
    return sc;
}

// The characters priem shows while the remote sends text at bit_us.
std::string receive(int step, const std::string& text, double bit_us, const Noise& noise,
                    Pace pace) {
    platform::SimLine line;
    std::string error;
    if (!line.open(remote_sends(text, bit_us), {}, nullptr, &error)) {
        std::fprintf(stderr, "receiver bench: %s\n", error.c_str());
        std::exit(1);
    }
    platform::VirtualTiming timing;
    platform::SimPort sim_port(line, timing);
    ReceiverPort port(sim_port, timing, noise);
    ReceiverWorld world(line, port, noise, pace);
    platform::VirtualSystem system(timing, 0);
    platform::install(nullptr, &port, &timing, &system, &world);
    reset_receiver(step);
    std::string shown;
    try {
        for (;;) {
            // From a fixed place a shown character always moves the cursor.
            xx0 = 3, yy0 = 1;
            priem();
            if (xx0 != 3 || yy0 != 1) shown += char(simwol2);
        }
    } catch (const platform::ProgramExit&) {
    }
    platform::uninstall();
    return shown;
}

struct Condition {
    const char* name;
    double rate_off;  // the remote's bit rate over the nominal one, less 1
    double flip;      // the chance of an inverted millisecond
};

double error_percent(int step, const std::string& text, const Condition& c, Pace pace) {
    const double bit_us = 2000.0 * step / (1 + c.rate_off);
    const int draws = c.flip > 0 ? kNoiseDraws : 1;
    size_t errors = 0;
    for (int d = 0; d < draws; ++d) {
        const Noise noise(c.flip, splitmix(kNoiseSeed + uint64_t(d)));
        errors += bench::edit_distance(text, receive(step, text, bit_us, noise, pace));
    }
    return 100.0 * double(errors) / double(text.size() * size_t(draws));
}

void print_table(const char* title, const std::string& text, const std::vector<Condition>& rows,
                 Pace pace) {
    std::printf("%s\n\n| |", title);
    for (int step = kFirstStep; step >= kLastStep; --step)
        std::printf(" %.4g Bd (%d) |", 1000.0 / (2 * step), step);
    std::printf("\n|---|");
    for (int step = kFirstStep; step >= kLastStep; --step) std::printf("---:|");
    std::printf("\n");
    for (const Condition& c : rows) {
        std::printf("| %s |", c.name);
        for (int step = kFirstStep; step >= kLastStep; --step)
            std::printf(" %.2f |", error_percent(step, text, c, pace));
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("\n");
}

double wall_s_now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

int remove_entry(const char* path, const struct stat*, int, FTW*) {
    return remove(path);
}

// An hour of station time in the wait loop of a fresh station with no
// carrier and no keys; returns the wall time it took in seconds, or -1.
double idle_hour() {
    char top[] = "/tmp/vernibox-bench-XXXXXX";
    char old_cwd[4096];
    if (!mkdtemp(top) || !getcwd(old_cwd, sizeof old_cwd)) return -1;
    const std::string dir = std::string(top) + "/station";
    std::vector<std::string> kept;
    std::string error;
    double wall_s = -1;
    platform::Scenario sc;
    if (platform::write_station(dir, station_files(), &kept, &error) &&
        platform::parse_scenario("at 3600 end\n", &sc, &error) && chdir(dir.c_str()) == 0) {
        platform::SimLine line;
        if (line.open(sc, {}, nullptr, &error)) {
            platform::VirtualTiming timing;
            platform::SimPort port(line, timing);
            // 2026-03-01 12:00 UTC: any fixed calendar time will do.
            platform::VirtualSystem system(timing, 1772366400);
            platform::install(nullptr, &port, &timing, &system, &line);
            const double start = wall_s_now();
            try {
                station::main();
            } catch (const platform::ProgramExit&) {
            }
            if (timing.now_us() >= 3600'000'000) wall_s = wall_s_now() - start;
            platform::uninstall();
        }
        if (chdir(old_cwd) != 0) error = "cannot return to the working directory";
    }
    if (!error.empty()) std::fprintf(stderr, "receiver bench: %s\n", error.c_str());
    nftw(top, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    return wall_s;
}

}  // namespace

int main() {
    platform::LinuxFiles disk;
    platform::set_files(&disk);
    const double start = wall_s_now();
    const std::string text = make_text();
    std::printf("vernibox receiver bench: character error rate in %% of %d characters\n",
                kTextLength);
    std::printf("(virtual time; columns: speed in baud, speed step in brackets)\n\n");
    const std::vector<Condition> rates = {
        {"-10 %", -0.10, 0}, {"-8 %", -0.08, 0}, {"-5 %", -0.05, 0},
        {"-2 %", -0.02, 0},  {"0 %", 0, 0},      {"+2 %", 0.02, 0},
        {"+5 %", 0.05, 0},   {"+8 %", 0.08, 0},  {"+10 %", 0.10, 0}};
    print_table(
        "Remote bit rate off (+: a faster remote, shorter bits), polls at the pace of the air",
        text, rates, Pace::air);
    char title[200];
    std::snprintf(title, sizeof title,
                  "Noisy line, exact bit rate: each 1 ms of the line inverted with probability p "
                  "(%d draws), polls at the pace of the air",
                  kNoiseDraws);
    print_table(
        title, text,
        {{"p = 1 %", 0, 0.01}, {"p = 5 %", 0, 0.05}, {"p = 10 %", 0, 0.10}, {"p = 20 %", 0, 0.20}},
        Pace::air);
    print_table("Remote bit rate off, polls as the simulator's virtual time moves them", text,
                rates, Pace::simulator);
    const double idle_s = idle_hour();
    if (idle_s < 0) {
        std::printf("Idle wait loop: the hour did not run\n");
        return 1;
    }
    std::printf("Idle wait loop, 3600 s of station time: %.2f s of wall time   (< 2 s: %s)\n",
                idle_s, idle_s < 2 ? "ok" : "MISSED");
    std::printf("Bench wall time: %.1f s\n", wall_s_now() - start);
    return 0;
}
