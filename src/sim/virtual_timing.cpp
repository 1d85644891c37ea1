// Virtual station time: every wait and every repeated poll steps through
// the scheduled moments of the scenario in order, so that each command runs
// at its own time.
#include "sim/virtual_timing.h"

#include <algorithm>
#include <cstdint>

namespace platform {

void VirtualTiming::tell() {
    listener_->time_passed(now_);
    quiet_ = listener_->quiet_until(now_);
    quiet_of_ = listener_;
    event_known_ = false;
}

int64_t VirtualTiming::next_event() {
    if (!quiet(now_)) return listener_->next_event(now_);
    if (!event_known_) event_ = listener_->next_event(now_), event_known_ = true;
    return event_;
}

void VirtualTiming::advance_to(int64_t target) {
    while (now_ < target) {
        if (!listener_) {
            now_ = target;
            return;
        }
        // Every moment up to the target is quiet: telling it would do nothing.
        if (quiet(target)) {
            now_ = target;
            return;
        }
        int64_t step = std::min(target, next_event());
        if (step <= now_) step = target;
        now_ = step;
        tell();
    }
}

void VirtualTiming::wait_ms(int ms) {
    polled_last_ = false;
    run_ = 0;
    if (ms > 0) advance_to(now_ + int64_t(ms) * 1000);
}

void VirtualTiming::wait_s(int s) {
    polled_last_ = false;
    run_ = 0;
    if (s > 0) advance_to(now_ + int64_t(s) * 1000000);
}

int VirtualTiming::wait_steady_ms(int ms) {
    if (ms <= 0 || !quiet(now_)) return 0;
    // As ms waits of a millisecond, each followed by a poll and a read, all
    // inside the quiet: the polls tell nobody and the reads agree.
    const int step = int(std::min<int64_t>(ms, (quiet_ - 1 - now_) / 1000));
    if (step <= 0) return 0;
    polled_last_ = false;
    run_ = 0;
    now_ += int64_t(step) * 1000;
    return step;
}

void VirtualTiming::poll(bool urgent) {
    // Two polls in a row need not be a loop that only waits (the second half
    // of an extended key is read by a second key test; a character that
    // sends nothing leaves two key tests back to back), so a poll moves time
    // on by what it yields in real time. Only a long run of polls takes
    // longer steps, so that a day of waiting runs in seconds. No step passes
    // the listener's next event or the calendar clock's next second, the
    // moments the program's inputs can change: reaching one starts the run
    // again. While the line is at mark, time stops a microsecond short of
    // the next change, so that the poll after it (the key test and the
    // signal input take turns) meets a start edge at its moment.
    if (polled_last_) {
        const int64_t yield = urgent ? kUrgentPollYieldUs : kQuietPollYieldUs;
        const int longer = run_ < kPollsAsReal ? 0 : std::min(run_ - kPollsAsReal + 1, 20);
        int64_t target = now_ + std::min(yield << longer, std::max(yield, kMaxPollStepUs));
        bool at_change = false;
        // The calendar clock counts whole seconds of station time.
        const int64_t next_second = (now_ / 1000000 + 1) * 1000000;
        if (next_second <= target) target = next_second, at_change = true;
        if (listener_) {
            const int64_t event = next_event() - (urgent ? 1 : 0);
            if (event <= target) target = event, at_change = true;
        }
        // Nothing can change sooner than a microsecond from now.
        advance_to(std::max(target, now_ + 1));
        run_ = at_change ? 0 : run_ + 1;
    } else if (listener_ && !quiet(now_)) {
        // Commands due now (those at the very start of a run) come first.
        tell();
    }
    polled_last_ = true;
}
}  // namespace platform
