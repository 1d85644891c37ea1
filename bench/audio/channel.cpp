// The radio path of the bench: Rayleigh gains, dips, noise and the writing
// of the result as a recording.
#include "audio/channel.h"

#include "modem/wav_file.h"

namespace bench {

RayleighGain::RayleighGain(double doppler_hz, std::mt19937_64& random) {
    std::uniform_real_distribution<double> turn(0, 2 * M_PI);
    const double offset = turn(random);
    for (int k = 0; k < kRays; ++k) {
        // The offset is below one full turn, so after the division it turns the evenly spaced rays
        // by less than one spacing. The cosine keeps each shift within plus or minus doppler_hz.
        frequency_[k] = doppler_hz * std::cos((2 * M_PI * k + offset) / kRays);
        phase_[k] = turn(random);
    }
}

std::complex<double> RayleighGain::at(double t) const {
    std::complex<double> g = 0;
    for (int k = 0; k < kRays; ++k) g += std::polar(1.0, 2 * M_PI * frequency_[k] * t + phase_[k]);
    // Sixteen unit rays with independent phases have a mean power of 16; dividing by 4 brings it
    // to 1.
    return g / std::sqrt(double(kRays));
}

// Both gains draw from random_ as they are built, so it must be declared before them. The noise
// continues the same sequence, and reordering these members would change every recording made from
// a seed.
Channel::Channel(const ChannelSpec& spec, double sample_rate)
    : spec_(spec),
      rate_(sample_rate),
      random_(spec.seed),
      mark_gain_(spec.doppler_hz, random_),
      space_gain_(spec.doppler_hz, random_) {
    // The real signal of unit analytic amplitude has power 0.5; the noise's
    // power in 3 kHz is sigma^2 * 3000 / (rate / 2).
    sigma_ = std::isinf(spec.snr_db)
                 ? 0
                 : std::sqrt(0.5 / std::pow(10.0, spec.snr_db / 10) * (rate_ / 2) / 3000);
    // At 0 dB and 48 kHz sigma^2 is 0.5 * 24000 / 3000 = 4, so the scale is 0.1 / sqrt(4.5), about
    // 0.047.
    scale_ = 0.1 / std::sqrt(0.5 + sigma_ * sigma_);
}

void Channel::process(const std::complex<float>* tone, const uint8_t* mark, size_t n, float* out) {
    const double dip = std::pow(10.0, -spec_.dip_db / 20);
    // The fading changes slowly against the audio: it is worked out every
    // kStep samples and interpolated between.
    constexpr int kStep = 16;
    std::complex<double> mark_a = 0, mark_b = 0, space_a = 0, space_b = 0;
    for (size_t i = 0; i < n; ++i, ++sample_) {
        double s = 0;
        if (tone) {
            std::complex<double> g = 1;
            if (spec_.fading != Fading::kNone) {
                const int64_t phase = sample_ % kStep;
                // The end points are locals and do not outlive a call, so a call that starts
                // inside a step works them out again. They are taken at the step's own bounds, so
                // the division into blocks does not alter the gain.
                if (phase == 0 || i == 0) {
                    const double t0 = double(sample_ - phase) / rate_, t1 = t0 + kStep / rate_;
                    mark_a = mark_gain_.at(t0), mark_b = mark_gain_.at(t1);
                    if (spec_.fading == Fading::kSelective)
                        space_a = space_gain_.at(t0), space_b = space_gain_.at(t1);
                }
                const double w = double(phase) / kStep;
                const bool use_space = spec_.fading == Fading::kSelective && !mark[i];
                g = use_space ? space_a + (space_b - space_a) * w : mark_a + (mark_b - mark_a) * w;
            }
            // The gain is complex and turns the phase as well as the level, so it has to be
            // applied before the real part is taken.
            s = (g * std::complex<double>(tone[i])).real();
            if (spec_.dip_db != 0) {
                // Dips are timed from the channel's first sample, quiet lead included. With the
                // defaults they cover seconds 9 to 10, 19 to 20 and so on.
                const double t = std::fmod(double(sample_) / rate_, spec_.dip_every_s);
                if (t >= spec_.dip_every_s - spec_.dip_length_s) s *= dip;
            }
        }
        // The noise is added after fading and dip, so these lower the signal against a steady
        // noise floor.
        out[i] = float(scale_ * (s + (sigma_ > 0 ? sigma_ * noise_(random_) : 0)));
    }
}

namespace {

constexpr size_t kBlock = 4096;

// Writes seconds of the channel's noise alone to writer.
void write_quiet(Channel& channel, double seconds, double sample_rate,
                 platform::WavWriter& writer) {
    float audio[kBlock];
    // A part of a sample is cut off, and a length of zero or less writes nothing.
    for (int64_t left = int64_t(seconds * sample_rate); left > 0;) {
        const size_t n = size_t(std::min<int64_t>(left, int64_t(kBlock)));
        channel.process(nullptr, nullptr, n, audio);
        writer.write(audio, n);
        left -= int64_t(n);
    }
}

}  // namespace

bool write_through_channel(AfskSource& source, const ChannelSpec& spec, const std::string& wav,
                           std::string* error) {
    platform::WavWriter writer;
    if (!writer.open(wav, source.sample_rate(), error)) return false;
    // One channel serves the lead, the signal and the tail, so that noise, fading and dip times
    // run on across the joins.
    Channel channel(spec, source.sample_rate());
    std::vector<std::complex<float>> tone(kBlock);
    std::vector<uint8_t> mark(kBlock);
    std::vector<float> audio(kBlock);
    write_quiet(channel, spec.quiet_before_s, source.sample_rate(), writer);
    // Rendering uses the source up: it goes on from where the source stands and ends when no
    // samples are left. The last block may be shorter than kBlock.
    for (size_t n; (n = source.render(tone.data(), mark.data(), kBlock)) > 0;) {
        channel.process(tone.data(), mark.data(), n, audio.data());
        writer.write(audio.data(), n);
    }
    write_quiet(channel, spec.quiet_after_s, source.sample_rate(), writer);
    return writer.close(error);
}

bool write_noise(const ChannelSpec& spec, double seconds, double sample_rate,
                 const std::string& wav, std::string* error) {
    platform::WavWriter writer;
    if (!writer.open(wav, sample_rate, error)) return false;
    // The scale still allows for the absent signal: at 0 dB the noise comes out at about 0.094
    // RMS, not 0.1. With snr_db at INFINITY the file is silent.
    Channel channel(spec, sample_rate);
    write_quiet(channel, seconds, sample_rate, writer);
    return writer.close(error);
}

}  // namespace bench
