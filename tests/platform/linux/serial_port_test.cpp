// The Linux serial back end against a fake of its system calls: the order
// of the calls that keeps the transmitter unkeyed, the settings, the control
// writes, the errors, and the CTS sampler on its three kinds of driver. A few
// cases use the real calls on devices that every machine has.
#include "platform/linux/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine.h"

namespace {

using platform::LevelHistory;
using platform::SerialPort;

constexpr int kOut2 = 0x4000;  // the kernel's TIOCM_OUT2
constexpr uint16_t kControl[4] = {0x3FC, 0x2FC, 0x3EC, 0x2EC};
constexpr uint16_t kStatus[4] = {0x3FE, 0x2FE, 0x3EE, 0x2EE};

std::string bit_names(int bits) {
    std::string out;
    for (auto [bit, name] : {std::pair{TIOCM_DTR, "DTR"}, {TIOCM_RTS, "RTS"}, {kOut2, "OUT2"}})
        if (bits & bit) out += (out.empty() ? "" : "|") + std::string(name);
    return out.empty() ? "0" : out;
}

// Waits up to two seconds of real time for a sampler to catch up. (<chrono>
// does not build with code page 866 as the execution character set.)
bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 40'000; ++i) {
        if (done()) return true;
        usleep(50);
    }
    return done();
}

// Devices as the kernel shows them: opening raises DTR and RTS and leaves
// OUT2 set, leaving speed 0 raises DTR and RTS again. The calls of the
// station's thread are logged; the samplers' calls are only counted.
class FakeSys : public platform::SerialSys {
  public:
    enum class Wait { unsupported, reports, deaf };

    Wait wait = Wait::unsupported;
    std::map<std::string, int> open_errno;  // paths that fail to open
    int fail_errno = 0;                     // with fail_call, the call that fails
    std::string fail_call;
    termios initial{};  // what tcgetattr finds
    termios last_set{};

    FakeSys() {
        initial.c_iflag = ICRNL | IXON | IXOFF;
        initial.c_oflag = OPOST | ONLCR;
        initial.c_cflag = CS7 | PARENB | CREAD | CRTSCTS;  // HUPCL and CLOCAL off
        initial.c_lflag = ICANON | ECHO | ISIG;
        cfsetispeed(&initial, B9600);
        cfsetospeed(&initial, B9600);
    }

    std::vector<std::string> log() {
        std::lock_guard lock(m_);
        return log_;
    }
    // The output lines of a device.
    int bits(const std::string& path) {
        std::lock_guard lock(m_);
        for (auto& [fd, d] : devices_)
            if (d.path == path) return d.bits;
        return -1;
    }
    // Sets the clock and CTS of a device in one step. An edge that is not
    // reported wakes no wait, like one that falls between two waits.
    void edge(const std::string& path, int64_t t_ns, int level, bool reported = true) {
        std::lock_guard lock(m_);
        clock_ = t_ns;
        cts_[path] = level;
        if (!reported) return;
        ++reported_[path];
        changed_.notify_all();
    }
    // Pulls a device out: from now on every call on it fails with EIO, on
    // every thread, and a blocked wait ends.
    void unplug(const std::string& path) {
        std::lock_guard lock(m_);
        for (auto& [fd, d] : devices_)
            if (d.path == path) d.gone = true;
        changed_.notify_all();
    }
    void set_clock(int64_t t_ns) {
        std::lock_guard lock(m_);
        clock_ = t_ns;
    }
    int sampler_reads() {
        std::lock_guard lock(m_);
        return sampler_reads_;
    }
    int sampler_sleeps() {
        std::lock_guard lock(m_);
        return sampler_sleeps_;
    }
    int wakes() {
        std::lock_guard lock(m_);
        return wakes_;
    }

    int open(const char* path, int flags) override {
        std::lock_guard lock(m_);
        log_.push_back(std::string("open ") + path + (flags == kOpenFlags ? "" : " (flags?)"));
        if (auto it = open_errno.find(path); it != open_errno.end()) return fail(it->second);
        const int fd = next_fd_++;
        devices_[fd] = {path, TIOCM_DTR | TIOCM_RTS | kOut2, initial};
        return fd;
    }
    int close(int fd) override {
        std::lock_guard lock(m_);
        log_.push_back("close");
        devices_.erase(fd);
        return 0;
    }
    int tcgetattr(int fd, termios* t) override {
        std::lock_guard lock(m_);
        if (int e = call("tcgetattr")) return fail(e);
        *t = devices_.at(fd).settings;
        return 0;
    }
    int tcsetattr(int fd, const termios* t) override {
        std::lock_guard lock(m_);
        if (int e = call("tcsetattr")) return fail(e);
        Device& d = devices_.at(fd);
        if (cfgetospeed(&d.settings) == B0 && cfgetospeed(t) != B0) d.bits |= TIOCM_DTR | TIOCM_RTS;
        d.settings = last_set = *t;
        return 0;
    }
    int tiocmget(int fd, int* bits) override {
        std::lock_guard lock(m_);
        if (int e = call("tiocmget")) return fail(e);
        Device& d = devices_.at(fd);
        if (d.gone) return fail(EIO);
        if (in_sampler) {
            ++sampler_reads_;
            seen_[pthread_self()] = reported_[d.path];
        }
        *bits = d.bits | TIOCM_DSR | TIOCM_CAR | TIOCM_RNG | (cts_[d.path] ? TIOCM_CTS : 0);
        return 0;
    }
    int tiocmset(int fd, int bits) override {
        std::lock_guard lock(m_);
        if (int e = call("tiocmset " + bit_names(bits))) return fail(e);
        if (devices_.at(fd).gone) return fail(EIO);
        devices_.at(fd).bits = bits & (TIOCM_DTR | TIOCM_RTS | kOut2);
        return 0;
    }
    int tiocmbic(int fd, int bits) noexcept override {
        std::lock_guard lock(m_);
        if (int e = call("tiocmbic " + bit_names(bits))) return fail(e);
        if (devices_.at(fd).gone) return fail(EIO);
        devices_.at(fd).bits &= ~bits;
        return 0;
    }
    int tiocmbis(int fd, int bits) noexcept override {
        std::lock_guard lock(m_);
        if (int e = call("tiocmbis " + bit_names(bits))) return fail(e);
        devices_.at(fd).bits |= bits;
        return 0;
    }
    int tiocmiwait(int fd, int mask) override {
        std::unique_lock lock(m_);
        EXPECT_EQ(mask, TIOCM_CTS);
        if (wait == Wait::unsupported) return fail(ENOTTY);
        const std::string path = devices_.at(fd).path;
        const int seen = seen_[pthread_self()];
        bool& woken = woken_[pthread_self()];
        changed_.wait(lock, [&] {
            return woken || devices_.at(fd).gone ||
                   (wait == Wait::reports && reported_[path] != seen);
        });
        if (devices_.at(fd).gone) return fail(EIO);
        if (!woken) return 0;
        woken = false;
        return fail(EINTR);
    }
    int64_t now_ns() override {
        std::lock_guard lock(m_);
        return clock_;
    }
    void sleep_ns(int64_t) override {
        {
            std::lock_guard lock(m_);
            if (in_sampler) ++sampler_sleeps_;
        }
        usleep(20);
    }
    void sampler_started() override { in_sampler = true; }
    void wake(std::thread::native_handle_type sampler) override {
        std::lock_guard lock(m_);
        ++wakes_;
        woken_[sampler] = true;
        changed_.notify_all();
    }

  private:
    static constexpr int kOpenFlags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    struct Device {
        std::string path;
        int bits;  // the outputs
        termios settings;
        bool gone = false;
    };

    // Logs a call of the station's thread; the errno it must fail with, or 0.
    int call(const std::string& entry) {
        if (in_sampler) return 0;
        log_.push_back(entry);
        return entry.rfind(fail_call, 0) == 0 && !fail_call.empty() ? fail_errno : 0;
    }
    static int fail(int e) {
        errno = e;
        return -1;
    }

    static thread_local bool in_sampler;
    std::mutex m_;
    std::condition_variable changed_;
    std::vector<std::string> log_;
    std::map<int, Device> devices_;
    std::map<std::string, int> cts_;
    std::map<std::string, int> reported_;  // reported edges of each device
    std::map<pthread_t, int> seen_;        // what each sampler's last read saw of them
    std::map<pthread_t, bool> woken_;
    int64_t clock_ = 1'000;
    int next_fd_ = 10;
    int sampler_reads_ = 0;
    int sampler_sleeps_ = 0;
    int wakes_ = 0;
};

thread_local bool FakeSys::in_sampler = false;

struct SerialPortTest : ::testing::Test {
    FakeSys sys;
    std::unique_ptr<SerialPort> port;

    SerialPort& make(std::array<std::string, 4> paths = {}) {
        port = std::make_unique<SerialPort>(paths, sys);
        return *port;
    }
    // Opens COM1 and waits until its sampler has read CTS for the first time.
    void open_and_settle() {
        std::string error;
        ASSERT_TRUE(make().open_port(0, &error)) << error;
        ASSERT_TRUE(eventually([&] { return sys.sampler_reads() > 0; }));
    }
    // The log from entry `from` on.
    std::vector<std::string> log_from(size_t from) {
        auto all = sys.log();
        return {all.begin() + long(std::min(from, all.size())), all.end()};
    }
};

using Log = std::vector<std::string>;

TEST_F(SerialPortTest, OpenDropsTheKeyingLinesBeforeAnythingElse) {
    std::string error;
    ASSERT_TRUE(make().open_port(0, &error)) << error;
    EXPECT_EQ(sys.log(), (Log{"open /dev/ttyS0", "tiocmbic DTR|RTS", "tiocmget", "tcgetattr",
                              "tcsetattr", "tiocmset OUT2"}));
    EXPECT_EQ(sys.bits("/dev/ttyS0"), kOut2);
}

TEST_F(SerialPortTest, LinesRaisedByLeavingSpeedZeroAreDroppedAgain) {
    cfsetospeed(&sys.initial, B0);
    std::string error;
    ASSERT_TRUE(make().open_port(0, &error)) << error;
    EXPECT_EQ(sys.bits("/dev/ttyS0"), kOut2);
}

TEST_F(SerialPortTest, SettingsAreRawWithoutFlowControlAndHangUpOnClose) {
    std::string error;
    ASSERT_TRUE(make().open_port(0, &error)) << error;
    const termios& t = sys.last_set;
    EXPECT_EQ(cfgetospeed(&t), speed_t(B1200));
    EXPECT_EQ(cfgetispeed(&t), speed_t(B1200));
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD | HUPCL), tcflag_t(CLOCAL | CREAD | HUPCL));
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
}

struct BiosCase {
    uint8_t parameters;
    speed_t speed;
    tcflag_t format;  // CSIZE, parity and stop bits
};

class BiosInitTest : public SerialPortTest, public ::testing::WithParamInterface<BiosCase> {};

TEST_P(BiosInitTest, ParametersBecomeTheLineFormatAndTheLinesStaySet) {
    const BiosCase& c = GetParam();
    make().write(kControl[1], 1);
    const size_t before = sys.log().size();
    port->bios_init(1, c.parameters);
    EXPECT_EQ(log_from(before), (Log{"tcsetattr", "tiocmset DTR|OUT2"}));
    const termios& t = sys.last_set;
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB), c.format);
    EXPECT_EQ(t.c_cflag & (CLOCAL | HUPCL | CRTSCTS), tcflag_t(CLOCAL | HUPCL));
}

INSTANTIATE_TEST_SUITE_P(Parameters, BiosInitTest,
                         ::testing::Values(BiosCase{0x83, B1200, CS8},          // 1200 8N1
                                           BiosCase{0xE3, B9600, CS8},          // 9600 8N1
                                           BiosCase{0x1A, B110, CS7 | PARENB},  // 110 7E1
                                           BiosCase{0x4E, B300,
                                                    CS7 | PARENB | PARODD | CSTOPB},  // 300 7O2
                                           BiosCase{0xB8, B2400, CS5 | PARENB},       // 2400 5E1
                                           BiosCase{0xB0, B2400, CS5}));  // parity 10: none

struct WriteCase {
    uint8_t value;
    const char* call;
};

class ControlWriteTest : public SerialPortTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ControlWriteTest, OneCallSetsDtrAndRtsFromTheLowBitsAndKeepsOut2) {
    std::string error;
    ASSERT_TRUE(make().open_port(2, &error)) << error;
    port->write(kControl[2], 3);
    const size_t before = sys.log().size();
    port->write(kControl[2], GetParam().value);
    EXPECT_EQ(log_from(before), Log{GetParam().call});
}

INSTANTIATE_TEST_SUITE_P(Values, ControlWriteTest,
                         ::testing::Values(WriteCase{0, "tiocmset OUT2"},
                                           WriteCase{1, "tiocmset DTR|OUT2"},
                                           WriteCase{2, "tiocmset RTS|OUT2"},
                                           WriteCase{3, "tiocmset DTR|RTS|OUT2"},
                                           WriteCase{0xFC, "tiocmset OUT2"}));

TEST_F(SerialPortTest, StatusReadGivesCtsAloneOfTheInputs) {
    sys.edge("/dev/ttyS3", 1'000, 1);
    EXPECT_EQ(make().read(kStatus[3]), platform::kCts);
    sys.edge("/dev/ttyS3", 2'000, 0);
    EXPECT_TRUE(eventually([&] { return port->read(kStatus[3]) == 0; }));
}

TEST_F(SerialPortTest, OtherAddressesTouchNoDevice) {
    make();
    for (uint16_t address : {0x3F8, 0x3F9, 0x3FD, 0x2F8, 0x3FF, 0x000, 0xFFFF}) {
        port->write(address, 3);
        EXPECT_EQ(port->read(address), 0xFF) << std::hex << address;
    }
    EXPECT_TRUE(sys.log().empty());
}

TEST_F(SerialPortTest, FirstUseOpensThePortsDevice) {
    make({"", "/dev/ttyUSB0", "", ""});
    port->write(kControl[1], 2);
    port->read(kStatus[3]);
    const Log log = sys.log();
    ASSERT_EQ(log.size(), 13u);  // two opens of six calls and the write
    EXPECT_EQ(log[0], "open /dev/ttyUSB0");
    EXPECT_EQ(log[6], "tiocmset RTS|OUT2");
    EXPECT_EQ(log[7], "open /dev/ttyS3");
    EXPECT_EQ(sys.bits("/dev/ttyUSB0"), TIOCM_RTS | kOut2);
}

TEST_F(SerialPortTest, APortThatFailedOnFirstUseIsIgnoredUntilOpenedAgain) {
    sys.open_errno["/dev/ttyS1"] = ENOENT;
    make().write(kControl[1], 3);
    EXPECT_EQ(port->read(kStatus[1]), 0);
    EXPECT_EQ(sys.log(), Log{"open /dev/ttyS1"});
    sys.open_errno.clear();
    std::string error;
    EXPECT_TRUE(port->open_port(1, &error)) << error;
    EXPECT_TRUE(port->open_port(1, &error));  // already open: nothing more
    EXPECT_EQ(sys.log().size(), 7u);
}

// The terminal's port is initialised when the terminal starts: a device
// that cannot be opened then ends the program with one line.
TEST_F(SerialPortTest, InitialisingAPortThatCannotBeOpenedEndsTheProgram) {
    sys.open_errno["/dev/ttyUSB1"] = ENOENT;
    make({"", "/dev/ttyUSB1", "", ""});
    testing::internal::CaptureStderr();
    int status = -1;
    try {
        port->bios_init(1, 0x83);
    } catch (const platform::ProgramExit& e) {
        status = e.status;
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    EXPECT_EQ(said, "vernibox: COM2: cannot open /dev/ttyUSB1: No such file or directory\n");
}

struct OpenErrorCase {
    const char* failing_call;  // "open" or the call that fails
    int error;
    const char* message;
};

class OpenErrorTest : public SerialPortTest, public ::testing::WithParamInterface<OpenErrorCase> {};

TEST_P(OpenErrorTest, GivesOneLineAndLeavesNothingOpen) {
    const OpenErrorCase& c = GetParam();
    if (std::string(c.failing_call) == "open") sys.open_errno["/dev/ttyS0"] = c.error;
    sys.fail_call = c.failing_call;
    sys.fail_errno = c.error;
    std::string error;
    EXPECT_FALSE(make().open_port(0, &error));
    EXPECT_EQ(error, c.message);
    const Log log = sys.log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "close"), log.size() > 1 ? 1 : 0);
    const size_t before = log.size();
    port->release_all();
    EXPECT_EQ(sys.log().size(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, OpenErrorTest,
    ::testing::Values(
        OpenErrorCase{"open", EACCES, "cannot open /dev/ttyS0: Permission denied"},
        OpenErrorCase{"open", ENOENT, "cannot open /dev/ttyS0: No such file or directory"},
        OpenErrorCase{"tiocmbic", ENOTTY, "/dev/ttyS0 does not support modem control lines"},
        OpenErrorCase{"tiocmget", ENOTTY, "/dev/ttyS0 does not support modem control lines"},
        OpenErrorCase{"tiocmget", EINVAL, "/dev/ttyS0 does not support modem control lines"},
        OpenErrorCase{"tiocmget", EIO, "cannot use /dev/ttyS0: Input/output error"},
        OpenErrorCase{"tcsetattr", EIO, "cannot set up /dev/ttyS0: Input/output error"}));

TEST_F(SerialPortTest, ReleaseDropsTheKeyingLinesOfEveryOpenPort) {
    make().write(kControl[0], 3);
    port->write(kControl[2], 2);
    const size_t before = sys.log().size();
    port->release_all();
    EXPECT_EQ(log_from(before), (Log{"tiocmbic DTR|RTS", "tiocmbic DTR|RTS"}));
    EXPECT_EQ(sys.bits("/dev/ttyS0"), kOut2);
    EXPECT_EQ(sys.bits("/dev/ttyS2"), kOut2);
}

TEST_F(SerialPortTest, DestructionReleasesThenRestoresTheSettingsWithHangUpOnClose) {
    make().write(kControl[0], 3);
    const size_t before = sys.log().size();
    port.reset();
    EXPECT_EQ(log_from(before),
              (Log{"tiocmbic DTR|RTS", "tcsetattr", "tiocmbic DTR|RTS", "close"}));
    EXPECT_EQ(sys.last_set.c_cflag, sys.initial.c_cflag | HUPCL);
    EXPECT_EQ(sys.last_set.c_lflag, sys.initial.c_lflag);
    EXPECT_EQ(cfgetospeed(&sys.last_set), speed_t(B9600));
}

// A USB adapter pulled out while the station runs: the next status read (the
// sampler finds the loss) or control write ends the program with status 2
// and one line that names the device.
TEST_F(SerialPortTest, ADeviceThatGoesAwayEndsTheProgramWithAMessage) {
    for (const bool by_write : {false, true}) {
        SCOPED_TRACE(by_write ? "write" : "read");
        sys.wait = FakeSys::Wait::reports;
        open_and_settle();
        sys.unplug("/dev/ttyS0");
        testing::internal::CaptureStderr();
        int status = -1;
        try {
            if (by_write) port->write(kControl[0], 3);
            for (int i = 0; i < 5000; ++i) {
                port->read(kStatus[0]);
                usleep(200);
            }
        } catch (const platform::ProgramExit& e) {
            status = e.status;
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2);
        EXPECT_NE(said.find("vernibox: /dev/ttyS0 is gone (Input/output error)"), std::string::npos)
            << said;
        port.reset();  // closing a device that is gone neither hangs nor fails
    }
}

// The sampler on the three kinds of driver: each notes the same edges with
// the moments it learnt of them.
class SamplerTest : public SerialPortTest, public ::testing::WithParamInterface<FakeSys::Wait> {
  protected:
    static constexpr int64_t kSpace = 1'000'000'000, kMark = 2'000'000'000;
    // A deaf driver's changes are found when a status read has seen the
    // level unconfirmed for 50 ms; the test's reads see it after 60.
    static constexpr int64_t kDeafLate = 60'000'000;

    // CTS at mark from the open at 1000 ns, space from 1 s, mark from 2 s.
    void run_edges() {
        sys.wait = GetParam();
        sys.edge("/dev/ttyS0", 1'000, 1);
        open_and_settle();
        ASSERT_EQ(port->read(kStatus[0]), platform::kCts);
        step(kSpace, 0);
        step(kMark, 1);
    }
    void step(int64_t t, int level) {
        sys.edge("/dev/ttyS0", t, level);
        if (GetParam() == FakeSys::Wait::deaf) sys.set_clock(t + kDeafLate);
        ASSERT_TRUE(eventually([&] { return port->read(kStatus[0]) == (level ? 0x10 : 0); }));
    }
};

TEST_P(SamplerTest, StatusReadsAndTheHistoryFollowCts) {
    run_edges();
    const int64_t late = GetParam() == FakeSys::Wait::deaf ? kDeafLate : 0;
    EXPECT_EQ(port->level_at(0, 0), 1);  // before the open: the level found at the open
    EXPECT_EQ(port->level_at(0, kSpace + late - 1), 1);
    EXPECT_EQ(port->level_at(0, kSpace + late), 0);
    EXPECT_EQ(port->level_at(0, kMark + late - 1), 0);
    EXPECT_EQ(port->level_at(0, kMark + late), 1);
    EXPECT_EQ(port->level_at(0, INT64_MAX / 4), 1);
    EXPECT_EQ(port->level_at(1, kSpace), 0);  // not open
}

INSTANTIATE_TEST_SUITE_P(Drivers, SamplerTest,
                         ::testing::Values(FakeSys::Wait::unsupported, FakeSys::Wait::reports,
                                           FakeSys::Wait::deaf));

TEST_F(SerialPortTest, ADriverThatReportsChangesIsNotPolled) {
    sys.wait = FakeSys::Wait::reports;
    open_and_settle();
    for (int i = 1; i <= 6; ++i) {
        sys.edge("/dev/ttyS0", 1'000 * i, i % 2);
        ASSERT_TRUE(eventually([&] { return port->read(kStatus[0]) == (i % 2 ? 0x10 : 0); }));
    }
    EXPECT_EQ(sys.sampler_sleeps(), 0);
    EXPECT_EQ(sys.sampler_reads(), 7);  // the first, then one per change
    port.reset();                       // stops a sampler blocked in its wait
}

TEST_F(SerialPortTest, AChangeTheWaitMissedIsFoundWhenTheLevelGoesUnconfirmed) {
    sys.wait = FakeSys::Wait::reports;
    open_and_settle();
    sys.edge("/dev/ttyS0", 2'000, 1, /*reported=*/false);
    sys.set_clock(1'000 + 49'999'999);  // the level was read at the open, at 1000 ns
    EXPECT_EQ(port->read(kStatus[0]), 0);
    EXPECT_EQ(sys.wakes(), 0);
    sys.set_clock(1'000 + 50'000'000);
    EXPECT_TRUE(eventually([&] { return port->read(kStatus[0]) == platform::kCts; }));
    EXPECT_EQ(sys.wakes(), 1);
}

TEST_F(SerialPortTest, ADriverWhoseWaitsMissChangesIsPolledAfterAFew) {
    sys.wait = FakeSys::Wait::deaf;
    open_and_settle();
    int64_t t = 1'000;
    for (int i = 1; i <= 3; ++i) {
        t += 60'000'000;
        sys.edge("/dev/ttyS0", t, i % 2);
        ASSERT_TRUE(eventually([&] { return port->read(kStatus[0]) == (i % 2 ? 0x10 : 0); }));
    }
    // From now on the clock stands still, so no status read wakes the sampler.
    sys.edge("/dev/ttyS0", t, 0);
    EXPECT_TRUE(eventually([&] { return port->read(kStatus[0]) == 0; }));
    EXPECT_GT(sys.sampler_sleeps(), 0);
}

TEST(LevelHistoryTest, AnswersFromTheChangesKept) {
    LevelHistory h;
    EXPECT_EQ(h.at(100), 0);  // nothing noted: no signal
    h.note(1'000, 0);
    h.note(2'000, 0);  // no change: not kept
    h.note(3'000, 1);
    EXPECT_EQ(h.now(), 1);
    EXPECT_EQ(h.at(500), 0);
    EXPECT_EQ(h.at(2'999), 0);
    EXPECT_EQ(h.at(3'000), 1);
    // Far more changes than are kept: the oldest answer comes from the level
    // before the oldest change that is left.
    int64_t t = 4'000;
    int level = 1;
    for (size_t i = 0; i < 3 * LevelHistory::kSize + 1; ++i) h.note(t += 10, level ^= 1);
    const int64_t oldest = t - int64_t(LevelHistory::kSize - 1) * 10;
    EXPECT_EQ(h.at(oldest), h.at(oldest + 20));
    EXPECT_NE(h.at(oldest - 1), h.at(oldest));
    EXPECT_EQ(h.at(oldest - 1), h.at(1'000));
    EXPECT_EQ(h.at(t), level);
    EXPECT_EQ(h.now(), level);
}

// The real calls, on devices without modem lines that every machine has.
struct RealDeviceCase {
    const char* path;
    const char* message;
};

class RealDeviceTest : public ::testing::TestWithParam<RealDeviceCase> {};

TEST_P(RealDeviceTest, IsRefusedWithOneLine) {
    SerialPort port({GetParam().path, "", "", ""}, platform::linux_serial_sys());
    std::string error;
    EXPECT_FALSE(port.open_port(0, &error));
    EXPECT_EQ(error, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, RealDeviceTest,
    ::testing::Values(RealDeviceCase{"/nonexistent/ttyS9",
                                     "cannot open /nonexistent/ttyS9: No such file or directory"},
                      RealDeviceCase{"/dev/null",
                                     "/dev/null does not support modem control lines"}));

TEST(RealDeviceTest, APseudoTerminalIsRefused) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string path = ptsname(master);
    {
        SerialPort port({"", "", "", path}, platform::linux_serial_sys());
        std::string error;
        EXPECT_FALSE(port.open_port(3, &error));
        EXPECT_EQ(error, path + " does not support modem control lines");
    }
    ::close(master);
}

TEST(RealSerialSysTest, AWakeEndsASamplersSleep) {
    platform::SerialSys& sys = platform::linux_serial_sys();
    std::atomic<bool> done{false};
    std::thread sampler([&] {
        sys.sampler_started();
        sys.sleep_ns(10'000'000'000);
        done = true;
    });
    EXPECT_TRUE(eventually([&] {
        sys.wake(sampler.native_handle());
        return done.load();
    }));
    sampler.join();
}

}  // namespace
