// The bench's own RTTY sender: text turned into five-unit codes with the
// letters and figures shifts, and the codes into phase-continuous AFSK at any
// speed, stop length, tone offset and clock error. It is neither of the
// receivers it tests. The source owns the list of elements still to send,
// the place in it and the tone's phase.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

constexpr int kLettersShift = 31, kFiguresShift = 27, kBlank = 4;

// The codes that send text, most significant bit first on the line (the
// first data element): a letters shift to begin with, then every character,
// a shift before a character of the other case, and the figures shift again
// before a figure that follows a blank, so that a receiver that returns to
// letters on a blank and one that does not show the same text. Letters A-Z,
// the figures 0-9 - ? : ( ) . , / and the blank (the characters every
// teleprinter alphabet agrees on). False with a line in *error at the first
// character that has no code.
bool text_codes(const std::string& text, std::vector<int>* codes, std::string* error);

// A text of words of letters and groups of figures, length characters long,
// from seed; it starts and ends with a letter.
std::string sample_text(size_t length, uint64_t seed);

// How the codes are sent.
struct AfskSpec {
    double sample_rate = 48000;
    double baud = 45.45;         // nominal speed of the line
    double clock_error = 0;      // the sender's speed error: +0.05 sends 5 % fast
    double stop_elements = 1.5;  // length of the stop element, in elements (1 to 2)
    double gap_elements = 0;     // idle mark after each stop element, in elements
    double mark_hz = 2125;
    double space_hz = 2295;
    double offset_hz = 0;          // added to both tones
    double carrier_before_s = 1;   // mark before the first start element
    double carrier_after_s = 0.5;  // mark after the last stop element
};

class AfskSource {
  public:
    // Sends codes (0..31) as spec says, from the first sample of the carrier.
    AfskSource(const std::vector<int>& codes, const AfskSpec& spec);
    // Samples of the whole signal.
    int64_t samples() const { return total_; }
    double sample_rate() const { return rate_; }
    // The sample at which the first start element begins.
    int64_t first_start_sample() const { return first_start_; }
    // Renders up to n of the next samples: the analytic signal of unit
    // amplitude (its real part is the audio) into tone, and 1 into mark
    // where the mark tone is sent, 0 where the space. Returns how many were
    // rendered, 0 at the end.
    size_t render(std::complex<float>* tone, uint8_t* mark, size_t n);

  private:
    struct Element {
        double end_s;  // when it ends, from the start of the signal
        bool mark;
    };

    std::vector<Element> elements_;  // every element in order, carrier included
    double rate_;
    double mark_step_;  // phase advance a sample, in radians
    double space_step_;
    int64_t total_ = 0;
    int64_t first_start_ = 0;
    int64_t next_ = 0;    // the next sample to render
    size_t element_ = 0;  // the element the next sample lies in
    double phase_ = 0;    // radians, kept within 0..2 pi
};

}  // namespace bench
