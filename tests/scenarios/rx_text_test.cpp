// --rx-text end to end: the file holds what the receive area shows, as it
// is shown, in UTF-8 (Latin and Cyrillic display, line ends), from the
// simulated line and from a recording of the bench's own sender through
// --audio-in, which the station copies character for character.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "audio/afsk_source.h"
#include "audio/channel.h"
#include "support/station_run.h"

namespace {

struct Scratch {
    std::string dir;
    Scratch() {
        char tmpl[] = "/tmp/vernibox-rx-text.XXXXXX";
        if (mkdtemp(tmpl)) dir = tmpl;
    }
    ~Scratch() {
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
};

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RxText, HoldsWhatTheReceiveAreaShowsInUtf8) {
    Scratch s;
    ASSERT_FALSE(s.dir.empty());
    // Latin display at 50 baud, a line end (CR and LF, a row each), then the
    // Cyrillic display.
    const std::string scenario =
        "clock 2026-03-01 12:00:00\n"
        "at 1 key \"term\" Enter\n"
        "at 2 key PgUp F2\n"
        "at 3 send \"CQ CQ DE QQ1ABC\\r\\nRYRY 599 K \" baud 50\n"
        "at 13 key PgUp\n"
        "at 14 send \"PRIWET 73 \" baud 50\n"
        "at 20 dump\n"
        "at 21 end\n";
    const test::StationRun run = test::run_station(scenario, {}, {"--rx-text", s.path("rx.txt")});
    ASSERT_EQ(run.status, 3) << run.error_output;
    const std::string shown = test::utf8(u8"RYRY 599 K ПРИВЕТ 73 ");
    EXPECT_EQ(read_text(s.path("rx.txt")), "CQ CQ DE QQ1ABC\n\n" + shown);
    ASSERT_EQ(run.dumps.size(), 2u);
    EXPECT_EQ(run.dumps[0].text(3, 0, 16), "CQ CQ DE QQ1ABC ");
    EXPECT_EQ(run.dumps[0].text(4, 0, 10), "          ");
    EXPECT_EQ(run.dumps[0].text(5, 1, 21), shown);
}

TEST(RxText, TheStationCopiesTheBenchSenderCharacterForCharacter) {
    Scratch s;
    ASSERT_FALSE(s.dir.empty());
    const std::string text = bench::sample_text(60, 5);
    std::vector<int> codes;
    std::string error;
    ASSERT_TRUE(bench::text_codes(text, &codes, &error)) << error;
    // At each speed of the bench (F2 and F3 step the terminal's from 45.45
    // baud), the caller on the tones and off them, with every stop length
    // and with its clock 5 % slow or fast.
    struct Case {
        double baud, offset_hz;
        const char* speed_keys;
        double stop_elements, clock_error;
    };
    for (const Case c :
         {Case{45.45, 0, "", 1.5, 0}, Case{50, 30, " F2", 1.5, 0}, Case{100, 45, " F3", 1.5, 0},
          Case{45.45, 0, "", 1, 0}, Case{100, 0, " F3", 1, 0}, Case{45.45, 0, "", 2, 0},
          Case{50, 0, " F2", 2, 0}, Case{45.45, 0, "", 1.5, -0.05},
          Case{100, 0, " F3", 1.5, 0.05}}) {
        bench::AfskParams params;
        params.baud = c.baud;
        params.offset_hz = c.offset_hz;
        params.stop_elements = c.stop_elements;
        params.clock_error = c.clock_error;
        bench::AfskSource source(codes, params);
        bench::ChannelParams channel;
        channel.snr_db = 30;
        channel.quiet_before_s = 3;  // while the operator enters the terminal
        ASSERT_TRUE(bench::write_through_channel(source, channel, s.path("in.wav"), &error))
            << error;
        const test::StationRun run =
            test::run_station("clock 2026-03-01 12:00:00\nat 1 key \"term\" Enter\nat 2 key PgUp" +
                                  std::string(c.speed_keys) + "\nat 20 end\n",
                              {}, {"--audio-in", s.path("in.wav"), "--rx-text", s.path("rx.txt")});
        ASSERT_EQ(run.status, 3) << run.error_output;
        EXPECT_EQ(read_text(s.path("rx.txt")), text)
            << c.baud << " baud, " << c.offset_hz << " Hz off, " << c.stop_elements
            << " stop, clock " << c.clock_error;
    }
}

}  // namespace
