// The bench's reference receiver: a copy made with the sender's own element
// timing and tones, each element judged by the plain non-coherent test (the
// energy of each tone over exactly that element). No real receiver knows the
// timing this well; the gap between it and the station shows how much the
// station loses in finding the characters rather than in judging elements.
// It owns nothing beyond one call.
#pragma once

#include <string>
#include <vector>

#include "audio/afsk_source.h"

namespace bench {

// The text shown for codes, as a receiver shows it: letters until a figures
// shift, figures until a letters shift (a blank does not return to letters),
// CR and LF each a line end, a code with no character here as '#'.
std::string codes_text(const std::vector<int>& codes);

// The copy of the recording wav of codes sent as p says, their carrier
// starting lead_s seconds into it: a character whose start element is judged
// mark or whose stop element (its first element's time) space is lost, the
// others shown with codes_text. False with a line in *error when wav cannot
// be read.
bool exact_timing_copy(const std::string& wav, const std::vector<int>& codes, const AfskParams& p,
                       double lead_s, std::string* copy, std::string* error);

}  // namespace bench
