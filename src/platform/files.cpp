// The choice of the files seam's back end. State: the back end installed.
#include "platform/files.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

Files* chosen = nullptr;

}  // namespace

Files& files() {
    if (chosen == nullptr) {
        std::fputs("vernibox: no files back end is installed (set_files)\n", stderr);
        std::abort();
    }
    return *chosen;
}

void set_files(Files* files) {
    chosen = files;
}

}  // namespace platform
