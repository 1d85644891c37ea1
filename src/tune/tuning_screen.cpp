// The tuning display's layout (see tuning_screen.h): the title on row 0,
// the spectrum's bars, the tone marks and the frequency scale, the
// waterfall, and the readings at the bottom. Cells are code page 866
// glyphs: the block elements draw the bars and the shades the waterfall.
#include "tune/tuning_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/cp866.h"

namespace platform {

namespace {

constexpr uint8_t kFull = 0xDB, kLowerHalf = 0xDC, kDot = 0xFA;
constexpr uint8_t kShades[] = {' ', 0xB0, 0xB1, 0xB2, kFull};
constexpr uint8_t kShadeAttrs[] = {0x07, 0x01, 0x09, 0x0B, 0x0E};
constexpr uint8_t kTitle = 0x1F, kText = 0x07, kBar = 0x0A, kTone = 0x0E, kWarn = 0x0E,
                  kClip = 0xCF, kScale = 0x08;
// The waterfall's steps above the row's noise, in dB.
constexpr double kShadeDb = 6;
// The level bar: cells and the dB at its left end.
constexpr int kLevelCells = 40;
constexpr double kLevelBottomDb = -60, kLevelHighDb = -6;

void put(Screen& screen, int row, int col, const std::string& text, uint8_t attr) {
    const std::string cells = utf8_to_cp866(text);
    for (size_t i = 0; i < cells.size() && col + int(i) < kCols; ++i) {
        uint8_t* cell = screen.memory() + row * kRowBytes + (col + int(i)) * 2;
        cell[0] = uint8_t(cells[i]);
        cell[1] = attr;
    }
}

void put_cell(Screen& screen, int row, int col, uint8_t ch, uint8_t attr) {
    uint8_t* cell = screen.memory() + row * kRowBytes + col * 2;
    cell[0] = ch;
    cell[1] = attr;
}

// The median of a row: its noise floor.
double median(std::vector<double> v) {
    auto middle = v.begin() + long(v.size() / 2);
    std::nth_element(v.begin(), middle, v.end());
    return *middle;
}

}  // namespace

void TuningScreen::add_frame(const Spectrum& s) {
    const std::vector<double>& frame = s.frame_db();
    if (loudest_.size() != frame.size()) loudest_.assign(frame.size(), Spectrum::kFloorDb);
    for (size_t c = 0; c < frame.size(); ++c) loudest_[c] = std::max(loudest_[c], frame[c]);
}

void TuningScreen::next_row() {
    if (loudest_.empty()) return;
    rows_.insert(rows_.begin(), loudest_);
    if (int(rows_.size()) > kWaterfallRows) rows_.pop_back();
    loudest_.assign(loudest_.size(), Spectrum::kFloorDb);
}

void TuningScreen::draw(const Spectrum& s, const TuningStatus& status, Screen& screen) const {
    screen.scroll_up(0, kText, 0, 0, kRows - 1, kCols - 1);
    screen.set_cursor_shape(0x20, 0);
    const int columns = int(s.smoothed_db().size());
    const int mark = s.column_of(status.mark_hz), space = s.column_of(status.space_hz);
    const auto tone_column = [&](int c) { return c == mark || c == space; };

    char text[160];
    std::snprintf(text, sizeof text, " vernibox tuning   mark %.0f Hz   space %.0f Hz   ",
                  status.mark_hz, status.space_hz);
    put(screen, 0, 0, std::string(kCols, ' '), kTitle);
    put(screen, 0, 0, text + status.source, kTitle);

    // The spectrum: half a cell for every kCellDb / 2.
    const double bottom_db = kTopDb - kSpectrumRows * kCellDb;
    put(screen, kSpectrumTop - 1, 0, "dBFS", kScale);
    for (int r = 0; r < kSpectrumRows; r += 2) {
        std::snprintf(text, sizeof text, "%3.0f", kTopDb - r * kCellDb);
        put(screen, kSpectrumTop + r, 0, text, kScale);
    }
    for (int c = 0; c < columns && kLeft + c < kCols; ++c) {
        const double db = s.smoothed_db()[size_t(c)];
        const int halves =
            std::clamp(int(std::lround((db - bottom_db) / (kCellDb / 2))), 0, 2 * kSpectrumRows);
        const uint8_t attr = tone_column(c) ? kTone : kBar;
        for (int r = 0; r < kSpectrumRows; ++r) {
            const int below = (kSpectrumRows - 1 - r) * 2;
            if (halves >= below + 2)
                put_cell(screen, kSpectrumTop + r, kLeft + c, kFull, attr);
            else if (halves == below + 1)
                put_cell(screen, kSpectrumTop + r, kLeft + c, kLowerHalf, attr);
        }
    }

    // The tones' marks and the scale in kHz.
    put(screen, kMarkerRow, kLeft + mark, "M", kTone);
    put(screen, kMarkerRow, kLeft + space, "S", kTone);
    put(screen, kScaleRow, 0, "kHz", kScale);
    const double top_hz = s.column_hz(columns - 1);
    for (int half_khz = 0; half_khz * 500.0 <= top_hz + 1; ++half_khz) {
        const int c = s.column_of(half_khz * 500.0);
        if (kLeft + c >= kCols) continue;
        std::snprintf(text, sizeof text, half_khz % 2 ? "%.1f" : "%.0f", half_khz * 0.5);
        put(screen, kScaleRow, kLeft + c, text, kScale);
    }

    // The waterfall, in shades of the dB above each row's own noise: steps
    // of kShadeDb, or wider for a strong signal, so that only its tones and
    // not its keying's skirts take the darkest shades.
    for (size_t r = 0; r < rows_.size(); ++r) {
        const double noise = median(rows_[r]);
        const double loudest = *std::max_element(rows_[r].begin(), rows_[r].end());
        const double step = std::max(kShadeDb, (loudest - noise) / 4.5);
        for (int c = 0; c < int(rows_[r].size()) && kLeft + c < kCols; ++c) {
            const double above = rows_[r][size_t(c)] - noise;
            const int shade = above < kShadeDb ? 0 : std::clamp(int(above / step), 1, 4);
            put_cell(screen, kWaterfallTop + int(r), kLeft + c, kShades[shade], kShadeAttrs[shade]);
        }
    }

    // The level of the input, from kLevelBottomDb to full scale.
    put(screen, kLevelRow, 0, "Level", kText);
    const int lit = std::clamp(
        int(std::lround((s.peak_db() - kLevelBottomDb) / (-kLevelBottomDb / kLevelCells))), 0,
        kLevelCells);
    const int high = int((kLevelHighDb - kLevelBottomDb) / (-kLevelBottomDb / kLevelCells));
    for (int i = 0; i < kLevelCells; ++i)
        put_cell(screen, kLevelRow, 7 + i, i < lit ? kFull : kDot,
                 i >= lit       ? kScale
                 : s.clipping() ? kClip
                 : i >= high    ? kWarn
                                : kBar);
    if (s.peak_db() > Spectrum::kFloorDb)
        std::snprintf(text, sizeof text, "%4ld dBFS", std::lround(s.peak_db()));
    else
        std::snprintf(text, sizeof text, "  silent");
    put(screen, kLevelRow, 8 + kLevelCells, text, kText);
    if (s.clipping()) put(screen, kLevelRow, 19 + kLevelCells, " CLIPPING ", kClip);

    // The ratio's floor means no tone above the noise at all.
    char snr[16];
    if (s.snr_db() > -20)
        std::snprintf(snr, sizeof snr, "%3ld", std::lround(s.snr_db()));
    else
        std::snprintf(snr, sizeof snr, " --");
    std::snprintf(text, sizeof text, "AFC offset %+6.1f Hz    SNR %s dB    squelch %s",
                  status.offset_hz, snr, status.squelch_open ? "open" : "closed");
    put(screen, kReadingsRow, 0, text, kText);
    put(screen, kNoteRow, 0, status.note, kScale);
}

}  // namespace platform
