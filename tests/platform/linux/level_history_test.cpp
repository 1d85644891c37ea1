// The level history and the station's own moment, on a fake clock: reads at
// moments already past, what the history no longer holds, a station that
// falls too far behind (counted and warned of), polls that meet an edge at
// its moment, reads that wait for the history, and writes that meet the
// station's moment or catch up with the wall clock.
#include "platform/linux/level_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/real_timing.h"

namespace {

using platform::LevelHistory;
using platform::LevelRing;

constexpr int64_t kMs = 1'000'000;

TEST(LevelRingTest, AnswersForMomentsPastAndKnowsWhatItNoLongerHolds) {
    uint64_t count = 0;
    uint64_t entries[8 + 2] = {};
    const LevelRing ring(&count, entries, 8, 10);
    EXPECT_EQ(ring.at(5), -1);  // nothing noted
    EXPECT_EQ(ring.next_change(0), INT64_MAX);
    EXPECT_TRUE(ring.note(100, 2));
    EXPECT_FALSE(ring.note(150, 2));  // no change
    EXPECT_TRUE(ring.note(200, 1));
    EXPECT_TRUE(ring.note(300, 0));
    struct Case {
        int64_t t;
        int level;
        int64_t next;
    };
    for (const Case& c : {Case{50, 2, 200}, Case{199, 2, 200}, Case{200, 1, 300}, Case{299, 1, 300},
                          Case{300, 0, INT64_MAX}}) {
        bool known = false;
        EXPECT_EQ(ring.at(c.t, &known), c.level) << c.t;
        EXPECT_TRUE(known) << c.t;
        EXPECT_EQ(ring.next_change(c.t), c.next) << c.t;
    }
    // A change noted with an earlier moment than the last counts at the last.
    EXPECT_TRUE(ring.note(250, 1));
    EXPECT_EQ(ring.at(300), 1);
    // Twenty more changes: the oldest kept is the eighth from the end.
    for (int i = 0; i < 20; ++i) ring.note(400 + i * 10, i % 2);
    bool known = true;
    ring.at(400 + 12 * 10, &known);
    EXPECT_TRUE(known);
    ring.at(400 + 12 * 10 - 1, &known);
    EXPECT_FALSE(known);
    EXPECT_EQ(ring.next_change(0), 400 + 12 * 10);
    ring.clear();
    EXPECT_EQ(ring.now(), -1);
}

TEST(ChangeSignalTest, ASleeperWakesAtABumpOrItsDeadline) {
    uint32_t sequence = 0, sleepers = 0;
    const platform::ChangeSignal signal(&sequence, &sleepers, false);
    platform::TimingSys& clock = platform::real_timing_sys();
    int64_t start = clock.now_ns();
    signal.sleep(signal.seen(), start + 20 * kMs);
    EXPECT_GE(clock.now_ns() - start, 20 * kMs);
    // A bump before the sleep ends it at once.
    const uint32_t seen = signal.seen();
    signal.bump();
    start = clock.now_ns();
    signal.sleep(seen, start + 10'000 * kMs);
    EXPECT_LT(clock.now_ns() - start, 5'000 * kMs);
    std::thread bumper([&] {
        clock.sleep_until_ns(clock.now_ns() + 20 * kMs);
        signal.bump();
    });
    start = clock.now_ns();
    signal.sleep(signal.seen(), start + 10'000 * kMs);
    EXPECT_LT(clock.now_ns() - start, 5'000 * kMs);
    bumper.join();
}

// A clock that moves a microsecond at every look and jumps at a sleep.
class FakeClock : public platform::TimingSys {
  public:
    int64_t now_ns() override { return t += 1'000; }
    void sleep_until_ns(int64_t until) override {
        sleeps.push_back(until);
        t = std::max(t, until);
    }
    int64_t t = 1'000 * kMs;
    std::vector<int64_t> sleeps;
};

// A history of one line on the fake clock, noted by the test.
class FakeInput : public platform::InputHistory {
  public:
    explicit FakeInput(FakeClock& clock) : clock_(clock) {}
    int64_t next_change(int64_t t) override { return levels.next_change(t); }
    void wait_change(int64_t t, int64_t until) override {
        // The next change noted ahead of time comes when the clock gets there.
        const int64_t change = levels.next_change(t);
        clock_.sleep_until_ns(std::min(until, change));
    }
    int64_t settle_ns() override { return 3 * kMs; }
    bool keeps(int64_t t) override {
        bool known = true;
        levels.at(t, &known);
        return known;
    }
    LevelHistory levels;

  private:
    FakeClock& clock_;
};

struct StationMoment : ::testing::Test {
    StationMoment() {
        input.levels.note(0, 1);
        timing.set_input(&input);
        start = timing.read_moment_ns();
    }
    FakeClock clock;
    FakeInput input{clock};
    platform::RealTiming timing{clock};
    int64_t start = 0;
};

TEST_F(StationMoment, ReadsTheLevelOfItsOwnMomentWhileBehindTheWallClock) {
    // A space element of 22 ms begins 5 ms on; the station's sleep wakes 50
    // ms late, and its samples still read the element where it lay.
    input.levels.note(start + 5 * kMs, 0);
    input.levels.note(start + 27 * kMs, 1);
    clock.t = start + 50 * kMs;
    std::string seen;
    for (int ms = 1; ms <= 30; ++ms) {
        timing.wait_ms(1);
        seen += input.levels.at(timing.read_moment_ns()) ? '1' : '0';
    }
    EXPECT_EQ(seen, std::string(4, '1') + std::string(22, '0') + std::string(4, '1'));
    EXPECT_EQ(timing.late_count(), 0);
}

TEST_F(StationMoment, AReadAheadOfTheHistorySleepsUntilItHasSettledAndThenSome) {
    clock.sleeps.clear();
    timing.wait_ms(20);  // ahead of the wall clock: of what the history holds
    const int64_t moment = timing.read_moment_ns();
    ASSERT_FALSE(clock.sleeps.empty());
    EXPECT_GE(clock.sleeps.back(), moment + input.settle_ns());
    // The reads of the next few milliseconds cost no sleep.
    const size_t sleeps = clock.sleeps.size();
    for (int i = 0; i < 5; ++i) {
        timing.wait_ms(1);
        timing.read_moment_ns();
    }
    EXPECT_EQ(clock.sleeps.size(), sleeps);
}

TEST_F(StationMoment, FallingBehindTheDepthIsCountedWarnedOfAndCaughtUp) {
    clock.t = start + platform::RealTiming::kDepthNs + 500 * kMs;
    testing::internal::CaptureStderr();
    const int64_t moment = timing.read_moment_ns();
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ(timing.late_count(), 1);
    EXPECT_NE(warning.find("fell 2500 ms behind"), std::string::npos) << warning;
    EXPECT_GE(moment, clock.t - input.settle_ns() - kMs);
    // A history that has lost the station's moment counts the same way.
    for (int i = 0; i < int(LevelHistory::kSize) + 10; ++i)
        input.levels.note(moment + (i + 1) * 1'000, i % 2);
    clock.t = moment + 100 * kMs;
    testing::internal::CaptureStderr();
    timing.read_moment_ns();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(timing.late_count(), 2);
}

TEST_F(StationMoment, APollMeetsAnEdgeAtItsMomentAndShowsTheLevelBeforeIt) {
    const int64_t edge = start + 40 * kMs;
    input.levels.note(edge, 0);
    clock.t = start + 100 * kMs;  // the edge is long past when the loop looks
    timing.read_moment_ns();
    std::vector<int> levels;
    int64_t moment = 0;
    for (int i = 0; i < 10 && moment != edge; ++i) {
        timing.poll(true);
        moment = timing.read_moment_ns();
        levels.push_back(input.levels.at(moment));
    }
    EXPECT_EQ(moment, edge);
    ASSERT_GE(levels.size(), 3u);
    EXPECT_EQ(levels[levels.size() - 2], 1);  // mark seen just before the edge
    EXPECT_EQ(levels.back(), 0);
}

TEST_F(StationMoment, ALoopOnAQuietLineSleepsUntilTheLineChanges) {
    // Ten turns of a loop that polls and reads, as a receiver waiting for a
    // start bit on a line held at mark: once the station has caught up with
    // what the history holds, each turn sleeps, none spins.
    for (int i = 0; i < 3; ++i) {
        timing.poll(true);
        timing.read_moment_ns();
    }
    const int64_t before = clock.t;
    clock.sleeps.clear();
    for (int i = 0; i < 10; ++i) {
        timing.poll(true);
        timing.read_moment_ns();
    }
    EXPECT_GE(clock.sleeps.size(), 10u);
    EXPECT_GE(clock.t - before, 10 * 20 * kMs);
    // A start bit 30 ms on ends the next sleep, and the loop meets it.
    const int64_t edge = clock.t + 30 * kMs;
    input.levels.note(edge, 0);
    int64_t moment = 0;
    for (int i = 0; i < 10 && moment != edge; ++i) {
        timing.poll(true);
        moment = timing.read_moment_ns();
    }
    EXPECT_EQ(moment, edge);
    EXPECT_LT(clock.t, edge + 20 * kMs);
}

TEST_F(StationMoment, AWriteMeetsTheStationsMomentOrCatchesUpWithTheWallClock) {
    // Reading leaves the station behind the wall clock: a write comes now.
    timing.wait_ms(1);
    timing.read_moment_ns();
    const int64_t wall = clock.t;
    EXPECT_GE(timing.write_moment_ns(), wall);
    // Then the elements of a frame: each write waits for its moment.
    const int64_t first = timing.write_moment_ns();
    for (int element = 1; element <= 7; ++element) {
        timing.wait_ms(22);
        const int64_t moment = timing.write_moment_ns();
        EXPECT_EQ(moment, first + element * 22 * kMs);
        EXPECT_GE(clock.t, moment);
        EXPECT_LT(clock.t, moment + 100'000);
    }
}

// A redraw that takes 3 ms of the fake clock each time it is told.
class SlowRedraw : public platform::TimeListener {
  public:
    explicit SlowRedraw(FakeClock& clock) : clock_(clock) {}
    void time_passed(int64_t) override {
        told.push_back(clock_.t);
        clock_.t += 3 * kMs;
    }
    int64_t next_event(int64_t) override { return INT64_MAX; }
    std::vector<int64_t> told;

  private:
    FakeClock& clock_;
};

TEST_F(StationMoment, ASlowRedrawNeverMakesAKeyedEdgeLate) {
    // The elements of frames at 45.45 and at 100 baud, with a redraw that
    // takes 3 ms: it still runs during every element, but never in the
    // stretch before an edge, so every write meets its moment.
    SlowRedraw redraw(clock);
    timing.set_listener(&redraw);
    for (const int element_ms : {22, 10}) {
        SCOPED_TRACE(element_ms);
        const int64_t first = timing.write_moment_ns();
        for (int element = 1; element <= 15; ++element) {
            redraw.told.clear();
            const int64_t written = clock.t;
            timing.wait_ms(element_ms);
            const int64_t moment = timing.write_moment_ns();
            EXPECT_EQ(moment, first + element * element_ms * kMs);
            EXPECT_LT(clock.t, moment + 100'000);
            EXPECT_FALSE(redraw.told.empty());
            for (const int64_t t : redraw.told) {
                EXPECT_GE(t, written);
                EXPECT_LT(t + 3 * kMs, moment - 500'000);
            }
        }
        timing.wait_ms(100);
        timing.read_moment_ns();
    }
    timing.set_listener(nullptr);
}

}  // namespace
