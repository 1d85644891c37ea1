// The sound files of the simulated line. The recording is demodulated a
// little ahead of station time, so that a poll can move virtual time
// straight to the next change of the demodulated level; the output is
// rendered up to each change of the keying as it comes.
#include "sim/audio_file_line.h"

#include <algorithm>
#include <string>
#include <vector>

namespace platform {

namespace {

constexpr int64_t kUsPerS = 1'000'000;
// How far ahead of station time the recording is demodulated for a poll:
// longer than the longest step a poll takes.
constexpr int64_t kLookAheadUs = 60'000;
constexpr size_t kChunk = 1024;

int64_t samples_at(int64_t t_us, double rate) {
    return int64_t(double(t_us) * rate / double(kUsPerS));
}

}  // namespace

bool AudioFileLine::open(const AudioFileSettings& s, std::string* error) {
    if (!s.in_path.empty()) {
        in_ = std::make_unique<WavReader>();
        if (!in_->open(s.in_path, error)) return false;
        in_rate_ = in_->sample_rate();
        const double highest = std::max(s.mark_hz, s.space_hz);
        if (highest + 100 >= in_rate_ / 2) {
            *error = s.in_path + ": a sample rate of " + std::to_string(int(in_rate_)) +
                     " Hz cannot carry a tone of " + std::to_string(int(highest)) + " Hz";
            return false;
        }
        FskParams p;
        p.sample_rate = in_rate_;
        p.mark_hz = s.mark_hz;
        p.space_hz = s.space_hz;
        demodulator_ = std::make_unique<FskDemodulator>(p);
    }
    if (!s.out_path.empty()) {
        if (!out_.open(s.out_path, kOutputRate, error)) return false;
        modulator_ = std::make_unique<AfskModulator>(kOutputRate, s.mark_hz, s.space_hz);
        recording_ = true;
    }
    return true;
}

void AudioFileLine::hear_until(int64_t t_us) {
    if (!in_) return;
    const int64_t target = samples_at(t_us, in_rate_) + 1;
    float samples[kChunk];
    uint8_t levels[kChunk];
    while (heard_samples_ < target && !in_ended_) {
        const size_t n = in_->read(samples, kChunk);
        if (n == 0) {
            in_ended_ = true;
            // After the recording, silence: the line is quiet.
            const int64_t t = int64_t(double(heard_samples_) * kUsPerS / in_rate_);
            const int last = changes_.empty() ? level_ : changes_.back().level;
            if (last != 0) changes_.push_back({t, 0});
            break;
        }
        demodulator_->process(samples, n, levels);
        int last = changes_.empty() ? level_ : changes_.back().level;
        for (size_t i = 0; i < n; ++i) {
            if (levels[i] == last) continue;
            last = levels[i];
            const int64_t k = heard_samples_ + int64_t(i);
            changes_.push_back({int64_t(double(k) * kUsPerS / in_rate_), last});
        }
        heard_samples_ += int64_t(n);
    }
}

int AudioFileLine::level(int64_t t_us) {
    hear_until(t_us);
    while (!changes_.empty() && changes_.front().t_us <= t_us) {
        level_ = changes_.front().level;
        changes_.pop_front();
    }
    return level_;
}

int64_t AudioFileLine::next_event(int64_t now_us) {
    int64_t next = line_.next_event(now_us);
    if (in_) {
        hear_until(now_us + kLookAheadUs);
        level(now_us);
        if (!changes_.empty()) next = std::min(next, changes_.front().t_us);
    }
    return next;
}

void AudioFileLine::record_until(int64_t t_us) {
    if (!recording_) return;
    const int64_t target = samples_at(t_us, kOutputRate);
    float samples[kChunk];
    const bool keyed = (control_ & kRts) != 0, mark = (control_ & kDtr) != 0;
    while (recorded_samples_ < target) {
        const size_t n = size_t(std::min<int64_t>(int64_t(kChunk), target - recorded_samples_));
        modulator_->render(keyed, mark, samples, n);
        out_.write(samples, n);
        recorded_samples_ += int64_t(n);
    }
}

void AudioFileLine::write(uint16_t address, uint8_t value) {
    if (com_of_control_address(address) < 0) return;
    const int64_t now = timing_.now_us();
    line_.control_written(now, value);
    record_until(now);
    control_ = value;
}

uint8_t AudioFileLine::read(uint16_t address) {
    if (com_of_status_address(address) < 0) return 0xFF;
    const int64_t now = timing_.now_us();
    const int l = in_ ? level(now) : line_.level(now);
    return l ? kCts : 0;
}

void AudioFileLine::release_all() noexcept {
    line_.control_written(timing_.now_us(), 0);
    // The samples up to here are rendered with the keying as it was by the
    // next write or by finish; a signal handler must not write the file.
    control_ = 0;
}

void AudioFileLine::set_baud(double baud) {
    if (demodulator_) demodulator_->set_baud(baud);
}

bool AudioFileLine::finish(int64_t t_us, std::string* error) {
    if (!recording_) return true;
    record_until(t_us);
    recording_ = false;
    return out_.close(error);
}

}  // namespace platform
