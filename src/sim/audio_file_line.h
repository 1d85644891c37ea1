// The simulated line heard and keyed through sound files: in virtual time,
// the signal input is what the FSK demodulator makes of a WAV recording
// (in place of the scenario's remote station), and everything the station
// keys is written as AFSK audio to a WAV file, silence between
// transmissions, for the whole run. The scenario still runs: its keys,
// dumps and end, and the trace and decoded text of what is keyed. Owns the
// reader, demodulator, modulator and writer and the demodulated level
// changes not yet passed.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "modem/afsk_modulator.h"
#include "modem/fsk_demodulator.h"
#include "modem/wav_file.h"
#include "platform/port.h"
#include "platform/timing.h"
#include "sim/sim_line.h"

namespace platform {

// Which files take the place of the remote station and of the air, and the
// tones in Hz.
struct AudioFileSettings {
    std::string in_path;   // empty: the scenario's remote station drives the input
    std::string out_path;  // empty: nothing recorded
    double mark_hz = 2125;
    double space_hz = 2295;
};

class AudioFileLine final : public Port, public TimeListener {
  public:
    static constexpr double kOutputRate = 48000;

    // Over line (which still traces, decodes and runs the remote station
    // when no recording is heard) in timing's station time.
    AudioFileLine(SimLine& line, Timing& timing) : line_(line), timing_(timing) {}
    // Opens the files; false with one line when one cannot be read or made.
    bool open(const AudioFileSettings& settings, std::string* error);
    // Records up to station time t and completes the output file; true when
    // nothing is recorded. False with one line when a write failed.
    bool finish(int64_t t_us, std::string* error);

    // No speed or framing to set: does nothing.
    void bios_init(int, uint8_t) override {}
    // A control value goes to the simulated line, and the audio keyed by the
    // value before it is recorded up to now.
    void write(uint16_t address, uint8_t value) override;
    // A status register: kCts while the recording's demodulated level (or,
    // with no recording, the simulated line) is at mark. Other addresses read
    // 0xFF.
    uint8_t read(uint16_t address) override;
    // Unkeys the simulated line; the file is not written here (safe in a
    // signal handler).
    void release_all() noexcept override;
    // The demodulator of the recording follows the line's speed.
    void set_baud(double baud) override;

    // Station time reaches the simulated line.
    void time_passed(int64_t now_us) override { line_.time_passed(now_us); }
    // The simulated line's next event or the recording's next level change,
    // whichever comes first.
    int64_t next_event(int64_t now_us) override;

  private:
    struct Change {
        int64_t t_us;
        int level;
    };
    // Demodulates the recording up to station time t.
    void hear_until(int64_t t_us);
    int level(int64_t t_us);
    void record_until(int64_t t_us);

    SimLine& line_;
    Timing& timing_;
    std::unique_ptr<WavReader> in_;
    std::unique_ptr<FskDemodulator> demodulator_;
    double in_rate_ = 0;
    int64_t heard_samples_ = 0;
    bool in_ended_ = false;
    int level_ = 0;  // the level at the last change passed
    std::deque<Change> changes_;
    std::unique_ptr<AfskModulator> modulator_;
    WavWriter out_;
    bool recording_ = false;
    int64_t recorded_samples_ = 0;
    uint8_t control_ = 0;
};

}  // namespace platform
