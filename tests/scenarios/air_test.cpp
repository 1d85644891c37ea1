// Two stations on one machine's shared air, each a vernibox process in its
// own station directory and on the wall clock: a mailbox left waiting, and
// a station QQ1ABC whose keyboard is typed on through a pseudo-terminal,
// which opens its terminal, calls the mailbox, and signs off with CMD B. The
// test listens on the same air as a third station and decodes what is keyed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/linux/air_line.h"
#include "platform/port.h"
#include "sim/tx_decoder.h"

namespace {

using platform::AirPort;

int64_t now_us() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000000 + ts.tv_nsec / 1000;
}

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Replaces line `index` (from 0) of a CR LF file up to its first '~' (or its
// end) with `value`.
void set_line_start(const std::string& path, int index, const std::string& value) {
    std::string text = slurp(path);
    size_t start = 0;
    for (int i = 0; i < index; ++i) start = text.find('\n', start) + 1;
    const size_t end = text.find_first_of("~\r", start);
    text.replace(start, end - start, value);
    std::ofstream(path, std::ios::binary) << text;
}

// Waits up to `seconds` of wall time for `done`, looking every 50 ms.
bool wait_for(double seconds, const std::function<bool()>& done) {
    const int64_t until = now_us() + int64_t(seconds * 1e6);
    while (!done()) {
        if (now_us() > until) return false;
        usleep(50000);
    }
    return true;
}

// A station that keys nothing and writes down what the others key, decoded
// as a teleprinter would print it.
class Listener {
  public:
    explicit Listener(const std::string& air) {
        std::string error;
        port_ = AirPort::join(air, &error);
        if (!port_) throw std::runtime_error(error);
        thread_ = std::thread([this] { run(); });
    }
    ~Listener() {
        stop_ = true;
        thread_.join();
    }
    std::string text() {
        std::lock_guard<std::mutex> g(mutex_);
        return text_;
    }
    // Microseconds since anyone last keyed the line.
    int64_t quiet_for() const { return now_us() - last_keyed_us_.load(); }

  private:
    // Decodes the line as each station noted its keying, some milliseconds
    // behind the wall clock, so that a busy machine that wakes the thread
    // late loses nothing.
    void run() {
        platform::TxDecoder decoder;
        const int64_t settle_us = port_->settle_ns() / 1000;
        int64_t done_us = now_us();
        uint8_t value = 0;
        auto hear = [&](int64_t t_us) {
            const int level = port_->others_level_at(t_us * 1000);
            if (level >= 0) last_keyed_us_ = t_us;
            return level < 0    ? uint8_t(0)
                   : level == 0 ? platform::kRts
                                : uint8_t(platform::kRts | platform::kDtr);
        };
        while (!stop_) {
            usleep(10000);
            const int64_t until_us = now_us() - settle_us;
            for (;;) {
                const int64_t change_ns = port_->next_change(done_us * 1000);
                if (change_ns == INT64_MAX || change_ns / 1000 > until_us) break;
                // A change within the microsecond already read comes next time.
                done_us = std::max(done_us + 1, change_ns / 1000);
                const uint8_t now = hear(done_us);
                add(now != value ? decoder.change(done_us, now) : decoder.advance(done_us));
                value = now;
            }
            hear(until_us);  // a station keying steadily is still keying
            add(decoder.advance(until_us));
            done_us = std::max(done_us, until_us);
        }
    }
    void add(int ch) {
        if (ch < 0) return;
        std::lock_guard<std::mutex> g(mutex_);
        text_ += char(ch);
    }

    std::unique_ptr<AirPort> port_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> last_keyed_us_{0};
    std::mutex mutex_;
    std::string text_;
};

class TwoStations : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vernibox-air-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        scratch_ = tmpl;
        air_ = "test-" + std::to_string(getpid());
        mailbox_dir_ = scratch_ + "/mailbox";
        caller_dir_ = scratch_ + "/caller";
        for (const std::string& dir : {mailbox_dir_, caller_dir_}) {
            const std::string cmd =
                std::string("'") + VERNIBOX_BINARY + "' --init '" + dir + "' >/dev/null";
            ASSERT_EQ(std::system(cmd.c_str()), 0);
        }
        // Without a greeting file the mailbox's answers take a third of the time.
        std::ofstream(mailbox_dir_ + "/FILES/priwet.txt", std::ios::binary | std::ios::trunc);
        set_line_start(caller_dir_ + "/mailbox.cfg", 0, "QQ1ABC");
        set_line_start(caller_dir_ + "/TERVALDO.CFG", 1, "QQ1ABC");
    }

    void TearDown() override {
        stop_stations();
        shm_unlink(AirPort::object_name(air_).c_str());
        EXPECT_EQ(std::system(("rm -rf '" + scratch_ + "'").c_str()), 0);
    }

    void stop_stations() {
        for (pid_t* pid : {&mailbox_, &caller_}) {
            if (*pid <= 0) continue;
            kill(*pid, SIGTERM);
            waitpid(*pid, nullptr, 0);
            *pid = -1;
        }
        // The caller's end of the pseudo-terminal is closed: the reader sees
        // the end of its output.
        if (screen_reader_.joinable()) screen_reader_.join();
        if (pty_ >= 0) close(pty_);
        pty_ = -1;
    }

    bool line_exists() const {
        struct stat st;
        return stat(("/dev/shm" + AirPort::object_name(air_)).c_str(), &st) == 0;
    }

    // The mailbox: headless, no keyboard, its messages in its directory.
    void start_mailbox() {
        const std::string log = mailbox_dir_ + "/stderr.txt";
        mailbox_ = fork();
        ASSERT_GE(mailbox_, 0);
        if (mailbox_ == 0) {
            const int null = open("/dev/null", O_RDWR);
            const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (chdir(mailbox_dir_.c_str()) != 0 || null < 0 || err < 0) _exit(127);
            dup2(null, 0);
            dup2(null, 1);
            dup2(err, 2);
            execl(VERNIBOX_BINARY, "vernibox", "--air", air_.c_str(), "--headless", nullptr);
            _exit(127);
        }
    }

    // The calling station, drawn in an 80 x 25 pseudo-terminal whose
    // output is read all the time, so that the station never blocks, and
    // kept.
    void start_caller() {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        caller_ = forkpty(&pty_, nullptr, nullptr, &size);
        ASSERT_GE(caller_, 0);
        if (caller_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (chdir(caller_dir_.c_str()) != 0) _exit(127);
            setenv("TERM", "xterm", 1);
            execl(VERNIBOX_BINARY, "vernibox", "--air", air_.c_str(), nullptr);
            _exit(127);
        }
        screen_reader_ = std::thread([this] {
            char buf[4096];
            ssize_t n;
            while ((n = ::read(pty_, buf, sizeof buf)) > 0) {
                std::lock_guard<std::mutex> g(screen_mutex_);
                screen_.append(buf, size_t(n));
            }
        });
    }

    void type(const std::string& keys) {
        ASSERT_EQ(::write(pty_, keys.data(), keys.size()), ssize_t(keys.size()));
    }

    bool screen_has(const std::string& text) {
        std::lock_guard<std::mutex> g(screen_mutex_);
        return screen_.find(text) != std::string::npos;
    }

    bool log_has(const std::string& a, const std::string& b) {
        const std::string log = slurp(mailbox_dir_ + "/connect.log");
        size_t line_start = 0;
        for (size_t end; (end = log.find('\n', line_start)) != std::string::npos;
             line_start = end + 1) {
            const std::string line = log.substr(line_start, end - line_start);
            if (line.find(a) != std::string::npos && line.find(b) != std::string::npos) return true;
        }
        return false;
    }

    std::string scratch_, air_, mailbox_dir_, caller_dir_;
    pid_t mailbox_ = -1, caller_ = -1;
    int pty_ = -1;
    std::thread screen_reader_;
    std::mutex screen_mutex_;
    std::string screen_;  // what the caller wrote to its terminal
};

TEST_F(TwoStations, ACallerWorksTheMailboxOverTheAir) {
    auto listener = std::make_unique<Listener>(air_);
    Listener& air = *listener;
    start_mailbox();
    start_caller();
    ASSERT_TRUE(wait_for(10, [&] { return screen_has("RTTY"); })) << "the caller drew nothing";

    // The first key opens the caller's console and begins its command line.
    type("TERM\r");
    ASSERT_TRUE(wait_for(10, [&] { return screen_has("CALL:"); })) << "no terminal";
    // F6 enters the correspondent's callsign, Home calls him.
    type("\x1b[17~QQ0QQ\r\x1b[H");

    ASSERT_TRUE(wait_for(20, [&] { return log_has("CONNECTED", "QQ1ABC"); }))
        << "connect.log: " << slurp(mailbox_dir_ + "/connect.log")
        << "\nmailbox's errors: " << slurp(mailbox_dir_ + "/stderr.txt")
        << "\non the air: " << air.text();
    EXPECT_NE(air.text().find("RYRYRYRY QQ0QQ DE QQ1ABC"), std::string::npos) << air.text();

    // The mailbox greets the caller and prompts; once it has gone quiet it
    // is waiting for a command.
    ASSERT_TRUE(wait_for(40, [&] {
        return air.text().find("BBS:") != std::string::npos && air.quiet_for() > 1000000;
    })) << air.text();
    // Alt-F9 sends one typed line. The comma ends the command, since the
    // line's Enter goes out as a blank; the blank before it makes sure that
    // a letters shift comes before the C, whatever register either end
    // thinks the line is in.
    type("\x1b[20;3~ CMD B,\r");
    EXPECT_TRUE(wait_for(25, [&] { return log_has("DISCONNECTED", "QQ1ABC"); }))
        << "connect.log: " << slurp(mailbox_dir_ + "/connect.log")
        << "\non the air: " << air.text();

    // Stations that were killed leave their slots behind; the last station
    // to leave, finding no process alive on the line, removes it.
    stop_stations();
    EXPECT_TRUE(line_exists());
    listener.reset();
    EXPECT_FALSE(line_exists());
}

// Runs cmd in a shell; what it printed goes to *out, the wait status is returned.
int run_shell(const std::string& cmd, std::string* out) {
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out->append(buf, n);
    return pclose(p);
}

TEST(AirOption, ABadNameOrAnotherLineGivesOneLineAndStatusTwo) {
    const std::string bad[] = {
        "--air",
        "--air a/b",
        "--air " + std::string(33, 'x'),
        "--air x --sim f.scn",
        "--sim f.scn --air x",
        "--air x --port COM1=/dev/null",
    };
    for (const std::string& args : bad) {
        const std::string cmd =
            std::string("'") + VERNIBOX_BINARY + "' " + args + " 2>&1 </dev/null";
        std::string out;
        const int raw = run_shell(cmd, &out);
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << args;
        EXPECT_EQ(out.rfind("vernibox: --air ", 0), 0u) << args << ": " << out;
        EXPECT_EQ(out.find('\n'), out.size() - 1) << args << ": " << out;
    }
}

// A station on the air in a fresh station directory, ended by a signal:
// the line it made goes with it, and it never keyed.
TEST(AirOption, TheLastStationEndedByASignalRemovesTheLine) {
    char tmpl[] = "/tmp/vernibox-air-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    const std::string dir = std::string(tmpl) + "/st";
    ASSERT_EQ(
        std::system(
            ("'" + std::string(VERNIBOX_BINARY) + "' --init '" + dir + "' >/dev/null").c_str()),
        0);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        const std::string name = "sig-" + std::to_string(getpid()) + "-" + std::to_string(sig);
        const std::string object = "/dev/shm" + AirPort::object_name(name);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (chdir(dir.c_str()) != 0) _exit(9);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            execl(VERNIBOX_BINARY, VERNIBOX_BINARY, "--air", name.c_str(), "--headless",
                  "--speaker", "none", static_cast<char*>(nullptr));
            _exit(9);
        }
        struct stat st;
        for (int i = 0; i < 1000 && stat(object.c_str(), &st) != 0; ++i) usleep(5000);
        ASSERT_EQ(stat(object.c_str(), &st), 0) << "the station did not join";
        std::string error;
        std::unique_ptr<AirPort> listener = AirPort::join(name, &error);
        ASSERT_TRUE(listener) << error;
        EXPECT_EQ(listener->others_level(), -1);  // on the air, not keying
        listener.reset();                         // the station alone on the line again
        usleep(100000);                           // well inside its wait loop
        kill(child, sig);
        int raw = 0;
        waitpid(child, &raw, 0);
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == sig) << raw;
        EXPECT_NE(stat(object.c_str(), &st), 0) << "signal " << sig;
        shm_unlink(AirPort::object_name(name).c_str());
    }
    EXPECT_EQ(std::system(("rm -rf '" + std::string(tmpl) + "'").c_str()), 0);
}

TEST(AirOption, APlantedLineOthersCanWriteIsRefusedWithStatusTwo) {
    const std::string name = "planted-" + std::to_string(getpid());
    const std::string object = AirPort::object_name(name);
    const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fchmod(fd, 0666), 0);
    close(fd);
    char dir[] = "/tmp/vernibox-air-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string cmd = "cd '" + std::string(dir) + "' && '" + VERNIBOX_BINARY + "' --air " +
                            name + " --headless 2>&1 </dev/null";
    std::string out;
    const int raw = run_shell(cmd, &out);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << out;
    EXPECT_EQ(out, "vernibox: the air " + name + " (/dev/shm" + object +
                       ") can be written by other users; not joined\n");
    struct stat st;
    EXPECT_EQ(stat(("/dev/shm" + object).c_str(), &st), 0);  // not the station's to remove
    shm_unlink(object.c_str());
    EXPECT_EQ(std::system(("rm -rf '" + std::string(dir) + "'").c_str()), 0);
}

}  // namespace
