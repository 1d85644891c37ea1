// The files seam: the few descriptor calls that DOS files (dos_file.h) are
// made of, behind one interface, so that tests and scenarios can put a disk
// that fails under the station. The real back end is the Linux file system
// (platform/linux/linux_files.h), which the program installs at its start;
// the fault back end (fault_files.h) wraps another one. Owns the choice of
// the back end that every DOS file uses.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// How a file is opened.
struct OpenFlags {
    bool read = false, write = false;  // what the descriptor allows
    bool create = false;               // created when missing
    bool truncate = false;             // emptied when it exists
};

// Each call returns as its POSIX counterpart does: -1 (or a negative count)
// with errno set on failure.
class Files {
  public:
    virtual ~Files() = default;
    // Opens path; the descriptor, or -1.
    virtual int open(const char* path, OpenFlags flags) = 0;
    // Stores the size of open file fd and whether it is a directory; 0 or -1.
    virtual int stat(int fd, int64_t* size, bool* directory) = 0;
    // Reads at most n bytes at offset into buffer; the count (0 at the end), or -1.
    virtual long read_at(int fd, void* buffer, size_t n, int64_t offset) = 0;
    // Writes at most n bytes of buffer at offset; the count written, or -1.
    virtual long write_at(int fd, const void* buffer, size_t n, int64_t offset) = 0;
    // Makes what was written to fd survive a power cut; 0 or -1.
    virtual int sync(int fd) = 0;
    // Closes fd; 0 or -1.
    virtual int close(int fd) = 0;
    // Removes the file at path; 0 or -1.
    virtual int remove(const char* path) = 0;
    // Renames from to to, replacing to in one step, and makes the new name
    // survive a power cut; 0 or -1.
    virtual int rename(const char* from, const char* to) = 0;
};

// The back end of every DOS file opened from now on. With none installed it
// ends the process with a message: the program's start forgot to install one.
Files& files();
// Makes files the back end (nullptr: none). Files already open keep the
// back end they were opened with.
void set_files(Files* files);

}  // namespace platform
