// The bench's own sender: the codes it makes of a text, and its signal as
// an independent receiver (minimodem, told the sender's exact speed and
// stop length) copies it at every stop length and clock error the bench
// uses. The station's copy of it is tested end to end in
// tests/scenarios/rx_text_test.cpp.
#include "audio/afsk_source.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audio/channel.h"

namespace {

TEST(AfskSource, ShiftsSoThatEveryReceiverShowsTheSameText) {
    std::vector<int> codes;
    std::string error;
    ASSERT_TRUE(bench::text_codes("CQ 599 73 K", &codes, &error)) << error;
    // C Q, blank, figures 5 9 9, blank, figures again 7 3, blank, letters K.
    const std::vector<int> expected = {31, 14, 29, 4, 27, 1, 3, 3, 4, 27, 28, 16, 4, 31, 30};
    EXPECT_EQ(codes, expected);
    for (const char* bad : {"cq", "A+B", "A\r\n"}) {
        EXPECT_FALSE(bench::text_codes(bad, &codes, &error)) << bad;
        EXPECT_NE(error.find("no code"), std::string::npos) << error;
    }
}

std::string minimodem_copy(const std::string& wav, double baud, double stop) {
    char cmd[512];
    std::snprintf(cmd, sizeof cmd,
                  "minimodem --rx -q -M 2125 -S 2295 -f '%s' --baudot --stopbits %g %.4f "
                  "2>/dev/null",
                  wav.c_str(), stop, baud);
    FILE* p = popen(cmd, "r");
    if (!p) return {};
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    pclose(p);
    return text;
}

TEST(AfskSource, MinimodemCopiesEveryStopLengthAndClockError) {
    ASSERT_EQ(std::system("minimodem --version >/dev/null 2>&1"), 0)
        << "minimodem is not installed (scripts/install-deps)";
    char dir[] = "/tmp/vernibox-afsk.XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string wav = std::string(dir) + "/signal.wav";
    const std::string text = bench::sample_text(80, 11);
    std::vector<int> codes;
    std::string error;
    ASSERT_TRUE(bench::text_codes(text, &codes, &error)) << error;
    for (double stop : {1.0, 1.5, 2.0}) {
        for (double clock_error : {-0.05, 0.0, 0.05}) {
            bench::AfskSpec spec;
            spec.stop_elements = stop;
            spec.clock_error = clock_error;
            bench::AfskSource source(codes, spec);
            bench::ChannelSpec channel;
            channel.snr_db = 30;
            ASSERT_TRUE(bench::write_through_channel(source, channel, wav, &error)) << error;
            // minimodem may add a character where the carrier starts or ends.
            const std::string copy = minimodem_copy(wav, spec.baud * (1 + clock_error), stop);
            EXPECT_NE(copy.find(text), std::string::npos)
                << stop << " stop, clock " << clock_error << "\n"
                << copy;
            EXPECT_LE(copy.size(), text.size() + 2) << copy;
        }
    }
    unlink(wav.c_str());
    rmdir(dir);
}

}  // namespace
