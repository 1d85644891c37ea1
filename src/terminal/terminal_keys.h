// The terminal's key codes and the reading of a key as one code. A key is
// held in ch_k as its character code, or, for an extended key, as its scan
// code + 128, so that one int16_t tells every key apart. Owns no state.
#pragma once

#include <cstdint>

#include "platform/keyboard.h"

// The code of the extended key with the given scan code.
constexpr int16_t extended_code(uint8_t scan_code) {
    return int16_t(128 + scan_code);
}

// Character keys.
constexpr int16_t kKeyCtrlC = 3;     // ends a field entry as Enter does
constexpr int16_t kKeyTab = '\t';    // takes the typed line so far (Alt-F9)
constexpr int16_t kKeyEnter = '\r';  // ends a field entry, a keyboard transmission, a typed line
constexpr int16_t kKeyEsc = 27;      // opens the console; stops a text being sent

// Extended keys: the function keys and their Shift, Ctrl and Alt forms,
// whose scan codes follow each other from F1's; the cursor block; Alt-X.
constexpr int16_t kKeyF1 = extended_code(platform::scan::kF1), kKeyF2 = kKeyF1 + 1,
                  kKeyF3 = kKeyF1 + 2, kKeyF4 = kKeyF1 + 3, kKeyF5 = kKeyF1 + 4,
                  kKeyF6 = kKeyF1 + 5, kKeyF7 = kKeyF1 + 6, kKeyF8 = kKeyF1 + 7,
                  kKeyF9 = kKeyF1 + 8, kKeyF10 = kKeyF1 + 9;
constexpr int16_t kKeyF11 = extended_code(platform::scan::kF11),
                  kKeyF12 = extended_code(platform::scan::kF12);
constexpr int16_t kKeyShiftF1 = extended_code(platform::scan::kShiftF1),
                  kKeyShiftF2 = kKeyShiftF1 + 1, kKeyShiftF3 = kKeyShiftF1 + 2,
                  kKeyShiftF4 = kKeyShiftF1 + 3;
constexpr int16_t kKeyCtrlF1 = extended_code(platform::scan::kCtrlF1), kKeyCtrlF2 = kKeyCtrlF1 + 1,
                  kKeyCtrlF3 = kKeyCtrlF1 + 2, kKeyCtrlF4 = kKeyCtrlF1 + 3,
                  kKeyCtrlF5 = kKeyCtrlF1 + 4, kKeyCtrlF6 = kKeyCtrlF1 + 5,
                  kKeyCtrlF7 = kKeyCtrlF1 + 6, kKeyCtrlF8 = kKeyCtrlF1 + 7,
                  kKeyCtrlF9 = kKeyCtrlF1 + 8;
constexpr int16_t kKeyAltF1 = extended_code(platform::scan::kAltF1), kKeyAltF2 = kKeyAltF1 + 1,
                  kKeyAltF3 = kKeyAltF1 + 2, kKeyAltF4 = kKeyAltF1 + 3, kKeyAltF5 = kKeyAltF1 + 4,
                  kKeyAltF6 = kKeyAltF1 + 5, kKeyAltF7 = kKeyAltF1 + 6, kKeyAltF8 = kKeyAltF1 + 7,
                  kKeyAltF9 = kKeyAltF1 + 8, kKeyAltF10 = kKeyAltF1 + 9;
constexpr int16_t kKeyHome = extended_code(platform::scan::kHome);
constexpr int16_t kKeyPgUp = extended_code(platform::scan::kPgUp);
constexpr int16_t kKeyEnd = extended_code(platform::scan::kEnd);
constexpr int16_t kKeyPgDn = extended_code(platform::scan::kPgDn);
constexpr int16_t kKeyAltX = extended_code(platform::scan::kX);

// Reads one key without echo, waiting for it, and returns its code: the
// character code, or for an extended key (both halves read) its scan
// code + 128.
int16_t read_key_code();
// Reads keys without echo until Enter; every other key, extended ones
// included, is dropped.
void wait_for_enter();
