// Virtual time against a listener with one event: polls in a row cost what
// they yield in real time, a long run of them reaches the event exactly
// and quickly, and no step passes the calendar clock's next second; a
// listener that promises quiet is not told the moments inside it.
#include "sim/virtual_timing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

// One event, and quiet promised from any moment before `until` up to it.
struct QuietUntil : platform::TimeListener {
    int64_t until, event;
    std::vector<int64_t> told;
    QuietUntil(int64_t until, int64_t event) : until(until), event(event) {}
    void time_passed(int64_t now_us) override { told.push_back(now_us); }
    int64_t next_event(int64_t now_us) override { return now_us < event ? event : INT64_MAX; }
    int64_t quiet_until(int64_t now_us) override { return now_us < until ? until : now_us; }
};

TEST(VirtualTiming, MomentsInsideAPromisedQuietAreNotTold) {
    VirtualTiming timing;
    QuietUntil listener(10000, 20000);
    timing.set_listener(&listener);
    timing.wait_ms(1);  // nothing promised yet
    for (int i = 0; i < 5; ++i) timing.wait_ms(1);
    timing.poll(true);
    EXPECT_EQ(listener.told, (std::vector<int64_t>{1000}));
    timing.written();  // a write may change what the listener does next
    timing.wait_ms(1);
    timing.wait_ms(10);  // past the quiet: up to the wait's end, short of the event
    EXPECT_EQ(listener.told, (std::vector<int64_t>{1000, 7000, 17000}));
    timing.wait_ms(5);
    // The event is told at its moment, and with no quiet left the wait's end.
    EXPECT_EQ(listener.told, (std::vector<int64_t>{1000, 7000, 17000, 20000, 22000}));
}

TEST(VirtualTiming, ASteadyWaitEndsInsideTheQuiet) {
    VirtualTiming timing;
    QuietUntil listener(10500, 20000);
    timing.set_listener(&listener);
    EXPECT_EQ(timing.wait_steady_ms(5), 0);  // nothing promised yet
    timing.wait_ms(1);
    EXPECT_EQ(timing.wait_steady_ms(100), 9);  // 10 ms is the last whole one before 10.5
    EXPECT_EQ(timing.now_us(), 10000);
    EXPECT_EQ(timing.wait_steady_ms(5), 0);
    timing.written();
    EXPECT_EQ(timing.wait_steady_ms(1), 0);  // the write ended the promise
    EXPECT_EQ(listener.told, (std::vector<int64_t>{1000}));
    OneEvent plain(900000);  // promises nothing
    timing.set_listener(&plain);
    timing.wait_ms(1);
    EXPECT_EQ(timing.wait_steady_ms(5), 0);
}

}  // namespace
