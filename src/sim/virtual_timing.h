// Virtual time for the simulated line: waits move station time on at once,
// and polls in a row move it to the next moment an input can change, so a
// day of waiting runs in seconds and every input edge is met exactly. Owns
// the station time and the speaker state.
#pragma once

#include "platform/timing.h"

namespace platform {

class VirtualTiming : public Timing {
  public:
    int64_t now_us() override { return now_; }
    // Moves station time on by the wait, stopping at every moment the
    // listener names on the way to tell it the time.
    void wait_ms(int ms) override;
    void wait_s(int s) override;
    // The first poll after a wait or a move tells the listener the time as it
    // is; the next moves time on to the listener's next event (a microsecond
    // short of it when urgent), by at least 1 us and at most kMaxPollStepUs.
    void poll(bool urgent) override;
    // The tone is only kept, for the tests to read back; nothing sounds.
    void tone(unsigned hz) override { tone_ = hz; }
    void tone_off() override { tone_ = 0; }
    void silence() noexcept override { tone_ = 0; }
    unsigned current_tone() const { return tone_; }  // 0 while off

    // The longest step a poll may take when nothing is scheduled sooner.
    static constexpr int64_t kMaxPollStepUs = 50000;

  private:
    // Moves now_ to target in steps, stopping at each of the listener's next
    // events on the way and telling it the time after every step.
    void advance_to(int64_t target);

    int64_t now_ = 0;           // station time in microseconds
    bool polled_last_ = false;  // the last call was a poll
    bool moved_last_ = false;   // and that poll moved time on
    unsigned tone_ = 0;         // the tone set, 0 while off
};

}  // namespace platform
