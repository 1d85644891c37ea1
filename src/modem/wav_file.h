// WAV files for the sound-card modem: recordings to demodulate and audio
// written in place of the sound card. Both ends stream through a small
// buffer, so an hour-long recording is never held in memory. The reader owns
// its open file, the format read from the header and the place in the data;
// the writer owns its file and the count of samples written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

class WavReader {
  public:
    WavReader() = default;
    ~WavReader();  // closes the file
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    // PCM 8/16/24/32-bit, IEEE float 32/64, WAVE_FORMAT_EXTENSIBLE with those
    // subformats; any sample rate; mono or the left (first) channel. Anything
    // else, a truncated header or a missing data chunk: false with one line in
    // *error that starts with the path.
    bool open(const std::string& path, std::string* error);
    // The format of the file opened last.
    double sample_rate() const { return sample_rate_; }
    unsigned channels() const { return channels_; }
    // The frames the data chunk holds (fewer when the file ends early).
    uint64_t frames() const { return frames_; }
    // Up to n samples of the first channel in -1..1; 0 at the end of the data.
    size_t read(float* out, size_t n);

  private:
    enum class Encoding { kPcm, kFloat };

    std::FILE* file_ = nullptr;  // null until a file is open
    double sample_rate_ = 0;
    unsigned channels_ = 0;
    unsigned bytes_per_sample_ = 0;  // of one channel
    unsigned block_align_ = 0;       // bytes of one frame, all channels
    Encoding encoding_ = Encoding::kPcm;
    uint64_t frames_ = 0;
    uint64_t frames_left_ = 0;           // frames of the data chunk not yet read
    std::vector<unsigned char> buffer_;  // raw frames being decoded
};

class WavWriter {
  public:
    WavWriter() = default;
    ~WavWriter();  // closes as close() does, the failure unreported
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates (or empties) the file, mono, 16-bit PCM, after closing any
    // file open before. False with one line in *error that starts with the
    // path when the rate cannot be written or the file cannot be created.
    bool open(const std::string& path, double sample_rate, std::string* error);
    // Appends n samples, clipped to -1..1 (not a number as 0); nothing when
    // no file is open. A failed write is kept for close to report.
    void write(const float* in, size_t n);
    // Fixes up the RIFF and data sizes and closes the file; false with one
    // line in *error when any write failed.
    bool close(std::string* error);

  private:
    // Writes the buffered samples to the file (noting a failure) and
    // empties the buffer.
    void flush();
    // Keeps errno (EIO when it is 0) in failure_ unless a failure is kept
    // already.
    void note_failure();

    std::FILE* file_ = nullptr;          // null while no file is open
    std::string path_;                   // for close's message
    uint64_t samples_ = 0;               // samples written, for the header's sizes
    int failure_ = 0;                    // errno of the first failed write, 0 while all went well
    std::vector<unsigned char> buffer_;  // samples not yet written, little-endian
};

}  // namespace platform
