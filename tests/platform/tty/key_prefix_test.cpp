// The Ctrl-] sequences for the function keys, fed from terminal bytes
// through the key decoder as the real terminal does: what each sequence
// gives, what cancels one, and the pause after which the prefix is
// forgotten.
#include "platform/tty/key_prefix.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/tty/key_decoder.h"

namespace platform {
namespace {

constexpr int64_t kSecond = 1'000'000'000;

class KeyPrefixTest : public testing::Test {
  protected:
    // Keys typed at now_ns, each byte sequence decoded whole.
    std::vector<uint16_t> type(std::string_view bytes, int64_t now_ns = 0) {
        std::vector<uint16_t> keys;
        while (!bytes.empty()) {
            const DecodedKey d =
                decode_key(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), true);
            if (d.has_key)
                if (const auto k = prefix_.take(d.key, now_ns)) keys.push_back(*k);
            bytes.remove_prefix(d.consumed);
        }
        return keys;
    }

    KeyPrefix prefix_;
};

std::string shown(std::string_view bytes) {
    return testing::PrintToString(std::string(bytes));
}

struct Case {
    std::string_view bytes;
    std::vector<uint16_t> keys;
};

const Case kSequences[] = {
    // The digit row names F1..F12.
    {"\x1D"
     "1",
     {0x3B00}},
    {"\x1D"
     "5",
     {0x3F00}},
    {"\x1D"
     "0",
     {0x4400}},
    {"\x1D-", {0x8500}},
    {"\x1D=", {0x8600}},
    // s, c, a: Shift, Ctrl, Alt; either case.
    {"\x1Ds2", {0x5500}},
    {"\x1DS4", {0x5700}},
    {"\x1Ds=", {0x8800}},
    {"\x1D"
     "c1",
     {0x5E00}},
    {"\x1D"
     "C4",
     {0x6100}},
    {"\x1D"
     "c-",
     {0x8900}},
    {"\x1D"
     "a1",
     {0x6800}},
    {"\x1D"
     "A0",
     {0x7100}},
    {"\x1D"
     "a=",
     {0x8C00}},
    // The same keys on the Cyrillic layout: ы, с, ф, Ф.
    {"\x1D\xD1\x8B"
     "3",
     {0x5600}},
    {"\x1D\xD1\x81"
     "5",
     {0x6200}},
    {"\x1D\xD1\x84"
     "7",
     {0x6E00}},
    {"\x1D\xD0\xA4"
     "2",
     {0x6900}},
    // Twice: Ctrl-] itself, and the key after it is its own again.
    {"\x1D\x1D", {0x1B1D}},
    {"\x1D\x1D"
     "1",
     {0x1B1D, 0x0231}},
    // Any other key cancels and is dropped.
    {"\x1Dx1", {0x0231}},
    {"\x1D!", {}},
    {"\x1D\r", {}},
    {"\x1D\x1B", {}},
    {"\x1D\x1B[11~", {}},
    {"\x1Dsx2", {0x0332}},
    {"\x1Dss2", {0x0332}},
    {"\x1Ds\x1D"
     "1",
     {0x0231}},
    {"\x1D", {}},
    // Keys without the prefix pass as they are; so does the ↔ glyph, which
    // has Ctrl-]'s code but not its key.
    {"a1\x1BOP\x1B[15;5~", {0x1E61, 0x0231, 0x3B00, 0x6200}},
    {"\xE2\x86\x94"
     "1",
     {0x001D, 0x0231}},
    {"x\x1D"
     "c2y",
     {0x2D78, 0x5F00, 0x1579}},
};

TEST_F(KeyPrefixTest, SequencesGiveTheirKeys) {
    for (const Case& c : kSequences) {
        prefix_ = KeyPrefix{};
        EXPECT_EQ(type(c.bytes), c.keys) << shown(c.bytes);
    }
}

TEST_F(KeyPrefixTest, EveryFunctionKeyWithEveryModifierIsReachable) {
    struct Row {
        std::string_view modifier;
        uint8_t scan[12];  // F1 .. F12
    };
    const Row rows[] = {
        {"", {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x85, 0x86}},
        {"s", {0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x87, 0x88}},
        {"c", {0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x89, 0x8A}},
        {"a", {0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x8B, 0x8C}},
    };
    const std::string_view names = "1234567890-=";
    for (const Row& row : rows)
        for (size_t n = 0; n < names.size(); ++n) {
            std::string bytes = "\x1D";
            bytes.append(row.modifier);
            bytes.push_back(names[n]);
            EXPECT_EQ(type(bytes), std::vector<uint16_t>{uint16_t(row.scan[n] << 8)})
                << shown(bytes);
        }
}

TEST_F(KeyPrefixTest, APauseOfTwoSecondsForgetsThePrefix) {
    EXPECT_EQ(type("\x1D", 10 * kSecond), std::vector<uint16_t>{});
    EXPECT_EQ(type("1", 12 * kSecond - 1), std::vector<uint16_t>{0x3B00});

    EXPECT_EQ(type("\x1D", 20 * kSecond), std::vector<uint16_t>{});
    EXPECT_EQ(type("1", 22 * kSecond), std::vector<uint16_t>{0x0231});
}

TEST_F(KeyPrefixTest, ThePauseCountsFromTheModifierLetter) {
    EXPECT_EQ(type("\x1D", 0), std::vector<uint16_t>{});
    EXPECT_EQ(type("c", 1 * kSecond), std::vector<uint16_t>{});
    EXPECT_EQ(type("4", 2 * kSecond + kSecond / 2), std::vector<uint16_t>{0x6100});

    EXPECT_EQ(type("\x1Ds", 10 * kSecond), std::vector<uint16_t>{});
    EXPECT_EQ(type("4", 12 * kSecond), std::vector<uint16_t>{0x0534});
}

TEST_F(KeyPrefixTest, APrefixAfterThePauseStartsAnew) {
    EXPECT_EQ(type("\x1D", 0), std::vector<uint16_t>{});
    EXPECT_EQ(type("\x1D", 5 * kSecond), std::vector<uint16_t>{});
    EXPECT_EQ(type("2", 5 * kSecond), std::vector<uint16_t>{0x3C00});
}

}  // namespace
}  // namespace platform
