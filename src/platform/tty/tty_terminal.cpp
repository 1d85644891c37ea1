// The real terminal back end: takes the user's terminal over, draws the
// screen model's changed cells in one write per frame, follows the terminal's
// size, reads and decodes the keys, and gives the terminal back from any
// place, a signal handler included.
#include "platform/tty/tty_terminal.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/cp866.h"
#include "platform/tty/key_decoder.h"

namespace platform {

namespace {

// A lone ESC is the Esc key once this long has passed without another byte.
constexpr int64_t kEscTimeoutNs = 50'000'000;
// Frames go out in pieces no larger than a terminal that reports room for
// output is sure to take at once (the tty layer wakes writers once this
// much is free), so that a write never blocks.
constexpr size_t kWritePiece = 256;

// Taking the screen over and giving it back. Giving back starts with CAN,
// which ends any escape sequence that an interrupted frame left half
// written, so that the rest is read as meant; the screen is cleared too for
// terminals without an alternate screen.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J";
constexpr char kLeave[] = "\x18\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h\x1b[?1049l";

// The PC's colour numbers in the order of the terminal's: the PC counts
// blue, green, red; the terminal red, green, blue.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

volatile sig_atomic_t resized = 0;
std::atomic<TtyTerminal*> current{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free &&
                  std::atomic<TtyTerminal*>::is_always_lock_free,
              "restore runs in signal handlers");

void on_winch(int) {
    resized = 1;
}

int64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

bool terminal_size(int fd, int* cols, int* rows) {
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0) return false;
    *cols = ws.ws_col;
    *rows = ws.ws_row;
    return true;
}

bool large_enough(int cols, int rows) {
    return cols >= kCols && rows >= kRows;
}

void append_number(std::string& out, int n) {
    out += std::to_string(n);
}

// Rows and columns from 0.
void move_to(std::string& out, int row, int col) {
    out += "\x1b[";
    append_number(out, row + 1);
    out += ';';
    append_number(out, col + 1);
    out += 'H';
}

// Sets every part of the colours, so that nothing depends on what was set
// before.
void set_attribute(std::string& out, uint8_t attr) {
    const int fg = attr & 0x0F;
    out += "\x1b[0;";
    append_number(out, (fg & 8 ? 90 : 30) + kAnsiColour[fg & 7]);
    out += ';';
    append_number(out, 40 + kAnsiColour[(attr >> 4) & 7]);
    if (attr & 0x80) out += ";5";
    out += 'm';
}

// The brightness of the PC's sixteen colours, for monochrome terminals.
constexpr int kBrightness[16] = {0, 1, 4, 5, 2, 3, 6, 10, 7, 8, 11, 12, 9, 10, 14, 15};

void set_mono_attribute(std::string& out, uint8_t attr) {
    const int fg = attr & 0x0F, bg = (attr >> 4) & 7;
    out += "\x1b[0";
    if (fg & 8) out += ";1";
    if (kBrightness[bg] > kBrightness[fg]) out += ";7";
    if (attr & 0x80) out += ";5";
    out += 'm';
}

// write() until all is out; only what a signal handler may use.
bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

TerminalKind terminal_kind(const char* term, const char* no_color) {
    // Unset TERM says nothing: a terminal is there, and most draw colour.
    const std::string name = term ? term : "xterm";
    if (name == "dumb" || name == "unknown") return TerminalKind::dumb;
    if (no_color && *no_color) return TerminalKind::monochrome;
    static const char* const kMonochrome[] = {"vt52",  "vt100",      "vt102",     "vt220",  "vt320",
                                              "vt420", "xterm-mono", "ansi-mono", "linux-m"};
    for (const char* mono : kMonochrome)
        if (name == mono) return TerminalKind::monochrome;
    if (name.size() > 2 &&
        (name.compare(name.size() - 2, 2, "-m") == 0 || name.find("-mono") != std::string::npos))
        return TerminalKind::monochrome;
    return TerminalKind::colour;
}

void render_diff(const Screen& now, const uint8_t* drawn, std::string& out, bool colour) {
    int attr = -1;
    // Where the terminal's cursor stands after the cells written so far.
    int at_row = -1, at_col = -1;
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kCols; ++col) {
            const uint8_t ch = now.char_at(row, col);
            const uint8_t a = now.attr_at(row, col);
            const int offset = row * kRowBytes + col * 2;
            if (drawn && drawn[offset] == ch && drawn[offset + 1] == a) continue;
            if (row != at_row || col != at_col) move_to(out, row, col);
            if (a != attr) colour ? set_attribute(out, a) : set_mono_attribute(out, a);
            attr = a;
            append_utf8(out, ch == 0 ? U' ' : cp866_to_unicode(ch));
            at_row = row;
            at_col = col + 1;
        }
}

void render_border(int cols, int rows, uint8_t border, std::string& out, bool colour) {
    if (cols <= kCols && rows <= kRows) return;
    if (colour) {
        // The eight background colours lack only the intensity bit.
        out += "\x1b[0;";
        append_number(out, 40 + kAnsiColour[border & 7]);
        out += 'm';
    } else {
        out += "\x1b[0m";
    }
    if (cols > kCols)
        for (int row = 0; row < std::min(rows, kRows); ++row) {
            move_to(out, row, kCols);
            out.append(size_t(cols - kCols), ' ');
        }
    for (int row = kRows; row < rows; ++row) {
        move_to(out, row, 0);
        out.append(size_t(cols), ' ');
    }
}

std::unique_ptr<TtyTerminal> TtyTerminal::open(int in_fd, int out_fd, std::string& error) {
    if (!isatty(out_fd)) {
        error = "standard output is not a terminal";
        return nullptr;
    }
    const TerminalKind kind = terminal_kind(std::getenv("TERM"), std::getenv("NO_COLOR"));
    if (kind == TerminalKind::dumb) {
        error = "this terminal cannot place the cursor (TERM is ";
        error += std::getenv("TERM");
        error +=
            "); run vernibox in a terminal such as xterm, the Linux console or tmux, or with "
            "--headless";
        return nullptr;
    }
    int cols = 0, rows = 0;
    if (!terminal_size(out_fd, &cols, &rows)) {
        error = "cannot read the size of the terminal: ";
        error += std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<TtyTerminal> terminal(new TtyTerminal(in_fd, out_fd, cols, rows));
    terminal->colour_ = kind == TerminalKind::colour;
    if (!terminal->take_over(error)) return nullptr;
    return terminal;
}

TtyTerminal::TtyTerminal(int in_fd, int out_fd, int cols, int rows)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      tty_fd_(isatty(in_fd) ? in_fd : out_fd),
      keys_from_terminal_(isatty(in_fd) != 0),
      cols_(cols),
      rows_(rows),
      input_open_(keys_from_terminal_) {}

TtyTerminal::~TtyTerminal() {
    restore();
    if (winch_installed_) sigaction(SIGWINCH, &old_winch_, nullptr);
    TtyTerminal* self = this;
    current.compare_exchange_strong(self, nullptr);
}

bool TtyTerminal::take_over(std::string& error) {
    if (tcgetattr(tty_fd_, &saved_) != 0) {
        error = "cannot read the terminal's settings: ";
        error += std::strerror(errno);
        return false;
    }
    struct termios raw = saved_;
    raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~tcflag_t(OPOST);
    raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | IEXTEN);
    // Ctrl-C is a key of the station's; only when keys cannot be read here
    // does it stay the way to stop the program.
    if (keys_from_terminal_) raw.c_lflag &= ~tcflag_t(ISIG);
    raw.c_cflag &= ~tcflag_t(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    // Reads never wait: poll() says when there is something.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;

    struct sigaction winch {};
    winch.sa_handler = on_winch;
    sigemptyset(&winch.sa_mask);
    winch.sa_flags = SA_RESTART;
    winch_installed_ = sigaction(SIGWINCH, &winch, &old_winch_) == 0;

    // From here on a signal finds a terminal to give back.
    current = this;
    active_ = true;
    if (tcsetattr(tty_fd_, TCSAFLUSH, &raw) != 0) {
        error = "cannot change the terminal's settings: ";
        error += std::strerror(errno);
        active_ = false;
        return false;
    }
    write_all(out_fd_, kEnter, sizeof kEnter - 1);
    check_size();
    full_redraw_ = true;
    return true;
}

void TtyTerminal::restore() noexcept {
    if (!active_.exchange(false)) return;
    // The code that a signal interrupted may be about to look at errno.
    const int saved_errno = errno;
    write_all(out_fd_, kLeave, sizeof kLeave - 1);
    tcsetattr(tty_fd_, TCSANOW, &saved_);
    errno = saved_errno;
}

void TtyTerminal::restore_current() noexcept {
    if (TtyTerminal* t = current.load()) t->restore();
}

void TtyTerminal::check_size() {
    resized = 0;
    int cols = 0, rows = 0;
    if (!terminal_size(out_fd_, &cols, &rows)) return;
    cols_ = cols;
    rows_ = rows;
    full_redraw_ = true;
}

void TtyTerminal::present(const Screen& screen) {
    if (!active_) return;
    // A terminal that is slow to take output (a busy terminal emulator) must
    // not hold the station up, since frames are drawn from inside its
    // millisecond waits: the rest of a frame goes out first, and the changes
    // made meanwhile go with the next frame that is drawn.
    if (!unsent_.empty()) {
        flush_unsent();
        if (!unsent_.empty()) return;
    }
    if (resized) check_size();
    frame_.clear();

    if (!large_enough(cols_, rows_)) {
        // Drawing the grid now would wrap and scroll into a garbled screen.
        if (full_redraw_) {
            std::string notice = "Please enlarge the terminal to at least 80x25 (now " +
                                 std::to_string(cols_) + "x" + std::to_string(rows_) + ").";
            notice.resize(std::min(notice.size(), size_t(std::max(cols_, 0))));
            frame_ = "\x1b[0m\x1b[2J\x1b[H\x1b[?25l" + notice;
            full_redraw_ = false;
            notice_shown_ = true;
            cursor_shown_ = false;
            write_frame();
        }
        return;
    }
    if (notice_shown_) {
        notice_shown_ = false;
        full_redraw_ = true;
    }
    if (full_redraw_) {
        frame_ = "\x1b[0m\x1b[2J";
        drawn_valid_ = false;
        border_drawn_ = -1;
        full_redraw_ = false;
    }

    const size_t cells_from = frame_.size();
    render_diff(screen, drawn_valid_ ? drawn_ : nullptr, frame_, colour_);
    std::memcpy(drawn_, screen.memory(), sizeof drawn_);
    drawn_valid_ = true;
    if (screen.border() != border_drawn_) {
        render_border(cols_, rows_, screen.border(), frame_, colour_);
        border_drawn_ = screen.border();
    }
    const bool drew = frame_.size() > cells_from;
    // A visible cursor would run along the cells being drawn.
    if (drew && cursor_shown_) frame_.insert(cells_from, "\x1b[?25l");

    const int row = screen.cursor_row(), col = screen.cursor_col();
    const bool show = !screen.cursor_hidden() && row >= 0 && row < kRows && col >= 0 && col < kCols;
    if (show && (drew || !cursor_shown_ || row != cursor_row_ || col != cursor_col_)) {
        move_to(frame_, row, col);
        frame_ += "\x1b[?25h";
    } else if (!show && cursor_shown_ && !drew) {
        frame_ += "\x1b[?25l";
    }
    cursor_shown_ = show;
    cursor_row_ = row;
    cursor_col_ = col;
    write_frame();
}

void TtyTerminal::write_frame() {
    unsent_ += frame_;
    flush_unsent();
}

void TtyTerminal::flush_unsent() {
    size_t sent = 0;
    while (sent < unsent_.size()) {
        // restore() may have run in a signal handler since the last write.
        if (!active_) break;
        pollfd p{out_fd_, POLLOUT, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLOUT)) break;
        const ssize_t n =
            write(out_fd_, unsent_.data() + sent, std::min(kWritePiece, unsent_.size() - sent));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The screen now shows part of a frame: draw it all next time.
            unsent_.clear();
            full_redraw_ = true;
            return;
        }
        sent += size_t(n);
    }
    unsent_.erase(0, sent);
}

void TtyTerminal::pull_input() {
    while (input_open_ && pending_len_ < kPendingBytes) {
        pollfd p{in_fd_, POLLIN, 0};
        const int ready = poll(&p, 1, 0);
        if (ready <= 0) return;  // nothing waiting, or interrupted: try next time
        if (p.revents & POLLNVAL) {
            input_open_ = false;
            return;
        }
        const bool hung_up = (p.revents & (POLLHUP | POLLERR)) != 0;
        const ssize_t n = read(in_fd_, pending_ + pending_len_, kPendingBytes - pending_len_);
        if (n > 0) {
            pending_len_ += size_t(n);
            last_byte_ns_ = monotonic_ns();
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        // End of input or an error: the terminal will send no more keys.
        if (n < 0 || hung_up) input_open_ = false;
        return;
    }
}

void TtyTerminal::read_keys(Keyboard& keyboard) {
    if (!active_) return;
    pull_input();
    if (pending_len_ == 0) return;
    const int64_t now = monotonic_ns();
    const bool quiet = !input_open_ || now - last_byte_ns_ >= kEscTimeoutNs;
    size_t used = 0;
    while (used < pending_len_) {
        const DecodedKey d = decode_key(pending_ + used, pending_len_ - used, quiet);
        if (d.consumed == 0) break;
        if (d.has_key)
            if (const auto key = key_prefix_.take(d.key, now)) keyboard.push(*key);
        used += d.consumed;
    }
    std::memmove(pending_, pending_ + used, pending_len_ - used);
    pending_len_ -= used;
}

}  // namespace platform
