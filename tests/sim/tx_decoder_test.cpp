// Reading back the station's keyed frames from modem control changes.
#include "sim/tx_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "line/alphabet.h"

namespace {

using platform::ListenStyle;
using platform::TxDecoder;

constexpr int La = kShiftLa, Ru = kShiftRu, Cif = kShiftCif;
constexpr uint8_t kReceive = 1, kSpace = 2, kMark = 3;

// Keys frames the way the station's transmitter does: the start element at
// space, the data bits at space or mark (swapped when reversed), the stop at
// mark, and back to the state it started from at the end.
struct Keyer {
    explicit Keyer(uint8_t idle = kReceive) : idle(idle), value(idle) {}
    void set(uint8_t v) {
        if (v != value) changes.push_back({std::llround(t), v});
        value = v;
    }
    void frame(int code, double bit_us, double stop_bits, bool reverse) {
        set(kSpace);
        t += bit_us;
        for (int bit = 16; bit > 0; bit >>= 1) {
            set(((code & bit) != 0) != reverse ? kMark : kSpace);
            t += bit_us;
        }
        set(kMark);
        t += stop_bits * bit_us;
    }
    void frames(const std::vector<int>& codes, double bit_us, bool reverse = false) {
        for (int code : codes) frame(code, bit_us, 1.5, reverse);
        set(idle);
    }
    uint8_t idle, value;
    double t = 1000;
    std::vector<std::pair<int64_t, uint8_t>> changes;
};

std::string decode(const Keyer& k, const ListenStyle& style = {}) {
    TxDecoder d;
    d.listen(style);
    std::string text;
    auto take = [&](int ch) {
        if (ch >= 0) text += char(ch);
    };
    for (auto [t, v] : k.changes) take(d.change(t, v));
    take(d.advance(INT64_MAX));
    return text;
}

TEST(TxDecoder, KeyedFramesGiveTheirCharacters) {
    struct Case {
        const char* what;
        std::vector<int> codes;
        double key_bit_us;
        bool key_reverse;
        ListenStyle listen;
        std::string text;
    };
    const ListenStyle standard;
    const ListenStyle at50{20000, false, false};
    const ListenStyle reversed{22000, true, false};
    const ListenStyle cyrillic{22000, false, true};
    const Case cases[] = {
        {"45.45 baud", {La, 10, 21, Cif, 4, 13, La, 29}, 22000, false, standard, "RY 0Q"},
        {"the register is Latin at first", {10}, 22000, false, standard, "R"},
        {"doubled shifts", {Ru, Ru, 10, 21}, 22000, false, standard, "ry"},
        {"line ends in any register", {Cif, 8, 2}, 22000, false, standard, "\r\n"},
        {"Cyrillic display", {La, 10, 21, Ru, 10, Cif, 1}, 22000, false, cyrillic, "РЫр5"},
        {"50 baud listened at 50", {La, 10, 21}, 20000, false, at50, "RY"},
        // The fifth bit is read in the stop element: 01011.
        {"50 baud listened at 45.45", {10}, 20000, false, standard, "G"},
        {"reversed listened reversed", {La, 10, 21}, 22000, true, reversed, "RY"},
        // The Latin shift reversed is the Russian shift; R reversed is Y.
        {"reversed listened normal", {La, 10}, 22000, true, standard, "y"},
    };
    for (const Case& c : cases) {
        Keyer k;
        k.frames(c.codes, c.key_bit_us, c.key_reverse);
        EXPECT_EQ(decode(k, c.listen), c.text) << c.what;
    }
}

TEST(TxDecoder, AFrameStartsFromAnyStateThatIsNotSpace) {
    for (uint8_t idle : {uint8_t(0), kReceive, kMark}) {
        Keyer k(idle);
        k.frames({La, 10, 21}, 22000);
        EXPECT_EQ(decode(k), "RY") << int(idle);
    }
}

// A character is complete once the middle of its fifth bit has passed, so
// it can be written while the stop element is still being keyed.
TEST(TxDecoder, ACharacterCompletesAfterItsFifthBit) {
    TxDecoder d;
    EXPECT_EQ(d.change(0, kSpace), -1);
    EXPECT_EQ(d.change(22000, kMark), -1);  // 10101: Y
    EXPECT_EQ(d.change(44000, kSpace), -1);
    EXPECT_EQ(d.change(66000, kMark), -1);
    EXPECT_EQ(d.change(88000, kSpace), -1);
    EXPECT_EQ(d.change(110000, kMark), -1);
    EXPECT_EQ(d.advance(121000), -1);  // the fifth bit's middle is not yet past
    // A listen given now applies to later frames only.
    d.listen({20000, true, true});
    EXPECT_EQ(d.advance(121001), 'Y');
    EXPECT_EQ(d.advance(200000), -1);
}

TEST(TxDecoder, AFrameIsDecodedFromTheMomentItCompletes) {
    // Virtual time skips the moments before this one: they must give nothing.
    for (const double bit_us : {22000.0, 10000.0, 13333.3}) {
        TxDecoder d;
        d.listen({bit_us, false, false});
        EXPECT_EQ(d.completes_from(), INT64_MAX);
        d.change(1000, kSpace);  // a start element, then 10000
        d.change(1000 + std::llround(bit_us), kMark);
        d.change(1000 + std::llround(2 * bit_us), kSpace);
        const int64_t from = d.completes_from();
        EXPECT_EQ(from, 1000 + std::llround(5.5 * bit_us) + 1) << bit_us;
        EXPECT_EQ(d.advance(from - 1), -1) << bit_us;
        EXPECT_EQ(d.advance(from), int(abc_l1[16])) << bit_us;
        EXPECT_EQ(d.completes_from(), INT64_MAX) << bit_us;
    }
}

}  // namespace
