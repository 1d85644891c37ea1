// The station's own texts, one table with a key per text in each of the
// station's languages: what the screens, the help boxes, the console and the
// mailbox's replies on the air say. Russian is the default; the settings
// file's `language` (or --language) chooses English. Owns the language in
// use.
#pragma once

#include <cstdint>
#include <string_view>

namespace texts {

// The languages a station can speak.
enum class Language : uint8_t { ru, en };

// One key per text. Each section keeps its keys together so that a text
// added to one does not touch the others.
enum class Text : uint16_t {
    // The mailbox on the air.
    time_up,   // "Время кончилось...\n": the caller kept silent too long
    farewell,  // "\nРабота окончена. 73...\n": the mailbox's last words to a caller
    // The terminal and the logbook.
    transmitting,  // the terminal's title while it keys: "* * * ПЕРЕДАЧА * * * "
    receiving,     // the terminal's title while it listens: "* * *  ПРИЕМ   * * * "
    count          // not a text: the number of keys
};

// Where a text is shown, and so how long its English may be.
enum class Fit : uint8_t {
    running,  // in a running text (the air, the console's lines): any length
    at_most,  // in a row or a field after which other text stands: no longer than the Russian
    exact,    // a row of a box or a field that is overwritten whole: exactly as long
};

// One text in both languages. Texts with printf conversions take the same
// arguments in the same order in both.
struct Entry {
    Text key;        // the text's key; the table holds the keys in their order
    Fit fit;         // how long the English may be against the Russian
    const char* ru;  // code page 866, as the station has always said it
    const char* en;  // ASCII, as an English-speaking operator would say it
};

// The whole table, in the order of the keys.
extern const Entry kTable[size_t(Text::count)];

// The language in use.
struct State {
    Language language = Language::ru;  // chosen at start from the settings or the command line
};
extern State state;
// Puts the language back to Russian.
void reset();

// The text of key in the language in use (code page 866 or ASCII).
const char* tr(Text key);
// The text of key in language.
const char* text_in(Text key, Language language);
// The language called name ("ru" or "en"); false for any other name.
bool language_named(std::string_view name, Language* language);

}  // namespace texts

using texts::Text;
using texts::tr;
