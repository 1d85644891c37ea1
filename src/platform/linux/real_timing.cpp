// Waits and polls against CLOCK_MONOTONIC. A wait sleeps with an absolute
// deadline until a margin before it, tells the listener, and spins the rest;
// waits that follow each other straight away chain from the previous deadline
// so that a run of them keeps its total length. Given the input's history,
// waits only move the station's moment on; reads sleep until the history
// holds their moment, polls until it shows a change, and writes until their
// moment comes. The constants below were chosen by measuring with
// vernibox-bench on a virtual machine.
#include "platform/linux/real_timing.h"

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/clock_text.h"
#include "platform/linux/speaker.h"
#include "platform/machine.h"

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
// Without a history, a long run of quiet polls (a station idle with no
// carrier) sleeps longer each time, as virtual time steps longer, up to
// kWaitSliceNs: after this many polls of the run, twice as long each.
constexpr int kQuietPollsAsShort = 8;

// With a history: a poll that waits for the input sleeps at most this long,
// so that a typed key is seen within two slices (the station's loop polls
// twice a turn); a read sleeps until its moment has settled and this much
// more, so that the reads of the samples of an element (the shortest is 10
// ms) cost one wake-up between them. Lateness up to kKeepGridNs at a write
// keeps the grid of the transmitted elements (the next element is on time
// again); more means the station was reading, or stalled, and it starts
// from now. It is shorter than any history's settling time, so that a
// change noted at its moment is noted before anyone reads that moment.
constexpr int64_t kWaitSliceNs = 25 * kNsPerMs;
// A poll in a loop on the input moves the station this much through what
// the history holds, landing on a change that lies within it; before a
// change further on it leaves kPollSteps such steps to go.
constexpr int64_t kPollStepNs = kNsPerMs;
constexpr int64_t kPollSteps = 3;
constexpr int64_t kReadBatchNs = 10 * kNsPerMs;
constexpr int64_t kKeepGridNs = 2 * kNsPerMs;
// An exact wait's spin: at real-time priority a sleep on the development
// machine woke up to 0.4 ms late with every core busy (0.6 ms while other
// real-time threads ran); otherwise the margin of the waits above.
constexpr int64_t kRealtimeSpinNs = 500 * kNsPerUs;
// The last stretch before an edge, in which the listener is not told.
constexpr int64_t kEdgeQuietNs = 5 * kNsPerMs;
// The lateness warning comes at most this often.
constexpr int64_t kWarnEveryNs = 10 * kNsPerS;
// Above the waits of ordinary threads, below the kernel's own.
constexpr int kKeyingPriority = 10;
// Lines held for the screen's restore beyond this many are only counted:
// a station left for weeks on a laptop that sleeps every night must not
// grow without end.
constexpr int kHeldLinesMax = 20;

class LinuxTimingSys final : public TimingSys {
  public:
    int64_t now_ns() override {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return int64_t{ts.tv_sec} * kNsPerS + ts.tv_nsec;
    }
    void sleep_until_ns(int64_t t) override {
        const timespec ts{static_cast<time_t>(t / kNsPerS), static_cast<long>(t % kNsPerS)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }
    int64_t wall_ns() override { return read_clock(CLOCK_REALTIME); }
    int64_t boot_ns() override { return read_clock(CLOCK_BOOTTIME); }

  private:
    static int64_t read_clock(clockid_t id) {
        timespec ts;
        clock_gettime(id, &ts);
        return int64_t{ts.tv_sec} * kNsPerS + ts.tv_nsec;
    }
};

bool set_fifo(bool on) {
    sched_param p{};
    p.sched_priority = on ? kKeyingPriority : 0;
    return pthread_setschedparam(pthread_self(), on ? SCHED_FIFO : SCHED_OTHER, &p) == 0;
}

}  // namespace

TimingSys& real_timing_sys() {
    static LinuxTimingSys sys;
    return sys;
}

RealTiming::RealTiming(TimingSys& sys) : sys_(sys), start_ns_(sys.now_ns()) {
    // The default slack of 50 us would be added to every sleep. It belongs to
    // the calling thread: the station runs in the thread that builds this.
    prctl(PR_SET_TIMERSLACK, 1UL);
    watch_clocks();
}

RealTiming::~RealTiming() {
    std::fputs(held_.c_str(), stderr);
    if (held_lines_ > kHeldLinesMax)
        std::fprintf(stderr, "vernibox: and %d more such lines\n", held_lines_ - kHeldLinesMax);
}

int64_t RealTiming::now_us() {
    return ((input_ ? station_ns_ : sys_.now_ns()) - start_ns_) / kNsPerUs;
}

void RealTiming::set_input(InputHistory* history) {
    input_ = history;
    station_ns_ = sys_.now_ns();
    unread_change_ = false;
}

std::string RealTiming::use_realtime_priority() {
    realtime_ = set_fifo(true) && set_fifo(false);
    if (!realtime_) return "keying without real-time priority (the README says how to allow it)";
    // A page fault in the middle of an element would lengthen it. Pages are
    // locked as they are touched, not all at once: a process may map far
    // more than it uses (a sanitizer's shadow memory).
    const bool locked = mlockall(MCL_CURRENT | MCL_FUTURE | MCL_ONFAULT) == 0;
    return locked ? "keying at real-time priority"
                  : "keying at real-time priority, memory not locked";
}

void RealTiming::wait_ms(int ms) {
    wait_ns(int64_t{ms} * kNsPerMs);
}

void RealTiming::wait_s(int s) {
    wait_ns(int64_t{s} * kNsPerS);
}

void RealTiming::wait_ns(int64_t length_ns) {
    length_ns = std::max<int64_t>(length_ns, 0);
    if (input_) return wait_lazily(length_ns);
    int64_t t = sys_.now_ns();
    const bool chained = last_deadline_ns_ != kNoChain && t - last_return_ns_ <= kChainGapNs &&
                         last_return_ns_ - last_deadline_ns_ <= kChainLateNs;
    const int64_t deadline = (chained ? last_deadline_ns_ : t) + length_ns;
    const int64_t wake = deadline - std::min(kSpinMarginMaxNs, length_ns / kSpinMarginShare);

    while (listener_) {
        const int64_t until = std::min(t + kListenerSliceNs, next_event_ns(t));
        if (until >= wake) break;
        sys_.sleep_until_ns(until);
        tell_listener();
        t = sys_.now_ns();
    }
    if (t < wake) sys_.sleep_until_ns(wake);
    // Before the spin, so that the listener's time comes out of the margin
    // and not out of the deadline; one that overruns it makes the wait late.
    tell_listener();
    while ((t = sys_.now_ns()) < deadline) {
    }

    last_deadline_ns_ = deadline;
    last_return_ns_ = t;
    waited_since_poll_ = true;
}

void RealTiming::poll(bool urgent) {
    if (input_) return poll_history();
    if (!waited_since_poll_) {
        // The yield ends early where the listener has something to do, so
        // that a scenario's key or edge is met at its time, as in virtual
        // time; so does a long one at the station's next whole second, when
        // a loop that watches the calendar clock may go on.
        const int64_t now = sys_.now_ns();
        int64_t yield = urgent ? kUrgentYieldNs : kQuietYieldNs;
        if (!urgent && quiet_run_ >= kQuietPollsAsShort)
            yield = std::min(yield << std::min(quiet_run_ - kQuietPollsAsShort + 1, 20),
                             std::max(yield, kWaitSliceNs));
        const int64_t since_start = now - start_ns_;
        const int64_t next_second = start_ns_ + (since_start / kNsPerS + 1) * kNsPerS;
        const int64_t event = next_event_ns(now);
        int64_t until = now + yield;
        bool at_change = false;
        if (yield > kQuietYieldNs && next_second <= until) until = next_second, at_change = true;
        if (event <= until) until = event, at_change = true;
        sys_.sleep_until_ns(until);
        quiet_run_ = urgent || at_change ? 0 : quiet_run_ + 1;
        // The caller is waiting for an input, not keeping time: the next wait
        // counts from the moment the input came.
        last_deadline_ns_ = kNoChain;
    } else {
        quiet_run_ = 0;
    }
    waited_since_poll_ = false;
    tell_listener();
}

void RealTiming::wait_lazily(int64_t length_ns) {
    waited_since_poll_ = true;
    // The listener is told each of its events inside the wait at its own
    // moment, as virtual time tells it: a scenario's command that falls in
    // a wait of a second must not run at the wait's end.
    const int64_t target = station_ns_ + length_ns;
    for (;;) {
        const int64_t event = next_event_ns(station_ns_);
        station_ns_ = event > station_ns_ && event < target ? event : target;
        if (station_ns_ - sys_.now_ns() > kLeadNs) sleep_to(station_ns_ - kLeadNs);
        tell_listener();
        if (station_ns_ == target) return;
    }
}

void RealTiming::poll_history() {
    lower_priority();
    if (waited_since_poll_ || unread_change_) {
        // The caller has not yet read the level it waited for.
        waited_since_poll_ = unread_change_ = false;
        tell_listener();
        return;
    }
    int64_t wall = sys_.now_ns();
    if (wall - station_ns_ > kDepthNs || !input_->keeps(station_ns_)) fell_behind(wall);
    int64_t limit = wall - input_->settle_ns();  // the history holds every change until here
    int64_t change = input_->next_change(station_ns_);
    // No poll takes the station past the listener's next event or its next
    // whole second, where a scenario's command or a loop that watches the
    // calendar clock must run at its own moment, as in virtual time.
    const int64_t before = station_ns_;
    const int64_t since_start = station_ns_ - start_ns_;
    const int64_t event =
        std::min(next_event_ns(station_ns_), start_ns_ + (since_start / kNsPerS + 1) * kNsPerS);
    if (change <= station_ns_ + kPollStepNs) {
        // An edge is met at its moment, as a start bit must be.
        if (change > limit) sleep_to(change + input_->settle_ns());
        station_ns_ = change;
        unread_change_ = true;
    } else if (change != INT64_MAX && change - kPollSteps * kPollStepNs > station_ns_) {
        // A level held for long is skipped, but for the last few polls
        // before its end: a caller that loops on more than one poll must
        // still see it, as a wait for the stop element of a frame does.
        station_ns_ =
            std::min(change - kPollSteps * kPollStepNs, std::max(station_ns_ + kPollStepNs, limit));
    } else if (change != INT64_MAX) {
        station_ns_ += kPollStepNs;
    } else if (limit - station_ns_ > kPollStepNs) {
        station_ns_ = limit;
    } else {
        // The history holds the listener's event once it has settled:
        // sleep until then rather than poll through the time it takes.
        const int64_t until = std::min(wall + kWaitSliceNs, event + input_->settle_ns());
        if (until > wall) input_->wait_change(station_ns_, until);
        wall = sys_.now_ns();
        limit = wall - input_->settle_ns();
        change = input_->next_change(station_ns_);
        if (change != INT64_MAX)
            station_ns_ = std::max(station_ns_, change - kPollSteps * kPollStepNs);
        else
            station_ns_ = std::max(station_ns_, limit);
    }
    if (station_ns_ > event && event > before) station_ns_ = event;
    tell_listener();
}

int64_t RealTiming::read_moment_ns() {
    if (!input_) return -1;
    lower_priority();
    unread_change_ = false;
    const int64_t wall = sys_.now_ns();
    if (wall - station_ns_ > kDepthNs || !input_->keeps(station_ns_)) fell_behind(wall);
    const int64_t settled = station_ns_ + input_->settle_ns();
    if (wall < settled) sleep_to(settled + kReadBatchNs);
    return station_ns_;
}

int64_t RealTiming::write_moment_ns() {
    if (!input_) return -1;
    // No listener here: a redraw between the wait and the write would make
    // the edge late. The wait that follows the write tells it.
    const int64_t wall = sys_.now_ns();
    if (wall - station_ns_ > kKeepGridNs)
        station_ns_ = wall;
    else if (station_ns_ > wall)
        wait_exactly(station_ns_);
    return station_ns_;
}

void RealTiming::sleep_to(int64_t t_ns) {
    for (int64_t now = sys_.now_ns(); now < t_ns; now = sys_.now_ns()) {
        sys_.sleep_until_ns(std::min({t_ns, now + kListenerSliceNs, next_event_ns(now)}));
        tell_listener();
    }
}

void RealTiming::wait_exactly(int64_t t_ns) {
    // The priority lasts through the write and the waits of the elements
    // that follow: dropped between them, on a busy machine the thread waits
    // for its turn, now and then longer than an element.
    raised_ = realtime_ && (raised_ || set_fifo(true));
    // The listener (a redraw, which writes to the terminal) is told along a
    // long wait, each time before a slice of sleep rather than after it, and
    // never within kEdgeQuietNs of the edge: one that ran into the spin made
    // the edge late by what it took, now and then by milliseconds.
    for (int64_t now = sys_.now_ns(); t_ns - now > kEdgeQuietNs;) {
        tell_listener();
        now = sys_.now_ns();
        const int64_t next = std::min(now + kListenerSliceNs, next_event_ns(now));
        if (next >= t_ns - kEdgeQuietNs) break;
        if (next > now) sys_.sleep_until_ns(next);
        now = sys_.now_ns();
    }
    const int64_t margin = raised_ ? kRealtimeSpinNs : kSpinMarginMaxNs;
    if (sys_.now_ns() < t_ns - margin) sys_.sleep_until_ns(t_ns - margin);
    // The spin ends at t_ns whatever happens: a thread at real-time priority
    // must never hold a core longer than that.
    while (sys_.now_ns() < t_ns) {
    }
}

void RealTiming::lower_priority() {
    if (raised_) set_fifo(false);
    raised_ = false;
}

void RealTiming::fell_behind(int64_t wall_ns) {
    ++late_count_;
    ++breaks_;
    const int64_t behind_ms = (wall_ns - station_ns_) / kNsPerMs;
    station_ns_ = wall_ns - input_->settle_ns();
    unread_change_ = false;
    if (warned_ns_ != INT64_MIN && wall_ns - warned_ns_ < kWarnEveryNs) return;
    warned_ns_ = wall_ns;
    char line[160];
    std::snprintf(line, sizeof line,
                  "vernibox: warning: the station fell %lld ms behind the line; what it "
                  "received then may be wrong (%d times so far)",
                  static_cast<long long>(behind_ms), late_count_);
    tell_later(line);
}

int64_t RealTiming::next_event_ns(int64_t now_ns) {
    if (!listener_) return INT64_MAX;
    const int64_t event_us = listener_->next_event((now_ns - start_ns_) / kNsPerUs);
    // Further than a day is as good as never, and keeps the sum in range.
    if (event_us - (now_ns - start_ns_) / kNsPerUs > 86'400'000'000) return INT64_MAX;
    return start_ns_ + event_us * kNsPerUs;
}

void RealTiming::tone(unsigned hz) {
    if (hz != current_tone()) write_moment_ns();
    tone_hz_.store(hz, std::memory_order_relaxed);
    if (Speaker* s = speaker_.load(std::memory_order_relaxed)) s->tone(hz);
}

void RealTiming::tone_off() {
    if (current_tone() != 0) write_moment_ns();
    tone_hz_.store(0, std::memory_order_relaxed);
    if (Speaker* s = speaker_.load(std::memory_order_relaxed)) s->off();
}

void RealTiming::silence() noexcept {
    tone_hz_.store(0, std::memory_order_relaxed);
    if (Speaker* s = speaker_.load(std::memory_order_relaxed)) s->silence();
}

void RealTiming::tell_listener() {
    watch_clocks();
    if (listener_) listener_->time_passed(now_us());
}

void RealTiming::watch_clocks() {
    ClockReading r;
    r.mono_before_ns = sys_.now_ns();
    r.wall_ns = sys_.wall_ns();
    r.boot_ns = sys_.boot_ns();
    r.mono_after_ns = sys_.now_ns();
    const ClockJump jump = jumps_.look(r);
    if (jump.slept_ns == 0 && jump.stepped_ns == 0) return;
    struct tm local {};
    local_time(r.wall_ns / kNsPerS, &local);
    char when[32];
    format_time(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    char line[200];
    if (jump.slept_ns != 0) {
        // The monotonic clock stood still while the line went on: what the
        // input's history holds on either side of the sleep does not join
        // up, and a frame keyed when the computer went to sleep may have
        // held the transmitter all the while.
        ++breaks_;
        if (input_) {
            station_ns_ = std::max(station_ns_, r.mono_after_ns);
            unread_change_ = false;
        }
        last_deadline_ns_ = kNoChain;
        const bool released = unkey_transmitter();
        std::snprintf(line, sizeof line,
                      "vernibox: %s: the computer was suspended for %.1f s; %s at the next "
                      "start bit",
                      when, double(jump.slept_ns) / kNsPerS,
                      released ? "the transmitter was released, and reception starts again"
                               : "reception starts again");
        tell_later(line);
    }
    if (jump.stepped_ns != 0) {
        std::snprintf(line, sizeof line, "vernibox: %s: the wall clock was set %.1f s %s", when,
                      double(jump.stepped_ns < 0 ? -jump.stepped_ns : jump.stepped_ns) / kNsPerS,
                      jump.stepped_ns < 0 ? "back" : "ahead");
        tell_later(line);
    }
}

void RealTiming::tell_later(const std::string& line) {
    // Written now, the line would land in the middle of the screen.
    if (!isatty(STDERR_FILENO)) {
        std::fprintf(stderr, "%s\n", line.c_str());
        return;
    }
    if (++held_lines_ <= kHeldLinesMax) held_ += line + "\n";
}

}  // namespace platform
