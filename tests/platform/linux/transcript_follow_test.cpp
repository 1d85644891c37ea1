// `vernibox --transcript` follows transcript.log as tail -f does: the last
// lines first, then what is added, a file made later or put in place of the
// old one, and Ctrl-C ends it with status 0. It runs in real time, waiting
// at most seconds for each piece of text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

class Follower {
  public:
    explicit Follower(const std::string& dir) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            if (chdir(dir.c_str()) == 0)
                execl(VERNIBOX_BINARY, "vernibox", "--transcript", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        out_ = fds[0];
    }
    ~Follower() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    // Reads until the text printed so far ends with `tail`, for at most 10 s;
    // what was printed.
    const std::string& until(const std::string& tail) {
        for (int waits = 0; waits < 100 && !(printed_.size() >= tail.size() &&
                                             printed_.compare(printed_.size() - tail.size(),
                                                              tail.size(), tail) == 0);
             ++waits) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[512];
            const ssize_t n = read(out_, buf, sizeof buf);
            if (n <= 0) break;
            printed_.append(buf, size_t(n));
        }
        return printed_;
    }
    // Ctrl-C; the exit status.
    int interrupt() {
        kill(pid_, SIGINT);
        int raw = 0;
        waitpid(pid_, &raw, 0);
        pid_ = -1;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string printed_;
};

struct TranscriptFollow : ::testing::Test {
    std::string dir;
    void SetUp() override {
        char tmpl[] = "/tmp/vernibox-follow-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    void append(const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name, std::ios::binary | std::ios::app) << text;
    }
};

TEST_F(TranscriptFollow, PrintsTheLastLinesThenWhatIsAddedAndAReplacedFile) {
    std::string lines, last_ten;
    for (int i = 1; i <= 15; ++i) {
        const std::string line =
            "12:00:" + std::to_string(10 + i) + " RX line " + std::to_string(i) + "\n";
        lines += line;
        if (i > 5) last_ten += line;
    }
    append("transcript.log", lines);
    Follower follow(dir);
    EXPECT_EQ(follow.until(last_ten), last_ten);
    append("transcript.log", "12:01:00 TX answer\n");
    EXPECT_EQ(follow.until("answer\n"), last_ten + "12:01:00 TX answer\n");
    append("new.log", "12:02:00 RX a new file\n");
    ASSERT_EQ(std::rename((dir + "/new.log").c_str(), (dir + "/transcript.log").c_str()), 0);
    EXPECT_EQ(follow.until("a new file\n"),
              last_ten + "12:01:00 TX answer\n12:02:00 RX a new file\n");
    EXPECT_EQ(follow.interrupt(), 0);
}

TEST_F(TranscriptFollow, WaitsForAFileThatIsMadeLater) {
    Follower follow(dir);
    usleep(300 * 1000);
    append("transcript.log", "first\nsecond\n");
    EXPECT_EQ(follow.until("second\n"), "first\nsecond\n");
    EXPECT_EQ(follow.interrupt(), 0);
}

}  // namespace
