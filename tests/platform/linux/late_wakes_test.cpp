// Reception on the shared air stays exact when every sleep of the
// receiving station wakes up to 5 ms late: a sender keys text with the
// moments of its edges noted, and the station's own receiver, on the real
// timing with sleeps made late behind its seams, shows that text.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "line/alphabet.h"
#include "line/receiver.h"
#include "line/settings.h"
#include "platform/linux/air_line.h"
#include "platform/linux/real_timing.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/system.h"
#include "support/fresh_station.h"

namespace {

using platform::AirPort;

constexpr uint16_t kControl = 0x3FC;
constexpr int64_t kNsPerMs = 1'000'000;

// Up to 5 ms more on every sleep.
int64_t lateness_ns() {
    static thread_local std::mt19937 random{12345};
    return std::uniform_int_distribution<int64_t>(0, 5 * kNsPerMs)(random);
}

class LateSys : public platform::TimingSys {
  public:
    int64_t now_ns() override { return platform::real_timing_sys().now_ns(); }
    void sleep_until_ns(int64_t t) override {
        platform::real_timing_sys().sleep_until_ns(t + lateness_ns());
    }
};

class LateHistory : public platform::InputHistory {
  public:
    explicit LateHistory(platform::InputHistory& h) : h_(h) {}
    int64_t next_change(int64_t t) override { return h_.next_change(t); }
    void wait_change(int64_t t, int64_t until) override {
        h_.wait_change(t, until);
        const timespec late{0, long(lateness_ns())};
        nanosleep(&late, nullptr);
    }
    int64_t settle_ns() override { return h_.settle_ns(); }
    bool keeps(int64_t t) override { return h_.keeps(t); }

  private:
    platform::InputHistory& h_;
};

// The codes of Latin capitals, digits and blanks, with a shift before each
// change of register.
std::vector<int> codes_of(const std::string& text) {
    std::vector<int> out;
    int reg = -1;
    for (unsigned char ch : text) {
        const bool figure = ch == ' ' || (ch >= '0' && ch <= '9');
        const int shift = figure ? 27 : 31;
        if (reg != shift) out.push_back(reg = shift);
        for (int code = 1; code < 32; ++code)
            if ((figure ? abc_cif : abc_l1)[code] == ch && code != 27 && code != 31) {
                out.push_back(code);
                break;
            }
    }
    return out;
}

// Keys the frames of codes on port from `start_ns` on, each edge noted with
// its moment 100 ms before it comes, so that a sender woken late by a busy
// machine still notes it in time; bits of bit_ns, stop elements of 1.5 bits.
void key_frames(AirPort& port, const std::vector<int>& codes, int64_t start_ns, int64_t bit_ns,
                const std::atomic<bool>& stop) {
    constexpr uint8_t kSpace = 0x02, kMark = 0x03;
    // As a station's keying, at real-time priority where allowed.
    sched_param priority{};
    priority.sched_priority = 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
    int64_t t = start_ns;
    auto edge = [&](uint8_t value, int64_t length) {
        platform::real_timing_sys().sleep_until_ns(t - 100 * kNsPerMs);
        port.write_at(kControl, value, t);
        t += length;
    };
    edge(kMark, 200 * kNsPerMs);
    for (int code : codes) {
        if (stop) return;
        edge(kSpace, bit_ns);
        for (int bit = 4; bit >= 0; --bit) edge((code >> bit) & 1 ? kMark : kSpace, bit_ns);
        edge(kMark, bit_ns * 3 / 2);
    }
    edge(0, 0);
}

TEST(RealTimingLateWakes, ReceptionOnTheAirStaysExact) {
    const std::string text = "RYRYRY QQ0QQ DE QQ1ABC 73";
    for (const int half_bit_ms : {11, 5}) {
        const std::string air = "vbtest-late-" + std::to_string(getpid());
        std::string error;
        std::unique_ptr<AirPort> sender = AirPort::join(air, &error);
        ASSERT_TRUE(sender) << error;
        std::unique_ptr<AirPort> station = AirPort::join(air, &error);
        ASSERT_TRUE(station) << error;

        LateSys late_sys;
        platform::RealTiming timing(late_sys);
        LateHistory history(*station);
        timing.set_input(&history);
        platform::VirtualSystem system(timing, 1'772'368'440);
        platform::install(nullptr, station.get(), &timing, &system, nullptr);
        test::fresh_station();
        skorost = int16_t(half_bit_ms);
        // A receiver that misses frames gives up waiting for the next.
        rx_deadline = clock_time() + 20;

        std::atomic<bool> stop{false};
        std::thread keyer(key_frames, std::ref(*sender), codes_of(text),
                          late_sys.now_ns() + 100 * kNsPerMs, 2 * half_bit_ms * kNsPerMs,
                          std::cref(stop));
        std::string got;
        while (got.size() < text.size() && clock_time() < rx_deadline) {
            const int16_t col = yy0, row = xx0;
            priem();
            if (yy0 != col || xx0 != row) got += char(simwol2);
        }
        stop = true;
        keyer.join();
        platform::uninstall();
        EXPECT_EQ(got, text) << "at " << 500 / half_bit_ms << " baud";
        EXPECT_EQ(timing.late_count(), 0);
    }
}

}  // namespace
