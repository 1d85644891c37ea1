// Writes the built-in station files into a new directory, for the build to
// install as the sample station directory that `vernibox --init` copies.
// Unlike --init it never looks for an installed copy, so the sample always
// comes from the list compiled into this build.
#include <cstdio>
#include <string>
#include <vector>

#include "core/station_files.h"
#include "core/station_init.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: vernibox-station-sample DIR\n", stderr);
        return 2;
    }
    std::vector<std::string> kept;
    std::string error;
    if (!platform::write_station(argv[1], station_files(), &kept, &error)) {
        std::fprintf(stderr, "vernibox-station-sample: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& name : kept)
        std::fprintf(stderr, "vernibox-station-sample: %s already exists\n", name.c_str());
    return kept.empty() ? 0 : 1;
}
