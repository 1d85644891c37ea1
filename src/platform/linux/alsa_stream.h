// Setting up an ALSA stream the way the speaker and the sound-card modem
// both want it: interleaved 16-bit samples, the channel count and rate
// nearest to those asked for, and the buffer and period times nearest to
// those asked for. Owns nothing.
#pragma once

#include <alsa/asoundlib.h>

namespace platform {

// What is asked of a stream, and what the device then took.
struct AlsaShape {
    unsigned rate = 48000;  // frames a second
    unsigned channels = 1;
    unsigned buffer_us = 40000;
    unsigned period_us = 5000;
    snd_pcm_uframes_t period = 0;  // frames, as the device has set it
    snd_pcm_uframes_t buffer = 0;
};

// Sets the hardware parameters; rate, channels, period and buffer become
// what the device took. 0 or the first error.
int alsa_set_shape(snd_pcm_t* pcm, AlsaShape* shape);

// An error handler that says nothing: ALSA's own messages would land on the
// station's screen, and each caller reports a failure in one line.
void alsa_quiet(const char* file, int line, const char* function, int error, const char* format,
                ...);

}  // namespace platform
