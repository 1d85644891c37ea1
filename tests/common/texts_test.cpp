// The table of the station's texts: both languages take the same arguments,
// each English text fits where its Russian one stands, and the language
// chosen is the one spoken.
#include "common/texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/fresh_station.h"

namespace {

// The printf conversions of a text, in order ("%d%s"); "%%" is no conversion.
std::string conversions(const char* text) {
    std::string found;
    for (const char* p = text; *p; ++p) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        const char* end = p + 1 + std::strspn(p + 1, "-+ #0123456789.*hlL");
        found.append(p, end + 1);
        p = end;
    }
    return found;
}

TEST(Texts, EveryEnglishTextTakesTheRussianArgumentsAndFitsItsPlace) {
    for (const texts::Entry& e : texts::kTable) {
        SCOPED_TRACE(e.en);
        EXPECT_EQ(conversions(e.en), conversions(e.ru));
        const size_t en = std::strlen(e.en), ru = std::strlen(e.ru);
        if (e.fit == texts::Fit::exact) {
            EXPECT_EQ(en, ru);
        } else if (e.fit == texts::Fit::at_most) {
            EXPECT_LE(en, ru);
        }
        // Shown through code page 866 and keyed through the 5-bit code alike.
        for (const char* p = e.en; *p; ++p) EXPECT_LT(static_cast<unsigned char>(*p), 0x80);
        // The line ends that the Russian text leads and ends with.
        EXPECT_EQ(e.en[0] == '\r' || e.en[0] == '\n', e.ru[0] == '\r' || e.ru[0] == '\n');
        EXPECT_EQ(en > 0 && e.en[en - 1] == '\n', ru > 0 && e.ru[ru - 1] == '\n');
    }
}

TEST(Texts, TheStationSpeaksTheLanguageChosen) {
    test::fresh_station();
    EXPECT_STREQ(tr(Text::farewell), "\nРабота окончена. 73...\n");
    texts::Language language{};
    ASSERT_TRUE(texts::language_named("en", &language));
    texts::state.language = language;
    EXPECT_STREQ(tr(Text::farewell), "\nSESSION ENDED. 73 AND GOOD DX...\n");
    EXPECT_FALSE(texts::language_named("EN", &language));
    EXPECT_FALSE(texts::language_named("", &language));
    test::fresh_station();
    EXPECT_EQ(texts::state.language, texts::Language::ru);
}

}  // namespace
