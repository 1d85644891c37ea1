// The files seam with no back end installed: a DOS file that would be opened
// then ends the process with a message instead of going nowhere.
#include "platform/files.h"

#include <gtest/gtest.h>

#include "platform/dos_file.h"

namespace platform {
namespace {

TEST(FilesDeathTest, OpeningAFileWithNoBackEndEndsTheProcess) {
    EXPECT_DEATH(
        {
            set_files(nullptr);
            DosFile::open("NOTE.TXT", "w");
        },
        "no files back end is installed");
}

}  // namespace
}  // namespace platform
