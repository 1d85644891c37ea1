// The failing disk under DOS files: the chosen write, sync or creating open
// fails as asked, a short write leaves half its bytes and an error, a full
// disk fails every write until it is freed, and the failure reaches the
// DOS file's caller. Each test runs in a fresh current directory.
#include "platform/fault_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/dos_file.h"

namespace platform {
namespace {

class FaultFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
        char pattern[] = "/tmp/fault_files_test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        set_files(&disk_);
    }
    void TearDown() override {
        set_files(&real_);
        ASSERT_EQ(chdir(old_cwd_), 0);
        std::filesystem::remove_all(dir_);
    }
    static std::string disk(const char* path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Writes text into a new file name and closes it; whether all went well.
    static bool write_file(const char* name, const char* text) {
        DosFile* f = DosFile::open(name, "w");
        if (f == nullptr) return false;
        const bool put = f->put_string(text) >= 0;
        const bool closed = f->close();
        delete f;
        return put && closed;
    }

    Files& real_ = files();  // the real disk, which the test main installed
    FaultFiles disk_{real_};
    char old_cwd_[PATH_MAX];
    std::string dir_;
};

TEST_F(FaultFilesTest, TheChosenWriteFailsWithItsErrorAndTheOthersPass) {
    for (int error : {ENOSPC, EIO}) {
        ASSERT_TRUE(write_file("one", "first"));
        disk_.fail(FaultFiles::Op::write, 2, error);
        ASSERT_TRUE(write_file("two", "second"));
        EXPECT_FALSE(disk_.fired());
        EXPECT_FALSE(write_file("three", "third"));
        EXPECT_TRUE(disk_.fired());
        EXPECT_EQ(disk("three"), "");
        EXPECT_TRUE(write_file("four", "fourth"));
        EXPECT_EQ(disk("four"), "fourth");
    }
}

TEST_F(FaultFilesTest, AShortWriteLeavesHalfAndFails) {
    disk_.fail(FaultFiles::Op::write, 1, FaultFiles::kShortWrite);
    EXPECT_FALSE(write_file("f", "abcdefgh"));
    EXPECT_EQ(disk("f"), "abcd");
    EXPECT_TRUE(write_file("g", "abcdefgh"));
}

TEST_F(FaultFilesTest, TheChosenSyncAndCreatingOpenFail) {
    DosFile* f = DosFile::open("f", "w");
    ASSERT_NE(f, nullptr);
    f->put_string("text");
    disk_.fail(FaultFiles::Op::sync, 1, EIO);
    EXPECT_FALSE(f->sync());
    EXPECT_TRUE(f->failed());
    EXPECT_TRUE(f->sync());
    delete f;

    disk_.fail(FaultFiles::Op::create, 1, ENOSPC);
    EXPECT_EQ(DosFile::open("g", "w"), nullptr);
    f = DosFile::open("f", "r");  // reading creates nothing and is not counted
    ASSERT_NE(f, nullptr);
    delete f;
    EXPECT_EQ(disk_.count(FaultFiles::Op::create), 2);
}

TEST_F(FaultFilesTest, AFullDiskFailsEveryWriteUntilFreed) {
    ASSERT_TRUE(write_file("f", "old"));
    disk_.fail_all(ENOSPC);
    EXPECT_EQ(DosFile::open("g", "w"), nullptr);
    DosFile* f = DosFile::open("f", "r+");
    ASSERT_NE(f, nullptr);
    f->put_string("new");
    EXPECT_FALSE(f->sync());
    EXPECT_TRUE(f->failed());
    delete f;
    EXPECT_EQ(disk("f"), "old");
    disk_.fail_all(0);
    EXPECT_TRUE(write_file("f", "new"));
    EXPECT_EQ(disk("f"), "new");
}

TEST_F(FaultFilesTest, RenameReplacesAndRemoveRemoves) {
    ASSERT_TRUE(write_file("old", "old text"));
    ASSERT_TRUE(write_file("new", "new text"));
    EXPECT_TRUE(DosFile::rename("new", "old"));
    EXPECT_EQ(disk("old"), "new text");
    EXPECT_FALSE(std::filesystem::exists("new"));
    EXPECT_TRUE(DosFile::remove("old"));
    EXPECT_FALSE(std::filesystem::exists("old"));
    EXPECT_FALSE(DosFile::remove("old"));
}

}  // namespace
}  // namespace platform
