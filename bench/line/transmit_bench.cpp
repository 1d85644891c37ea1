// How exactly the station's transmitter keys its frames in real time: the
// real timing back end on the simulated line, a text sent with pered_simw at
// the slowest and the fastest speed step, and every write of the modem
// control value stamped on the monotonic clock as it is issued. Reports the
// error of each element and each frame against its nominal length, and the
// processor time the transmission took. Owns the record of writes of one
// run at a time.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../bench_host.h"
#include "line/alphabet.h"
#include "line/port_lines.h"
#include "line/settings.h"
#include "line/transmitter.h"
#include "platform/linux/linux_files.h"
#include "platform/linux/real_timing.h"
#include "platform/machine.h"
#include "platform/port.h"
#include "platform/system.h"
#include "sim/scenario.h"
#include "sim/sim_line.h"

namespace {

using bench::cpu_us;
using bench::Steal;
using bench::steal_now;
using bench::verdict;

// 60 characters with the register changes of a contact: letters, figures
// and blanks (a blank is a figure here).
const char kText[] = "RYRYRYRYRY CQ CQ DE QQ1ABC QQ1ABC PSE K UR RST 599 599 NAMES";
static_assert(sizeof kText - 1 == 60);

int64_t monotonic_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

struct Write {
    int64_t t_ns;
    uint8_t value;
};

// Forwards to the simulated line and keeps every write of a modem control
// value. The record is reserved beforehand so that keeping it costs no
// allocation while frames are timed.
class RecordingPort : public platform::Port {
  public:
    explicit RecordingPort(platform::Port& line) : line_(line) { writes_.reserve(4096); }
    void bios_init(int com, uint8_t parameters) override { line_.bios_init(com, parameters); }
    void write(uint16_t address, uint8_t value) override {
        const int64_t t = monotonic_ns();
        line_.write(address, value);
        if (platform::com_of_control_address(address) >= 0 && writes_.size() < writes_.capacity())
            writes_.push_back({t, value});
    }
    uint8_t read(uint16_t address) override { return line_.read(address); }
    void release_all() noexcept override { line_.release_all(); }
    std::vector<Write>& writes() { return writes_; }

  private:
    platform::Port& line_;
    std::vector<Write> writes_;
};

struct Spread {
    double median, p99, max;
};

// The median of the errors, and p99 and max of their size, in microseconds.
Spread spread_of(const std::vector<double>& error_us) {
    std::vector<double> signed_error = error_us, size = error_us;
    for (double& e : size) e = std::fabs(e);
    std::sort(signed_error.begin(), signed_error.end());
    std::sort(size.begin(), size.end());
    // p99 by nearest rank: 99 % of the samples are at or below it.
    return {signed_error[signed_error.size() / 2], size[(size.size() * 99 + 99) / 100 - 1],
            size.back()};
}

// Sends the text at one speed step; false when the keying did not come out
// as whole frames. A missed figure is only reported: on a busy host it says
// more about the host than about the station.
bool report_speed(int step, RecordingPort& port) {
    skorost = int16_t(step);
    rew_per = 1;
    flag_zw = 0;
    fl_kodir = 0;
    reg_ru = 0, reg_la = 1, reg_cif = 0;
    select_port(0);
    ust_dtr();
    port.writes().clear();
    const int64_t cpu_start = cpu_us();
    for (const char* c = kText; *c; ++c) pered_simw(uint8_t(*c));
    // Back to receive: this write ends the last stop element.
    ust_dtr();
    const int64_t cpu_used = cpu_us() - cpu_start;

    // A frame is seven writes: the start element (RTS only), five data bits
    // and the stop element (RTS and DTR).
    const std::vector<Write>& w = port.writes();
    if (w.size() < 8 || (w.size() - 1) % 7 != 0) {
        std::printf("speed step %d: %zu writes are not whole frames\n", step, w.size());
        return false;
    }
    const size_t frames = (w.size() - 1) / 7;
    const double bit_us = 2000.0 * step;
    std::vector<double> element_error, frame_error;
    for (size_t f = 0; f < frames; ++f) {
        const Write* fw = &w[7 * f];
        if (fw[0].value != platform::kRts || fw[6].value != (platform::kRts | platform::kDtr)) {
            std::printf("speed step %d: frame %zu is not keyed as a frame\n", step, f);
            return false;
        }
        for (int i = 0; i < 7; ++i) {
            const double nominal_us = i < 6 ? bit_us : 1.5 * bit_us;
            element_error.push_back(double(fw[i + 1].t_ns - fw[i].t_ns) / 1e3 - nominal_us);
        }
        frame_error.push_back(double(fw[7].t_ns - fw[0].t_ns) / 1e3 - 7.5 * bit_us);
    }
    const double seconds = double(w.back().t_ns - w.front().t_ns) / 1e9;
    const Spread e = spread_of(element_error), fr = spread_of(frame_error);
    std::printf("Speed step %d (%.4g Bd): %zu characters as %zu frames in %.2f s\n", step,
                1000.0 / (2 * step), sizeof kText - 1, frames, seconds);
    std::printf(
        "  elements (%d ms, stop %d ms), %zu: error median %.1f us, p99 %.1f us, max %.1f us\n",
        2 * step, 3 * step, element_error.size(), e.median, e.p99, e.max);
    // A late element that the chain makes good in the next frame shows in
    // two frames, one long and one short: the count tells such stalls apart
    // from a spread.
    const auto off = std::count_if(frame_error.begin(), frame_error.end(),
                                   [](double x) { return std::fabs(x) >= 100; });
    std::printf(
        "  frames (%d ms): error median %.1f us, p99 %.1f us, max %.1f us, %td off by 0.1 ms or "
        "more   (p99 < 100 us: %s)\n",
        15 * step, fr.median, fr.p99, fr.max, off, verdict(fr.p99 < 100));
    std::printf("  processor time: %.1f ms per second of transmission (%.1f %% of one core)\n",
                double(cpu_used) / 1e3 / seconds, double(cpu_used) / 1e4 / seconds);
    return true;
}

}  // namespace

int main() {
    platform::LinuxFiles disk;
    platform::set_files(&disk);
    platform::Scenario sc;
    std::string error;
    platform::SimLine line;
    if (!platform::parse_scenario("at 100000 end\n", &sc, &error) ||
        !line.open(sc, {}, nullptr, &error)) {
        std::fprintf(stderr, "transmit bench: %s\n", error.c_str());
        return 1;
    }
    platform::RealTiming timing;
    platform::SimPort sim_port(line, timing);
    RecordingPort port(sim_port);
    platform::VirtualSystem system(timing, 1772366400);
    platform::install(nullptr, &port, &timing, &system, &line);
    std::printf("vernibox transmit bench: frames keyed in real time on the simulated line\n");
    std::printf("(errors are measured minus nominal length; p99 and max of their size)\n\n");
    const Steal steal_at_start = steal_now();
    bool ok = true;
    for (int step : {11, 5}) ok = report_speed(step, port) && ok;
    platform::uninstall();
    // On a virtual machine the tails follow how busy the host was.
    const Steal steal = steal_now();
    if (steal.total > steal_at_start.total)
        std::printf("Processor time taken by the host during the run: %.1f %%\n",
                    100.0 * double(steal.stolen - steal_at_start.stolen) /
                        double(steal.total - steal_at_start.total));
    return ok ? 0 : 1;
}
