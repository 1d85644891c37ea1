// The last words: the text written since the cursor was last placed, as the
// lines printed on standard error at the way out.
#include "platform/last_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::LastWords;

struct Piece {
    bool placed;       // the cursor is placed before the text
    std::string text;  // code page 866 bytes
};

struct Case {
    const char* what;
    std::vector<Piece> pieces;
    std::string printed;  // UTF-8
};

TEST(LastWords, KeepTheTextSinceTheLastPlacementAsPrintedLines) {
    const Case cases[] = {
        {"a placement starts afresh",
         {{true, "12:00  01-03-2026\n"},
          {true, "\r\x8a\xae\xac\xa0\xad\xa4\xa0 >TERM\n"},
          {false, "Error\n"}},
         "\xd0\x9a\xd0\xbe\xd0\xbc\xd0\xb0\xd0\xbd\xd0\xb4\xd0\xb0 >TERM\nError\n"},
        {"a placement with nothing after it ends the text",
         {{true, "12:00  01-03-2026\n"}, {true, ""}},
         ""},
        {"Backspace, controls and trailing blanks go",
         {{true, "\n\nQRX\bP\x1a\x07   \n\n"}},
         "QRP\n"},
        {"blanks only print nothing", {{true, " \r\n  \n"}}, ""},
    };
    for (const Case& c : cases) {
        LastWords words;
        for (const Piece& p : c.pieces) {
            if (p.placed) words.placed();
            for (char ch : p.text) words.written(uint8_t(ch));
        }
        EXPECT_EQ(words.text(), c.printed) << c.what;
    }
}

TEST(LastWords, KeepOnlyTheLastLinesOfALongText) {
    LastWords words;
    for (int i = 0; i < 500; ++i)
        for (char ch : "line " + std::to_string(i) + "\n") words.written(uint8_t(ch));
    std::string expected;
    for (int i = 500 - LastWords::kLines; i < 500; ++i)
        expected += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(words.text(), expected);
}

}  // namespace
