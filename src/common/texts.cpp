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
    {Text::key_hints, Fit::at_most,
     " <Alt-X>-выход;  <Alt-Fn>-тексты;  <Home>-передача;  <End>-прием;  <F1>-HELP",
     " <Alt-X>-exit;  <Alt-Fn>-texts;  <Home>-transmit;  <End>-receive;  <F1>-HELP"},
    {Text::call_label, Fit::exact,
     "CALL:",
     "CALL:"},
    {Text::name_label, Fit::exact,
     "NAME:",
     "NAME:"},
    {Text::qth_label, Fit::exact,
     "QTH:",
     "QTH:"},
    {Text::rst_label, Fit::exact,
     "RST:",
     "RST:"},
    {Text::temper_label, Fit::exact,
     "темпер.:",
     "   TEMP:"},
    {Text::speed_label, Fit::exact,
     "скорость",
     "  SPEED:"},
    {Text::call_field, Fit::exact,
     "CALL: ",
     "CALL: "},
    {Text::name_field, Fit::exact,
     "NAME: ",
     "NAME: "},
    {Text::qth_field, Fit::exact,
     "QTH: ",
     "QTH: "},
    {Text::rst_field, Fit::exact,
     "RST: ",
     "RST: "},
    {Text::temper_field, Fit::exact,
     "темпер.: ",
     "   TEMP: "},
    {Text::tone_hz, Fit::exact,
     "%dГц",
     "%dHz"},
    {Text::polarity_normal, Fit::exact,
     "нор\n",
     "nor\n"},
    {Text::polarity_reversed, Fit::exact,
     "обр\n",
     "rev\n"},
    {Text::display_latin, Fit::exact,
     "LAT\n",
     "LAT\n"},
    {Text::display_cyrillic, Fit::exact,
     "РУС\n",
     "CYR\n"},
    {Text::exit_question, Fit::at_most,
     "Выходим в DOS ? (Y/N)  ",
     "Exit the program? (Y/N)"},
    {Text::ask_callsign, Fit::at_most,
     "Введите ПОЗЫВНОЙ корреспондента",
     "Enter the other station's CALL"},
    {Text::ask_name, Fit::at_most,
     "Введите ИМЯ корреспондента и RST",
     "Enter the other op's NAME, RST"},
    {Text::ask_file_name, Fit::at_most,
     "    Введите ИМЯ файла",
     "    Enter FILE NAME"},
    {Text::file_name_too_long, Fit::at_most,
     "Имя файла длиннее 14 символов: не передается",
     "File name over 14 characters: not sent"},
    {Text::cannot_open_text, Fit::running,
     "Невозможно открыть файл %s",
     "Cannot open the file %s"},
    {Text::cannot_open_file, Fit::running,
     "Невозможно открыть файл %s\n",
     "Cannot open the file %s\n"},
    {Text::help_off_screen, Fit::at_most,
     " выход за пределы экрана",
     " box off the screen"},
    {Text::help1_1, Fit::exact,
     "F1 - данная таблица (HELP)    Alt-F1 - доп.таблица HELP ",
     "F1 - this table (HELP)        Alt-F1 - more HELP        "},
    {Text::help1_2, Fit::exact,
     "F2 - увеличить скорость пер.  Alt-F2 - общий вызов (CQ) ",
     "F2 - speed up                 Alt-F2 - general call (CQ)"},
    {Text::help1_3, Fit::exact,
     "F3 - уменьшить скорость пер.  Alt-F3 - передать     QRZ ",
     "F3 - speed down               Alt-F3 - send QRZ         "},
    {Text::help1_4, Fit::exact,
     "F4 - прием норм/обратный      Alt-F4 - вызов корреспонд.",
     "F4 - receive normal/reverse   Alt-F4 - call the station "},
    {Text::help1_5, Fit::exact,
     "F5 - передача норм/обратн.    Alt-F5 - текст начала QSO ",
     "F5 - transmit normal/reverse  Alt-F5 - QSO opening text "},
    {Text::help1_6, Fit::exact,
     "F6 - ввести позывной- CALL    Alt-F6 - о своей аппарат. ",
     "F6 - enter the CALL           Alt-F6 - about my station "},
    {Text::help1_7, Fit::exact,
     "F7 - ввести имя  корресп.     Alt-F7 - концовка     QSO ",
     "F7 - enter the NAME           Alt-F7 - QSO closing text "},
    {Text::help1_8, Fit::exact,
     "F8 - ввести город -   QTH     Alt-F8 - передача с клав. ",
     "F8 - enter the QTH            Alt-F8 - send typed words "},
    {Text::help1_9, Fit::exact,
     "F9 - ввести передав.  RST     Alt-F9 - передать строку  ",
     "F9 - enter the RST sent       Alt-F9 - send a typed line"},
    {Text::help1_10, Fit::exact,
     "F10 - ввести темп. воздуха    Alt-F10 - передать файл   ",
     "F10 - enter the air temp.     Alt-F10 - send a file     "},
    {Text::help1_11, Fit::exact,
     "F12 - обновление экрана       F11 - ввести QSO в журнал ",
     "F12 - redraw the screen       F11 - log the QSO         "},
    {Text::about_title, Fit::exact,
     "               ИНФОРМАЦИЯ  О  ПРОГРАММЕ                  ",
     "                   ABOUT  THE  PROGRAM                   "},
    {Text::about_1, Fit::at_most,
     "",
     ""},
    {Text::about_2, Fit::at_most,
     "  vernibox: an RTTY station with a personal mailbox,",
     "  vernibox: an RTTY station with a personal mailbox,"},
    {Text::about_3, Fit::at_most,
     "  a keyboard-to-keyboard terminal and a logbook.",
     "  a keyboard-to-keyboard terminal and a logbook."},
    {Text::about_4, Fit::at_most,
     "  Version " VERNIBOX_VERSION ".",
     "  Version " VERNIBOX_VERSION "."},
    {Text::about_5, Fit::at_most,
     "",
     ""},
    {Text::about_6, Fit::at_most,
     "  vernibox is free software; see the file LICENSE in",
     "  vernibox is free software; see the file LICENSE in"},
    {Text::about_7, Fit::at_most,
     "  its source.",
     "  its source."},
    {Text::about_8, Fit::at_most,
     "",
     ""},
    {Text::about_9, Fit::at_most,
     "  Documentation: the README in its source and the",
     "  Documentation: the README in its source and the"},
    {Text::about_10, Fit::at_most,
     "  text shown by `vernibox --help`.",
     "  text shown by `vernibox --help`."},
    {Text::hardware_1, Fit::exact,
     "    Программа расчитана на работу в составе любительской ",
     "    The program works in an amateur radio station with   "},
    {Text::hardware_2, Fit::exact,
     "радиостанции совместно с простейшим модемом, преобразую- ",
     "the simplest of modems, one that turns the receiver's    "},
    {Text::hardware_3, Fit::exact,
     "щим аудиосигналы приемника в токовые и бестоковые посыл- ",
     "audio into the mark and space levels that the serial     "},
    {Text::hardware_4, Fit::exact,
     "ки,  удовлетворяющие условиям  работы  последовательного ",
     "port COM1 or COM2 of the computer takes. More details    "},
    {Text::hardware_5, Fit::exact,
     "порта COM1 или COM2 компьютера. Более подробные сведения ",
     "are in the file kelsovar.doc, which comes with the       "},
    {Text::hardware_6, Fit::exact,
     "находятся в файле kelsovar.doc,  входящем в состав комп- ",
     "KELSOVAR kit.                                            "},
    {Text::hardware_7, Fit::exact,
     "лекта KELSOVAR.                                          ",
     "                                                         "},
    {Text::help4_1, Fit::exact,
     "                 Дополнительное   меню                  ",
     "                    Additional  menu                    "},
    {Text::help4_2, Fit::exact,
     "Ctrl-F1 - инфо о программе   Shift-F1 -  инфо о програм.",
     "Ctrl-F1 - about the program  Shift-F1 -  hardware note  "},
    {Text::help4_3, Fit::exact,
     "Ctrl-F2 - перекл. звука      Shift-F2 -  повысить тон   ",
     "Ctrl-F2 - sound on/off       Shift-F2 -  tone up        "},
    {Text::help4_4, Fit::exact,
     "Ctrl-F3 - очистка окна TX    Shift-F3 -  понизить тон   ",
     "Ctrl-F3 - clear the TX area  Shift-F3 -  tone down      "},
    {Text::help4_5, Fit::exact,
     "Ctrl-F4 - очистка окна RX    Shift-F4 - просмотр.журнал ",
     "Ctrl-F4 - clear the RX area  Shift-F4 - view the log    "},
    {Text::help4_6, Fit::exact,
     "Ctrl-F5 - передать t5.msg    Alt-X    - выход в DOS     ",
     "Ctrl-F5 - send f5.msg        Alt-X    - quit the program"},
    {Text::help4_7, Fit::exact,
     "Ctrl-F6 - передать t6.msg    <End> - выход на прием     ",
     "Ctrl-F6 - send f6.msg        <End> - back to receive    "},
    {Text::help4_8, Fit::exact,
     "Ctrl-F7 - передать t7.msg    <Home>- выход на передачу  ",
     "Ctrl-F7 - send f7.msg        <Home>- go to transmit     "},
    {Text::help4_9, Fit::exact,
     "Ctrl-F8 - передать t8.msg    <Esc> - срочый выход       ",
     "Ctrl-F8 - send f8.msg        <Esc> - quick exit         "},
    {Text::help4_10, Fit::exact,
     "Ctrl-F9 - передать t9.msg    <PgUP>- переключен.РУС/ЛАТ ",
     "Ctrl-F9 - send f9.msg        <PgUP>- CYR/LAT display    "},
    {Text::help4_11, Fit::exact,
     "Ctrl-] [s/c/a]n - [S/C/A-]Fn <PgDN>- позывной корреспон.",
     "Ctrl-] [s/c/a]n - [S/C/A-]Fn <PgDN>- use the caught call"},
    {Text::rig_silent, Fit::exact,
     "трансивер молчит",
     "rig not replying"},
    {Text::megahertz, Fit::exact,
     " МГц",
     " MHz"},
    {Text::no_terminal_config, Fit::running,
     "НЕ открывается файл 'TERVALDO.CFG'\n"
     "\n"
     "Создайте текстовым редактором следующее:\n"
     "    COM - порт\n"
     "    позывной своей р/станции\n"
     "    свое имя\n"
     "    свой город (QTH) и т.д.\n"
     "  А лучше всего - почитайте повнимательнее\n"
     "  файл документации - tervaldo.doc\n",
     "Cannot open the file 'TERVALDO.CFG'\n"
     "\n"
     "Write it with a text editor, one line each:\n"
     "    the COM port\n"
     "    your station's callsign\n"
     "    your name\n"
     "    your town (QTH) and so on\n"
     "  Better still, read the documentation\n"
     "  file tervaldo.doc with care\n"},
    {Text::terminal_config_unreadable, Fit::running,
     "Ошибка чтения файла TERVALDO.CFG\n",
     "Error reading the file TERVALDO.CFG\n"},
    {Text::log_reminder, Fit::at_most,
     "НЕ ЗАБУДЬТЕ ввести данные по QSO!!!",
     "DON'T FORGET the QSO details!!!"},
    {Text::log_are_you_sure, Fit::at_most,
     "   Так Вы УВЕРЕНЫ, что все правильно в экранной таблице?\n",
     "   Are you SURE everything on the screen is right?\n"},
    {Text::log_enter_or_esc, Fit::at_most,
     "\n"
     "        Тогда нажимайте <Enter>, иначе для выхода жмите <Esc>!!!\n",
     "\n"
     "        Then press <Enter>; to leave, press <Esc>!!!\n"},
    {Text::log_full, Fit::at_most,
     "В этом файле журнала больше места нет. Сделайте новый.\n",
     "This log file is full. Start a new one.\n"},
    {Text::log_ask_band, Fit::at_most,
     "Введите диапазон (до 3 цифр)",
     "Band (up to 3 digits)"},
    {Text::log_ask_rst, Fit::at_most,
     "Введите RST к Вам (до 3 цифр)",
     "RST received (up to 3 digits)"},
    {Text::log_ask_award, Fit::at_most,
     "Введите информацию по диплому (до 13 букв)",
     "Award info (up to 13 letters)"},
    {Text::log_ask_remarks, Fit::at_most,
     "Введите дополнительную информацию (до 50 букв) ",
     "Remarks (up to 50 letters) "},
    {Text::log_cannot_append, Fit::running,
     "Невозмиожно открыть файл %s\n",
     "Cannot open the file %s\n"},
    {Text::log_header, Fit::exact,
     "  N    Диап.      Дата   Время    Позывной        Город    Мод.     Диплом\n",
     "  N    Band       Date   Time     Call            QTH      Mode     Award \n"},
    {Text::log_press_enter, Fit::at_most,
     "    Для продолжения нажмите Enter",
     "    Press Enter to go on"},
    {Text::last_contact, Fit::exact,
     "%s            Последняя связь: N%d  %s  %s   %s  %s  %s      ",
     "%s               Last contact: N%d  %s  %s   %s  %s  %s      "},
    {Text::no_contact, Fit::exact,
     "%s               Записей о связи с этим позывным в журнале нет.    ",
     "%s               No contact with this call in the log.             "},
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

// The table's texts are formats of the station's own, whose conversions
// the table's test holds to those of the Russian texts that the compiler
// checked before they came here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
int format(char* out, size_t size, Text key, ...) {
    va_list args;
    va_start(args, key);
    const int n = std::vsnprintf(out, size, tr(key), args);
    va_end(args);
    return n;
}
#pragma GCC diagnostic pop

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
