// The sound card as the modem. Both streams are opened without blocking and
// their threads wait for them with a timeout, so that a stream that
// stops delivering never holds the program up: the station's next read
// finds out and ends the program with a message. The push-to-talk line is
// keyed at the write that switches RTS on and dropped by the playback thread
// once the last keyed sample has been heard.
#include "platform/linux/sound_card_port.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/linux/alsa_stream.h"
#include "platform/machine.h"

namespace platform {

namespace {

// At 48000 samples a second a period of 5000 us is 240 samples and a buffer of 40000 us holds
// eight periods. kWaitMs bounds how long a sound thread stays in one wait before it looks at stop_
// again, and so about how long the destructor waits for it.
constexpr unsigned kRate = 48000;
constexpr unsigned kPeriodUs = 5000;
constexpr unsigned kCaptureBufferUs = 40000;
constexpr unsigned kPlaybackBufferUs = 40000;
constexpr int kWaitMs = 100;
// The push-to-talk line stays keyed this long after the last keyed sample
// is heard, for the modulator's ramp and the card's own delay.
constexpr int64_t kPttTailNs = 30'000'000;

// 16-bit mono (or the nearest channel count the device takes) at about
// kRate, in periods of kPeriodUs; the stream stays non-blocking.
int configure(snd_pcm_t* pcm, unsigned buffer_us, unsigned* rate, unsigned* channels,
              snd_pcm_uframes_t* period) {
    // The shape is both the request and the answer: after the call it holds what the device took,
    // which may differ from what was asked, so callers must go on with the values handed back and
    // not with kRate.
    AlsaShape shape;
    shape.rate = kRate;
    shape.channels = 1;
    shape.buffer_us = buffer_us;
    shape.period_us = kPeriodUs;
    const int rc = alsa_set_shape(pcm, &shape);
    *rate = shape.rate;
    *channels = shape.channels;
    *period = shape.period;
    return rc;
}

// Opens and sets up one stream; null with the message.
snd_pcm_t* open_stream(const std::string& device, snd_pcm_stream_t stream, unsigned buffer_us,
                       unsigned* rate, unsigned* channels, snd_pcm_uframes_t* period,
                       std::string* error) {
    const char* what = stream == SND_PCM_STREAM_CAPTURE ? "capture" : "playback";
    snd_pcm_t* pcm = nullptr;
    int rc = snd_pcm_open(&pcm, device.c_str(), stream, SND_PCM_NONBLOCK);
    if (rc < 0) {
        *error =
            "cannot open the sound device '" + device + "' for " + what + ": " + snd_strerror(rc);
        return nullptr;
    }
    // A period of zero is refused as well, because both loops size their buffers by it. No owner
    // holds the handle yet, so it is closed here by hand.
    if ((rc = configure(pcm, buffer_us, rate, channels, period)) < 0 || *period == 0) {
        snd_pcm_close(pcm);
        *error = "cannot set up the sound device '" + device + "' for " + what + ": " +
                 (rc < 0 ? snd_strerror(rc) : "no period size");
        return nullptr;
    }
    return pcm;
}

// Takes the rate the device granted, since the tones are given in hertz and would be looked for at
// the wrong pitch under any other rate.
FskParams demodulator_params(const SoundCardSettings& s, unsigned rate) {
    FskParams p;
    p.sample_rate = rate;
    p.mark_hz = s.mark_hz;
    p.space_hz = s.space_hz;
    return p;
}

}  // namespace

// Estimates the moment of sample 0 from the claim that sample k belongs to t_ns. A thread that
// wakes late only makes the estimate larger, so a smaller one is taken at once and a larger one is
// followed by at most 1000 ns a call. At 48000 Hz, sample 240 at 5.0 ms gives base 0; sample 480
// seen 0.3 ms late, at 10.3 ms, gives 300000, and the base moves only to 1000.
void AudioClock::observe(int64_t k, int64_t t_ns) {
    const double base = double(t_ns) - double(k) * ns_per_sample_;
    if (!started_ || base < base_ns_) {
        base_ns_ = base;
        started_ = true;
        return;
    }
    // 1 us a call at one call a period is far more than any card drifts.
    base_ns_ = std::min(base, base_ns_ + 1000.0);
}

// A later observe may lower the base, so the time given for a sample can be earlier than one given
// before for its predecessor; a caller that needs rising times must see to that itself.
int64_t AudioClock::time_of(int64_t k) const {
    return int64_t(base_ns_ + double(k) * ns_per_sample_);
}

std::unique_ptr<SoundCardPort> SoundCardPort::open(const SoundCardSettings& settings,
                                                   std::unique_ptr<Ptt> ptt, std::string* error) {
    snd_lib_error_set_handler(alsa_quiet);
    unsigned in_rate = 0, in_channels = 0, out_rate = 0, out_channels = 0;
    snd_pcm_uframes_t in_period = 0, out_period = 0;
    snd_pcm_t* capture = open_stream(settings.device, SND_PCM_STREAM_CAPTURE, kCaptureBufferUs,
                                     &in_rate, &in_channels, &in_period, error);
    if (!capture) return nullptr;
    SoundCardStreams streams;
    // The handle gets its owner before the playback stream is tried, so that the early returns
    // below need not close it.
    streams.capture = std::make_unique<AlsaPcm>(capture);
    snd_pcm_t* playback = open_stream(settings.device, SND_PCM_STREAM_PLAYBACK, kPlaybackBufferUs,
                                      &out_rate, &out_channels, &out_period, error);
    if (!playback) return nullptr;
    streams.playback = std::make_unique<AlsaPcm>(playback);
    // Both loops allot one int16_t per frame, so a second channel would not fit their buffers.
    if (in_channels != 1 || out_channels != 1) {
        *error = "the sound device '" + settings.device +
                 "' does not take one channel; try plughw:CARD or default";
        return nullptr;
    }
    streams.capture_rate = in_rate;
    streams.playback_rate = out_rate;
    streams.capture_period = in_period;
    streams.playback_period = out_period;
    return start(settings, std::move(streams), std::move(ptt), real_timing_sys(), error);
}

std::unique_ptr<SoundCardPort> SoundCardPort::start(const SoundCardSettings& settings,
                                                    SoundCardStreams streams,
                                                    std::unique_ptr<Ptt> ptt, TimingSys& clock,
                                                    std::string* error) {
    auto port = std::unique_ptr<SoundCardPort>(
        new SoundCardPort(settings, std::move(streams), std::move(ptt), clock));
    // The process's signals belong to the station's thread.
    sigset_t all, old;
    // A new thread inherits the mask of the thread that creates it, so the signals are blocked
    // before the threads start and the caller's mask is put back afterwards. The fault signals
    // stay open in the sound threads too.
    sigfillset(&all);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigdelset(&all, sig);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
        port->capture_thread_ = std::thread(&SoundCardPort::capture_loop, port.get());
        port->playback_thread_ = std::thread(&SoundCardPort::playback_loop, port.get());
    } catch (const std::system_error& e) {
        *error = std::string("cannot start the sound threads: ") + e.what();
        // If only the second thread failed to start, the first is already running; the destructor
        // stops and joins it. The caller gets null with the message.
        port.reset();
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return port;
}

SoundCardPort::SoundCardPort(const SoundCardSettings& settings, SoundCardStreams streams,
                             std::unique_ptr<Ptt> ptt, TimingSys& clock)
    : settings_(settings),
      capture_(std::move(streams.capture)),
      playback_(std::move(streams.playback)),
      capture_rate_(streams.capture_rate),
      playback_rate_(streams.playback_rate),
      capture_period_(streams.capture_period),
      playback_period_(streams.playback_period),
      clock_(clock),
      ptt_(std::move(ptt)),
      demodulator_(demodulator_params(settings, streams.capture_rate)),
      modulator_(streams.playback_rate, settings.mark_hz, settings.space_hz) {
    // Each history gets a first entry, so that a look before any sound or write finds no signal,
    // unkeyed and mark. The stall limit of check_running counts from here too, not from zero.
    const int64_t now = clock_.now_ns();
    level_.note(now, 0);
    keyed_.note(now, 0);
    mark_.note(now, 1);
    last_capture_ns_.store(now);
}

// The transmitter is released first, because the threads may take up to kWaitMs to see stop_. The
// streams are dropped only after the joins, as the loops use them until they end.
SoundCardPort::~SoundCardPort() {
    release_all();
    stop_.store(true);
    if (capture_thread_.joinable()) capture_thread_.join();
    if (playback_thread_.joinable()) playback_thread_.join();
    capture_->drop();
    playback_->drop();
}

// Runs on the sound threads, which leave ending the program to the station's thread: that finds
// the error at its next check_running. The push-to-talk line is dropped here at once rather than
// left keyed until then. Only the first error is kept.
void SoundCardPort::fail(const char* what, int error) noexcept {
    if (ptt_) ptt_->release();
    int expected = 0;
    if (failed_error_.compare_exchange_strong(expected, error)) failed_what_.store(what);
}

// Each read and write of the port passes through here. It catches both a thread that gave up with
// an error and a stream that reports none but has delivered nothing for longer than kStalledNs.
void SoundCardPort::check_running() {
    const int error = failed_error_.load();
    std::string why;
    if (error != 0) {
        why = std::string(failed_what_.load()) + ": " + snd_strerror(error);
    } else if (clock_.now_ns() - last_capture_ns_.load(std::memory_order_relaxed) > kStalledNs) {
        why = "it has delivered no sound for two seconds";
    } else {
        return;
    }
    release_all();
    exit_program(2, "the sound device '" + settings_.device + "' stopped (" + why +
                        "); the station has stopped. Check the interface and start it again.");
}

void SoundCardPort::capture_loop() {
    std::vector<int16_t> raw(capture_period_);
    std::vector<float> samples(capture_period_);
    std::vector<uint8_t> levels(capture_period_);
    AudioClock clock(capture_rate_);
    // k is the number of samples read so far, and so the index of the next one; last_t is the
    // latest time given to a level.
    int64_t k = 0, last_t = 0;
    capture_->start();
    while (!stop_.load(std::memory_order_relaxed)) {
        const int ready = capture_->wait(kWaitMs);
        if (ready == 0) continue;
        // A failed wait is handled as a failed read, so that both take the same way through
        // recovery.
        const long n = ready < 0 ? ready : capture_->read(raw.data(), capture_period_);
        if (n == -EAGAIN) continue;
        if (n < 0) {
            // An overrun lost samples: the clock starts again from here.
            if (capture_->recover(int(n)) < 0 || capture_->start() < 0) {
                // An overrun or a suspend is tried again on the next turn even when recovery
                // fails; any other error ends the thread.
                if (n != -EPIPE && n != -ESTRPIPE) {
                    fail("capture", int(-n));
                    // The last level noted is no signal, so that a mark does not appear to last
                    // after the sound has ended.
                    level_.note(std::max(last_t, clock_.now_ns()), 0);
                    return;
                }
            }
            clock.restart();
            continue;
        }
        const int64_t now = clock_.now_ns();
        // The moment now belongs to the newest sample in the card, not to the last one read. With
        // k = 4800, n = 240 and 240 more waiting, it is matched with sample 5280; matched with
        // 5040, every level would be dated 5 ms late.
        const long waiting = std::max<long>(0, capture_->avail());
        clock.observe(k + n + waiting, now);
        // Takes a new speed once and leaves 0 behind, so that the demodulator is changed only by
        // this thread and only between blocks.
        if (const double b = baud_.exchange(0); b > 0) demodulator_.set_baud(b);
        for (long i = 0; i < n; ++i) samples[size_t(i)] = float(raw[size_t(i)]) / 32768.0f;
        demodulator_.process(samples.data(), size_t(n), levels.data());
        for (long i = 0; i < n; ++i) {
            // Holds the times in order where the clock's estimate has moved back between two
            // blocks.
            last_t = std::max(last_t, clock.time_of(k + i));
            if (level_.note(last_t, levels[i]))
                ChangeSignal(&changes_, &change_sleepers_, false).bump();
        }
        k += n;
        last_capture_ns_.store(now, std::memory_order_relaxed);
    }
}

void SoundCardPort::playback_loop() {
    std::vector<int16_t> raw(playback_period_);
    std::vector<float> samples(playback_period_);
    AudioClock clock(playback_rate_);
    int64_t k = 0;  // samples the card has taken
    // A period is rendered once and written until the card has all of it,
    // so that a short write neither loses samples nor breaks the tone's
    // phase.
    size_t rendered = 0, written = 0;
    while (!stop_.load(std::memory_order_relaxed)) {
        const int ready = playback_->wait(kWaitMs);
        if (ready == 0) continue;
        const int64_t now = clock_.now_ns();
        const bool released = !keyed_now_.load(std::memory_order_relaxed);
        if (written == rendered) {
            long delay = 0;
            if (ready > 0 && playback_->delay(&delay) == 0)
                clock.observe(k + std::max<long>(0, delay), now);
            else
                clock.observe(k, now);
            for (size_t i = 0; i < playback_period_; ++i) {
                // The sample takes its keying and tone from the histories at a moment
                // kPlaybackLatencyNs before its own, which gives the station's write time to be
                // noted before it is sounded.
                const int64_t t = clock.time_of(k + int64_t(i)) - kPlaybackLatencyNs;
                // release_all notes nothing in keyed_, so the history alone would keep the tone on
                // after it; the second condition ends it at unkeyed_at_ns_.
                const bool keyed = keyed_.at(t) != 0 && !(released && t >= unkeyed_at_ns_.load());
                modulator_.render(keyed, mark_.at(t) != 0, &samples[i], 1);
                // Clamping comes before scaling because 1.2 would give 39320, which does not fit
                // 16 bits; it becomes 32767.
                raw[i] = int16_t(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
            }
            rendered = playback_period_;
            written = 0;
        }
        const long n =
            ready < 0 ? ready : playback_->write(raw.data() + written, rendered - written);
        if (n == -EAGAIN) continue;
        if (n < 0) {
            if (playback_->recover(int(n)) < 0 && n != -EPIPE && n != -ESTRPIPE) {
                fail("playback", int(-n));
                return;
            }
            clock.restart();
            continue;
        }
        // When the card takes 100 of 240 samples, the next turn renders nothing and offers the
        // other 140.
        written += size_t(n);
        k += n;
        if (ptt_ && released) {
            std::lock_guard lock(keying_);
            // keyed_now_ is read again under the lock, since a write may have keyed the station
            // after released was taken; without this the line could drop at the start of the new
            // frame.
            if (!keyed_now_.load() && ptt_->keyed() &&
                now >= unkeyed_at_ns_.load() + kPlaybackLatencyNs + kPttTailNs)
                ptt_->set(false);
        }
    }
}

void SoundCardPort::write(uint16_t address, uint8_t value) {
    write_at(address, value, -1);
}

void SoundCardPort::write_at(uint16_t address, uint8_t value, int64_t t_ns) {
    // The control address of any port reaches the one sound card: its number is not used further.
    if (com_of_control_address(address) < 0) return;
    check_running();
    const int64_t now = t_ns < 0 ? clock_.now_ns() : t_ns;
    const bool rts = (value & kRts) != 0;
    mark_.note(now, (value & kDtr) ? 1 : 0);
    keyed_.note(now, rts ? 1 : 0);
    std::lock_guard lock(keying_);
    // Only a change of RTS acts on the line, so repeated writes do not key it again. Switching off
    // just records the moment; playback_loop drops the line later, and a frame begun before then
    // finds it still keyed.
    if (rts && !keyed_now_.load()) {
        keyed_now_.store(true);
        if (ptt_) ptt_->set(true);
    } else if (!rts && keyed_now_.load()) {
        unkeyed_at_ns_.store(now);
        keyed_now_.store(false);
    }
}

uint8_t SoundCardPort::read(uint16_t address) {
    return read_at(address, -1);
}

uint8_t SoundCardPort::read_at(uint16_t address, int64_t t_ns) {
    if (com_of_status_address(address) < 0) return 0xFF;
    check_running();
    // The level is looked up kCaptureLatencyNs in the past, because a sample's level is noted only
    // after its block has been read and demodulated.
    return level_.at((t_ns < 0 ? clock_.now_ns() : t_ns) - kCaptureLatencyNs) ? kCts : 0;
}

int64_t SoundCardPort::next_change(int64_t t_ns) {
    const int64_t change = level_.next_change(t_ns - kCaptureLatencyNs);
    // Moves the change back to the reader's time, the reverse of the shift in read_at. INT64_MAX
    // means no change and is passed on as it is, as adding to it would overflow.
    return change == INT64_MAX ? change : change + kCaptureLatencyNs;
}

void SoundCardPort::wait_change(int64_t t_ns, int64_t until_ns) {
    const ChangeSignal signal(&changes_, &change_sleepers_, false);
    // Taken before the history is looked at, so that a change noted between the look and the sleep
    // is not slept through.
    const uint32_t seen = signal.seen();
    if (next_change(t_ns) == INT64_MAX) signal.sleep(seen, until_ns);
}

bool SoundCardPort::keeps(int64_t t_ns) {
    bool known = true;
    level_.at(t_ns - kCaptureLatencyNs, &known);
    return known;
}

// Does not take keying_, so a caller that interrupts write_at cannot block on it. The line drops
// without the usual tail. The moment is stored before the flag, so that whoever sees the station
// unkeyed finds the moment that goes with it; a second call keeps the first moment.
void SoundCardPort::release_all() noexcept {
    if (ptt_) ptt_->release();
    if (keyed_now_.load()) unkeyed_at_ns_.store(clock_.now_ns());
    keyed_now_.store(false);
}

void SoundCardPort::set_baud(double baud) {
    // The capture thread applies this before its next block; a second call before then replaces
    // the first.
    baud_.store(baud);
}

}  // namespace platform
