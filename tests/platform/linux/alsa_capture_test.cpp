// The tuning display's capture on a stream the test scripts: samples of
// the first channel come out scaled to -1..1, a time-out gives none, an
// overrun is recovered from, and a stream that fails gives -1 with one
// line naming the device.
#include "platform/linux/alsa_capture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace {

// Each wait and read answers with the next of `answers`: a negative error,
// or (for a read) that many frames of the stereo pair (8192, -16384).
class ScriptedStream : public PcmStream {
  public:
    explicit ScriptedStream(std::deque<long> answers) : answers_(std::move(answers)) {}
    int wait(int) override { return int(next()); }
    long read(int16_t* frames, size_t n) override {
        const long got = next();
        for (long i = 0; i < got && size_t(i) < n; ++i) {
            frames[2 * i] = 8192;
            frames[2 * i + 1] = -16384;
        }
        return got;
    }
    long write(const int16_t*, size_t) override { return -EBADFD; }
    long avail() override { return 0; }
    int delay(long* frames) override {
        *frames = 0;
        return 0;
    }
    // An overrun or a suspend can be mended; anything else cannot.
    int recover(int error) override {
        ++recovered;
        return error == -EPIPE || error == -ESTRPIPE ? 0 : error;
    }
    int start() override {
        ++started;
        return 0;
    }
    bool prepared() override { return true; }
    void drop() override {}
    int recovered = 0, started = 0;

  private:
    long next() {
        if (answers_.empty()) return 0;
        const long a = answers_.front();
        answers_.pop_front();
        return a;
    }
    std::deque<long> answers_;
};

TEST(AlsaCaptureTest, HandsOutTheFirstChannelAndRecoversOnlyFromWhatCanBeMended) {
    struct Case {
        const char* what;
        std::deque<long> answers;  // wait, read
        long got;
        const char* error;
        int recovered;
    };
    const Case cases[] = {
        {"samples", {1, 3}, 3, "", 0},
        {"a time-out", {0}, 0, "", 0},
        {"none ready after all", {1, -EAGAIN}, 0, "", 0},
        {"an overrun", {1, -EPIPE}, 0, "", 1},
        {"a suspend", {1, -ESTRPIPE}, 0, "", 1},
        {"a read that fails",
         {1, -EIO},
         -1,
         "the sound device 'test' stopped (Input/output error)",
         1},
        {"a device pulled out",
         {-ENODEV},
         -1,
         "the sound device 'test' stopped (No such device)",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto stream = std::make_unique<ScriptedStream>(c.answers);
        ScriptedStream* s = stream.get();
        AlsaCapture capture(std::move(stream), "test", 48000, 2, 480);
        std::vector<float> out(8, 7.0f);
        std::string error;
        EXPECT_EQ(capture.read(out.data(), out.size(), 100, &error), c.got);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(s->recovered, c.recovered);
        EXPECT_EQ(s->started, c.recovered == 1 && c.got == 0 ? 1 : 0);
        for (long i = 0; i < c.got; ++i) EXPECT_EQ(out[size_t(i)], 0.25f);
        EXPECT_EQ(out[size_t(std::max(c.got, 0L))], 7.0f);
    }
}

}  // namespace
}  // namespace platform
