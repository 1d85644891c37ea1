// Turns the bytes a terminal sends for key presses into the PC's BIOS key
// words: printable characters (UTF-8, Cyrillic to code page 866), Enter,
// Esc, Backspace, Tab, Ctrl-letters, F1..F12 with Shift, Ctrl and Alt,
// Home, End, PgUp, PgDn, Insert, Delete, the arrows, and Alt-letters. Knows
// the xterm forms (CSI 1;m P, CSI n;m ~, SS3 P..S), the VT220 and Linux
// console forms (CSI n ~, CSI [ A..E) and ESC-prefixed Alt; Alt-1 .. Alt-9
// and Alt-0 give Alt-F1 .. Alt-F10, which desktops keep for themselves. A
// pure function over a table; no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// What one call of decode_key found at the start of the input.
struct DecodedKey {
    // Bytes taken from the input. 0: the input ends inside a sequence that
    // may still be completed; call again when more bytes came or, with
    // complete_input set, once the Esc time-out has passed.
    size_t consumed = 0;
    bool has_key = false;  // false: the bytes were an unknown sequence and are dropped
    uint16_t key = 0;      // BIOS key word: scan code high, character code low
};

// Decodes the key at the start of the n bytes. complete_input: no more
// bytes will follow soon (the time-out has passed), so a lone Esc is the Esc
// key and a cut sequence is dropped.
DecodedKey decode_key(const uint8_t* bytes, size_t n, bool complete_input);

}  // namespace platform
