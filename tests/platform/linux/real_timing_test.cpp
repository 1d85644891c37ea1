// Checks of the real timing back end against the real clock: chained waits
// keep their total length, a wait after a pause counts from its call, the
// first poll after a wait is free while a second one yields, and the listener
// hears of waits and polls. Bounds are loose because test machines are noisy.
// On a fake clock: a long run of quiet polls sleeps longer, but never past
// the listener's next event or the station's next whole second; with an
// input's history, a wait or a poll tells the listener each of its events
// at the event's own moment.
#include "platform/linux/real_timing.h"

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::RealTiming;

// Keeps the caller busy without waiting, as a caller that switches a line or
// reads an input between two waits.
void work_us(RealTiming& timing, int64_t us) {
    const int64_t end = timing.now_us() + us;
    while (timing.now_us() < end) {
    }
}

template <typename F>
int64_t took_us(RealTiming& timing, F f) {
    const int64_t start = timing.now_us();
    f();
    return timing.now_us() - start;
}

// The shortest of some tries, so that preemptions on a busy machine do not
// decide.
template <typename Setup, typename F>
int64_t shortest_us(RealTiming& timing, Setup setup, F f) {
    int64_t best = INT64_MAX;
    for (int i = 0; i < 20; ++i) {
        setup();
        best = std::min(best, took_us(timing, f));
    }
    return best;
}

struct WaitRun {
    const char* name;
    std::vector<int> waits_ms;
    int64_t work_between_us;
};

void PrintTo(const WaitRun& p, std::ostream* os) {
    *os << p.name;
}

class ChainedWaits : public ::testing::TestWithParam<WaitRun> {
  protected:
    RealTiming timing;
};

// A stall of the test machine longer than a wait restarts the chain, so the
// run is tried up to ten times and the closest one counts.
TEST_P(ChainedWaits, KeepTheirTotalLengthWhileTheCallerWorksBetweenThem) {
    const WaitRun& run = GetParam();
    int64_t total_us = 0;
    for (int ms : run.waits_ms) total_us += ms * 1000;
    int64_t closest = INT64_MAX;
    for (int attempt = 0; attempt < 10 && std::abs(closest - total_us) > 3000; ++attempt) {
        timing.poll(true);  // a yielding poll: each attempt starts from now
        timing.poll(true);
        const int64_t elapsed = took_us(timing, [&] {
            for (size_t i = 0; i < run.waits_ms.size(); ++i) {
                if (i > 0) work_us(timing, run.work_between_us);
                timing.wait_ms(run.waits_ms[i]);
            }
        });
        if (std::abs(elapsed - total_us) < std::abs(closest - total_us)) closest = elapsed;
    }
    EXPECT_NEAR(closest, total_us, 3000);
}

INSTANTIATE_TEST_SUITE_P(RealTiming, ChainedWaits,
                         ::testing::Values(WaitRun{"Samples", std::vector<int>(200, 1), 100},
                                           WaitRun{"Frame", {22, 22, 22, 22, 22, 22, 33}, 700}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Pause {
    const char* name;
    void (*pause)(RealTiming&);
};

void PrintTo(const Pause& p, std::ostream* os) {
    *os << p.name;
}

class WaitAfterPause : public ::testing::TestWithParam<Pause> {
  protected:
    RealTiming timing;
};

TEST_P(WaitAfterPause, StartsFromNow) {
    timing.wait_ms(3);
    GetParam().pause(timing);
    EXPECT_GE(took_us(timing, [&] { timing.wait_ms(3); }), 3000);
}

INSTANTIATE_TEST_SUITE_P(RealTiming, WaitAfterPause,
                         ::testing::Values(Pause{"Sleep",
                                                 [](RealTiming&) {
                                                     const timespec five_ms{0, 5'000'000};
                                                     nanosleep(&five_ms, nullptr);
                                                 }},
                                           Pause{"Work", [](RealTiming& t) { work_us(t, 2000); }},
                                           Pause{"YieldingPoll",
                                                 [](RealTiming& t) {
                                                     t.poll(true);
                                                     t.poll(true);
                                                 }}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FreeingWait {
    const char* name;
    void (*wait)(RealTiming&);
};

void PrintTo(const FreeingWait& p, std::ostream* os) {
    *os << p.name;
}

class PollAfterWait : public ::testing::TestWithParam<FreeingWait> {
  protected:
    RealTiming timing;
};

TEST_P(PollAfterWait, IsFreeAndTheNextOneYields) {
    auto setup = [&] {
        timing.poll(false);
        timing.poll(false);
        GetParam().wait(timing);
    };
    EXPECT_LT(shortest_us(timing, setup, [&] { timing.poll(false); }), 1000);
    EXPECT_GE(took_us(timing, [&] { timing.poll(false); }), 1000);
}

INSTANTIATE_TEST_SUITE_P(
    RealTiming, PollAfterWait,
    ::testing::Values(FreeingWait{"OneMs", [](RealTiming& t) { t.wait_ms(1); }},
                      FreeingWait{"ZeroMs", [](RealTiming& t) { t.wait_ms(0); }},
                      FreeingWait{"NegativeMs", [](RealTiming& t) { t.wait_ms(-5); }},
                      FreeingWait{"ZeroS", [](RealTiming& t) { t.wait_s(0); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RealTimingPoll, UrgentYieldIsAFractionOfAMillisecondAndQuietOneAFewMs) {
    RealTiming timing;
    auto urgent = shortest_us(
        timing, [&] { timing.poll(true); }, [&] { timing.poll(true); });
    auto quiet = shortest_us(
        timing, [&] { timing.poll(false); }, [&] { timing.poll(false); });
    EXPECT_GE(urgent, 100);
    EXPECT_LT(urgent, 1000);
    EXPECT_GE(quiet, 1000);
    EXPECT_LT(quiet, 10000);
}

class Recorder : public platform::TimeListener {
  public:
    void time_passed(int64_t now_us) override { calls.push_back(now_us); }
    int64_t next_event(int64_t) override { return INT64_MAX; }
    std::vector<int64_t> calls;
};

class RealTimingListener : public ::testing::Test {
  protected:
    RealTimingListener() { timing.set_listener(&recorder); }
    RealTiming timing;
    Recorder recorder;
};

TEST_F(RealTimingListener, HearsOfAWaitInItsLastQuarter) {
    const int64_t start = timing.now_us();
    timing.wait_ms(20);
    const int64_t end = timing.now_us();
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_GE(recorder.calls[0], start + 15000);
    EXPECT_LE(recorder.calls[0], end);
}

TEST_F(RealTimingListener, HearsOfEveryPoll) {
    timing.wait_ms(1);
    recorder.calls.clear();
    timing.poll(true);
    timing.poll(true);
    EXPECT_EQ(recorder.calls.size(), 2u);
}

TEST_F(RealTimingListener, HearsOfALongWaitAlongTheWay) {
    const int64_t start = timing.now_us();
    timing.wait_ms(200);
    ASSERT_GE(recorder.calls.size(), 3u);
    EXPECT_LT(recorder.calls[0], start + 100000);
}

// A clock that stands still but for the sleeps, which it records.
struct StillClock : platform::TimingSys {
    int64_t now_ns() override { return t; }
    void sleep_until_ns(int64_t until) override {
        sleeps.push_back({t, until});
        t = std::max(t, until);
    }
    int64_t t = 5'000'000'000;
    std::vector<std::pair<int64_t, int64_t>> sleeps;  // from, until
};

struct OneEvent : platform::TimeListener {
    int64_t at_us;
    explicit OneEvent(int64_t at_us) : at_us(at_us) {}
    void time_passed(int64_t) override {}
    int64_t next_event(int64_t now_us) override { return now_us < at_us ? at_us : INT64_MAX; }
};

TEST(RealTimingPoll, ALongRunOfQuietPollsSleepsLongerButStopsAtEventsAndSeconds) {
    constexpr int64_t kMs = 1'000'000, kS = 1'000'000'000;
    StillClock clock;
    const int64_t start = clock.t;
    RealTiming timing(clock);
    OneEvent event(2'500'000);
    timing.set_listener(&event);
    timing.poll(false);  // the first poll after construction is free
    EXPECT_TRUE(clock.sleeps.empty());
    while (clock.t < start + 4 * kS) timing.poll(false);
    int64_t longest = 0;
    bool met_event = false;
    for (size_t i = 0; i < clock.sleeps.size(); ++i) {
        const auto [from, until] = clock.sleeps[i];
        longest = std::max(longest, until - from);
        if (i < 8) {
            EXPECT_EQ(until - from, platform::kQuietPollYieldUs * 1000) << i;
        }
        // A sleep may end at a second, never run past one.
        EXPECT_EQ((from - start) / kS, (until - 1 - start) / kS) << i;
        met_event |= until == start + 2500 * kMs;
    }
    EXPECT_EQ(longest, 25 * kMs);
    EXPECT_TRUE(met_event);
    EXPECT_LT(clock.sleeps.size(), 4 * 60u);  // against 1,333 polls of 3 ms
    // An urgent poll yields its fraction of a millisecond again at once.
    timing.poll(true);
    EXPECT_EQ(clock.sleeps.back().second - clock.sleeps.back().first,
              platform::kUrgentPollYieldUs * 1000);
}

// A line that never changes; waiting for a change lets the clock run on,
// and wakes 7 ms late, as a busy machine does.
struct SteadyLine : platform::InputHistory {
    StillClock& clock;
    explicit SteadyLine(StillClock& clock) : clock(clock) {}
    int64_t next_change(int64_t) override { return INT64_MAX; }
    void wait_change(int64_t, int64_t until_ns) override {
        clock.t = std::max(clock.t, until_ns + 7'000'000);
    }
    int64_t settle_ns() override { return 0; }
    bool keeps(int64_t) override { return true; }
};

// Events at the given station times; records every time it is told.
struct Events : platform::TimeListener {
    std::vector<int64_t> at_us, told;
    explicit Events(std::vector<int64_t> at_us) : at_us(std::move(at_us)) {}
    void time_passed(int64_t now_us) override { told.push_back(now_us); }
    int64_t next_event(int64_t now_us) override {
        for (int64_t t : at_us)
            if (t > now_us) return t;
        return INT64_MAX;
    }
    // Whether t was told, and nothing later before it.
    bool told_in_turn(int64_t t) const {
        for (int64_t u : told) {
            if (u == t) return true;
            if (u > t) return false;
        }
        return false;
    }
};

TEST(RealTimingWithHistory, WaitsAndPollsTellEachEventAtItsOwnMoment) {
    StillClock clock;
    SteadyLine line(clock);
    RealTiming timing(clock);
    Events events({300'000, 700'000, 1'500'000, 2'300'000});
    timing.set_listener(&events);
    timing.set_input(&line);
    timing.wait_ms(1000);  // the station runs ahead of the wall clock
    EXPECT_EQ(timing.now_us(), 1'000'000);
    for (int64_t t : {300'000, 700'000, 1'000'000}) EXPECT_TRUE(events.told_in_turn(t)) << t;
    // Polls on a steady line move the station with the wall clock, but stop
    // at the event, the next whole second and the event after it.
    timing.poll(false);
    while (timing.now_us() < 2'500'000) timing.poll(false);
    for (int64_t t : {1'500'000, 2'000'000, 2'300'000}) EXPECT_TRUE(events.told_in_turn(t)) << t;
}

}  // namespace
