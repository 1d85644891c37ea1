// The sound card's clock as the port maps samples to moments: arrivals that
// come late by a varying amount give the moments of the least late, a card
// whose clock runs slow or fast against the system's is followed, and a
// restart after lost samples starts afresh. And the port on streams that a
// test plays, on a clock the test moves: captured blocks that come late and
// in bursts leave the level of every moment where it was, however late it
// is read, an overrun that loses samples keeps the moments of those after
// it, and a capture that fails or stalls ends the station with one line,
// the transmitter released.
#include "platform/linux/sound_card_port.h"

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "modem/afsk_modulator.h"
#include "platform/machine.h"

namespace platform {
namespace {

constexpr double kRate = 48000;
constexpr int64_t kPeriod = 240;  // 5 ms

// The true moment of sample k of a card whose clock is off by ppm.
int64_t true_ns(int64_t k, double ppm, int64_t start_ns = 1'000'000'000) {
    return start_ns + int64_t(double(k) * 1e9 / kRate * (1 + ppm * 1e-6));
}

TEST(AudioClockTest, LateArrivalsGiveTheMomentsOfTheLeastLate) {
    for (const double ppm : {0.0, -100.0, 100.0}) {
        SCOPED_TRACE(ppm);
        AudioClock clock(kRate);
        std::mt19937 r(7);
        std::exponential_distribution<double> lateness(1.0 / 300'000);  // 0.3 ms on average
        int64_t worst = 0;
        for (int64_t k = kPeriod; k <= 10 * 60 * int64_t(kRate); k += kPeriod) {
            clock.observe(k, true_ns(k, ppm) + int64_t(lateness(r)));
            // After the first seconds, every moment within 0.2 ms.
            if (k > 5 * int64_t(kRate))
                worst = std::max(worst, std::abs(clock.time_of(k) - true_ns(k, ppm)));
        }
        EXPECT_LT(worst, 200'000);
    }
}

TEST(AudioClockTest, ARestartForgetsTheOldMapping) {
    AudioClock clock(kRate);
    clock.observe(48000, true_ns(48000, 0));
    // Samples were lost: counting goes on, the moments jump 50 ms later.
    clock.restart();
    clock.observe(48240, true_ns(48240, 0) + 50'000'000);
    EXPECT_EQ(clock.time_of(48240), true_ns(48240, 0) + 50'000'000);
}

constexpr int64_t kMs = 1'000'000;
constexpr uint16_t kControl = 0x3FC, kStatus = 0x3FE;

void nap_ms() {
    const timespec ms{0, 1'000'000};
    nanosleep(&ms, nullptr);
}

// Monotonic time as the test sets it, read by the port's threads.
class TestClock : public TimingSys {
  public:
    int64_t now_ns() override { return t.load(); }
    void sleep_until_ns(int64_t until) override { t.store(std::max(t.load(), until)); }
    std::atomic<int64_t> t{1'000 * kMs};
};

// A capture stream that plays `audio`, sample 0 taken at t0_ns: the card
// hands over blocks of `block` samples as each is complete, and the thread
// that reads them wakes `lateness_ns[i]` after block i came (later blocks
// that came meanwhile are there too). Once the audio is all read the
// stream delivers nothing more. Faults come as the test asks.
struct CaptureFaults {
    size_t fail_at = SIZE_MAX;     // reading this sample or later fails for good
    size_t overrun_at = SIZE_MAX;  // reading this sample overruns, losing `lost`
    size_t lost = 0;
    bool go = true;  // false: nothing comes until PlayedCapture::go is set
};

class PlayedCapture : public PcmStream {
  public:
    PlayedCapture(TestClock& clock, std::vector<int16_t> audio, int64_t t0_ns, size_t block,
                  std::vector<int64_t> lateness_ns, const CaptureFaults& faults)
        : go(faults.go),
          clock_(clock),
          audio_(std::move(audio)),
          t0_(t0_ns),
          block_(block),
          lateness_(std::move(lateness_ns)),
          faults_(faults) {}
    int wait(int) override {
        if (!go.load()) return nap();
        if (ready() > 0) return 1;
        while (wake_ < lateness_.size()) {
            const size_t end = std::min(audio_.size(), (wake_ + 1) * block_);
            const int64_t at = came(end) + lateness_[wake_++];
            clock_.t.store(std::max(clock_.t.load(), at));
            if (ready() > 0) return 1;
        }
        done.store(true);
        return nap();
    }
    long read(int16_t* frames, size_t n) override {
        if (read_ + n > faults_.fail_at) return -EIO;
        if (read_ + n > faults_.overrun_at) {
            // The card went on while nobody read: those samples are gone.
            read_ = faults_.overrun_at + faults_.lost;
            faults_.overrun_at = SIZE_MAX;
            return -EPIPE;
        }
        const size_t m = std::min<size_t>(n, size_t(ready()));
        if (m == 0) return -EAGAIN;
        std::copy(audio_.begin() + long(read_), audio_.begin() + long(read_ + m), frames);
        read_ += m;
        return long(m);
    }
    long write(const int16_t*, size_t n) override { return long(n); }
    long avail() override { return ready(); }
    int delay(long* frames) override {
        *frames = 0;
        return 0;
    }
    int recover(int error) override { return error == -EPIPE ? 0 : error; }
    int start() override { return 0; }
    bool prepared() override { return false; }
    void drop() override {}

    std::atomic<bool> go;           // false: nothing comes
    std::atomic<bool> done{false};  // all is read, and the reader has come back for more

  private:
    static int nap() {
        nap_ms();
        return 0;
    }
    // When the card had the samples before `end`: at the end of their block.
    int64_t came(size_t end) const { return t0_ + int64_t(double(end) * 1e9 / 48000); }
    // The samples the card has handed over by now and that are not yet read.
    long ready() const {
        const int64_t now = clock_.t.load();
        size_t have = 0;
        for (size_t end = block_; have < audio_.size() && came(std::min(end, audio_.size())) <= now;
             end += block_)
            have = std::min(end, audio_.size());
        return long(have - std::min(have, read_));
    }
    TestClock& clock_;
    const std::vector<int16_t> audio_;
    const int64_t t0_;
    const size_t block_;
    const std::vector<int64_t> lateness_;
    CaptureFaults faults_;
    size_t wake_ = 0;  // the next block to wake for
    size_t read_ = 0;  // samples read
};

// A playback stream that never has room: the port's playback thread idles.
class IdlePlayback : public PcmStream {
  public:
    int wait(int) override {
        nap_ms();
        return 0;
    }
    long read(int16_t*, size_t) override { return -EAGAIN; }
    long write(const int16_t*, size_t) override { return -EAGAIN; }
    long avail() override { return 0; }
    int delay(long* frames) override {
        *frames = 0;
        return 0;
    }
    int recover(int error) override { return error; }
    int start() override { return 0; }
    bool prepared() override { return false; }
    void drop() override {}
};

class TestPtt : public Ptt {
  public:
    void set(bool keyed) override { keyed_.store(keyed); }
    bool keyed() const override { return keyed_.load(); }
    void release() noexcept override { keyed_.store(false); }

  private:
    std::atomic<bool> keyed_{false};
};

template <typename F>
bool eventually(F f) {
    for (int i = 0; i < 10'000 && !f(); ++i) nap_ms();
    return f();
}

// 300 ms of mark, then frames of "RYRY" (codes 01010, 10101) at 45.45 baud
// with stops of 1.5 bits, then 200 ms of mark, as AFSK at 48 kHz; `edges`
// gets the sample of each keyed change.
std::vector<int16_t> keyed_audio(std::vector<size_t>* edges) {
    constexpr size_t kBit = 48 * 22;  // samples
    std::vector<std::pair<bool, size_t>> keying{{true, 48 * 300}};
    for (int i = 0; i < 4; ++i) {
        const int code = i % 2 ? 21 : 10;
        keying.push_back({false, kBit});
        for (int bit = 4; bit >= 0; --bit) keying.push_back({((code >> bit) & 1) != 0, kBit});
        keying.push_back({true, kBit * 3 / 2});
    }
    keying.push_back({true, 48 * 200});
    AfskModulator modulator(48000, 2125, 2295);
    std::vector<int16_t> audio;
    std::vector<float> part;
    bool level = true;
    for (const auto& [mark, length] : keying) {
        if (mark != level) edges->push_back(audio.size());
        level = mark;
        part.resize(length);
        modulator.render(true, mark, part.data(), length);
        for (float x : part) audio.push_back(int16_t(x * 32767.0f));
    }
    return audio;
}

struct PlayedPort {
    PlayedPort(std::vector<int16_t> audio, int64_t t0, size_t block, std::vector<int64_t> lateness,
               const CaptureFaults& faults = {}) {
        auto played = std::make_unique<PlayedCapture>(clock, std::move(audio), t0, block,
                                                      std::move(lateness), faults);
        capture = played.get();
        SoundCardStreams streams;
        streams.capture = std::move(played);
        streams.playback = std::make_unique<IdlePlayback>();
        streams.capture_rate = streams.playback_rate = 48000;
        streams.capture_period = streams.playback_period = 240;
        auto keying = std::make_unique<TestPtt>();
        ptt = keying.get();
        SoundCardSettings settings;
        settings.device = "test";
        std::string error;
        port = SoundCardPort::start(settings, std::move(streams), std::move(keying), clock, &error);
        EXPECT_TRUE(port) << error;
    }
    // The moments of the level's changes the port knows, from `from` on.
    std::vector<int64_t> changes(int64_t from) const {
        std::vector<int64_t> out;
        for (int64_t t = port->next_change(from); t != INT64_MAX; t = port->next_change(t))
            out.push_back(t);
        return out;
    }
    TestClock clock;
    PlayedCapture* capture = nullptr;
    TestPtt* ptt = nullptr;
    std::unique_ptr<SoundCardPort> port;
};

TEST(SoundCardCaptureTest, BlocksThatComeLateAndInBurstsLeaveEachMomentsLevelWhereItWas) {
    std::vector<size_t> edges;
    const std::vector<int16_t> audio = keyed_audio(&edges);
    const int64_t t0 = 2'000 * kMs;
    // On time: every period of 5 ms is read the moment it is complete.
    PlayedPort prompt(audio, t0, 240, std::vector<int64_t>(audio.size() / 240 + 1, 0));
    // Late: the card hands over 20 ms at a time, and the reader wakes up to
    // 15 ms after each, on time now and then; every 16th wake comes 45 ms
    // late and finds three blocks waiting.
    std::mt19937 random(15);
    std::vector<int64_t> lateness(audio.size() / 960 + 1);
    for (size_t i = 0; i < lateness.size(); ++i)
        lateness[i] = i % 8 == 0    ? 0
                      : i % 16 == 5 ? 45 * kMs
                                    : std::uniform_int_distribution<int64_t>(0, 15 * kMs)(random);
    PlayedPort late(audio, t0, 960, lateness);
    ASSERT_TRUE(prompt.port && late.port);
    ASSERT_TRUE(
        eventually([&] { return prompt.capture->done.load() && late.capture->done.load(); }));

    // The demodulated edges lie where the keying put them, the demodulator's
    // delay and the capture latency later, on time and late alike.
    const int64_t heard = SoundCardPort::kCaptureLatencyNs;
    const std::vector<int64_t> on_time = prompt.changes(t0 + 200 * kMs + heard);
    const std::vector<int64_t> bursts = late.changes(t0 + 200 * kMs + heard);
    ASSERT_EQ(on_time.size(), edges.size());
    ASSERT_EQ(bursts.size(), edges.size());
    std::vector<int64_t> offsets;
    for (size_t i = 0; i < edges.size(); ++i) {
        const int64_t keyed = t0 + int64_t(double(edges[i]) * 1e9 / 48000) + heard;
        offsets.push_back(on_time[i] - keyed);
        EXPECT_LE(std::abs(bursts[i] - on_time[i]), 50'000) << "edge " << i;
    }
    const auto [least, most] = std::minmax_element(offsets.begin(), offsets.end());
    EXPECT_GE(*least, 0);
    EXPECT_LT(*most - *least, 2 * kMs);
    // A station that reads a second and more after the moment, as one that
    // woke late does, gets the level of the moment.
    for (size_t i = 0; i < edges.size(); ++i) {
        const uint8_t before = late.port->read_at(kStatus, on_time[i] - kMs);
        const uint8_t after = late.port->read_at(kStatus, on_time[i] + kMs);
        EXPECT_NE(before, after) << "edge " << i;
        EXPECT_EQ(after, i % 2 ? kCts : 0) << "edge " << i;
    }
}

TEST(SoundCardCaptureTest, AnOverrunThatLosesSamplesKeepsTheMomentsOfThoseAfterIt) {
    std::vector<size_t> edges;
    const std::vector<int16_t> audio = keyed_audio(&edges);
    const int64_t t0 = 2'000 * kMs;
    const std::vector<int64_t> on_time(audio.size() / 240 + 1, 0);
    PlayedPort whole(audio, t0, 240, on_time);
    // 64 ms of the carrier before the first frame are lost: 136 whole
    // cycles of the mark tone, so that the demodulator hears no jump.
    CaptureFaults faults;
    faults.overrun_at = 48 * 100;
    faults.lost = 48 * 64;
    PlayedPort overrun(audio, t0, 240, on_time, faults);
    ASSERT_TRUE(whole.port && overrun.port);
    ASSERT_TRUE(
        eventually([&] { return whole.capture->done.load() && overrun.capture->done.load(); }));
    const int64_t from = t0 + 250 * kMs + SoundCardPort::kCaptureLatencyNs;
    const std::vector<int64_t> expected = whole.changes(from);
    const std::vector<int64_t> got = overrun.changes(from);
    ASSERT_EQ(expected.size(), edges.size());
    ASSERT_EQ(got.size(), expected.size());
    // The lost stretch is whole cycles of mark but not of space, so the
    // demodulator's memory of the tones' phases re-learns space for some
    // elements and may place an edge a fraction of a millisecond apart; a
    // clock not restarted after the overrun would put every edge 64 ms out.
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_LE(std::abs(got[i] - expected[i]), 1'000'000) << i;
}

// What the station's next read or write of the port says, once the
// capture has failed or stalled: the status it ends with and its line.
std::string ending(PlayedPort& played, bool write, int* status) {
    testing::internal::CaptureStderr();
    *status = -1;
    try {
        if (write)
            played.port->write(kControl, kRts | kDtr);
        else
            played.port->read(kStatus);
    } catch (const ProgramExit& e) {
        *status = e.status;
    }
    return testing::internal::GetCapturedStderr();
}

TEST(SoundCardCaptureTest, ACaptureThatFailsReleasesTheTransmitterAndEndsWithOneLine) {
    std::vector<size_t> edges;
    CaptureFaults faults;
    faults.fail_at = 48 * 100;
    faults.go = false;
    PlayedPort played(keyed_audio(&edges), 2'000 * kMs, 240, std::vector<int64_t>(100, 0), faults);
    ASSERT_TRUE(played.port);
    played.port->write(kControl, kRts | kDtr);
    ASSERT_TRUE(played.ptt->keyed());
    played.capture->go.store(true);
    // Released by the capture thread itself, before the station looks.
    EXPECT_TRUE(eventually([&] { return !played.ptt->keyed(); }));
    for (const bool write : {false, true}) {
        int status = 0;
        const std::string said = ending(played, write, &status);
        EXPECT_EQ(status, 2);
        EXPECT_EQ(said,
                  "vernibox: the sound device 'test' stopped (capture: Input/output error); the "
                  "station has stopped. Check the interface and start it again.\n");
        EXPECT_FALSE(played.ptt->keyed());
    }
}

TEST(SoundCardCaptureTest, ACaptureThatStallsEndsTheStationAtItsNextReadOrWrite) {
    for (const bool write : {false, true}) {
        SCOPED_TRACE(write ? "a write" : "a read");
        std::vector<size_t> edges;
        std::vector<int16_t> audio = keyed_audio(&edges);
        audio.resize(48 * 100);
        PlayedPort played(audio, 2'000 * kMs, 240, std::vector<int64_t>(100, 0));
        ASSERT_TRUE(played.port);
        ASSERT_TRUE(eventually([&] { return played.capture->done.load(); }));
        played.port->write(kControl, kRts | kDtr);
        ASSERT_TRUE(played.ptt->keyed());
        // Nothing for 1.9 s is not yet a stall; 2.1 s is.
        played.clock.t += 1'900 * kMs;
        EXPECT_EQ(played.port->read(kStatus) & ~kCts, 0);
        played.clock.t += 200 * kMs;
        int status = 0;
        const std::string said = ending(played, write, &status);
        EXPECT_EQ(status, 2);
        EXPECT_EQ(said,
                  "vernibox: the sound device 'test' stopped (it has delivered no sound for two "
                  "seconds); the station has stopped. Check the interface and start it again.\n");
        EXPECT_FALSE(played.ptt->keyed());
    }
}

}  // namespace
}  // namespace platform
