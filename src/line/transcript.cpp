// The session transcript: lines of received and transmitted characters,
// each appended to transcript.log as "YYYY-MM-DD HH:MM:SS RX text" or
// "... TX text" in one write through the files seam. The transcript is
// second to the message store: a write that fails loses its line only.
#include "line/transcript.h"

#include <cstring>
#include <string>

#include "platform/cp866.h"
#include "platform/files.h"
#include "platform/pc.h"

transcript::State transcript::state;
void transcript::reset() {
    state = State{};
}

namespace {

// A line cut short by a full disk or a kill is ended before the next one,
// so that every line of the file keeps its time and direction.
void append_to_file(std::string text) {
    platform::Files& disk = platform::files();
    platform::OpenFlags flags;
    flags.read = true;
    flags.write = true;
    flags.create = true;
    const int fd = disk.open(kTranscriptName, flags);
    if (fd < 0) return;
    int64_t size = 0;
    bool directory = false;
    if (disk.stat(fd, &size, &directory) == 0 && !directory) {
        char last = '\n';
        if (size > 0 && disk.read_at(fd, &last, 1, size - 1) == 1 && last != '\n')
            text.insert(0, 1, '\n');
        size_t done = 0;
        while (done < text.size()) {
            const long n =
                disk.write_at(fd, text.data() + done, text.size() - done, size + int64_t(done));
            if (n <= 0) break;
            done += size_t(n);
        }
    }
    disk.close(fd);
}

void collect(char direction, unsigned char ch) {
    auto& s = transcript::state;
    if (!s.on) return;
    if (s.direction != direction) {
        transcript_flush();
        s.direction = direction;
    }
    if (ch == '\r' || ch == '\n') {
        transcript_flush();
        return;
    }
    // Other control codes show nothing a reader could use.
    if (ch < 0x20 || ch == 0x7F) return;
    if (s.length == 0) s.started = clock_time();
    s.line[s.length++] = char(ch);
    if (s.length == int16_t(sizeof s.line)) transcript_flush();
}

}  // namespace

void transcript_received(unsigned char ch) {
    collect('R', ch);
}

void transcript_sent(unsigned char ch) {
    collect('T', ch);
}

void transcript_flush() {
    auto& s = transcript::state;
    // Trailing blanks are the padding of a sent text or the gap before a
    // line end; an empty line says nothing.
    while (s.length > 0 && s.line[s.length - 1] == ' ') --s.length;
    if (s.length == 0) return;
    struct tm tm {};
    clock_local(s.started, &tm);
    char stamp[32];
    clock_format(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &tm);
    std::string text = stamp;
    text += s.direction == 'R' ? "RX " : "TX ";
    text += platform::cp866_to_utf8(std::string_view(s.line, size_t(s.length)));
    text += '\n';
    s.length = 0;
    append_to_file(text);
}
