// The entry of the tests: every test runs on the real disk, as the program
// does, unless it installs a back end of its own and puts this one back.
// Owns that disk.
#include <gtest/gtest.h>

#include "platform/linux/linux_files.h"

int main(int argc, char** argv) {
    static platform::LinuxFiles disk;
    platform::set_files(&disk);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
