// Scenario files: what they say, and how a bad one is refused.
#include "sim/scenario.h"

#include <gtest/gtest.h>

namespace {

using platform::parse_scenario;
using platform::Scenario;
using platform::ScenarioCommand;

// A key code holds the scan code in its high byte and the character in its low byte: Enter is 0x1C
// with 0x0D. Keys without a character, such as F1 or Alt-X, have a low byte of zero. Alt-X and
// Alt-x must give the same code.
TEST(Scenario, KeyNamesGiveThePcCodes) {
    const std::pair<const char*, uint16_t> cases[] = {
        {"Enter", 0x1C0D},    {"Esc", 0x011B},       {"Tab", 0x0F09},     {"Backspace", 0x0E08},
        {"Home", 0x4700},     {"End", 0x4F00},       {"PgUp", 0x4900},    {"PgDn", 0x5100},
        {"F1", 0x3B00},       {"F10", 0x4400},       {"F11", 0x8500},     {"F12", 0x8600},
        {"Shift-F1", 0x5400}, {"Shift-F10", 0x5D00}, {"Ctrl-F1", 0x5E00}, {"Alt-F1", 0x6800},
        {"Alt-F10", 0x7100},  {"Alt-F12", 0x8C00},   {"Alt-X", 0x2D00},   {"Alt-x", 0x2D00},
        {"Alt-1", 0x7800},    {"Alt-0", 0x8100},     {"Ctrl-Z", 0x2C1A},  {"Ctrl-C", 0x2E03},
    };
    for (auto [name, key] : cases) {
        uint16_t got = 0;
        ASSERT_TRUE(platform::key_by_name(name, &got)) << name;
        EXPECT_EQ(got, key) << name;
    }
    // F0 and F13 lie just outside the function keys, and Enterr and F1x begin with a good name, so
    // a match on the prefix alone is not enough.
    for (const char* bad : {"F0", "F13", "Shift-X", "Alt-", "Enterr", "Ctrl-1", "F1x"}) {
        uint16_t got;
        EXPECT_FALSE(platform::key_by_name(bad, &got)) << bad;
    }
}

TEST(Scenario, CommandsTimesAndTexts) {
    Scenario sc;
    std::string error;
    ASSERT_TRUE(
        parse_scenario("# a comment\n"
                       "clock 2026-03-01 12:34:00\n"
                       "at 1.5 key \"Hi # not a comment\\r\\xA0\" Enter Alt-X   # comment\n"
                       "carrier on\n"
                       "level 0 22.5\n"
                       "at 10 dump\n"
                       "at 11 disk full\n"
                       "kill 12.5\n"
                       "disk free\n"
                       "end\n",
                       &sc, &error))
        << error;
    EXPECT_TRUE(sc.has_clock);
    EXPECT_EQ(sc.kill_us, 12500000);
    // Clock and kill set fields of the scenario and take no place in the list, which leaves key,
    // carrier, level, dump, disk full, disk free and end. The ASSERT guards the indexing below.
    ASSERT_EQ(sc.commands.size(), 7u);
    const ScenarioCommand& k = sc.commands[0];
    EXPECT_EQ(k.when, ScenarioCommand::When::at);
    EXPECT_EQ(k.at_us, 1500000);
    // The quoted text gives 18 plain characters, its # among them, then \r at 18 and \xA0 at 19;
    // Enter and Alt-X follow as one key each.
    ASSERT_EQ(k.keys.size(), 22u);
    // Only the character byte is compared for typed text; the named keys below are compared whole.
    EXPECT_EQ(k.keys[0] & 0xFF, 'H');
    EXPECT_EQ(k.keys[18] & 0xFF, '\r');
    EXPECT_EQ(k.keys[19] & 0xFF, 0xA0);  // \xNN is a code page 866 byte
    EXPECT_EQ(k.keys[20], 0x1C0D);
    EXPECT_EQ(k.keys[21], 0x2D00);
    // A command without "at" is timed from the one before it.
    EXPECT_EQ(sc.commands[1].when, ScenarioCommand::When::after_previous);
    EXPECT_TRUE(sc.commands[1].on);
    // Levels are written in milliseconds and kept in microseconds: 22.5 becomes 22500.
    EXPECT_EQ(sc.commands[2].duration_us, 22500);
    EXPECT_EQ(sc.commands[4].kind, ScenarioCommand::Kind::disk);
    EXPECT_TRUE(sc.commands[4].on);
    EXPECT_FALSE(sc.commands[5].on);
    EXPECT_EQ(sc.commands[6].kind, ScenarioCommand::Kind::end);
}

TEST(Scenario, CyrillicTextBecomesCodePage866) {
    Scenario sc;
    std::string error;
    // Four UTF-8 bytes make two keys: U+041F becomes 0x8F and U+0440 becomes 0xE0.
    ASSERT_TRUE(parse_scenario("key \"\xD0\x9F\xD1\x80\"\n", &sc, &error)) << error;  // "Пр"
    ASSERT_EQ(sc.commands[0].keys.size(), 2u);
    EXPECT_EQ(sc.commands[0].keys[0] & 0xFF, 0x8F);
    EXPECT_EQ(sc.commands[0].keys[1] & 0xFF, 0xE0);
}

TEST(Scenario, ErrorsNameTheirLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"at 5 dump\nat 4 dump\n", "scenario:2: time goes backwards"},
        {"\n\nfrobnicate\n", "scenario:3: unknown command 'frobnicate'"},
        {"key \"abc\n", "scenario:1: unterminated string"},
        {"key Foo\n", "scenario:1: unknown key 'Foo'"},
        {"key \"\\q\"\n", "scenario:1: unknown escape \\q"},
        {"key \"\\x4\"\n", "scenario:1: \\x needs two hexadecimal digits"},
        {"carrier maybe\n", "scenario:1: carrier needs on or off"},
        {"disk gone\n", "scenario:1: disk needs full or free"},
        {"kill soon\n", "scenario:1: kill needs a time"},
        {"level 2 10\n", "scenario:1: level needs 0 or 1 and a time in milliseconds"},
        {"at -1 dump\n", "scenario:1: bad time '-1'"},
        {"clock 2026-02-30 10:00:00\n", "scenario:1: clock needs YYYY-MM-DD HH:MM:SS"},
        {"dump\nclock 2026-02-03 10:00:00\n",
         "scenario:2: clock must come before the first command"},
        {"end now\n", "scenario:1: end takes no arguments"},
        {"at 3\n", "scenario:1: at needs a time and a command"},
    };
    for (auto [text, message] : cases) {
        Scenario sc;
        std::string error;
        EXPECT_FALSE(parse_scenario(text, &sc, &error)) << text;
        // The whole message is compared, so a change of wording in the parser must be made here
        // too.
        EXPECT_EQ(error, message) << text;
    }
}

}  // namespace
