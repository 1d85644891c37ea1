// The scenario file parser and the key names of scenario files.
#include "sim/scenario.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/clock_text.h"
#include "platform/cp866.h"
#include "platform/keyboard.h"

namespace platform {

namespace {

// Turns the text of a scenario into a checked list of commands, and key names into BIOS key words.
// Each line passes through the same stages: its comment is cut off, it is split into words, an
// optional start condition is read, and the verb decides how the remaining words fill a command.
// The helpers report a plain reason and the parser puts the line number in front of it. The result
// is built in a local scenario and handed over only when the whole text has passed, so a refused
// scenario leaves the caller's object as it was.
struct NamedKey {
    const char* name;
    uint16_t key;
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", 0x1C0D},
    {"Esc", 0x011B},
    {"Tab", 0x0F09},
    {"Backspace", 0x0E08},
    {"Home", extended_key(scan::kHome)},
    {"End", extended_key(scan::kEnd)},
    {"PgUp", extended_key(scan::kPgUp)},
    {"PgDn", extended_key(scan::kPgDn)},
    {"Up", extended_key(scan::kUp)},
    {"Down", extended_key(scan::kDown)},
    {"Left", extended_key(scan::kLeft)},
    {"Right", extended_key(scan::kRight)},
    {"Insert", extended_key(scan::kInsert)},
    {"Delete", extended_key(scan::kDelete)},
};

// Takes F1 to F12 with at most one modifier prefix. The prefix picks the scan code of that row's
// first key and the number is added to it: Shift-F3 gives kShiftF1 + 2. A name that does not fit
// is simply not a function key, and key_by_name goes on to its other forms.
bool function_key(const std::string& name, uint16_t* key) {
    std::string rest = name;
    int modifier = 0;  // 0 none, 1 shift, 2 ctrl, 3 alt
    // The search stops at the first prefix found, so Ctrl-Alt-F1 leaves "Alt-F1" behind and fails
    // the test for F below.
    for (auto [prefix, m] : {std::pair{"Shift-", 1}, {"Ctrl-", 2}, {"Alt-", 3}}) {
        const std::string p = prefix;
        if (rest.compare(0, p.size(), p) == 0) {
            rest = rest.substr(p.size());
            modifier = m;
            break;
        }
    }
    // A bare F, as left over from Alt-F or Ctrl-F, is refused here, so that key_by_name can take
    // it as a letter.
    if (rest.size() < 2 || rest[0] != 'F') return false;
    for (size_t i = 1; i < rest.size(); ++i)
        if (!isdigit(uint8_t(rest[i]))) return false;
    const int n = std::atoi(rest.c_str() + 1);
    // The length is tested besides the value because leading zeros do not change the number: F01
    // passes as F1, while F001 is refused.
    if (n < 1 || n > 12 || rest.size() > 3) return false;
    uint8_t s;
    if (n <= 10) {
        constexpr uint8_t base[4] = {scan::kF1, scan::kShiftF1, scan::kCtrlF1, scan::kAltF1};
        s = uint8_t(base[modifier] + n - 1);
    } else {
        // F11 and F12 have base codes of their own, so they are counted from 11 and not from 1.
        constexpr uint8_t f11[4] = {scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11};
        s = uint8_t(f11[modifier] + (n - 11));
    }
    *key = extended_key(s);
    return true;
}

// Splits a line into words; a double-quoted word keeps its blanks and its
// escapes are left for the caller. Returns false for an unterminated quote.
bool split_words(const std::string& line, std::vector<std::string>* words, std::string* error) {
    // A word starting with a quote is stored with both of its quotes, which is how the parser
    // later tells a text from a key name. It ends at the closing quote even when no blank follows,
    // so "ab"Enter yields two words.
    size_t i = 0;
    while (i < line.size()) {
        if (isspace(uint8_t(line[i]))) {
            ++i;
            continue;
        }
        std::string w;
        if (line[i] == '"') {
            w += '"';
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // A backslash takes the next character with it, so an escaped quote does not close
                // the text.
                if (line[i] == '\\' && i + 1 < line.size()) {
                    w += line[i];
                    w += line[i + 1];
                    i += 2;
                    continue;
                }
                if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                w += line[i++];
            }
            if (!closed) {
                *error = "unterminated string";
                return false;
            }
            w += '"';
        } else {
            while (i < line.size() && !isspace(uint8_t(line[i]))) w += line[i++];
        }
        words->push_back(w);
    }
    return true;
}

// The code page 866 bytes of a quoted scenario text, escapes resolved.
bool unquote(const std::string& quoted, std::string* out, std::string* error) {
    // Needs a word as split_words stores it, with a quote at each end; both are cut off here.
    const std::string body = quoted.substr(1, quoted.size() - 2);
    std::string utf8;
    std::string result;
    // Plain characters are gathered and converted as one stretch, since a UTF-8 character may span
    // several bytes and cannot be converted byte by byte.
    auto flush = [&] {
        result += utf8_to_cp866(utf8);
        utf8.clear();
    };
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\') {
            utf8 += body[i];
            continue;
        }
        if (++i >= body.size()) {
            *error = "a backslash ends the string";
            return false;
        }
        // What came before the escape must go out first to keep the order. The escape's own byte
        // is then added directly and is not converted: \x80 is the byte 80h of code page 866,
        // whatever that value would mean in UTF-8.
        flush();
        switch (body[i]) {
            case 'r':
                result += '\r';
                break;
            case 'n':
                result += '\n';
                break;
            case 't':
                result += '\t';
                break;
            case 'e':
                result += '\x1b';
                break;
            case '\\':
                result += '\\';
                break;
            case '"':
                result += '"';
                break;
            case 'x': {
                // With i on the x, the digits are at i + 1 and i + 2, so the body must hold at
                // least i + 3 characters.
                if (body.size() < i + 3 || !isxdigit(uint8_t(body[i + 1])) ||
                    !isxdigit(uint8_t(body[i + 2]))) {
                    *error = "\\x needs two hexadecimal digits";
                    return false;
                }
                result += char(std::strtol(body.substr(i + 1, 2).c_str(), nullptr, 16));
                // Steps over the two digits; the loop's own increment steps over the x.
                i += 2;
                break;
            }
            default:
                *error = std::string("unknown escape \\") + body[i];
                return false;
        }
    }
    flush();
    *out = result;
    return true;
}

// Seconds to whole microseconds, rounded: 1.5 gives 1500000. The entire word must be a number; a
// negative, infinite or NaN value is refused. The limit of 1e9 seconds keeps the product at 1e15,
// well inside int64_t.
bool parse_seconds(const std::string& word, int64_t* us) {
    char* end = nullptr;
    const double s = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != 0 || !std::isfinite(s) || s < 0 || s > 1e9) return false;
    *us = int64_t(std::llround(s * 1e6));
    return true;
}

// Writes value even when it returns false, so callers look at it only after a true result.
bool parse_number(const std::string& word, double* value) {
    char* end = nullptr;
    *value = std::strtod(word.c_str(), &end);
    return !word.empty() && *end == 0 && std::isfinite(*value);
}

// The options of send and listen from w[i] on; send takes all of them,
// listen only baud, reverse and cyrillic.
bool parse_line_options(const std::vector<std::string>& w, size_t i, bool sending,
                        ScenarioCommand* c, std::string* error) {
    // Fields of the command not named by an option keep their defaults, and an option given twice
    // takes its last value. An option with a value skips one more word, which is why has_value is
    // checked before w[i + 1] is read.
    const std::string verb = sending ? "send" : "listen";
    for (; i < w.size(); ++i) {
        const std::string& o = w[i];
        const bool has_value = i + 1 < w.size();
        double v = 0;
        if (o == "baud") {
            if (!has_value || !parse_number(w[i + 1], &v) || v < 10 || v > 300) {
                *error = "baud needs a speed from 10 to 300";
                return false;
            }
            // The command stores the bit length and not the speed: 50 baud becomes 20000
            // microseconds.
            c->bit_us = baud_bit_us(v);
            ++i;
        } else if (o == "stop" && sending) {
            // The exact comparison is sound because 1, 1.5 and 2 have exact binary forms.
            if (!has_value || !parse_number(w[i + 1], &v) || (v != 1 && v != 1.5 && v != 2)) {
                *error = "stop needs 1, 1.5 or 2";
                return false;
            }
            c->stop_bits = v;
            ++i;
        } else if (o == "shifts" && sending) {
            if (!has_value || (w[i + 1] != "once" && w[i + 1] != "twice")) {
                *error = "shifts needs once or twice";
                return false;
            }
            c->double_shifts = w[i + 1] == "twice";
            ++i;
        } else if (o == "reverse") {
            c->reverse = true;
        } else if (o == "cyrillic" && !sending) {
            c->cyrillic = true;
        } else {
            *error = "unknown " + verb + " option '" + o + "'";
            return false;
        }
    }
    return true;
}

}  // namespace

// Dividing would give about 22002.2 microseconds for 45.45, so that value is matched and mapped to
// 22000. The number parsed from a file equals the literal, both being the double nearest to 45.45.
// The speed must not be zero; parse_line_options admits 10 to 300.
double baud_bit_us(double baud) {
    return baud == 45.45 ? kDefaultBitUs : 1e6 / baud;
}

// Tries the fixed names, then function keys, then Alt or Ctrl with a single character. Fixed names
// and prefixes must match in case, but the letter after Alt- or Ctrl- may be small or capital. The
// key is written only on success.
bool key_by_name(const std::string& name, uint16_t* key) {
    for (const NamedKey& k : kNamedKeys)
        if (name == k.name) {
            *key = k.key;
            return true;
        }
    if (function_key(name, key)) return true;
    if (name.size() == 5 && name.compare(0, 4, "Alt-") == 0) {
        const char c = name[4];
        if (isalpha(uint8_t(c))) {
            *key = alt_letter_key(char(toupper(uint8_t(c))));
            return true;
        }
        if (isdigit(uint8_t(c))) {
            // Alt-1..Alt-9, Alt-0: scan codes 78h..81h.
            *key = extended_key(uint8_t(c == '0' ? 0x81 : 0x78 + (c - '1')));
            return true;
        }
    }
    if (name.size() == 6 && name.compare(0, 5, "Ctrl-") == 0 && isalpha(uint8_t(name[5]))) {
        // Ctrl with a letter gives the control codes 1 to 26, so Ctrl-C gives 3. The high byte,
        // the scan code, is taken from the plain letter's key word.
        const uint8_t code = uint8_t(toupper(uint8_t(name[5])) - 'A' + 1);
        *key = uint16_t((character_key(uint8_t(toupper(uint8_t(name[5])))) & 0xFF00) | code);
        return true;
    }
    return false;
}

bool parse_scenario(const std::string& text, Scenario* out, std::string* error) {
    Scenario sc;
    std::istringstream in(text);
    std::string raw;
    int line_no = 0;
    int64_t last_at = 0;
    // Returns false so that a caller can report and leave in one statement. It captures line_no by
    // reference and so names the line being read at that moment.
    auto fail = [&](const std::string& message) {
        *error = "scenario:" + std::to_string(line_no) + ": " + message;
        return false;
    };
    while (std::getline(in, raw)) {
        ++line_no;
        // getline leaves the carriage return of a CR LF line end in place.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // A "#" inside a quoted text is part of the text.
        bool quoted = false;
        for (size_t i = 0; i < raw.size(); ++i) {
            // Escapes are skipped as in split_words; otherwise an escaped quote would seem to end
            // the text and a later # inside it would cut the line.
            if (raw[i] == '\\' && quoted) {
                ++i;
                continue;
            }
            if (raw[i] == '"') quoted = !quoted;
            if (raw[i] == '#' && !quoted) {
                raw.resize(i);
                break;
            }
        }
        std::vector<std::string> w;
        std::string why;
        if (!split_words(raw, &w, &why)) return fail(why);
        // Blank lines and lines holding only a comment end here, but they have been counted, so
        // messages keep the file's numbering.
        if (w.empty()) continue;

        if (w[0] == "clock") {
            if (w.size() != 3) return fail("clock needs YYYY-MM-DD HH:MM:SS");
            bool ok = false;
            const int64_t t = parse_local_time((w[1] + " " + w[2]).c_str(), &ok);
            if (!ok) return fail("clock needs YYYY-MM-DD HH:MM:SS");
            // A kill line may still precede the clock, as it is no command and is not added to the
            // list.
            if (!sc.commands.empty()) return fail("clock must come before the first command");
            sc.has_clock = true;
            sc.clock_start = t;
            continue;
        }

        if (w[0] == "kill") {
            // May stand anywhere in the file, since it belongs to the scenario as a whole; a later
            // kill replaces an earlier one.
            if (w.size() != 2 || !parse_seconds(w[1], &sc.kill_us))
                return fail("kill needs a time");
            continue;
        }

        ScenarioCommand c;
        c.line = line_no;
        // The index of the verb: 0 without a start condition, 2 after at or quiet and its time.
        // The size checks below make sure that w[k] exists.
        size_t k = 0;
        if (w[0] == "at") {
            if (w.size() < 3) return fail("at needs a time and a command");
            if (!parse_seconds(w[1], &c.at_us)) return fail("bad time '" + w[1] + "'");
            // Only at times are compared with each other, and equal times are allowed. Commands
            // between them that start by quiet or after the previous one have no fixed time to
            // compare.
            if (c.at_us < last_at) return fail("time goes backwards");
            last_at = c.at_us;
            c.when = ScenarioCommand::When::at;
            k = 2;
        } else if (w[0] == "quiet") {
            if (w.size() < 3) return fail("quiet needs a time and a command");
            if (!parse_seconds(w[1], &c.quiet_us)) return fail("bad time '" + w[1] + "'");
            c.when = ScenarioCommand::When::quiet;
            k = 2;
        }
        const std::string& verb = w[k];
        if (k > 0 && (verb == "at" || verb == "quiet"))
            return fail("a command takes one of at and quiet");
        // The words after the verb: for "at 5 carrier on" k is 2, and 4 - 2 - 1 leaves one.
        const size_t nargs = w.size() - k - 1;
        if (verb == "key") {
            if (nargs == 0) return fail("key needs keys");
            c.kind = ScenarioCommand::Kind::key;
            // Names and quoted texts may be mixed and keep their order: key "ab" Enter gives three
            // keys. A quoted text gives one key word per code page 866 byte.
            for (size_t i = k + 1; i < w.size(); ++i) {
                if (w[i].front() == '"') {
                    std::string bytes;
                    if (!unquote(w[i], &bytes, &why)) return fail(why);
                    for (unsigned char ch : bytes) c.keys.push_back(character_key(ch));
                } else {
                    uint16_t key;
                    if (!key_by_name(w[i], &key)) return fail("unknown key '" + w[i] + "'");
                    c.keys.push_back(key);
                }
            }
        } else if (verb == "carrier") {
            if (nargs != 1 || (w[k + 1] != "on" && w[k + 1] != "off"))
                return fail("carrier needs on or off");
            c.kind = ScenarioCommand::Kind::carrier;
            c.on = w[k + 1] == "on";
        } else if (verb == "disk") {
            if (nargs != 1 || (w[k + 1] != "full" && w[k + 1] != "free"))
                return fail("disk needs full or free");
            c.kind = ScenarioCommand::Kind::disk;
            // For disk, on means full, so "free" stores false.
            c.on = w[k + 1] == "full";
        } else if (verb == "level") {
            if (nargs != 2 || (w[k + 1] != "0" && w[k + 1] != "1"))
                return fail("level needs 0 or 1 and a time in milliseconds");
            char* end = nullptr;
            const double ms = std::strtod(w[k + 2].c_str(), &end);
            if (*end != 0 || !std::isfinite(ms) || ms < 0 || ms > 1e9)
                return fail("bad milliseconds '" + w[k + 2] + "'");
            c.kind = ScenarioCommand::Kind::level;
            c.level = w[k + 1] == "1";
            // Milliseconds may have a fraction: 0.5 becomes 500 microseconds.
            c.duration_us = int64_t(std::llround(ms * 1000));
        } else if (verb == "send") {
            // The text must come first, directly after send; the options are read from the word
            // behind it.
            if (nargs == 0 || w[k + 1].front() != '"') return fail("send needs a quoted text");
            if (!unquote(w[k + 1], &c.text, &why)) return fail(why);
            c.kind = ScenarioCommand::Kind::send;
            if (!parse_line_options(w, k + 2, true, &c, &why)) return fail(why);
        } else if (verb == "listen") {
            c.kind = ScenarioCommand::Kind::listen;
            if (!parse_line_options(w, k + 1, false, &c, &why)) return fail(why);
        } else if (verb == "dump" || verb == "end") {
            if (nargs != 0) return fail(verb + " takes no arguments");
            c.kind = verb == "dump" ? ScenarioCommand::Kind::dump : ScenarioCommand::Kind::end;
        } else {
            return fail("unknown command '" + verb + "'");
        }
        sc.commands.push_back(std::move(c));
    }
    *out = std::move(sc);
    return true;
}

}  // namespace platform
