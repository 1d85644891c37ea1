// `vernibox show` and `vernibox edit`: the conversion between the station's
// code page 866 files and UTF-8, and the commands on a station directory
// with tiny scripts as the editor: round trips with Cyrillic text, and the
// refusals that leave the file as it was.
#include "platform/linux/file_views.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/shell.h"
#include "support/station_run.h"

namespace {

using test::utf8;

// Plain literals here are code page 866, as the station's files are.
TEST(FileViews, CyrillicTextRoundTripsWithItsLineEnds) {
    struct Case {
        std::string cp866, utf8;
    };
    const Case cases[] = {
        {"Привет, мир!\r\nВторая строка\r\n", utf8(u8"Привет, мир!\nВторая строка\n")},
        {"без конца строки", utf8(u8"без конца строки")},
        // A message file begins with a lone CR, which stays.
        {"\rR:2026-03-01/12:00MSK\r\n\r\nЁж\r\n", utf8(u8"\rR:2026-03-01/12:00MSK\n\nЁж\n")},
        {"╔═╗ │ ░▒▓\r\n", utf8(u8"╔═╗ │ ░▒▓\n")},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::station_text_to_utf8(c.cp866), c.utf8);
        std::string back, error;
        ASSERT_TRUE(platform::utf8_to_station_text(c.utf8, &back, &error)) << error;
        EXPECT_EQ(back, c.cp866);
    }
    // The text of a DOS file ends at a Ctrl-Z.
    EXPECT_EQ(platform::station_text_to_utf8("Да\r\n\x1Aмусор"), utf8(u8"Да\n"));
}

TEST(FileViews, ACharacterWithoutACodePage866FormIsNamedWithItsLine) {
    const std::pair<std::string, std::string> cases[] = {
        {utf8(u8"строка\nцена 5 €\n"), utf8(u8"line 2: '€' (U+20AC) has no code page 866 form")},
        // The PC's glyph of a control code would put the code in the file.
        {utf8(u8"☺"), utf8(u8"line 1: '☺' (U+263A) has no code page 866 form")},
        {"ok\n\xFF\n", "line 2 is not UTF-8"},
        {"\xD0", "line 1 is not UTF-8"},
    };
    for (const auto& [text, message] : cases) {
        std::string out = "untouched", error;
        EXPECT_FALSE(platform::utf8_to_station_text(text, &out, &error)) << text;
        EXPECT_EQ(error, message);
        EXPECT_EQ(out, "untouched");
    }
}

using Result = test::ShellResult;
using test::slurp;

void spit(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A station directory made by --init, a scratch folder for the editor's
// copies and the editor scripts, removed at the end.
struct FileCommands : ::testing::Test {
    std::string scratch, dir, tmp;
    void SetUp() override {
        char tmpl[] = "/tmp/vernibox-views-XXXXXX";
        scratch = mkdtemp(tmpl);
        dir = scratch + "/st";
        tmp = scratch + "/tmp";
        mkdir(tmp.c_str(), 0700);
        ASSERT_EQ(run("--init '" + dir + "'").status, 0);
    }
    void TearDown() override { std::system(("rm -rf '" + scratch + "'").c_str()); }
    // Runs vernibox in the station directory with EDITOR set to editor.
    Result run(const std::string& args, const std::string& editor = "false") {
        const std::string cmd = "cd '" +
                                (dir.empty() || access(dir.c_str(), F_OK) != 0 ? scratch : dir) +
                                "' && TMPDIR='" + tmp + "' EDITOR='" + editor + "' '" +
                                VERNIBOX_BINARY "' " + args + " 2>&1 </dev/null";
        return test::run_shell(cmd);
    }
    // An editor: a shell script with body, run as `sh SCRIPT FILE`, so that
    // EDITOR holds an argument of its own.
    std::string editor(const std::string& body) {
        const std::string path = scratch + "/editor.sh";
        spit(path, body);
        return "sh " + path;
    }
    std::string file(const std::string& name) { return slurp(dir + "/" + name); }
};

TEST_F(FileCommands, ShowPrintsAStationFileAsUtf8) {
    const std::string greeting = utf8(
        u8"Вас приветствует персональный почтовый ящик RTTY.\n"
        u8"Команды: CMD H - помощь, CMD B - конец связи.\n");
    for (const char* name : {"FILES/priwet.txt", "'FILES\\priwet.txt'"}) {
        const Result r = run(std::string("show ") + name);
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.out, greeting) << name;
    }
}

TEST_F(FileCommands, OnlyFilesOfTheStationDirectoryAreTaken) {
    ASSERT_EQ(symlink("/etc/passwd", (dir + "/passwd").c_str()), 0);
    const std::pair<std::string, std::string> cases[] = {
        {"../st/mailbox.cfg",
         "vernibox: ../st/mailbox.cfg is not a file of the station directory\n"},
        {"/etc/passwd", "vernibox: /etc/passwd is not a file of the station directory\n"},
        {"passwd", "vernibox: passwd is not a file of the station directory\n"},
        {"FILES", "vernibox: FILES is not a file\n"},
        {"nothing.txt", "vernibox: cannot open nothing.txt: No such file or directory\n"},
    };
    for (const auto& [name, message] : cases)
        for (const char* command : {"show ", "edit "}) {
            const Result r = run(command + name, editor("echo x >> \"$1\"\n"));
            EXPECT_EQ(r.status, 2) << command << name;
            EXPECT_EQ(r.out, message) << command << name;
        }
    EXPECT_EQ(run("show").status, 2);
}

TEST_F(FileCommands, EditWritesCyrillicBackInCodePage866WithDosLineEnds) {
    const Result r = run("edit FILES/priwet.txt",
                         editor("stat -c %a \"$1\" > '" + scratch + "/mode'\n" +
                                utf8(u8"sed -i 's/RTTY\\./RTTY на 14 МГц./' \"$1\"\n")));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(file("FILES/priwet.txt"),
              "Вас приветствует персональный почтовый ящик RTTY на 14 МГц.\r\n"
              "Команды: CMD H - помощь, CMD B - конец связи.\r\n");
    EXPECT_EQ(slurp(scratch + "/mode"), "600\n");
    EXPECT_EQ(run("show FILES/priwet.txt").out,
              utf8(u8"Вас приветствует персональный почтовый ящик RTTY на 14 МГц.\n"
                   u8"Команды: CMD H - помощь, CMD B - конец связи.\n"));
    // The copy is gone, and nothing else was left in the station directory.
    EXPECT_EQ(run("show FILES/priwet.txt").status, 0);
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + tmp + "')\"").c_str()), 0);
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + dir + "' | grep vernibox-edit)\"").c_str()), 0);
}

TEST_F(FileCommands, ANumberedFileMayChangeItsLinesButNotTheirNumber) {
    const std::string before = file("TERVALDO.CFG");
    const Result same =
        run("edit TERVALDO.CFG", editor(utf8(u8"sed -i 's/^OPERATOR$/ОЛЕГ/' \"$1\"\n")));
    ASSERT_EQ(same.status, 0) << same.out;
    std::string expected = before;
    expected.replace(expected.find("OPERATOR"), 8, "ОЛЕГ");
    EXPECT_EQ(file("TERVALDO.CFG"), expected);
}

TEST_F(FileCommands, ARefusedEditLeavesTheFileAsItWas) {
    struct Case {
        const char* name;
        std::string editor;  // script body, UTF-8
        std::string message;
    };
    const Case cases[] = {
        {"FILES/priwet.txt", utf8(u8"echo 'цена 5 €' >> \"$1\"\n"),
         utf8(u8"vernibox: FILES/priwet.txt: line 3: '€' (U+20AC) has no code page 866 form; "
              u8"FILES/priwet.txt is unchanged, the edit is kept in ")},
        {"mailbox.cfg", "echo 'one more~ line' >> \"$1\"\n",
         "vernibox: mailbox.cfg must keep its "},
        {"TERVALDO.CFG", "sed -i '2d' \"$1\"\n",
         "vernibox: TERVALDO.CFG must keep its 11 numbered "
         "lines, the edit has 10; TERVALDO.CFG is unchanged, "
         "the edit is kept in "},
        {"FILES/priwet.txt", "echo changed > \"$1\"; exit 3\n",
         "vernibox: the editor ended with status 3; FILES/priwet.txt is unchanged\n"},
    };
    for (const Case& c : cases) {
        const std::string before = file(c.name);
        const Result r = run(std::string("edit ") + c.name, editor(c.editor));
        EXPECT_EQ(r.status, 1) << c.name << c.editor;
        EXPECT_EQ(r.out.compare(0, c.message.size(), c.message), 0) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        EXPECT_EQ(file(c.name), before) << c.name << c.editor;
    }
    // An editor that exits with an error, as $EDITOR names it.
    const std::string before = file("mailbox.cfg");
    const Result r = run("edit mailbox.cfg", "false");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "vernibox: the editor ended with status 1; mailbox.cfg is unchanged\n");
    EXPECT_EQ(file("mailbox.cfg"), before);
}

TEST_F(FileCommands, TakeTheirOwnArgumentsOnly) {
    for (const char* args :
         {"show", "edit", "show a b", "edit a b", "--adif a.adi b.adi", "--transcript x"}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << args << ": " << r.out;
    }
}

// A file of records (the logbook) is no text for an editor; a text's
// closing Ctrl-Z stays.
TEST_F(FileCommands, EditTakesOnlyTextFiles) {
    const std::string records("QQ1AB\0\0\0\x1A\0", 10);
    spit(dir + "/qso_log.dat", records);
    const Result r = run("edit qso_log.dat", editor("echo x >> \"$1\"\n"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "vernibox: qso_log.dat is not a text file and is left as it is\n");
    EXPECT_EQ(file("qso_log.dat"), records);
    spit(dir + "/note.txt", "Текст\r\n\x1A");
    ASSERT_EQ(run("edit note.txt", editor(utf8(u8"echo 'ещё' >> \"$1\"\n"))).status, 0);
    EXPECT_EQ(file("note.txt"), "Текст\r\nещё\r\n\x1A");
}

// A link inside the station directory is edited through: the file it names
// changes, and the link stays.
TEST_F(FileCommands, ALinkInsideTheStationIsFollowed) {
    ASSERT_EQ(symlink("FILES/priwet.txt", (dir + "/greeting").c_str()), 0);
    ASSERT_EQ(run("edit greeting", editor("echo 73 >> \"$1\"\n")).status, 0);
    EXPECT_EQ(file("FILES/priwet.txt").substr(file("FILES/priwet.txt").size() - 4), "73\r\n");
    struct stat st {};
    ASSERT_EQ(lstat((dir + "/greeting").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// The file's name reaches the editor as an argument, never as shell text.
TEST_F(FileCommands, ANameWithShellCharactersIsNeverRunAsACommand) {
    const std::string name = "a;touch pwned;b.txt";
    spit(dir + "/" + name, "Текст\r\n");
    const Result r = run("edit '" + name + "'", editor(utf8(u8"echo 'ещё' >> \"$1\"\n")));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(file(name), "Текст\r\nещё\r\n");
    EXPECT_NE(access((dir + "/pwned").c_str(), F_OK), 0);
    EXPECT_NE(access((tmp + "/pwned").c_str(), F_OK), 0);
}

}  // namespace
