// What the program wrote on its screen in its last moments: the text of
// standard output and the console window since the cursor was last put in
// place, so that a message written just before an exit can be repeated on
// standard error once the user's terminal, and with it the screen, is gone.
// Owns that text, in a fixed buffer of the newest bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class LastWords {
  public:
    // Keeps ch (code page 866) as written at the cursor.
    void written(uint8_t ch);
    // The cursor was put in place (or the window changed): what was written
    // before is a finished text, such as the clock, and is forgotten.
    void placed() { length_ = 0; }
    // Forgets everything.
    void reset() { *this = LastWords{}; }
    // The text as printed lines in UTF-8, each ended by a line feed: line
    // ends as written, carriage returns and other control codes dropped,
    // Backspace taking back a character, blanks at the ends of lines and
    // empty lines at the start and end dropped, at most kLines lines (the
    // last ones). Empty when nothing but blanks was written.
    std::string text() const;

    static constexpr int kLines = 12;

  private:
    static constexpr size_t kSize = 2048;
    char bytes_[kSize] = {};
    size_t length_ = 0;
};

}  // namespace platform
