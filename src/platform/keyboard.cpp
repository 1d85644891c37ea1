// The keyboard buffer, the two-step read of extended keys, and the key
// words of character keys on the US layout.
#include "platform/keyboard.h"

#include <array>
#include <string_view>

namespace platform {

namespace {

// The scan code of every ASCII code on the US layout: each row of keys
// unshifted and shifted, then the control codes that have keys of their own.
constexpr auto kAsciiScan = [] {
    std::array<uint8_t, 128> scan{};
    struct Row {
        uint8_t first_scan;
        std::string_view plain, shifted;
    };
    const Row rows[] = {
        {0x02, "1234567890-=", "!@#$%^&*()_+"},
        {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
        {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
        {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    };
    for (const Row& row : rows)
        for (size_t i = 0; i < row.plain.size(); ++i) {
            scan[uint8_t(row.plain[i])] = uint8_t(row.first_scan + i);
            scan[uint8_t(row.shifted[i])] = uint8_t(row.first_scan + i);
        }
    scan[' '] = 0x39;
    // Ctrl and a letter (or one of @ \ ] ^ _) gives the code 40h below it
    // on the same key.
    for (int code = 0x00; code < 0x20; ++code) scan[code] = scan[code + 0x40];
    scan[0x08] = scan::kBackspace;
    scan[0x09] = scan::kTab;
    scan[0x0A] = scan::kEnter;  // Ctrl-Enter
    scan[0x0D] = scan::kEnter;
    scan[0x1B] = scan::kEsc;
    scan[0x7F] = scan::kBackspace;  // Ctrl-Backspace
    return scan;
}();

bool is_letter(uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

}  // namespace

uint16_t character_key(uint8_t ch) {
    if (ch >= 0x80) return ch;
    return uint16_t(kAsciiScan[ch] << 8 | ch);
}

uint16_t alt_letter_key(char letter) {
    if (!is_letter(uint8_t(letter))) return 0;
    return extended_key(kAsciiScan[uint8_t(letter)]);
}

void Keyboard::push(uint16_t key_word) {
    if (has_room()) keys_.push_back(key_word);
}

int Keyboard::read_char() {
    if (held_scan_ != 0) {
        const int s = held_scan_;
        held_scan_ = 0;
        return s;
    }
    if (keys_.empty()) return 0;
    const uint16_t word = keys_.front();
    keys_.pop_front();
    const uint8_t ch = word & 0xFF;
    if (ch == 0) held_scan_ = uint8_t(word >> 8);
    return ch;
}

uint16_t Keyboard::read_word() {
    if (held_scan_ != 0) {
        // The first half of this key was read by read_char already.
        const uint16_t word = uint16_t(held_scan_ << 8);
        held_scan_ = 0;
        return word;
    }
    if (keys_.empty()) return 0;
    const uint16_t word = keys_.front();
    keys_.pop_front();
    return word;
}

void Keyboard::clear() {
    keys_.clear();
    held_scan_ = 0;
}

}  // namespace platform
