// Waits and polls against CLOCK_MONOTONIC. A wait sleeps with an absolute
// deadline until a margin before it, tells the listener, and spins the rest;
// waits that follow each other straight away chain from the previous deadline
// so that a run of them keeps its total length. The constants below were
// chosen by measuring with vernibox-bench on a virtual machine.
#include "platform/linux/real_timing.h"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

#include "platform/linux/speaker.h"

namespace platform {
namespace {

constexpr int64_t kNsPerUs = 1'000;
constexpr int64_t kNsPerMs = 1'000'000;
constexpr int64_t kNsPerS = 1'000'000'000;

// A wait chains from the previous deadline when its caller came back within
// kChainGapNs of the previous wait's return: between the elements of a frame
// or the samples of a bit the caller only switches a line or reads an input,
// a matter of microseconds, while anything near a millisecond (the shortest
// wait there is) means the caller was doing something else. The gap is
// counted from the return rather than from the deadline because the
// machine's own lateness (a sleep woken 1.5 ms late now and then under a
// hypervisor) must be made good by the next element, not restart the grid.
// Lateness beyond kChainLateNs is a stall (a stopped process, a listener
// that ran long): catching up would swallow whole elements, the shortest of
// which is 10 ms, so the grid starts again from now.
constexpr int64_t kChainGapNs = 1 * kNsPerMs;
constexpr int64_t kChainLateNs = 10 * kNsPerMs;

// The sleep ends this far before the deadline and the rest is spun: an
// eighth of the wait, at most 2 ms. On a quiet virtual machine sleeps wake
// about 50 us late, but while the host is busy a tenth of the 33 ms sleeps
// woke more than 300 us late and the worst 2.5 ms, so a fixed margin small
// enough for 1 ms samples lets the long elements of a frame overrun: frames
// measured with 150 or 300 us margins missed by up to 3 ms where 2 ms
// margins kept them within 0.1 ms. A share of the wait keeps the spinning
// at an eighth of a core at most (125 us per receive sample, 2 ms per data
// bit); margins of 3 and 4 ms gained nothing, as the remaining misses are
// the host taking the processor away during the spin itself.
constexpr int64_t kSpinMarginMaxNs = 2 * kNsPerMs;
constexpr int64_t kSpinMarginShare = 8;

// Long sleeps are cut into slices so that the screen and a real-time
// scenario keep up during a pause of seconds.
constexpr int64_t kListenerSliceNs = 50 * kNsPerMs;

// Poll yields: an urgent one must meet a start bit within a fraction of a
// millisecond; a quiet one only waits for a key or a carrier, and 3 ms keeps
// a loop of two polls per turn near 1 % of a core (a key is seen within one
// turn of about 6 ms).
constexpr int64_t kUrgentYieldNs = kUrgentPollYieldUs * kNsPerUs;
constexpr int64_t kQuietYieldNs = kQuietPollYieldUs * kNsPerUs;

int64_t monotonic_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * kNsPerS + ts.tv_nsec;
}

void sleep_until_ns(int64_t t) {
    const timespec ts{static_cast<time_t>(t / kNsPerS), static_cast<long>(t % kNsPerS)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

}  // namespace

RealTiming::RealTiming() : start_ns_(monotonic_ns()) {
    // The default slack of 50 us would be added to every sleep. It belongs to
    // the calling thread: the station runs in the thread that builds this.
    prctl(PR_SET_TIMERSLACK, 1UL);
}

int64_t RealTiming::now_us() {
    return (monotonic_ns() - start_ns_) / kNsPerUs;
}

void RealTiming::wait_ms(int ms) {
    wait_ns(int64_t{ms} * kNsPerMs);
}

void RealTiming::wait_s(int s) {
    wait_ns(int64_t{s} * kNsPerS);
}

void RealTiming::wait_ns(int64_t length_ns) {
    length_ns = std::max<int64_t>(length_ns, 0);
    int64_t t = monotonic_ns();
    const bool chained = last_deadline_ns_ != kNoChain && t - last_return_ns_ <= kChainGapNs &&
                         last_return_ns_ - last_deadline_ns_ <= kChainLateNs;
    const int64_t deadline = (chained ? last_deadline_ns_ : t) + length_ns;
    const int64_t wake = deadline - std::min(kSpinMarginMaxNs, length_ns / kSpinMarginShare);

    while (listener_) {
        const int64_t until = std::min(t + kListenerSliceNs, next_event_ns(t));
        if (until >= wake) break;
        sleep_until_ns(until);
        tell_listener();
        t = monotonic_ns();
    }
    if (t < wake) sleep_until_ns(wake);
    // Before the spin, so that the listener's time comes out of the margin
    // and not out of the deadline; one that overruns it makes the wait late.
    tell_listener();
    while ((t = monotonic_ns()) < deadline) {
    }

    last_deadline_ns_ = deadline;
    last_return_ns_ = t;
    waited_since_poll_ = true;
}

void RealTiming::poll(bool urgent) {
    if (!waited_since_poll_) {
        // The yield ends early where the listener has something to do, so
        // that a scenario's key or edge is met at its time, as in virtual
        // time.
        const int64_t now = monotonic_ns();
        sleep_until_ns(
            std::min(now + (urgent ? kUrgentYieldNs : kQuietYieldNs), next_event_ns(now)));
        // The caller is waiting for an input, not keeping time: the next wait
        // counts from the moment the input came.
        last_deadline_ns_ = kNoChain;
    }
    waited_since_poll_ = false;
    tell_listener();
}

int64_t RealTiming::next_event_ns(int64_t now_ns) {
    if (!listener_) return INT64_MAX;
    const int64_t event_us = listener_->next_event((now_ns - start_ns_) / kNsPerUs);
    // Further than a day is as good as never, and keeps the sum in range.
    if (event_us - (now_ns - start_ns_) / kNsPerUs > 86'400'000'000) return INT64_MAX;
    return start_ns_ + event_us * kNsPerUs;
}

void RealTiming::tone(unsigned hz) {
    tone_hz_.store(hz, std::memory_order_relaxed);
    if (Speaker* s = speaker_.load(std::memory_order_relaxed)) s->tone(hz);
}

void RealTiming::tone_off() {
    tone_hz_.store(0, std::memory_order_relaxed);
    if (Speaker* s = speaker_.load(std::memory_order_relaxed)) s->off();
}

void RealTiming::silence() noexcept {
    tone_hz_.store(0, std::memory_order_relaxed);
    if (Speaker* s = speaker_.load(std::memory_order_relaxed)) s->silence();
}

void RealTiming::tell_listener() {
    if (listener_) listener_->time_passed(now_us());
}

}  // namespace platform
