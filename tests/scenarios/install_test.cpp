// `cmake --install` into a fresh prefix: the program, its tools, its manual
// page, the scenarios it names and the sample station directories (Russian
// and English) land where a Linux system keeps them, each sample holds
// exactly the files built into the program, the installed program's --init
// copies the installed sample of its language (and falls back to the
// built-in files without it), and the installed
// demonstration finds its scenario under the prefix.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "core/station_files.h"
#include "platform/dos_file.h"
#include "support/shell.h"

namespace {

namespace fs = std::filesystem;

using Result = test::ShellResult;
using test::slurp;

// Runs a shell command; its standard output (and what it sends to 2>&1).
Result run(const std::string& cmd) {
    return test::run_shell(cmd + " </dev/null");
}

std::string shell_word(const std::string& path) {
    return "'" + path + "'";
}

std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string unix_name(const std::string& dos_name) {
    char name[512];
    platform::dos_path(dos_name.c_str(), name, sizeof name);
    return name;
}

// Every directory (with a trailing '/') and file below dir.
std::set<std::string> tree(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        std::string name = e.path().lexically_relative(dir).string();
        if (e.is_directory()) name += '/';
        names.insert(name);
    }
    return names;
}

// Checks that dir holds the built-in station files in language and nothing
// else.
void expect_built_in_station(const std::string& dir,
                             texts::Language language = texts::Language::ru) {
    std::set<std::string> expected;
    for (const StationFile& f : station_files(language)) {
        const std::string name = unix_name(f.dos_name);
        expected.insert(name);
        if (name.back() != '/') {
            EXPECT_EQ(slurp(dir + "/" + name), f.dos ? crlf(f.text) : f.text) << name;
        }
    }
    EXPECT_EQ(tree(dir), expected);
}

class InstallTest : public testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vernibox-install-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        root_ = tmpl;
        prefix_ = root_ + "/prefix";
        const Result r =
            run(shell_word(VERNIBOX_CMAKE) + " --install " + shell_word(VERNIBOX_BUILD_DIR) +
                " --prefix " + shell_word(prefix_) + " 2>&1");
        ASSERT_EQ(r.status, 0) << r.out;
        sample_ = prefix_ + "/share/vernibox/station";
        program_ = prefix_ + "/bin/vernibox";
    }
    void TearDown() override {
        if (!root_.empty()) {
            EXPECT_EQ(std::system(("rm -rf " + shell_word(root_)).c_str()), 0);
        }
    }

    Result vernibox(const std::string& args) { return run(shell_word(program_) + " " + args); }

    std::string root_, prefix_, sample_, program_;
};

TEST_F(InstallTest, PutsTheProgramTheManualAndTheSampleInTheirPlaces) {
    EXPECT_EQ(access(program_.c_str(), X_OK), 0);
    EXPECT_NE(slurp(prefix_ + "/share/man/man1/vernibox.1").find(".TH VERNIBOX 1"),
              std::string::npos);
    for (const char* tool : {"vernibox-trace-decode", "vernibox-demo"})
        EXPECT_EQ(access((prefix_ + "/bin/" + tool).c_str(), X_OK), 0) << tool;
    for (const char* scenario : {"demo.scn", "wait.scn"})
        EXPECT_EQ(slurp(prefix_ + "/share/vernibox/" + scenario),
                  slurp(std::string(VERNIBOX_SOURCE_DIR "/station/") + scenario))
            << scenario;
    expect_built_in_station(sample_);
    expect_built_in_station(prefix_ + "/share/vernibox/station-en", texts::Language::en);
    // The tool the manual names for --trace reads a trace.
    { std::ofstream(root_ + "/keyed.trace") << "0 0\n"; }
    EXPECT_EQ(run(shell_word(prefix_ + "/bin/vernibox-trace-decode") + " " +
                  shell_word(root_ + "/keyed.trace"))
                  .status,
              0);
}

// The installed demonstration, away from a terminal, with a stand-in for
// the program that notes how it was started and ends with a given status:
// it makes the station directory, runs the installed scenario there and
// follows what the mailbox transmitted; the station's ordinary ends (QUIT
// 0, Alt-X 1, the scenario's end 3) are its status 0, an error keeps its
// own.
TEST_F(InstallTest, DemonstrationRunsTheInstalledScenario) {
    const std::string stand_in = root_ + "/stand-in";
    {
        std::ofstream f(stand_in);
        f << "#!/bin/sh\n"
             "case $1 in --init) mkdir \"$2\"; exit ;; esac\n"
             "echo \"$@\" >"
          << shell_word(root_ + "/args")
          << "\n"
             "echo 'Priwet, QQ1ABC' >\"$5\"\n"
             "exit $STATUS\n";
    }
    ASSERT_EQ(chmod(stand_in.c_str(), 0755), 0);
    const std::string demo = shell_word(prefix_ + "/bin/vernibox-demo");
    for (const auto& [station, status] : {std::pair{0, 0}, {1, 0}, {3, 0}, {2, 2}}) {
        const std::string dir = root_ + "/demo" + std::to_string(station);
        const Result r =
            run("cd " + shell_word(root_) + " && STATUS=" + std::to_string(station) +
                " VERNIBOX=" + shell_word(stand_in) + " " + demo + " " + shell_word(dir) + " 2>&1");
        EXPECT_EQ(r.status, status) << station << ": " << r.out;
        EXPECT_TRUE(fs::is_directory(dir)) << station;
        EXPECT_EQ(slurp(root_ + "/args"), "--sim " + fs::canonical(prefix_).string() +
                                              "/bin/../share/vernibox/demo.scn --realtime --tx " +
                                              fs::canonical(dir).string() +
                                              "/transmitted.txt --rx-text " +
                                              fs::canonical(dir).string() + "/received.txt\n")
            << station;
        EXPECT_NE(r.out.find("Priwet, QQ1ABC"), std::string::npos) << station << ": " << r.out;
    }
    // Without its scenario it says where it looked.
    fs::remove(prefix_ + "/share/vernibox/demo.scn");
    const Result r = run("cd " + shell_word(root_) + " && VERNIBOX=" + shell_word(stand_in) + " " +
                         demo + " " + shell_word(root_ + "/demo9") + " 2>&1");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("share/vernibox/demo.scn"), std::string::npos) << r.out;
}

TEST_F(InstallTest, InitCopiesTheInstalledSample) {
    // A packager's or the sysop's own greeting and an extra text.
    { std::ofstream(sample_ + "/FILES/priwet.txt", std::ios::binary) << "QRV 73\r\n"; }
    { std::ofstream(sample_ + "/extra.msg", std::ios::binary) << "EXTRA\r\n"; }
    const std::string station = root_ + "/st";
    const Result r = vernibox("--init " + shell_word(station) + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(tree(station), tree(sample_));
    EXPECT_EQ(slurp(station + "/FILES/priwet.txt"), "QRV 73\r\n");
    EXPECT_EQ(slurp(station + "/extra.msg"), "EXTRA\r\n");
    EXPECT_EQ(slurp(station + "/mailbox.cfg"), slurp(sample_ + "/mailbox.cfg"));

    // Never over a file that exists.
    { std::ofstream(station + "/FILES/last.msg", std::ios::binary) << "42\r\n"; }
    const Result again = vernibox("--init " + shell_word(station) + " 2>&1");
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("FILES/last.msg exists and was left alone"), std::string::npos)
        << again.out;
    EXPECT_EQ(slurp(station + "/FILES/last.msg"), "42\r\n");
}

TEST_F(InstallTest, InitWithoutAnInstalledSampleWritesTheBuiltInFiles) {
    if (fs::is_directory(VERNIBOX_DATADIR "/station"))
        GTEST_SKIP() << "a sample is installed under " VERNIBOX_DATADIR;
    fs::remove_all(sample_);
    const std::string station = root_ + "/st";
    const Result r = vernibox("--init " + shell_word(station) + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    expect_built_in_station(station);
}

TEST_F(InstallTest, InitInEnglishCopiesTheEnglishSampleOrWritesTheBuiltInFiles) {
    const std::string sample = prefix_ + "/share/vernibox/station-en";
    { std::ofstream(sample + "/FILES/priwet.txt", std::ios::binary) << "QRV 73 ES GL\r\n"; }
    const std::string station = root_ + "/st";
    const Result r = vernibox("--init --language en " + shell_word(station) + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(tree(station), tree(sample));
    EXPECT_EQ(slurp(station + "/FILES/priwet.txt"), "QRV 73 ES GL\r\n");
    EXPECT_NE(slurp(station + "/vernibox.conf").find("\nlanguage = en\n"), std::string::npos);

    if (fs::is_directory(VERNIBOX_DATADIR "/station-en"))
        GTEST_SKIP() << "an English sample is installed under " VERNIBOX_DATADIR;
    // Without it, the built-in English files, not the Russian sample.
    fs::remove_all(sample);
    const std::string built_in = root_ + "/st-en";
    const Result b = vernibox("--init --lang en " + shell_word(built_in) + " 2>&1");
    ASSERT_EQ(b.status, 0) << b.out;
    expect_built_in_station(built_in, texts::Language::en);
}

TEST_F(InstallTest, VersionAndHelpAnswerAsUsersExpect) {
    const Result v = vernibox("--version");
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out.rfind("vernibox " VERNIBOX_VERSION "\n", 0), 0u) << v.out;
    EXPECT_NE(v.out.find("free software"), std::string::npos) << v.out;
    EXPECT_NE(v.out.find("LICENSE"), std::string::npos) << v.out;

    const Result h = vernibox("--help");
    EXPECT_EQ(h.status, 0);
    for (const char* option : {"--init", "--sim", "--realtime", "--headless", "--tx", "--trace",
                               "--screen", "--port", "--speaker", "--air", "--help", "--version"})
        EXPECT_NE(h.out.find(option), std::string::npos) << option;
    EXPECT_NE(h.out.find("vernibox(1)"), std::string::npos);
}

TEST_F(InstallTest, ManualPageRendersWithoutWarnings) {
    if (run("command -v man >/dev/null").status != 0) GTEST_SKIP() << "no man here";
    const std::string page = prefix_ + "/share/man/man1/vernibox.1";
    const std::string errors = root_ + "/man-errors";
    const Result r = run("LC_ALL=C.UTF-8 MANPAGER=cat MANWIDTH=80 man --warnings=all -l " +
                         shell_word(page) + " 2>" + shell_word(errors));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(slurp(errors), "");
    for (const char* part :
         {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "KEYS", "EXIT STATUS", "SEE ALSO",
          "vernibox " VERNIBOX_VERSION, "--tx FILE", "--port COMn=DEVICE", "mailbox.cfg",
          "Ctrl-] c 4", "Alt-F1", VERNIBOX_DATADIR "/station", "vernibox-demo",
          "vernibox-trace-decode", VERNIBOX_DATADIR "/wait.scn", "--tune"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

}  // namespace
