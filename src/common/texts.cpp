// The table of the station's texts in Russian and English, and the language
// in use.
#include "common/texts.h"

#include <cstdarg>
#include <cstdio>

namespace texts {

// clang-format off
constexpr Entry kTable[size_t(Text::count)] = {
    // The mailbox on the air.
    {Text::time_up, Fit::running,
     "Время кончилось...\n",
     "TIME IS UP...\n"},
    {Text::farewell, Fit::running,
     "\nРабота окончена. 73...\n",
     "\nSESSION ENDED. 73 AND GOOD DX...\n"},
    {Text::greeting, Fit::running,
     "\n  Привет, %s... Здесь персональный BBS %s.\n",
     "\n  HELLO %s... THIS IS THE PERSONAL BBS OF %s.\n"},
    {Text::no_help, Fit::running,
     "\rК сожалению помощи по команде HELP нет.\n",
     "\rSORRY, NO HELP AVAILABLE.\n"},
    {Text::no_info, Fit::running,
     "\rК сожалению не нахожу файла с информацией.\n",
     "\rSORRY, NO INFO AVAILABLE.\n"},
    {Text::unknown_command, Fit::running,
     "\rК сожалению эта команда не понятна ",
     "\rSORRY, UNKNOWN COMMAND: "},
    {Text::see_help, Fit::running,
     "\rЕсли что-то не понятно - наберите HELP\n",
     "\rSEND HELP FOR A LIST OF COMMANDS.\n"},
    {Text::typing_timed_out, Fit::running,
     "\nВремя вышло...\n",
     "\nTime out...\n"},
    {Text::log_connected, Fit::running,
     "%s *** CONNECTED с ---> %s, на порту %d.\n",
     "%s *** CONNECTED with ---> %s, on port %d.\n"},
    {Text::log_disconnected, Fit::running,
     "%s *** DISCONNECTED c %s, на порту %d.\n",
     "%s *** DISCONNECTED from %s, on port %d.\n"},
    {Text::log_not_written, Fit::running,
     "\rЖурнал связей не записан: ошибка записи.\n",
     "\rConnection log not written: write error.\n"},
    {Text::subject_prompt, Fit::at_most,
     "\r Введите название: ",
     "\r SUBJECT: "},
    {Text::subject_prompt_typed, Fit::at_most,
     "\r Введите название >",
     "\r Subject >"},
    {Text::text_prompt, Fit::running,
     "\rПечатайте сообщение. Вводите /EX= в конце.\r\n",
     "\rENTER TEXT, END WITH /EX=\r\n"},
    {Text::text_prompt_typed, Fit::running,
     "\rПечатайте сообщение. Вводите /EX в конце.\r\n",
     "\rEnter text, end with /EX\r\n"},
    {Text::msg_saved, Fit::running,
     "\rСообщение A%d сохранено для %s.\n",
     "\rMSG A%d SAVED FOR %s.\n"},
    {Text::bull_saved, Fit::running,
     "\rБюллетень %d сохранен для %s.\n",
     "\rBULLETIN %d SAVED FOR %s.\n"},
    {Text::msg_not_saved, Fit::running,
     "\rСообщение для %s не сохранено: ошибка записи.\n",
     "\rMSG FOR %s NOT SAVED: WRITE ERROR.\n"},
    {Text::bull_not_saved, Fit::running,
     "\rБюллетень для %s не сохранен: ошибка записи.\n",
     "\rBULLETIN FOR %s NOT SAVED: WRITE ERROR.\n"},
    {Text::call_too_long, Fit::running,
     "\rК сожалению Ваш позывной длиннее 6 знаков. Сообщение не принято.\n",
     "\rSORRY, YOUR CALL IS LONGER THAN 6 CHARACTERS. MSG NOT ACCEPTED.\n"},
    {Text::address_too_long, Fit::running,
     "\rК сожалению адрес длиннее 6 знаков. Сообщение не принято.\n",
     "\rSORRY, THE ADDRESS IS LONGER THAN 6 CHARACTERS. MSG NOT ACCEPTED.\n"},
    {Text::list_header, Fit::exact,
     "\r Msg  TS  Для      @BBS    От      -------------- Название ------------- \n",
     "\r MSG  TS  TO        BBS    FROM    -------------- SUBJECT  ------------- \n"},
    {Text::no_new_mail, Fit::running,
     "\rНовой почты для Вас нет.\n",
     "\rNO NEW MAIL FOR YOU.\n"},
    {Text::more_prompt, Fit::at_most,
     "\rПродолжить ? : ",
     "\rMORE ? : "},
    {Text::more_prompt_typed, Fit::at_most,
     "\rПродолжить ? >",
     "\rMore ? >"},
    {Text::msg_killed, Fit::running,
     "\rСообщение A%d уничтожено.\n",
     "\rMSG A%d KILLED.\n"},
    {Text::bull_killed, Fit::running,
     "\rБюллетень %d уничтожен.\n",
     "\rBULLETIN %d KILLED.\n"},
    {Text::msg_may_not_kill, Fit::running,
     "\rВы не можете удалять сообщение A%d.\n",
     "\rYOU MAY NOT KILL MSG A%d.\n"},
    {Text::bull_may_not_kill, Fit::running,
     "\rВы не можете удалять бюллетень %d.\n",
     "\rYOU MAY NOT KILL BULLETIN %d.\n"},
    {Text::msg_not_killed, Fit::running,
     "\rСообщение A%d не уничтожено: ошибка записи.\n",
     "\rMSG A%d NOT KILLED: WRITE ERROR.\n"},
    {Text::bull_not_killed, Fit::running,
     "\rБюллетень %d не уничтожен: ошибка записи.\n",
     "\rBULLETIN %d NOT KILLED: WRITE ERROR.\n"},
    {Text::msg_heading, Fit::running,
     "\rMsg A%d\n",
     "\rMSG A%d\n"},
    {Text::bull_heading, Fit::running,
     "\rBull %d\n",
     "\rBULL %d\n"},
    {Text::msg_not_found, Fit::running,
     "\rMsg A%d не найдено.\n",
     "\rMSG A%d NOT FOUND.\n"},
    {Text::bull_not_found, Fit::running,
     "\rBull %d не найден.\n",
     "\rBULL %d NOT FOUND.\n"},
    {Text::text_missing, Fit::running,
     "\rНе могу найти %s.\n",
     "\rCANNOT FIND %s.\n"},
    {Text::heading_to, Fit::running,
     "\rДля: %s at %s\n",
     "\rTO: %s AT %s\n"},
    {Text::heading_from, Fit::running,
     "\rОт: %s at %s\n",
     "\rFROM: %s AT %s\n"},
    {Text::heading_subject, Fit::running,
     "\rНазвание: %s\n",
     "\rSUBJECT: %s\n"},
    {Text::heading_date, Fit::running,
     "\rДата: %s-%s-20%s. Послано в %s:%s MSK\n",
     "\rDATE: %s-%s-20%s. SENT AT %s:%s MSK\n"},
    {Text::status_waiting, Fit::exact,
     " -----------   BBS ждет вызова для connect %s--------- ",
     " -----------   BBS is waiting for connect %s---------- "},
    {Text::status_console, Fit::exact,
     " >>>>>>>>>   BBS работает под управлением Sysop   <<<<<<<<< ",
     " >>>>>>>>>   BBS under the control of the Sysop   <<<<<<<<< "},
    {Text::status_idle, Fit::exact,
     "Порт %1d чист    Посл.Bul %-3d    Посл.Msg A%-3d    Посл.BID %-4d ",
     "Port %1d idle    Last Bul %-3d    Last Msg A%-3d    Last BID %-4d "},
    {Text::console_greeting, Fit::running,
     "     Привет, %s! Здесь персональный BBS %s.\n",
     "     Hello %s! This is the personal BBS of %s.\n"},
    {Text::console_looking, Fit::running,
     "\r   Ищем адресованные Вам новые сообщения.\n",
     "\r   Looking for new mail for you.\n"},
    {Text::console_prompt, Fit::at_most,
     "\rКоманда >",
     "\rCommand >"},
    {Text::fatal_error, Fit::running,
     "\r Фатальная ошибка. Программа закрывается.\n",
     "\r Fatal error. The program closes.\n"},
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
    // Compares the key stored in each entry with the entry's position. With the entries for keys 3
    // and 4 swapped, position 3 holds key 4 and the check fails there; an entry dropped from the
    // middle is caught the same way, because the next one moves into its place.
    for (size_t i = 0; i < size_t(Text::count); ++i)
        if (size_t(kTable[i].key) != i) return false;
    // Reached when every position holds its own key, which is what lets text_in use the key as an
    // index without searching.
    return true;
}
// Evaluated while compiling, so a misplaced entry stops the build and costs nothing at run time.
// When a key is added to the enum, its entry has to go into the table at the same position.
static_assert(in_key_order(), "the table of texts is out of key order");

// One language for the whole program: tr and format both read it at the moment they are called, so
// a change takes effect from the next text on.
State state;
// The default comes from the member initialiser in State, so a different start language would be
// set there and not here.
void reset() {
    state = State{};
}

// Looks a text up without regard to the language in use. The pointer refers to a string literal:
// it stays valid for the whole run and must be neither freed nor written to.
const char* text_in(Text key, Language language) {
    // The index is not checked against the table's size. Text::count is the number of keys and not
    // a text, so passing it would read past the last entry.
    const Entry& e = kTable[size_t(key)];
    // English is the one language tested for; any other value falls to Russian. A third language
    // would need its own branch here as well as a column in Entry.
    return language == Language::en ? e.en : e.ru;
}

// A pointer kept from an earlier call does not follow a later change of language, so callers that
// must follow it have to ask again.
const char* tr(Text key) {
    return text_in(key, state.language);
}

// The table's texts are formats of the station's own, whose conversions
// the table's test holds to those of the Russian texts that the compiler
// checked before they came here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
int format(char* out, size_t size, Text key, ...) {
    // The arguments after key reach vsnprintf unconverted, so their types and order must match the
    // conversions in the table's text: an int for %d, a terminated string for %s. A mismatch is
    // undefined behaviour.
    va_list args;
    va_start(args, key);
    // The result is the full length without the terminator, even when out was too small. In
    // English, msg_killed with 12 gives 17 characters; with a size of 10, out receives the first 9
    // and a terminator, and n is still 17. So n >= size means the text was cut, and a negative n
    // means an error. No %s argument may point into out, since the two would overlap.
    const int n = std::vsnprintf(out, size, tr(key), args);
    // Must run before the function returns, which is why the result waits in n.
    va_end(args);
    return n;
}
#pragma GCC diagnostic pop

// Leaves *language untouched when the name is unknown, so a caller can preset a default and still
// tell a bad name from the result.
bool language_named(std::string_view name, Language* language) {
    // The comparison is exact in length and case: "RU", "eng" and an empty name are all refused.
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
