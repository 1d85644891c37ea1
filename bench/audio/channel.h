// The radio path between the bench's sender and the receivers: fading
// (flat Rayleigh, or the mark and space tones fading independently),
// periodic level dips and white Gaussian noise of a known density, turned
// into audio at a fixed level. A channel owns its fading generators, the
// noise generator and the time it has reached.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "audio/afsk_source.h"

namespace bench {

enum class Fading {
    kNone,
    kFlat,       // one Rayleigh gain on both tones
    kSelective,  // mark and space each under a Rayleigh gain of its own
};

// A condition of the path. SNR is the mean power of the signal (before any
// dip) over the power of the noise in 3 kHz of bandwidth.
struct ChannelSpec {
    double snr_db = INFINITY;  // INFINITY: no noise
    Fading fading = Fading::kNone;
    double doppler_hz = 0.5;  // the fading's maximum Doppler frequency
    double dip_db = 0;        // 0: no dips
    double dip_every_s = 10;  // a dip starts at dip_every_s - dip_length_s, and every dip_every_s
    double dip_length_s = 1;
    double quiet_before_s = 1;  // noise alone before the signal
    double quiet_after_s = 1;   // and after it
    uint64_t seed = 1;
};

// A Rayleigh fading gain of mean power 1: a sum of sinusoids, each a ray
// arriving from its own angle (spread evenly, at a random turn) with a
// random phase, so that its spectrum is the classical one up to the
// Doppler frequency.
class RayleighGain {
  public:
    RayleighGain(double doppler_hz, std::mt19937_64& random);
    // The gain t seconds from the start.
    std::complex<double> at(double t) const;

  private:
    static constexpr int kRays = 16;
    double frequency_[kRays];  // each ray's Doppler shift in Hz
    double phase_[kRays];      // each ray's phase at t = 0, radians
};

class Channel {
  public:
    // For audio at sample_rate.
    Channel(const ChannelSpec& spec, double sample_rate);
    // n samples of audio from n of the signal (tone: its analytic form, mark:
    // 1 where the mark tone is sent); with tone null, noise alone. The
    // audio's level is fixed by the SNR: 0.1 RMS for signal and noise together.
    void process(const std::complex<float>* tone, const uint8_t* mark, size_t n, float* out);

  private:
    ChannelSpec spec_;
    double rate_;
    std::mt19937_64 random_;
    std::normal_distribution<double> noise_{0, 1};
    RayleighGain mark_gain_;
    RayleighGain space_gain_;  // used with selective fading only
    double sigma_;             // noise's standard deviation a sample, signal of power 0.5
    double scale_;             // to the output level
    int64_t sample_ = 0;       // samples processed so far
};

// Sends source through a channel of spec into a 16-bit WAV file at the
// source's rate: quiet_before_s of noise, the signal, quiet_after_s of noise.
// False with a line in *error when the file cannot be written.
bool write_through_channel(AfskSource& source, const ChannelSpec& spec, const std::string& wav,
                           std::string* error);

// Writes seconds of a channel of spec with no signal (its noise alone, as
// loud as with the signal) into a 16-bit WAV file at sample_rate. False with
// a line in *error when the file cannot be written.
bool write_noise(const ChannelSpec& spec, double seconds, double sample_rate,
                 const std::string& wav, std::string* error);

}  // namespace bench
