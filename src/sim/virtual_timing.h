// Virtual time for the simulated line: waits move station time on at once,
// and a run of polls moves it on in growing steps that stop at the next
// moment an input or the clock can change, so a day of waiting runs in
// seconds, every input edge is met exactly, and a poll that is not part of
// a wait costs what it costs in real time. Between the moments the listener
// names, where it promises that nothing changes, waits, polls and the
// samples of a steady input only move station time on. Owns the station
// time, the run of polls, the listener's promised quiet and the speaker
// state.
#pragma once

#include <cstdint>

#include "platform/timing.h"

namespace platform {

class VirtualTiming : public Timing {
  public:
    int64_t now_us() override { return now_; }
    // Moves station time on by the wait, stopping at every moment the
    // listener names on the way to tell it the time.
    void wait_ms(int ms) override;
    void wait_s(int s) override;
    // The first poll after a wait tells the listener the time as it is; each
    // poll after that moves time on by the yield of a real poll, after
    // kPollsAsReal of them in a run by twice as much each time up to
    // kMaxPollStepUs, but never past the listener's next event (a
    // microsecond short of it when urgent) or the calendar clock's next
    // second; reaching one of those starts the run again. At least 1 us.
    void poll(bool urgent) override;
    // Waits the whole milliseconds up to ms that end inside the listener's
    // quiet, in which no input changes.
    int wait_steady_ms(int ms) override;
    // A write to the port may change what the listener does next: its quiet
    // is asked again.
    void written() override { quiet_ = INT64_MIN; }
    // The tone is only kept, for the tests to read back; nothing sounds.
    void tone(unsigned hz) override { tone_ = hz; }
    void tone_off() override { tone_ = 0; }
    void silence() noexcept override { tone_ = 0; }
    unsigned current_tone() const { return tone_; }  // 0 while off

    // How many polls of a run move time on as in real time.
    static constexpr int kPollsAsReal = 8;
    // The longest step a poll may take when nothing is scheduled sooner.
    static constexpr int64_t kMaxPollStepUs = 50000;

  private:
    // Moves now_ to target in steps, stopping at each of the listener's next
    // events on the way and telling it the time after every step.
    void advance_to(int64_t target);
    // Tells the listener the time now_ and asks it how long it stays quiet.
    void tell();
    // The listener's next event after now_, asked once while it is quiet.
    int64_t next_event();
    // Whether moment t lies in the quiet the present listener promised.
    bool quiet(int64_t t) const { return t < quiet_ && listener_ == quiet_of_; }

    int64_t now_ = 0;           // station time in microseconds
    bool polled_last_ = false;  // the last call was a poll
    int run_ = 0;               // polls in a row since a wait or a change
    unsigned tone_ = 0;         // the tone set, 0 while off
    // Up to here (not including it) the listener needs no telling and keeps
    // its next event: waits and polls only move now_ on. The receiver's
    // samples, a wait and a read every millisecond, cost next to nothing so.
    int64_t quiet_ = INT64_MIN;
    const TimeListener* quiet_of_ = nullptr;  // the listener that promised quiet_
    int64_t event_ = 0;                       // the listener's next event, while quiet
    bool event_known_ = false;                // event_ holds
};

}  // namespace platform
