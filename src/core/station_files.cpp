// The contents of a new station directory.
#include "core/station_files.h"

#include "core/config.h"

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
    };
}
