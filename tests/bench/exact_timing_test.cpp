// The bench's reference receiver: it shows codes as a receiver does (a blank
// keeps the figures), copies the bench sender's clean signal exactly at
// every stop length, clock error and tone offset the bench uses, and loses
// characters once the noise is far too strong.
#include "audio/exact_timing.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "audio/channel.h"

namespace {

TEST(ExactTiming, ShowsTheCodesWithTheShiftsAsTheyCame) {
    // Letters C Q, blank, figures 5 9, blank, 7 (still figures), letters K,
    // a line end (CR LF), and a figure-case code with no character here.
    const std::vector<int> codes = {31, 14, 29, 4, 27, 1, 3, 4, 28, 31, 30, 8, 2, 27, 5};
    EXPECT_EQ(bench::codes_text(codes), "CQ 59 7K\n\n#");
}

struct Sent {
    double stop, clock_error, offset_hz, snr_db;
    bool exact;  // the copy is the text itself
};

class ExactTimingCopy : public ::testing::TestWithParam<Sent> {};

TEST_P(ExactTimingCopy, OfTheSendersSignal) {
    const Sent s = GetParam();
    char dir[] = "/tmp/vernibox-exact.XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string wav = std::string(dir) + "/signal.wav";
    const std::string text = bench::sample_text(80, 12);
    std::vector<int> codes;
    std::string error;
    ASSERT_TRUE(bench::text_codes(text, &codes, &error)) << error;
    bench::AfskParams params;
    params.sample_rate = 16000;  // any rate will do; a low one keeps the test fast
    params.stop_elements = s.stop;
    params.clock_error = s.clock_error;
    params.offset_hz = s.offset_hz;
    bench::AfskSource source(codes, params);
    bench::ChannelParams channel;
    channel.snr_db = s.snr_db;
    channel.quiet_before_s = 0.7;
    ASSERT_TRUE(bench::write_through_channel(source, channel, wav, &error)) << error;
    std::string copy;
    ASSERT_TRUE(bench::exact_timing_copy(wav, codes, params, channel.quiet_before_s, &copy, &error))
        << error;
    if (s.exact)
        EXPECT_EQ(copy, text);
    else
        EXPECT_LT(copy.size(), text.size() * 3 / 4) << copy;
    unlink(wav.c_str());
    rmdir(dir);
}

INSTANTIATE_TEST_SUITE_P(Bench, ExactTimingCopy,
                         ::testing::Values(Sent{1.5, 0, 0, INFINITY, true},
                                           Sent{1, 0.05, 0, INFINITY, true},
                                           Sent{2, -0.05, 0, INFINITY, true},
                                           Sent{1.5, 0.03, 45, INFINITY, true},
                                           Sent{1.5, 0, 0, 0, true}, Sent{1.5, 0, 0, -25, false}));

}  // namespace
