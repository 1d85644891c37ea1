// The tuning display drawn into the screen model: a spectrum of 0 to 3 kHz
// in bars of half cells with the mark and space tones marked, a waterfall
// below it, newest row at the top, and the input level (clipping shown),
// the AFC's offset, the signal-to-noise ratio and the squelch. It knows
// nothing of the terminal that shows the screen. Owns the waterfall's rows
// and the loudest power of each column since the last row was added.
#pragma once

#include <string>
#include <vector>

#include "modem/spectrum.h"
#include "platform/screen.h"

namespace platform {

// What the display shows beside the spectrum.
struct TuningStatus {
    double mark_hz = 2125;
    double space_hz = 2295;
    double offset_hz = 0;  // the AFC's offset
    bool squelch_open = false;
    std::string source;  // where the audio comes from, for the title
    std::string note;    // the bottom line: what to do, or why the audio ended
};

class TuningScreen {
  public:
    // The screen's rows and the first column of the spectrum.
    static constexpr int kSpectrumTop = 2, kSpectrumRows = 8, kMarkerRow = 10, kScaleRow = 11;
    static constexpr int kWaterfallTop = 12, kWaterfallRows = 9;
    static constexpr int kLevelRow = 22, kReadingsRow = 23, kNoteRow = 24;
    static constexpr int kLeft = 4;
    // The dB of the top of the spectrum and the span of one cell's height.
    static constexpr double kTopDb = 0, kCellDb = 10;

    TuningScreen() = default;

    // Takes the newest frame of s into the waterfall's next row.
    void add_frame(const Spectrum& s);
    // The frames taken since the last row become the waterfall's newest row
    // (each column the loudest of them); the oldest row drops off the bottom.
    void next_row();
    // Draws everything from s, the waterfall and status onto screen.
    void draw(const Spectrum& s, const TuningStatus& status, Screen& screen) const;

  private:
    std::vector<std::vector<double>> rows_;  // the waterfall, newest first, in dB
    std::vector<double> loudest_;            // each column's loudest frame since the last row
};

}  // namespace platform
