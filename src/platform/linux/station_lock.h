// One station per directory: an advisory lock on the file vernibox.lck in
// the station directory, held for as long as the process runs. The kernel
// drops it when the process ends in any way, SIGKILL and power cut alike,
// so a lock left behind never keeps a station from starting. Owns the
// descriptor that holds the lock.
#pragma once

#include <memory>
#include <string>

namespace platform {

class StationLock {
  public:
    // Locks station directory dir (made if missing: an empty lock file).
    // Null with a one-line message when another process holds the lock or
    // the file cannot be made.
    static std::unique_ptr<StationLock> take(const std::string& dir, std::string* error);

    StationLock(const StationLock&) = delete;
    StationLock& operator=(const StationLock&) = delete;
    // Drops the lock; the file stays, so that no one can lock a file that
    // is about to be removed.
    ~StationLock();

  private:
    explicit StationLock(int fd) : fd_(fd) {}
    const int fd_;  // the open lock file that holds the lock
};

}  // namespace platform
