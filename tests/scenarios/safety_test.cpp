// Every way out of the program releases the keying lines: the station is
// stopped by a signal from outside or by a crash while it transmits, and
// the last change of the modem control value it recorded is 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The last "MS VALUE" line of a trace.
int last_value(const std::string& trace) {
    std::istringstream in(trace);
    double ms;
    int value, last = -1;
    while (in >> ms >> value) last = value;
    return last;
}

struct Stopped {
    int signal;
    std::string trace;
};

// Starts the station on a scenario in real time, waits until it keys its
// transmitter (the console sends the help file on the air as well), then
// sends sig.
Stopped stop_while_keyed(int sig) {
    char tmpl[] = "/tmp/vernibox-safety-XXXXXX";
    if (!mkdtemp(tmpl)) return {-1, ""};
    const std::string top = tmpl;
    const std::string init =
        std::string("'") + VERNIBOX_BINARY + "' --init '" + top + "/st' >/dev/null";
    if (std::system(init.c_str()) != 0) return {-1, ""};
    {
        // The help file asked for at the console goes out on the air too.
        std::ofstream scn(top + "/s.scn");
        scn << "at 0.2 key \"h\" Enter\nat 30 end\n";
    }
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir((top + "/st").c_str()) != 0) _exit(100);
        const std::string scn = top + "/s.scn", trace = top + "/trace.txt";
        execl(VERNIBOX_BINARY, "vernibox", "--sim", scn.c_str(), "--realtime", "--headless",
              "--speaker", "none", "--trace", trace.c_str(), static_cast<char*>(nullptr));
        _exit(101);
    }
    // Wait for the first keyed element (RTS on: value 2 or 3).
    std::string trace;
    for (int i = 0; i < 200; ++i) {
        usleep(25000);
        trace = slurp(top + "/trace.txt");
        if (last_value(trace) >= 2) break;
    }
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    Stopped s{WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status),
              slurp(top + "/trace.txt")};
    if (std::system(("rm -rf '" + top + "'").c_str()) != 0) s.signal = -1;
    return s;
}

TEST(Safety, ASignalOrACrashWhileTransmittingReleasesTheLines) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT}) {
        const Stopped s = stop_while_keyed(sig);
        ASSERT_NE(s.trace.find(" 2\n"), std::string::npos) << sig << ": never keyed\n" << s.trace;
        EXPECT_EQ(s.signal, sig) << "the station ends by the signal itself";
        EXPECT_EQ(last_value(s.trace), 0) << sig << "\n" << s.trace;
    }
}

}  // namespace
