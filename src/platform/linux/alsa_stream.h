// Setting up an ALSA stream the way the speaker and the sound-card modem
// both want it: interleaved 16-bit samples, the channel count and rate
// nearest to those asked for, and the buffer and period times nearest to
// those asked for; and the calls the sound card's modem and the tuning
// display make on an open stream, behind an interface so that a test can
// deliver blocks late, in bursts, or not at all. AlsaPcm owns its handle.
#pragma once

#include <alsa/asoundlib.h>

#include <cstddef>
#include <cstdint>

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

// An open stream of interleaved 16-bit frames; errors are negative errno
// values, as ALSA gives them (snd_strerror names them).
class PcmStream {
  public:
    virtual ~PcmStream() = default;
    // Waits up to timeout_ms until frames can be moved: 1 when they can, 0
    // at the time-out, or an error (snd_pcm_wait).
    virtual int wait(int timeout_ms) = 0;
    // Moves up to n frames from the capture stream, or to the playback
    // stream: how many moved, or an error (-EAGAIN: none ready).
    virtual long read(int16_t* frames, size_t n) = 0;
    virtual long write(const int16_t* frames, size_t n) = 0;
    // The frames ready to move now, or an error (snd_pcm_avail_update).
    virtual long avail() = 0;
    // Into *frames, how many frames lie between the application and the
    // card (snd_pcm_delay); 0 or an error.
    virtual int delay(long* frames) = 0;
    // Prepares the stream again after error (an overrun, an underrun, a
    // suspend; snd_pcm_recover, silently): 0 or the error it could not
    // mend.
    virtual int recover(int error) = 0;
    // Starts the stream: 0 or an error.
    virtual int start() = 0;
    // Whether the stream is prepared and not yet started.
    virtual bool prepared() = 0;
    // Stops the stream, dropping the frames it holds.
    virtual void drop() = 0;
};

// An ALSA stream; the handle is closed when this is destroyed.
class AlsaPcm final : public PcmStream {
  public:
    explicit AlsaPcm(snd_pcm_t* pcm) : pcm_(pcm) {}
    ~AlsaPcm() override { snd_pcm_close(pcm_); }
    AlsaPcm(const AlsaPcm&) = delete;
    AlsaPcm& operator=(const AlsaPcm&) = delete;
    int wait(int timeout_ms) override { return snd_pcm_wait(pcm_, timeout_ms); }
    long read(int16_t* frames, size_t n) override { return snd_pcm_readi(pcm_, frames, n); }
    long write(const int16_t* frames, size_t n) override { return snd_pcm_writei(pcm_, frames, n); }
    long avail() override { return snd_pcm_avail_update(pcm_); }
    int delay(long* frames) override;
    int recover(int error) override { return snd_pcm_recover(pcm_, error, 1); }
    int start() override { return snd_pcm_start(pcm_); }
    bool prepared() override { return snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED; }
    void drop() override { snd_pcm_drop(pcm_); }

  private:
    snd_pcm_t* const pcm_;
};

}  // namespace platform
