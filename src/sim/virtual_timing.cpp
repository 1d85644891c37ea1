// Virtual station time: every wait and every repeated poll steps through
// the scheduled moments of the scenario in order, so that each command runs
// at its own time.
#include "sim/virtual_timing.h"

#include <algorithm>
#include <cstdint>

namespace platform {

void VirtualTiming::advance_to(int64_t target) {
    while (now_ < target) {
        int64_t step = target;
        if (listener_) step = std::min(step, listener_->next_event(now_));
        if (step <= now_) step = target;
        now_ = step;
        if (listener_) listener_->time_passed(now_);
    }
}

void VirtualTiming::wait_ms(int ms) {
    polled_last_ = moved_last_ = false;
    if (ms > 0) advance_to(now_ + int64_t(ms) * 1000);
}

void VirtualTiming::wait_s(int s) {
    polled_last_ = moved_last_ = false;
    if (s > 0) advance_to(now_ + int64_t(s) * 1000000);
}

void VirtualTiming::poll(bool urgent) {
    // A poll right after one that moved time reads at the moment it reached:
    // loops poll the keyboard and the signal input in turn, and both must
    // see the input that changed there. While the line is at mark, time
    // stops a microsecond short of the next change, so that a loop that
    // tests for the mark level before it waits for a start bit (the
    // terminal's) still sees the mark, as it would on the PC.
    if (polled_last_ && !moved_last_) {
        int64_t target = now_ + kMaxPollStepUs;
        if (listener_) target = std::min(target, listener_->next_event(now_) - (urgent ? 1 : 0));
        // Nothing can change sooner than a microsecond from now.
        advance_to(std::max(target, now_ + 1));
        moved_last_ = true;
    } else {
        moved_last_ = false;
        // Commands due now (those at the very start of a run) come first.
        if (listener_) listener_->time_passed(now_);
    }
    polled_last_ = true;
}
}  // namespace platform
