// Measures the real timing back end on this machine and prints a report: how
// late 1 ms waits come, how exact a transmitted frame's length is, and how
// much of a core a receiving and an idle station use, and how much processor
// time the host took meanwhile. Each section is one function called from
// main, so another is added by writing it and calling it there; it owns
// nothing beyond its own samples.
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench_host.h"
#include "platform/linux/real_timing.h"

namespace {

using bench::cpu_us;
using bench::Steal;
using bench::steal_now;
using bench::verdict;

struct Spread {
    int64_t median, p99, max;
};

Spread spread_of(std::vector<int64_t> v) {
    std::sort(v.begin(), v.end());
    // p99 by nearest rank: 99 % of the samples are at or below it.
    return {v[v.size() / 2], v[(v.size() * 99 + 99) / 100 - 1], v.back()};
}

// Two polls with nothing between them: the second yields, which ends a chain
// of waits, so the next measurement starts from now.
void break_chain(platform::RealTiming& timing) {
    timing.poll(true);
    timing.poll(true);
}

// Chained 1 ms waits, as the receiver samples a frame: lateness of each
// return against the grid laid from the first call. The back end starts its
// grid again from now after a wait that came back more than 10 ms late (a
// stall of the machine); so does this one, and counts such stalls.
void report_sample_lateness(platform::RealTiming& timing) {
    constexpr int kWaits = 5000;
    constexpr int64_t kStallUs = 10'000;
    std::vector<int64_t> late(kWaits);
    int stalls = 0;
    break_chain(timing);
    int64_t grid = timing.now_us();
    for (int i = 0; i < kWaits; ++i) {
        if (i > 0 && late[i - 1] > kStallUs) {
            grid = timing.now_us();
            ++stalls;
        }
        timing.wait_ms(1);
        grid += 1000;
        late[i] = timing.now_us() - grid;
    }
    const Spread s = spread_of(late);
    std::printf("1 ms waits, %d chained, lateness against the grid:\n", kWaits);
    std::printf("  median %lld us, p99 %lld us, max %lld us, stalls over 10 ms %d\n",
                static_cast<long long>(s.median), static_cast<long long>(s.p99),
                static_cast<long long>(s.max), stalls);
}

// A 165 ms frame of 2, 22 and 33 ms waits: the 22 ms start element as eleven
// chained 2 ms waits, five 22 ms data bits and the 33 ms stop element. Short
// and long waits both take part; the chain carries any lateness forward, so
// the error is what the last, longest wait leaves. Each frame starts from
// now.
void report_frame_error(platform::RealTiming& timing) {
    constexpr int kFrames = 100;
    constexpr int64_t kFrameUs = 165'000;
    std::vector<int64_t> error(kFrames);
    for (int f = 0; f < kFrames; ++f) {
        break_chain(timing);
        const int64_t start = timing.now_us();
        for (int i = 0; i < 11; ++i) timing.wait_ms(2);
        for (int i = 0; i < 5; ++i) timing.wait_ms(22);
        timing.wait_ms(33);
        error[f] = timing.now_us() - start - kFrameUs;
    }
    const Spread s = spread_of(error);
    std::printf("165 ms frames (11 x 2 + 5 x 22 + 33 ms), %d, length error:\n", kFrames);
    std::printf("  median %lld us, p99 %lld us, max %lld us   (p99 < 100 us: %s)\n",
                static_cast<long long>(s.median), static_cast<long long>(s.p99),
                static_cast<long long>(s.max), verdict(s.p99 < 100));
}

// Runs `turn` for three seconds; the share of one core used meanwhile, in
// percent, and the median length of a turn in microseconds.
template <typename Turn>
void report_cpu(platform::RealTiming& timing, const char* what, double limit_percent, Turn turn) {
    constexpr int64_t kRunUs = 3'000'000;
    std::vector<int64_t> turns;
    break_chain(timing);
    const int64_t cpu_start = cpu_us();
    const int64_t start = timing.now_us();
    int64_t t = start;
    while (t - start < kRunUs) {
        turn();
        const int64_t next = timing.now_us();
        turns.push_back(next - t);
        t = next;
    }
    const double percent =
        100.0 * static_cast<double>(cpu_us() - cpu_start) / static_cast<double>(t - start);
    std::printf("%s, 3 s:\n", what);
    std::printf("  %.1f %% of one core, turn median %lld us   (< %.0f %%: %s)\n", percent,
                static_cast<long long>(spread_of(turns).median), limit_percent,
                verdict(percent < limit_percent));
}

// Host contention during the run: on a virtual machine the tails of every
// figure above follow it, so the report says how busy the host was.
void report_steal(const Steal& before) {
    const Steal after = steal_now();
    if (after.total <= before.total) return;
    std::printf("Processor time taken by the host during the run: %.1f %%\n",
                100.0 * static_cast<double>(after.stolen - before.stolen) /
                    static_cast<double>(after.total - before.total));
}

}  // namespace

int main() {
    const Steal steal_at_start = steal_now();
    platform::RealTiming timing;
    std::printf("vernibox timing bench: the real back end on this machine\n\n");
    report_sample_lateness(timing);
    report_frame_error(timing);
    report_cpu(timing, "Receiving (a 1 ms wait and an urgent poll per turn)", 20, [&] {
        timing.wait_ms(1);
        timing.poll(true);
    });
    report_cpu(timing, "Idle (two quiet polls per turn, as a key and carrier loop)", 2, [&] {
        timing.poll(false);
        timing.poll(false);
    });
    report_steal(steal_at_start);
    return 0;
}
