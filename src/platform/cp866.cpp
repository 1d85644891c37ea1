// Code page 866 against Unicode and UTF-8: the table of the PC's glyphs, its
// reverse, and the UTF-8 coding used at the terminal and in scenario files.
// Code 0 has no glyph of its own: cp866_to_unicode gives U+0000 for it, so
// that every code maps back to itself, and only cp866_to_glyphs shows it as a
// blank, as the PC's screen does. Pure tables; no state.
#include "platform/cp866.h"

#include <algorithm>
#include <array>
#include <utility>

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// clang-format off
constexpr std::array<char32_t, 256> kGlyphs = {
    // 00h-1Fh: blank, ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼ ► ◄ ↕ ‼ ¶ § ▬ ↨ ↑ ↓ → ← ∟ ↔ ▲ ▼
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 20h-7Eh: ASCII; 7Fh: ⌂
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x2302,
    // 80h-AFh: А..Я, а..п
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    // B0h-DFh: ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐ └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    //          ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // E0h-EFh: р..я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    // F0h-FFh: Ё ё Є є Ї ї Ў ў ° ∙ · √ № ¤ ■ and the no-break space
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};
// clang-format on

// Every code whose glyph lies outside ASCII, sorted by glyph for a binary
// search; ASCII itself, controls included, maps to the same codes.
constexpr int kNonAscii = 160;
constexpr auto kByGlyph = [] {
    std::array<std::pair<char32_t, uint8_t>, kNonAscii> table{};
    int n = 0;
    for (int code = 0; code < 256; ++code)
        if (kGlyphs[code] >= 0x80) table[n++] = {kGlyphs[code], uint8_t(code)};
    std::sort(table.begin(), table.end());
    return table;
}();
static_assert(kByGlyph[0].first >= 0x80, "kNonAscii counts the glyphs outside ASCII");
static_assert(std::adjacent_find(kByGlyph.begin(), kByGlyph.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; }) ==
                  kByGlyph.end(),
              "no two codes share a glyph");

bool continuation(uint8_t b) {
    return (b & 0xC0) == 0x80;
}

}  // namespace

char32_t cp866_to_unicode(uint8_t code) {
    return kGlyphs[code];
}

int unicode_to_cp866(char32_t ch) {
    if (ch < 0x80) return int(ch);
    const auto it = std::lower_bound(kByGlyph.begin(), kByGlyph.end(), ch,
                                     [](const auto& entry, char32_t c) { return entry.first < c; });
    if (it == kByGlyph.end() || it->first != ch) return -1;
    return it->second;
}

void append_utf8(std::string& out, char32_t ch) {
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = kReplacement;
    if (ch < 0x80) {
        out += char(ch);
    } else if (ch < 0x800) {
        out += char(0xC0 | (ch >> 6));
        out += char(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += char(0xE0 | (ch >> 12));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    } else {
        out += char(0xF0 | (ch >> 18));
        out += char(0x80 | ((ch >> 12) & 0x3F));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    }
}

size_t decode_utf8(const uint8_t* bytes, size_t n, char32_t* ch) {
    if (n == 0) return 0;
    const uint8_t lead = bytes[0];
    if (lead < 0x80) {
        *ch = lead;
        return 1;
    }
    size_t length;
    char32_t value;
    // The range the second byte must lie in shuts out overlong forms,
    // surrogates and values beyond U+10FFFF.
    uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        *ch = kReplacement;
        return 1;
    }
    for (size_t i = 1; i < length; ++i) {
        if (i >= n) return 0;
        const uint8_t b = bytes[i];
        const bool fits = i == 1 ? (b >= low && b <= high) : continuation(b);
        if (!fits) {
            *ch = kReplacement;
            return 1;
        }
        value = (value << 6) | (b & 0x3F);
    }
    *ch = value;
    return length;
}

std::string utf8_to_cp866(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t ch = 0;
        size_t used = decode_utf8(bytes + i, utf8.size() - i, &ch);
        if (used == 0) {
            // The text ends inside a sequence: one unknown character.
            used = utf8.size() - i;
            ch = kReplacement;
        }
        const int code = unicode_to_cp866(ch);
        out += code < 0 ? '?' : char(code);
        i += used;
    }
    return out;
}

std::string cp866_to_utf8(std::string_view cp866) {
    std::string out;
    out.reserve(cp866.size() * 2);
    for (char c : cp866) {
        const uint8_t code = uint8_t(c);
        append_utf8(out, code < 0x20 || code == 0x7F ? char32_t(code) : kGlyphs[code]);
    }
    return out;
}

std::string cp866_to_glyphs(std::string_view cp866) {
    std::string out;
    out.reserve(cp866.size() * 2);
    for (char c : cp866) {
        const uint8_t code = uint8_t(c);
        append_utf8(out, code == 0 ? U' ' : kGlyphs[code]);
    }
    return out;
}

}  // namespace platform
