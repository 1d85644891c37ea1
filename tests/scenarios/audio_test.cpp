// The sound-card modem end to end against a real peer, Debian's minimodem:
// RTTY that it sends makes the mailbox connect and answer through
// --audio-in, and what the station transmits (--audio-out) is decoded by
// minimodem to the Latin text the station sent; at 45.45 baud in the
// mailbox and at 50 baud in the terminal. minimodem writes single shift
// codes and keeps CR and LF at their ITA2 places, which this station's
// alphabet exchanges: the caller's lines end with a comma instead.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "modem/wav_file.h"
#include "support/station_run.h"

namespace {

struct Scratch {
    std::string dir;
    Scratch() {
        char tmpl[] = "/tmp/vernibox-audio.XXXXXX";
        if (mkdtemp(tmpl)) dir = tmpl;
    }
    ~Scratch() {
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
};

bool have_minimodem() {
    return std::system("minimodem --version >/dev/null 2>&1") == 0;
}

std::string mode(double baud) {
    return baud == 45.45 ? "rtty" : "--baudot --stopbits 1.5 " + std::to_string(int(baud));
}

// minimodem sends text on the station's tones into a WAV file.
bool minimodem_send(const std::string& text, double baud, const std::string& wav) {
    const std::string cmd =
        "minimodem --tx -q -M 2125 -S 2295 -f '" + wav + "' " + mode(baud) + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "w");
    if (!p) return false;
    std::fputs(text.c_str(), p);
    return pclose(p) == 0;
}

// What minimodem makes of a WAV file, upper case.
std::string minimodem_hear(const std::string& wav, double baud) {
    const std::string cmd =
        "minimodem --rx -q -M 2125 -S 2295 -f '" + wav + "' " + mode(baud) + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    pclose(p);
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A recording of silence, then the pieces that minimodem wrote, each
// followed by the caller's idle carrier (the mark tone) for a while, as a
// caller keeps it between his transmissions.
struct Piece {
    std::string wav;
    double carrier_after_s;
};
bool compose(const std::string& out_path, double lead_s, const std::vector<Piece>& pieces) {
    platform::WavWriter out;
    std::string error;
    constexpr double kRate = 48000;
    if (!out.open(out_path, kRate, &error)) return false;
    std::vector<float> quiet(size_t(lead_s * kRate), 0.0f);
    out.write(quiet.data(), quiet.size());
    auto carrier = [&](double s) {
        std::vector<float> mark(size_t(s * kRate));
        for (size_t i = 0; i < mark.size(); ++i)
            mark[i] = float(0.9 * std::sin(2 * M_PI * 2125 * double(i) / kRate));
        out.write(mark.data(), mark.size());
    };
    for (const Piece& piece : pieces) {
        platform::WavReader in;
        if (!in.open(piece.wav, &error) || in.sample_rate() != kRate) return false;
        float buf[4096];
        for (size_t n; (n = in.read(buf, 4096)) > 0;) out.write(buf, n);
        carrier(piece.carrier_after_s);
    }
    return out.close(&error);
}

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

TEST(AudioPeer, MinimodemCallsTheMailboxAndHearsItsAnswer) {
    ASSERT_TRUE(have_minimodem()) << "minimodem is not installed (scripts/install-deps)";
    Scratch s;
    ASSERT_FALSE(s.dir.empty());
    ASSERT_TRUE(minimodem_send("RYRYRY QQ0QQ QQ0QQ DE QQ1ABC ", 45.45, s.path("call.wav")));
    ASSERT_TRUE(minimodem_send("CMD V,", 45.45, s.path("version.wav")));
    // The mailbox greets the caller from 12 s to 63 s of the run and then
    // sends its prompt; the version command comes a few seconds after that,
    // as a caller waits for the prompt (the line is half duplex).
    ASSERT_TRUE(
        compose(s.path("in.wav"), 2.0, {{s.path("call.wav"), 72.0}, {s.path("version.wav"), 2.0}}));
    const test::StationRun run =
        test::run_station("clock 2026-03-01 12:00:00\nat 85 dump\nquiet 8 end\n", {},
                          {"--audio-in", s.path("in.wav"), "--audio-out", s.path("out.wav")});
    ASSERT_EQ(run.status, 3) << run.error_output;
    EXPECT_NE(run.file("connect.log").find("CONNECTED"), std::string::npos);
    // What the station keyed, and what minimodem heard of its audio.
    const std::string heard = minimodem_hear(s.path("out.wav"), 45.45);
    // The version's letter v is sent in the Cyrillic register, which
    // minimodem shows as a shift of its own before V.
    for (const char* piece : {"QQ1ABC...", "BBS QQ0QQ", "CMD H", "BBS:...", "VERNIBOX", "V1.10"}) {
        EXPECT_NE(upper(run.tx).find(piece), std::string::npos) << piece << "\n" << run.tx;
        EXPECT_NE(heard.find(piece), std::string::npos) << piece << "\n" << heard;
    }
}

// The README's example as it stands, on the scenario shipped for it: a call
// minimodem sends is answered with the mailbox's greeting, which minimodem
// hears in the recording of what the station keyed.
TEST(AudioPeer, TheReadmeExampleOnTheShippedScenario) {
    ASSERT_TRUE(have_minimodem()) << "minimodem is not installed (scripts/install-deps)";
    Scratch s;
    ASSERT_FALSE(s.dir.empty());
    ASSERT_TRUE(minimodem_send("RYRY QQ0QQ DE QQ1ABC ", 45.45, s.path("call.wav")));
    std::ifstream shipped(VERNIBOX_SOURCE_DIR "/station/wait.scn");
    std::string scenario((std::istreambuf_iterator<char>(shipped)),
                         std::istreambuf_iterator<char>());
    ASSERT_NE(scenario.find('\n'), std::string::npos);
    const test::StationRun run = test::run_station(
        scenario, {}, {"--audio-in", s.path("call.wav"), "--audio-out", s.path("answer.wav")});
    ASSERT_EQ(run.status, 3) << run.error_output;
    const std::string heard = minimodem_hear(s.path("answer.wav"), 45.45);
    for (const char* piece : {"QQ1ABC...", "BBS QQ0QQ", "CMD H"})
        EXPECT_NE(heard.find(piece), std::string::npos) << piece << "\n" << heard;
}

TEST(AudioPeer, TheTerminalAtFiftyBaudHearsMinimodemAndIsHeardByIt) {
    ASSERT_TRUE(have_minimodem()) << "minimodem is not installed (scripts/install-deps)";
    Scratch s;
    ASSERT_FALSE(s.dir.empty());
    ASSERT_TRUE(minimodem_send("CQ CQ DE QQ1ABC QQ1ABC K ", 50, s.path("cq.wav")));
    ASSERT_TRUE(compose(s.path("in.wav"), 4.0, {{s.path("cq.wav"), 0.5}}));
    // The operator enters the terminal at 50 baud with the Latin display,
    // takes the caller's callsign with PgDn and calls him with Home.
    const std::string scenario =
        "clock 2026-03-01 12:00:00\n"
        "at 1 key \"term\" Enter\n"
        "at 2 key PgUp F2\n"
        "at 12 dump\n"
        "at 13 key PgDn\n"
        "at 14 key Home\n"
        "quiet 3 end\n";
    const std::string tervaldo =
        "COM1\r\nQQ0QQ\r\nOLEG\r\nTolvinsk\r\nqso_log.dat\r\nsave.txt\r\n+5C\r\n\r\nPETR\r\n"
        "MOSCOW\r\n599\r\n";
    const test::StationRun run =
        test::run_station(scenario, {{"TERVALDO.CFG", tervaldo}},
                          {"--audio-in", s.path("in.wav"), "--audio-out", s.path("out.wav")});
    ASSERT_EQ(run.status, 3) << run.error_output;
    ASSERT_FALSE(run.dumps.empty());
    const test::ScreenDump& received = run.dumps[0];
    EXPECT_EQ(received.text(2, 65, 2), "50");
    EXPECT_EQ(received.text(3, 0, 24), "CQ CQ DE QQ1ABC QQ1ABC K") << received.text(3, 0, 79);
    const std::string heard = minimodem_hear(s.path("out.wav"), 50);
    EXPECT_NE(heard.find("QQ1ABC DE QQ0QQ"), std::string::npos) << heard << "\n" << run.tx;
}

// The real-time sound-card line on ALSA's null device, which takes and
// gives samples at once: the station runs on it until a signal ends it, and
// a device that does not exist is refused before the screen is touched.
TEST(SoundCard, RunsOnTheNullDeviceUntilASignalAndRefusesAMissingOne) {
    Scratch s;
    ASSERT_FALSE(s.dir.empty());
    const std::string st = s.path("st");
    ASSERT_EQ(
        std::system(
            ("'" + std::string(VERNIBOX_BINARY) + "' --init '" + st + "' >/dev/null").c_str()),
        0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(st.c_str()) != 0) _exit(100);
        execl(VERNIBOX_BINARY, "vernibox", "--line", "audio:null", "--headless", "--speaker",
              "none", static_cast<char*>(nullptr));
        _exit(101);
    }
    usleep(700000);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the station ended by itself";
    kill(pid, SIGTERM);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;

    FILE* p = popen(("cd '" + st + "' && '" + std::string(VERNIBOX_BINARY) +
                     "' --line audio:vernibox-no-such-card --headless 2>&1")
                        .c_str(),
                    "r");
    ASSERT_TRUE(p);
    std::string said;
    char buf[512];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) said.append(buf, n);
    const int raw = pclose(p);
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    EXPECT_EQ(said.rfind("vernibox: cannot open the sound device 'vernibox-no-such-card'", 0), 0u)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
