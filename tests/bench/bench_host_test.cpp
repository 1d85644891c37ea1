// The character error measure of the receive benches: the edit distance
// counts each inserted, dropped and changed character once.
#include "bench_host.h"

#include <gtest/gtest.h>

namespace {

TEST(EditDistance, CountsInsertionsDeletionsAndSubstitutions) {
    struct Case {
        const char* sent;
        const char* copied;
        size_t distance;
    };
    const Case cases[] = {
        {"", "", 0},
        {"CQ DE QQ1ABC", "CQ DE QQ1ABC", 0},
        {"CQ", "", 2},               // nothing copied
        {"", "EE T", 4},             // false characters in noise
        {"KITTEN", "SITTING", 3},    // two changed, one inserted
        {"RYRY 599", "RYRY599", 1},  // a blank lost
        {"ABCD", "ACBD", 2},         // two swapped are two changes
        {"CQ CQ DE QQ1ABC K", "CQ CQ DE QQ!ABC K", 1},
        {"73 K", "73 KXXX", 3},  // characters after the text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bench::edit_distance(c.sent, c.copied), c.distance)
            << c.sent << " / " << c.copied;
        EXPECT_EQ(bench::edit_distance(c.copied, c.sent), c.distance)
            << c.copied << " / " << c.sent;
    }
}

}  // namespace
