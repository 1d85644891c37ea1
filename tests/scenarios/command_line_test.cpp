// The command line, `vernibox --init`, `--check` and the station
// directory's lock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "platform/linux/station_lock.h"
#include "support/shell.h"

namespace {

using Result = test::ShellResult;
using test::slurp;

// Runs vernibox with args, in directory cwd when one is given.
Result run(const std::string& args, const std::string& cwd = "") {
    // The merged "2>&1" is what lets the tests compare warnings and errors through out, and stdin
    // from /dev/null means no run can wait for a typed answer. The "&&" keeps the program from
    // running in the wrong place when cd fails. args goes to the shell unquoted so that it splits
    // into words; a path within it needs its own single quotes, as the --init calls have. With cwd
    // given, a relative path of the binary would be looked up after the cd.
    const std::string cmd = (cwd.empty() ? "" : "cd '" + cwd + "' && ") + "'" + VERNIBOX_BINARY +
                            "' " + args + " 2>&1 </dev/null";
    return test::run_shell(cmd);
}

TEST(CommandLine, UsageErrorsGiveOneLineAndStatusTwo) {
    // Not each of these is a mistake of spelling. The no-such-card and no-such-port cases are well
    // formed and fail only when the device is opened, and mark 2125 with space 2150 are valid
    // tones just 25 Hz apart, where at least 85 is asked for.
    for (const char* args : {"--frobnicate",
                             "--sim",
                             "--sim /nonexistent/x.scn",
                             "--realtime",
                             "--port COM5=/dev/null",
                             "--init",
                             "--line modem",
                             "--ptt /dev/ttyS0",
                             "--line audio --ptt /dev/ttyS0:rts:dtr",
                             "--line audio --mark 2125 --space 2150",
                             "--line audio --space 9000",
                             "--audio-in x.wav",
                             "--line audio --air x",
                             "--line audio:vernibox-no-such-card --headless",
                             "--line audio --ptt /dev/vernibox-no-such-port --headless",
                             "--repair",
                             "--check a b",
                             "--check --sim x.scn",
                             "--rig",
                             "--rig 1",
                             "--rig rigctld:localhost:0",
                             "--rig rigctld:localhost:x",
                             "--rig x:/dev/ttyUSB0",
                             "--line audio --ptt /dev/ttyS0 --rig rigctld",
                             "--lang de",
                             "--language",
                             "--init --lang en"}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        // Exactly one newline rules out both a silent refusal and a message followed by the whole
        // usage text.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << args << ": " << r.out;
    }
}

// A device given for a port that neither configuration file uses is
// named in a warning with the ports used; COM1 on /dev/null is then refused.
TEST(CommandLine, APortThatIsNotUsedIsWarnedOf) {
    // mkdtemp writes the real name over the X's, so this has to be an array that can be changed,
    // not a pointer to a literal.
    char tmpl[] = "/tmp/vernibox-ports-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    const std::string dir = std::string(tmpl) + "/st";
    // The mailbox.cfg written here stays as it is for all three cases and gives COM1, which is why
    // COM1 is in both warnings; only TERVALDO.CFG changes.
    ASSERT_EQ(run("--init '" + dir + "'").status, 0);
    struct Case {
        const char* terminal_port;  // line 1 of TERVALDO.CFG
        const char* warning;        // expected, or "" for none
    };
    // COM1 in both files is named once, under mailbox.cfg. With COM3 in TERVALDO.CFG the device
    // given for COM3 has a use, so nothing is said. With COM2 the two files use different ports,
    // and both are listed with their files.
    const Case cases[] = {
        {"COM1",
         "vernibox: warning: --port COM3=/dev/zero is not used; the station uses COM1 "
         "(mailbox.cfg)\n"},
        {"COM3", ""},
        {"COM2",
         "vernibox: warning: --port COM3=/dev/zero is not used; the station uses COM1 "
         "(mailbox.cfg) and COM2 (TERVALDO.CFG)\n"},
    };
    for (const Case& c : cases) {
        {
            // The stream is a temporary that closes at the semicolon, so the file is complete on
            // disk before the station reads it. Opening it also empties what the case before left
            // there.
            std::ofstream(dir + "/TERVALDO.CFG", std::ios::binary)
                << c.terminal_port
                << "\r\nQQ0QQ\r\nOP\r\nTOWN\r\nl\r\ns\r\n+5C\r\n\r\n\r\n\r\n599\r\n";
        }
        // COM1 on /dev/null is there to end the run: without a port that is refused, a headless
        // station would go on running and the test would wait for it.
        const Result r = run("--headless --port COM1=/dev/null --port COM3=/dev/zero", dir);
        EXPECT_EQ(r.status, 2) << c.terminal_port;
        // rfind with position 0 can match only at the very start, so the warning has to come
        // before the refusal. An empty string would match there too, hence the separate branch
        // that looks for no warning at all.
        if (*c.warning)
            EXPECT_EQ(r.out.rfind(c.warning, 0), 0u) << r.out;
        else
            EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
        // Shows that status 2 came from the refusal of COM1's device and that the warning alone
        // did not stop the station.
        EXPECT_NE(r.out.find("/dev/null"), std::string::npos) << r.out;
    }
    EXPECT_EQ(std::system(("rm -rf '" + std::string(tmpl) + "'").c_str()), 0);
}

TEST(CommandLine, HelpAndVersionAnswerWithStatusZero) {
    EXPECT_EQ(run("--help").status, 0);
    const Result v = run("--version");
    EXPECT_EQ(v.status, 0);
    // Only the start is compared, so a new version number does not break the test.
    EXPECT_EQ(v.out.rfind("vernibox ", 0), 0u);
}

TEST(CommandLine, InitWritesADosStationAndNeverOverwrites) {
    char tmpl[] = "/tmp/vernibox-init-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    const std::string dir = std::string(tmpl) + "/st";
    ASSERT_EQ(run("--init '" + dir + "'").status, 0);

    const std::string cfg = slurp(dir + "/mailbox.cfg");
    // As many carriage returns as line feeds: the file has DOS line ends.
    EXPECT_EQ(std::count(cfg.begin(), cfg.end(), '\n'), 37);
    EXPECT_EQ(std::count(cfg.begin(), cfg.end(), '\r'), 37);
    EXPECT_EQ(cfg.rfind("QQ0QQ~", 0), 0u);
    EXPECT_NE(cfg.find("\r\n1~"), std::string::npos);  // the port line gives COM1
    // The counter holds the last number given out, so a new store starts at 0 and its first
    // message becomes number 1.
    EXPECT_EQ(slurp(dir + "/FILES/last.msg"), "0\r\n");
    EXPECT_EQ(slurp(dir + "/FILES/mail.hdr"), "");
    for (const char* d : {"MAIL", "BULLS", "HELP", "FILES"}) {
        struct stat st;
        EXPECT_TRUE(stat((dir + "/" + d).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << d;
    }

    { std::ofstream(dir + "/FILES/last.msg", std::ios::binary) << "42\r\n"; }
    // 42 is a value --init would not write itself, so finding it afterwards proves that the file
    // was kept. Files that exist are reported but are no error: the status stays 0.
    const Result again = run("--init '" + dir + "'");
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("FILES/last.msg exists and was left alone"), std::string::npos);
    EXPECT_EQ(slurp(dir + "/FILES/last.msg"), "42\r\n");
    EXPECT_EQ(std::system(("rm -rf '" + std::string(tmpl) + "'").c_str()), 0);
}

// An English station differs from a Russian one only in what a caller is
// sent (greeting, help, information) and in its settings file, which sets
// the language; the store, the configuration and the logbook start alike.
TEST(CommandLine, InitInEnglishWritesEnglishTextsAndSetsTheLanguage) {
    char tmpl[] = "/tmp/vernibox-init-en-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    const std::string ru = std::string(tmpl) + "/ru", en = std::string(tmpl) + "/en";
    ASSERT_EQ(run("--init '" + ru + "'").status, 0);
    const Result r = run("--init --language en '" + en + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::pair<const char*, const char*> english[] = {
        {"FILES/priwet.txt", "WELCOME TO THIS PERSONAL RTTY MAILBOX.\r\n"},
        {"HELP/help.hlp", "SEND EACH COMMAND AS CMD, SPACE"},
        {"HELP/info.hlp", "PERSONAL RTTY MAILBOX RUNNING VERNIBOX.\r\n"},
    };
    for (const auto& [name, start] : english)
        EXPECT_EQ(slurp(en + "/" + name).rfind(start, 0), 0u) << name;
    const std::string settings = slurp(en + "/vernibox.conf");
    // The line feeds on both sides make this a whole line in force; the same words behind a
    // comment sign would not match. The next check makes sure that no commented language line is
    // left beside it.
    EXPECT_NE(settings.find("\nlanguage = en\n"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("# language"), std::string::npos) << settings;
    // Compared with the Russian station made by the same binary, not with fixed texts, so a change
    // to these files needs no change here as long as both languages get it.
    for (const char* name : {"mailbox.cfg", "TERVALDO.CFG", "FILES/mail.hdr", "FILES/bull.hdr",
                             "FILES/last.msg", "FILES/last.bul", "FILES/last.bid", "FILES/bids.bul",
                             "qso_log.dat", "cq.msg", "konec.msg"})
        EXPECT_EQ(slurp(en + "/" + name), slurp(ru + "/" + name)) << name;
    EXPECT_EQ(std::system(("rm -rf '" + std::string(tmpl) + "'").c_str()), 0);
}

// A station made by --init, in a directory of its own that the test removes.
struct StationDirectory : ::testing::Test {
    // top is the directory to remove and dir the station inside it; tests put scenario files in
    // top, where they are not part of the station being checked.
    std::string top, dir;
    void SetUp() override {
        char tmpl[] = "/tmp/vernibox-check-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        // Set before --init runs, because TearDown is called even when an assertion here fails and
        // needs the name to remove the directory.
        top = tmpl;
        dir = top + "/st";
        ASSERT_EQ(run("--init '" + dir + "'").status, 0);
    }
    void TearDown() override { EXPECT_EQ(std::system(("rm -rf '" + top + "'").c_str()), 0); }
};

TEST_F(StationDirectory, CheckFindsDamageAndRepairMendsIt) {
    // A fresh station has to pass first, so that the findings below can come only from the two
    // files damaged next.
    EXPECT_EQ(run("--check '" + dir + "'").status, 0);
    { std::ofstream(dir + "/FILES/last.msg", std::ios::binary) << "abc\r\n"; }
    { std::ofstream(dir + "/MAIL/MSG3.MAI", std::ios::binary) << "text\r\n"; }
    const Result found = run("--check '" + dir + "'");
    EXPECT_EQ(found.status, 1);
    EXPECT_EQ(found.out,
              "MAIL/MSG3.MAI: no record names it\n"
              "FILES/last.msg: holds \"abc\", not a number from 0 to 99\n");
    // With no directory named, --check works on the current one, so this call covers that form
    // too.
    const Result mended = run("--check --repair", dir);
    // Status 0 means that nothing is left wrong, although two things were found; there is one line
    // of output for each of them.
    EXPECT_EQ(mended.status, 0) << mended.out;
    EXPECT_EQ(std::count(mended.out.begin(), mended.out.end(), '\n'), 2) << mended.out;
    // The message that no record names is renamed, not deleted, so its text can still be
    // recovered. The counter goes back to 0 as the index holds no records.
    EXPECT_EQ(slurp(dir + "/MAIL/MSG3.OLD"), "text\r\n");
    EXPECT_EQ(slurp(dir + "/FILES/last.msg"), "0\r\n");
    EXPECT_EQ(run("--check '" + dir + "'").status, 0);
}

TEST_F(StationDirectory, ASecondStationOnTheDirectoryIsRefused) {
    { std::ofstream(top + "/end.scn") << "end\n"; }
    std::string error;
    {
        // The test process itself holds the lock, and held has to live until the end of the block:
        // the lock is given back when it is destroyed, which the run after the block relies on.
        const auto held = platform::StationLock::take(dir, &error);
        ASSERT_TRUE(held) << error;
        for (const char* args : {"--sim ../end.scn --headless", "--check"}) {
            const Result r = run(args, dir);
            EXPECT_EQ(r.status, 2) << args;
            // The directory is shown as "." because the program was started inside it.
            EXPECT_EQ(r.out, "vernibox: the station directory . is in use by another vernibox\n");
        }
    }
    // 3 is the status of a simulated run that reached the end of its scenario, so the station did
    // start this time.
    EXPECT_EQ(run("--sim ../end.scn --headless", dir).status, 3);
}

// vernibox.conf of the station directory gives the options that the
// command line does not: each case's file and arguments, and the line
// that shows which setting won (each ends in a device that cannot open).
TEST_F(StationDirectory, TheSettingsFileGivesWhatTheCommandLineDoesNot) {
    { std::ofstream(top + "/end.scn") << "end\n"; }
    struct Case {
        const char* file;
        const char* args;
        int status;
        const char* out;
    };
    // Cases mostly come in pairs where the device named in the error tells whose setting was used.
    // The tones are checked only after file and command line are put together: 1500 and 1510 are
    // 10 Hz apart and refused, but with --space 1700 the distance is 200, and the run gets as far
    // as the sound device.
    const Case cases[] = {
        {"port COM1 = /dev/zero\n", "--headless", 2,
         "vernibox: /dev/zero does not support modem control lines\n"},
        {"port COM1 = /dev/zero\n", "--headless --port COM1=/dev/null", 2,
         "vernibox: /dev/null does not support modem control lines\n"},
        {"line = audio:vernibox-no-such-card\n", "--headless", 2,
         "vernibox: cannot open the sound device 'vernibox-no-such-card' for capture: No such "
         "file or directory\n"},
        {"line = audio:vernibox-no-such-card\n", "--headless --line audio:vernibox-other-card", 2,
         "vernibox: cannot open the sound device 'vernibox-other-card' for capture: No such file "
         "or directory\n"},
        {"line = audio\nptt = /dev/vernibox-no-such-port # the keying interface\n", "--headless", 2,
         "vernibox: cannot open /dev/vernibox-no-such-port: No such file or directory\n"},
        {"mark = 1500\nspace = 1510\n", "--headless", 2,
         "vernibox: the mark and space tones must be 85 to 1000 Hz apart\n"},
        {"mark = 1500\nspace = 1510\nline = audio:vernibox-no-such-card\n",
         "--headless --space 1700", 2,
         "vernibox: cannot open the sound device 'vernibox-no-such-card' for capture: No such "
         "file or directory\n"},
        {"rig = rigctld:127.0.0.1:1\n", "--headless", 2,
         "vernibox: the rig at 127.0.0.1:1 cannot be opened: IO error\n"},
        // The simulated line and the shared air leave out the file's line.
        {"line = audio:vernibox-no-such-card\nptt = /dev/vernibox-no-such-port\n",
         "--sim ../end.scn --headless", 3, ""},
        // The tuning display keys nothing: it leaves out the file's
        // push-to-talk and rig, and a recording its line.
        {"line = audio:vernibox-no-such-card\nptt = /dev/vernibox-no-such-port\n"
         "rig = rigctld:127.0.0.1:1\n",
         "--tune --headless --audio-in none.wav", 2,
         "vernibox: none.wav: No such file or directory\n"},
        // A bad value is refused as on the command line, with its line.
        {"# tones\nmark = 21\n", "--headless", 2,
         "vernibox.conf:2: mark needs a tone from 100 to 5000 Hz\n"},
        {"language = de\n", "--headless", 2, "vernibox.conf:1: language needs ru or en\n"},
        {"speaker = loud\n", "--headless", 2,
         "vernibox.conf:1: speaker needs auto, pcspkr, alsa or none\n"},
        {"rig = 1\n", "--headless", 2,
         "vernibox.conf:1: rig needs MODEL:DEVICE[:BAUD] or rigctld[:HOST[:PORT]], not '1'\n"},
        {"ptt = /dev/ttyS0:rts:dtr\n", "--headless", 2,
         "vernibox.conf:1: ptt needs DEVICE[:rts|dtr|both][:invert], not '/dev/ttyS0:rts:dtr'\n"},
        {"tone = 1000\n", "--sim ../end.scn --headless", 2,
         "vernibox.conf:1: unknown key 'tone' (the keys: port COM1 .. port COM4, line, ptt, "
         "mark, space, speaker, rig, language)\n"},
        // --init, --check and --help read no settings.
        {"tone = 1000\n", "--check", 0, ""},
    };
    // Opening the file empties it, so no case sees the settings of the one before.
    for (const Case& c : cases) {
        { std::ofstream(dir + "/vernibox.conf", std::ios::binary) << c.file; }
        const Result r = run(c.args, dir);
        EXPECT_EQ(r.status, c.status) << c.file << c.args;
        // The whole output is compared, so an extra warning fails the case as well; the empty text
        // demands a silent run.
        EXPECT_EQ(r.out, c.out) << c.file << c.args;
    }
}

TEST_F(StationDirectory, TheLockGoesWithAKilledProcess) {
    // The parent holds no lock at this point, so the child inherits none and has to take its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The parent's probes hold the lock for a moment now and then.
        std::string error;
        std::unique_ptr<platform::StationLock> held;
        while (!(held = platform::StationLock::take(dir, &error))) usleep(1000);
        // Keeps the lock until the signal comes. SIGKILL runs no destructors, so the release can
        // only come from the system ending the process.
        pause();
        // The child must never return into the test runner, where it would carry on with the tests
        // as a second copy.
        _exit(0);
    }
    std::string error;
    // Each lock won here is a temporary, released before the sleep, which gives the child its
    // chance to take it. The loop ends when a probe is refused, or after 500 rounds of 2 ms, about
    // a second, so a child that never gets the lock cannot hang the test.
    for (int i = 0; i < 500 && platform::StationLock::take(dir, &error); ++i) usleep(2000);
    EXPECT_FALSE(platform::StationLock::take(dir, &error));
    kill(child, SIGKILL);
    // kill only sends the signal. Waiting until the child has ended is what makes the next probe
    // certain not to meet a lock still held, and it leaves no zombie behind.
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(platform::StationLock::take(dir, &error)) << error;
}

}  // namespace
