// The station directory's lock: flock on vernibox.lck. The file holds the
// number of the process that last took it, for the sysop's eyes only.
#include "platform/linux/station_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

std::unique_ptr<StationLock> StationLock::take(const std::string& dir, std::string* error) {
    const std::string path = (dir.empty() ? std::string(".") : dir) + "/vernibox.lck";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        *error = "cannot lock the station directory (" + path + "): " + std::strerror(errno);
        return nullptr;
    }
    int locked;
    while ((locked = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        const int why = errno;
        close(fd);
        *error = why == EWOULDBLOCK
                     ? "the station directory " + (dir.empty() ? std::string(".") : dir) +
                           " is in use by another vernibox"
                     : "cannot lock the station directory (" + path + "): " + std::strerror(why);
        return nullptr;
    }
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) == 0) {
        const ssize_t written = pwrite(fd, pid.data(), pid.size(), 0);
        (void)written;  // the number is a courtesy; the lock is what counts
    }
    return std::unique_ptr<StationLock>(new StationLock(fd));
}

StationLock::~StationLock() {
    close(fd_);
}

}  // namespace platform
