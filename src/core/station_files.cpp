// The contents of a new station directory, in Russian or in English.
#include "core/station_files.h"

#include "common/mailbox_config.h"
#include "core/settings_file.h"

namespace {

// Each entry of config_lines becomes one line: the value, "~ ", the comment and LF. The values are
// written as config_lines holds them at the moment of the call.
std::string mailbox_cfg() {
    std::string text;
    for (const ConfigLine& line : config_lines) {
        text += line.value;
        text += "~ ";
        text += line.comment;
        text += '\n';
    }
    return text;
}

// The texts a caller is sent: the greeting after the mailbox's own
// welcome, the help (H) and the information (I). The English ones keep to
// capitals and the characters the 5-bit code sends: small letters go in
// the Russian register, which a receiver that knows only the Latin and
// figures shifts does not follow.
const char kGreetingRu[] =
    "Вас приветствует персональный почтовый ящик RTTY.\n"
    "Команды: CMD H - помощь, CMD B - конец связи.\n";
// Must stay within the characters named above, as must the other English texts; a small letter
// added here would go out in the Russian register.
const char kGreetingEn[] =
    "WELCOME TO THIS PERSONAL RTTY MAILBOX.\n"
    "COMMANDS: CMD H - HELP, CMD B - BYE.\n";
// Says the same as kHelpEn, line for line; a command changed in one has to be changed in the
// other. The columns are lined up with spaces, not tabs.
const char kHelpRu[] =
    "Команды передаются так: CMD, пробел, команда и возврат каретки (или запятая).\n"
    "L          - бюллетени по 10 строк, ответ Y - дальше, N - хватит\n"
    "LL n       - последние n бюллетеней\n"
    "L n1 n2    - бюллетени с n1 по n2\n"
    "LM, LN, M  - Ваши сообщения: все, новые, от Вас и для Вас\n"
    "R n, V n   - прочитать бюллетень n, R An - сообщение n\n"
    "RM, RN     - прочитать Ваши сообщения, все или новые\n"
    "S позывной - написать сообщение, SB ALL - бюллетень\n"
    "             название и каждая строка кончаются знаком =, текст - строкой /EX=\n"
    "K n, K An  - удалить бюллетень или сообщение, KM - Ваши прочитанные\n"
    "H, I, V    - помощь, информация, версия\n"
    "B          - конец связи (в консоли: назад к ожиданию вызовов,\n"
    "             или в терминал, если консоль открыта из него клавишей Esc)\n";
// The argument letters are capitals too (N, N1, AN), where the Russian help has n, n1 and An,
// because small letters are kept out of the English texts.
const char kHelpEn[] =
    "SEND EACH COMMAND AS CMD, SPACE, THE COMMAND AND RETURN (OR A COMMA).\n"
    "L          - BULLETINS 10 LINES AT A TIME, ANSWER Y - MORE, N - ENOUGH\n"
    "LL N       - THE LAST N BULLETINS\n"
    "L N1 N2    - BULLETINS N1 TO N2\n"
    "LM, LN, M  - YOUR MESSAGES: ALL, NEW, FROM YOU AND TO YOU\n"
    "R N, V N   - READ BULLETIN N, R AN - MESSAGE N\n"
    "RM, RN     - READ YOUR MESSAGES, ALL OR NEW\n"
    "S CALL     - SEND A MESSAGE, SB ALL - A BULLETIN\n"
    "             END THE SUBJECT AND EACH LINE WITH =, THE TEXT WITH A LINE /EX=\n"
    "K N, K AN  - KILL BULLETIN OR MESSAGE, KM - YOUR MESSAGES ALREADY READ\n"
    "H, I, V    - HELP, INFORMATION, VERSION\n"
    "B          - BYE (AT THE CONSOLE: BACK TO WAITING FOR CALLS,\n"
    "             OR TO THE TERMINAL IF THE CONSOLE WAS OPENED FROM IT WITH ESC)\n";
// Only one of the two information texts goes into a station, so a fact changed here, such as the
// speed or the shift, must be changed in kInfoEn as well.
const char kInfoRu[] =
    "Персональный почтовый ящик RTTY на программе VERNIBOX.\n"
    "45.45 бод, сдвиг 170 Гц. Сообщения хранятся до переполнения нумерации.\n";
const char kInfoEn[] =
    "PERSONAL RTTY MAILBOX RUNNING VERNIBOX.\n"
    "45.45 BAUD, 170 HZ SHIFT. MESSAGES ARE KEPT UNTIL THEIR NUMBERS WRAP ROUND.\n";

// The settings file, which for an English station sets its language.
std::string settings(texts::Language language) {
    // A copy, so that the template itself stays the same for both languages.
    std::string text = kSettingsTemplate;
    if (language == texts::Language::en) {
        const std::string commented = "# language = ru\n";
        // The text searched for takes in the "# " and the line end, so the replacement also
        // uncomments the key: "# language = ru" becomes "language = en", which parse_settings
        // turns into --language with the value en. If the template's line were reworded, nothing
        // would be found and the key would stay commented out.
        const size_t at = text.find(commented);
        if (at != std::string::npos) text.replace(at, commented.size(), "language = en\n");
    }
    // For Russian the template goes out unchanged, its language key still commented out, since ru
    // is the default.
    return text;
}

}  // namespace

std::vector<StationFile> station_files(texts::Language language) {
    // Chooses the greeting, the help and the information below; the settings file gets the
    // language itself.
    const bool english = language == texts::Language::en;
    // The order matters: write_station works down the list and put_file makes no parent
    // directories, so "FILES\\" has to precede "FILES\\mail.hdr". Entries with two members keep
    // dos = true and get CR LF; the settings file alone passes false and is written byte for byte.
    // An empty text still makes a file, of no bytes, unless the name ends in a backslash.
    return {
        {"FILES\\", ""},
        {"MAIL\\", ""},
        {"BULLS\\", ""},
        {"HELP\\", ""},
        {"mailbox.cfg", mailbox_cfg()},
        {"FILES\\mail.hdr", ""},
        {"FILES\\bull.hdr", ""},
        {"FILES\\last.msg", "0\n"},
        {"FILES\\last.bul", "0\n"},
        {"FILES\\last.bid", "0\n"},
        {"FILES\\bids.bul", ""},
        {"FILES\\priwet.txt", english ? kGreetingEn : kGreetingRu},
        {"HELP\\help.hlp", english ? kHelpEn : kHelpRu},
        {"HELP\\info.hlp", english ? kInfoEn : kInfoRu},
        {"TERVALDO.CFG",
         "COM1\n"
         "QQ0QQ\n"
         "OPERATOR\n"
         "Tolvinsk\n"
         "qso_log.dat\n"
         "save.txt\n"
         "+5C\n"
         "\n"
         "\n"
         "\n"
         "599\n"},
        {"qso_log.dat", ""},
        {"cq.msg", "CQ CQ CQ DE %6 %6 %6\nCQ CQ CQ DE %6 %6 %6 PSE K\n"},
        {"qrz.msg", "QRZ? QRZ? DE %6 %6 K\n"},
        {"eqp.msg", "MY RIG IS A HOMEMADE TRANSCEIVER, 50 W INTO A DIPOLE.\n"},
        {"my_name.msg",
         "%1 DE %6 - GOOD DAY DR OM - UR RST %4 %4 - MY NAME IS %7 %7 - QTH %8 %8\n"},
        {"konec.msg", "TNX FOR QSO DR %2 - 73 ES GL - %1 DE %6 SK\n"},
        {"f5.msg", "PSE AGN, QRM HERE.\n"},
        {"f6.msg", "WX HERE: TEMP %9.\n"},
        {"f7.msg", "QSL VIA BUREAU.\n"},
        {"f8.msg", "HW CPY?\n"},
        {"f9.msg", "RYRYRYRYRYRYRYRYRYRY\n"},
        {kSettingsFile, settings(language), false},
    };
}
