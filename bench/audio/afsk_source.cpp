// The bench's RTTY sender: the alphabet it encodes with, the sample text,
// and the rendering of the elements as phase-continuous tone.
#include "audio/afsk_source.h"

#include <cmath>
#include <random>

namespace bench {

namespace {

// Code k's character in each case; '~' where the code has none here.
constexpr char kLetterCase[] = "~T~O HNM~LRGIPCVEZDBSYFXAWJ~UQK~";
constexpr char kFigureCase[] = "~5~9 ~,.~)4~80:~3~~?~6~/-2~~71(~";

// The code is the character's index in the table. The test against '~' keeps the placeholder from
// matching, so a '~' in the text has no code in either case.
int code_in(const char* table, char c) {
    for (int k = 0; k < 32; ++k)
        if (table[k] == c && c != '~') return k;
    return -1;
}

}  // namespace

bool text_codes(const std::string& text, std::vector<int>* codes, std::string* error) {
    // Whatever codes held is dropped. On failure it keeps the codes made up to the bad character.
    codes->assign(1, kLettersShift);
    bool figures = false, after_blank = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') {
            codes->push_back(kBlank);
            after_blank = true;
            continue;
        }
        const int letter = code_in(kLetterCase, c), figure = code_in(kFigureCase, c);
        if (letter >= 0) {
            if (figures) codes->push_back(kLettersShift);
            figures = false;
            codes->push_back(letter);
        } else if (figure >= 0) {
            // A blank leaves figures set, so "1 2" is sent as letters shift, figures shift, 1,
            // blank, figures shift, 2.
            if (!figures || after_blank) codes->push_back(kFiguresShift);
            figures = true;
            codes->push_back(figure);
        } else {
            *error = "no code for character " + std::to_string(i + 1) + " of the text";
            return false;
        }
        after_blank = false;
    }
    return true;
}

std::string sample_text(size_t length, uint64_t seed) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static const char kFigures[] = "0123456789-?:().,/";
    std::mt19937_64 r(seed);
    // The engine's output is fixed by the standard and that of the std distributions is not, so a
    // plain remainder gives the same text for a seed with any library.
    auto below = [&](size_t n) { return size_t(r() % n); };
    std::string text;
    while (text.size() < length) {
        if (!text.empty()) text += ' ';
        if (below(5) == 0) {
            const size_t n = 1 + below(5);
            for (size_t i = 0; i < n; ++i) text += kFigures[below(sizeof kFigures - 1)];
        } else {
            const size_t n = 1 + below(7);
            for (size_t i = 0; i < n; ++i) text += kLetters[below(26)];
        }
    }
    // The last group can run up to 7 characters past length. The ends are then overwritten, which
    // needs a length of at least 1.
    text.resize(length);
    text.front() = 'R';
    text.back() = 'K';
    return text;
}

AfskSource::AfskSource(const std::vector<int>& codes, const AfskSpec& spec)
    : rate_(spec.sample_rate),
      mark_step_(2 * M_PI * (spec.mark_hz + spec.offset_hz) / spec.sample_rate),
      space_step_(2 * M_PI * (spec.space_hz + spec.offset_hz) / spec.sample_rate) {
    const double element = 1 / (spec.baud * (1 + spec.clock_error));
    double t = spec.carrier_before_s;
    elements_.push_back({t, true});
    for (int code : codes) {
        elements_.push_back({t += element, false});
        // Bit 4 goes first: code 27, binary 11011, is sent as mark, mark, space, mark, mark.
        for (int bit = 4; bit >= 0; --bit)
            elements_.push_back({t += element, (code >> bit & 1) != 0});
        // Stop and gap are both mark and share one entry. By default a character takes 1 + 5 + 1.5
        // = 7.5 elements, about 165 ms.
        elements_.push_back({t += element * (spec.stop_elements + spec.gap_elements), true});
    }
    elements_.push_back({t += spec.carrier_after_s, true});
    total_ = int64_t(std::ceil(t * rate_));
    first_start_ = int64_t(std::ceil(spec.carrier_before_s * rate_));
}

size_t AfskSource::render(std::complex<float>* tone, uint8_t* mark, size_t n) {
    size_t done = 0;
    for (; done < n && next_ < total_; ++done, ++next_) {
        // Taken from the sample count and not summed up, so rounding errors do not accumulate over
        // a long signal.
        const double t = double(next_) / rate_;
        while (element_ + 1 < elements_.size() && t >= elements_[element_].end_s) ++element_;
        const bool m = elements_[element_].mark;
        tone[done] = std::polar(1.0f, float(phase_));
        mark[done] = m ? 1 : 0;
        // A change of tone changes only the step, so the phase runs on without a jump, also from
        // one call to the next.
        phase_ = std::fmod(phase_ + (m ? mark_step_ : space_step_), 2 * M_PI);
    }
    return done;
}

}  // namespace bench
