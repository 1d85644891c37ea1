// WAV reading and writing. The reader walks the chunks up to the data chunk
// and then decodes the first channel block by block, byte by byte in little
// endian order whatever the host; a data chunk that claims more than the
// file holds (a recording whose header was never fixed up) is read up to the
// end of the file. The writer writes a 44-byte header at once with the
// largest sizes (what a stream of unknown length gives) and fills in the
// true ones when it closes, so that a recording cut short by a signal or a
// crash is still read to its end.
#include "modem/wav_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace platform {
namespace {

constexpr uint16_t kFormatPcm = 0x0001;
constexpr uint16_t kFormatFloat = 0x0003;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr size_t kBufferBytes = 64 * 1024;
constexpr size_t kHeaderBytes = 44;

uint16_t le16(const unsigned char* p) {
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put16(unsigned char* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

const char* format_name(uint16_t tag) {
    switch (tag) {
        case 0x0002:
        case 0x0011:
            return "ADPCM";
        case 0x0006:
            return "A-law";
        case 0x0007:
            return "mu-law";
        case 0x0031:
            return "GSM";
        case 0x0050:
        case 0x0055:
            return "MPEG";
        default:
            return nullptr;
    }
}

bool fail(std::string* error, const std::string& path, const std::string& what) {
    if (error) *error = path + ": " + what;
    return false;
}

// The sample's value scaled to -1..1.
float decode(const unsigned char* p, unsigned bytes, bool is_float) {
    if (is_float) {
        double v;
        if (bytes == 4) {
            const uint32_t bits = le32(p);
            float f;
            std::memcpy(&f, &bits, 4);
            v = f;
        } else {
            const uint64_t bits = uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32;
            std::memcpy(&v, &bits, 8);
        }
        if (!std::isfinite(v)) return 0.0f;
        return float(std::clamp(v, -1.0, 1.0));
    }
    switch (bytes) {
        case 1:
            return float((int(p[0]) - 128) / 128.0);
        case 2:
            return float(int16_t(le16(p)) / 32768.0);
        case 3:
            return float(
                int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) /
                2147483648.0);
        default:
            return float(int32_t(le32(p)) / 2147483648.0);
    }
}

}  // namespace

WavReader::~WavReader() {
    if (file_) std::fclose(file_);
}

bool WavReader::open(const std::string& path, std::string* error) {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    frames_ = frames_left_ = 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return fail(error, path, std::strerror(errno));
    struct Closer {
        std::FILE*& f;
        ~Closer() {
            if (f) std::fclose(f);
        }
    } closer{f};

    unsigned char riff[12];
    const size_t got = std::fread(riff, 1, 12, f);
    if (got >= 4 &&
        (std::memcmp(riff, "RIFF", 4) != 0 || (got == 12 && std::memcmp(riff + 8, "WAVE", 4) != 0)))
        return fail(error, path, "not a WAV file (no RIFF/WAVE header)");
    if (got < 12) return fail(error, path, "truncated WAV header");

    bool have_format = false;
    uint16_t tag = 0, channels = 0, block_align = 0, bits = 0;
    uint32_t rate = 0;
    for (;;) {
        unsigned char head[8];
        if (std::fread(head, 1, 8, f) != 8)
            return fail(error, path,
                        have_format ? "no data chunk" : "truncated WAV header (no fmt chunk)");
        const uint32_t size = le32(head + 4);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            unsigned char fmt[40] = {};
            const size_t want = std::min<size_t>(size, sizeof fmt);
            if (size < 16 || std::fread(fmt, 1, want, f) != want)
                return fail(error, path, "truncated WAV header (fmt chunk)");
            tag = le16(fmt);
            channels = le16(fmt + 2);
            rate = le32(fmt + 4);
            block_align = le16(fmt + 12);
            bits = le16(fmt + 14);
            if (tag == kFormatExtensible) {
                if (size < 40)
                    return fail(error, path, "truncated WAV header (extensible fmt chunk)");
                tag = le16(fmt + 24);
            }
            const uint64_t rest = uint64_t(size) - want + (size & 1);
            if (rest && std::fseek(f, long(rest), SEEK_CUR) != 0)
                return fail(error, path, "truncated WAV header (fmt chunk)");
            have_format = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (!have_format) return fail(error, path, "no fmt chunk before the data chunk");
            uint64_t bytes = size;
            const long here = std::ftell(f);
            if (here >= 0 && std::fseek(f, 0, SEEK_END) == 0) {
                const long end = std::ftell(f);
                if (end >= here) bytes = std::min<uint64_t>(bytes, uint64_t(end - here));
                std::fseek(f, here, SEEK_SET);
            }
            frames_ = block_align ? bytes / block_align : 0;
            break;
        } else if (std::fseek(f, long(size) + (size & 1), SEEK_CUR) != 0) {
            return fail(error, path, "no data chunk");
        }
    }

    const bool pcm_ok = tag == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool float_ok = tag == kFormatFloat && (bits == 32 || bits == 64);
    if (!pcm_ok && !float_ok) {
        std::string what;
        if (tag == kFormatPcm)
            what = "PCM";
        else if (tag == kFormatFloat)
            what = "float";
        else if (const char* name = format_name(tag))
            what = name;
        else {
            char code[32];
            std::snprintf(code, sizeof code, "format 0x%04X", unsigned(tag));
            what = code;
        }
        return fail(
            error, path,
            std::to_string(bits) + "-bit " + what + " is not supported (PCM or float WAV only)");
    }
    if (channels == 0) return fail(error, path, "the WAV header gives no channels");
    if (rate == 0) return fail(error, path, "the WAV header gives a sample rate of 0");
    if (block_align != channels * (bits / 8))
        return fail(error, path, "the WAV header's block size does not fit its channels and bits");

    sample_rate_ = rate;
    channels_ = channels;
    bytes_per_sample_ = bits / 8;
    block_align_ = block_align;
    encoding_ = tag == kFormatFloat ? Encoding::kFloat : Encoding::kPcm;
    frames_left_ = frames_;
    buffer_.resize(std::max<size_t>(kBufferBytes, block_align_));
    file_ = f;
    f = nullptr;
    return true;
}

size_t WavReader::read(float* out, size_t n) {
    if (!file_) return 0;
    size_t done = 0;
    while (done < n && frames_left_ > 0) {
        const size_t want = size_t(
            std::min<uint64_t>({uint64_t(n - done), frames_left_, buffer_.size() / block_align_}));
        const size_t got = std::fread(buffer_.data(), block_align_, want, file_);
        for (size_t i = 0; i < got; ++i)
            out[done + i] = decode(buffer_.data() + i * block_align_, bytes_per_sample_,
                                   encoding_ == Encoding::kFloat);
        done += got;
        frames_left_ -= got;
        if (got < want) frames_left_ = 0;
    }
    return done;
}

WavWriter::~WavWriter() {
    close(nullptr);
}

bool WavWriter::open(const std::string& path, double sample_rate, std::string* error) {
    close(nullptr);
    path_ = path;
    samples_ = 0;
    failure_ = 0;
    if (!(sample_rate >= 1 && sample_rate <= 2147483647.0)) {
        char what[64];
        std::snprintf(what, sizeof what, "a sample rate of %g Hz cannot be written", sample_rate);
        return fail(error, path, what);
    }
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return fail(error, path, std::strerror(errno));
    const uint32_t rate = uint32_t(std::lround(sample_rate));
    unsigned char head[kHeaderBytes];
    std::memcpy(head, "RIFF", 4);
    put32(head + 4, 0xFFFFFFFFu);
    std::memcpy(head + 8, "WAVEfmt ", 8);
    put32(head + 16, 16);
    put16(head + 20, kFormatPcm);
    put16(head + 22, 1);
    put32(head + 24, rate);
    put32(head + 28, rate * 2);
    put16(head + 32, 2);
    put16(head + 34, 16);
    std::memcpy(head + 36, "data", 4);
    put32(head + 40, 0xFFFFFFFFu);
    if (std::fwrite(head, 1, kHeaderBytes, file_) != kHeaderBytes) note_failure();
    buffer_.clear();
    buffer_.reserve(kBufferBytes);
    return true;
}

void WavWriter::write(const float* in, size_t n) {
    if (!file_) return;
    for (size_t i = 0; i < n; ++i) {
        const float v = std::isfinite(in[i]) ? std::clamp(in[i], -1.0f, 1.0f) : 0.0f;
        const auto s = int16_t(std::lround(std::min(v * 32768.0, 32767.0)));
        buffer_.push_back(uint8_t(s));
        buffer_.push_back(uint8_t(uint16_t(s) >> 8));
        if (buffer_.size() >= kBufferBytes) flush();
    }
    samples_ += n;
}

void WavWriter::note_failure() {
    if (!failure_) failure_ = errno ? errno : EIO;
}

void WavWriter::flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
        note_failure();
    buffer_.clear();
}

bool WavWriter::close(std::string* error) {
    if (!file_) return true;
    flush();
    // Sizes past what 32 bits hold are written as their largest value, which
    // readers take as "up to the end of the file".
    const uint64_t data = samples_ * 2;
    const auto data32 = uint32_t(std::min<uint64_t>(data, 0xFFFFFFFFu - 36));
    unsigned char size[4];
    put32(size, data32 + 36);
    if (std::fseek(file_, 4, SEEK_SET) != 0 || std::fwrite(size, 1, 4, file_) != 4) note_failure();
    put32(size, data32);
    if (std::fseek(file_, 40, SEEK_SET) != 0 || std::fwrite(size, 1, 4, file_) != 4) note_failure();
    if (std::fclose(file_) != 0) note_failure();
    file_ = nullptr;
    if (failure_)
        return fail(error, path_, std::string("writing failed: ") + std::strerror(failure_));
    return true;
}

}  // namespace platform
