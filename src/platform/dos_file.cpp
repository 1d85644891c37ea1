// DOS text files over the descriptors of the files seam (files.h), with a
// buffer of our own so that the text translation and the disk offsets stay
// under our control. All transfers read and write at explicit offsets: a
// descriptor's own offset is never relied on, which keeps switches between
// reading, writing and appending simple. State: the back end, the
// descriptor, the one buffer and where it sits on disk.
#include "platform/dos_file.h"

#include <limits.h>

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
    OpenFlags flags;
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
    switch (mode[0]) {
        case 'r':
            *out = {{true, update, false, false}, true, update, false};
            return true;
        case 'w':
            *out = {{update, true, true, true}, update, true, false};
            return true;
        case 'a':
            *out = {{update, true, true, false}, update, true, true};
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

    Files& back_end = files();
    const int fd = back_end.open(path, m.flags);
    if (fd < 0) return nullptr;
    // Linux lets a directory be opened for reading; DOS does not.
    int64_t size = 0;
    bool directory = false;
    if (back_end.stat(fd, &size, &directory) != 0 || directory) {
        back_end.close(fd);
        return nullptr;
    }
    // Appending modes start at the end, as C's "a" streams report it.
    auto* file = new (std::nothrow)
        DosFile(back_end, fd, m.readable, m.writable, m.append, m.append ? size : 0);
    if (file == nullptr) back_end.close(fd);
    return file;
}

bool DosFile::remove(const char* dos_name) {
    char path[PATH_MAX];
    if (dos_name == nullptr || std::strlen(dos_name) >= sizeof path) return false;
    dos_path(dos_name, path, sizeof path);
    return files().remove(path) == 0;
}

bool DosFile::rename(const char* from, const char* to) {
    char old_path[PATH_MAX], new_path[PATH_MAX];
    if (from == nullptr || to == nullptr || std::strlen(from) >= sizeof old_path ||
        std::strlen(to) >= sizeof new_path)
        return false;
    dos_path(from, old_path, sizeof old_path);
    dos_path(to, new_path, sizeof new_path);
    return files().rename(old_path, new_path) == 0;
}

DosFile* DosFile::open_files_ = nullptr;

DosFile::DosFile(Files& files, int fd, bool readable, bool writable, bool append, int64_t position)
    : files_(files),
      fd_(fd),
      readable_(readable),
      writable_(writable),
      append_(append),
      buffer_pos_(position) {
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
            const long n = files_.write_at(fd_, buffer_ + done, fill_ - done,
                                           buffer_pos_ + static_cast<int64_t>(done));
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
        int64_t end = 0;
        bool directory = false;
        if (files_.stat(fd_, &end, &directory) != 0) {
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
        const long n = files_.read_at(fd_, buffer_, sizeof buffer_, buffer_pos_);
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

bool DosFile::sync() {
    if (fd_ < 0) return false;
    bool ok = flush();
    if (files_.sync(fd_) != 0) ok = false;
    if (!ok) error_ = true;
    return ok;
}

bool DosFile::close() {
    if (fd_ < 0) return false;
    bool ok = flush();
    if (files_.close(fd_) != 0) ok = false;
    fd_ = -1;
    if (!ok) error_ = true;
    return ok;
}

}  // namespace platform
