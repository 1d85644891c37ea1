// The keyboard buffer and the two-step read of extended keys.
#include "platform/keyboard.h"

namespace platform {

void Keyboard::push(uint16_t key_word) {
    if (keys_.size() < kCapacity) keys_.push_back(key_word);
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
