// Push-to-talk lines against a fake of the system calls: the spellings of
// the option, the unkeyed state from the first call on the device (the
// kernel raises both lines on open), keying and release of each kind of
// line, plain and inverted, and the hang-up setting that keeps a close from
// keying an inverted line.
#include "platform/linux/ptt_line.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using platform::PttLine;

// Stands in for one serial port: bits holds its output lines, settings what tcsetattr last stored,
// and log the opens, closes and the calls that clear or set lines, in order. tiocmset changes bits
// without a log entry, so a check on log sees only the other two ways of moving a line.
class FakeSys : public platform::SerialSys {
  public:
    std::vector<std::string> log;
    int bits = 0;
    bool fail_open = false;
    // Starts with every flag clear, so HUPCL or CLOCAL is set later only if tcsetattr put it
    // there.
    termios settings{};

    int open(const char* path, int) override {
        log.push_back(std::string("open ") + path);
        if (fail_open) {
            // The message expected by the last test ends in the system's text for this errno.
            errno = ENOENT;
            return -1;
        }
        // Both lines come up whatever was there before, so a plain line counts as keyed until it
        // is cleared.
        bits = TIOCM_RTS | TIOCM_DTR;
        return 7;
    }
    int close(int) override {
        log.push_back("close");
        // The kernel drops both lines on a close with HUPCL.
        if (settings.c_cflag & HUPCL) bits = 0;
        return 0;
    }
    int tcgetattr(int, termios* t) override {
        *t = settings;
        return 0;
    }
    int tcsetattr(int, const termios* t) override {
        settings = *t;
        return 0;
    }
    int tiocmget(int, int* b) override {
        *b = bits;
        return 0;
    }
    int tiocmset(int, int b) override {
        bits = b;
        return 0;
    }
    int tiocmbic(int, int b) noexcept override {
        log.push_back("bic " + names(b));
        bits &= ~b;
        return 0;
    }
    int tiocmbis(int, int b) noexcept override {
        log.push_back("bis " + names(b));
        bits |= b;
        return 0;
    }
    int tiocmiwait(int, int) override { return -1; }
    int64_t now_ns() override { return 0; }
    void sleep_ns(int64_t) override {}
    void sampler_started() override {}
    void wake(std::thread::native_handle_type) override {}

    // RTS comes first whatever the call, so a log entry for both lines reads "bic RTS|DTR"; other
    // bits are left out.
    static std::string names(int b) {
        std::string s;
        if (b & TIOCM_RTS) s += "RTS";
        if (b & TIOCM_DTR) s += s.empty() ? "DTR" : "|DTR";
        return s;
    }
};

struct OptionCase {
    const char* option;
    bool ok;
    const char* device;
    int lines;
    bool invert;
};

TEST(PttLineTest, OptionsNameTheDeviceTheLinesAndThePolarity) {
    // Without a line word the line is RTS. The by-id path has a colon of its own, which must stay
    // in the device name. The refused ones put invert before the line word, give two line words,
    // or have no device.
    const OptionCase cases[] = {
        {"/dev/ttyUSB0", true, "/dev/ttyUSB0", TIOCM_RTS, false},
        {"/dev/ttyUSB0:dtr", true, "/dev/ttyUSB0", TIOCM_DTR, false},
        {"/dev/ttyS1:both:invert", true, "/dev/ttyS1", TIOCM_RTS | TIOCM_DTR, true},
        {"/dev/ttyS1:invert", true, "/dev/ttyS1", TIOCM_RTS, true},
        {"/dev/serial/by-id/usb-x:y-if00:rts", true, "/dev/serial/by-id/usb-x:y-if00", TIOCM_RTS,
         false},
        {"/dev/ttyS1:invert:rts", false, "", 0, false},
        {"/dev/ttyS1:rts:dtr", false, "", 0, false},
        {":rts", false, "", 0, false},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.option);
        std::string device, error;
        int lines = 0;
        bool invert = false;
        ASSERT_EQ(PttLine::parse(c.option, &device, &lines, &invert, &error), c.ok) << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(device, c.device);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(invert, c.invert);
    }
}

TEST(PttLineTest, AnUnknownWordIsRefusedAsAWordNotTakenForTheDevice) {
    // The words are case-sensitive, so RTS is not rts, and a known word after an unknown one does
    // not save the option.
    for (const char* option : {"/dev/ttyUSB0:rst", "/dev/ttyUSB0:RTS", "/dev/ttyS1:inverted:rts"}) {
        std::string device, error;
        int lines = 0;
        bool invert = false;
        EXPECT_FALSE(PttLine::parse(option, &device, &lines, &invert, &error)) << option;
        EXPECT_NE(error.find("unknown word"), std::string::npos) << option << ": " << error;
    }
}

// The bits that differ between keyed and unkeyed are the lines the option controls; the others
// stay raised as the open left them. For a plain /dev/ttyS0, RTS|DTR against DTR leaves RTS.
struct KeyingCase {
    const char* option;
    int keyed_bits;    // of RTS|DTR while keyed
    int unkeyed_bits;  // at open and after release
    int closed_bits;   // after the close
};

TEST(PttLineTest, UnkeyedFromTheFirstCallKeyedOnlyWhileAskedAndAfterEveryWayOut) {
    const KeyingCase cases[] = {
        {"/dev/ttyS0", TIOCM_RTS | TIOCM_DTR, TIOCM_DTR, 0},
        {"/dev/ttyS0:dtr", TIOCM_RTS | TIOCM_DTR, TIOCM_RTS, 0},
        {"/dev/ttyS0:both", TIOCM_RTS | TIOCM_DTR, 0, 0},
        {"/dev/ttyS0:rts:invert", TIOCM_DTR, TIOCM_RTS | TIOCM_DTR, TIOCM_RTS | TIOCM_DTR},
        {"/dev/ttyS0:both:invert", 0, TIOCM_RTS | TIOCM_DTR, TIOCM_RTS | TIOCM_DTR},
    };
    for (const KeyingCase& c : cases) {
        SCOPED_TRACE(c.option);
        FakeSys sys;
        std::string error;
        auto ptt = PttLine::open(c.option, sys, &error);
        ASSERT_TRUE(ptt) << error;
        ASSERT_GE(sys.log.size(), 2u);
        EXPECT_EQ(sys.log[0], "open /dev/ttyS0");
        // The first logged call after the open must already concern the controlled lines, so that
        // they are not left keyed while other work is done.
        EXPECT_NE(sys.log[1].find(FakeSys::names(c.keyed_bits ^ c.unkeyed_bits)),
                  std::string::npos);
        EXPECT_EQ(sys.bits, c.unkeyed_bits);
        EXPECT_EQ(sys.settings.c_cflag & CLOCAL, tcflag_t(CLOCAL));
        ptt->set(true);
        EXPECT_TRUE(ptt->keyed());
        EXPECT_EQ(sys.bits, c.keyed_bits);
        ptt->set(false);
        EXPECT_EQ(sys.bits, c.unkeyed_bits);
        // Keyed again before release and again before the destructor, so that each way out has a
        // keyed line to drop.
        ptt->set(true);
        ptt->release();
        EXPECT_FALSE(ptt->keyed());
        EXPECT_EQ(sys.bits, c.unkeyed_bits);
        ptt->set(true);
        ptt.reset();
        EXPECT_EQ(sys.log.back(), "close");
        // A plain line ends at 0, as the close drops both lines under HUPCL. An inverted one is
        // unkeyed while raised, so a drop would key it: its bits must outlive the close, which
        // needs HUPCL clear.
        EXPECT_EQ(sys.bits, c.closed_bits);
    }
}

TEST(PttLineTest, ADeviceThatCannotBeOpenedIsNamed) {
    FakeSys sys;
    sys.fail_open = true;
    std::string error;
    EXPECT_FALSE(PttLine::open("/dev/ttyUSB3:rts", sys, &error));
    EXPECT_EQ(error, "cannot open /dev/ttyUSB3: No such file or directory");
}

}  // namespace
