// The command line and `vernibox --init`.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Result {
    int status;
    std::string out;
};

// Runs the program with args, in dir when one is given.
Result run(const std::string& args, const std::string& dir = "") {
    const std::string cmd = (dir.empty() ? "" : "cd '" + dir + "' && ") + "'" + VERNIBOX_BINARY +
                            "' " + args + " 2>&1 </dev/null";
    Result r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
    const int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(CommandLine, UsageErrorsGiveOneLineAndStatusTwo) {
    for (const char* args :
         {"--frobnicate", "--sim", "--sim /nonexistent/x.scn", "--realtime",
          "--port COM5=/dev/null", "--init", "--line modem", "--ptt /dev/ttyS0",
          "--line audio --ptt /dev/ttyS0:rts:dtr", "--line audio --mark 2125 --space 2150",
          "--line audio --space 9000", "--audio-in x.wav", "--line audio --air x",
          "--line audio:vernibox-no-such-card --headless",
          "--line audio --ptt /dev/vernibox-no-such-port --headless"}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << args << ": " << r.out;
    }
}

// A device given for a port that neither configuration file uses is
// named in a warning with the ports used; COM1 on /dev/null is then refused.
TEST(CommandLine, APortThatIsNotUsedIsWarnedOf) {
    char tmpl[] = "/tmp/vernibox-ports-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    const std::string dir = std::string(tmpl) + "/st";
    ASSERT_EQ(run("--init '" + dir + "'").status, 0);
    struct Case {
        const char* terminal_port;  // line 1 of TERVALDO.CFG
        const char* warning;        // expected, or "" for none
    };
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
            std::ofstream(dir + "/TERVALDO.CFG", std::ios::binary)
                << c.terminal_port
                << "\r\nQQ0QQ\r\nOP\r\nTOWN\r\nl\r\ns\r\n+5C\r\n\r\n\r\n\r\n599\r\n";
        }
        const Result r = run("--headless --port COM1=/dev/null --port COM3=/dev/zero", dir);
        EXPECT_EQ(r.status, 2) << c.terminal_port;
        if (*c.warning)
            EXPECT_EQ(r.out.rfind(c.warning, 0), 0u) << r.out;
        else
            EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("/dev/null"), std::string::npos) << r.out;
    }
    EXPECT_EQ(std::system(("rm -rf '" + std::string(tmpl) + "'").c_str()), 0);
}

TEST(CommandLine, HelpAndVersionAnswerWithStatusZero) {
    EXPECT_EQ(run("--help").status, 0);
    const Result v = run("--version");
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out.rfind("vernibox ", 0), 0u);
}

TEST(CommandLine, InitWritesADosStationAndNeverOverwrites) {
    char tmpl[] = "/tmp/vernibox-init-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    const std::string dir = std::string(tmpl) + "/st";
    ASSERT_EQ(run("--init '" + dir + "'").status, 0);

    const std::string cfg = slurp(dir + "/mailbox.cfg");
    EXPECT_EQ(std::count(cfg.begin(), cfg.end(), '\n'), 37);
    EXPECT_EQ(std::count(cfg.begin(), cfg.end(), '\r'), 37);
    EXPECT_EQ(cfg.rfind("QQ0QQ~", 0), 0u);
    EXPECT_NE(cfg.find("\r\n1~"), std::string::npos);  // the port line gives COM1
    EXPECT_EQ(slurp(dir + "/FILES/last.msg"), "0\r\n");
    EXPECT_EQ(slurp(dir + "/FILES/mail.hdr"), "");
    for (const char* d : {"MAIL", "BULLS", "HELP", "FILES"}) {
        struct stat st;
        EXPECT_TRUE(stat((dir + "/" + d).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << d;
    }

    { std::ofstream(dir + "/FILES/last.msg", std::ios::binary) << "42\r\n"; }
    const Result again = run("--init '" + dir + "'");
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("FILES/last.msg exists and was left alone"), std::string::npos);
    EXPECT_EQ(slurp(dir + "/FILES/last.msg"), "42\r\n");
    EXPECT_EQ(std::system(("rm -rf '" + std::string(tmpl) + "'").c_str()), 0);
}

}  // namespace
