// The real back end of the serial port group: the modem lines of Linux
// serial devices. RTS and DTR are set with TIOCMSET; CTS is sampled by a
// thread per open device, because USB adapters answer TIOCMGET slowly, into
// a time-stamped history of its changes that a status read and level_at
// answer from. Owns the device paths, the open descriptors with their saved
// settings and last control bits, and the sampler threads.
#pragma once

#include <termios.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/linux/level_history.h"
#include "platform/port.h"
#include "platform/timing.h"

namespace platform {

// The system calls of the back end, so that the tests can stand in for a
// device. Each returns what the Linux call returns: -1 with errno on failure.
struct SerialSys {
    virtual ~SerialSys() = default;
    virtual int open(const char* path, int flags) = 0;
    virtual int close(int fd) = 0;
    virtual int tcgetattr(int fd, termios* settings) = 0;
    virtual int tcsetattr(int fd, const termios* settings) = 0;  // TCSANOW
    virtual int tiocmget(int fd, int* bits) = 0;
    virtual int tiocmset(int fd, int bits) = 0;
    // Called from signal handlers: must stay a bare ioctl.
    virtual int tiocmbic(int fd, int bits) noexcept = 0;
    virtual int tiocmbis(int fd, int bits) noexcept = 0;
    // Blocks until a line of mask changes; fails with EINTR when woken.
    virtual int tiocmiwait(int fd, int mask) = 0;
    virtual int64_t now_ns() = 0;  // CLOCK_MONOTONIC
    // May end early when the calling sampler is woken.
    virtual void sleep_ns(int64_t ns) = 0;
    // Runs first in every sampler thread: makes it wakeable.
    virtual void sampler_started() = 0;
    // Makes a sampler's blocked tiocmiwait or sleep_ns return soon. A wake
    // that comes while the sampler is between calls may be lost.
    virtual void wake(std::thread::native_handle_type sampler) = 0;
};

// The system calls themselves. The wake is SIGURG sent to the thread: its
// default action is to ignore it, so a stray one harms nothing.
SerialSys& linux_serial_sys();

class SerialPort final : public Port, public InputHistory {
  public:
    // paths[n] is the device of COM n+1; an empty path means /dev/ttyS<n>.
    SerialPort(const std::array<std::string, 4>& paths, SerialSys& sys);
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
    // Releases the lines, stops the samplers, restores the devices'
    // settings and closes them.
    ~SerialPort() override;

    // Opens port com (0..3) now if it is not open: both keying lines off,
    // 1200 baud 8N1 raw, no flow control, and its sampler started. On
    // failure returns false with one line such as "cannot open /dev/ttyS0:
    // Permission denied". A read or write of a port not yet open tries this
    // once; after a failure there, writes do nothing and status reads give
    // 0 until open_port succeeds.
    bool open_port(int com, std::string* error);

    // Opens the port if it is not open, and ends the program with status 2
    // and that line, after the port's name, when it cannot be; then sets the
    // device's speed, word length, stop bits and parity from the BIOS
    // parameters and sets the keying lines again (a failure there is
    // ignored).
    void bios_init(int com, uint8_t parameters) override;
    // A modem control value sets the device's DTR and RTS (other control
    // bits are kept); other addresses are ignored.
    void write(uint16_t address, uint8_t value) override;
    // kCts while CTS is asserted (mark), else 0; the other status bits read
    // 0. An address of no status register reads 0xFF. A read or write after
    // the device has gone away (EIO, ENODEV, ENXIO) ends the program with
    // status 2 and a message.
    uint8_t read(uint16_t address) override;
    // As read, with CTS as it was at monotonic moment t_ns (t_ns < 0: now).
    uint8_t read_at(uint16_t address, int64_t t_ns) override;
    // CTS of every open device, as its sampler noted it; history is this.
    InputHistory* history() override { return this; }
    int64_t next_change(int64_t t_ns) override;
    void wait_change(int64_t t_ns, int64_t until_ns) override;
    int64_t settle_ns() override;
    bool keeps(int64_t t_ns) override;
    // TIOCMBIC of DTR and RTS on every open device: one ioctl each, and it
    // leaves OUT2 alone, which gates the interrupt of PC UARTs.
    void release_all() noexcept override;

    // The CTS level (1 = mark) of port com at monotonic moment t, from the
    // last LevelHistory::kSize changes; 0 for a port that is not open. Like
    // every operation but release_all, for the station's thread only.
    int level_at(int com, int64_t t_ns) const;

  private:
    struct Device;

    Device* device_for(int com);
    std::unique_ptr<Device> open_device(int com, std::string* error);
    bool apply_settings(Device& d, uint8_t parameters, std::string* error);
    void close_device(Device& d);
    void sample(Device& d);
    // Ends the program with a message once the device has gone away: the
    // station cannot go on without its line, and a supervisor that starts it
    // again is better served by a clear end than by a deaf station.
    void check_present(const Device& d);

    SerialSys& sys_;
    std::array<std::string, 4> paths_;
    std::array<std::unique_ptr<Device>, 4> devices_;
    std::array<bool, 4> failed_{};  // a try on first use failed
    // The descriptors that release_all reaches, also from a signal handler.
    std::array<std::atomic<int>, 4> fds_;
    // Bumped by the samplers at each change of CTS, for wait_change.
    alignas(4) uint32_t changes_ = 0;
    alignas(4) uint32_t change_sleepers_ = 0;
};

}  // namespace platform
