// Notices the computer's clocks jumping against the monotonic clock that the
// station's time follows: the wall clock set (an NTP step, `date -s`), and
// a suspend to memory or disk, which the monotonic clock leaves out and the
// boot-time clock counts. Owns the two clocks' offsets from the monotonic
// clock as last seen.
#pragma once

#include <cstdint>

namespace platform {

// One look at the clocks in nanoseconds: the monotonic clock read before
// and after the wall clock (CLOCK_REALTIME) and the boot-time clock
// (CLOCK_BOOTTIME).
struct ClockReading {
    int64_t mono_before_ns = 0;
    int64_t wall_ns = 0;
    int64_t boot_ns = 0;
    int64_t mono_after_ns = 0;
};

// What changed between two looks; zeros for nothing.
struct ClockJump {
    int64_t slept_ns = 0;    // how long the computer was suspended
    int64_t stepped_ns = 0;  // how far the wall clock was set besides; negative: back
};

class ClockJumps {
  public:
    // The least of each that is told of: a wall clock slewed by NTP moves
    // far less between two looks, and a suspend takes seconds.
    static constexpr int64_t kStepNs = 1'000'000'000;
    static constexpr int64_t kSleepNs = 250'000'000;
    // A look whose two monotonic readings lie further apart than this (the
    // thread was preempted between them) is too blurred to judge by.
    static constexpr int64_t kBlurNs = 20'000'000;

    // The jump since the last look that was judged by, and remembers this
    // look's offsets. The first look sees none; a blurred one sees none and
    // is forgotten.
    ClockJump look(const ClockReading& r);

  private:
    bool started_ = false;     // a look has been judged by
    int64_t wall_offset_ = 0;  // wall clock minus monotonic clock then
    int64_t boot_offset_ = 0;  // boot-time clock minus monotonic clock then
};

}  // namespace platform
