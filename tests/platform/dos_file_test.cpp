// DOS text files on disk: the translations, the disk offsets, the open modes
// and the in-place updates the store and the logbook depend on. Each test
// runs in a fresh directory of its own that is also the current directory,
// since the program opens names relative to it.
#include "platform/dos_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace {

using namespace std::string_literals;

class DosFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
        char pattern[] = "/tmp/dos_file_test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(chdir(old_cwd_), 0);
        std::filesystem::remove_all(dir_);
    }

    static void put_disk(const char* path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string disk(const char* path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static std::unique_ptr<DosFile> open(const char* name, const char* mode) {
        return std::unique_ptr<DosFile>(DosFile::open(name, mode));
    }
    // The whole readable text, one get_char at a time.
    static std::string chars(DosFile& f) {
        std::string text;
        for (int ch; (ch = f.get_char()) >= 0;) text += static_cast<char>(ch);
        return text;
    }

    char old_cwd_[PATH_MAX];
    std::string dir_;
};

struct WriteCase {
    const char* name;
    std::function<void(DosFile&)> write;
    std::string on_disk;
};

TEST_F(DosFileTest, WritingStoresEveryLineFeedAsCrLf) {
    const WriteCase cases[] = {
        {"put_string", [](DosFile& f) { f.put_string("ab\ncd\n"); }, "ab\r\ncd\r\n"},
        {"put_char",
         [](DosFile& f) {
             f.put_char('\n');
             f.put_char('x');
         },
         "\r\nx"},
        {"record", [](DosFile& f) { f.write("x\ny\n", 2, 2); }, "x\r\ny\r\n"},
        {"a CR already there is kept", [](DosFile& f) { f.put_string("a\r\n"); }, "a\r\r\n"},
        {"Ctrl-Z is written as it is", [](DosFile& f) { f.put_string("a\x1A"); }, "a\x1A"},
        {"print with a zero byte from %c", [](DosFile& f) { f.print("%3d%c%c|\n", 5, 'P', 0); },
         "  5P\0|\r\n"s},
        {"print longer than any small buffer",
         [](DosFile& f) { f.print("%s\n", std::string(3000, 'q').c_str()); },
         std::string(3000, 'q') + "\r\n"},
        {"line ends across the buffer's edge",
         [](DosFile& f) {
             for (int i = 0; i < 2000; ++i) f.put_string("abc\n");
         },
         [] {
             std::string s;
             for (int i = 0; i < 2000; ++i) s += "abc\r\n";
             return s;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = open("out.txt", "w");
        ASSERT_TRUE(f);
        c.write(*f);
        EXPECT_TRUE(f->close());
        EXPECT_FALSE(f->failed());
        EXPECT_EQ(disk("out.txt"), c.on_disk);
    }
}

// Characters, lines and records all see the same text.
TEST_F(DosFileTest, ReadingDropsCrAndEndsAtCtrlZ) {
    const struct {
        std::string on_disk, text;
    } cases[] = {
        {"ab\r\ncd\r\n", "ab\ncd\n"},
        {"a\rb\r\r\nc", "ab\nc"},
        {"ab\r\n\x1A"
         "cd\r\n",
         "ab\n"},
        {"\x1A"
         "abc",
         ""},
        {"", ""},
        {"no line end", "no line end"},
        {std::string(4095, 'a') + "\r\nb", std::string(4095, 'a') + "\nb"},
        {std::string(4096, 'a') + "\x1A" + "b", std::string(4096, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.on_disk.substr(0, 40)));
        put_disk("in.txt", c.on_disk);
        auto f = open("in.txt", "r");
        ASSERT_TRUE(f);
        EXPECT_EQ(chars(*f), c.text);
        EXPECT_TRUE(f->at_end());
        EXPECT_EQ(f->get_char(), -1);

        f->rewind();
        EXPECT_FALSE(f->at_end());
        std::string lines;
        char line[100];
        while (char* got = f->get_line(line, sizeof line)) {
            EXPECT_EQ(got, line);
            lines += line;
        }
        EXPECT_EQ(lines, c.text);

        f->rewind();
        std::string records;
        for (char ch; f->read(&ch, 1, 1) == 1;) records += ch;
        EXPECT_EQ(records, c.text);
        EXPECT_FALSE(f->failed());
    }
}

TEST_F(DosFileTest, GetLineKeepsTheLineFeedAndSplitsLongLines) {
    put_disk("in.txt", "abcdefg\r\nh\r\n\r\nij");
    auto f = open("in.txt", "r");
    ASSERT_TRUE(f);
    char line[4];
    std::vector<std::string> got;
    while (f->get_line(line, sizeof line)) got.push_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{"abc", "def", "g\n", "h\n", "\n", "ij"}));
    EXPECT_EQ(f->get_line(line, sizeof line), nullptr);
}

TEST_F(DosFileTest, GetLineWithRoomForNothingButTheTerminator) {
    put_disk("in.txt", "ab");
    auto f = open("in.txt", "r");
    ASSERT_TRUE(f);
    char line[1] = {'x'};
    EXPECT_EQ(f->get_line(line, 1), line);
    EXPECT_EQ(line[0], '\0');
    EXPECT_EQ(f->get_char(), 'a');
}

TEST_F(DosFileTest, RecordsAreCountedOnlyWhenWhole) {
    put_disk("in.txt", "ab\r\ncdefg\x1Axyz");
    auto f = open("in.txt", "r");
    ASSERT_TRUE(f);
    char buf[9] = {};
    EXPECT_EQ(f->read(buf, 3, 3), 2u);  // "ab\n", "cde"; "fg" is cut by the Ctrl-Z
    EXPECT_EQ(std::string(buf, 8), "ab\ncdefg");
    EXPECT_TRUE(f->at_end());
    EXPECT_EQ(f->read(buf, 3, 1), 0u);
}

TEST_F(DosFileTest, OffsetsCountBytesOnDisk) {
    auto w = open("t.txt", "w");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->tell(), 0);
    w->put_string("ab\n");
    EXPECT_EQ(w->tell(), 4);
    w->put_string(
        "cd\x1A"
        "e");
    EXPECT_EQ(w->tell(), 8);
    ASSERT_TRUE(w->close());

    auto f = open("t.txt", "r");
    ASSERT_TRUE(f);
    char line[10];
    ASSERT_TRUE(f->get_line(line, sizeof line));
    EXPECT_EQ(f->tell(), 4);
    EXPECT_EQ(f->get_char(), 'c');
    EXPECT_EQ(f->tell(), 5);
    EXPECT_EQ(f->get_char(), 'd');
    EXPECT_EQ(f->get_char(), -1);
    EXPECT_EQ(f->tell(), 6);  // at the Ctrl-Z, which stays unread

    // A seek past the Ctrl-Z reads on from there.
    const struct {
        int32_t offset;
        int first;
    } seeks[] = {{4, 'c'}, {0, 'a'}, {2, '\n'}, {3, '\n'}, {6, -1}, {7, 'e'}, {8, -1}, {100, -1}};
    for (const auto& s : seeks) {
        SCOPED_TRACE(s.offset);
        EXPECT_TRUE(f->seek(s.offset));
        EXPECT_FALSE(f->at_end());
        EXPECT_EQ(f->tell(), s.offset);
        EXPECT_EQ(f->get_char(), s.first);
    }
    EXPECT_FALSE(f->seek(-1));
}

TEST_F(DosFileTest, WritingPastTheEndLeavesAZeroGap) {
    const struct {
        const char* mode;
        std::string before;
    } cases[] = {{"w", ""}, {"r+", "ab"}, {"w+", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        put_disk("gap.txt", c.before);
        auto f = open("gap.txt", c.mode);
        ASSERT_TRUE(f);
        if (c.before.empty()) f->put_string("ab");
        ASSERT_TRUE(f->seek(6));
        f->put_string("c\n");
        ASSERT_TRUE(f->close());
        EXPECT_EQ(disk("gap.txt"), "ab\0\0\0\0c\r\n"s);

        f = open("gap.txt", "r");
        ASSERT_TRUE(f);
        EXPECT_EQ(chars(*f), "ab\0\0\0\0c\n"s);
    }
}

TEST_F(DosFileTest, ModesDecideWhatIsKeptAndWhereWritesGo) {
    const struct {
        const char* mode;
        std::function<void(DosFile&)> act;
        std::string after;
    } cases[] = {
        {"r+", [](DosFile& f) { f.print("%d\n", 42); }, "42\r\n456789\r\n"},
        {"r+b", [](DosFile& f) { f.print("%d\n", 42); }, "42\r\n456789\r\n"},
        {"w", [](DosFile& f) { f.print("%d\n", 42); }, "42\r\n"},
        {"wt", [](DosFile&) {}, ""},
        {"a", [](DosFile& f) { f.print("%d\n", 42); }, "0123456789\r\n42\r\n"},
        {"a",
         [](DosFile& f) {
             f.seek(0);
             f.put_string("x");
             f.seek(3);
             f.put_string("y");
         },
         "0123456789\r\nxy"},
        {"a+",
         [](DosFile& f) {
             f.seek(0);
             EXPECT_EQ(f.get_char(), '0');
             f.put_string("x");
             EXPECT_EQ(f.get_char(), -1);
         },
         "0123456789\r\nx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        put_disk("m.txt", "0123456789\r\n");
        auto f = open("m.txt", c.mode);
        ASSERT_TRUE(f);
        c.act(*f);
        ASSERT_TRUE(f->close());
        EXPECT_EQ(disk("m.txt"), c.after);
    }
}

TEST_F(DosFileTest, AppendingStartsAtTheEndAndCreatesAMissingFile) {
    put_disk("log.txt", "abc\r\n");
    auto f = open("log.txt", "a");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->tell(), 5);
    f->put_string("d\n");
    EXPECT_EQ(f->tell(), 8);

    auto g = open("new.txt", "a");
    ASSERT_TRUE(g);
    g->put_string("e\n");
    ASSERT_TRUE(g->close());
    EXPECT_EQ(disk("new.txt"), "e\r\n");
}

// Appending never rewrites what is there, a closing Ctrl-Z included.
TEST_F(DosFileTest, AppendingKeepsAClosingCtrlZ) {
    put_disk("z.txt", "ab\r\n\x1A");
    auto f = open("z.txt", "a");
    ASSERT_TRUE(f);
    f->put_string("c\n");
    ASSERT_TRUE(f->close());
    EXPECT_EQ(disk("z.txt"),
              "ab\r\n\x1A"
              "c\r\n");
    f = open("z.txt", "r");
    EXPECT_EQ(chars(*f), "ab\n");
}

// The store's index: 80-byte slots, one status byte changed in place.
TEST_F(DosFileTest, OneByteUpdateOfAnIndexSlot) {
    auto w = open("slots.hdr", "w");
    ASSERT_TRUE(w);
    for (int n = 0; n < 4; ++n)
        w->print("%3d%1c%1c%-6s%-6s%-6s%-40s%3s%03d%02d%02d%02d---\n", n, 'P', 'N', "UA1AAA", "",
                 "RK3BBB", "subject", "ABC", 44, 9, 5, 33);
    EXPECT_EQ(w->tell(), 320);
    ASSERT_TRUE(w->close());

    auto u = open("slots.hdr", "r+");
    ASSERT_TRUE(u);
    ASSERT_TRUE(u->seek(2 * 80 + 4));
    EXPECT_EQ(u->put_char('Y'), 'Y');
    ASSERT_TRUE(u->close());

    const std::string on_disk = disk("slots.hdr");
    EXPECT_EQ(on_disk.size(), 320u);
    auto r = open("slots.hdr", "r");
    ASSERT_TRUE(r);
    for (int n = 3; n >= 0; --n) {
        SCOPED_TRACE(n);
        char slot[80];
        ASSERT_TRUE(r->seek(n * 80));
        ASSERT_EQ(r->read(slot, 79, 1), 1u);  // 78 characters and the line end
        EXPECT_EQ(slot[3], 'P');
        EXPECT_EQ(slot[4], n == 2 ? 'Y' : 'N');
        EXPECT_EQ(std::string(slot + 63, 16), "ABC044090533---\n");
        EXPECT_EQ(r->tell(), n * 80 + 80);
    }
}

// A counter file rewritten from its first byte keeps the tail of an older,
// longer value.
TEST_F(DosFileTest, UpdateDoesNotShortenTheFile) {
    put_disk("last.msg", "1234\r\n");
    auto f = open("last.msg", "r+");
    ASSERT_TRUE(f);
    char line[5];
    ASSERT_TRUE(f->get_line(line, sizeof line));
    EXPECT_STREQ(line, "1234");
    f->rewind();
    f->print("%d\n", 7);
    ASSERT_TRUE(f->close());
    EXPECT_EQ(disk("last.msg"), "7\r\n4\r\n");
}

TEST_F(DosFileTest, ReadsAndWritesAlternateWithoutASeek) {
    const struct {
        const char* name;
        std::string before;
        std::function<void(DosFile&)> act;
        std::string after;
    } cases[] = {
        {"read, write, read", "abcdef\r\n",
         [](DosFile& f) {
             EXPECT_EQ(f.get_char(), 'a');
             EXPECT_EQ(f.get_char(), 'b');
             f.put_char('X');
             EXPECT_EQ(f.tell(), 3);
             EXPECT_EQ(f.get_char(), 'd');
             f.put_string("YZ");
             EXPECT_EQ(f.get_char(), '\n');
         },
         "abXdYZ\r\n"},
        {"write, read", "abcdef",
         [](DosFile& f) {
             f.put_string("12");
             EXPECT_EQ(f.get_char(), 'c');
             EXPECT_EQ(f.tell(), 3);
         },
         "12cdef"},
        {"a line read, then a write at its end", "ab\r\ncd\r\n",
         [](DosFile& f) {
             char line[10];
             ASSERT_TRUE(f.get_line(line, sizeof line));
             f.put_string("Z");
         },
         "ab\r\nZd\r\n"},
        {"a write read back after a seek", "abcdef",
         [](DosFile& f) {
             EXPECT_EQ(f.get_char(), 'a');
             f.put_char('X');
             f.seek(0);
             EXPECT_EQ(chars(f), "aXcdef");
         },
         "aXcdef"},
        {"a write after reading to the end", "ab",
         [](DosFile& f) {
             EXPECT_EQ(chars(f), "ab");
             f.put_string("c\n");
         },
         "abc\r\n"},
        {"a write over the Ctrl-Z that ended the reading",
         "ab\x1A"
         "cd",
         [](DosFile& f) {
             EXPECT_EQ(chars(f), "ab");
             f.put_char('!');
             EXPECT_EQ(f.get_char(), 'c');
         },
         "ab!cd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put_disk("rw.txt", c.before);
        auto f = open("rw.txt", "r+");
        ASSERT_TRUE(f);
        c.act(*f);
        EXPECT_FALSE(f->failed());
        ASSERT_TRUE(f->close());
        EXPECT_EQ(disk("rw.txt"), c.after);
    }
}

TEST_F(DosFileTest, FailedOpensGiveNoFile) {
    ASSERT_EQ(mkdir("SUB", 0777), 0);
    put_disk("there.txt", "x");
    const struct {
        const char* name;
        const char* mode;
    } cases[] = {
        {"missing.txt", "r"},
        {"missing.txt", "r+"},
        {"NODIR\\x.txt", "w"},
        {"NODIR\\x.txt", "a"},
        {"NODIR\\x.txt", "r"},
        {"SUB", "r"},
        {"SUB", "r+"},
        {"SUB", "w"},
        {"SUB", "a"},
        {"SUB\\", "r"},
        {"", "w"},
        {"there.txt", "x"},
        {"there.txt", ""},
        {"there.txt", "rw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.mode);
        EXPECT_EQ(DosFile::open(c.name, c.mode), nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists("missing.txt"));
    EXPECT_EQ(disk("there.txt"), "x");
}

TEST_F(DosFileTest, BackslashNamesAreRelativeAndKeepTheirCase) {
    ASSERT_EQ(mkdir("SUB", 0777), 0);
    auto f = open("SUB\\name.TXT", "w");
    ASSERT_TRUE(f);
    f->put_string("hi\n");
    ASSERT_TRUE(f->close());
    EXPECT_EQ(disk((dir_ + "/SUB/name.TXT").c_str()), "hi\r\n");
    EXPECT_FALSE(std::filesystem::exists("SUB/NAME.TXT"));
    EXPECT_EQ(DosFile::open("sub\\name.TXT", "r"), nullptr);

    char path[32];
    dos_path("FILES\\mail.hdr", path, sizeof path);
    EXPECT_STREQ(path, "FILES/mail.hdr");
    dos_path("MAIL\\MSG5.MAI", path, 6);
    EXPECT_STREQ(path, "MAIL/");
}

TEST_F(DosFileTest, NewFilesGetReadWriteForAllLessTheUmask) {
    const mode_t old = umask(027);
    auto f = open("perm.txt", "w");
    umask(old);
    ASSERT_TRUE(f);
    struct stat st;
    ASSERT_EQ(stat("perm.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(DosFileTest, TheWrongDirectionSetsTheErrorFlag) {
    put_disk("ro.txt", "abc");
    auto r = open("ro.txt", "r");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->put_char('x'), -1);
    EXPECT_EQ(r->write("x", 1, 1), 0u);
    EXPECT_TRUE(r->failed());
    r->rewind();
    EXPECT_FALSE(r->failed());
    EXPECT_EQ(r->get_char(), 'a');

    auto w = open("wo.txt", "w");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->get_char(), -1);
    EXPECT_TRUE(w->failed());
    EXPECT_EQ(disk("ro.txt"), "abc");
}

}  // namespace
}  // namespace platform
