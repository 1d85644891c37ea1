// Writes a new station directory, from the built-in list of files or as a
// copy of the sample directory installed with the program, creating the
// directories it needs and never replacing a file that exists.
#pragma once

#include <string>
#include <vector>

#include "core/station_files.h"

namespace platform {

// Makes dir and writes the files into it in their order: a directory is
// made, a DOS text gets CR LF line ends, a file that exists is left alone.
// Returns false with a message in `error` when the directory or a file
// cannot be made; `kept` receives the names of the files left alone.
bool write_station(const std::string& dir, const std::vector<StationFile>& files,
                   std::vector<std::string>* kept, std::string* error);

// The installed sample station directory in language: share/vernibox/station
// (station-en for English) beside the program's own bin directory (so that
// an installation moved elsewhere, or made with another prefix, finds its
// own), else the one under the data directory the build was configured
// for. Empty when neither exists.
std::string installed_station_dir(texts::Language language = texts::Language::ru);

// Copies every directory and file below `from` into `dir`, byte for byte,
// as write_station does: returns false with a message in `error` when
// something cannot be read or made; `kept` receives the names of the files
// left alone.
bool copy_station(const std::string& from, const std::string& dir, std::vector<std::string>* kept,
                  std::string* error);

}  // namespace platform
