// The code tables both ways and the shared register state.
#include "line/alphabet.h"

#include <gtest/gtest.h>

#include "support/fresh_station.h"

namespace {

// Checks character decoding and encoding against fixed values, then runs the tables' own entries
// back through the encoder. decode_code keeps state: a shift code changes reg_ru, reg_la and
// reg_cif, and the codes after it are read in that register, with flag_rus choosing the display
// alphabet. The fixture resets this shared state before each test.
struct Alphabet : ::testing::Test {
    void SetUp() override { test::fresh_station(); }
};

TEST_F(Alphabet, DecodingFollowsTheRegisterAndTheDisplayAlphabet) {
    struct Case {
        int shift, code, rus;
        unsigned char expected;
    };
    const Case cases[] = {
        {27, 16, 0, '3'},          {31, 16, 0, 'E'},         {31, 16, 1, 0x85 /* Е */},
        {0, 16, 0, 'e'},           {0, 16, 1, 0xA5 /* е */}, {27, 5, 1, 0xEF /* я */},
        {31, 1, 0, 'T'},           {27, 29, 0, '1'},         {27, 6, 0, ','},
        {27, 18, 0, 0xE7 /* ч */}, {0, 23, 1, 0xEC /* ь */},
    };
    for (const Case& c : cases) {
        flag_rus = int16_t(c.rus);
        // The shift has to be decoded first: it yields no character, hence -1, but sets the
        // register in which the next code is read.
        EXPECT_EQ(decode_code(c.shift), -1);
        EXPECT_EQ(decode_code(c.code), c.expected) << c.shift << "/" << c.code;
    }
}

TEST_F(Alphabet, SpaceLineFeedAndCarriageReturnInEveryRegister) {
    for (int shift : {0, 27, 31})
        for (int rus : {0, 1}) {
            flag_rus = int16_t(rus);
            decode_code(shift);
            EXPECT_EQ(decode_code(4), ' ');
            EXPECT_EQ(decode_code(2), '\n');
            EXPECT_EQ(decode_code(8), '\r');
        }
}

TEST_F(Alphabet, ShiftCodesSetExactlyOneRegister) {
    decode_code(0);
    EXPECT_EQ(reg_ru + reg_la + reg_cif, 1);
    EXPECT_EQ(reg_ru, 1);
    decode_code(27);
    EXPECT_EQ(reg_cif, 1);
    EXPECT_EQ(reg_ru + reg_la + reg_cif, 1);
}

TEST_F(Alphabet, EncodingGivesTheCodeAndTheShiftNeeded) {
    struct Case {
        unsigned char ch;
        int code, shift;  // shift with the Latin register active
    };
    // The two fields are independent: '!' has no code yet still asks for the figures shift 27,
    // while 'A' has code 24 and needs no shift.
    const Case cases[] = {
        {'A', 24, -1},          {'b', 19, 0},           {' ', 4, 27},
        {'5', 1, 27},           {0x9F /* Я */, -1, -1}, {0xEF /* я */, 5, 27},
        {0x8F /* П */, 13, -1}, {0xE0 /* р */, 10, 0},  {'\n', 2, -1},
        {'\r', 8, -1},          {']', 0, -1},           {'[', 31, -1},
        {'|', 27, 0},           {'!', -1, 27},          {'\\', -1, -1},
        {0xEA /* ъ */, -1, -1}, {0xB0, -1, -1},         {'@', -1, -1},
        {0x7E, -1, -1},         {0xF0 /* Ё */, -1, -1},
    };
    for (const Case& c : cases) {
        const Encoding e = encode_char(c.ch);
        EXPECT_EQ(e.code, c.code) << int(c.ch);
        EXPECT_EQ(e.shift, c.shift) << int(c.ch);
    }
}

TEST_F(Alphabet, EveryLetterCodeRoundTripsThroughItsTable) {
    for (const unsigned char* table : {abc_l1, abc_l2, abc_r1, abc_r2, abc_cif})
        for (int code = 1; code < 31; ++code) {
            // The loop bounds leave out the shifts 0 and 31, and this line the shift 27 and the
            // line ends 2 and 8. Code 4 stays in, since a blank encodes to 4.
            if (code == 2 || code == 8 || code == 27) continue;
            EXPECT_EQ(encode_char(table[code]).code, code) << int(table[code]);
        }
}

}  // namespace
