// The reference receiver with the sender's own timing: each element's two
// tone sums over its exact samples, and the codes turned back into text.
#include "audio/exact_timing.h"

#include <cmath>
#include <complex>

#include "modem/wav_file.h"

namespace bench {

std::string codes_text(const std::vector<int>& codes) {
    // Code k's character in each case; '#' where the code shows none here.
    static const char kLetterCase[] = "#T\nO HNM\nLRGIPCVEZDBSYFXAWJ#UQK#";
    static const char kFigureCase[] = "#5\n9 #,.\n)4#80:#3##?#6#/-2##71(#";
    std::string text;
    bool figures = false;
    for (int code : codes) {
        if (code == kLettersShift || code == kFiguresShift) {
            figures = code == kFiguresShift;
            continue;
        }
        if (code == 0) continue;
        text += (figures ? kFigureCase : kLetterCase)[code & 31];
    }
    return text;
}

bool exact_timing_copy(const std::string& wav, const std::vector<int>& codes, const AfskParams& p,
                       double lead_s, std::string* copy, std::string* error) {
    platform::WavReader reader;
    if (!reader.open(wav, error)) return false;
    std::vector<float> audio(reader.frames());
    audio.resize(reader.read(audio.data(), audio.size()));
    const double rate = reader.sample_rate();
    const double element = 1 / (p.baud * (1 + p.clock_error));
    const double frame = element * (6 + p.stop_elements + p.gap_elements);
    const double mark_turn = 2 * M_PI * (p.mark_hz + p.offset_hz) / rate;
    const double space_turn = 2 * M_PI * (p.space_hz + p.offset_hz) / rate;
    // Whether the element from t seconds holds more of the mark than of the
    // space tone.
    auto is_mark = [&](double t) {
        const auto from = size_t(std::ceil(t * rate));
        const auto to = std::min(audio.size(), size_t(std::ceil((t + element) * rate)));
        std::complex<double> m = 0, s = 0;
        for (size_t n = from; n < to; ++n) {
            m += double(audio[n]) * std::polar(1.0, -mark_turn * double(n));
            s += double(audio[n]) * std::polar(1.0, -space_turn * double(n));
        }
        return std::norm(m) > std::norm(s);
    };
    std::vector<int> heard;
    for (size_t k = 0; k < codes.size(); ++k) {
        const double start = lead_s + p.carrier_before_s + double(k) * frame;
        if (is_mark(start) || !is_mark(start + 6 * element)) continue;
        int code = 0;
        for (int bit = 1; bit <= 5; ++bit)
            code = code * 2 + (is_mark(start + bit * element) ? 1 : 0);
        heard.push_back(code);
    }
    *copy = codes_text(heard);
    return true;
}

}  // namespace bench
