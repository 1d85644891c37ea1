// The speaker back ends and the choice among them. The sound card's tone is
// made by a thread of its own that writes short periods into a small
// buffer: it reads the frequency afresh for every period, so a change is
// heard within the buffer's length (under 10 ms), and a signal handler
// silences it by storing 0. The thread blocks every signal, so that they all
// reach the station's own thread.
#include "platform/linux/speaker.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <linux/input.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "modem/tone_generator.h"
#include "platform/linux/alsa_stream.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The sorted names in dir that pass keep; none when dir cannot be read.
template <typename Keep>
std::vector<std::string> entries(const fs::path& dir, Keep keep) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (keep(name)) names.push_back((dir / name).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool plays_tones(int fd) {
    unsigned long bits[1] = {};
    if (ioctl(fd, EVIOCGBIT(EV_SND, sizeof bits), bits) < 0) return false;
    return (bits[0] >> SND_TONE) & 1;
}

// Sound card settings. The period is the step in which the tone can change;
// three of them make the buffer, enough to ride over a late wake-up of the
// thread while keeping the delay before a change is heard short.
constexpr unsigned kRate = 48000;
constexpr unsigned kPeriodUs = 2500;
constexpr unsigned kBufferUs = 3 * kPeriodUs;

class AlsaSpeaker : public Speaker {
  public:
    AlsaSpeaker(snd_pcm_t* pcm, unsigned rate, unsigned channels, snd_pcm_uframes_t period)
        : pcm_(pcm), generator_(rate), channels_(channels), period_(period) {
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        thread_ = std::thread([this] { play(); });
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }

    ~AlsaSpeaker() override {
        hz_.store(0, std::memory_order_relaxed);
        stopping_.store(true, std::memory_order_release);
        thread_.join();
        snd_pcm_drain(pcm_);
        snd_pcm_close(pcm_);
    }

    void tone(unsigned hz) override { hz_.store(hz, std::memory_order_relaxed); }
    void off() override { hz_.store(0, std::memory_order_relaxed); }
    void silence() noexcept override { hz_.store(0, std::memory_order_relaxed); }

  private:
    // Runs until the destructor asks it to stop, then writes one more period
    // in which the tone fades out; a device that fails for good (one
    // unplugged) ends it early and leaves the tone silent.
    void play() {
        std::vector<int16_t> samples(period_ * channels_);
        for (;;) {
            const bool last = stopping_.load(std::memory_order_acquire);
            generator_.render(hz_.load(std::memory_order_relaxed), samples.data(), period_,
                              channels_);
            if (!write_period(samples.data()) || last) return;
        }
    }

    bool write_period(const int16_t* samples) {
        snd_pcm_uframes_t done = 0;
        while (done < period_) {
            snd_pcm_sframes_t n = snd_pcm_writei(pcm_, samples + done * channels_, period_ - done);
            if (n < 0) n = snd_pcm_recover(pcm_, static_cast<int>(n), 1);
            if (n < 0) return false;
            done += static_cast<snd_pcm_uframes_t>(n);
        }
        return true;
    }

    snd_pcm_t* pcm_;
    ToneGenerator generator_;
    unsigned channels_;
    snd_pcm_uframes_t period_;
    std::atomic<unsigned> hz_{0};
    static_assert(std::atomic<unsigned>::is_always_lock_free);
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// Sets the stream up for 16-bit samples at about kRate in periods of about
// kPeriodUs; returns 0 or the first error.
int configure(snd_pcm_t* pcm, unsigned* rate, unsigned* channels, snd_pcm_uframes_t* period) {
    AlsaShape shape;
    shape.rate = *rate;
    shape.channels = *channels;
    shape.buffer_us = kBufferUs;
    shape.period_us = kPeriodUs;
    int rc = alsa_set_shape(pcm, &shape);
    if (rc < 0) return rc;
    *rate = shape.rate;
    *channels = shape.channels;
    *period = shape.period;

    // The stream starts once the buffer is full, so that it does not run
    // dry straight away.
    snd_pcm_sw_params_t* sw;
    snd_pcm_sw_params_alloca(&sw);
    if ((rc = snd_pcm_sw_params_current(pcm, sw)) < 0 ||
        (rc = snd_pcm_sw_params_set_start_threshold(pcm, sw, shape.buffer)) < 0 ||
        (rc = snd_pcm_sw_params(pcm, sw)) < 0)
        return rc;
    // Opened without blocking so that a busy device is refused rather than
    // waited for; the thread then writes with blocking calls.
    return snd_pcm_nonblock(pcm, 0);
}

std::unique_ptr<Speaker> open_alsa(const std::string& device, std::string* error) {
    snd_lib_error_set_handler(alsa_quiet);
    snd_pcm_t* pcm = nullptr;
    int rc = snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (rc < 0) {
        *error = "cannot open the sound device '" + device + "': " + snd_strerror(rc);
        return nullptr;
    }
    unsigned rate = kRate, channels = 1;
    snd_pcm_uframes_t period = 0;
    if ((rc = configure(pcm, &rate, &channels, &period)) < 0 || period == 0) {
        snd_pcm_close(pcm);
        *error = "cannot set up the sound device '" + device +
                 "' for the speaker's tone: " + (rc < 0 ? snd_strerror(rc) : "no period size");
        return nullptr;
    }
    return std::make_unique<AlsaSpeaker>(pcm, rate, channels, period);
}

}  // namespace

PcSpeaker::~PcSpeaker() {
    send(0);
    close(fd_);
}

void PcSpeaker::send(unsigned hz) noexcept {
    input_event ev;
    std::memset(&ev, 0, sizeof ev);
    ev.type = EV_SND;
    ev.code = SND_TONE;
    ev.value = static_cast<int>(hz);
    // A failed write leaves the speaker as it was: the tone only accompanies
    // the transmission, which must go on.
    while (write(fd_, &ev, sizeof ev) < 0 && errno == EINTR) {
    }
}

std::unique_ptr<PcSpeaker> PcSpeaker::open(const std::string& input_dir, std::string* error) {
    const fs::path dir(input_dir);
    // udev names a device by-path for what it does, so an entry named for a
    // speaker needs no further check.
    const std::vector<std::string> named = entries(
        dir / "by-path", [](const std::string& name) { return name.ends_with("-event-spkr"); });
    if (!named.empty()) {
        const int fd = ::open(named[0].c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) return std::make_unique<PcSpeaker>(fd);
        *error = "cannot open the PC speaker " + named[0] + ": " + std::strerror(errno);
        return nullptr;
    }
    for (const std::string& path :
         entries(dir, [](const std::string& name) { return name.starts_with("event"); })) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) continue;
        if (plays_tones(fd)) return std::make_unique<PcSpeaker>(fd);
        close(fd);
    }
    *error = "no PC speaker: no input device under " + input_dir +
             " that plays tones can be opened for writing";
    return nullptr;
}

bool is_speaker_choice(const std::string& choice) {
    return choice == "auto" || choice == "pcspkr" || choice == "alsa" || choice == "none";
}

std::unique_ptr<Speaker> open_speaker(const std::string& choice, std::string* error,
                                      const SpeakerPlaces& places) {
    if (choice == "none") return std::make_unique<NullSpeaker>();
    if (choice == "pcspkr") return PcSpeaker::open(places.input_dir, error);
    if (choice == "alsa") return open_alsa(places.sound_device, error);
    if (choice != "auto") {
        *error = "unknown speaker '" + choice + "' (auto, pcspkr, alsa or none)";
        return nullptr;
    }
    std::string ignored;
    if (auto pc = PcSpeaker::open(places.input_dir, &ignored)) return pc;
    if (auto card = open_alsa(places.sound_device, &ignored)) return card;
    return std::make_unique<NullSpeaker>();
}

}  // namespace platform
