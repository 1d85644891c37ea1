// DOS text files on the Linux file system. Names use backslashes as DOS
// does; they become slashes and keep their letter case. Writing stores every
// LF as CR LF; reading drops every CR and ends the text at a Ctrl-Z, for
// characters, lines and fixed-size records alike. Positions count bytes on
// disk, and writing past the end extends the file (a gap reads as zeros).
// Each open file owns its descriptor and a small buffer; the descriptor
// comes from the files seam (files.h) chosen when the file was opened.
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

#include "platform/files.h"

namespace platform {

class DosFile {
  public:
    // mode as in C: "r", "r+", "w", "w+", "a", "a+" (text mode; a "t" or
    // "b" in the mode is accepted and ignored). nullptr when it cannot be
    // opened.
    static DosFile* open(const char* dos_name, const char* mode);
    // Closes the file if it is still open (flushing it) and takes it off the
    // list of open files.
    ~DosFile();
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;

    // Reading: the next character, -1 at the end of the text (a Ctrl-Z or
    // the end of the file) or on an error.
    int get_char();
    // As fgets: up to size - 1 characters, through the line end if it comes
    // first; nullptr at the end or on an error.
    char* get_line(char* buffer, int size);
    // count records of size bytes; returns how many were read whole.
    size_t read(void* buffer, size_t size, size_t count);
    // Writing, at the current position (at the end in an appending mode):
    // write returns the records written whole (fewer on an error), put_char
    // the byte written and put_string the characters written, -1 on an error.
    size_t write(const void* buffer, size_t size, size_t count);
    int put_char(int ch);
    int put_string(const char* text);
    // As fprintf, however long the text; the characters written, or -1.
    int print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int vprint(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    // Flushes what is pending and moves to a disk offset from the start; the
    // end of the text is forgotten. False for a negative offset, a closed file
    // or a failed flush (the position moves all the same).
    bool seek(int32_t disk_offset);
    int32_t tell();  // disk offset; -1 when closed or beyond 2 GB
    // seek(0), and the error flag is cleared.
    void rewind();
    // Whether a read met the end of the text since the last seek.
    bool at_end() const { return eof_; }
    // Whether, since the file was opened or last rewound, a read, a write,
    // a flush, a seek to the end for appending, a format or the close
    // failed, or the file was read or written against its mode. The end of
    // the text is not a failure.
    bool failed() const { return error_; }
    // Flushes what is pending and makes everything written survive a power
    // cut. False, with the error flag set, when that fails or the file is
    // closed.
    bool sync();
    // Flushes and closes the descriptor; deletes nothing. False when the
    // file was closed already or the flush or the close failed.
    bool close();

    // Removes the file of a DOS name; false when it cannot be.
    static bool remove(const char* dos_name);
    // Gives file `from` the DOS name `to` in one step, replacing a file of
    // that name, so that readers find the old file or the new one and never
    // a part; the new name survives a power cut. False when it cannot be.
    static bool rename(const char* from, const char* to);

    // Flushes, closes and frees every file still open, as the end of a DOS
    // program does: the program may end while one is open (a fatal error,
    // a scenario that ends mid-command) and what it wrote must not be lost.
    static void close_all();

  private:
    // Takes over open descriptor fd of files, allowed as the mode says, at
    // disk offset `position`, and puts the file at the head of the open list.
    DosFile(Files& files, int fd, bool readable, bool writable, bool append, int64_t position);
    // Every open file is on one list, for close_all.
    DosFile* prev_file_ = nullptr;
    DosFile* next_file_ = nullptr;
    static DosFile* open_files_;
    // The current disk offset, counting what the buffer has taken or holds.
    int64_t position() const;
    // Writes out pending bytes (dropping them with the error flag set when
    // that fails); the buffer is then unused at the current position.
    bool flush();
    // Makes the buffer ready for reading, flushing pending writes. False
    // with the error flag set when closed or not opened for reading, or when
    // the flush failed.
    bool start_reading();
    // Makes the buffer ready for writing, flushing first and, in an
    // appending mode, moving to the end of the file. False with the error
    // flag set when closed or not opened for writing, or when the flush or
    // the seek failed.
    bool start_writing();
    // The next disk byte, refilling the buffer from the file when it is
    // used up; -1 at the end of the file (end flag set) or on an error
    // (error flag set).
    int raw_get();
    // Buffers ch for writing, LF stored as CR LF, flushing a full buffer
    // first; false when that flush fails.
    bool put_text(unsigned char ch);

    Files& files_;                       // the back end of fd_
    int fd_;                             // -1 once closed
    bool readable_, writable_, append_;  // what the mode allows
    bool eof_ = false, error_ = false;   // what at_end and failed report
    // One buffer for reading or writing, whichever was used last. Reading:
    // the disk bytes from buffer_pos_, next_ of fill_ taken. Writing: fill_
    // translated bytes that belong at buffer_pos_. Unused: the position is
    // buffer_pos_.
    enum class Last { none, reading, writing } last_ = Last::none;
    int64_t buffer_pos_;
    size_t fill_ = 0, next_ = 0;
    unsigned char buffer_[4096];
};

// The Linux path of a DOS name into out (at most out_size bytes with the
// terminating zero): backslashes become slashes.
void dos_path(const char* dos_name, char* out, size_t out_size);

}  // namespace platform
