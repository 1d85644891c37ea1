// The keyboard buffer and the ways the program reads it: a key test without
// reading, a key read without echo (an extended key gives 0 first and its
// scan code second), the BIOS key read with scan code and character code,
// and a line read with echo ended by Enter. Keys arrive as BIOS key words
// (scan code in the high byte, character code in the low byte; 0 for an
// extended key) from the terminal or from a scenario. Owns the buffer and
// the scan code held back between the two halves of an extended key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace platform {

// Scan codes of the keys the program tells apart (PC keyboard, set 1, and
// the BIOS's codes for shifted function keys).
namespace scan {
constexpr uint8_t kEsc = 0x01, kBackspace = 0x0E, kTab = 0x0F, kEnter = 0x1C;
constexpr uint8_t kF1 = 0x3B;                                      // F1..F10 are 3Bh..44h
constexpr uint8_t kShiftF1 = 0x54, kCtrlF1 = 0x5E, kAltF1 = 0x68;  // each ..+9
constexpr uint8_t kF11 = 0x85, kF12 = 0x86;
constexpr uint8_t kShiftF11 = 0x87, kShiftF12 = 0x88;
constexpr uint8_t kCtrlF11 = 0x89, kCtrlF12 = 0x8A;
constexpr uint8_t kAltF11 = 0x8B, kAltF12 = 0x8C;
constexpr uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D;
constexpr uint8_t kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kInsert = 0x52, kDelete = 0x53;
constexpr uint8_t kX = 0x2D;  // the X key: with Alt, the terminal's way out
}  // namespace scan

// The BIOS key word of an extended key and of a character key.
constexpr uint16_t extended_key(uint8_t scan_code) {
    return uint16_t(scan_code << 8);
}
// The key word of a character: with the US layout's scan code where there is
// one; a code page character (80h and above) has scan code 0.
uint16_t character_key(uint8_t ch);
// Alt and a Latin letter: the letter key's scan code, character code 0; 0 for
// anything but a letter.
uint16_t alt_letter_key(char letter);

class Keyboard {
  public:
    static constexpr size_t kCapacity = 64;

    // Adds a key; a full buffer drops it, as the BIOS does.
    void push(uint16_t key_word);
    // Whether push would keep another key.
    bool has_room() const { return keys_.size() < kCapacity; }
    // Whether a key, or the second half of an extended key, can be read.
    bool waiting() const { return held_scan_ != 0 || !keys_.empty(); }
    // Takes a key: its character code, or 0 and then the scan code on the
    // next call. Only called when waiting() is true (0 otherwise).
    int read_char();
    // Takes the whole key word (just the scan code when read_char gave the
    // first half of an extended key). Only called when waiting() is true.
    uint16_t read_word();
    // Drops every key waiting and the half of a key held back.
    void clear();

  private:
    std::deque<uint16_t> keys_;
    uint8_t held_scan_ = 0;
};

}  // namespace platform
