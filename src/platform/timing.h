// The back end of the speaker and timing group: station time, waits of N
// milliseconds and N seconds, the cost of polling an input, and the speaker
// tone. The real back end keeps exact waits against the monotonic clock; the
// simulated one moves a virtual time.
//
// Polling: a poll that follows another poll with no wait in between yields
// 0.1 ms while an edge must be met at once and 3 ms while the line is
// quiet, so that a waiting station costs next to no CPU, but never past the
// listener's next event. Virtual time gives the same, and lets a long run
// of polls take longer steps, which end at the next event too. The first
// poll after a wait costs nothing, so frames keep their exact lengths.
//
// A real back end given the input's history lets station time run behind
// the wall clock while the station only reads: a read returns the level of
// its own moment, kept by the port, and a write waits for the station's
// moment, so that what is keyed is on time however late a sleep wakes.
#pragma once

#include <cstdint>

namespace platform {

// Told about the passing of station time. The real terminal redraws from
// here and a scenario runs its commands; `next_event` lets virtual time jump
// straight to the next moment anything can change.
class TimeListener {
  public:
    virtual ~TimeListener() = default;
    // Station time has reached now_us (microseconds).
    virtual void time_passed(int64_t now_us) = 0;
    // The first moment after now_us at which an input or a scheduled command
    // can change; INT64_MAX for none.
    virtual int64_t next_event(int64_t now_us) = 0;
    // The moment up to which (not including it) time passing changes nothing
    // the listener does and next_event keeps its answer, as long as the
    // station writes nothing to its port: until then time_passed need not be
    // called. now_us (the default): no such promise.
    virtual int64_t quiet_until(int64_t now_us) { return now_us; }
};

// What a poll that follows another poll with no wait between yields: while
// the signal input was last seen at mark (a start bit may come at once), and
// otherwise. Both back ends give these, so that a run in virtual time and
// one in real time keep the same times.
constexpr int64_t kUrgentPollYieldUs = 100;
constexpr int64_t kQuietPollYieldUs = 3000;

// The kept levels of a port's signal input, on the monotonic clock (ns).
class InputHistory {
  public:
    virtual ~InputHistory() = default;
    // The moment of the first change of the input after t_ns that is known
    // now; INT64_MAX for none.
    virtual int64_t next_change(int64_t t_ns) = 0;
    // Sleeps until a change after t_ns is known or until monotonic moment
    // until_ns, whichever comes first; may end early.
    virtual void wait_change(int64_t t_ns, int64_t until_ns) = 0;
    // How long after a moment its level is sure to be kept (the time a
    // change takes to be noted).
    virtual int64_t settle_ns() = 0;
    // Whether the level at t_ns is still kept (not overwritten by later
    // changes).
    virtual bool keeps(int64_t t_ns) = 0;
};

class Timing {
  public:
    virtual ~Timing() = default;
    // Station time in microseconds.
    virtual int64_t now_us() = 0;
    // Waits ms milliseconds or s seconds of station time, telling the
    // listener as time passes.
    virtual void wait_ms(int ms) = 0;
    virtual void wait_s(int s) = 0;
    // Called just before an input is read. urgent: the signal input was last
    // seen at mark, so a start bit may begin at any moment.
    virtual void poll(bool urgent) = 0;
    // As wait_ms, but only for as many whole milliseconds (up to ms) as the
    // inputs are sure to stay as they are and the listener needs no telling;
    // returns how many it waited. A read of an input after it gives what a
    // read after each of those milliseconds would have given. The default
    // cannot tell and waits nothing (0).
    virtual int wait_steady_ms(int ms) {
        (void)ms;
        return 0;
    }
    // The monotonic moment (ns) whose level the read of the signal input
    // that follows is to return, once the input's history holds it; -1:
    // the level now.
    virtual int64_t read_moment_ns() { return -1; }
    // Waits for the station's moment of a write to the keying lines and
    // returns it (monotonic ns); -1: now. written() follows the write.
    virtual int64_t write_moment_ns() { return -1; }
    virtual void written() {}
    // How often the station's time has broken off so far: the computer was
    // suspended, or the station fell behind what the input's history keeps.
    // What the signal input showed across a break is not to be trusted.
    virtual uint32_t breaks() { return 0; }
    // Sounds the speaker at hz, or stops it.
    virtual void tone(unsigned hz) = 0;
    virtual void tone_off() = 0;
    // Stops the speaker at once; safe to call from a signal handler.
    virtual void silence() noexcept = 0;
    // Who is told of station time passing; null for nobody.
    void set_listener(TimeListener* listener) { listener_ = listener; }

  protected:
    TimeListener* listener_ = nullptr;
};

}  // namespace platform
