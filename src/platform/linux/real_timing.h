// The real back end of the speaker and timing group: station time from the
// monotonic clock, waits that sleep until just before their deadline and
// spin the rest, and polls that give the processor away while a caller loops
// on an input. Given the input's history, station time becomes the
// station's own moment, which runs behind the wall clock while the station
// only reads and meets it exactly at each write. It owns the chain of wait
// deadlines, the station's moment, whether a wait came since the last poll,
// the run of quiet polls, the count of times the station fell behind its history, whether keying
// runs at real-time priority, and the speaker tone; the sound itself is the
// speaker's (none until one is set).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/linux/clock_jumps.h"
#include "platform/timing.h"

namespace platform {

class Speaker;

// The clock and the sleep of the real timing, so that a test can make the
// sleeps wake late.
class TimingSys {
  public:
    virtual ~TimingSys() = default;
    // CLOCK_MONOTONIC in nanoseconds.
    virtual int64_t now_ns() = 0;
    // Sleeps until monotonic moment t_ns (or later).
    virtual void sleep_until_ns(int64_t t_ns) = 0;
    // CLOCK_REALTIME and CLOCK_BOOTTIME in nanoseconds. By default they
    // run with now_ns: a clock that never jumps.
    virtual int64_t wall_ns() { return now_ns(); }
    virtual int64_t boot_ns() { return now_ns(); }
};

// The system's clock and sleep.
TimingSys& real_timing_sys();

class RealTiming : public Timing {
  public:
    // How far the station's moment may fall behind the wall clock before
    // what the history kept is no longer trusted, and how far a wait lets
    // it run ahead of the wall clock without sleeping: the write that
    // follows waits the rest, at real-time priority where allowed, so that
    // a busy machine's late wake from an ordinary sleep cannot lengthen the
    // element.
    static constexpr int64_t kDepthNs = 2'000'000'000;
    static constexpr int64_t kLeadNs = 100'000'000;

    // Station time starts now; the calling thread's timer slack becomes 1 ns,
    // as the station waits in this thread.
    explicit RealTiming(TimingSys& sys = real_timing_sys());
    // Writes the lines held for the screen's restore (see breaks).
    ~RealTiming() override;

    // Microseconds since construction: of the station's moment once an
    // input is set, else of the wall clock.
    int64_t now_us() override;

    // From now on reads of the signal input come from history (which must
    // outlive its use here): waits only move the station's moment on,
    // sleeping where it would run more than kLeadNs ahead of the wall
    // clock; a read sleeps until the history holds its moment, and then
    // some, so that a run of reads costs one wake-up; a poll that follows a
    // poll sleeps until the input changes, the listener's next event or a
    // few tens of ms, and moves the station to the change; a write meets
    // the station's moment exactly, or, when the station is behind, moves
    // it to the wall clock. Falling more than kDepthNs behind, or behind
    // what the history keeps, moves the station to the wall clock too, is
    // counted and is warned of on standard error.
    void set_input(InputHistory* history);
    // Lets the waits before keying run at real-time priority (SCHED_FIFO)
    // if the system allows it (with an input's history set), and locks the
    // process's memory; returns the line that says which way the station
    // keys.
    std::string use_realtime_priority();
    // The times the station fell behind its history.
    int late_count() const { return late_count_; }
    // Each falling behind is a break, and so is a suspend of the computer
    // (seen as the boot-time clock gaining on the monotonic clock, whenever
    // the listener is told of the time): then the station moves on to the
    // present, releases the transmitter (a frame cut short rather than a
    // transmitter left keyed) and says so in one line on standard error. A
    // step of the wall clock only gets its line: station time does not
    // follow it. While standard error is a terminal, which the screen
    // holds, the lines are written when this is destroyed.
    uint32_t breaks() override { return breaks_; }
    // A wait that follows the previous one closely counts from that one's
    // deadline, so that a run of waits keeps its total length; it sleeps in
    // slices that end at the listener's next event too, telling the listener
    // after each, then spins to the deadline.
    void wait_ms(int ms) override;
    void wait_s(int s) override;
    // Sleeps briefly when no wait came since the last poll (and the next wait
    // then counts from now), but not past the listener's next event; a long
    // run of quiet polls sleeps longer, up to 25 ms, but not past the
    // station's next whole second either. Tells the listener either way.
    void poll(bool urgent) override;
    // With an input set, as set_input says; else -1.
    int64_t read_moment_ns() override;
    // Without telling the listener, so that nothing comes between the wait
    // and the write.
    int64_t write_moment_ns() override;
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
    // The waits, polls, reads and writes of the mode that set_input starts.
    void wait_lazily(int64_t length_ns);
    void poll_history();
    // Sleeps until monotonic moment t_ns, in slices that end at the
    // listener's next event too, telling the listener after each.
    void sleep_to(int64_t t_ns);
    // Sleeps until just before monotonic moment t_ns and spins the rest, at
    // real-time priority where allowed, which lasts until lower_priority();
    // tells the listener before each slice of the sleep but in its last ms.
    void wait_exactly(int64_t t_ns);
    // Ends the real-time priority of the exact waits: the station polls or
    // reads, so its keying is done for now.
    void lower_priority();
    // The station is behind its history at wall moment wall_ns: counts it,
    // warns, and moves the station to what the history surely holds.
    void fell_behind(int64_t wall_ns);
    // Waits length_ns (0 when negative) as wait_ms describes, from the
    // previous deadline when chained, and records this deadline and the
    // return for the next wait.
    void wait_ns(int64_t length_ns);
    // Looks at the clocks for a jump (see breaks), then passes the current
    // station time to the listener, if there is one.
    void tell_listener();
    // Judges a look at the clocks and acts on what jumped.
    void watch_clocks();
    // Writes line on standard error now, or keeps it for the destructor.
    void tell_later(const std::string& line);
    // The monotonic moment of the listener's next event after now_ns;
    // INT64_MAX for none (or none within a day).
    int64_t next_event_ns(int64_t now_ns);

    static constexpr int64_t kNoChain = INT64_MIN;

    TimingSys& sys_;
    int64_t start_ns_;               // the monotonic moment of station time 0
    InputHistory* input_ = nullptr;  // the input's history; null: no history
    int64_t station_ns_ = 0;         // the station's monotonic moment, with a history
    bool unread_change_ = false;     // a poll moved the station to a change not yet read
    int late_count_ = 0;             // times the station fell behind its history
    int64_t warned_ns_ = INT64_MIN;  // when that was last warned of
    ClockJumps jumps_;               // the clocks' offsets as last seen
    uint32_t breaks_ = 0;            // breaks so far (falling behind, suspends)
    std::string held_;               // lines kept for the screen's restore
    int held_lines_ = 0;             // lines held, those beyond the limit too
    bool realtime_ = false;          // exact waits run at real-time priority
    bool raised_ = false;            // the thread runs at it now
    // The previous wait's deadline and the moment it returned, both on the
    // monotonic clock; last_deadline_ns_ is kNoChain when the next wait must
    // start from now.
    int64_t last_deadline_ns_ = kNoChain;
    int64_t last_return_ns_ = 0;
    bool waited_since_poll_ = true;  // a wait came since the last poll
    int quiet_run_ = 0;              // quiet polls in a row, without a history
    // Written from a signal handler by silence().
    std::atomic<unsigned> tone_hz_{0};
    static_assert(std::atomic<unsigned>::is_always_lock_free);
    std::atomic<Speaker*> speaker_{nullptr};
    static_assert(std::atomic<Speaker*>::is_always_lock_free);
};

}  // namespace platform
