// The real back end of the screen and keyboard group: the screen model drawn
// in the user's terminal (alternate screen, UTF-8 glyphs, 16 colours, blink,
// the border colour around the grid) and the keys typed there decoded into
// BIOS key words. Owns the terminal's saved settings, a copy of the cells as
// last drawn, the bytes of a key sequence still coming in, the Ctrl-] key
// sequence under way, and the SIGWINCH handler while the terminal is taken
// over.
#pragma once

#include <signal.h>
#include <termios.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "platform/tty/key_prefix.h"

namespace platform {

class TtyTerminal final : public Terminal {
  public:
    // Checks that out_fd is a terminal that can place the cursor and takes
    // it over: raw input, alternate screen, hidden cursor, blank screen. One
    // smaller than 80 x 25 shows a notice instead of the cells until it is
    // made larger (present). On
    // failure the terminal is left untouched, and the result is null with a
    // one-line message for the caller to print after the program's name
    // (no line end). Keys are read from in_fd only when it is a terminal;
    // any other input gives no keys.
    static std::unique_ptr<TtyTerminal> open(int in_fd, int out_fd, std::string& error);

    TtyTerminal(const TtyTerminal&) = delete;
    TtyTerminal& operator=(const TtyTerminal&) = delete;
    ~TtyTerminal() override;  // restores the terminal if it is still taken over

    // Draws the cells, cursor and border that changed since the last frame
    // (everything after a resize), or a request to enlarge a terminal below
    // 80 x 25. Never waits for a slow terminal: the rest of an unfinished
    // frame goes out first and new changes wait for the next frame.
    void present(const Screen& screen) override;
    // Reads the bytes waiting on the input, decodes the keys among them
    // (a lone Esc once the Esc time-out has passed) through the Ctrl-] prefix
    // into keyboard, and keeps the bytes of an unfinished sequence.
    void read_keys(Keyboard& keyboard) override;
    // Async-signal-safe and idempotent; after it, present and read_keys do
    // nothing.
    void restore() noexcept override;

    // Restores the open terminal, if there is one: for signal and crash
    // handlers that have no pointer to it.
    static void restore_current() noexcept;

  private:
    // Keeps the descriptors and the size open() read; takes nothing over.
    TtyTerminal(int in_fd, int out_fd, int cols, int rows);

    // Saves the settings, makes the terminal raw (Ctrl-C a key when keys are
    // read here), installs the SIGWINCH handler, enters the alternate screen
    // and becomes the current terminal. False with `error` set when the
    // settings cannot be read or changed.
    bool take_over(std::string& error);
    // Clears the resize flag and, when the size can be read, stores it in
    // cols_/rows_ and asks for a full redraw.
    void check_size();
    // Appends the bytes waiting on in_fd_ to pending_ without waiting and
    // notes when the last one came; marks the input closed at its end or on
    // an error.
    void pull_input();
    // Queues frame_ behind what is still unsent and sends what it can.
    void write_frame();
    // Writes as much of unsent_ as the terminal takes without waiting and
    // drops that part; after a failed write drops it all and asks for a full
    // redraw.
    void flush_unsent();

    static constexpr size_t kPendingBytes = 256;  // the room for key bytes not yet decoded

    const int in_fd_;   // where keys are read
    const int out_fd_;  // where frames are drawn
    const int tty_fd_;  // where the settings are changed: the input if it is a terminal
    const bool keys_from_terminal_;  // the input is a terminal
    bool colour_ = true;             // colours are drawn, not only monochrome attributes
    int cols_;                       // the terminal's size as last read
    int rows_;

    std::atomic<bool> active_{false};  // taken over and not yet restored
    bool winch_installed_ = false;     // old_winch_ is to be put back
    struct termios saved_ {};          // the settings to restore
    struct sigaction old_winch_ {};    // the SIGWINCH handler before ours

    uint8_t drawn_[kRows * kRowBytes] = {};  // the cells as last drawn
    bool drawn_valid_ = false;               // drawn_ matches the terminal
    bool full_redraw_ = true;                // the next frame clears and draws everything
    bool notice_shown_ = false;              // the terminal shows the enlarge request
    int border_drawn_ = -1;                  // the border colour drawn (-1: none yet)
    bool cursor_shown_ = false;              // the cursor is shown; where it was drawn below
    int cursor_row_ = -1;
    int cursor_col_ = -1;
    std::string frame_;   // the frame being built
    std::string unsent_;  // the part of the last frame the terminal has not taken yet

    bool input_open_;                      // more keys may come from in_fd_
    uint8_t pending_[kPendingBytes] = {};  // bytes read and not yet decoded
    size_t pending_len_ = 0;               // how many of pending_ are in use
    int64_t last_byte_ns_ = 0;             // monotonic time the last byte came
    KeyPrefix key_prefix_;                 // the Ctrl-] sequence under way
};

// The parts of drawing that need no terminal.

// Appends the text that draws the cells of `now` that differ from `drawn`
// (every cell when drawn is null): cursor moves, colours and UTF-8 glyphs,
// each code as its PC glyph and code 0 as a blank. `drawn` holds cells as
// Screen::memory() does, 80 x 25 of them.
// Without colour, the attribute becomes what a monochrome adapter showed:
// bold for the intense foreground, reverse video where the background is
// brighter than the text, and blink.
void render_diff(const Screen& now, const uint8_t* drawn, std::string& out, bool colour = true);

// What a terminal named by TERM (null when unset) can show, with NO_COLOR
// (null when unset) honoured: colour, only monochrome attributes, or not
// even cursor placement.
enum class TerminalKind { colour, monochrome, dumb };
TerminalKind terminal_kind(const char* term, const char* no_color);

// Appends the text that paints the part of a cols x rows terminal right of
// and below the 80 x 25 grid in the background colour nearest to the border
// colour; nothing when the terminal is no larger than the grid.
void render_border(int cols, int rows, uint8_t border, std::string& out, bool colour = true);

}  // namespace platform
