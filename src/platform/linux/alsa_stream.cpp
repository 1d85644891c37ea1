// ALSA stream set-up shared by the speaker and the sound-card modem, and
// the ALSA stream behind PcmStream.
#include "platform/linux/alsa_stream.h"

namespace platform {

// Each request narrows the configuration space that snd_pcm_hw_params_any filled, so the buffer
// time, set first, limits which period times remain. The near calls write the device's choice back
// into *s, so a failure part-way can leave some fields already changed.
int alsa_set_shape(snd_pcm_t* pcm, AlsaShape* s) {
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    int rc;
    if ((rc = snd_pcm_hw_params_any(pcm, hw)) < 0 ||
        (rc = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
        (rc = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16)) < 0 ||
        (rc = snd_pcm_hw_params_set_channels_near(pcm, hw, &s->channels)) < 0 ||
        (rc = snd_pcm_hw_params_set_rate_near(pcm, hw, &s->rate, nullptr)) < 0 ||
        (rc = snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &s->buffer_us, nullptr)) < 0 ||
        (rc = snd_pcm_hw_params_set_period_time_near(pcm, hw, &s->period_us, nullptr)) < 0 ||
        (rc = snd_pcm_hw_params(pcm, hw)) < 0 ||
        (rc = snd_pcm_hw_params_get_period_size(hw, &s->period, nullptr)) < 0 ||
        (rc = snd_pcm_hw_params_get_buffer_size(hw, &s->buffer)) < 0)
        return rc;
    return 0;
}

// The parameters and the ellipsis are there to match the handler type that
// snd_lib_error_set_handler takes.
void alsa_quiet(const char*, int, const char*, int, const char*, ...) {}

int AlsaPcm::delay(long* frames) {
    // Starts at 0 so that *frames gets a defined value even when snd_pcm_delay fails without
    // setting it.
    snd_pcm_sframes_t d = 0;
    const int rc = snd_pcm_delay(pcm_, &d);
    *frames = long(d);
    return rc;
}

}  // namespace platform
