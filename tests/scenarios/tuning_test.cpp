// The tuning display end to end: the program shows a recording (--tune
// --audio-in) and its last screen is dumped. On RTTY sent 30 Hz above the
// station's tones, the spectrum's tallest bars stand in the tones' columns
// beside the mark and space marks, and the AFC offset reads 30 Hz within 5;
// silence, a clipped signal, an empty recording and a file that is no
// recording are shown or refused without a crash.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "audio/afsk_source.h"
#include "modem/wav_file.h"

namespace {

constexpr double kRate = 48000;
// The display's columns: 40 Hz apart from 0 Hz, drawn from screen column 4.
constexpr int kLeft = 4;
constexpr double kColumnHz = 40;
constexpr int kSpectrumTop = 2, kSpectrumRows = 8, kMarkerRow = 10, kLevelRow = 22,
              kReadingsRow = 23;

struct Scratch {
    std::string dir;
    Scratch() {
        char tmpl[] = "/tmp/vernibox-tune.XXXXXX";
        if (mkdtemp(tmpl)) dir = tmpl;
    }
    ~Scratch() {
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
};

// RTTY of text at amplitude `level` (above 1 it clips), offset_hz off the
// station's tones, in a little noise.
void write_rtty(const std::string& path, double level, double offset_hz, const std::string& text) {
    std::vector<int> codes;
    std::string error;
    ASSERT_TRUE(bench::text_codes(text, &codes, &error)) << error;
    bench::AfskParams p;
    p.offset_hz = offset_hz;
    p.carrier_after_s = 0;
    bench::AfskSource source(codes, p);
    platform::WavWriter out;
    ASSERT_TRUE(out.open(path, kRate, &error)) << error;
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0, 0.003f);
    std::vector<std::complex<float>> tone(4800);
    std::vector<uint8_t> mark(tone.size());
    std::vector<float> audio(tone.size());
    while (size_t n = source.render(tone.data(), mark.data(), tone.size())) {
        for (size_t i = 0; i < n; ++i) audio[i] = float(level) * tone[i].real() + noise(random);
        out.write(audio.data(), n);
    }
    ASSERT_TRUE(out.close(&error)) << error;
}

void write_silence(const std::string& path, double seconds) {
    platform::WavWriter out;
    std::string error;
    ASSERT_TRUE(out.open(path, kRate, &error)) << error;
    const std::vector<float> zeros(size_t(seconds * kRate), 0.0f);
    out.write(zeros.data(), zeros.size());
    ASSERT_TRUE(out.close(&error)) << error;
}

struct Shown {
    int status = -1;
    std::string err;
    std::vector<std::u32string> rows;  // the last dump's glyphs
    std::vector<std::string> attrs;    // and attributes, two hex digits a cell
};

std::u32string decode(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t v = len == 1 ? c : c & (0x3F >> (len - 1));
        for (int k = 1; k < len && i + size_t(k) < s.size(); ++k)
            v = (v << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
        out += v;
        i += size_t(len);
    }
    return out;
}

std::string ascii(const std::u32string& row) {
    std::string out;
    for (char32_t c : row) out += c < 0x80 ? char(c) : '#';
    return out;
}

// The program on a recording, headless, its screen dumped at the end.
Shown tune(const Scratch& s, const std::string& args) {
    Shown r;
    const std::string dump = s.path("screen.txt"), err = s.path("err.txt");
    std::remove(dump.c_str());
    const std::string cmd = "'" VERNIBOX_BINARY "' --tune --headless --screen '" + dump + "' " +
                            args + " </dev/null >/dev/null 2>'" + err + "'";
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream e(err);
    std::getline(e, r.err, '\0');
    std::ifstream in(dump);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("--- screen", 0) == 0) {
            r.rows.clear();
            r.attrs.clear();
        } else if (line == "--- attributes ---") {
            for (int i = 0; i < 25 && std::getline(in, line); ++i) r.attrs.push_back(line);
        } else {
            r.rows.push_back(decode(line));
        }
    }
    return r;
}

// The height of the spectrum's bar over frequency column c, in half cells.
int height(const Shown& r, int c) {
    int h = 0;
    for (int row = kSpectrumTop; row < kSpectrumTop + kSpectrumRows; ++row) {
        const char32_t g = r.rows[size_t(row)][size_t(kLeft + c)];
        if (g == U'█') h += 2;
        if (g == U'▄') h += 1;
    }
    return h;
}

double offset_read(const Shown& r) {
    const std::string row = ascii(r.rows[kReadingsRow]);
    const size_t at = row.find("AFC offset");
    return at == std::string::npos ? NAN : std::atof(row.c_str() + at + 10);
}

TEST(TuningDisplay, ShowsTheTonesOfARecordingThirtyHertzOff) {
    Scratch s;
    const std::string wav = s.path("call.wav");
    write_rtty(wav, 0.3, 30,
               "RYRYRY QQ0QQ QQ0QQ DE QQ1ABC QQ1ABC RYRYRY THE QUICK BROWN FOX JUMPS OVER "
               "THE LAZY DOG 0123456789 RYRYRY");
    const Shown r = tune(s, "--audio-in '" + wav + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.rows.size(), 25u) << r.err;
    ASSERT_EQ(r.attrs.size(), 25u);

    // The marks stand under the nominal tones' columns.
    const int mark = int(std::lround(2125 / kColumnHz)), space = int(std::lround(2295 / kColumnHz));
    const std::string marks = ascii(r.rows[kMarkerRow]);
    EXPECT_EQ(marks.find('M'), size_t(kLeft + mark)) << marks;
    EXPECT_EQ(marks.find('S'), size_t(kLeft + space)) << marks;

    // The signal's tallest bars are the tones', 30 Hz above them; every
    // column away from the tones stands at least 20 dB (4 half cells) lower.
    const int heard_mark = int(std::lround((2125 + 30) / kColumnHz));
    const int heard_space = int(std::lround((2295 + 30) / kColumnHz));
    const int top = std::max(height(r, heard_mark), height(r, heard_space));
    EXPECT_GE(top, 8);
    for (int c = 0; c < 76; ++c) {
        if (std::abs(c - heard_mark) <= 2 || std::abs(c - heard_space) <= 2) continue;
        EXPECT_LE(height(r, c), top - 4) << "column " << c << " (" << c * kColumnHz << " Hz)";
    }
    // The nominal tones' columns are drawn in the tones' colour.
    for (int c : {mark, space})
        EXPECT_EQ(r.attrs[kSpectrumTop + kSpectrumRows - 1].substr(size_t(kLeft + c) * 2, 2), "0E");

    EXPECT_NEAR(offset_read(r), 30, 5) << ascii(r.rows[kReadingsRow]);
    const std::string readings = ascii(r.rows[kReadingsRow]);
    EXPECT_NE(readings.find("squelch open"), std::string::npos) << readings;
    const size_t snr = readings.find("SNR");
    ASSERT_NE(snr, std::string::npos);
    EXPECT_GT(std::atof(readings.c_str() + snr + 3), 20) << readings;
    EXPECT_EQ(ascii(r.rows[kLevelRow]).find("CLIPPING"), std::string::npos);

    // Without a dump the run ends as quietly.
    const int raw = std::system(("'" VERNIBOX_BINARY "' --tune --headless --audio-in '" + wav +
                                 "' </dev/null >/dev/null 2>&1")
                                    .c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
}

TEST(TuningDisplay, BadInputIsShownOrRefusedInOneLine) {
    Scratch s;
    write_silence(s.path("silence.wav"), 2);
    write_silence(s.path("empty.wav"), 0);
    write_rtty(s.path("loud.wav"), 3, 0, "RYRYRY RYRYRY");
    { std::ofstream(s.path("text.wav")) << "not a recording\n"; }
    struct Case {
        const char* file;
        int status;
        const char* level;     // text on the level row ("" when refused)
        const char* readings;  // and on the readings row
    };
    for (const Case& c :
         {Case{"silence.wav", 0, "silent", "squelch closed"},
          Case{"empty.wav", 0, "silent", "squelch closed"},
          Case{"loud.wav", 0, "CLIPPING", "AFC offset"}, Case{"text.wav", 2, "", ""}}) {
        const Shown r = tune(s, "--audio-in '" + s.path(c.file) + "'");
        EXPECT_EQ(r.status, c.status) << c.file << ": " << r.err;
        if (c.status != 0) {
            EXPECT_EQ(r.err.rfind("vernibox: ", 0), 0u) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            continue;
        }
        ASSERT_EQ(r.rows.size(), 25u) << c.file;
        EXPECT_NE(ascii(r.rows[kLevelRow]).find(c.level), std::string::npos)
            << c.file << ": " << ascii(r.rows[kLevelRow]);
        EXPECT_NE(ascii(r.rows[kReadingsRow]).find(c.readings), std::string::npos)
            << c.file << ": " << ascii(r.rows[kReadingsRow]);
    }
}

TEST(TuningDisplay, RefusesOptionsItCannotUse) {
    Scratch s;
    for (const char* args : {"", "--line audio --audio-in x.wav", "--sim x.scn --audio-in x.wav",
                             "--line audio --realtime", "--audio-in x.wav --tx out.txt"}) {
        const Shown r = tune(s, args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.err.rfind("vernibox: ", 0), 0u) << args << ": " << r.err;
    }
}

}  // namespace
