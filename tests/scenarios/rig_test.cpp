// The rig through Hamlib end to end, against rigctld with Hamlib's dummy
// rig (whose `t` command tells its push-to-talk): keyed exactly while the
// station keys its line, never at start-up, released by a signal, a rig
// that is not there, one that stops answering, and its frequency on the
// terminal's row and as the band of a logbook entry.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/station_run.h"

namespace {

using test::utf8;

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

int64_t now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool have_rigctld() {
    return std::system("command -v rigctld >/dev/null 2>&1") == 0;
}

// A TCP port that nothing listens on just now.
int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(fd);
        return -1;
    }
    close(fd);
    return ntohs(a.sin_port);
}

// rigctld with the dummy rig, keyed through CAT, on a port of its own.
class DummyRig {
  public:
    DummyRig() : port_(free_port()) {
        pid_ = fork();
        if (pid_ == 0) {
            const std::string port = std::to_string(port_);
            execlp("rigctld", "rigctld", "-m", "1", "-P", "RIG", "-T", "127.0.0.1", "-t",
                   port.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && !connect_(); ++i) usleep(25000);
    }
    ~DummyRig() { stop(); }
    // Kills rigctld at once, as a crash or a pulled cable would.
    void stop() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    // Stops rigctld, as a radio that hangs, and lets it go on.
    void hang() { kill(pid_, SIGSTOP); }
    void go_on() { kill(pid_, SIGCONT); }
    bool up() const { return fd_ >= 0; }
    // What --rig takes to reach it.
    std::string option() const { return "rigctld:127.0.0.1:" + std::to_string(port_); }
    // One command and the first line of its answer; "" when none came.
    std::string ask(const std::string& command) {
        const std::string line = command + "\n";
        if (fd_ < 0 || write(fd_, line.data(), line.size()) != ssize_t(line.size())) return "";
        std::string answer;
        char c;
        while (read(fd_, &c, 1) == 1 && c != '\n') answer += c;
        return answer;
    }
    // The push-to-talk state: 0 or 1, -1 when rigctld did not answer.
    int ptt() {
        const std::string a = ask("t");
        return a == "0" ? 0 : a == "1" ? 1 : -1;
    }

  private:
    bool connect_() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd);
            return false;
        }
        fd_ = fd;
        return true;
    }
    int port_;
    pid_t pid_ = -1;
    int fd_ = -1;
};

#define NEED_RIGCTLD()                                                                     \
    if (!have_rigctld())                                                                   \
        GTEST_SKIP() << "rigctld is not installed (scripts/install-deps installs it with " \
                        "libhamlib-utils)";

// A station directory made by --init whose info file is one short line, so
// that each "i" at the console is a transmission of under three seconds.
struct Station {
    std::string top, dir;
    Station() {
        char tmpl[] = "/tmp/vernibox-rig-XXXXXX";
        if (!mkdtemp(tmpl)) return;
        top = tmpl;
        dir = top + "/st";
        const std::string init =
            std::string("'") + VERNIBOX_BINARY + "' --init '" + dir + "' >/dev/null";
        if (std::system(init.c_str()) != 0) return;
        std::ofstream(dir + "/HELP/info.hlp", std::ios::binary) << "TEST\r\n";
    }
    ~Station() {
        if (!top.empty()) {
            EXPECT_EQ(std::system(("rm -rf '" + top + "'").c_str()), 0);
        }
    }
    // Starts vernibox in real time on the scenario text with --rig and the
    // trace; standard error goes to err.txt.
    pid_t start(const std::string& scenario, const std::string& rig) const {
        std::ofstream(top + "/s.scn") << scenario;
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(100);
            if (!freopen((top + "/err.txt").c_str(), "w", stderr)) _exit(100);
            const std::string scn = top + "/s.scn", trace = top + "/trace.txt";
            execl(VERNIBOX_BINARY, "vernibox", "--sim", scn.c_str(), "--realtime", "--headless",
                  "--speaker", "none", "--trace", trace.c_str(), "--rig", rig.c_str(),
                  static_cast<char*>(nullptr));
            _exit(101);
        }
        return pid;
    }
    std::string trace() const { return slurp(top + "/trace.txt"); }
    std::string errors() const { return slurp(top + "/err.txt"); }
};

// The trace's changes of RTS: (ms, keyed).
std::vector<std::pair<double, bool>> rts_changes(const std::string& trace) {
    std::vector<std::pair<double, bool>> changes;
    std::istringstream in(trace);
    double ms;
    int value;
    bool keyed = false;
    while (in >> ms >> value)
        if (((value & 2) != 0) != keyed || changes.empty()) {
            keyed = (value & 2) != 0;
            changes.push_back({ms, keyed});
        }
    return changes;
}

int exit_status(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST(Rig, IsKeyedExactlyWhileTheStationKeysItsLine) {
    NEED_RIGCTLD();
    DummyRig rig;
    ASSERT_TRUE(rig.up());
    ASSERT_EQ(rig.ask("T 1"), "RPRT 0");  // left keyed by someone: start-up unkeys it
    Station st;
    const int64_t started = now_ms();
    const pid_t pid =
        st.start("at 0.5 key \"i\" Enter\nat 5 key \"i\" Enter\nat 9 end\n", rig.option());
    // (ms since the start, push-to-talk), from when the station has made
    // its trace, which it does after it has opened (and unkeyed) the rig.
    std::vector<std::pair<int64_t, int>> samples;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << st.errors();
            break;
        }
        const int64_t ms = now_ms() - started;
        if (access((st.top + "/trace.txt").c_str(), F_OK) == 0) samples.push_back({ms, rig.ptt()});
        usleep(40000);
    }
    EXPECT_EQ(rig.ptt(), 0);
    EXPECT_EQ(st.errors(), "");

    const auto changes = rts_changes(st.trace());
    ASSERT_EQ(changes.size(), 5u) << st.trace();  // off, on, off, on, off
    // The station's time runs behind the wall clock by its start-up, and
    // the rig follows after a command: a sample is checked where the line
    // has not changed for a second.
    constexpr double kSettle = 1000;
    int keyed = 0, unkeyed = 0;
    for (const auto& [ms, ptt] : samples) {
        bool state = false, settled = true;
        for (const auto& [at, on] : changes) {
            if (at <= ms) state = on;
            if (at > ms - kSettle && at <= ms) settled = false;
        }
        if (!settled) continue;
        EXPECT_EQ(ptt, state ? 1 : 0) << "at " << ms << " ms\n" << st.trace();
        ++(state ? keyed : unkeyed);
    }
    EXPECT_GE(keyed, 10);
    EXPECT_GE(unkeyed, 10);
}

TEST(Rig, ASignalWhileKeyedLeavesTheRigUnkeyed) {
    NEED_RIGCTLD();
    for (int sig : {SIGTERM, SIGINT, SIGSEGV}) {
        DummyRig rig;
        ASSERT_TRUE(rig.up());
        Station st;
        // The help file goes out on the air for many seconds.
        const pid_t pid = st.start("at 0.2 key \"h\" Enter\nat 30 end\n", rig.option());
        const int64_t deadline = now_ms() + 10000;
        while (rig.ptt() != 1 && now_ms() < deadline) usleep(20000);
        ASSERT_EQ(rig.ptt(), 1) << sig << ": never keyed\n" << st.errors();
        kill(pid, sig);
        EXPECT_EQ(exit_status(pid), -sig);
        EXPECT_EQ(rig.ptt(), 0) << sig;
    }
}

TEST(Rig, ARigThatIsNotThereIsRefusedWithOneLine) {
    NEED_RIGCTLD();
    Station st;
    const pid_t pid = st.start("at 0.2 key \"i\" Enter\nat 3 end\n",
                               "rigctld:127.0.0.1:" + std::to_string(free_port()));
    EXPECT_EQ(exit_status(pid), 2);
    const std::string err = st.errors();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("vernibox: the rig at 127.0.0.1:", 0), 0u) << err;
    EXPECT_EQ(st.trace(), "") << "nothing was keyed";
}

// The terminal's row follows the radio's tuning; then rigctld is killed
// while the terminal runs: one message, the row says so (the terminal's
// loop goes on), and the station keys its own line on QRZ as before. (What
// it receives is not checked here: a station paced to the wall clock on a
// busy machine may lose bits of the simulated line.)
TEST(Rig, ARigThatStopsAnsweringIsReportedOnceAndTheStationGoesOn) {
    NEED_RIGCTLD();
    DummyRig rig;
    ASSERT_TRUE(rig.up());
    // The radio is tuned elsewhere at once (the next reading shows it),
    // and gone after four seconds.
    std::thread tuner_and_killer([&] {
        usleep(300000);
        rig.ask("F 3580000");
        usleep(3700000);
        rig.stop();
    });
    const test::StationRun run = test::run_station(
        "at 0.5 key \"term\" Enter\n"
        "at 2.5 dump\n"
        "at 6 key Alt-F3\n"
        "at 7.5 dump\n"
        "at 8 end\n",
        {}, {"--realtime", "--speaker", "none", "--rig", rig.option()});
    tuner_and_killer.join();
    EXPECT_EQ(run.status, 3) << run.error_output;
    EXPECT_EQ(std::count(run.error_output.begin(), run.error_output.end(), '\n'), 1)
        << run.error_output;
    EXPECT_NE(run.error_output.find("stopped answering"), std::string::npos) << run.error_output;
    ASSERT_EQ(run.dumps.size(), 3u);
    EXPECT_EQ(run.dumps[0].text(17, 62, 16), utf8(u8"    3.580000 МГц"));
    EXPECT_EQ(run.dumps[1].text(17, 62, 16), utf8(u8"трансивер молчит"));
    bool keyed_after = false;
    for (const test::TraceChange& c : run.trace)
        keyed_after = keyed_after || (c.ms >= 6000 && (c.value & 2));
    EXPECT_TRUE(keyed_after) << "QRZ keys the line after the rig went";
}

// The sound-card line on ALSA's null device with the rig as its push-to-talk:
// unkeyed at start-up, running until a signal, unkeyed after it.
TEST(Rig, TheSoundCardLineLeavesItUnkeyedFromTheStartToASignal) {
    NEED_RIGCTLD();
    DummyRig rig;
    ASSERT_TRUE(rig.up());
    ASSERT_EQ(rig.ask("T 1"), "RPRT 0");
    Station st;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(st.dir.c_str()) != 0) _exit(100);
        execl(VERNIBOX_BINARY, "vernibox", "--line", "audio:null", "--headless", "--speaker",
              "none", "--rig", rig.option().c_str(), static_cast<char*>(nullptr));
        _exit(101);
    }
    const int64_t deadline = now_ms() + 5000;
    while (rig.ptt() != 0 && now_ms() < deadline) usleep(20000);
    EXPECT_EQ(rig.ptt(), 0);
    usleep(300000);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the station ended by itself";
    kill(pid, SIGTERM);
    EXPECT_EQ(exit_status(pid), -SIGTERM);
    EXPECT_EQ(rig.ptt(), 0);
}

// The waiting mailbox names a rig that has gone on its title rows.
TEST(Rig, TheWaitingMailboxNamesARigThatHasGone) {
    NEED_RIGCTLD();
    DummyRig rig;
    ASSERT_TRUE(rig.up());
    std::thread killer([&] {
        usleep(1000000);
        rig.stop();
    });
    const test::StationRun run =
        test::run_station("at 0.5 dump\nat 5 dump\nat 5.5 end\n", {},
                          {"--realtime", "--speaker", "none", "--rig", rig.option()});
    killer.join();
    EXPECT_EQ(run.status, 3) << run.error_output;
    ASSERT_EQ(run.dumps.size(), 3u);
    EXPECT_EQ(run.dumps[0].text(1, 62, 16), std::string(16, ' '));
    EXPECT_EQ(run.dumps[1].text(1, 62, 16), utf8(u8"трансивер молчит"));
    EXPECT_EQ(run.dumps[1].attr(1, 62), 0x70);
    EXPECT_NE(run.error_output.find("stopped answering"), std::string::npos) << run.error_output;
}

// A radio that hangs while keyed: one message, and the unkeying sent then
// is taken once it listens again; the station goes on to its end.
TEST(Rig, AHungRigIsUnkeyedWhenItListensAgain) {
    NEED_RIGCTLD();
    DummyRig rig;
    ASSERT_TRUE(rig.up());
    Station st;
    const pid_t pid = st.start("at 0.2 key \"h\" Enter\nat 10 end\n", rig.option());
    int64_t deadline = now_ms() + 10000;
    while (rig.ptt() != 1 && now_ms() < deadline) usleep(20000);
    ASSERT_EQ(rig.ptt(), 1) << "never keyed\n" << st.errors();
    rig.hang();
    deadline = now_ms() + 8000;
    while (st.errors().find("stopped answering") == std::string::npos && now_ms() < deadline)
        usleep(50000);
    rig.go_on();
    deadline = now_ms() + 5000;
    while (rig.ptt() != 0 && now_ms() < deadline) usleep(50000);
    EXPECT_EQ(rig.ptt(), 0);
    EXPECT_EQ(exit_status(pid), 3) << st.errors();
    const std::string err = st.errors();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(
        err.rfind("vernibox: the rig at " + rig.option().substr(8) + " stopped answering (", 0), 0u)
        << err;
    // Keyed from the help file's start until the way out at the end.
    const auto changes = rts_changes(st.trace());
    ASSERT_EQ(changes.size(), 3u) << st.trace();
    EXPECT_GE(changes.back().first, 9900) << st.trace();
}

// In virtual time: the frequency on the caught-callsign row, which never
// covers a logbook look-up's line, and the band that F11 offers, which
// Enter takes into the log; in Russian and in English.
TEST(Rig, TheTerminalShowsTheFrequencyAndF11OffersItsBand) {
    NEED_RIGCTLD();
    struct Case {
        const char* hz;
        const char8_t* shown;
        const char* band;
        std::vector<std::string> args;
        const char8_t* unit;
        const char8_t* last_contact;  // the look-up's line
        const char8_t* question;      // F11's first question, before its offer
    };
    const Case cases[] = {
        {"7040000",
         u8"    7.040000 МГц",
         "40",
         {},
         u8"МГц",
         u8"Последняя связь: N1",
         u8"Введите диапазон (до 3 цифр) ["},
        {"144800000",
         u8"  144.800000 МГц",
         "2",
         {},
         u8"МГц",
         u8"Последняя связь: N1",
         u8"Введите диапазон (до 3 цифр) ["},
        {"7040000",
         u8"    7.040000 MHz",
         "40",
         {"--language", "en"},
         u8"MHz",
         u8"Last contact: N1",
         u8"Band (up to 3 digits) ["},
    };
    for (const Case& c : cases) {
        DummyRig rig;
        ASSERT_TRUE(rig.up());
        ASSERT_EQ(rig.ask(std::string("F ") + c.hz), "RPRT 0");
        const test::StationRun run = test::run_station(
            "at 0.5 key \"term\" Enter\n"
            "at 1 dump\n"
            "at 1.5 key F6 \"QQ1AB\" Enter\n"
            "at 2 key F11\n"
            "at 2.5 key Enter\n"
            "at 3.5 dump\n"
            "at 4 key Enter \"579\" Enter Enter Enter\n"
            "at 5 key F6 \"QQ1AB\" Enter\n"
            "at 6 dump\n"
            "at 6.5 key F12\n"
            "at 7 dump\n"
            "at 7.5 end\n",
            {}, [&] {
                std::vector<std::string> args = c.args;
                args.insert(args.end(), {"--rig", rig.option()});
                return args;
            }());
        EXPECT_EQ(run.status, 3) << run.error_output;
        ASSERT_EQ(run.dumps.size(), 5u);
        EXPECT_EQ(run.dumps[0].text(17, 62, 16), utf8(c.shown));
        // The look-up of the contact just logged takes the row; F12 frees it.
        EXPECT_NE(run.dumps[2].rows[17].find(utf8(c.last_contact)), std::string::npos)
            << run.dumps[2].rows[17];
        EXPECT_EQ(run.dumps[2].rows[17].find(utf8(c.unit)), std::string::npos)
            << run.dumps[2].rows[17];
        EXPECT_EQ(run.dumps[3].text(17, 62, 16), utf8(c.shown));
        const std::string question = utf8(c.question) + c.band + "]: ";
        EXPECT_EQ(run.dumps[1].rows[18].rfind(question, 0), 0u)
            << "[" << run.dumps[1].rows[18] << "]";
        const std::string log = run.file("qso_log.dat");
        ASSERT_EQ(log.size(), 157u);
        EXPECT_STREQ(log.c_str(), "QQ1AB");
        EXPECT_STREQ(log.c_str() + 9, c.band);
        EXPECT_STREQ(log.c_str() + 39, "579");
    }
}

}  // namespace
