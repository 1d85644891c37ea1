// The table of the station's texts in Russian and English, and the language
// in use.
#include "common/texts.h"

namespace texts {

// clang-format off
constexpr Entry kTable[size_t(Text::count)] = {
    // The mailbox on the air.
    {Text::time_up, Fit::running,
     "Время кончилось...\n",
     "Time is up...\n"},
    {Text::farewell, Fit::running,
     "\nРабота окончена. 73...\n",
     "\nSession ended. 73 and good DX...\n"},
    // The terminal and the logbook.
    {Text::transmitting, Fit::exact,
     "* * * ПЕРЕДАЧА * * * ",
     "* * * TRANSMIT * * * "},
    {Text::receiving, Fit::exact,
     "* * *  ПРИЕМ   * * * ",
     "* * *  RECEIVE * * * "},
};
// clang-format on

// The table is indexed by key: a text added out of its place would show
// another one's words.
constexpr bool in_key_order() {
    for (size_t i = 0; i < size_t(Text::count); ++i)
        if (size_t(kTable[i].key) != i) return false;
    return true;
}
static_assert(in_key_order(), "the table of texts is out of key order");

State state;
void reset() {
    state = State{};
}

const char* text_in(Text key, Language language) {
    const Entry& e = kTable[size_t(key)];
    return language == Language::en ? e.en : e.ru;
}

const char* tr(Text key) {
    return text_in(key, state.language);
}

bool language_named(std::string_view name, Language* language) {
    if (name == "ru")
        *language = Language::ru;
    else if (name == "en")
        *language = Language::en;
    else
        return false;
    return true;
}
static_assert(in_key_order(), "the table of texts is out of key order");

}  // namespace texts
