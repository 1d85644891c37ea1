// Checks of the speaker back ends with no sound device involved: the choice
// among them over an input directory that holds no speaker and a sound
// device that does not exist, the PC speaker's tone events written into a
// pipe or a file standing for the device, and the real timing handing its
// tone to the speaker.
#include "platform/linux/speaker.h"

#include <gtest/gtest.h>
#include <linux/input.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/linux/real_timing.h"

namespace {

namespace fs = std::filesystem;
using platform::NullSpeaker;
using platform::PcSpeaker;
using platform::Speaker;
using platform::SpeakerPlaces;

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
