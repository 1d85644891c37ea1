// The Linux file system behind the files seam (platform/files.h): the real
// disk under every DOS file. The program installs it at its start with
// set_files, and so do the tests, the fuzz targets and the benches. Owns
// nothing: each call goes straight to the kernel.
#pragma once

#include "platform/files.h"

namespace platform {

// Every call is retried when a signal interrupts it.
class LinuxFiles : public Files {
  public:
    int open(const char* path, OpenFlags flags) override;
    int stat(int fd, int64_t* size, bool* directory) override;
    long read_at(int fd, void* buffer, size_t n, int64_t offset) override;
    long write_at(int fd, const void* buffer, size_t n, int64_t offset) override;
    int sync(int fd) override;
    int close(int fd) override;
    int remove(const char* path) override;
    int rename(const char* from, const char* to) override;
};

}  // namespace platform
