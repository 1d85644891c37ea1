// Code page 866 against Unicode and UTF-8: the glyph table, its reverse and
// the UTF-8 coding.
#include "platform/cp866.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace platform {
namespace {

// u8 literals stay UTF-8 whatever the execution character set is.
std::string_view utf8(std::u8string_view text) {
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

TEST(Cp866, EveryCodeMapsBackToItself) {
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(unicode_to_cp866(cp866_to_unicode(uint8_t(code))), code) << "code " << code;
}

TEST(Cp866, GlyphTextOfEveryCodeReadsBackAsTheCodes) {
    std::string all;
    for (int code = 0; code < 256; ++code) all += char(code);
    std::string expected = all;
    expected[0] = ' ';  // code 0 is shown as a blank
    EXPECT_EQ(utf8_to_cp866(cp866_to_glyphs(all)), expected);
}

TEST(Cp866, KnownGlyphs) {
    struct Case {
        uint8_t code;
        char32_t glyph;
    };
    const Case cases[] = {
        {0x00, U'\0'}, {0x01, U'☺'}, {0x0A, U'◙'}, {0x1B, U'←'}, {0x7F, U'⌂'},      {0x80, U'А'},
        {0x8F, U'П'},  {0xA0, U'а'}, {0xAF, U'п'}, {0xB0, U'░'}, {0xBA, U'║'},      {0xC4, U'─'},
        {0xC9, U'╔'},  {0xDB, U'█'}, {0xDF, U'▀'}, {0xE0, U'р'}, {0xEF, U'я'},      {0xF0, U'Ё'},
        {0xF1, U'ё'},  {0xF2, U'Є'}, {0xF7, U'ў'}, {0xF8, U'°'}, {0xF9, U'∙'},      {0xFA, U'·'},
        {0xFB, U'√'},  {0xFC, U'№'}, {0xFD, U'¤'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp866_to_unicode(c.code), c.glyph) << "code " << int(c.code);
        EXPECT_EQ(unicode_to_cp866(c.glyph), c.code) << "code " << int(c.code);
    }
}

TEST(Cp866, AsciiControlsMapToThemselves) {
    EXPECT_EQ(unicode_to_cp866(U'\n'), 0x0A);
    EXPECT_EQ(unicode_to_cp866(U'\r'), 0x0D);
    EXPECT_EQ(unicode_to_cp866(U'\x1B'), 0x1B);
    EXPECT_EQ(unicode_to_cp866(U'\x7F'), 0x7F);
}

// GoogleTest's macros quote their arguments as narrow strings, so text that
// code page 866 lacks stays out of them.
TEST(Cp866, CharactersOutsideTheCodePage) {
    for (char32_t ch : {U'€', U'é', U'\uFFFD', U'\U0001F600'})
        EXPECT_EQ(unicode_to_cp866(ch), -1) << "U+" << std::hex << uint32_t(ch);
    const std::string_view text = utf8(u8"a€b");
    EXPECT_EQ(utf8_to_cp866(text), "a?b");
}

TEST(Cp866, CyrillicTextInBothDirections) {
    // The narrow literal is code page 866 already.
    EXPECT_EQ(std::string("Привет"), "\x8F\xE0\xA8\xA2\xA5\xE2");
    EXPECT_EQ(utf8_to_cp866(utf8(u8"Привет, Ёж!")), "Привет, Ёж!");
    EXPECT_EQ(cp866_to_utf8("Привет"), utf8(u8"Привет"));
}

TEST(Cp866, PrintedTextKeepsControlsButGlyphTextShowsThem) {
    const std::string text("\x00\x01\r\n\x7F\xC9", 6);
    EXPECT_EQ(cp866_to_utf8(text), std::string("\x00\x01\r\n\x7F", 5) + std::string(utf8(u8"╔")));
    const std::string_view glyphs = utf8(u8" ☺♪◙⌂╔");
    EXPECT_EQ(cp866_to_glyphs(text), glyphs);
}

TEST(Utf8, AppendsEachLength) {
    struct Case {
        char32_t ch;
        std::string_view bytes;
    };
    const Case cases[] = {
        {U'A', "A"},
        {0x00A0, "\xC2\xA0"},
        {0x0416, "\xD0\x96"},
        {0x2554, "\xE2\x95\x94"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0xD800, "\xEF\xBF\xBD"},    // a surrogate is no character
        {0x110000, "\xEF\xBF\xBD"},  // beyond Unicode
    };
    for (const Case& c : cases) {
        std::string out;
        append_utf8(out, c.ch);
        EXPECT_EQ(out, c.bytes) << "U+" << std::hex << uint32_t(c.ch);
    }
}

TEST(Utf8, DecodesWellFormedCutAndMalformedSequences) {
    struct Case {
        std::string_view bytes;
        size_t used;
        char32_t ch;  // checked when used > 0
    };
    const Case cases[] = {
        {"A", 1, U'A'},
        {"\xD0\x96xyz", 2, 0x0416},
        {"\xE2\x95\x94", 3, 0x2554},
        {"\xF0\x9F\x98\x80", 4, 0x1F600},
        {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        // Cut: more bytes may still come.
        {"\xD0", 0, 0},
        {"\xE2\x95", 0, 0},
        {"\xF0\x9F\x98", 0, 0},
        // Malformed: one byte, the replacement character.
        {"\x80", 1, 0xFFFD},              // continuation without a lead
        {"\xC0\x80", 1, 0xFFFD},          // overlong NUL
        {"\xC1\xBF", 1, 0xFFFD},          // overlong
        {"\xE0\x80\x80", 1, 0xFFFD},      // overlong
        {"\xED\xA0\x80", 1, 0xFFFD},      // surrogate
        {"\xF4\x90\x80\x80", 1, 0xFFFD},  // beyond U+10FFFF
        {"\xF5\x80\x80\x80", 1, 0xFFFD},
        {"\xFF", 1, 0xFFFD},
        {"\xD0"
         "A",
         1, 0xFFFD},  // lead followed by no continuation
        {"\xE2\x95"
         "A",
         1, 0xFFFD},
    };
    for (const Case& c : cases) {
        char32_t ch = 0;
        const size_t used =
            decode_utf8(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &ch);
        EXPECT_EQ(used, c.used) << testing::PrintToString(std::string(c.bytes));
        if (c.used > 0) {
            EXPECT_EQ(ch, c.ch) << testing::PrintToString(std::string(c.bytes));
        }
    }
}

TEST(Utf8, MalformedOrCutTextBecomesQuestionMarks) {
    EXPECT_EQ(utf8_to_cp866("a\xFF"
                            "b"),
              "a?b");
    EXPECT_EQ(utf8_to_cp866("a\xD0"), "a?");
    EXPECT_EQ(utf8_to_cp866("\xE2\x95"
                            "A"),
              "??A");  // each malformed byte on its own
}

}  // namespace
}  // namespace platform
