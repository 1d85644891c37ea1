// DOS text files on the Linux file system. Names use backslashes as DOS
// does; they become slashes and keep their letter case. Writing stores every
// LF as CR LF; reading drops every CR and ends the text at a Ctrl-Z, for
// characters, lines and fixed-size records alike. Positions count bytes on
// disk, and writing past the end extends the file (a gap reads as zeros).
// Each open file owns its descriptor and a small buffer.
//
// Reads and writes may follow each other with or without a seek between
// them; either way they go on at the current position. Appending modes write
// at the end of the file every time, and a Ctrl-Z already at that end stays
// where it is, so text appended after it is hidden from readers: this layer
// never rewrites bytes it was not asked to write.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace platform {

class DosFile {
  public:
    // mode as in C: "r", "r+", "w", "w+", "a", "a+" (text mode; a "t" or
    // "b" in the mode is accepted and ignored). nullptr when it cannot be
    // opened.
    static DosFile* open(const char* dos_name, const char* mode);
    ~DosFile();
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;

    int get_char();                                        // -1 at the end
    char* get_line(char* buffer, int size);                // as fgets; nullptr at the end
    size_t read(void* buffer, size_t size, size_t count);  // records read whole
    size_t write(const void* buffer, size_t size, size_t count);
    int put_char(int ch);
    int put_string(const char* text);
    int print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int vprint(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    bool seek(int32_t disk_offset);  // absolute
    int32_t tell();                  // disk offset
    void rewind();
    bool at_end() const { return eof_; }
    bool failed() const { return error_; }
    bool close();  // flushes; deletes nothing

    // Flushes, closes and frees every file still open, as the end of a DOS
    // program does: the program may end while one is open (a fatal error,
    // a scenario that ends mid-command) and what it wrote must not be lost.
    static void close_all();

  private:
    DosFile(int fd, bool readable, bool writable, bool append, int64_t position);
    // Every open file is on one list, for close_all.
    DosFile* prev_file_ = nullptr;
    DosFile* next_file_ = nullptr;
    static DosFile* open_files_;
    int64_t position() const;
    bool flush();  // writes out pending bytes; the buffer is then unused
    bool start_reading();
    bool start_writing();
    int raw_get();
    bool put_text(unsigned char ch);  // LF stored as CR LF

    int fd_;
    bool readable_, writable_, append_;
    bool eof_ = false, error_ = false;
    // One buffer for reading or writing, whichever was used last. Reading:
    // the disk bytes from buffer_pos_, next_ of fill_ taken. Writing: fill_
    // translated bytes that belong at buffer_pos_. Unused: the position is
    // buffer_pos_.
    enum class Last { none, reading, writing } last_ = Last::none;
    int64_t buffer_pos_;
    size_t fill_ = 0, next_ = 0;
    unsigned char buffer_[4096];
};

// The Linux path of a DOS name: backslashes become slashes.
void dos_path(const char* dos_name, char* out, size_t out_size);

}  // namespace platform
