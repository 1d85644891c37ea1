// Reading vernibox.conf: which lines are settings, comments or blank, and
// the one-line refusal of a line that is none of them.
#include "core/settings_file.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Gives texts to parse_settings() and checks what comes back: for a good file the settings in
// order, each with its line number, option and value, and for a bad one a single message that
// names the line. The template is parsed twice, first as it stands and then with its examples
// uncommented, so that the examples keep in step with the keys the parser knows.
TEST(SettingsFile, GoodLinesNameTheOptionsInTheirOrder) {
    const std::string text =
        "\xEF\xBB\xBF# a comment\r\n"
        "\n"
        "   \t\n"
        "port COM1 = /dev/ttyUSB0\n"
        "  port\tCOM4=/dev/ttyS9   # the second radio\n"
        "line = audio:plughw:1\r\n"
        "ptt=/dev/ttyUSB1:rts:invert\n"
        "mark = 1275\n"
        "space = 1445#no comment without a blank before\n"
        "speaker = none\n"
        "rig = rigctld:localhost:4532";
    std::vector<Setting> settings;
    std::string error;
    ASSERT_TRUE(parse_settings(text, &settings, &error)) << error;
    const std::vector<std::vector<std::string>> expected = {
        {"4", "--port", "COM1=/dev/ttyUSB0"},
        {"5", "--port", "COM4=/dev/ttyS9"},
        {"6", "--line", "audio:plughw:1"},
        {"7", "--ptt", "/dev/ttyUSB1:rts:invert"},
        {"8", "--mark", "1275"},
        {"9", "--space", "1445#no comment without a blank before"},
        {"10", "--speaker", "none"},
        {"11", "--rig", "rigctld:localhost:4532"},
    };
    // Stops the test on a different count, because the loop indexes settings by the expected size.
    ASSERT_EQ(settings.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(std::to_string(settings[i].line), expected[i][0]);
        EXPECT_EQ(settings[i].option, expected[i][1]);
        EXPECT_EQ(settings[i].value, expected[i][2]);
    }
}

TEST(SettingsFile, ABadLineIsRefusedWithItsNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    // A comment is taken off before the value is judged, so "speaker =   # none yet" has none. The
    // last three are refused as text: a broken UTF-8 sequence, a control character, and a
    // surrogate, which UTF-8 does not allow.
    const Case cases[] = {
        {"mark = 2125\nfrequency = 14085000\n",
         "vernibox.conf:2: unknown key 'frequency' (the keys: port COM1 .. port COM4, line, ptt, "
         "mark, space, speaker, rig, language)"},
        {"port COM5 = /dev/ttyS4\n",
         "vernibox.conf:1: unknown key 'port COM5' (the keys: port "
         "COM1 .. port COM4, line, ptt, mark, space, speaker, rig, language)"},
        {"--mark = 2125\n",
         "vernibox.conf:1: unknown key '--mark' (the keys: port COM1 .. port "
         "COM4, line, ptt, mark, space, speaker, rig, language)"},
        {"# settings\n\nline audio\n", "vernibox.conf:3: expected key = value, not 'line audio'"},
        {"speaker =   # none yet\n", "vernibox.conf:1: speaker needs a value"},
        {"mark = 2125\nspace = 2295\nmark = 1275\n",
         "vernibox.conf:3: mark is set a second time (first on line 1)"},
        {"line = audio:\xCF\xEB\xE0\xF2\xE0\n", "vernibox.conf:1: not a line of UTF-8 text"},
        {"rig = rigctld\x01\n", "vernibox.conf:1: not a line of UTF-8 text"},
        {"ptt = /dev/\xED\xA0\x80\n", "vernibox.conf:1: not a line of UTF-8 text"},
    };
    for (const Case& c : cases) {
        std::vector<Setting> settings;
        std::string error;
        EXPECT_FALSE(parse_settings(c.text, &settings, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(SettingsFile, TheWrittenFileSetsNothingAndNamesEveryKey) {
    std::vector<Setting> settings;
    std::string error;
    ASSERT_TRUE(parse_settings(kSettingsTemplate, &settings, &error)) << error;
    EXPECT_TRUE(settings.empty());
    const std::string text = kSettingsTemplate;
    for (const char* key : {"# port COM1 = ", "# line = ", "# ptt = ", "# mark = ", "# space = ",
                            "# speaker = ", "# rig = ", "# language = "})
        EXPECT_NE(text.find(std::string("\n") + key), std::string::npos) << key;
    // Each commented key (its first example), uncommented, is a good setting.
    const std::regex commented_key("# ([a-z]+|port COM[1-4]) = \\S+");
    std::string uncommented;
    std::set<std::string> keys;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        // The whole line must be key and value, so an example with words after it is passed over.
        // insert() reports true only for a key not met before; a second example of the same key
        // would be refused as set twice.
        if (std::regex_match(line, m, commented_key) && keys.insert(m[1].str()).second)
            uncommented += line.substr(2) + "\n";
    }
    ASSERT_TRUE(parse_settings(uncommented, &settings, &error)) << error << "\n" << uncommented;
    // One setting for each of the eight keys looked for above. The vector was empty before this
    // parse, so the count is of this parse alone; a new key in the template changes it.
    EXPECT_EQ(settings.size(), 8u) << uncommented;
}

}  // namespace
