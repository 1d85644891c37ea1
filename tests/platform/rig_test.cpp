// The band of a frequency as the logbook takes it, and the port that keys
// a rig whenever RTS of any of its COM ports is on.
#include "platform/rig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/timing.h"

namespace {

TEST(Band, OfAFrequencyInMetresAndNoneOutsideTheBands) {
    struct Case {
        int64_t hz;
        const char* band;
    };
    for (const Case& c :
         {Case{1838000, "160"}, Case{3580000, "80"}, Case{7040000, "40"}, Case{10142000, "30"},
          Case{14085000, "20"}, Case{18100000, "17"}, Case{21080000, "15"}, Case{24920000, "12"},
          Case{28080000, "10"}, Case{50300000, "6"}, Case{144800000, "2"}, Case{432100000, "70"},
          Case{1296200000, "23"}, Case{12000000, ""}, Case{10368000000, ""}, Case{0, ""},
          Case{-1, ""}}) {
        char band[5] = "xxxx";
        platform::band_of(c.hz, band, sizeof band);
        EXPECT_STREQ(band, c.band) << c.hz;
    }
}

// Records the control writes it is given.
class Line : public platform::Port {
  public:
    void bios_init(int, uint8_t) override {}
    void write(uint16_t address, uint8_t value) override { writes.push_back({address, value}); }
    uint8_t read(uint16_t) override { return platform::kCts; }
    // A line with a history: the moment of each timed read and write.
    uint8_t read_at(uint16_t address, int64_t t_ns) override {
        moments.push_back(t_ns);
        return read(address);
    }
    void write_at(uint16_t address, uint8_t value, int64_t t_ns) override {
        moments.push_back(t_ns);
        write(address, value);
    }
    // A history that never changes.
    struct Still : platform::InputHistory {
        int64_t next_change(int64_t) override { return INT64_MAX; }
        void wait_change(int64_t, int64_t) override {}
        int64_t settle_ns() override { return 0; }
        bool keeps(int64_t) override { return true; }
    } still;
    platform::InputHistory* history() override { return &still; }
    void release_all() noexcept override { released = true; }
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    std::vector<int64_t> moments;
    bool released = false;
};

// Keeps what it was last asked.
class Radio : public platform::Rig {
  public:
    void set_ptt(bool on) override { asked.push_back(on); }
    void release() noexcept override { asked.push_back(false); }
    int64_t frequency_hz() const override { return 0; }
    std::vector<bool> asked;
};

TEST(RigKeyedPort, KeysTheRigWhileRtsIsOnAtAnyPort) {
    Line line;
    Radio radio;
    platform::RigKeyedPort port(line, radio);
    constexpr uint16_t kCom1 = 0x3F8 + 4, kCom2 = 0x2F8 + 4;
    port.write(kCom1, platform::kDtr);                   // receiving: nothing asked
    port.write(kCom1, platform::kDtr | platform::kRts);  // keyed
    port.write(kCom1, platform::kRts);                   // a space bit: still keyed
    port.write(kCom2, platform::kRts);                   // a second port keyed too
    port.write(kCom1, platform::kDtr);                   // COM2 still keys
    port.write(0x3F8 + 6, 0);                            // not a control register
    port.write(kCom2, 0);                                // none keys now
    EXPECT_EQ(radio.asked, (std::vector<bool>{true, false}));
    EXPECT_EQ(line.writes.size(), 7u);
    EXPECT_EQ(port.read(0x3F8 + 6), platform::kCts);

    port.write(kCom1, platform::kRts);
    port.release_all();
    EXPECT_TRUE(line.released);
    EXPECT_EQ(radio.asked, (std::vector<bool>{true, false, true, false}));
    port.write(kCom1, platform::kRts);  // keyed afresh after a release
    EXPECT_EQ(radio.asked.back(), true);
}

// The rig's port keeps what the port it wraps does for reception and
// timed keying: its history and the moment of every timed read and write.
TEST(RigKeyedPort, PassesOnTheLinesHistoryAndMoments) {
    Line line;
    Radio radio;
    platform::RigKeyedPort port(line, radio);
    EXPECT_EQ(port.history(), &line.still);
    port.write_at(0x3F8 + 4, platform::kRts, 5000);
    EXPECT_EQ(port.read_at(0x3F8 + 6, 7000), platform::kCts);
    EXPECT_EQ(line.moments, (std::vector<int64_t>{5000, 7000}));
    port.write(0x3F8 + 4, 0);  // an untimed write takes effect now
    EXPECT_EQ(line.moments.back(), -1);
    EXPECT_EQ(radio.asked, (std::vector<bool>{true, false}));
}

}  // namespace
