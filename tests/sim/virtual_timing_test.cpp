// Virtual time against a listener with one event: polls in a row cost what
// they yield in real time, a long run of them reaches the event exactly
// and quickly, and no step passes the calendar clock's next second.
#include "sim/virtual_timing.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using platform::VirtualTiming;

struct OneEvent : platform::TimeListener {
    int64_t at;
    explicit OneEvent(int64_t at) : at(at) {}
    void time_passed(int64_t) override {}
    int64_t next_event(int64_t now_us) override { return now_us < at ? at : INT64_MAX; }
};

TEST(VirtualTiming, PollsInARowCostWhatTheyYieldInRealTime) {
    struct Case {
        bool urgent;
        int64_t yield_us;
    };
    for (const Case c :
         {Case{false, platform::kQuietPollYieldUs}, Case{true, platform::kUrgentPollYieldUs}}) {
        VirtualTiming timing;
        OneEvent event(900000);
        timing.set_listener(&event);
        timing.wait_ms(1);
        timing.poll(c.urgent);  // the first after a wait costs nothing
        EXPECT_EQ(timing.now_us(), 1000) << c.urgent;
        timing.poll(c.urgent);
        EXPECT_EQ(timing.now_us(), 1000 + c.yield_us) << c.urgent;
    }
}

TEST(VirtualTiming, ALongRunOfPollsMeetsTheNextEventAndTheNextSecond) {
    struct Case {
        bool urgent;
        int64_t event_us;
        int64_t reached_us;  // where the polls stop first
    };
    const Case cases[] = {
        {false, 700000, 700000},
        {true, 700000, 699999},     // short of a change while at mark
        {false, 5000000, 1000000},  // the clock's second comes first
    };
    for (const Case& c : cases) {
        VirtualTiming timing;
        OneEvent event(c.event_us);
        timing.set_listener(&event);
        int polls = 0;
        while (timing.now_us() < c.reached_us && polls < 1000) {
            timing.poll(c.urgent);
            ++polls;
        }
        EXPECT_EQ(timing.now_us(), c.reached_us) << c.event_us << " " << c.urgent;
        EXPECT_LT(polls, 100) << c.event_us << " " << c.urgent;
    }
}

}  // namespace
