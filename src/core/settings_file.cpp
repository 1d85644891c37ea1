// Reading the station's settings file, and the commented file a new station
// directory gets. Its texts are ASCII, so the code page the program's
// literals are compiled in leaves them UTF-8.
#include "core/settings_file.h"

#include <cstddef>

namespace {

// The keys that stand for a command-line option of the same name.
const char* const kKeys[] = {"line", "ptt", "mark", "space", "speaker", "rig", "language"};

// Blanks here are space and tab only. A string of nothing else gives "" before the length is
// worked out, since npos cannot serve as a start. For " \tmark " first is 2 and the last letter is
// at 5, so the length is 5 + 1 - 2 = 4.
std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") + 1 - first);
}

// Whether s is well-formed UTF-8 (no overlong form, surrogate or code
// beyond U+10FFFF) without control characters but tab.
bool clean_utf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
            ++i;
            continue;
        }
        // The lead byte tells how many continuation bytes follow. Bytes 0x80 to 0xBF cannot lead,
        // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 upwards would pass U+10FFFF; all
        // of these give 0 and are refused.
        const size_t more = c >= 0xC2 && c <= 0xDF   ? 1
                            : c >= 0xE0 && c <= 0xEF ? 2
                            : c >= 0xF0 && c <= 0xF4 ? 3
                                                     : 0;
        // i + more is the index of the sequence's last byte, so this test also keeps the reads of
        // s[i + k] below inside the string. A sequence cut off by the end of the line is refused.
        if (more == 0 || i + more >= s.size()) return false;
        for (size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        const unsigned char second = static_cast<unsigned char>(s[i + 1]);
        // For four lead bytes part of the second byte's range is barred: after E0 and F0 low
        // values are overlong, after ED high ones are surrogates (ED A0 80 would be U+D800), after
        // F4 high ones lie beyond U+10FFFF.
        if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second >= 0xA0) ||
            (c == 0xF0 && second < 0x90) || (c == 0xF4 && second >= 0x90))
            return false;
        i += more + 1;
    }
    return true;
}

// The option that a key stands for, or "" for none; a port key also gives
// the "COMn=" that goes before its value.
std::string option_of(const std::string& key, std::string* prefix) {
    // The match is exact, capitals included: "mark" gives "--mark", "Mark" gives nothing. The
    // prefix is left untouched here, so the caller must pass it in empty.
    for (const char* k : kKeys)
        if (key == k) return std::string("--") + k;
    // "port COM1" has 9 characters; testing the size first makes key[8] a valid index. substr(5)
    // is then "COM1" and the prefix "COM1=".
    if (key.size() == 9 && key.compare(0, 8, "port COM") == 0 && key[8] >= '1' && key[8] <= '4') {
        *prefix = key.substr(5) + "=";
        return "--port";
    }
    return "";
}

}  // namespace

// Reading stops at the first bad line, and settings then still holds those read before it. On
// success error is not touched.
bool parse_settings(const std::string& text, std::vector<Setting>* settings, std::string* error) {
    settings->clear();
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a byte-order mark
    std::vector<std::string> keys;
    // The number goes up for blank and comment lines too, so that messages name the line as an
    // editor counts it.
    for (int number = 1; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Moved on before any of the checks, because a blank line leaves the body by continue and
        // would otherwise be read again for ever. After a last line without a line end, start is
        // past the size and the loop ends.
        start = end + 1;
        // The CR of a CR LF file must go before clean_utf8 sees the line, which refuses it as a
        // control character.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto fail = [&](const std::string& message) {
            *error = std::string(kSettingsFile) + ":" + std::to_string(number) + ": " + message;
            return false;
        };
        // Tested before the comment is cut off, so a bad byte inside a comment fails the file as
        // well.
        if (!clean_utf8(line)) return fail("not a line of UTF-8 text");
        // A comment begins a line or follows a blank.
        for (size_t i = 0; i < line.size(); ++i)
            if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
                // A '#' inside a word stays part of it: "a#b" is kept whole, "a #b" becomes "a ".
                line.resize(i);
                break;
            }
        line = trimmed(line);
        if (line.empty()) continue;
        // The first '=' divides the line; later ones belong to the value.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) return fail("expected key = value, not '" + line + "'");
        std::string key;
        // Tabs become spaces and a run of blanks shrinks to one, so that "port", several blanks
        // and "COM1" still make the "port COM1" that option_of compares.
        for (char c : trimmed(line.substr(0, eq))) {
            if (c == '\t') c = ' ';
            if (c != ' ' || (!key.empty() && key.back() != ' ')) key += c;
        }
        const std::string value = trimmed(line.substr(eq + 1));
        std::string prefix;
        const std::string option = option_of(key, &prefix);
        if (option.empty())
            return fail("unknown key '" + key +
                        "' (the keys: port COM1 .. port COM4, line, ptt, mark, space, speaker, "
                        "rig, language)");
        if (value.empty()) return fail(key + " needs a value");
        // Keys are compared, not options, because port COM1 and port COM2 both stand for --port
        // and may stand together. keys and settings grow by one entry each per accepted line, so
        // the same index finds the earlier line number.
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key)
                return fail(key + " is set a second time (first on line " +
                            std::to_string((*settings)[i].line) + ")");
        keys.push_back(key);
        settings->push_back({number, option, prefix + value});
    }
    return true;
}

// Every line is blank or a comment, so parse_settings reads no setting from it as it stands. The
// language line must keep its exact spelling: settings() in station_files.cpp searches for it to
// set English.
const char* const kSettingsTemplate =
    "# vernibox.conf: the settings of this station, read at every start.\n"
    "# Lines are `key = value`; `#` begins a comment. An option given on the\n"
    "# command line overrides the key of the same name here. Remove the `#`\n"
    "# before a key to use it.\n"
    "\n"
    "# The language of the screens, the help and the mailbox's replies on the\n"
    "# air: ru (the default) or en. The files do not change with it.\n"
    "# language = ru\n"
    "\n"
    "# The serial device of each COM port that mailbox.cfg or TERVALDO.CFG\n"
    "# names (default COM1 = /dev/ttyS0 ... COM4 = /dev/ttyS3).\n"
    "# port COM1 = /dev/ttyUSB0\n"
    "\n"
    "# The line: serial (a demodulator on CTS of the COM port, the default) or\n"
    "# audio[:DEVICE] (the sound card is the modem; an ALSA device such as\n"
    "# plughw:1, see `aplay -L`).\n"
    "# line = audio:plughw:1\n"
    "\n"
    "# With line = audio: key the transmitter through RTS, DTR or both of a\n"
    "# serial device (add :invert for an interface that keys on a low line);\n"
    "# without ptt or rig, the radio's VOX must key it.\n"
    "# ptt = /dev/ttyUSB1:rts\n"
    "\n"
    "# The tones of the sound-card modem in Hz, 85 to 1000 Hz apart.\n"
    "# mark = 2125\n"
    "# space = 2295\n"
    "\n"
    "# What sounds the speaker's tone: auto, pcspkr, alsa or none.\n"
    "# speaker = auto\n"
    "\n"
    "# A radio under CAT control through Hamlib: it is keyed whenever the\n"
    "# station transmits, and its frequency is shown by the terminal and\n"
    "# offered as the band of a logbook entry. MODEL:DEVICE[:BAUD] with the\n"
    "# model number that `rigctl -l` lists, or rigctld[:HOST[:PORT]] for a\n"
    "# rigctld already running (default localhost:4532).\n"
    "# rig = 3073:/dev/ttyUSB0:19200\n"
    "# rig = rigctld:localhost:4532\n";
