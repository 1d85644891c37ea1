// Writes the built-in station files, in Russian or (with --language en) in
// English, into a new directory, for the build to install as the sample
// station directory that `vernibox --init` copies.
// Unlike --init it never looks for an installed copy, so the sample always
// comes from the list compiled into this build.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/station_files.h"
#include "core/station_init.h"

int main(int argc, char** argv) {
    texts::Language language = texts::Language::ru;
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[1], "--language") == 0 &&
                       texts::language_named(argv[2], &language))) {
        std::fputs("usage: vernibox-station-sample [--language ru|en] DIR\n", stderr);
        return 2;
    }
    std::vector<std::string> kept;
    std::string error;
    if (!platform::write_station(argv[argc - 1], station_files(language), &kept, &error)) {
        std::fprintf(stderr, "vernibox-station-sample: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& name : kept)
        std::fprintf(stderr, "vernibox-station-sample: %s already exists\n", name.c_str());
    return kept.empty() ? 0 : 1;
}
