// The Linux serial devices behind the PC's four ports. Two things shape this
// file. The kernel raises DTR and RTS on every open, and a transmitter
// keyed by them must not stay keyed: the first call on a new descriptor
// drops both, HUPCL stays set so that the kernel drops them again when a
// crash closes the descriptor, and release_all reaches every descriptor from
// a signal handler. And CTS carries the received signal at up to 100 changes
// a second, while a TIOCMGET on a USB adapter costs a millisecond or more:
// a sampler thread per device sleeps in TIOCMIWAIT where the driver has it
// (polling TIOCMGET where it has not) and notes every change in the
// device's LevelHistory, so that a status read costs no system call.
#include "platform/linux/serial_port.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>

#include "platform/machine.h"

namespace platform {

namespace {

constexpr int64_t kNsPerMs = 1'000'000;
constexpr int64_t kNsPerS = 1'000'000'000;

constexpr int kKeying = TIOCM_DTR | TIOCM_RTS;
// Output bits that TIOCMSET sets besides DTR and RTS, as the kernel numbers
// them; glibc's headers leave them out. OUT2 gates the interrupt of PC
// UARTs: clearing it would silence the port.
constexpr int kOut1 = 0x2000, kOut2 = 0x4000, kLoop = 0x8000;
constexpr int kOutputs = kKeying | kOut1 | kOut2 | kLoop;

// The state the port is set to when it is opened: 1200 baud, 8N1.
constexpr uint8_t kOpenParameters = 0x83;

// A poll meets a CTS change within a fifth of a millisecond, well inside the
// shortest element of a frame (10 ms), at a few percent of a core. A device
// that fails to answer (an adapter pulled out) is asked less often.
constexpr int64_t kPollNs = kNsPerMs / 5;
// A change is in the history this long after it came, unless the sampler
// is kept from the processor longer: the driver's wake or a poll, and the
// sampler's turn.
constexpr int64_t kSettleNs = 3 * kNsPerMs;
constexpr int64_t kFailedPollNs = 10 * kNsPerMs;
// A change of CTS that falls between a wake and the next TIOCMIWAIT never
// wakes the sampler. When a status read finds the level unconfirmed for this
// long, the sampler is woken to read it again; after a few such re-reads have
// found a change the wait missed, the driver's waits are not trusted and the
// sampler polls.
constexpr int64_t kRefreshNs = 50 * kNsPerMs;
constexpr int kMissesBeforePolling = 3;
// How often the wake is repeated while a sampler is being stopped: a wake
// that comes between two of its calls is lost.
constexpr int64_t kStopRetryNs = kNsPerMs / 10;

constexpr int kWakeSignal = SIGURG;

static_assert(std::atomic<int>::is_always_lock_free, "release_all runs in signal handlers");

constexpr speed_t kSpeeds[8] = {B110, B150, B300, B600, B1200, B2400, B4800, B9600};
constexpr tcflag_t kSizes[4] = {CS5, CS6, CS7, CS8};

void on_wake(int) {}

class LinuxSerialSys final : public SerialSys {
  public:
    int open(const char* path, int flags) override { return ::open(path, flags); }
    int close(int fd) override { return ::close(fd); }
    int tcgetattr(int fd, termios* settings) override { return ::tcgetattr(fd, settings); }
    int tcsetattr(int fd, const termios* settings) override {
        return ::tcsetattr(fd, TCSANOW, settings);
    }
    int tiocmget(int fd, int* bits) override { return ::ioctl(fd, TIOCMGET, bits); }
    int tiocmset(int fd, int bits) override { return ::ioctl(fd, TIOCMSET, &bits); }
    int tiocmbic(int fd, int bits) noexcept override { return ::ioctl(fd, TIOCMBIC, &bits); }
    int tiocmbis(int fd, int bits) noexcept override { return ::ioctl(fd, TIOCMBIS, &bits); }
    int tiocmiwait(int fd, int mask) override {
        return ::ioctl(fd, TIOCMIWAIT, static_cast<unsigned long>(mask));
    }
    int64_t now_ns() override {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return int64_t{ts.tv_sec} * kNsPerS + ts.tv_nsec;
    }
    void sleep_ns(int64_t ns) override {
        const timespec ts{static_cast<time_t>(ns / kNsPerS), static_cast<long>(ns % kNsPerS)};
        clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, nullptr);  // a wake ends it with EINTR
    }
    void sampler_started() override {
        static std::once_flag installed;
        std::call_once(installed, [] {
            struct sigaction sa;
            std::memset(&sa, 0, sizeof sa);
            sa.sa_handler = on_wake;
            sigemptyset(&sa.sa_mask);
            // No SA_RESTART: the wake must end a blocked TIOCMIWAIT.
            sigaction(kWakeSignal, &sa, nullptr);
        });
        // The process's signals belong to the station's thread; faults stay
        // open so that a crash here still releases the lines.
        sigset_t blocked;
        sigfillset(&blocked);
        for (int sig : {kWakeSignal, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
            sigdelset(&blocked, sig);
        pthread_sigmask(SIG_SETMASK, &blocked, nullptr);
    }
    void wake(std::thread::native_handle_type sampler) override {
        pthread_kill(sampler, kWakeSignal);
    }
};

// The errors of a device that has gone away rather than refused a request.
bool device_gone(int error) {
    return error == EIO || error == ENODEV || error == ENXIO;
}

std::string modem_error(const std::string& path, int error) {
    if (error == ENOTTY || error == EINVAL) return path + " does not support modem control lines";
    return "cannot use " + path + ": " + std::strerror(error);
}

}  // namespace

SerialSys& linux_serial_sys() {
    static LinuxSerialSys sys;
    return sys;
}

struct SerialPort::Device {
    int com = 0;
    int fd = -1;
    termios saved{};  // the settings found at open, put back at close
    int control = 0;  // the output bits as last set
    std::thread sampler;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::atomic<bool> waiting{true};       // the sampler relies on TIOCMIWAIT
    std::atomic<int64_t> confirmed_ns{0};  // when the sampler last read CTS
    int64_t woken_ns = 0;                  // when a status read last woke it
    LevelHistory cts;
    // Set once the device has answered with an error that means it is no
    // longer there (a USB adapter pulled out).
    std::atomic<int> lost_errno{0};
};

SerialPort::SerialPort(const std::array<std::string, 4>& paths, SerialSys& sys) : sys_(sys) {
    for (int i = 0; i < 4; ++i) {
        paths_[i] = paths[i].empty() ? "/dev/ttyS" + std::to_string(i) : paths[i];
        fds_[i].store(-1);
    }
}

SerialPort::~SerialPort() {
    release_all();
    for (auto& d : devices_)
        if (d) close_device(*d);
}

bool SerialPort::open_port(int com, std::string* error) {
    if (com < 0 || com > 3) {
        *error = "there is no COM" + std::to_string(com + 1);
        return false;
    }
    if (!devices_[com]) devices_[com] = open_device(com, error);
    failed_[com] = !devices_[com];
    return devices_[com] != nullptr;
}

SerialPort::Device* SerialPort::device_for(int com) {
    if (!devices_[com] && !failed_[com]) {
        std::string ignored;
        open_port(com, &ignored);
    }
    return devices_[com].get();
}

std::unique_ptr<SerialPort::Device> SerialPort::open_device(int com, std::string* error) {
    const std::string& path = paths_[com];
    const int fd = sys_.open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    // The open has raised DTR and RTS: from here a signal handler drops them.
    fds_[com].store(fd);
    auto d = std::make_unique<Device>();
    d->com = com;
    d->fd = fd;
    bool settings_changed = false;
    auto fail = [&](std::string message) {
        *error = std::move(message);
        if (settings_changed) {
            termios restored = d->saved;
            restored.c_cflag |= HUPCL;
            sys_.tcsetattr(fd, &restored);
            sys_.tiocmbic(fd, kKeying);
        }
        fds_[com].store(-1);
        sys_.close(fd);
        return nullptr;
    };
    int bits = 0;
    if (sys_.tiocmbic(fd, kKeying) != 0 || sys_.tiocmget(fd, &bits) != 0)
        return fail(modem_error(path, errno));
    d->control = bits & kOutputs;
    if (sys_.tcgetattr(fd, &d->saved) != 0)
        return fail("cannot use " + path + ": " + std::strerror(errno));
    settings_changed = true;
    if (!apply_settings(*d, kOpenParameters, error)) return fail(*error);

    const int64_t now = sys_.now_ns();
    d->cts.note(now, (bits & TIOCM_CTS) ? 1 : 0);
    d->confirmed_ns.store(now);
    d->woken_ns = now;
    try {
        d->sampler = std::thread(&SerialPort::sample, this, std::ref(*d));
    } catch (const std::system_error& e) {
        return fail("cannot watch " + path + ": " + e.what());
    }
    return d;
}

bool SerialPort::apply_settings(Device& d, uint8_t parameters, std::string* error) {
    termios t = d.saved;
    cfmakeraw(&t);
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // Without CRTSCTS off the kernel would drive RTS itself; without CLOCAL
    // it would wait for a carrier that a demodulator never gives.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= kSizes[parameters & 3] | CREAD | CLOCAL | HUPCL;
    if (parameters & 0x04) t.c_cflag |= CSTOPB;
    switch ((parameters >> 3) & 3) {
        case 1:
            t.c_cflag |= PARENB | PARODD;
            break;
        case 3:
            t.c_cflag |= PARENB;
            break;
    }
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, kSpeeds[parameters >> 5]);
    cfsetospeed(&t, kSpeeds[parameters >> 5]);
    if (sys_.tcsetattr(d.fd, &t) != 0) {
        *error = "cannot set up " + paths_[d.com] + ": " + std::strerror(errno);
        return false;
    }
    // Leaving speed 0 raises DTR and RTS in the kernel: set the lines again.
    if (sys_.tiocmset(d.fd, d.control) != 0) {
        *error = modem_error(paths_[d.com], errno);
        return false;
    }
    return true;
}

void SerialPort::close_device(Device& d) {
    if (d.sampler.joinable()) {
        d.stop.store(true, std::memory_order_release);
        while (!d.done.load(std::memory_order_acquire)) {
            sys_.wake(d.sampler.native_handle());
            sys_.sleep_ns(kStopRetryNs);
        }
        d.sampler.join();
    }
    // HUPCL stays set whatever it was, so that the close drops the lines.
    termios restored = d.saved;
    restored.c_cflag |= HUPCL;
    sys_.tcsetattr(d.fd, &restored);
    sys_.tiocmbic(d.fd, kKeying);
    fds_[d.com].store(-1);
    sys_.close(d.fd);
}

void SerialPort::sample(Device& d) {
    sys_.sampler_started();
    int misses = 0;
    // Reads CTS and notes its level as of the moment the sampler learnt of
    // it: the driver's wake, or else the end of the read. A failed read
    // counts as no signal.
    constexpr int64_t kWhenRead = -1;
    auto take = [&](int64_t wake_ns) {
        int bits = 0;
        const bool ok = sys_.tiocmget(d.fd, &bits) == 0;
        if (!ok && device_gone(errno)) d.lost_errno.store(errno, std::memory_order_relaxed);
        const int64_t read_ns = sys_.now_ns();
        if (d.cts.note(wake_ns == kWhenRead ? read_ns : wake_ns, ok && (bits & TIOCM_CTS) ? 1 : 0))
            ChangeSignal(&changes_, &change_sleepers_, false).bump();
        d.confirmed_ns.store(read_ns, std::memory_order_relaxed);
        return ok;
    };
    take(kWhenRead);
    while (!d.stop.load(std::memory_order_acquire)) {
        if (!d.waiting.load(std::memory_order_relaxed)) {
            sys_.sleep_ns(take(kWhenRead) ? kPollNs : kFailedPollNs);
            continue;
        }
        if (sys_.tiocmiwait(d.fd, TIOCM_CTS) == 0) {
            take(sys_.now_ns());
        } else if (errno == EINTR) {
            if (d.stop.load(std::memory_order_acquire)) break;
            const int before = d.cts.now();
            take(kWhenRead);
            if (d.cts.now() != before && ++misses >= kMissesBeforePolling)
                d.waiting.store(false, std::memory_order_relaxed);
        } else {
            d.waiting.store(false, std::memory_order_relaxed);
        }
    }
    d.done.store(true, std::memory_order_release);
}

void SerialPort::bios_init(int com, uint8_t parameters) {
    if (com < 0 || com > 3) return;
    std::string error;
    // The port chosen for the terminal must key the radio: without its
    // device the station would show every transmission and send none.
    if (!devices_[com] && !open_port(com, &error))
        exit_program(2, "COM" + std::to_string(com + 1) + ": " + error);
    apply_settings(*devices_[com], parameters, &error);
}

void SerialPort::write(uint16_t address, uint8_t value) {
    const int com = com_of_control_address(address);
    if (com < 0) return;
    Device* d = device_for(com);
    if (!d) return;
    int bits = d->control & ~kKeying;
    if (value & kDtr) bits |= TIOCM_DTR;
    if (value & kRts) bits |= TIOCM_RTS;
    d->control = bits;
    if (sys_.tiocmset(d->fd, bits) != 0 && device_gone(errno))
        d->lost_errno.store(errno, std::memory_order_relaxed);
    check_present(*d);
}

void SerialPort::check_present(const Device& d) {
    const int error = d.lost_errno.load(std::memory_order_relaxed);
    if (error == 0) return;
    exit_program(2, paths_[d.com] + " is gone (" + std::strerror(error) +
                        "); the station has stopped. Check the cable and start it again.");
}

uint8_t SerialPort::read(uint16_t address) {
    return read_at(address, -1);
}

uint8_t SerialPort::read_at(uint16_t address, int64_t t_ns) {
    const int com = com_of_status_address(address);
    if (com < 0) return 0xFF;
    Device* d = device_for(com);
    if (!d) return 0;
    check_present(*d);
    if (d->waiting.load(std::memory_order_relaxed)) {
        const int64_t now = sys_.now_ns();
        if (now - d->confirmed_ns.load(std::memory_order_relaxed) >= kRefreshNs &&
            now - d->woken_ns >= kRefreshNs) {
            d->woken_ns = now;
            sys_.wake(d->sampler.native_handle());
        }
    }
    return (t_ns < 0 ? d->cts.now() : d->cts.at(t_ns)) ? kCts : 0;
}

int64_t SerialPort::next_change(int64_t t_ns) {
    int64_t first = INT64_MAX;
    for (const auto& d : devices_)
        if (d) first = std::min(first, d->cts.next_change(t_ns));
    return first;
}

void SerialPort::wait_change(int64_t t_ns, int64_t until_ns) {
    const ChangeSignal signal(&changes_, &change_sleepers_, false);
    const uint32_t seen = signal.seen();
    if (next_change(t_ns) == INT64_MAX) signal.sleep(seen, until_ns);
}

int64_t SerialPort::settle_ns() {
    return kSettleNs;
}

bool SerialPort::keeps(int64_t t_ns) {
    bool known = true;
    for (const auto& d : devices_)
        if (d && (d->cts.at(t_ns, &known), !known)) return false;
    return true;
}

void SerialPort::release_all() noexcept {
    for (auto& fd : fds_) {
        const int f = fd.load(std::memory_order_relaxed);
        if (f >= 0) sys_.tiocmbic(f, kKeying);
    }
}

int SerialPort::level_at(int com, int64_t t_ns) const {
    if (com < 0 || com > 3 || !devices_[com]) return 0;
    return devices_[com]->cts.at(t_ns);
}

}  // namespace platform
