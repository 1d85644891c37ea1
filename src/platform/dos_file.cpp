// DOS text files over POSIX descriptors, with a buffer of our own so that the
// text translation and the disk offsets stay under our control. All transfers
// use pread/pwrite at explicit offsets: the descriptor's own offset is never
// relied on, which keeps switches between reading, writing and appending
// simple. State: the descriptor, the one buffer and where it sits on disk.
#include "platform/dos_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace platform {

namespace {

constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kCtrlZ = 0x1A;

struct OpenMode {
    int flags;
    bool readable, writable, append;
};

bool parse_mode(const char* mode, OpenMode* out) {
    if (mode == nullptr || *mode == '\0') return false;
    bool update = false;
    for (const char* p = mode + 1; *p != '\0'; ++p) {
        if (*p == '+')
            update = true;
        else if (*p != 't' && *p != 'b')
            return false;
    }
    const int access = update ? O_RDWR : O_WRONLY;
    switch (mode[0]) {
        case 'r':
            *out = {update ? O_RDWR : O_RDONLY, true, update, false};
            return true;
        case 'w':
            *out = {access | O_CREAT | O_TRUNC, update, true, false};
            return true;
        case 'a':
            *out = {access | O_CREAT, update, true, true};
            return true;
        default:
            return false;
    }
}

}  // namespace

void dos_path(const char* dos_name, char* out, size_t out_size) {
    if (out_size == 0) return;
    size_t i = 0;
    for (; dos_name[i] != '\0' && i + 1 < out_size; ++i)
        out[i] = dos_name[i] == '\\' ? '/' : dos_name[i];
    out[i] = '\0';
}

DosFile* DosFile::open(const char* dos_name, const char* mode) {
    OpenMode m;
    if (dos_name == nullptr || *dos_name == '\0' || !parse_mode(mode, &m)) return nullptr;
    char path[PATH_MAX];
    if (std::strlen(dos_name) >= sizeof path) return nullptr;
    dos_path(dos_name, path, sizeof path);

    int fd;
    do {
        fd = ::open(path, m.flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    // Linux lets a directory be opened for reading; DOS does not.
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // Appending modes start at the end, as C's "a" streams report it.
    auto* file =
        new (std::nothrow) DosFile(fd, m.readable, m.writable, m.append, m.append ? st.st_size : 0);
    if (file == nullptr) ::close(fd);
    return file;
}

DosFile* DosFile::open_files_ = nullptr;

DosFile::DosFile(int fd, bool readable, bool writable, bool append, int64_t position)
    : fd_(fd), readable_(readable), writable_(writable), append_(append), buffer_pos_(position) {
    next_file_ = open_files_;
    if (next_file_) next_file_->prev_file_ = this;
    open_files_ = this;
}

DosFile::~DosFile() {
    if (fd_ >= 0) close();
    if (prev_file_)
        prev_file_->next_file_ = next_file_;
    else if (open_files_ == this)
        open_files_ = next_file_;
    if (next_file_) next_file_->prev_file_ = prev_file_;
}

void DosFile::close_all() {
    while (open_files_) delete open_files_;
}

int64_t DosFile::position() const {
    switch (last_) {
        case Last::reading:
            return buffer_pos_ + static_cast<int64_t>(next_);
        case Last::writing:
            return buffer_pos_ + static_cast<int64_t>(fill_);
        case Last::none:
            break;
    }
    return buffer_pos_;
}

// Pending bytes that cannot be written are dropped with the error flag set;
// the position moves on as if they had been written, as a C stream's does.
bool DosFile::flush() {
    bool ok = true;
    if (last_ == Last::writing) {
        size_t done = 0;
        while (done < fill_) {
            ssize_t n = pwrite(fd_, buffer_ + done, fill_ - done, buffer_pos_ + done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = false;
                error_ = true;
                break;
            }
            done += static_cast<size_t>(n);
        }
    }
    buffer_pos_ = position();
    fill_ = next_ = 0;
    last_ = Last::none;
    return ok;
}

bool DosFile::start_reading() {
    if (fd_ < 0 || !readable_) {
        error_ = true;
        return false;
    }
    if (last_ == Last::reading) return true;
    if (!flush()) return false;
    last_ = Last::reading;
    return true;
}

bool DosFile::start_writing() {
    if (fd_ < 0 || !writable_) {
        error_ = true;
        return false;
    }
    if (last_ == Last::writing) return true;
    if (!flush()) return false;
    if (append_) {
        off_t end = lseek(fd_, 0, SEEK_END);
        if (end < 0) {
            error_ = true;
            return false;
        }
        buffer_pos_ = end;
    }
    last_ = Last::writing;
    return true;
}

int DosFile::raw_get() {
    if (next_ == fill_) {
        buffer_pos_ += static_cast<int64_t>(fill_);
        fill_ = next_ = 0;
        ssize_t n;
        do {
            n = pread(fd_, buffer_, sizeof buffer_, buffer_pos_);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            error_ = true;
            return -1;
        }
        if (n == 0) {
            eof_ = true;
            return -1;
        }
        fill_ = static_cast<size_t>(n);
    }
    return buffer_[next_++];
}

bool DosFile::put_text(unsigned char ch) {
    if (fill_ + 2 > sizeof buffer_ && (!flush() || !start_writing())) return false;
    if (ch == kLf) buffer_[fill_++] = kCr;
    buffer_[fill_++] = ch;
    return true;
}

int DosFile::get_char() {
    if (!start_reading()) return -1;
    for (;;) {
        int ch = raw_get();
        if (ch == kCr) continue;
        if (ch == kCtrlZ) {
            // The Ctrl-Z stays unread: the text ends there for every later read.
            --next_;
            eof_ = true;
            return -1;
        }
        return ch;
    }
}

char* DosFile::get_line(char* buffer, int size) {
    if (size <= 0 || !start_reading()) return nullptr;
    const bool had_error = error_;
    int n = 0;
    while (n < size - 1) {
        int ch = get_char();
        if (ch < 0) {
            if (error_ && !had_error) return nullptr;
            break;
        }
        buffer[n++] = static_cast<char>(ch);
        if (ch == '\n') break;
    }
    if (n == 0 && size > 1) return nullptr;
    buffer[n] = '\0';
    return buffer;
}

size_t DosFile::read(void* buffer, size_t size, size_t count) {
    if (size == 0 || count == 0 || !start_reading()) return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    for (size_t record = 0; record < count; ++record) {
        for (size_t i = 0; i < size; ++i) {
            int ch = get_char();
            if (ch < 0) return record;
            *out++ = static_cast<unsigned char>(ch);
        }
    }
    return count;
}

size_t DosFile::write(const void* buffer, size_t size, size_t count) {
    if (size == 0 || count == 0 || !start_writing()) return 0;
    const auto* in = static_cast<const unsigned char*>(buffer);
    for (size_t record = 0; record < count; ++record)
        for (size_t i = 0; i < size; ++i)
            if (!put_text(*in++)) return record;
    return count;
}

int DosFile::put_char(int ch) {
    const auto byte = static_cast<unsigned char>(ch);
    if (!start_writing() || !put_text(byte)) return -1;
    return byte;
}

int DosFile::put_string(const char* text) {
    if (!start_writing()) return -1;
    int n = 0;
    for (; text[n] != '\0'; ++n)
        if (!put_text(static_cast<unsigned char>(text[n]))) return -1;
    return n;
}

// Counted by length, not by terminator: "%c" with a zero byte writes a zero.
int DosFile::print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vprint(format, args);
    va_end(args);
    return n;
}

int DosFile::vprint(const char* format, va_list args) {
    char small[512];
    std::string large;
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    const char* text = small;
    if (n >= static_cast<int>(sizeof small)) {
        large.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        text = large.data();
    }
    va_end(again);
    if (n < 0) {
        error_ = true;
        return -1;
    }
    if (!start_writing()) return -1;
    for (int i = 0; i < n; ++i)
        if (!put_text(static_cast<unsigned char>(text[i]))) return -1;
    return n;
}

bool DosFile::seek(int32_t disk_offset) {
    if (fd_ < 0 || disk_offset < 0) return false;
    const bool ok = flush();
    buffer_pos_ = disk_offset;
    eof_ = false;
    return ok;
}

int32_t DosFile::tell() {
    if (fd_ < 0) return -1;
    const int64_t p = position();
    return p > INT32_MAX ? -1 : static_cast<int32_t>(p);
}

void DosFile::rewind() {
    seek(0);
    error_ = false;
}

bool DosFile::close() {
    if (fd_ < 0) return false;
    bool ok = flush();
    if (::close(fd_) != 0) ok = false;
    fd_ = -1;
    if (!ok) error_ = true;
    return ok;
}

}  // namespace platform
