// The real back end of the speaker and timing group: station time from the
// monotonic clock, waits that sleep until just before their deadline and
// spin the rest, and polls that give the processor away while a caller loops
// on an input. It owns the chain of wait deadlines, whether a wait came since
// the last poll, and the speaker tone; the sound itself is the speaker's
// (none until one is set).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/timing.h"

namespace platform {

class Speaker;

class RealTiming : public Timing {
  public:
    // Station time starts now; the calling thread's timer slack becomes 1 ns,
    // as the station waits in this thread.
    RealTiming();

    // Microseconds since construction.
    int64_t now_us() override;
    // A wait that follows the previous one closely counts from that one's
    // deadline, so that a run of waits keeps its total length; it sleeps in
    // slices that end at the listener's next event too, telling the listener
    // after each, then spins to the deadline.
    void wait_ms(int ms) override;
    void wait_s(int s) override;
    // Sleeps briefly when no wait came since the last poll (and the next wait
    // then counts from now), but not past the listener's next event; tells
    // the listener either way.
    void poll(bool urgent) override;
    // Keep the tone's frequency and pass it to the speaker, if one is set.
    void tone(unsigned hz) override;
    void tone_off() override;
    void silence() noexcept override;

    // The speaker that sounds the tone from now on; it must outlive its use
    // here, null for none.
    void set_speaker(Speaker* speaker) { speaker_.store(speaker, std::memory_order_relaxed); }

    // The frequency the speaker is set to in hertz; 0 while it is off.
    unsigned current_tone() const { return tone_hz_.load(std::memory_order_relaxed); }

  private:
    // Waits length_ns (0 when negative) as wait_ms describes, from the
    // previous deadline when chained, and records this deadline and the
    // return for the next wait.
    void wait_ns(int64_t length_ns);
    // Passes the current station time to the listener, if there is one.
    void tell_listener();
    // The monotonic moment of the listener's next event after now_ns;
    // INT64_MAX for none (or none within a day).
    int64_t next_event_ns(int64_t now_ns);

    static constexpr int64_t kNoChain = INT64_MIN;

    int64_t start_ns_;  // the monotonic moment of station time 0
    // The previous wait's deadline and the moment it returned, both on the
    // monotonic clock; last_deadline_ns_ is kNoChain when the next wait must
    // start from now.
    int64_t last_deadline_ns_ = kNoChain;
    int64_t last_return_ns_ = 0;
    bool waited_since_poll_ = true;  // a wait came since the last poll
    // Written from a signal handler by silence().
    std::atomic<unsigned> tone_hz_{0};
    static_assert(std::atomic<unsigned>::is_always_lock_free);
    std::atomic<Speaker*> speaker_{nullptr};
    static_assert(std::atomic<Speaker*>::is_always_lock_free);
};

}  // namespace platform
