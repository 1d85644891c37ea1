// The clocks' offsets from the monotonic clock, compared look by look (see
// clock_jumps.h). The boot-time clock runs with the monotonic clock except
// while the computer sleeps, so any growth of its offset is a suspend; the
// wall clock gains that time too, and what it moved beyond it was set.
#include "platform/linux/clock_jumps.h"

namespace platform {

ClockJump ClockJumps::look(const ClockReading& r) {
    if (r.mono_after_ns - r.mono_before_ns > kBlurNs) return {};
    const int64_t mono = r.mono_before_ns + (r.mono_after_ns - r.mono_before_ns) / 2;
    const int64_t wall_offset = r.wall_ns - mono;
    const int64_t boot_offset = r.boot_ns - mono;
    ClockJump jump;
    if (started_) {
        const int64_t slept = boot_offset - boot_offset_;
        if (slept >= kSleepNs) jump.slept_ns = slept;
        const int64_t stepped = wall_offset - wall_offset_ - jump.slept_ns;
        if (stepped >= kStepNs || stepped <= -kStepNs) jump.stepped_ns = stepped;
    }
    started_ = true;
    wall_offset_ = wall_offset;
    boot_offset_ = boot_offset;
    return jump;
}

}  // namespace platform
