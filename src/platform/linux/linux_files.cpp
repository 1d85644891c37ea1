// The Linux file system behind the files seam. State: none.
#include "platform/linux/linux_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {

namespace {

// Syncs the directory that holds path, so that a name made there stays.
int sync_directory(const char* path) {
    const char* slash = std::strrchr(path, '/');
    // "a.txt" gives ".", "/a.txt" gives "/" and "/d/a.txt" gives "/d"; without the middle case a
    // file in the root would give an empty name.
    const std::string dir = slash == nullptr ? std::string(".")
                            : slash == path  ? std::string("/")
                                             : std::string(path, static_cast<size_t>(slash - path));
    int fd;
    do {
        fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    const int rc = ::fsync(fd);
    ::close(fd);
    return rc;
}

}  // namespace

int LinuxFiles::open(const char* path, OpenFlags flags) {
    int access = O_RDONLY;
    // With neither read nor write set, the file is opened for reading.
    if (flags.write) access = flags.read ? O_RDWR : O_WRONLY;
    const int mode = access | (flags.create ? O_CREAT : 0) | (flags.truncate ? O_TRUNC : 0);
    int fd;
    do {
        // The umask narrows 0666, which counts only when O_CREAT makes the file.
        fd = ::open(path, mode | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int LinuxFiles::stat(int fd, int64_t* size, bool* directory) {
    struct stat st;
    // On failure, size and directory keep their old values.
    if (::fstat(fd, &st) != 0) return -1;
    *size = st.st_size;
    *directory = S_ISDIR(st.st_mode);
    return 0;
}

long LinuxFiles::read_at(int fd, void* buffer, size_t n, int64_t offset) {
    ssize_t got;
    do {
        // The descriptor's own position stays put; a count below n, or 0 at the end of the file,
        // goes back as it is.
        got = ::pread(fd, buffer, n, offset);
    } while (got < 0 && errno == EINTR);
    return got;
}

long LinuxFiles::write_at(int fd, const void* buffer, size_t n, int64_t offset) {
    ssize_t put;
    do {
        put = ::pwrite(fd, buffer, n, offset);
    } while (put < 0 && errno == EINTR);
    return put;
}

int LinuxFiles::sync(int fd) {
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

int LinuxFiles::close(int fd) {
    // Not retried on EINTR: Linux has freed the number by then, and another thread may already
    // hold it.
    return ::close(fd);
}

int LinuxFiles::remove(const char* path) {
    return ::unlink(path);
}

int LinuxFiles::rename(const char* from, const char* to) {
    if (::rename(from, to) != 0) return -1;
    // A -1 from here comes after the rename took place, so the old name is already gone.
    return sync_directory(to);
}

}  // namespace platform
