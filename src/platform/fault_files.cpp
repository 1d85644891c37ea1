// The failing disk: counts calls and fails the chosen one; everything else
// goes to the wrapped back end unchanged.
#include "platform/fault_files.h"

#include <cerrno>

namespace platform {

void FaultFiles::fail(Op op, int nth, int error) {
    op_ = op;
    at_ = nth > 0 ? count(op) + nth : 0;
    error_ = error;
    fired_ = false;
}

int FaultFiles::fault_for(Op op) {
    const int n = ++counts_[static_cast<int>(op)];
    if (all_error_ != 0) return all_error_;
    if (op == Op::write && after_short_) {
        after_short_ = false;
        return ENOSPC;
    }
    if (at_ != 0 && op == op_ && n == at_) {
        fired_ = true;
        return error_;
    }
    return 0;
}

int FaultFiles::open(const char* path, OpenFlags flags) {
    if (flags.create) {
        const int error = fault_for(Op::create);
        if (error != 0) {
            errno = error;
            return -1;
        }
    }
    return inner_.open(path, flags);
}

int FaultFiles::stat(int fd, int64_t* size, bool* directory) {
    return inner_.stat(fd, size, directory);
}

long FaultFiles::read_at(int fd, void* buffer, size_t n, int64_t offset) {
    return inner_.read_at(fd, buffer, n, offset);
}

long FaultFiles::write_at(int fd, const void* buffer, size_t n, int64_t offset) {
    const int error = fault_for(Op::write);
    if (error == kShortWrite && n >= 2) {
        after_short_ = true;
        return inner_.write_at(fd, buffer, n / 2, offset);
    }
    if (error != 0) {
        errno = error == kShortWrite ? ENOSPC : error;
        return -1;
    }
    return inner_.write_at(fd, buffer, n, offset);
}

int FaultFiles::sync(int fd) {
    const int error = fault_for(Op::sync);
    if (error != 0) {
        errno = error == kShortWrite ? EIO : error;
        return -1;
    }
    return inner_.sync(fd);
}

int FaultFiles::close(int fd) {
    return inner_.close(fd);
}

int FaultFiles::remove(const char* path) {
    return inner_.remove(path);
}

int FaultFiles::rename(const char* from, const char* to) {
    return inner_.rename(from, to);
}

}  // namespace platform
