// Checks of the speaker back ends with no sound device involved: the choice
// among them over an input directory that holds no speaker and a sound
// device that does not exist, the PC speaker's tone events written into a
// pipe or a file standing for the device, the generated tone's frequency,
// phase and fades, and the real timing handing its tone to the speaker.
#include "platform/linux/speaker.h"

#include <gtest/gtest.h>
#include <linux/input.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "modem/tone_generator.h"
#include "platform/linux/real_timing.h"

namespace {

namespace fs = std::filesystem;
using platform::NullSpeaker;
using platform::PcSpeaker;
using platform::Speaker;
using platform::SpeakerPlaces;
using platform::ToneGenerator;

bool one_line(const std::string& s) {
    return !s.empty() && s.find('\n') == std::string::npos;
}

// The tones of the events in bytes, after checking that each is a tone.
std::vector<int> tones(const std::string& bytes) {
    EXPECT_EQ(bytes.size() % sizeof(input_event), 0u);
    std::vector<int> out;
    for (size_t at = 0; at + sizeof(input_event) <= bytes.size(); at += sizeof(input_event)) {
        input_event ev;
        bytes.copy(reinterpret_cast<char*>(&ev), sizeof ev, at);
        EXPECT_EQ(ev.type, EV_SND);
        EXPECT_EQ(ev.code, SND_TONE);
        out.push_back(ev.value);
    }
    return out;
}

std::string slurp(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// An input directory of its own, empty until a test puts devices in it,
// and a sound device name that no machine has.
class SpeakerChoice : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vernibox-speaker-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        places.input_dir = tmpl;
        places.sound_device = "vernibox_no_such_device";
    }
    void TearDown() override { fs::remove_all(places.input_dir); }

    fs::path input() const { return places.input_dir; }
    // A regular file named as udev names the PC speaker.
    fs::path add_named_speaker() {
        fs::create_directory(input() / "by-path");
        const fs::path p = input() / "by-path" / "platform-pcspkr-event-spkr";
        std::ofstream{p};
        return p;
    }

    SpeakerPlaces places;
    std::string error;
};

struct Choice {
    const char* choice;
    bool opens;
    bool null_speaker;
    const char* error_names;  // part of the error line when it fails
};

void PrintTo(const Choice& c, std::ostream* os) {
    *os << c.choice;
}

class NoDevices : public SpeakerChoice, public ::testing::WithParamInterface<Choice> {};

TEST_P(NoDevices, OpensWhatThereIsOrFailsWithOneLine) {
    const Choice& c = GetParam();
    std::unique_ptr<Speaker> s = platform::open_speaker(c.choice, &error, places);
    ASSERT_EQ(s != nullptr, c.opens) << error;
    if (s) {
        EXPECT_EQ(dynamic_cast<NullSpeaker*>(s.get()) != nullptr, c.null_speaker);
        s->tone(1000);
        s->off();
        s->silence();
        return;
    }
    EXPECT_TRUE(one_line(error)) << error;
    EXPECT_NE(error.find(c.error_names), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Speaker, NoDevices,
    ::testing::Values(Choice{"none", true, true, ""}, Choice{"auto", true, true, ""},
                      Choice{"pcspkr", false, false, "/tmp/vernibox-speaker-"},
                      Choice{"alsa", false, false, "vernibox_no_such_device"},
                      Choice{"beeper", false, false, "beeper"}, Choice{"", false, false, "''"}),
    [](const auto& info) { return std::string(*info.param.choice ? info.param.choice : "empty"); });

TEST_F(SpeakerChoice, NamedSpeakerIsTakenByPcspkrAndAuto) {
    const fs::path dev = add_named_speaker();
    for (const char* choice : {"pcspkr", "auto"}) {
        fs::resize_file(dev, 0);
        {
            std::unique_ptr<Speaker> s = platform::open_speaker(choice, &error, places);
            ASSERT_NE(dynamic_cast<PcSpeaker*>(s.get()), nullptr) << choice << ": " << error;
            s->tone(1400);
            s->tone(1200);
            s->off();
        }
        // The last off is the one the speaker writes as it closes.
        EXPECT_EQ(tones(slurp(dev)), (std::vector<int>{1400, 1200, 0, 0})) << choice;
    }
}

TEST_F(SpeakerChoice, NamedSpeakerThatCannotBeOpenedIsNamedInTheError) {
    fs::create_directories(input() / "by-path" / "platform-pcspkr-event-spkr");
    EXPECT_EQ(platform::open_speaker("pcspkr", &error, places), nullptr);
    EXPECT_TRUE(one_line(error)) << error;
    EXPECT_NE(error.find("platform-pcspkr-event-spkr"), std::string::npos) << error;
}

TEST_F(SpeakerChoice, EventDeviceWithoutTonesIsPassedOver) {
    std::ofstream{input() / "event0"};
    fs::create_directory(input() / "by-path");
    std::ofstream{input() / "by-path" / "platform-i8042-serio-0-event-kbd"};
    EXPECT_EQ(platform::open_speaker("pcspkr", &error, places), nullptr);
    EXPECT_TRUE(one_line(error)) << error;
    EXPECT_EQ(slurp(input() / "event0"), "");
    std::unique_ptr<Speaker> s = platform::open_speaker("auto", &error, places);
    EXPECT_NE(dynamic_cast<NullSpeaker*>(s.get()), nullptr);
}

// The machine's own sound device may or may not be there; either way the
// answer is a speaker or one line. No tone is set, so nothing is heard.
TEST(SpeakerAlsa, DefaultDeviceOpensOrFailsWithOneLine) {
    std::string error;
    std::unique_ptr<Speaker> s = platform::open_speaker("alsa", &error);
    if (!s) {
        EXPECT_TRUE(one_line(error)) << error;
    }
}

// The null device takes the samples and plays nothing: the sound thread
// runs, follows the tone and stops as it would on a sound card.
TEST(SpeakerAlsa, NullDeviceRunsTheToneAndCloses) {
    SpeakerPlaces places;
    places.sound_device = "null";
    std::string error;
    std::unique_ptr<Speaker> s = platform::open_speaker("alsa", &error, places);
    ASSERT_NE(s, nullptr) << error;
    s->tone(1400);
    usleep(20000);
    s->tone(1200);
    usleep(20000);
    s->off();
    s->silence();
}

class PcSpeakerPipe : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(pipe(fds), 0); }
    void TearDown() override {
        if (fds[0] >= 0) close(fds[0]);
    }
    std::string drain() {
        std::string bytes;
        char buf[256];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) bytes.append(buf, n);
        return bytes;
    }
    int fds[2] = {-1, -1};
};

TEST_F(PcSpeakerPipe, EveryChangeIsOneEventAndClosingSwitchesOff) {
    {
        PcSpeaker s(fds[1]);
        s.tone(1000);
        s.tone(1200);
        s.tone(1200);
        s.off();
        s.tone(600);
        s.silence();
    }
    // The speaker closed its end: the read ends at the last event.
    EXPECT_EQ(tones(drain()), (std::vector<int>{1000, 1200, 1200, 0, 600, 0, 0}));
}

PcSpeaker* signalled = nullptr;
void silence_signalled(int) {
    signalled->silence();
}

TEST_F(PcSpeakerPipe, SilenceWorksInASignalHandler) {
    {
        PcSpeaker s(fds[1]);
        s.tone(800);
        signalled = &s;
        struct sigaction sa = {}, old;
        sa.sa_handler = silence_signalled;
        sigaction(SIGUSR1, &sa, &old);
        raise(SIGUSR1);
        sigaction(SIGUSR1, &old, nullptr);
        signalled = nullptr;
    }
    EXPECT_EQ(tones(drain()), (std::vector<int>{800, 0, 0}));
}

constexpr unsigned kRate = 48000;

// Rising zero crossings of the first channel.
int cycles(const std::vector<int16_t>& s, unsigned channels) {
    int n = 0;
    for (size_t i = channels; i < s.size(); i += channels) n += s[i - channels] < 0 && s[i] >= 0;
    return n;
}

std::vector<int16_t> render(ToneGenerator& g, unsigned hz, size_t frames, unsigned channels = 1) {
    std::vector<int16_t> s(frames * channels);
    g.render(hz, s.data(), frames, channels);
    return s;
}

class ToneFrequency : public ::testing::TestWithParam<unsigned> {};

TEST_P(ToneFrequency, OneSecondHoldsThatManyCyclesAtFullLevel) {
    ToneGenerator g(kRate);
    // Rendered in periods, as the sound thread does.
    std::vector<int16_t> s;
    for (int i = 0; i < 400; ++i) {
        const std::vector<int16_t> period = render(g, GetParam(), kRate / 400);
        s.insert(s.end(), period.begin(), period.end());
    }
    EXPECT_NEAR(cycles(s, 1), static_cast<int>(GetParam()), 1);
    const auto [lo, hi] = std::minmax_element(s.begin() + kRate / 100, s.end());
    EXPECT_NEAR(*hi, ToneGenerator::kPeak, ToneGenerator::kPeak * 0.01);
    EXPECT_NEAR(*lo, -ToneGenerator::kPeak, ToneGenerator::kPeak * 0.01);
}

INSTANTIATE_TEST_SUITE_P(Speaker, ToneFrequency, ::testing::Values(400u, 1000u, 1600u, 1800u));

TEST(ToneGenerator, ShiftBetweenMarkAndSpaceKeepsThePhase) {
    ToneGenerator g(kRate);
    std::vector<int16_t> s;
    for (unsigned hz : {1000u, 1200u, 1000u, 1200u}) {
        const std::vector<int16_t> part = render(g, hz, 487);  // not a whole number of cycles
        s.insert(s.end(), part.begin(), part.end());
    }
    // No step is steeper than the higher tone's steepest slope.
    const double max_step = 2 * std::numbers::pi * 1200 * ToneGenerator::kPeak / kRate + 2;
    for (size_t i = kRate / 1000; i < s.size(); ++i)
        ASSERT_LE(std::abs(s[i] - s[i - 1]), max_step) << "at sample " << i;
}

TEST(ToneGenerator, FadesInAndOutWithinAMillisecond) {
    ToneGenerator g(kRate);
    EXPECT_EQ(render(g, 0, 100), std::vector<int16_t>(100, 0));

    const std::vector<int16_t> start = render(g, 1000, kRate / 1000);
    // The first crest, a quarter of the way into the fade, is a quarter high.
    EXPECT_LT(*std::max_element(start.begin(), start.begin() + kRate / 2000),
              ToneGenerator::kPeak / 3);
    const std::vector<int16_t> steady = render(g, 1000, kRate / 1000);
    const auto peak = *std::max_element(steady.begin(), steady.end());
    EXPECT_NEAR(peak, ToneGenerator::kPeak, ToneGenerator::kPeak * 0.01);

    const std::vector<int16_t> end = render(g, 0, kRate / 1000);
    EXPECT_GT(*std::max_element(end.begin(), end.end()), 0);  // fading, not cut
    EXPECT_EQ(end.back(), 0);
    EXPECT_EQ(render(g, 0, 100), std::vector<int16_t>(100, 0));
}

TEST(ToneGenerator, EveryChannelCarriesTheMonoTone) {
    ToneGenerator mono(kRate), stereo(kRate);
    const std::vector<int16_t> m = render(mono, 1000, 480);
    const std::vector<int16_t> s = render(stereo, 1000, 480, 2);
    for (size_t i = 0; i < m.size(); ++i) {
        ASSERT_EQ(s[2 * i], m[i]) << "at frame " << i;
        ASSERT_EQ(s[2 * i + 1], m[i]) << "at frame " << i;
    }
}

class RecordingSpeaker : public Speaker {
  public:
    void tone(unsigned hz) override { calls.push_back("tone " + std::to_string(hz)); }
    void off() override { calls.push_back("off"); }
    void silence() noexcept override { calls.push_back("silence"); }
    std::vector<std::string> calls;
};

TEST(RealTimingSpeaker, ToneOffAndSilenceReachTheSpeakerSetLast) {
    platform::RealTiming timing;
    timing.tone(700);  // before any speaker: kept as a number only
    RecordingSpeaker speaker;
    timing.set_speaker(&speaker);
    timing.tone(1400);
    EXPECT_EQ(timing.current_tone(), 1400u);
    timing.tone_off();
    EXPECT_EQ(timing.current_tone(), 0u);
    timing.tone(1200);
    timing.silence();
    EXPECT_EQ(timing.current_tone(), 0u);
    timing.set_speaker(nullptr);
    timing.tone(1000);
    EXPECT_EQ(timing.current_tone(), 1000u);
    EXPECT_EQ(speaker.calls,
              (std::vector<std::string>{"tone 1400", "off", "tone 1200", "silence"}));
}

}  // namespace
