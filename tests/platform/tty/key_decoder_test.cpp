// Terminal input to BIOS key words: every form of key sequence the decoder
// knows, cut and unknown sequences, the lone Esc, and the character keys'
// scan codes.
#include "platform/tty/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace platform {
namespace {

using namespace std::string_view_literals;

DecodedKey decode(std::string_view bytes, bool complete) {
    return decode_key(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), complete);
}

std::string shown(std::string_view bytes) {
    return testing::PrintToString(std::string(bytes));
}

struct KeyCase {
    std::string_view bytes;
    uint16_t key;
};

// Each sequence is the whole input and gives one key, complete or not.
const KeyCase kKeys[] = {
    // Printable ASCII with the US layout's scan codes.
    {"a", 0x1E61},
    {"A", 0x1E41},
    {"z", 0x2C7A},
    {"1", 0x0231},
    {"0", 0x0B30},
    {"!", 0x0221},
    {" ", 0x3920},
    {"~", 0x297E},
    {"?", 0x353F},
    {"\\", 0x2B5C},
    // UTF-8 characters of the code page: their code, no scan code.
    {"\xD0\x96", 0x0086},      // Ж
    {"\xD1\x8F", 0x00EF},      // я
    {"\xD0\x81", 0x00F0},      // Ё
    {"\xE2\x84\x96", 0x00FC},  // №
    {"\xE2\x95\x94", 0x00C9},  // ╔
    {"\xE2\x98\xBA", 0x0001},  // ☺
    // Enter, Backspace, Tab, Ctrl-letters.
    {"\r", 0x1C0D},
    {"\n", 0x1C0D},
    {"\x7F", 0x0E08},
    {"\x08", 0x0E08},
    {"\t", 0x0F09},
    {"\x01", 0x1E01},
    {"\x03", 0x2E03},
    {"\x11", 0x1011},
    {"\x13", 0x1F13},
    {"\x1A", 0x2C1A},
    {"\0"sv, 0x0300},
    // F1..F4: SS3, xterm's CSI 1;m and the older SS3 m forms.
    {"\x1BOP", 0x3B00},
    {"\x1BOQ", 0x3C00},
    {"\x1BOR", 0x3D00},
    {"\x1BOS", 0x3E00},
    {"\x1B[1;2P", 0x5400},
    {"\x1B[1;5Q", 0x5F00},
    {"\x1B[1;3R", 0x6A00},
    {"\x1B[1;2S", 0x5700},
    {"\x1BO2P", 0x5400},
    {"\x1BO5S", 0x6100},
    // F1..F12: VT220 CSI n ~, with xterm's modifier.
    {"\x1B[11~", 0x3B00},
    {"\x1B[12~", 0x3C00},
    {"\x1B[13~", 0x3D00},
    {"\x1B[14~", 0x3E00},
    {"\x1B[15~", 0x3F00},
    {"\x1B[17~", 0x4000},
    {"\x1B[18~", 0x4100},
    {"\x1B[19~", 0x4200},
    {"\x1B[20~", 0x4300},
    {"\x1B[21~", 0x4400},
    {"\x1B[23~", 0x8500},
    {"\x1B[24~", 0x8600},
    {"\x1B[15;2~", 0x5800},
    {"\x1B[17;3~", 0x6D00},
    {"\x1B[21;5~", 0x6700},
    {"\x1B[23;2~", 0x8700},
    {"\x1B[24;2~", 0x8800},
    {"\x1B[23;5~", 0x8900},
    {"\x1B[24;5~", 0x8A00},
    {"\x1B[23;3~", 0x8B00},
    {"\x1B[24;3~", 0x8C00},
    {"\x1B[20;7~", 0x7000},  // Ctrl-Alt: Alt counts
    {"\x1B[12;6~", 0x5F00},  // Ctrl-Shift: Ctrl counts
    // The Linux console: F1..F5 and Shift-F1..F8.
    {"\x1B[[A", 0x3B00},
    {"\x1B[[B", 0x3C00},
    {"\x1B[[C", 0x3D00},
    {"\x1B[[D", 0x3E00},
    {"\x1B[[E", 0x3F00},
    {"\x1B[25~", 0x5400},
    {"\x1B[26~", 0x5500},
    {"\x1B[28~", 0x5600},
    {"\x1B[29~", 0x5700},
    {"\x1B[31~", 0x5800},
    {"\x1B[32~", 0x5900},
    {"\x1B[33~", 0x5A00},
    {"\x1B[34~", 0x5B00},
    // Editing keys.
    {"\x1B[1~", 0x4700},
    {"\x1B[2~", 0x5200},
    {"\x1B[3~", 0x5300},
    {"\x1B[4~", 0x4F00},
    {"\x1B[5~", 0x4900},
    {"\x1B[6~", 0x5100},
    {"\x1B[H", 0x4700},
    {"\x1B[F", 0x4F00},
    {"\x1BOH", 0x4700},
    {"\x1BOF", 0x4F00},
    {"\x1B[1;5H", 0x7700},
    {"\x1B[1;5F", 0x7500},
    {"\x1B[5;5~", 0x8400},
    {"\x1B[6;5~", 0x7600},
    {"\x1B[3;3~", 0xA300},
    // Arrows.
    {"\x1B[A", 0x4800},
    {"\x1B[B", 0x5000},
    {"\x1B[C", 0x4D00},
    {"\x1B[D", 0x4B00},
    {"\x1BOA", 0x4800},
    {"\x1BOB", 0x5000},
    {"\x1BOC", 0x4D00},
    {"\x1BOD", 0x4B00},
    {"\x1B[1;5D", 0x7300},
    {"\x1B[1;5C", 0x7400},
    {"\x1B[1;3A", 0x9800},
    {"\x1B[1;2B", 0x5000},  // Shift leaves an arrow as it is
    // rxvt.
    {"\x1B[7~", 0x4700},
    {"\x1B[8~", 0x4F00},
    {"\x1B[11^", 0x5E00},
    {"\x1B[24^", 0x8A00},
    {"\x1B[23$", 0x8700},
    {"\x1B[7^", 0x7700},
    {"\x1B[a", 0x4800},
    {"\x1BOd", 0x7300},
    // Shift-Tab.
    {"\x1B[Z", 0x0F00},
    // ESC-prefixed Alt.
    {"\x1Bx", 0x2D00},
    {"\x1BX", 0x2D00},
    {"\x1B"
     "a",
     0x1E00},
    {"\x1Bq", 0x1000},
    // Alt and a digit: Alt and the function key of that number.
    {"\x1B"
     "1",
     0x6800},
    {"\x1B"
     "4",
     0x6B00},
    {"\x1B"
     "9",
     0x7000},
    {"\x1B"
     "0",
     0x7100},
    {"\x1B-", 0x8200},
    {"\x1B=", 0x8300},
};

TEST(KeyDecoder, EveryKnownSequence) {
    for (const KeyCase& c : kKeys)
        for (bool complete : {false, true}) {
            const DecodedKey d = decode(c.bytes, complete);
            EXPECT_EQ(d.consumed, c.bytes.size()) << shown(c.bytes);
            EXPECT_TRUE(d.has_key) << shown(c.bytes);
            EXPECT_EQ(d.key, c.key) << shown(c.bytes) << " gave " << std::hex << d.key;
        }
}

struct CutCase {
    std::string_view bytes;
    // Once the input is complete:
    size_t consumed;
    bool has_key;
    uint16_t key;
};

const CutCase kCut[] = {
    {"\x1B", 1, true, 0x011B},   // the lone Esc
    {"\x1BO", 2, true, 0x1800},  // Alt-O
    {"\x1B[", 2, false, 0},     {"\x1B[1", 3, false, 0},   {"\x1B[1;", 4, false, 0},
    {"\x1B[1;5", 5, false, 0},  {"\x1B[[", 3, false, 0},   {"\x1BO5", 3, false, 0},
    {"\xD0", 1, false, 0},      {"\xE2\x95", 2, false, 0},
};

TEST(KeyDecoder, CutSequenceWaitsUntilTheInputIsComplete) {
    for (const CutCase& c : kCut) {
        EXPECT_EQ(decode(c.bytes, false).consumed, 0u) << shown(c.bytes);
        const DecodedKey d = decode(c.bytes, true);
        EXPECT_EQ(d.consumed, c.consumed) << shown(c.bytes);
        EXPECT_EQ(d.has_key, c.has_key) << shown(c.bytes);
        if (c.has_key) {
            EXPECT_EQ(d.key, c.key) << shown(c.bytes);
        }
    }
}

TEST(KeyDecoder, UnknownSequenceIsDroppedWhole) {
    const std::string_view unknown[] = {
        "\x1B[99~",
        "\x1B[22~",
        "\x1B[?1;2c",
        "\x1B[1;5E",
        "\x1B[200~",
        "\x1B[1;2;3~",
        "\x1B[27;5;9~",
        "\x1B[ q",
        "\x1BOx",
        "\x1B[[Z",
        "\xE2\x82\xAC",      // € is not in the code page
        "\xF0\x9F\x98\x80",  // nor is an emoji
        "\xFF",              // malformed
        "\x1B[123456789012~",
    };
    for (std::string_view bytes : unknown) {
        const DecodedKey d = decode(bytes, false);
        EXPECT_EQ(d.consumed, bytes.size()) << shown(bytes);
        EXPECT_FALSE(d.has_key) << shown(bytes);
    }
}

TEST(KeyDecoder, EndlessSequenceIsDroppedWithoutWaitingForever) {
    const std::string bytes = "\x1B[" + std::string(30, '1');
    const DecodedKey d = decode(bytes, false);
    EXPECT_EQ(d.consumed, bytes.size());
    EXPECT_FALSE(d.has_key);
}

// Keys that arrived together in one read.
std::vector<uint16_t> decode_all(std::string_view bytes) {
    std::vector<uint16_t> keys;
    while (!bytes.empty()) {
        const DecodedKey d = decode(bytes, true);
        if (d.consumed == 0) break;
        if (d.has_key) keys.push_back(d.key);
        bytes.remove_prefix(d.consumed);
    }
    return keys;
}

TEST(KeyDecoder, KeysThatArriveTogetherAreTakenOneByOne) {
    struct Case {
        std::string_view bytes;
        std::vector<uint16_t> keys;
    };
    const Case cases[] = {
        {"ab\x1B[A\r", {0x1E61, 0x3062, 0x4800, 0x1C0D}},
        {"\x1B[A\x1B[B", {0x4800, 0x5000}},
        {"\x1B\x1B[A", {0x011B, 0x4800}},  // Esc, then Up
        {"\x1B\x1B", {0x011B, 0x011B}},
        {"\x1B\r", {0x011B, 0x1C0D}},  // Esc and a key that has no Alt form
        {"\x1B[1\x1B[C", {0x4D00}},    // a sequence cut by the next is dropped
        {"\x1B[99~x", {0x2D78}},
        {"\xD0\x9F\xD1\x80", {0x008F, 0x00E0}},  // Пр
        {"\xD0"
         "a",
         {0x1E61}},  // a broken UTF-8 lead byte is dropped
    };
    for (const Case& c : cases) EXPECT_EQ(decode_all(c.bytes), c.keys) << shown(c.bytes);
}

TEST(KeyDecoder, NothingToDecode) {
    EXPECT_EQ(decode("", true).consumed, 0u);
}

TEST(CharacterKey, ScanCodesOfTheUsLayout) {
    struct Case {
        uint8_t ch;
        uint16_t key;
    };
    const Case cases[] = {
        {'q', 0x1071},  {'P', 0x1950},  {'m', 0x326D},  {'@', 0x0340},  {'_', 0x0C5F},
        {'"', 0x2822},  {'`', 0x2960},  {'|', 0x2B7C},  {'.', 0x342E},  {'\r', 0x1C0D},
        {'\n', 0x1C0A}, {0x1B, 0x011B}, {'\t', 0x0F09}, {'\b', 0x0E08}, {0x05, 0x1205},
        {0x80, 0x0080}, {0xFF, 0x00FF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(character_key(c.ch), c.key) << "code " << std::hex << int(c.ch);
}

TEST(AltLetterKey, EitherCaseAndOnlyLetters) {
    EXPECT_EQ(alt_letter_key('X'), 0x2D00);
    EXPECT_EQ(alt_letter_key('x'), 0x2D00);
    EXPECT_EQ(alt_letter_key('A'), 0x1E00);
    EXPECT_EQ(alt_letter_key('M'), 0x3200);
    EXPECT_EQ(alt_letter_key('1'), 0);
}

}  // namespace
}  // namespace platform
