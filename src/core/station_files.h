// What a new station directory holds: the files the station expects to
// exist, with their first contents, in code page 866 (the settings file in
// UTF-8). `vernibox --init`
// writes them (with CR LF line ends) and never replaces one that exists.
#pragma once

#include <string>
#include <vector>

// One file or directory of a new station directory.
struct StationFile {
    std::string dos_name;  // backslash path; a name ending in "\" is a directory
    std::string text;      // code page 866, LF line ends
    bool dos = true;       // written with CR LF; false: UTF-8 as it is (vernibox.conf)
};

// The files of a new station directory, each directory before the files
// it holds; mailbox.cfg is made from the configuration's own lines and
// comments. Changes nothing.
std::vector<StationFile> station_files();
