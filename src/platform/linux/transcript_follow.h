// `vernibox --transcript`: follows the station's transcript as `tail -f`
// does. No state beyond the one call.
#pragma once

#include <string>

namespace platform {

// Prints the last `last` lines of the file at path, then every line added to
// it, until Ctrl-C (SIGINT) or SIGTERM. A file that is not there yet is
// waited for and then printed from its start; a file that is replaced or
// emptied is read again from its start. Returns the exit status: 0, or 2
// with a line on standard error when the file cannot be read.
int follow_transcript(const std::string& path, int last = 10);

}  // namespace platform
