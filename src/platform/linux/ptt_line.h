// Push-to-talk through a serial device's RTS and/or DTR, for a station
// whose modem is the sound card: the line (or both) is asserted while the
// transmitter must be on, or the other way round for interfaces that key on
// a low line. Owns the device's descriptor, the settings found at open and
// which lines key the radio.
#pragma once

#include <termios.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/linux/serial_port.h"

namespace platform {

// What keys the transmitter of a sound-card station: a serial line or a rig.
class Ptt {
  public:
    virtual ~Ptt() = default;
    // Keys or unkeys the transmitter; from any thread.
    virtual void set(bool keyed) = 0;
    // Whether the transmitter was last keyed (by set; release unkeys).
    virtual bool keyed() const = 0;
    // Unkeys; safe in a signal handler.
    virtual void release() noexcept = 0;
};

class PttLine final : public Ptt {
  public:
    // DEVICE[:rts|dtr|both][:invert]; rts when no line is named. False with a
    // message for anything else.
    static bool parse(const std::string& text, std::string* device, int* lines, bool* invert,
                      std::string* error);

    // Opens the device and unkeys it at once. Null with one line such as
    // "cannot open /dev/ttyUSB0: No such file or directory".
    static std::unique_ptr<PttLine> open(const std::string& option, SerialSys& sys,
                                         std::string* error);
    PttLine(const PttLine&) = delete;
    PttLine& operator=(const PttLine&) = delete;
    // Unkeys, puts the settings back and closes.
    ~PttLine() override;

    void set(bool keyed) override;
    bool keyed() const override { return keyed_.load(std::memory_order_relaxed); }
    // Unkeys with one ioctl.
    void release() noexcept override;
    const std::string& device() const { return device_; }  // its path, as given

  private:
    PttLine(SerialSys& sys, std::string device, int fd, int lines, bool invert, termios saved)
        : sys_(sys),
          device_(std::move(device)),
          fd_(fd),
          lines_(lines),
          invert_(invert),
          saved_(saved) {}

    SerialSys& sys_;
    const std::string device_;
    const int fd_;
    const int lines_;  // TIOCM_RTS and/or TIOCM_DTR
    const bool invert_;
    const termios saved_;
    std::mutex m_;
    std::atomic<bool> keyed_{false};
};

}  // namespace platform
