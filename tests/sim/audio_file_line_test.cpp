// The simulated line through sound files: what the station keys is recorded
// at the right moments with the right tones and silence around it, and a
// recording is heard as levels at the moments its tones come, less the
// demodulator's constant delay, with the line quiet after its end.
#include "sim/audio_file_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim/scenario.h"
#include "sim/virtual_timing.h"

namespace platform {
namespace {

constexpr uint16_t kControl = 0x3FC, kStatus = 0x3FE;
constexpr double kRate = 48000;

class AudioFileLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vernibox-audio-line.XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir_ = tmpl;
        Scenario sc;
        std::string error;
        ASSERT_TRUE(parse_scenario("at 100 end\n", &sc, &error)) << error;
        ASSERT_TRUE(line_.open(sc, {}, nullptr, &error)) << error;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string path(const char* name) const { return dir_ + "/" + name; }

    std::string dir_;
    SimLine line_;
    VirtualTiming timing_;
};

std::vector<float> read_back(const std::string& wav) {
    WavReader in;
    std::string error;
    EXPECT_TRUE(in.open(wav, &error)) << error;
    EXPECT_EQ(in.sample_rate(), kRate);
    std::vector<float> all;
    float buf[1024];
    for (size_t n; (n = in.read(buf, 1024)) > 0;) all.insert(all.end(), buf, buf + n);
    return all;
}

// The frequency of the samples [from, to) by their rising zero crossings.
double frequency(const std::vector<float>& s, size_t from, size_t to) {
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (crossings++ == 0) first = i;
            last = i;
        }
    return crossings < 2 ? 0 : (crossings - 1) * kRate / double(last - first);
}

double peak(const std::vector<float>& s, size_t from, size_t to) {
    double p = 0;
    for (size_t i = from; i < to && i < s.size(); ++i) p = std::max(p, double(std::fabs(s[i])));
    return p;
}

TEST_F(AudioFileLineTest, KeyingIsRecordedAsToneAtItsMomentsAndSilenceAroundIt) {
    AudioFileLine audio(line_, timing_);
    AudioFileSettings settings;
    settings.out_path = path("out.wav");
    std::string error;
    ASSERT_TRUE(audio.open(settings, &error)) << error;
    timing_.wait_ms(100);
    audio.write(kControl, kRts | kDtr);  // mark
    timing_.wait_ms(100);
    audio.write(kControl, kRts);  // space
    timing_.wait_ms(100);
    audio.write(kControl, kDtr);  // receiving: DTR alone keys nothing
    timing_.wait_ms(100);
    ASSERT_TRUE(audio.finish(timing_.now_us(), &error)) << error;

    const std::vector<float> s = read_back(path("out.wav"));
    ASSERT_EQ(s.size(), size_t(0.4 * kRate));
    const size_t ms = size_t(kRate / 1000);
    EXPECT_EQ(peak(s, 0, 100 * ms), 0.0);
    EXPECT_NEAR(frequency(s, 110 * ms, 200 * ms), 2125, 5);
    EXPECT_NEAR(frequency(s, 200 * ms, 300 * ms), 2295, 5);
    EXPECT_GT(peak(s, 120 * ms, 290 * ms), 0.3);
    EXPECT_EQ(peak(s, 310 * ms, 400 * ms), 0.0);
}

TEST_F(AudioFileLineTest, ARecordingIsHeardAtItsMomentsAndTheLineIsQuietAfterIt) {
    // 0.5 s of silence, 0.6 s of mark, the character 10110 at 45.45 baud
    // (start, five bits, one and a half stop bits), 0.4 s of mark, the end.
    constexpr double kBit = 0.022;
    const int kBits[5] = {1, 0, 1, 1, 0};
    {
        AfskModulator modulator(kRate, 2125, 2295);
        WavWriter out;
        std::string error;
        ASSERT_TRUE(out.open(path("in.wav"), kRate, &error)) << error;
        auto part = [&](bool keyed, bool mark, double s) {
            std::vector<float> buf(size_t(std::lround(s * kRate)));
            modulator.render(keyed, mark, buf.data(), buf.size());
            out.write(buf.data(), buf.size());
        };
        part(false, true, 0.5);
        part(true, true, 0.6);
        part(true, false, kBit);
        for (int b : kBits) part(true, b == 1, kBit);
        part(true, true, 0.4 + 1.5 * kBit);
        ASSERT_TRUE(out.close(&error)) << error;
    }
    AudioFileLine audio(line_, timing_);
    AudioFileSettings settings;
    settings.in_path = path("in.wav");
    std::string error;
    ASSERT_TRUE(audio.open(settings, &error)) << error;
    std::vector<int> levels;  // one a millisecond
    for (int t = 0; t < 2500; ++t) {
        levels.push_back(audio.read(kStatus) == kCts ? 1 : 0);
        timing_.wait_ms(1);
    }
    EXPECT_EQ(levels[400], 0);
    EXPECT_EQ(levels[1050], 1);
    // The start element is heard somewhat later than it was sent, and each
    // bit at its own place after it.
    int start = -1;
    for (int t = 1050; t < 1300 && start < 0; ++t)
        if (levels[size_t(t)] == 0) start = t;
    ASSERT_GE(start, 1100);
    EXPECT_LE(start, 1100 + 60);
    for (int b = 0; b < 5; ++b)
        EXPECT_EQ(levels[size_t(start + 22 * (b + 1) + 11)], kBits[b]) << "bit " << b + 1;
    EXPECT_EQ(levels[size_t(start + 22 * 6 + 11)], 1) << "stop";
    // Well after the recording ends the line is quiet.
    EXPECT_EQ(levels[2499], 0);
}

TEST_F(AudioFileLineTest, ARecordingThatCannotBeReadOrCannotCarryTheTonesIsRefused) {
    {
        WavWriter out;
        std::string error;
        ASSERT_TRUE(out.open(path("narrow.wav"), 4000, &error)) << error;
        const float quiet[100] = {};
        out.write(quiet, 100);
        ASSERT_TRUE(out.close(&error)) << error;
    }
    struct Case {
        const char* file;
        const char* said;
    };
    for (const Case& c : {Case{"missing.wav", "missing.wav"},
                          Case{"narrow.wav", "a sample rate of 4000 Hz cannot carry"}}) {
        AudioFileLine audio(line_, timing_);
        AudioFileSettings settings;
        settings.in_path = path(c.file);
        std::string error;
        EXPECT_FALSE(audio.open(settings, &error)) << c.file;
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace platform
