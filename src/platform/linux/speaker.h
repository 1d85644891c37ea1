// The sound behind the speaker tone: the PC speaker through the input event
// device that plays tones, else a tone generated on the sound card, else
// nothing. Each back end owns its device (a descriptor, or the sound stream
// and the thread that keeps it fed) and the tone it plays now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class Speaker {
  public:
    virtual ~Speaker() = default;
    // Sounds hz from now on, or stops.
    virtual void tone(unsigned hz) = 0;
    virtual void off() = 0;
    // Stops at once; safe to call from a signal handler.
    virtual void silence() noexcept = 0;
};

// No sound: every call does nothing.
class NullSpeaker : public Speaker {
  public:
    void tone(unsigned) override {}
    void off() override {}
    void silence() noexcept override {}
};

// The kernel's PC speaker: each change of tone is one event written to the
// device, so the tone follows the transmitter with no delay of its own.
class PcSpeaker : public Speaker {
  public:
    // Takes over fd, an event device that accepts tones (any writable file
    // in tests).
    explicit PcSpeaker(int fd) : fd_(fd) {}
    // Switches the tone off and closes the device.
    ~PcSpeaker() override;
    PcSpeaker(const PcSpeaker&) = delete;
    PcSpeaker& operator=(const PcSpeaker&) = delete;

    // The speaker among the input devices under input_dir (/dev/input on a
    // real machine): a by-path entry that udev named for a speaker, else the
    // first event device that reports the tone capability and can be opened
    // for writing. Null with a one-line message when there is none.
    static std::unique_ptr<PcSpeaker> open(const std::string& input_dir, std::string* error);

    // One tone event each (0 for off); a failed write is ignored.
    void tone(unsigned hz) override { send(hz); }
    void off() override { send(0); }
    void silence() noexcept override { send(0); }

  private:
    void send(unsigned hz) noexcept;

    int fd_;
};

// Where the speakers are looked for; tests point them at places that hold
// no real device.
struct SpeakerPlaces {
    std::string input_dir = "/dev/input";
    std::string sound_device = "default";
};

// Whether choice is one of auto, pcspkr, alsa or none.
bool is_speaker_choice(const std::string& choice);

// auto takes the PC speaker, else the sound card, else silence, and never
// fails; any other choice gives null with a one-line message when its device
// cannot be opened.
std::unique_ptr<Speaker> open_speaker(const std::string& choice, std::string* error,
                                      const SpeakerPlaces& places = {});

}  // namespace platform
