// The real back end of the port group with the sound card as the modem:
// ALSA capture feeds the FSK demodulator, whose level a status read returns
// on CTS; ALSA playback sounds the AFSK tones of what the station keys
// (RTS on: the DTR level chooses the mark or the space tone), and an
// optional serial line or rig keys the transmitter. Both streams are timed by the
// sound card's clock: each captured sample's level is noted at the moment
// the card took it, and each played sample carries the keying of the moment
// it is heard, less a constant latency, so that bits are as exact as the
// audio clock. Owns the two streams (ALSA's, or a test's), their threads,
// the demodulator and modulator, the level and keying histories and the
// push-to-talk (a serial line or a rig).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "modem/afsk_modulator.h"
#include "modem/fsk_demodulator.h"
#include "platform/linux/alsa_stream.h"
#include "platform/linux/ptt_line.h"
#include "platform/linux/real_timing.h"
#include "platform/linux/serial_port.h"
#include "platform/port.h"
#include "platform/timing.h"

namespace platform {

// The ALSA device (for capture and playback both) and the two tones in Hz.
struct SoundCardSettings {
    std::string device = "default";
    double mark_hz = 2125;
    double space_hz = 2295;
};

// Maps a stream's sample count to monotonic time: the least late of the
// moments seen, allowed to creep later slowly so that a card whose clock
// runs slow against the system's is followed. Restarted after an overrun or
// underrun, where samples were lost.
class AudioClock {
  public:
    explicit AudioClock(double rate) : ns_per_sample_(1e9 / rate) {}
    // Sample k was at (capture) or will be at (playback) monotonic t_ns: the
    // clock moves to the earlier moment this gives for sample 0, or creeps at
    // most 1 us later.
    void observe(int64_t k, int64_t t_ns);
    // The next observation sets the clock afresh.
    void restart() { started_ = false; }
    // The monotonic moment of sample k.
    int64_t time_of(int64_t k) const;

  private:
    double ns_per_sample_;
    bool started_ = false;
    double base_ns_ = 0;  // the moment of sample 0
};

// The two open streams as they were set up: rates in samples a second,
// periods in samples a transfer, one channel each.
struct SoundCardStreams {
    std::unique_ptr<PcmStream> capture, playback;
    unsigned capture_rate = 0, playback_rate = 0;
    size_t capture_period = 0, playback_period = 0;
};

class SoundCardPort final : public Port, public InputHistory {
  public:
    // The delay from a keying change to its sound, and from a sound to the
    // level a read returns; both cover the streams' buffers.
    static constexpr int64_t kPlaybackLatencyNs = 60'000'000;
    static constexpr int64_t kCaptureLatencyNs = 30'000'000;
    // A capture stream that has delivered nothing for this long is taken to
    // have stopped (a USB interface pulled out).
    static constexpr int64_t kStalledNs = 2'000'000'000;

    // Opens both streams and starts them. Null with one line naming the
    // device when it cannot be opened or set up.
    static std::unique_ptr<SoundCardPort> open(const SoundCardSettings& settings,
                                               std::unique_ptr<Ptt> ptt, std::string* error);
    // Runs the port on streams already open, with clock's monotonic time
    // (which must outlive the port) for the moments of their samples; null
    // with one line when its threads cannot be started.
    static std::unique_ptr<SoundCardPort> start(const SoundCardSettings& settings,
                                                SoundCardStreams streams, std::unique_ptr<Ptt> ptt,
                                                TimingSys& clock, std::string* error);
    SoundCardPort(const SoundCardPort&) = delete;
    SoundCardPort& operator=(const SoundCardPort&) = delete;
    // Unkeys, stops the threads and closes the streams.
    ~SoundCardPort() override;

    // The sound card has no speed or framing to set: does nothing.
    void bios_init(int, uint8_t) override {}
    // Every port's control register keys the one transmitter: RTS on keys
    // the push-to-talk line at once and sounds the DTR level's tone (on is
    // mark) after the playback latency; RTS off stops the tone, and the
    // playback thread unkeys the line once the last tone has been heard.
    // Ends the program as read does after a stream failed or stalled.
    void write(uint16_t address, uint8_t value) override;
    // Every port's status register: kCts while the demodulator hears mark.
    // A read after a stream has failed or stalled ends the program with
    // status 2 and a message.
    uint8_t read(uint16_t address) override;
    // As read, with the level heard at monotonic moment t_ns (t_ns < 0: now),
    // the capture latency later.
    uint8_t read_at(uint16_t address, int64_t t_ns) override;
    // As write, the keying taking effect at monotonic moment t_ns (t_ns < 0:
    // now).
    void write_at(uint16_t address, uint8_t value, int64_t t_ns) override;
    // The demodulated level as the capture thread noted it, the capture
    // latency later; history is this.
    InputHistory* history() override { return this; }
    int64_t next_change(int64_t t_ns) override;
    void wait_change(int64_t t_ns, int64_t until_ns) override;
    // The capture latency covers the time a level takes to be noted.
    int64_t settle_ns() override { return 0; }
    bool keeps(int64_t t_ns) override;
    // Unkeys the push-to-talk line with one ioctl and stops the tone from
    // now on; safe in a signal handler.
    void release_all() noexcept override;
    // The demodulator takes the new bit length before its next block.
    void set_baud(double baud) override;

  private:
    SoundCardPort(const SoundCardSettings& settings, SoundCardStreams streams,
                  std::unique_ptr<Ptt> ptt, TimingSys& clock);
    // The capture thread: reads each period, demodulates it and notes each
    // sample's level in level_ at its moment; restarts its clock after an
    // overrun, and on a stream error calls fail and returns.
    void capture_loop();
    // The playback thread: renders each period's tones from the keying
    // heard at each sample's moment and writes it; unkeys the push-to-talk
    // line once the last tone has been heard, and on a stream error calls
    // fail and returns.
    void playback_loop();
    // A stream has failed with ALSA error `error` in `what` ("capture",
    // "playback"): unkeys the line and keeps the first failure for
    // check_running. Called from the streams' threads.
    void fail(const char* what, int error) noexcept;
    // After a stream failed or capture stalled, releases the lines and ends
    // the program with status 2 and a message; otherwise does nothing.
    void check_running();

    const SoundCardSettings settings_;          // the device (named in messages) and the tones
    const std::unique_ptr<PcmStream> capture_;  // the open streams
    const std::unique_ptr<PcmStream> playback_;
    const unsigned capture_rate_, playback_rate_;    // samples per second
    const size_t capture_period_, playback_period_;  // samples per transfer
    TimingSys& clock_;                               // the monotonic clock
    std::unique_ptr<Ptt> ptt_;                       // null: no keying line
    FskDemodulator demodulator_;                     // used by the capture thread only
    AfskModulator modulator_;                        // used by the playback thread only
    LevelHistory level_;  // the demodulated level, at the moments of capture
    LevelHistory keyed_;  // RTS, at the moments of the writes
    LevelHistory mark_;   // DTR, likewise
    // Orders the keying of the push-to-talk line at a write against its
    // release by the playback thread.
    std::mutex keying_;
    std::atomic<bool> keyed_now_{false};             // RTS is on
    std::atomic<int64_t> unkeyed_at_ns_{0};          // when RTS went off last
    std::atomic<int64_t> last_capture_ns_{0};        // when capture last delivered samples
    std::atomic<double> baud_{0};                    // a new bit rate for the demodulator (0: none)
    std::atomic<bool> stop_{false};                  // the threads are to end
    std::atomic<int> failed_error_{0};               // the first stream error (0: none)
    std::atomic<const char*> failed_what_{nullptr};  // the stream it came from
    std::thread capture_thread_, playback_thread_;
    // Bumped by the capture thread at each change of the level.
    alignas(4) uint32_t changes_ = 0;
    alignas(4) uint32_t change_sleepers_ = 0;
};

}  // namespace platform
