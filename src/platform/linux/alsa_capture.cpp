// ALSA capture for the tuning display (see alsa_capture.h). The stream is
// non-blocking and read after snd_pcm_wait with a time-out, so that a card
// that stops delivering never holds the display up.
#include "platform/linux/alsa_capture.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/linux/alsa_stream.h"

namespace platform {

std::unique_ptr<AlsaCapture> AlsaCapture::open(const std::string& device, std::string* error) {
    snd_lib_error_set_handler(alsa_quiet);
    snd_pcm_t* pcm = nullptr;
    int rc = snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (rc < 0) {
        *error = "cannot open the sound device '" + device + "' for capture: " + snd_strerror(rc);
        return nullptr;
    }
    AlsaShape shape;
    shape.buffer_us = 100000;
    shape.period_us = 10000;
    rc = alsa_set_shape(pcm, &shape);
    if (rc >= 0 && shape.period > 0) rc = snd_pcm_start(pcm);
    if (rc < 0 || shape.period == 0 || shape.channels == 0) {
        snd_pcm_close(pcm);
        *error = "cannot set up the sound device '" + device +
                 "' for capture: " + (rc < 0 ? snd_strerror(rc) : "no period size");
        return nullptr;
    }
    return std::make_unique<AlsaCapture>(std::make_unique<AlsaPcm>(pcm), device, shape.rate,
                                         shape.channels, size_t(shape.period));
}

AlsaCapture::AlsaCapture(std::unique_ptr<PcmStream> stream, std::string device, unsigned rate,
                         unsigned channels, size_t period)
    : stream_(std::move(stream)),
      device_(std::move(device)),
      rate_(rate),
      channels_(channels),
      raw_(period * channels) {}

long AlsaCapture::read(float* out, size_t n, int timeout_ms, std::string* error) {
    const int ready = stream_->wait(timeout_ms);
    if (ready == 0) return 0;
    const size_t frames = std::min(n, raw_.size() / channels_);
    const long got = ready < 0 ? ready : stream_->read(raw_.data(), frames);
    // A signal that interrupted the wait is for the caller to look at.
    if (got == -EAGAIN || got == -EINTR) return 0;
    if (got < 0) {
        // An overrun or a suspend loses samples, which the display can spare.
        if (stream_->recover(int(got)) >= 0 && (!stream_->prepared() || stream_->start() >= 0))
            return 0;
        *error = "the sound device '" + device_ + "' stopped (" + snd_strerror(int(got)) + ")";
        return -1;
    }
    for (long i = 0; i < got; ++i) out[i] = float(raw_[size_t(i) * channels_]) / 32768.0f;
    return long(got);
}

}  // namespace platform
