// The remote station of the simulated line: the codes it sends for a text
// and the levels of its frames.
#include "sim/remote_station.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "line/alphabet.h"

namespace {

using platform::frame_runs;
using platform::LevelRun;
using platform::remote_codes;
using platform::SendStyle;

constexpr int La = kShiftLa, Ru = kShiftRu, Cif = kShiftCif;

TEST(RemoteStation, CodesOfTexts) {
    struct Case {
        const char* text;
        bool twice;
        std::vector<int> codes;
    };
    const Case cases[] = {
        // Every transmission opens with the shift of its first letter.
        {"RY", false, {La, 10, 21}},
        {"RY", true, {La, La, 10, 21}},
        {"ry", false, {Ru, 10, 21}},
        {"1A", false, {Cif, 29, La, 24}},
        {"1A", true, {Cif, Cif, 29, La, La, 24}},
        // The blank is in the figures register.
        {"R Y", false, {La, 10, Cif, 4, La, 21}},
        {"QQ0QQ", false, {La, 29, 29, Cif, 13, La, 29, 29}},
        // Cyrillic capitals go in the Latin register, small letters in the
        // Russian one, and ч ш э ю я with the figures.
        {"ПР", false, {La, 13, 10}},
        {"пр", false, {Ru, 13, 10}},
        {"Привет", false, {La, 13, Ru, 10, 12, 25, 16, 1}},
        {"эя", false, {Cif, 22, 5}},
        // Line ends need no register and do not count as the first letter.
        {"\r\nA", false, {8, 2, La, 24}},
        {"A\r\nB", false, {La, 24, 8, 2, 19}},
        // Characters without a code are left out with their shift.
        {"\x01\t\x1b%@A", false, {La, 24}},
        {"1\\2", false, {Cif, 29, 25}},
        {"1ЪЁъ2", false, {Cif, 29, 25}},
        {"", false, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(remote_codes(c.text, c.twice), c.codes) << c.text;
}

// Each character alone takes the code and the register of the station's
// own transmitter, as it would with no register active.
TEST(RemoteStation, CodesFollowTheStationsAlphabetRules) {
    const int16_t saved[3] = {reg_ru, reg_la, reg_cif};
    reg_ru = reg_la = reg_cif = 0;
    for (int ch = 0; ch < 256; ++ch) {
        const Encoding e = encode_char(uint8_t(ch));
        std::vector<int> expected;
        if (e.code >= 0 && ch > 9 && ch != 0x1B) {
            if (e.shift >= 0) expected.push_back(e.shift);
            expected.push_back(e.code);
        }
        EXPECT_EQ(remote_codes(std::string(1, char(ch)), false), expected) << ch;
    }
    reg_ru = saved[0], reg_la = saved[1], reg_cif = saved[2];
}

TEST(RemoteStation, FrameLevels) {
    struct Case {
        const char* what;
        std::vector<int> codes;
        SendStyle style;
        int64_t begin;
        std::vector<LevelRun> runs;
    };
    const SendStyle standard;
    const Case cases[] = {
        {"all mark joins the stop", {31}, standard, 0, {{0, 22000, 0}, {22000, 165000, 1}}},
        {"all space joins the start",
         {0},
         standard,
         1000,
         {{1000, 133000, 0}, {133000, 166000, 1}}},
        {"frames follow back to back",
         {31, 31},
         standard,
         0,
         {{0, 22000, 0}, {22000, 165000, 1}, {165000, 187000, 0}, {187000, 330000, 1}}},
        {"50 baud, one stop bit",
         {10},
         {20000, 1, false, false},
         0,
         {{0, 40000, 0},
          {40000, 60000, 1},
          {60000, 80000, 0},
          {80000, 100000, 1},
          {100000, 120000, 0},
          {120000, 140000, 1}}},
        {"100 baud, two stop bits, reversed data",
         {10},
         {10000, 2, true, false},
         0,
         {{0, 10000, 0},
          {10000, 20000, 1},
          {20000, 30000, 0},
          {30000, 40000, 1},
          {40000, 50000, 0},
          {50000, 80000, 1}}},
        {"reversed: start stays space, stop stays mark",
         {31},
         {22000, 1.5, true, false},
         0,
         {{0, 132000, 0}, {132000, 165000, 1}}},
    };
    for (const Case& c : cases) {
        const std::vector<LevelRun> runs = frame_runs(c.codes, c.style, c.begin);
        ASSERT_EQ(runs.size(), c.runs.size()) << c.what;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].start, c.runs[i].start) << c.what << " run " << i;
            EXPECT_EQ(runs[i].end, c.runs[i].end) << c.what << " run " << i;
            EXPECT_EQ(runs[i].level, c.runs[i].level) << c.what << " run " << i;
        }
    }
}

// A peer a few percent off keeps its own exact bit: 47 baud frames end where
// 47 baud puts them, not where whole milliseconds would.
TEST(RemoteStation, FractionalBitsDoNotDrift) {
    SendStyle style;
    style.bit_us = 1e6 / 47;
    const std::vector<int> codes(100, 31);
    const std::vector<LevelRun> runs = frame_runs(codes, style, 5);
    ASSERT_EQ(runs.size(), 200u);
    EXPECT_EQ(runs.back().end, 5 + std::llround(100 * 7.5 * 1e6 / 47));
    EXPECT_EQ(runs[198].start, 5 + std::llround(99 * 7.5 * 1e6 / 47));
    for (size_t i = 1; i < runs.size(); ++i) EXPECT_EQ(runs[i].start, runs[i - 1].end) << i;
}

}  // namespace
