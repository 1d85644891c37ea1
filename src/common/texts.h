// The station's own texts, one table with a key per text in each of the
// station's languages: what the screens, the help boxes, the console and the
// mailbox's replies on the air say. Russian is the default; the settings
// file's `language` (or --language) chooses English. Owns the language in
// use.
#pragma once

#include <cstddef>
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
    greeting,  // "Привет, %s... Здесь персональный BBS %s.": the caller's welcome
    no_help,  // the help file is missing
    no_info,  // the information file is missing
    unknown_command,  // "К сожалению эта команда не понятна ", then the command line
    see_help,  // "Если что-то не понятно - наберите HELP": after unknown_command
    typing_timed_out,      // "Время вышло...": the console's line not typed in time
    log_connected,         // connect.log: "<time> *** CONNECTED с ---> CALL, на порту N."
    log_disconnected,      // connect.log: "<time> *** DISCONNECTED c CALL, на порту N."
    log_not_written,       // the console: connect.log could not be written
    subject_prompt,        // "Введите название: ": asks a caller for the subject
    subject_prompt_typed,  // "Введите название >": asks the console for the subject
    text_prompt,  // "Печатайте сообщение. Вводите /EX= в конце.": to a caller
    text_prompt_typed,  // the same at the console, which ends with /EX
    msg_saved,          // "Сообщение A%d сохранено для %s."
    bull_saved,         // "Бюллетень %d сохранен для %s."
    msg_not_saved,  // "Сообщение для %s не сохранено: ошибка записи."
    bull_not_saved,  // "Бюллетень для %s не сохранен: ошибка записи."
    call_too_long,      // the caller's callsign does not fit the index
    address_too_long,   // the addressee does not fit the index
    list_header,        // the listings' column heading, over the rows it names
    no_new_mail,        // "Новой почты для Вас нет."
    more_prompt,        // "Продолжить ? : ": the bulletin listing's page question
    more_prompt_typed,  // "Продолжить ? >": the same at the console
    msg_killed,         // "Сообщение A%d уничтожено."
    bull_killed,        // "Бюллетень %d уничтожен."
    msg_may_not_kill,   // "Вы не можете удалять сообщение A%d."
    bull_may_not_kill,  // "Вы не можете удалять бюллетень %d."
    msg_not_killed,  // "Сообщение A%d не уничтожено: ошибка записи."
    bull_not_killed,  // "Бюллетень %d не уничтожен: ошибка записи."
    msg_heading,      // "Msg A%d": before a message read
    bull_heading,     // "Bull %d": before a bulletin read
    msg_not_found,    // "Msg A%d не найдено."
    bull_not_found,   // "Bull %d не найден."
    text_missing,     // "Не могу найти %s.": a message's text file is missing
    heading_to,       // "Для: %s at %s": the R form's heading, addressee
    heading_from,     // "От: %s at %s": author and origin
    heading_subject,  // "Название: %s"
    heading_date,     // "Дата: %s-%s-20%s. Послано в %s:%s MSK"
    status_waiting,   // the status row while a signal is there: the mailbox waits for a call
    status_console,   // the status row while the console is open
    status_idle,      // the status row on a quiet line: the port and the counters
    console_greeting,  // "Привет, %s! Здесь персональный BBS %s.": the console's welcome
    console_looking,  // "Ищем адресованные Вам новые сообщения."
    console_prompt,   // "Команда >"
    fatal_error,  // "Фатальная ошибка. Программа закрывается."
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
// Writes the text of key in the language in use, with its conversions
// filled from the arguments as snprintf fills them, into out (size bytes,
// cut there and always ended). Returns what snprintf returns.
int format(char* out, size_t size, Text key, ...);
// The language called name ("ru" or "en"); false for any other name.
bool language_named(std::string_view name, Language* language);

}  // namespace texts

using texts::Text;
using texts::tr;
