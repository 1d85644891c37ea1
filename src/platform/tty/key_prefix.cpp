// The Ctrl-] sequences: which keys after the prefix name which function key
// and modifier, as a table of character codes.
#include "platform/tty/key_prefix.h"

#include "platform/keyboard.h"

namespace platform {

namespace {

// The keys after the prefix (or after a modifier letter) that name F1..F12,
// in that order: the digit row from left to right.
constexpr char kFunctionKeys[] = "1234567890-=";

struct Modifier {
    uint8_t code;
    uint8_t modifier;
};

// The letters of Shift, Ctrl and Alt in either case, and the Cyrillic
// letters on the same keys by their code page 866 codes (as numbers, so that
// a build that keeps literals in UTF-8 reads them alike).
constexpr Modifier kModifiers[] = {
    {'s', 1}, {'S', 1}, {0xEB, 1}, {0x9B, 1},  // ы Ы
    {'c', 2}, {'C', 2}, {0xE1, 2}, {0x91, 2},  // с С
    {'a', 3}, {'A', 3}, {0xE4, 3}, {0x94, 3},  // ф Ф
};

// The number 0..11 of the function key that a key names, or -1.
int function_key_number(uint16_t key) {
    const uint8_t code = uint8_t(key & 0xFF);
    for (int i = 0; kFunctionKeys[i] != '\0'; ++i)
        if (uint8_t(kFunctionKeys[i]) == code) return i;
    return -1;
}

int modifier_of(uint16_t key) {
    const uint8_t code = uint8_t(key & 0xFF);
    for (const Modifier& m : kModifiers)
        if (m.code == code) return m.modifier;
    return 0;
}

uint16_t function_key(int number, uint8_t modifier) {
    constexpr uint8_t first[4] = {scan::kF1, scan::kShiftF1, scan::kCtrlF1, scan::kAltF1};
    constexpr uint8_t f11[4] = {scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11};
    constexpr uint8_t f12[4] = {scan::kF12, scan::kShiftF12, scan::kCtrlF12, scan::kAltF12};
    if (number == 10) return extended_key(f11[modifier]);
    if (number == 11) return extended_key(f12[modifier]);
    return extended_key(uint8_t(first[modifier] + number));
}

}  // namespace

std::optional<uint16_t> KeyPrefix::take(uint16_t key, int64_t now_ns) {
    if (step_ != Step::kNone && now_ns - last_ns_ >= kTimeoutNs) step_ = Step::kNone;
    last_ns_ = now_ns;
    if (step_ == Step::kNone) {
        if (key != kPrefix) return key;
        step_ = Step::kPrefix;
        modifier_ = 0;
        return std::nullopt;
    }
    const bool just_after_prefix = step_ == Step::kPrefix;
    step_ = Step::kNone;
    if (just_after_prefix) {
        if (key == kPrefix) return key;
        if (const int m = modifier_of(key); m != 0) {
            step_ = Step::kModifier;
            modifier_ = uint8_t(m);
            return std::nullopt;
        }
    }
    const int number = function_key_number(key);
    if (number < 0) return std::nullopt;
    return function_key(number, modifier_);
}

}  // namespace platform
