// Push-to-talk lines. The kernel raises DTR and RTS when a tty is opened, so
// the first call on the new descriptor puts the lines into the unkeyed
// state; with an inverted line, which keys the radio when low, HUPCL is
// cleared so that no close, not even a crash's, drops the lines and keys it.
#include "platform/linux/ptt_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace platform {

bool PttLine::parse(const std::string& text, std::string* device, int* lines, bool* invert,
                    std::string* error) {
    *lines = TIOCM_RTS;
    *invert = false;
    // The device's own path may hold colons (the names under
    // /dev/serial/by-id do): the words are taken from the end while they are
    // words of the option. A part of letters alone is always a word (those
    // names end in a number), so a misspelt one is refused as a word.
    std::string rest = text;
    bool line_named = false, inverted = false;
    for (;;) {
        const size_t colon = rest.rfind(':');
        if (colon == std::string::npos) break;
        const std::string word = rest.substr(colon + 1);
        const bool line_word = word == "rts" || word == "dtr" || word == "both";
        const bool letters = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
            return std::isalpha(static_cast<unsigned char>(c)) != 0;
        });
        if (letters && word != "invert" && !line_word) {
            *error = "--ptt: unknown word '" + word + "' in '" + text +
                     "' (the words are rts, dtr, both and invert)";
            return false;
        }
        if (word != "invert" && !line_word) break;
        if (line_named || (inverted && word == "invert")) {
            *error = "--ptt needs DEVICE[:rts|dtr|both][:invert], not '" + text + "'";
            return false;
        }
        if (word == "invert") {
            inverted = true;
        } else {
            line_named = true;
            *lines = word == "rts" ? TIOCM_RTS : word == "dtr" ? TIOCM_DTR : TIOCM_RTS | TIOCM_DTR;
        }
        rest.resize(colon);
    }
    if (rest.empty()) {
        *error = "--ptt needs a serial device";
        return false;
    }
    *device = rest;
    *invert = inverted;
    return true;
}

std::unique_ptr<PttLine> PttLine::open(const std::string& option, SerialSys& sys,
                                       std::string* error) {
    std::string device;
    int lines = 0;
    bool invert = false;
    if (!parse(option, &device, &lines, &invert, error)) return nullptr;
    const int fd = sys.open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open " + device + ": " + std::strerror(errno);
        return nullptr;
    }
    const int unkeyed = invert ? sys.tiocmbis(fd, lines) : sys.tiocmbic(fd, lines);
    termios saved{};
    if (unkeyed != 0 || sys.tcgetattr(fd, &saved) != 0) {
        *error = errno == ENOTTY || errno == EINVAL
                     ? device + " does not support modem control lines"
                     : "cannot use " + device + ": " + std::strerror(errno);
        sys.close(fd);
        return nullptr;
    }
    termios t = saved;
    t.c_cflag &= ~CRTSCTS;
    t.c_cflag |= CLOCAL;
    if (invert)
        t.c_cflag &= ~HUPCL;
    else
        t.c_cflag |= HUPCL;
    if (sys.tcsetattr(fd, &t) != 0) {
        *error = "cannot set up " + device + ": " + std::strerror(errno);
        sys.close(fd);
        return nullptr;
    }
    return std::unique_ptr<PttLine>(new PttLine(sys, device, fd, lines, invert, saved));
}

PttLine::~PttLine() {
    release();
    termios restored = saved_;
    if (invert_)
        restored.c_cflag &= ~HUPCL;
    else
        restored.c_cflag |= HUPCL;
    sys_.tcsetattr(fd_, &restored);
    release();
    sys_.close(fd_);
}

void PttLine::set(bool keyed) {
    std::lock_guard lock(m_);
    if (keyed == keyed_.load(std::memory_order_relaxed)) return;
    keyed_.store(keyed, std::memory_order_relaxed);
    if (keyed != invert_)
        sys_.tiocmbis(fd_, lines_);
    else
        sys_.tiocmbic(fd_, lines_);
}

void PttLine::release() noexcept {
    keyed_.store(false, std::memory_order_relaxed);
    if (invert_)
        sys_.tiocmbis(fd_, lines_);
    else
        sys_.tiocmbic(fd_, lines_);
}

}  // namespace platform
