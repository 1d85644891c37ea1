// What a new station directory holds: the files the station expects to
// exist, with their first contents, in code page 866 (the settings file in
// UTF-8). `vernibox --init`
// writes them (with CR LF line ends) and never replaces one that exists.
#pragma once

#include <string>
#include <vector>

#include "common/texts.h"

// One file or directory of a new station directory.
struct StationFile {
    std::string dos_name;  // backslash path; a name ending in "\" is a directory
    std::string text;      // code page 866, LF line ends
    bool dos = true;       // written with CR LF; false: UTF-8 as it is (vernibox.conf)
};

// The files of a new station directory in language, each directory before
// the files it holds: the greeting, help and information texts are in that
// language and vernibox.conf sets it; mailbox.cfg is made from the
// configuration's own lines and comments, and every other file is the same
// in both languages. Changes nothing.
std::vector<StationFile> station_files(texts::Language language = texts::Language::ru);
