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
    key_hints,     // the key-hint row, row 24
    call_label,    // the header's labels: "CALL:", "NAME:", "QTH:" at the left,
    name_label,    //   "RST:", the temperature and the speed at the right
    qth_label,
    rst_label,
    temper_label,
    speed_label,
    call_field,  // the labels again while their field is typed: "CALL: " ...
    name_field,
    qth_field,
    rst_field,
    temper_field,
    tone_hz,             // the speaker tone, "%dГц", row 1, column 74
    polarity_normal,     // the polarity shown on row 2: "нор\n"
    polarity_reversed,   //   "обр\n"
    display_latin,       // the display alphabet at row 0, column 77: "LAT\n"
    display_cyrillic,    //   "РУС\n"
    exit_question,       // Alt-X: "Выходим в DOS ? (Y/N)  "
    ask_callsign,        // prompt boxes: a call text needs the correspondent's callsign,
    ask_name,            //   the opening text his name,
    ask_file_name,       //   Alt-F10 the name of the file to send
    file_name_too_long,  // Alt-F10: a name longer than the 14 characters allowed
    cannot_open_text,    // a prepared text that cannot be opened: "... %s"
    cannot_open_file,    // a file that cannot be opened, on a line of its own: "... %s\n"
    help_off_screen,     // F1's box would leave the screen
    help1_1,             // the F1 box, 11 rows of 56 characters
    help1_2,
    help1_3,
    help1_4,
    help1_5,
    help1_6,
    help1_7,
    help1_8,
    help1_9,
    help1_10,
    help1_11,
    about_title,  // the Ctrl-F1 box: its title of 57 characters and ten rows about
    about_1,      //   the program, each at most 57
    about_2,
    about_3,
    about_4,
    about_5,
    about_6,
    about_7,
    about_8,
    about_9,
    about_10,
    hardware_1,  // the Shift-F1 box, 7 rows of 57 characters
    hardware_2,
    hardware_3,
    hardware_4,
    hardware_5,
    hardware_6,
    hardware_7,
    help4_1,  // the Alt-F1 box, 11 rows of 56 characters
    help4_2,
    help4_3,
    help4_4,
    help4_5,
    help4_6,
    help4_7,
    help4_8,
    help4_9,
    help4_10,
    help4_11,
    rig_silent,          // a rig that no longer answers, in place of its frequency (16 cells)
    megahertz,           // the frequency's unit: " МГц"
    no_terminal_config,  // TERVALDO.CFG missing: what to write into it
    terminal_config_unreadable,  // TERVALDO.CFG ends before its eleven lines
    log_reminder,  // F11's prompt box: "НЕ ЗАБУДЬТЕ ввести данные по QSO!!!"
    log_are_you_sure,  // F11: the question before the record is written,
    log_enter_or_esc,  //   and its answers
    log_full,          // F11 with 250 contacts in the log
    log_ask_band,      // F11's questions, each followed by ": "
    log_ask_rst,
    log_ask_award,
    log_ask_remarks,
    log_cannot_append,  // the log cannot be opened to add a contact
    log_header,         // Shift-F4: the listing's header, its words over their columns
    log_press_enter,    // Shift-F4: the listing's last line
    last_contact,       // the status row: the last contact with a callsign,
    no_contact,         //   or that there is none
    count               // not a text: the number of keys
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
