// The contents of a new station directory.
#include "core/station_files.h"

#include "common/mailbox_config.h"
#include "core/settings_file.h"

namespace {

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

}  // namespace

std::vector<StationFile> station_files() {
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
        {"FILES\\priwet.txt",
         "Вас приветствует персональный почтовый ящик RTTY.\n"
         "Команды: CMD H - помощь, CMD B - конец связи.\n"},
        {"HELP\\help.hlp",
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
         "             или в терминал, если консоль открыта из него клавишей Esc)\n"},
        {"HELP\\info.hlp",
         "Персональный почтовый ящик RTTY на программе VERNIBOX.\n"
         "45.45 бод, сдвиг 170 Гц. Сообщения хранятся до переполнения нумерации.\n"},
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
        {kSettingsFile, kSettingsTemplate, false},
    };
}
