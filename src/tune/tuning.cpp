// The tuning display's run (see tuning.h): audio in blocks through the
// sound-card modem's own demodulator (for its AFC offset and squelch) and
// the spectrum, the screen redrawn about ten times a second of audio, a
// waterfall row added about three times a second. A recording runs in
// virtual time unless it is paced to the wall clock.
#include "tune/tuning.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "modem/fsk_demodulator.h"
#include "modem/spectrum.h"
#include "modem/wav_file.h"
#include "platform/keyboard.h"
#include "platform/linux/alsa_capture.h"
#include "platform/screen.h"
#include "platform/tty/tty_terminal.h"
#include "tune/tuning_screen.h"

namespace platform {

namespace {

// Shorter than a frame at the lowest rate, so that no block completes two.
constexpr size_t kBlock = 128;
// A sound card that delivers nothing for this long has stopped.
constexpr int64_t kStalledNs = 2'000'000'000;
constexpr int kWaitMs = 100;

std::atomic<bool> stop_asked{false};

void ask_stop(int) {
    stop_asked.store(true);
}

// SIGTERM, SIGINT and SIGHUP end the display (through the loop, so that
// the terminal is given back) for as long as it lives.
class StopSignals {
  public:
    StopSignals() {
        stop_asked.store(false);
        struct sigaction sa {};
        sa.sa_handler = ask_stop;
        sigemptyset(&sa.sa_mask);
        for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &sa, &old_[i]);
    }
    ~StopSignals() {
        for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &old_[i], nullptr);
    }

  private:
    static constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction old_[3]{};
};

int64_t monotonic_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// Sleeps until monotonic time t_ns (or a signal).
void sleep_until(int64_t t_ns) {
    const timespec ts{time_t(t_ns / 1'000'000'000), long(t_ns % 1'000'000'000)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

int fail(const std::string& message, int status) {
    std::fprintf(stderr, "vernibox: %s\n", message.c_str());
    return status;
}

// Esc or Ctrl-C among the keys typed.
bool leave_typed(TtyTerminal* terminal, Keyboard& keys) {
    if (!terminal) return false;
    terminal->read_keys(keys);
    bool leave = false;
    while (keys.waiting()) {
        const uint16_t key = keys.read_word();
        leave = leave || key >> 8 == scan::kEsc || (key & 0xFF) == 0x1B || (key & 0xFF) == 0x03;
    }
    return leave;
}

}  // namespace

int run_tuning(const TuningSettings& settings) {
    std::string error;
    std::unique_ptr<WavReader> recording;
    std::unique_ptr<AlsaCapture> capture;
    double rate = 0;
    std::string source;
    if (!settings.wav_path.empty()) {
        recording = std::make_unique<WavReader>();
        if (!recording->open(settings.wav_path, &error)) return fail(error, 2);
        rate = recording->sample_rate();
        source = settings.wav_path;
    } else {
        capture = AlsaCapture::open(settings.device, &error);
        if (!capture) return fail(error, 2);
        rate = capture->rate();
        source = "sound card " + settings.device;
    }
    std::ofstream dump;
    if (!settings.screen_path.empty()) {
        dump.open(settings.screen_path, std::ios::binary | std::ios::app);
        if (!dump) return fail("cannot open " + settings.screen_path, 2);
    }
    std::unique_ptr<TtyTerminal> terminal;
    if (!settings.headless && isatty(STDOUT_FILENO)) {
        terminal = TtyTerminal::open(STDIN_FILENO, STDOUT_FILENO, error);
        if (!terminal) return fail(error, 2);
    }
    const StopSignals signals;

    FskParams fsk;
    fsk.sample_rate = rate;
    fsk.mark_hz = settings.mark_hz;
    fsk.space_hz = settings.space_hz;
    FskDemodulator demodulator(fsk);
    SpectrumParams sp;
    sp.sample_rate = rate;
    sp.mark_hz = settings.mark_hz;
    sp.space_hz = settings.space_hz;
    // Tones above the usual 3 kHz widen the spectrum to the next 500 Hz
    // beyond the higher one.
    sp.top_hz = std::max(
        3000.0, std::ceil((std::max(settings.mark_hz, settings.space_hz) + 200) / 500) * 500);
    Spectrum spectrum(sp);
    TuningScreen display;
    TuningStatus status;
    status.mark_hz = settings.mark_hz;
    status.space_hz = settings.space_hz;
    status.source = source;
    status.note = "Set the receiver's audio well below full scale; Esc leaves.";
    Screen screen;
    Keyboard keys;

    const double frame_s = spectrum.frame_samples() / rate;
    const int frames_per_draw = std::max(1, int(0.1 / frame_s + 0.5));
    const int frames_per_row = 3 * frames_per_draw;
    std::vector<float> samples(kBlock);
    std::vector<uint8_t> levels(kBlock);
    int64_t heard = 0;  // samples taken in
    int frames = 0;
    int status_code = 0;
    std::string failure;  // why the sound card was given up, told once the terminal is back
    const int64_t started_ns = monotonic_ns();
    int64_t delivered_ns = started_ns;  // when the sound card last delivered
    const auto show = [&] {
        status.offset_hz = demodulator.offset_hz();
        status.squelch_open = demodulator.squelch_open();
        display.draw(spectrum, status, screen);
        if (terminal) terminal->present(screen);
    };

    bool ended = false;
    while (!stop_asked.load() && !leave_typed(terminal.get(), keys)) {
        long n = 0;
        if (recording) {
            n = long(recording->read(samples.data(), samples.size()));
            if (n == 0) {
                ended = true;
                break;
            }
        } else {
            n = capture->read(samples.data(), samples.size(), kWaitMs, &error);
            const int64_t now = monotonic_ns();
            if (n > 0) delivered_ns = now;
            if (n < 0 || now - delivered_ns >= kStalledNs) {
                failure = n < 0 ? error
                                : "the sound device '" + settings.device +
                                      "' has delivered nothing for two seconds";
                status_code = 1;
                break;
            }
        }
        demodulator.process(samples.data(), size_t(n), levels.data());
        spectrum.set_offset(demodulator.offset_hz());
        if (spectrum.process(samples.data(), size_t(n))) {
            display.add_frame(spectrum);
            ++frames;
            if (frames % frames_per_row == 0) display.next_row();
            if (frames % frames_per_draw == 0) show();
        }
        heard += n;
        if (recording && settings.realtime)
            sleep_until(started_ns + int64_t(double(heard) / rate * 1e9));
    }
    if (ended) status.note = "The recording has ended; Esc leaves.";
    show();
    if (dump.is_open()) {
        dump << screen_dump(screen, int64_t(double(heard) / rate * 1e6));
        dump.flush();
        if (!dump) {
            failure = "cannot write " + settings.screen_path;
            status_code = 2;
        }
    }
    // The last picture of a recording stays until the operator leaves.
    while (ended && terminal && !stop_asked.load() && !leave_typed(terminal.get(), keys))
        sleep_until(monotonic_ns() + 50'000'000);
    terminal.reset();
    if (!failure.empty()) fail(failure, status_code);
    return status_code;
}

}  // namespace platform
