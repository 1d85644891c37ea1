// What the tuning display measures of the receiver's audio: the power of
// 0 to 3 kHz in evenly spaced columns, the level of the input and whether
// it clips, and the signal-to-noise ratio of the RTTY tones. A bank of
// Goertzel filters, one at each column's frequency and one at each tone,
// runs over Hann-windowed frames about as long as the columns are narrow,
// so that a tone anywhere in a column shows in it. Owns the window, the
// filters' state, the column powers of the last frame and their smoothed
// values, the level of the last frame and the clip hold.
#pragma once

#include <cstddef>
#include <vector>

namespace platform {

// What to measure.
struct SpectrumParams {
    double sample_rate = 48000;  // 4 to 400 kHz; anything else is taken as 48 kHz
    int columns = 76;            // column c lies at c * top_hz / (columns - 1)
    double top_hz = 3000;
    double mark_hz = 2125;
    double space_hz = 2295;
};

class Spectrum {
  public:
    // Nothing measured yet: every power at the floor, no clipping.
    explicit Spectrum(const SpectrumParams& p);

    // Consumes n samples (nominally -1..1; any value, silence and clipping
    // included). Returns true when at least one frame was completed, after
    // which the measurements below describe the newest frame.
    bool process(const float* in, size_t n);
    // The tones' filters listen offset_hz from the nominal tones (where the
    // AFC has found the caller) from the next frame on.
    void set_offset(double offset_hz) { offset_hz_ = offset_hz; }

    // The columns' power in the last frame, in dB against a full-scale sine
    // (a sine of amplitude A in a column shows 20 log10 A), never below
    // kFloorDb.
    const std::vector<double>& frame_db() const { return frame_db_; }
    // The same smoothed over about the last half second.
    const std::vector<double>& smoothed_db() const { return smoothed_db_; }
    // The frequency of column c, and the column nearest to hz (held within
    // the columns).
    double column_hz(int c) const { return c * step_hz_; }
    int column_of(double hz) const;

    // The largest sample of the last frame, in dB against full scale (never
    // below kFloorDb).
    double peak_db() const { return peak_db_; }
    // A sample reached full scale within about the last second.
    bool clipping() const { return clip_hold_ > 0; }
    // The tones' power (found at the offset set) against the noise in a
    // column of the same width (the median column away from the tones), in
    // dB, smoothed over about a second; within -20 to 99.
    double snr_db() const { return snr_db_; }
    // Samples in one frame.
    int frame_samples() const { return int(window_.size()); }

    static constexpr double kFloorDb = -120;

  private:
    // One frequency's filter: its coefficient and its two last states.
    struct Goertzel {
        double coeff = 0;
        double s1 = 0, s2 = 0;
        void tune(double hz, double rate);
        // The power at the frame's end, the state emptied for the next.
        double finish();
    };

    // The frame is complete: turns the filters into the measurements.
    void end_frame();

    double rate_;
    double step_hz_;                   // between columns
    SpectrumParams params_;            // the tones
    std::vector<double> window_;       // the Hann window, one frame long
    double gain_;                      // turns a filter's power into a sine's squared amplitude
    std::vector<Goertzel> columns_;    // one per column
    Goertzel mark_, space_;            // at the tones moved by the offset
    int pos_ = 0;                      // samples of this frame taken
    double offset_hz_ = 0;             // the tones' offset for the next frame
    double frame_peak_ = 0;            // the largest |sample| of this frame so far
    std::vector<double> frame_db_;     // the last frame's columns
    std::vector<double> smoothed_;     // the columns' power, smoothed
    std::vector<double> smoothed_db_;  // the same in dB
    std::vector<double> scratch_;      // room to find the noise's median
    double tones_ = 0;                 // the tones' power, smoothed
    double noise_ = 0;                 // the median column's power, smoothed
    bool started_ = false;             // a frame has been measured
    double peak_db_ = kFloorDb;
    int clip_hold_ = 0;  // frames that will still show clipping
    int hold_frames_;    // frames in about a second
    double snr_db_ = -20;
};

}  // namespace platform
