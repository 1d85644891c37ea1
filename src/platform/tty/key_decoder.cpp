// Terminal input to PC BIOS key words: the codes of the extended keys with
// Shift, Ctrl and Alt, and the tables of the escape sequences that
// terminals send for them.
// Pure tables and functions; no state.
#include "platform/tty/key_decoder.h"

#include <array>
#include <string_view>

#include "platform/cp866.h"
#include "platform/keyboard.h"

namespace platform {

namespace {

constexpr uint8_t kEscByte = 0x1B;
constexpr uint16_t kEscKey = 0x011B;
constexpr uint16_t kEnterKey = 0x1C0D;
constexpr uint16_t kBackspaceKey = 0x0E08;

// The extended keys and the scan codes the BIOS gives them alone and with
// Shift, Ctrl or Alt held (for the editing keys and arrows, the codes of the
// enhanced keyboard; Shift does not change them). When several are held,
// Alt counts before Ctrl and Ctrl before Shift, as in the BIOS's keyboard
// handler.
enum Named : uint8_t {
    kF1,
    kF2,
    kF3,
    kF4,
    kF5,
    kF6,
    kF7,
    kF8,
    kF9,
    kF10,
    kF11,
    kF12,
    kHome,
    kEnd,
    kPgUp,
    kPgDn,
    kInsert,
    kDelete,
    kUp,
    kDown,
    kLeft,
    kRight,
    kBackTab,
    kNamedCount
};

struct Codes {
    uint8_t plain, shift, ctrl, alt;
};

constexpr auto kCodes = [] {
    std::array<Codes, kNamedCount> codes{};
    for (int i = 0; i < 10; ++i)
        codes[kF1 + i] = {uint8_t(scan::kF1 + i), uint8_t(scan::kShiftF1 + i),
                          uint8_t(scan::kCtrlF1 + i), uint8_t(scan::kAltF1 + i)};
    codes[kF11] = {scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11};
    codes[kF12] = {scan::kF12, scan::kShiftF12, scan::kCtrlF12, scan::kAltF12};
    codes[kHome] = {scan::kHome, scan::kHome, 0x77, 0x97};
    codes[kEnd] = {scan::kEnd, scan::kEnd, 0x75, 0x9F};
    codes[kPgUp] = {scan::kPgUp, scan::kPgUp, 0x84, 0x99};
    codes[kPgDn] = {scan::kPgDn, scan::kPgDn, 0x76, 0xA1};
    codes[kInsert] = {scan::kInsert, scan::kInsert, 0x92, 0xA2};
    codes[kDelete] = {scan::kDelete, scan::kDelete, 0x93, 0xA3};
    codes[kUp] = {scan::kUp, scan::kUp, 0x8D, 0x98};
    codes[kDown] = {scan::kDown, scan::kDown, 0x91, 0xA0};
    codes[kLeft] = {scan::kLeft, scan::kLeft, 0x73, 0x9B};
    codes[kRight] = {scan::kRight, scan::kRight, 0x74, 0x9D};
    // Shift-Tab is the extended key 0F00h; Tab alone is a character key.
    codes[kBackTab] = {scan::kTab, scan::kTab, 0x94, 0xA5};
    return codes;
}();

// Modifier bits as xterm counts them: the parameter m is 1 plus these.
constexpr uint8_t kShift = 1, kAlt = 2, kCtrl = 4;

uint16_t named_key(Named key, unsigned mods) {
    const Codes& c = kCodes[key];
    if (mods & kAlt) return extended_key(c.alt);
    if (mods & kCtrl) return extended_key(c.ctrl);
    if (mods & kShift) return extended_key(c.shift);
    return extended_key(c.plain);
}

struct Final {
    uint8_t byte;
    Named key;
    uint8_t mods;  // held by the form itself
};

// CSI followed by parameters and one of these.
constexpr Final kCsiFinals[] = {
    {'A', kUp, 0},
    {'B', kDown, 0},
    {'C', kRight, 0},
    {'D', kLeft, 0},
    {'H', kHome, 0},
    {'F', kEnd, 0},
    {'P', kF1, 0},
    {'Q', kF2, 0},
    {'R', kF3, 0},
    {'S', kF4, 0},
    {'Z', kBackTab, kShift},
    // rxvt: Shift and an arrow
    {'a', kUp, kShift},
    {'b', kDown, kShift},
    {'c', kRight, kShift},
    {'d', kLeft, kShift},
};

// SS3 (ESC O), optionally a modifier, and one of these.
constexpr Final kSs3Finals[] = {
    {'A', kUp, 0},
    {'B', kDown, 0},
    {'C', kRight, 0},
    {'D', kLeft, 0},
    {'H', kHome, 0},
    {'F', kEnd, 0},
    {'P', kF1, 0},
    {'Q', kF2, 0},
    {'R', kF3, 0},
    {'S', kF4, 0},
    // rxvt: Ctrl and an arrow
    {'a', kUp, kCtrl},
    {'b', kDown, kCtrl},
    {'c', kRight, kCtrl},
    {'d', kLeft, kCtrl},
};

// The Linux console's F1..F5: ESC [ [ A..E.
constexpr Final kLinuxFinals[] = {
    {'A', kF1, 0}, {'B', kF2, 0}, {'C', kF3, 0}, {'D', kF4, 0}, {'E', kF5, 0},
};

struct Numbered {
    uint8_t number;
    Named key;
    uint8_t mods;
};

// CSI n ~ (VT220, xterm, the Linux console and rxvt). The Linux console
// sends 25..34 for Shift-F1..F8; rxvt's Home and End are 7 and 8.
constexpr Numbered kTildes[] = {
    {1, kHome, 0},     {2, kInsert, 0},   {3, kDelete, 0},   {4, kEnd, 0},      {5, kPgUp, 0},
    {6, kPgDn, 0},     {7, kHome, 0},     {8, kEnd, 0},      {11, kF1, 0},      {12, kF2, 0},
    {13, kF3, 0},      {14, kF4, 0},      {15, kF5, 0},      {17, kF6, 0},      {18, kF7, 0},
    {19, kF8, 0},      {20, kF9, 0},      {21, kF10, 0},     {23, kF11, 0},     {24, kF12, 0},
    {25, kF1, kShift}, {26, kF2, kShift}, {28, kF3, kShift}, {29, kF4, kShift}, {31, kF5, kShift},
    {32, kF6, kShift}, {33, kF7, kShift}, {34, kF8, kShift},
};

// rxvt ends CSI n with one of these in place of '~' to tell the modifiers.
struct Ending {
    uint8_t byte;
    uint8_t mods;
};
constexpr Ending kTildeEndings[] = {{'~', 0}, {'$', kShift}, {'^', kCtrl}, {'@', kCtrl | kShift}};

// ESC and a key that is not a letter: Alt and that key. Alt-1 .. Alt-9 and
// Alt-0 stand for Alt-F1 .. Alt-F10, which desktops and the Linux console
// keep for themselves; the program has no use for the Alt-digits' own codes.
struct AltKey {
    uint8_t byte;
    uint8_t scan;
};
constexpr AltKey kAltKeys[] = {
    {'1', scan::kAltF1},
    {'2', scan::kAltF1 + 1},
    {'3', scan::kAltF1 + 2},
    {'4', scan::kAltF1 + 3},
    {'5', scan::kAltF1 + 4},
    {'6', scan::kAltF1 + 5},
    {'7', scan::kAltF1 + 6},
    {'8', scan::kAltF1 + 7},
    {'9', scan::kAltF1 + 8},
    {'0', scan::kAltF1 + 9},
    {'-', 0x82},
    {'=', 0x83},
};

// A CSI sequence that has not ended after this many bytes is noise.
constexpr size_t kMaxSequence = 16;
constexpr unsigned kMaxParameter = 9999;

template <typename Entry, size_t N>
const Entry* find(const Entry (&table)[N], uint8_t byte) {
    for (const Entry& e : table)
        if (e.byte == byte) return &e;
    return nullptr;
}

bool is_final(uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}
bool is_digit(uint8_t b) {
    return b >= '0' && b <= '9';
}
bool is_letter(uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

DecodedKey key(size_t consumed, uint16_t word) {
    return {consumed, true, word};
}
DecodedKey dropped(size_t consumed) {
    return {consumed, false, 0};
}
DecodedKey pending() {
    return {};
}

// Modifiers from xterm's parameter m; a missing or zero m means none.
unsigned xterm_mods(unsigned m) {
    return m > 1 ? (m - 1) & (kShift | kAlt | kCtrl) : 0;
}

DecodedKey decode_final(const Final* f, size_t consumed, unsigned mods) {
    if (!f) return dropped(consumed);
    return key(consumed, named_key(f->key, f->mods | mods));
}

// bytes starts with ESC [.
DecodedKey decode_csi(const uint8_t* bytes, size_t n, bool complete) {
    if (n == 2) return complete ? dropped(2) : pending();
    if (bytes[2] == '[') {
        if (n == 3) return complete ? dropped(3) : pending();
        if (!is_final(bytes[3])) return dropped(3);
        return decode_final(find(kLinuxFinals, bytes[3]), 4, 0);
    }
    unsigned params[2] = {0, 0};
    size_t field = 0;
    bool unknown = false;
    size_t i = 2;
    for (; i < n && bytes[i] >= 0x30 && bytes[i] <= 0x3F; ++i) {
        const uint8_t b = bytes[i];
        if (is_digit(b)) {
            if (field < 2 && params[field] <= kMaxParameter)
                params[field] = params[field] * 10 + (b - '0');
        } else if (b == ';') {
            ++field;
        } else {
            unknown = true;  // private parameters: answers to queries, not keys
        }
    }
    // Intermediate bytes; rxvt's '$' is a final byte here.
    for (; i < n && bytes[i] >= 0x20 && bytes[i] <= 0x2F && bytes[i] != '$'; ++i) unknown = true;
    if (i == n) return complete || n >= kMaxSequence ? dropped(n) : pending();
    const uint8_t last = bytes[i];
    if (!is_final(last) && last != '$') return dropped(i);  // cut off by a byte of another key
    const size_t consumed = i + 1;
    if (unknown || field > 1) return dropped(consumed);
    const unsigned mods = xterm_mods(params[1]);
    if (const Ending* e = find(kTildeEndings, last)) {
        for (const Numbered& t : kTildes)
            if (t.number == params[0])
                return key(consumed, named_key(t.key, t.mods | e->mods | mods));
        return dropped(consumed);
    }
    return decode_final(find(kCsiFinals, last), consumed, mods);
}

// bytes starts with ESC O.
DecodedKey decode_ss3(const uint8_t* bytes, size_t n, bool complete) {
    const uint16_t alt_o = alt_letter_key('O');
    if (n == 2) return complete ? key(2, alt_o) : pending();
    // Older xterms put the modifier between O and the final byte.
    unsigned m = 0;
    size_t i = 2;
    for (; i < n && i < 4 && is_digit(bytes[i]); ++i) m = m * 10 + (bytes[i] - '0');
    if (i == n) return complete ? dropped(n) : pending();
    const uint8_t last = bytes[i];
    if (!is_final(last)) return i == 2 ? key(2, alt_o) : dropped(i);
    return decode_final(find(kSs3Finals, last), i + 1, xterm_mods(m));
}

DecodedKey decode_escape(const uint8_t* bytes, size_t n, bool complete) {
    if (n == 1) return complete ? key(1, kEscKey) : pending();
    const uint8_t next = bytes[1];
    if (next == '[') return decode_csi(bytes, n, complete);
    if (next == 'O') return decode_ss3(bytes, n, complete);
    if (is_letter(next)) return key(2, alt_letter_key(char(next)));
    if (const AltKey* a = find(kAltKeys, next)) return key(2, extended_key(a->scan));
    // Esc, and then a key of its own.
    return key(1, kEscKey);
}

DecodedKey decode_character(const uint8_t* bytes, size_t n, bool complete) {
    const uint8_t b = bytes[0];
    if (b == '\n') return key(1, kEnterKey);
    if (b == 0x7F) return key(1, kBackspaceKey);
    if (b < 0x80) return key(1, character_key(b));
    char32_t ch = 0;
    const size_t used = decode_utf8(bytes, n, &ch);
    if (used == 0) return complete ? dropped(n) : pending();
    const int code = unicode_to_cp866(ch);
    if (code < 0) return dropped(used);
    // Typed as Alt and the code on the number pad would give it: no scan code.
    return key(used, uint16_t(code));
}

}  // namespace

DecodedKey decode_key(const uint8_t* bytes, size_t n, bool complete_input) {
    if (n == 0) return pending();
    if (bytes[0] == kEscByte) return decode_escape(bytes, n, complete_input);
    return decode_character(bytes, n, complete_input);
}

}  // namespace platform
