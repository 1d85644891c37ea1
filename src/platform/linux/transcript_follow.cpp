// Following the transcript: the file is polled five times a second, which is
// quicker than any RTTY line grows, and reopened when it is replaced.
#include "platform/linux/transcript_follow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace platform {

namespace {

volatile std::sig_atomic_t stop = 0;

void on_signal(int) {
    stop = 1;
}

// Where the last `last` lines of the open file begin.
off_t start_of_last_lines(int fd, off_t size, int last) {
    char buffer[4096];
    int ends = 0;
    off_t at = size;
    while (at > 0) {
        const off_t from = at > off_t(sizeof buffer) ? at - off_t(sizeof buffer) : 0;
        const ssize_t n = pread(fd, buffer, size_t(at - from), from);
        if (n <= 0) return 0;
        for (ssize_t i = n - 1; i >= 0; --i) {
            // The line end that closes the file's last line is not counted.
            if (buffer[i] == '\n' && from + i != size - 1 && ++ends == last) return from + i + 1;
        }
        at = from;
    }
    return 0;
}

bool copy_out(int fd, off_t* offset) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, *offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        if (std::fwrite(buffer, 1, size_t(n), stdout) != size_t(n)) return false;
        *offset += n;
    }
}

}  // namespace

int follow_transcript(const std::string& path, int last) {
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    int fd = -1;
    off_t offset = 0;
    bool first = true;  // the file as found at the start: its last lines only
    struct stat opened {};
    while (!stop) {
        struct stat now {};
        const bool there = ::stat(path.c_str(), &now) == 0;
        if (fd >= 0 && (!there || now.st_ino != opened.st_ino || now.st_dev != opened.st_dev)) {
            ::close(fd);
            fd = -1;
        }
        if (fd < 0 && there) {
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || fstat(fd, &opened) != 0) {
                std::fprintf(stderr, "vernibox: cannot read %s: %s\n", path.c_str(),
                             std::strerror(errno));
                return 2;
            }
            offset = first ? start_of_last_lines(fd, opened.st_size, last) : 0;
        }
        first = false;
        if (fd >= 0) {
            struct stat size {};
            if (fstat(fd, &size) == 0 && size.st_size < offset) offset = 0;
            if (!copy_out(fd, &offset) || std::fflush(stdout) != 0) {
                std::fprintf(stderr, "vernibox: cannot read %s\n", path.c_str());
                return 2;
            }
        }
        const struct timespec pause = {0, 200 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    if (fd >= 0) ::close(fd);
    return 0;
}

}  // namespace platform
