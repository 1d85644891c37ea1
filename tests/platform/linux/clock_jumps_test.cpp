// A wall clock that jumps, on a fake clock behind the real timing's seam:
// a step of the wall clock and a suspend are told apart and told of in one
// line, station time keeps to the monotonic clock, a suspend while a frame
// is keyed releases the transmitter at once, and the station's own
// receiver drops the frame a suspend cuts through and starts again at the
// next start bit, not in the middle of a frame.
#include "platform/linux/clock_jumps.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "line/alphabet.h"
#include "line/port_lines.h"
#include "line/receiver.h"
#include "line/settings.h"
#include "line/transmitter.h"
#include "platform/linux/level_history.h"
#include "platform/linux/real_timing.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/port.h"
#include "platform/system.h"
#include "support/fresh_station.h"

namespace {

using platform::ClockJump;
using platform::ClockJumps;
using platform::ClockReading;

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kS = 1'000 * kMs;

TEST(ClockJumpsTest, TellsASuspendAndAStepOfTheWallClockApart) {
    struct Case {
        const char* what;
        int64_t wall_moved, boot_moved;  // beyond the monotonic clock, between two looks
        int64_t blur;                    // between the look's two monotonic readings
        int64_t slept, stepped;
    };
    const Case cases[] = {
        {"nothing", 0, 0, 0, 0, 0},
        {"NTP slewing", 2 * kMs, 0, 0, 0, 0},
        {"a step ahead", 3600 * kS, 0, 0, 0, 3600 * kS},
        {"a step back", -5 * kS, 0, 0, 0, -5 * kS},
        {"a suspend", 7200 * kS, 7200 * kS, 0, 7200 * kS, 0},
        {"a suspend and a step back", 7170 * kS, 7200 * kS, 0, 7200 * kS, -30 * kS},
        {"a look preempted between its readings", 3600 * kS, 3600 * kS, 50 * kMs, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClockJumps jumps;
        const int64_t mono = 500 * kS, wall = 1'780'000'000 * kS, boot = 510 * kS;
        const ClockJump first = jumps.look({mono, wall, boot, mono});
        EXPECT_EQ(first.slept_ns, 0);
        EXPECT_EQ(first.stepped_ns, 0);
        const int64_t later = mono + 10 * kS;
        const ClockJump jump = jumps.look(
            {later, wall + 10 * kS + c.wall_moved, boot + 10 * kS + c.boot_moved, later + c.blur});
        EXPECT_EQ(jump.slept_ns, c.slept);
        EXPECT_EQ(jump.stepped_ns, c.stepped);
    }
    // A blurred look is not judged by: the next clean one sees the suspend.
    ClockJumps jumps;
    jumps.look({0, 100 * kS, 0, 0});
    jumps.look({kS, 3700 * kS, 3600 * kS, kS + 50 * kMs});
    EXPECT_EQ(jumps.look({2 * kS, 3702 * kS, 3602 * kS, 2 * kS}).slept_ns, 3600 * kS);
}

// A monotonic clock that moves a microsecond at every look and to the end
// of each sleep, perhaps leaping; from suspend_at on the boot-time and wall clocks are
// `slept` ahead, as after the computer slept for that long.
class JumpingClock : public platform::TimingSys {
  public:
    int64_t now_ns() override { return t += 1'000; }
    void sleep_until_ns(int64_t until) override {
        t = std::max(t, until);
        if (t < leap_at) return;
        t += leap;
        leap_at = INT64_MAX;
    }
    int64_t wall_ns() override { return t + wall_offset + (t >= suspend_at ? slept : 0); }
    int64_t boot_ns() override { return t + (t >= suspend_at ? slept : 0); }
    int64_t t = 1'000 * kMs;
    int64_t wall_offset = 1'780'000'000 * kS;
    int64_t suspend_at = INT64_MAX;
    int64_t slept = 0;
    // The first sleep to end at leap_at or later ends `leap` later, as for
    // a process stopped meanwhile.
    int64_t leap_at = INT64_MAX;
    int64_t leap = 0;
};

// While standard error is a terminal the screen is on it: the lines wait
// for the timing to go (after the terminal is given back), and a computer
// that sleeps every night of a long run holds at most 20 of them.
TEST(ClockJumpLines, WaitWhileStandardErrorIsATerminalUntilTheTimingGoes) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(terminal, STDERR_FILENO);
    const auto waiting = [&] {
        pollfd p{master, POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    };
    bool held = true;
    {
        JumpingClock clock;
        clock.suspend_at = 0;
        platform::RealTiming timing(clock);
        for (int night = 1; night <= 22; ++night) {
            clock.slept += 8 * 3600 * kS;
            timing.wait_ms(1);
        }
        EXPECT_EQ(timing.breaks(), 22u);
        std::fflush(stderr);
        held = !waiting();
    }
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(terminal);
    std::string said;
    char buffer[4096];
    for (ssize_t n; waiting() && (n = read(master, buffer, sizeof buffer)) > 0;)
        said.append(buffer, size_t(n));
    close(master);
    EXPECT_TRUE(held);
    size_t lines = 0;
    for (size_t at = 0; (at = said.find("suspended for 28800.0 s", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 20u) << said;
    EXPECT_NE(said.find("vernibox: and 2 more such lines"), std::string::npos) << said;
}

// One line's history on the jumping clock, noted by the test, and a port
// that reads it and notes every write of the modem control value.
class ScriptedLine : public platform::Port, public platform::InputHistory {
  public:
    explicit ScriptedLine(JumpingClock& clock) : clock_(clock) {}
    void bios_init(int, uint8_t) override {}
    void write(uint16_t address, uint8_t value) override { write_at(address, value, -1); }
    void write_at(uint16_t, uint8_t value, int64_t t) override {
        writes.push_back({t < 0 ? clock_.t : t, value});
    }
    uint8_t read(uint16_t address) override { return read_at(address, clock_.t); }
    uint8_t read_at(uint16_t, int64_t t) override {
        return levels.at(t < 0 ? clock_.t : t) ? platform::kCts : 0;
    }
    InputHistory* history() override { return this; }
    void release_all() noexcept override {}
    int64_t next_change(int64_t t) override { return levels.next_change(t); }
    void wait_change(int64_t t, int64_t until) override {
        clock_.sleep_until_ns(std::min(until, levels.next_change(t)));
    }
    int64_t settle_ns() override { return 3 * kMs; }
    bool keeps(int64_t t) override {
        bool known = true;
        levels.at(t, &known);
        return known;
    }

    struct Write {
        int64_t t;
        uint8_t value;
    };
    std::vector<Write> writes;
    platform::LevelHistory levels;

  private:
    JumpingClock& clock_;
};

// The station on the jumping clock and the scripted line.
struct JumpingStation : ::testing::Test {
    JumpingStation() {
        line.levels.note(0, 1);
        timing.set_input(&line);
        platform::install(nullptr, &line, &timing, &system, nullptr);
        test::fresh_station();
        skorost = 11;  // 45.45 baud
    }
    ~JumpingStation() override { platform::uninstall(); }
    JumpingClock clock;
    ScriptedLine line{clock};
    platform::RealTiming timing{clock};
    platform::VirtualSystem system{timing, 1'780'000'000};
};

TEST_F(JumpingStation, AStepOfTheWallClockIsToldAndStationTimeKeepsToTheMonotonicClock) {
    const int64_t start = timing.now_us();
    timing.wait_ms(10);
    clock.wall_offset -= 3600 * kS;
    testing::internal::CaptureStderr();
    timing.wait_ms(10);
    timing.wait_ms(10);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(timing.now_us() - start, 30'000);
    EXPECT_NE(told.find("the wall clock was set 3600.0 s back"), std::string::npos) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_EQ(timing.breaks(), 0u);
}

TEST_F(JumpingStation, ASuspendWhileAFrameIsKeyedReleasesTheTransmitterAtOnce) {
    ust_dtr();
    const size_t before = line.writes.size();
    // The computer sleeps for three hours in the third data bit of the first
    // of two frames.
    clock.suspend_at = clock.t + 5 * 22 * kMs / 2;
    clock.slept = 3 * 3600 * kS;
    testing::internal::CaptureStderr();
    pered_la_reg();
    pered_la_reg();
    ust_dtr();
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("the computer was suspended for 10800.0 s; the transmitter was released"),
              std::string::npos)
        << told;
    EXPECT_EQ(timing.breaks(), 1u);

    // RTS goes off at the first look after the sleep (a sleep is cut into
    // slices of 50 ms), before the next edge, and DTR stays; what follows
    // keys again on the frames' grid of half bits.
    const std::vector<ScriptedLine::Write> w(line.writes.begin() + long(before), line.writes.end());
    size_t off = 0;
    while (off < w.size() && (w[off].value & platform::kRts) != 0) ++off;
    ASSERT_GT(off, 0u);
    ASSERT_LT(off + 1, w.size());
    EXPECT_GE(w[off].t, clock.suspend_at);
    EXPECT_LT(w[off].t, clock.suspend_at + 50 * kMs);
    EXPECT_EQ(w[off].value, w[off - 1].value & ~platform::kRts);
    EXPECT_GT(w[off + 1].t, w[off].t);
    EXPECT_EQ((w[off + 1].t - w[0].t) % (11 * kMs), 0);
    EXPECT_NE(w[off + 1].value & platform::kRts, 0);
    EXPECT_EQ(w.back().value, 1);
}

// The codes of Latin capitals and blanks, with a letters shift first.
std::vector<int> codes_of(const std::string& text) {
    std::vector<int> out{31};
    for (unsigned char ch : text)
        for (int code = 1; code < 32; ++code)
            if (abc_l1[code] == ch && code != 27 && code != 31) {
                out.push_back(code);
                break;
            }
    return out;
}

// Notes frames of codes on the line from t on at 45.45 baud, the stop
// element 1.5 bits, leaving out what would come from `cut` on; returns the
// moment after the last stop element.
int64_t note_frames(platform::LevelHistory& levels, const std::vector<int>& codes, int64_t t,
                    int64_t cut = INT64_MAX) {
    constexpr int64_t kBit = 22 * kMs;
    const auto note = [&](int level) {
        if (t < cut) levels.note(t, level);
    };
    for (int code : codes) {
        note(0);
        t += kBit;
        for (int bit = 4; bit >= 0; --bit, t += kBit) note((code >> bit) & 1);
        note(1);
        t += kBit * 3 / 2;
    }
    return t;
}

// What the terminal's receiver shows until the line has been quiet for a
// while.
std::string receive() {
    std::string got;
    rx_deadline = clock_time() + 5;
    while (clock_time() < rx_deadline) {
        const int16_t col = yy0, row = xx0;
        priem();
        if (yy0 != col || xx0 != row) got += char(simwol2);
    }
    return got;
}

struct SuspendCase {
    const char* what;
    int64_t suspend_into_frame_ms;  // after the start of the frame after "RYRY"
    std::string expected;
    bool stopped = false;  // the station was stopped for 2.5 s instead, and the line kept
};

void PrintTo(const SuspendCase& c, std::ostream* os) {
    *os << c.what;
}

class SuspendWhileReceiving : public JumpingStation,
                              public ::testing::WithParamInterface<SuspendCase> {};

// "RYRY" is keyed, then a frame of "Q"; the computer sleeps at the given
// point of it, and when it wakes the far station is in the middle of a
// frame, with three bits at space to go before its marks, then keys
// " DE QQAB". Taken for a start bit, those two would give a character.
// A station stopped for longer than the history reaches finds the line
// the same way, the history holding what came meanwhile.
TEST_P(SuspendWhileReceiving, DropsTheFrameCutThroughAndStartsAgainAtTheNextStartBit) {
    const SuspendCase& c = GetParam();
    const int64_t start = clock.t + 100 * kMs;
    const int64_t q = note_frames(line.levels, codes_of("RYRY"), start);
    const int64_t cut = q + c.suspend_into_frame_ms * kMs;
    int64_t wake = cut;
    if (c.stopped) {
        clock.leap_at = cut;
        clock.leap = 2'500 * kMs;
        // The stopped station lands within 20 ms of this.
        wake = cut + clock.leap - 20 * kMs;
    } else {
        clock.suspend_at = cut;
        clock.slept = 20 * kS;
    }
    note_frames(line.levels, {codes_of("Q").back()}, q, cut);
    line.levels.note(wake, 0);
    line.levels.note(wake + 3 * 22 * kMs, 1);
    note_frames(line.levels, codes_of(" DE QQAB"), wake + 3 * 22 * kMs + 60 * kMs);
    testing::internal::CaptureStderr();
    const std::string got = receive();
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told.find("transmitter"), std::string::npos) << told;
    EXPECT_EQ(timing.breaks(), 1u);
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    ClockJump, SuspendWhileReceiving,
    ::testing::Values(SuspendCase{"in the second data bit", 2 * 22 + 5, "RYRY DE QQAB"},
                      SuspendCase{"in the start bit", 10, "RYRY DE QQAB"},
                      SuspendCase{"in the stop element", 6 * 22 + 20, "RYRYQ DE QQAB"},
                      SuspendCase{"stopped in the third data bit", 3 * 22 + 5, "RYRY DE QQAB",
                                  true}),
    [](const ::testing::TestParamInfo<SuspendCase>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            if (*p != ' ') name += *p;
        return name;
    });

}  // namespace
