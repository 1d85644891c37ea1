// Code page 866, the character set of all text inside the program, and its
// meeting point with UTF-8 at the terminal and in scenario files. Every one
// of the 256 codes has a glyph: the control codes show as the PC's symbols
// (smileys, arrows, note, ...), 80h..AFh and E0h..F7h are the Cyrillic
// letters, B0h..DFh the box and block characters. Pure tables; no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The glyph that the PC shows for a code.
char32_t cp866_to_unicode(uint8_t code);
// The code for a character; the PC glyphs of the control codes map back to
// their codes. -1 for a character the code page does not have.
int unicode_to_cp866(char32_t ch);

// Appends the UTF-8 form of ch.
void append_utf8(std::string& out, char32_t ch);
// Decodes one UTF-8 sequence at the start of bytes. Returns the number of
// bytes it takes (0 when bytes ends inside a sequence); a malformed byte
// counts as one byte and gives U+FFFD.
size_t decode_utf8(const uint8_t* bytes, size_t n, char32_t* ch);

// Whole texts. Characters outside the code page become '?'.
std::string utf8_to_cp866(std::string_view utf8);
// Control codes as themselves (not as glyphs), for texts that are printed.
std::string cp866_to_utf8(std::string_view cp866);
// Every code as its glyph, code 0 as a blank: how a screen dump shows cells.
std::string cp866_to_glyphs(std::string_view cp866);

}  // namespace platform
