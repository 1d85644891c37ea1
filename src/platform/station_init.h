// Writes a new station directory from a list of files, creating the
// directories it needs and never replacing a file that exists.
#pragma once

#include <string>
#include <vector>

#include "core/station_files.h"

namespace platform {

// Returns false with a message when the directory or a file cannot be
// made; `kept` receives the names of the files left alone.
bool write_station(const std::string& dir, const std::vector<StationFile>& files,
                   std::vector<std::string>* kept, std::string* error);

}  // namespace platform
