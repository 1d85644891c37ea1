// A disk that fails on purpose, for tests and scenarios: it passes every call
// to another back end and counts the writes, the syncs and the opens that
// may create a file, and makes the one chosen fail, or every write and sync
// while the disk is "full". Owns its counters and its faults.
#pragma once

#include "platform/files.h"

namespace platform {

class FaultFiles : public Files {
  public:
    // The calls that can be made to fail.
    enum class Op { write, sync, create };
    // How: with an error code, or (writes only) a short write, which puts
    // half of the bytes on disk and has the next write fail with ENOSPC, as
    // a disk that fills up in the middle of a write does.
    static constexpr int kShortWrite = -1;

    explicit FaultFiles(Files& inner) : inner_(inner) {}

    // The nth call of op from now on (1: the next one) fails with error
    // (an errno value, or kShortWrite for a write). One such fault at a time;
    // a new one replaces the old.
    void fail(Op op, int nth, int error);
    // While error is not 0, every write and sync fails with it, and so does
    // every open that may create a file; 0 ends that.
    void fail_all(int error) { all_error_ = error; }
    // Calls of op since construction.
    int count(Op op) const { return counts_[static_cast<int>(op)]; }
    // Whether the fault of fail has happened.
    bool fired() const { return fired_; }

    int open(const char* path, OpenFlags flags) override;
    int stat(int fd, int64_t* size, bool* directory) override;
    long read_at(int fd, void* buffer, size_t n, int64_t offset) override;
    long write_at(int fd, const void* buffer, size_t n, int64_t offset) override;
    int sync(int fd) override;
    int close(int fd) override;
    int remove(const char* path) override;
    int rename(const char* from, const char* to) override;

  private:
    // Counts a call of op; the error it is to fail with, or 0.
    int fault_for(Op op);

    Files& inner_;
    int counts_[3] = {};        // calls of each Op
    Op op_ = Op::write;         // the call that fail chose
    int at_ = 0;                // its count at which it fails; 0: none chosen
    int error_ = 0;             // how it fails
    bool fired_ = false;        // whether it has
    int all_error_ = 0;         // the full disk's error; 0 while it is not full
    bool after_short_ = false;  // a short write was made: the next write fails
};

}  // namespace platform
