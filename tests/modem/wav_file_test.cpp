// WAV files: what the writer writes reads back, and the reader takes every
// PCM and float layout it claims (the left channel of stereo, the
// extensible header), reads a file whose data size was never fixed up to
// its end, and refuses the rest with one line naming the file.
#include "modem/wav_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using platform::WavReader;
using platform::WavWriter;

// Each test gets a directory of its own, so the fixed names used below cannot collide between
// tests or between processes running at once.
class WavFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the unique suffix over the X's in place, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/vernibox-wav.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string path(const char* name) const { return dir_ + "/" + name; }

    // The stream is a temporary that is destroyed at the end of the statement, which flushes and
    // closes the file before a reader opens it.
    void save(const std::string& file, const std::vector<uint8_t>& bytes) const {
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<uint8_t> load(const std::string& file) const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Writes the bytes as bad.wav, expects the reader to turn them down with a message free of
    // line breaks, and hands that message back for an exact comparison. The name is fixed, so
    // callers build the expected text from path("bad.wav").
    std::string refusal(const std::vector<uint8_t>& bytes) const {
        save(path("bad.wav"), bytes);
        WavReader r;
        std::string error;
        EXPECT_FALSE(r.open(path("bad.wav"), &error));
        EXPECT_EQ(error.find('\n'), std::string::npos);
        return error;
    }

    std::string dir_;
};

// Appends the low `bytes` bytes of v, lowest first, as RIFF stores its numbers: 0x1234 in two
// bytes becomes 34 12. Higher bytes are dropped, which is what cuts a negative 24-bit sample down
// to three bytes.
void put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(tag[i]));
}

// `format` is the real encoding even when `extensible` is set; wav() then puts it into the
// extension and writes 0xFFFE in its usual place.
struct Layout {
    uint16_t format;  // 1 PCM, 3 float
    uint16_t bits;
    uint16_t channels;
    bool extensible;
};

// A WAV file with one chunk of its own before the format, as recorders
// write them.
std::vector<uint8_t> wav(const Layout& l, uint32_t rate, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> b;
    put(b, "RIFF");
    // Holds the place of the RIFF size, which is filled in at the end when the length is known.
    put(b, 0, 4);
    put(b, "WAVE");
    put(b, "LIST");
    put(b, 3, 4);
    b.insert(b.end(), {'a', 'b', 'c', 0});  // odd size, padded
    put(b, "fmt ");
    // The extension adds 24 bytes to the basic 16: its own 2-byte length, then the 22 bytes that
    // length counts (2 of valid bits, 4 of channel mask, 16 of subformat).
    put(b, l.extensible ? 40 : 16, 4);
    put(b, l.extensible ? 0xFFFE : l.format, 2);
    put(b, l.channels, 2);
    put(b, rate, 4);
    put(b, rate * l.channels * l.bits / 8, 4);
    put(b, l.channels * l.bits / 8, 2);
    put(b, l.bits, 2);
    if (l.extensible) {
        put(b, 22, 2);
        put(b, l.bits, 2);
        put(b, l.channels == 1 ? 4 : 3, 4);
        // The subformat's first two bytes carry the real format code; the 14 bytes after it are
        // the same for PCM and float.
        put(b, l.format, 2);
        const uint8_t guid[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                  0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        b.insert(b.end(), guid, guid + 14);
    }
    put(b, "data");
    put(b, uint32_t(data.size()), 4);
    b.insert(b.end(), data.begin(), data.end());
    // The RIFF size leaves out the tag and the size field itself, hence the 8.
    const uint32_t riff = uint32_t(b.size() - 8);
    std::memcpy(&b[4], &riff, 4);
    return b;
}

// One sample in the layout's encoding.
void sample(std::vector<uint8_t>& d, const Layout& l, double v) {
    if (l.format == 3 && l.bits == 32) {
        const float f = float(v);
        uint32_t u;
        std::memcpy(&u, &f, 4);
        put(d, u, 4);
    } else if (l.format == 3) {
        // put() takes 32 bits at a time, so the double goes out as two halves, the low one first
        // to keep the whole little-endian.
        uint64_t u;
        std::memcpy(&u, &v, 8);
        put(d, uint32_t(u), 4);
        put(d, uint32_t(u >> 32), 4);
    } else if (l.bits == 8) {
        // 8-bit PCM is unsigned around 128: 0 is stored as 128, 0.99 as 254 and -0.5 (64.5 before
        // rounding) as 65.
        put(d, uint32_t(std::lround(v * 127 + 128)), 1);
    } else {
        // Wider PCM is signed. At 16 bits full is 32767, so -0.5 rounds to -16384 and is stored as
        // 00 C0.
        const double full = std::ldexp(1.0, l.bits - 1) - 1;
        put(d, uint32_t(int32_t(std::lround(v * full))), l.bits / 8);
    }
}

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class Layouts : public WavFileTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(Layouts, ReadTheFirstChannelScaledToPlusMinusOne) {
    const Layout l = GetParam();
    const std::vector<double> left = {0.0, 0.5, -0.5, 0.99, -0.99, 0.25};
    std::vector<uint8_t> data;
    // The second channel holds -0.75, a value the left one never has, so reading the wrong channel
    // or a mix of both fails the comparison.
    for (double v : left)
        for (int c = 0; c < l.channels; ++c) sample(data, l, c == 0 ? v : -0.75);
    save(path("in.wav"), wav(l, 22050, data));

    WavReader r;
    std::string error;
    ASSERT_TRUE(r.open(path("in.wav"), &error)) << error;
    EXPECT_EQ(r.sample_rate(), 22050);
    EXPECT_EQ(r.frames(), left.size());
    // There is room for more than the six frames, so the first read must stop short at the end of
    // the data and the next must return 0.
    std::vector<float> got(16, 9.0f);
    ASSERT_EQ(r.read(got.data(), got.size()), left.size());
    // One 8-bit step is about 1/127, so rounding alone can be off by half of that; the wider
    // encodings are held to 1e-4.
    const double step = l.bits == 8 ? 1.0 / 64 : 1e-4;
    for (size_t i = 0; i < left.size(); ++i) EXPECT_NEAR(got[i], left[i], step) << i;
    EXPECT_EQ(r.read(got.data(), got.size()), 0u);
}

INSTANTIATE_TEST_SUITE_P(PcmAndFloat, Layouts,
                         ::testing::Values(Layout{1, 8, 1, false}, Layout{1, 16, 1, false},
                                           Layout{1, 24, 1, false}, Layout{1, 32, 1, false},
                                           Layout{3, 32, 1, false}, Layout{3, 64, 1, false},
                                           Layout{1, 16, 2, false},  // the left channel
                                           Layout{1, 24, 2, true}, Layout{3, 32, 1, true}),
                         [](const auto& info) {
                             // Test names must be unique and made of letters, digits and
                             // underscores, so a new row has to differ from the others in
                             // something this name shows. The 24-bit row becomes
                             // pcm24_stereo_extensible.
                             const Layout& l = info.param;
                             return std::string(l.format == 3 ? "float" : "pcm") +
                                    std::to_string(l.bits) + (l.channels == 2 ? "_stereo" : "") +
                                    (l.extensible ? "_extensible" : "");
                         });

// A recording whose writer never closed (the process was killed) is read
// to the end of what reached the file.
TEST_F(WavFileTest, ARecordingCutShortIsReadToItsEnd) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        WavWriter w;
        std::string error;
        if (!w.open(path("cut.wav"), 48000, &error)) _exit(1);
        std::vector<float> samples(100000, 0.25f);
        w.write(samples.data(), samples.size());
        // _exit runs no destructors, so the writer never gets to finish the file, as if the
        // process had been killed.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    WavReader r;
    std::string error;
    ASSERT_TRUE(r.open(path("cut.wav"), &error)) << error;
    // Twice the samples written, so the count read is bounded by the file and not by this buffer.
    std::vector<float> got(200000);
    const size_t n = r.read(got.data(), got.size());
    // Samples the writer still held in memory when the child ended may be lost, so up to 10000
    // missing ones are accepted.
    EXPECT_GE(n, 90000u);
    EXPECT_LE(n, 100000u);
    EXPECT_NEAR(got[n - 1], 0.25f, 1e-3);
}

TEST_F(WavFileTest, WrittenSamplesReadBackAndTheSizesAreFixedUp) {
    std::vector<float> samples;
    for (int i = 0; i < 100000; ++i) samples.push_back(float(0.9 * std::sin(i * 0.01)));
    samples.push_back(1.7f);  // clipped
    samples.push_back(-2.0f);
    samples.push_back(NAN);
    WavWriter w;
    std::string error;
    ASSERT_TRUE(w.open(path("out.wav"), 8000, &error)) << error;
    w.write(samples.data(), 70000);
    // The second call must carry on exactly where the first stopped.
    w.write(samples.data() + 70000, samples.size() - 70000);
    ASSERT_TRUE(w.close(&error)) << error;

    const auto bytes = load(path("out.wav"));
    // The header takes 44 bytes and each sample two: 100003 samples give 200050 bytes, a RIFF size
    // of 200042 and a data size of 200006.
    ASSERT_EQ(bytes.size(), 44 + 2 * samples.size());
    uint32_t riff, data;
    std::memcpy(&riff, &bytes[4], 4);
    std::memcpy(&data, &bytes[40], 4);
    EXPECT_EQ(riff, bytes.size() - 8);
    EXPECT_EQ(data, 2 * samples.size());

    WavReader r;
    ASSERT_TRUE(r.open(path("out.wav"), &error)) << error;
    EXPECT_EQ(r.sample_rate(), 8000);
    EXPECT_EQ(r.channels(), 1u);
    std::vector<float> got(samples.size() + 10);
    ASSERT_EQ(r.read(got.data(), got.size()), samples.size());
    for (size_t i = 0; i < 100000; ++i) ASSERT_NEAR(got[i], samples[i], 1.0 / 32768) << i;
    // Samples beyond full scale stop at the 16-bit limits, 32767 and -32768, and NaN is written as
    // silence.
    EXPECT_NEAR(got[100000], 32767.0 / 32768, 1e-6);
    EXPECT_EQ(got[100001], -1.0f);
    EXPECT_EQ(got[100002], 0.0f);
}

TEST_F(WavFileTest, TheDestructorFinishesTheFile) {
    {
        // The inner scope ends the writer's life without a close(), so the reader below sees what
        // the destructor left.
        WavWriter w;
        std::string error;
        ASSERT_TRUE(w.open(path("out.wav"), 48000, &error)) << error;
        const float s[3] = {0.1f, 0.2f, 0.3f};
        w.write(s, 3);
    }
    WavReader r;
    std::string error;
    ASSERT_TRUE(r.open(path("out.wav"), &error)) << error;
    EXPECT_EQ(r.frames(), 3u);
}

TEST_F(WavFileTest, DataThatClaimsMoreThanTheFileHoldsIsReadToTheEnd) {
    const Layout l{1, 16, 1, false};
    std::vector<uint8_t> data;
    for (int i = 0; i < 10; ++i) sample(data, l, 0.5);
    auto bytes = wav(l, 48000, data);
    const uint32_t huge = 0xFFFFFFFF;
    // The data size field is the four bytes just before the samples: 76 bytes in all, less 20 of
    // samples and 4, is offset 52.
    std::memcpy(&bytes[bytes.size() - data.size() - 4], &huge, 4);
    save(path("in.wav"), bytes);
    WavReader r;
    std::string error;
    ASSERT_TRUE(r.open(path("in.wav"), &error)) << error;
    float got[32];
    EXPECT_EQ(r.read(got, 32), 10u);
}

TEST_F(WavFileTest, OtherEncodingsAreRefusedWithTheirName) {
    auto bytes = wav({2, 4, 1, false}, 8000, std::vector<uint8_t>(100));
    const std::string file = path("bad.wav");
    EXPECT_EQ(refusal(bytes), file + ": 4-bit ADPCM is not supported (PCM or float WAV only)");
    EXPECT_EQ(refusal(wav({1, 12, 1, false}, 8000, std::vector<uint8_t>(100))),
              file + ": 12-bit PCM is not supported (PCM or float WAV only)");
    // The code 0x55 stands only in the extension here, so naming MPEG shows that the reader looked
    // past 0xFFFE.
    EXPECT_EQ(refusal(wav({0x55, 0, 1, true}, 8000, std::vector<uint8_t>(100))),
              file + ": 0-bit MPEG is not supported (PCM or float WAV only)");
}

TEST_F(WavFileTest, BrokenFilesAreRefusedWithOneLine) {
    const Layout l{1, 16, 1, false};
    const auto good = wav(l, 8000, std::vector<uint8_t>(100));
    const std::string file = path("bad.wav");

    // In `good` the fmt chunk's header starts at byte 24, its body fills 32 to 47, and the samples
    // start at 56. A cut at 40 falls inside the body, one at 30 inside the chunk's header, and one
    // at 8 before the WAVE tag.
    EXPECT_EQ(refusal({good.begin(), good.begin() + 40}),
              file + ": truncated WAV header (fmt chunk)");
    EXPECT_EQ(refusal({good.begin(), good.begin() + 30}),
              file + ": truncated WAV header (no fmt chunk)");
    EXPECT_EQ(refusal({good.begin(), good.begin() + 8}), file + ": truncated WAV header");
    // Everything up to the data chunk, and no data chunk.
    EXPECT_EQ(refusal({good.begin(), good.end() - 108}), file + ": no data chunk");
    std::vector<uint8_t> text(64, 'x');
    EXPECT_EQ(refusal(text), file + ": not a WAV file (no RIFF/WAVE header)");

    WavReader r;
    std::string error;
    EXPECT_FALSE(r.open(path("missing.wav"), &error));
    EXPECT_EQ(error, path("missing.wav") + ": No such file or directory");
}

TEST_F(WavFileTest, AnUnwritablePlaceIsRefusedWithTheName) {
    WavWriter w;
    std::string error;
    // The missing directory has to be reported by open() itself, before any sample is written.
    EXPECT_FALSE(w.open(path("no/such/dir/out.wav"), 48000, &error));
    EXPECT_EQ(error, path("no/such/dir/out.wav") + ": No such file or directory");
}

}  // namespace
