// The real-time bench: runs the vernibox binary itself, on the shared air
// and paced to the wall clock, and reports side by side in one run what a
// station costs in each state (wake-ups a second and the share of one core,
// read from /proc), how exactly it keys its elements with and without every
// core busy and with and without real-time priority, how fast virtual time
// runs, whether the project's wall-clock tests pass under full load, and
// how many characters two stations on the air lose in a long exchange
// under full load. Every figure is printed against its target. Owns its
// scratch directory, the stations and the load it starts, and the edges it
// hears on the air.
//
// The edges are heard by a listener thread of this process that joins the
// air as one more station and polls it, resting only briefly, pinned to the
// last processor with SCHED_FIFO when that is allowed; the stations run on
// the other processors. An edge whose moment the polling leaves open by more
// than kMaxGapUs (from the start of the read before the one that saw it to
// the end of that one) is not counted (the count is printed).
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_host.h"
#include "platform/linux/air_line.h"

namespace {

using platform::AirPort;

// A listener gap beyond this makes an edge unsure.
constexpr int64_t kMaxGapUs = 10;
// The precise listener's rests: 1 ms in every 10 at least keeps it within
// the real-time share a processor allows (95 %), and no keyed element is
// as short as a rest.
constexpr useconds_t kRestUs = 1000;
constexpr int64_t kRestEveryUs = 9000;
// Ctrl-], which with the next key types a function key in any terminal.
constexpr char kCtrlBracket[] = "\x1d";

int64_t now_us() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000000 + ts.tv_nsec / 1000;
}

void nap(double seconds) {
    usleep(useconds_t(seconds * 1e6));
}

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool wait_for(double seconds, const std::function<bool()>& done) {
    const int64_t until = now_us() + int64_t(seconds * 1e6);
    while (!done()) {
        if (now_us() > until) return false;
        nap(0.05);
    }
    return true;
}

struct Options {
    std::string binary = VERNIBOX_BINARY;
    std::string build_dir;  // where vernibox-soak and the tests are
    double minutes = 10;    // the loaded exchange
    double state_seconds = 10;
    bool ctest = true;
    std::string edges_dir;  // where the edges heard are written, one file a run
    bool keep = false;      // leave the scratch directory for a look afterwards
};

const Options* options = nullptr;
std::string scratch;
int cpus = 1;

// --- processes -------------------------------------------------------------

// A vernibox process this bench started, with its terminal's output when it
// has one.
class Station {
  public:
    struct Setup {
        std::vector<std::string> args;
        std::string dir;
        bool pty = false;
        bool deny_realtime = false;  // no CAP_SYS_NICE, RLIMIT_RTPRIO 0
    };
    explicit Station(const Setup& s) {
        const std::string err = s.dir + "/stderr.txt";
        auto child = [&] {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // The last processor is the listener's.
            if (cpus > 1) {
                cpu_set_t set;
                CPU_ZERO(&set);
                for (int c = 0; c < cpus - 1; ++c) CPU_SET(c, &set);
                sched_setaffinity(0, sizeof set, &set);
            }
            if (s.deny_realtime) {
                const rlimit none{0, 0};
                setrlimit(RLIMIT_RTPRIO, &none);
                prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0, 0, 0);
            }
            if (chdir(s.dir.c_str()) != 0) _exit(127);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (e >= 0) dup2(e, 2);
            if (!s.pty) {
                const int null = open("/dev/null", O_RDWR);
                dup2(null, 0);
                dup2(null, 1);
            }
            setenv("TERM", "xterm", 1);
            std::vector<char*> argv{const_cast<char*>(options->binary.c_str())};
            for (const std::string& a : s.args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(options->binary.c_str(), argv.data());
            _exit(127);
        };
        if (s.pty) {
            winsize size{};
            size.ws_col = 80;
            size.ws_row = 25;
            pid_ = forkpty(&pty_, nullptr, nullptr, &size);
            if (pid_ == 0) child();
            reader_ = std::thread([this] {
                char buf[4096];
                ssize_t n;
                while ((n = ::read(pty_, buf, sizeof buf)) > 0) {
                    std::lock_guard<std::mutex> g(mutex_);
                    screen_.append(buf, size_t(n));
                }
            });
        } else {
            pid_ = fork();
            if (pid_ == 0) child();
        }
        stderr_path_ = err;
    }
    ~Station() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable()) reader_.join();
        if (pty_ >= 0) close(pty_);
    }
    pid_t pid() const { return pid_; }
    void type(const std::string& keys) {
        if (::write(pty_, keys.data(), keys.size()) < 0) std::perror("write to the station");
    }
    bool shows(const std::string& text) {
        std::lock_guard<std::mutex> g(mutex_);
        return screen_.find(text) != std::string::npos;
    }
    std::string first_error_line() const {
        const std::string e = slurp(stderr_path_);
        return e.substr(0, e.find('\n'));
    }

  private:
    pid_t pid_ = -1;
    int pty_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::string screen_;
    std::string stderr_path_;
};

// stress-ng on every processor while it lives.
class Load {
  public:
    Load() {
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            const std::string n = std::to_string(cpus);
            execlp("stress-ng", "stress-ng", "--cpu", n.c_str(), "--quiet",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        nap(1);
        int raw = 0;
        if (waitpid(pid_, &raw, WNOHANG) == pid_) {
            std::printf("  (stress-ng could not be started: scripts/install-deps installs it)\n");
            pid_ = -1;
        }
    }
    ~Load() {
        if (pid_ <= 0) return;
        kill(-pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    bool running() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
};

std::string new_station_dir(const std::string& name) {
    const std::string dir = scratch + "/" + name;
    const std::string cmd = "'" + options->binary + "' --init '" + dir + "' >/dev/null";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "--init %s failed\n", dir.c_str());
    // No greeting: a caller is answered sooner.
    std::ofstream(dir + "/FILES/priwet.txt", std::ios::binary | std::ios::trunc);
    return dir;
}

// --- /proc -----------------------------------------------------------------

// The fields of /proc/PID/stat (or .../task/TID/stat) from the third on.
std::vector<std::string> stat_fields(const std::string& path) {
    const std::string s = slurp(path);
    std::vector<std::string> f;
    const size_t close = s.rfind(')');
    if (close == std::string::npos) return f;
    std::istringstream in(s.substr(close + 2));
    for (std::string w; in >> w;) f.push_back(w);
    return f;
}

std::vector<std::string> tasks(pid_t pid) {
    std::vector<std::string> t;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') t.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    return t;
}

struct Usage {
    double cpu_s = 0;     // utime + stime of all threads
    long long waits = 0;  // voluntary + involuntary context switches of all threads
};

Usage usage_of(pid_t pid) {
    Usage u;
    const std::vector<std::string> f = stat_fields("/proc/" + std::to_string(pid) + "/stat");
    if (f.size() > 12)
        u.cpu_s = double(std::atoll(f[11].c_str()) + std::atoll(f[12].c_str())) /
                  double(sysconf(_SC_CLK_TCK));
    for (const std::string& t : tasks(pid)) {
        std::istringstream in(slurp(t + "/status"));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                u.waits += std::atoll(line.substr(line.find(':') + 1).c_str());
    }
    return u;
}

// Which scheduling policies the station's threads run under.
std::string policies_of(pid_t pid) {
    int fifo = 0, rr = 0, other = 0;
    for (const std::string& t : tasks(pid)) {
        const std::vector<std::string> f = stat_fields(t + "/stat");
        const int policy = f.size() > 38 ? std::atoi(f[38].c_str()) : 0;
        (policy == SCHED_FIFO ? fifo : policy == SCHED_RR ? rr : other)++;
    }
    char text[96];
    std::snprintf(text, sizeof text, "%d thread(s) SCHED_FIFO, %d SCHED_RR, %d other", fifo, rr,
                  other);
    return text;
}

struct Figure {
    double wakeups_per_s = 0, cpu_percent = 0;
};

// Samples the stations over `seconds` of wall time: wake-ups a second and
// the share of one core, summed over them.
Figure measure(const std::vector<pid_t>& pids, double seconds) {
    std::vector<Usage> before;
    for (pid_t p : pids) before.push_back(usage_of(p));
    const int64_t start = now_us();
    nap(seconds);
    const double elapsed = double(now_us() - start) / 1e6;
    Figure f;
    for (size_t i = 0; i < pids.size(); ++i) {
        const Usage after = usage_of(pids[i]);
        f.wakeups_per_s += double(after.waits - before[i].waits) / elapsed;
        f.cpu_percent += 100 * (after.cpu_s - before[i].cpu_s) / elapsed;
    }
    return f;
}

// --- the listener ----------------------------------------------------------

struct Edge {
    int64_t t;    // when the listener first saw the new level
    int64_t gap;  // since the start of its read before that
    int level;    // -1 nobody keys, 0 space, 1 mark
};

class Listener {
  public:
    // precise: polls without pause on the last processor, with SCHED_FIFO
    // when allowed, for the keying edges; else every half millisecond, for
    // when the line is busy. Only one precise listener can run at a time.
    explicit Listener(const std::string& air, bool precise = true) : precise_(precise) {
        std::string error;
        port_ = AirPort::join(air, &error);
        if (!port_) {
            std::fprintf(stderr, "listener: %s\n", error.c_str());
            return;
        }
        thread_ = std::thread([this] { run(); });
    }
    ~Listener() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Takes what has been heard so far.
    std::vector<Edge> take() {
        std::lock_guard<std::mutex> g(mutex_);
        std::vector<Edge> e;
        e.swap(edges_);
        return e;
    }
    int64_t quiet_for() const { return now_us() - last_keyed_.load(); }
    bool realtime() const { return realtime_; }

  private:
    void run() {
        if (!precise_) {
            while (!stop_) {
                if (port_->others_level() >= 0) last_keyed_ = now_us();
                usleep(500);
            }
            return;
        }
        if (cpus > 1) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(cpus - 1, &set);
            pthread_setaffinity_np(pthread_self(), sizeof set, &set);
        }
        sched_param p{};
        p.sched_priority = 1;
        realtime_ = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
        // A change lies between the start of the read before the one that
        // sees it and the end of that one: a stall inside a read must make
        // the edge unsure, not late. A real-time thread that polls without
        // pause is held off its processor for 50 ms every second (and may
        // draw on the real-time time of the other processors, the
        // station's): the listener sleeps kRestUs after each edge, when no
        // edge can follow, and after kRestEveryUs without one.
        int64_t last = now_us();
        int64_t rested = last;
        int level = port_->others_level();
        while (!stop_) {
            const int64_t before = now_us();
            const int now_level = port_->others_level();
            const int64_t t = now_us();
            if (now_level >= 0) last_keyed_ = t;
            const bool edge = now_level != level;
            if (edge) {
                level = now_level;
                std::lock_guard<std::mutex> g(mutex_);
                edges_.push_back({t, t - last, now_level});
            }
            last = before;
            if (edge || t - rested > kRestEveryUs) {
                usleep(kRestUs);
                rested = now_us();
            }
        }
    }

    std::unique_ptr<AirPort> port_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> last_keyed_{0};
    bool realtime_ = false;
    const bool precise_;
    std::mutex mutex_;
    std::vector<Edge> edges_;
};

struct Spread {
    int64_t p50 = 0, p99 = 0, max = 0;
    size_t n = 0, unsure = 0, out_of_step = 0;
};

Spread spread_of(std::vector<int64_t> v, size_t unsure) {
    Spread s;
    s.unsure = unsure;
    s.n = v.size();
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.p50 = v[v.size() / 2];
    s.p99 = v[(v.size() * 99 + 99) / 100 - 1];
    s.max = v.back();
    return s;
}

// How far each keyed edge lies from its ideal time: a frame's edges from
// its start edge at whole elements, and a start edge that follows a frame
// directly at 7.5 elements from that frame's start. An edge more than a
// quarter element from every ideal time is counted apart, as out of step.
Spread edge_errors(const std::vector<Edge>& edges, double bit_us) {
    std::vector<int64_t> err;
    size_t unsure = 0, out_of_step = 0;
    bool in_frame = false, frame_sure = false;
    double start = 0;
    for (const Edge& e : edges) {
        const double since = double(e.t) - start;
        const bool sure = e.gap <= kMaxGapUs;
        if (e.level < 0) {
            in_frame = false;
            continue;
        }
        if (e.level == 0 && (!in_frame || since > 6.75 * bit_us)) {
            if (in_frame && std::fabs(since - 7.5 * bit_us) < 0.5 * bit_us) {
                if (sure && frame_sure)
                    err.push_back(int64_t(std::llround(std::fabs(since - 7.5 * bit_us))));
                else
                    ++unsure;
            }
            in_frame = true;
            frame_sure = sure;
            start = double(e.t);
            continue;
        }
        if (!in_frame) continue;
        const double k = std::round(since / bit_us);
        if (k < 1 || k > 6) continue;
        const double off = std::fabs(since - k * bit_us);
        if (off > bit_us / 4) {
            // Out of step with the frame taken: a space element keyed outside
            // a frame, or a start edge missed. Framing starts afresh here.
            ++out_of_step;
            in_frame = e.level == 0;
            frame_sure = sure;
            start = double(e.t);
            continue;
        }
        if (sure && frame_sure)
            err.push_back(int64_t(std::llround(off)));
        else
            ++unsure;
    }
    Spread s = spread_of(err, unsure);
    s.out_of_step = out_of_step;
    return s;
}

// --- the stations' states ----------------------------------------------------

// A terminal station on the air: started in a pty, its console opened and
// the terminal entered, at 100 baud when fast.
std::unique_ptr<Station> terminal_station(const std::string& name, const std::string& air,
                                          bool fast, bool deny_realtime,
                                          const std::string& rx_text = "") {
    Station::Setup s;
    s.dir = new_station_dir(name);
    s.args = {"--air", air, "--speaker", "none"};
    if (!rx_text.empty()) s.args.insert(s.args.end(), {"--rx-text", rx_text});
    s.pty = true;
    s.deny_realtime = deny_realtime;
    auto st = std::make_unique<Station>(s);
    if (!wait_for(20, [&] { return st->shows("RTTY"); }))
        std::printf("  (%s drew nothing)\n", name.c_str());
    st->type("TERM\r");
    if (!wait_for(20, [&] { return st->shows("CALL:"); }))
        std::printf("  (%s opened no terminal)\n", name.c_str());
    nap(0.5);
    // F3 (Ctrl-] 3), a step down from 45 baud, comes round to 100.
    if (fast) st->type(std::string(kCtrlBracket) + "3");
    nap(0.5);
    // PgUp: received letters shown in Latin, as they were sent.
    if (!rx_text.empty()) st->type("\x1b[5~");
    nap(0.5);
    return st;
}

// The text a sending station keys: words and figures on one line.
std::string bench_text(size_t chars) {
    static const char* const words[] = {"THE",  "QUICK",      "BROWN", "FOX",   "JUMPS",
                                        "OVER", "THE",        "LAZY",  "DOG",   "73",
                                        "RYRY", "1234567890", "CQ DE", "QQ1ABC"};
    std::string t;
    for (size_t i = 0; t.size() < chars; ++i) {
        t += words[i % std::size(words)];
        t += ' ';
    }
    t.resize(chars);
    if (!t.empty() && t.back() == ' ') t.back() = 'X';
    return t;
}

// Alt-F10 with the file's name: the terminal sends the file.
void send_file(Station& st) {
    st.type(std::string(kCtrlBracket) + "a0");
    nap(0.5);
    st.type("send.txt\r");
}

struct TransmitRun {
    Figure sender, receiver;
    Spread error;
    std::string policy, said;
};

// A sending terminal and a receiving one on a line of their own, for
// `seconds` of sending: the CPU of each, the sender's edges, and what it
// runs under.
TransmitRun transmit(const std::string& tag, bool fast, bool deny_realtime) {
    const std::string air = "bench-" + tag + "-" + std::to_string(getpid());
    TransmitRun r;
    {
        Listener listener(air);
        auto rx = terminal_station(tag + "-rx", air, fast, deny_realtime);
        auto tx = terminal_station(tag + "-tx", air, fast, deny_realtime);
        const double bit_us = fast ? 10000 : 22000;
        const size_t chars = size_t((options->state_seconds + 4) * 1e6 / (7.5 * bit_us));
        std::ofstream(scratch + "/" + tag + "-tx/send.txt", std::ios::binary) << bench_text(chars);
        listener.take();
        send_file(*tx);
        nap(2);
        r.policy = policies_of(tx->pid());
        r.said = tx->first_error_line();
        std::vector<pid_t> one{tx->pid()}, other{rx->pid()};
        // Both at once: each is sampled over the same seconds.
        Figure fr;
        std::thread t([&] { fr = measure(other, options->state_seconds); });
        r.sender = measure(one, options->state_seconds);
        t.join();
        r.receiver = fr;
        const std::vector<Edge> edges = listener.take();
        r.error = edge_errors(edges, bit_us);
        if (!options->edges_dir.empty()) {
            std::ofstream out(options->edges_dir + "/" + tag + (deny_realtime ? "-denied" : "") +
                              "-" + std::to_string(now_us()) + ".txt");
            for (const Edge& e : edges) out << e.t << ' ' << e.level << ' ' << e.gap << '\n';
        }
    }
    shm_unlink(AirPort::object_name(air).c_str());
    return r;
}

void print_figure(const char* what, const Figure& f, double target_percent) {
    std::printf("  %-44s %9.0f /s %8.2f %%", what, f.wakeups_per_s, f.cpu_percent);
    if (target_percent > 0)
        std::printf("   < %.1f %%: %s (x%.2f)", target_percent,
                    bench::verdict(f.cpu_percent < target_percent), f.cpu_percent / target_percent);
    std::printf("\n");
}

void print_error(const char* what, const Spread& s, bool target) {
    std::printf(
        "  %-46s p50 %5lld us  p99 %5lld us  max %6lld us  (%zu edges, %zu unsure, %zu "
        "out of step)",
        what, static_cast<long long>(s.p50), static_cast<long long>(s.p99),
        static_cast<long long>(s.max), s.n, s.unsure, s.out_of_step);
    if (target)
        std::printf("   p99 < 50 us: %s (x%.2f), max < 1 ms: %s", bench::verdict(s.p99 < 50),
                    double(s.p99) / 50, bench::verdict(s.max < 1000));
    std::printf("\n");
}

void report_states() {
    std::printf("Wake-ups and CPU of the station, %.0f s each, no load:\n", options->state_seconds);
    std::printf("  %-44s %12s %10s\n", "state", "wake-ups", "CPU");
    {
        // Idle: the real clock and no carrier, on the simulated line.
        const std::string dir = new_station_dir("idle");
        std::ofstream(dir + "/idle.scn") << "carrier off\nat 100000 end\n";
        Station st({{"--sim", "idle.scn", "--realtime", "--headless", "--speaker", "none"}, dir});
        nap(2);
        print_figure("idle (no carrier, --sim --realtime)",
                     measure({st.pid()}, options->state_seconds), 0.5);
    }
    const std::string air = "bench-wait-" + std::to_string(getpid());
    {
        Station st({{"--air", air, "--headless", "--speaker", "none"}, new_station_dir("wait")});
        nap(2);
        print_figure("--air mailbox waiting on a mark line",
                     measure({st.pid()}, options->state_seconds), 0.5);
    }
    shm_unlink(AirPort::object_name(air).c_str());
    const std::string eight = "bench-eight-" + std::to_string(getpid());
    {
        std::vector<std::unique_ptr<Station>> st;
        for (int i = 0; i < AirPort::kMaxStations; ++i)
            st.push_back(std::make_unique<Station>(
                Station::Setup{{"--air", eight, "--headless", "--speaker", "none"},
                               new_station_dir("eight-" + std::to_string(i))}));
        nap(3);
        std::vector<pid_t> pids;
        for (auto& s : st) pids.push_back(s->pid());
        print_figure("eight --air mailboxes on one line, together",
                     measure(pids, options->state_seconds), 4);
    }
    shm_unlink(AirPort::object_name(eight).c_str());
    const TransmitRun r = transmit("state", false, false);
    print_figure("receiving (--air terminal, 45.45 baud)", r.receiver, 1.5);
    print_figure("transmitting (--air terminal, 45.45 baud)", r.sender, 0);
}

void report_keying() {
    std::printf(
        "\nKeyed element edges against their ideal times (--air terminal sending, %.0f s each):\n",
        options->state_seconds);
    for (const bool loaded : {false, true}) {
        std::unique_ptr<Load> load;
        if (loaded) load = std::make_unique<Load>();
        for (const bool deny : {false, true}) {
            for (const bool fast : {false, true}) {
                const TransmitRun r = transmit(fast ? "key100" : "key45", fast, deny);
                char what[96];
                std::snprintf(what, sizeof what, "%s baud, %s, %s", fast ? "100" : "45.45",
                              loaded ? "all cores busy" : "no load",
                              deny ? "real-time denied" : "real-time allowed");
                print_error(what, r.error, loaded && !deny);
                std::printf("    sender: %s%s%s\n", r.policy.c_str(),
                            r.said.empty() ? "" : "; it said: ", r.said.c_str());
            }
        }
    }
}

// Runs a child to its end; its wall time and CPU time in seconds.
int timed_run(const std::vector<std::string>& args, const std::string& dir, const char* tz,
              double* wall, double* cpu) {
    const int64_t start = now_us();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        if (tz)
            setenv("TZ", tz, 1);
        else
            unsetenv("TZ");
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int raw = 0;
    rusage ru{};
    wait4(pid, &raw, 0, &ru);
    *wall = double(now_us() - start) / 1e6;
    *cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// An hour of station time: ten callers who each leave a message and list
// the mail, the carrier off between them.
std::string hour_of_callers() {
    static const char* const calls[] = {"QQ1ABC", "QQ2DEF", "QQ3GHI", "QQ4JKL", "QQ5MNO"};
    std::string s = "clock 2026-03-01 12:00:00\n";
    for (int i = 0; i < 10; ++i) {
        const std::string call = calls[i % 5];
        s += "at " + std::to_string(60 + i * 350) + " send \"RYRYRY QQ0QQ QQ0QQ DE " + call +
             " \"\n";
        s += "quiet 4 send \"CMD SP QQ1ABC\\r\"\n";
        s += "quiet 4 send \"\\r\\nT" + std::to_string(i) + "=\"\n";
        s += "quiet 4 send \"\\r\\nHELLO FROM " + call + " 73=\"\n";
        s += "quiet 4 send \"\\r\\n/EX=\"\n";
        s += "quiet 4 send \"CMD LL 5\\r\"\n";
        s += "quiet 4 send \"CMD B\\r\"\n";
        s += "quiet 4 carrier off\n";
    }
    return s + "at 3600 end\n";
}

void report_virtual_time() {
    std::printf("\nVirtual time:\n");
    std::ofstream(scratch + "/hour.scn") << hour_of_callers();
    const char* zones[] = {nullptr, "UTC", "Europe/Moscow"};
    for (size_t i = 0; i < std::size(zones); ++i) {
        const char* tz = zones[i];
        const std::string dir = new_station_dir("hour-" + std::to_string(i));
        double wall = 0, cpu = 0;
        const int status = timed_run(
            {options->binary, "--sim", scratch + "/hour.scn", "--headless"}, dir, tz, &wall, &cpu);
        const std::string log = slurp(dir + "/connect.log");
        const int served = int(std::count(log.begin(), log.end(), '\n'));
        std::printf(
            "  one hour with 10 callers, TZ %-14s wall %.3f s, CPU %.3f s  (%d log lines)"
            "   < 0.05 s: %s (x%.2f)\n",
            tz ? tz : "unset", wall, cpu, served, bench::verdict(status == 3 && wall < 0.05),
            wall / 0.05);
    }
    // The same hour on a station directory in memory: the rest of the wall
    // time above is the disk's, which the station flushes after every write.
    struct stat shm;
    if (stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && access("/dev/shm", W_OK) == 0) {
        char tmpl[] = "/dev/shm/vernibox-realtime-XXXXXX";
        if (mkdtemp(tmpl)) {
            const std::string dir = std::string(tmpl) + "/st";
            const std::string cmd = "'" + options->binary + "' --init '" + dir + "' >/dev/null";
            if (std::system(cmd.c_str()) == 0) {
                std::ofstream(dir + "/FILES/priwet.txt", std::ios::binary | std::ios::trunc);
                double wall = 0, cpu = 0;
                timed_run({options->binary, "--sim", scratch + "/hour.scn", "--headless"}, dir,
                          nullptr, &wall, &cpu);
                std::printf(
                    "  the same hour, TZ unset, station in /dev/shm  wall %.3f s, CPU %.3f s"
                    "   < 0.05 s: %s (x%.2f)\n",
                    wall, cpu, bench::verdict(wall < 0.05), wall / 0.05);
            }
            std::system(("rm -rf '" + std::string(tmpl) + "'").c_str());
        }
    }
    const std::string soak = options->build_dir + "/vernibox-soak";
    if (access(soak.c_str(), X_OK) != 0) {
        std::printf("  (no %s: the soak needs the test build)\n", soak.c_str());
        return;
    }
    double wall = 0, cpu = 0;
    const int status = timed_run(
        {soak, "--binary", options->binary, "--hours", "24", "--seed", "1", "--disk", "--hostile"},
        scratch, std::getenv("TZ"), &wall, &cpu);
    std::printf(
        "  a day of the soak (--disk --hostile)   wall %.2f s, CPU %.2f s, status %d"
        "   < 2 s: %s (x%.2f)\n",
        wall, cpu, status, bench::verdict(status == 0 && wall < 2), wall / 2);
}

void report_slow_tests() {
    std::printf("\nThe wall-clock tests (ctest -L slow) with all cores busy:\n");
    if (!options->ctest) {
        std::printf("  (skipped: --no-ctest)\n");
        return;
    }
    Load load;
    const std::string cmd = std::string("'") + VERNIBOX_CTEST + "' --test-dir '" +
                            options->build_dir + "' -L slow 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return;
    char line[512];
    while (std::fgets(line, sizeof line, p))
        if (std::strstr(line, "Test #") || std::strstr(line, "tests passed") ||
            std::strstr(line, "Failed") || std::strstr(line, "Total Test time"))
            std::printf("  %s", line);
    pclose(p);
}

// What the terminal shows of a received text, as the sender's letters.
std::string copied(const std::string& utf8) {
    std::string out;
    for (unsigned char c : utf8) {
        if (c == '\r' || c == '\n') continue;
        if (c >= 0x80) {
            if ((c & 0xC0) != 0x80) out += '?';  // one mark for each other character
            continue;
        }
        out += char(std::toupper(c));
    }
    // The receive area starts a line with a blank after a line end.
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    return out;
}

// One pair exchanging: the sender sends its file again and again as long as
// a send ends within the minutes; the count of character errors in what the
// other copied.
struct Exchange {
    std::string air, tag;
    bool fast = false;
    std::unique_ptr<Listener> listener;
    std::unique_ptr<Station> tx, rx;
    std::string text, expected;
    int sends = 0;
    int64_t send_us = 0;  // how long one send of the text takes
};

void report_exchange() {
    std::printf("\nTwo --air terminals exchanging text for %.1f minutes, all cores busy:\n",
                options->minutes);
    Load load;
    std::vector<std::unique_ptr<Exchange>> pairs;
    for (const bool fast : {false, true}) {
        auto x = std::make_unique<Exchange>();
        x->fast = fast;
        x->tag = fast ? "x100" : "x45";
        x->air = "bench-" + x->tag + "-" + std::to_string(getpid());
        x->listener = std::make_unique<Listener>(x->air, false);
        x->rx = terminal_station(x->tag + "-rx", x->air, fast, false,
                                 scratch + "/" + x->tag + "-rx.txt");
        x->tx = terminal_station(x->tag + "-tx", x->air, fast, false);
        // A terminal sends this text at about 60 % of the frame rate (the
        // shifts that figures take and the echo on its screen), as measured.
        const double chars_per_s = 0.6e6 / (7.5 * (fast ? 10000.0 : 22000.0));
        const size_t chars =
            size_t(std::min(3900.0, 0.9 * chars_per_s * std::min(options->minutes, 10.0) * 60));
        x->text = bench_text(chars);
        x->send_us = int64_t(1e6 * double(chars) / chars_per_s);
        std::ofstream(scratch + "/" + x->tag + "-tx/send.txt", std::ios::binary) << x->text;
        pairs.push_back(std::move(x));
    }
    const int64_t end = now_us() + int64_t(options->minutes * 60e6);
    for (;;) {
        bool busy = false;
        for (auto& x : pairs) {
            const bool quiet = x->listener->quiet_for() > 3000000;
            if (!quiet) {
                busy = true;
            } else if (x->sends == 0 || now_us() + x->send_us < end) {
                send_file(*x->tx);
                x->expected += x->text;
                ++x->sends;
                busy = true;
                nap(3);
            }
        }
        if (!busy && now_us() >= end) break;
        nap(0.5);
    }
    nap(2);
    for (auto& x : pairs) {
        const std::string got = copied(slurp(scratch + "/" + x->tag + "-rx.txt"));
        const size_t errors = bench::edit_distance(x->expected, got);
        std::printf(
            "  %-6s baud: %d send(s), %zu characters sent, %zu copied, %zu character "
            "errors   0: %s\n",
            x->fast ? "100" : "45.45", x->sends, x->expected.size(), got.size(), errors,
            bench::verdict(errors == 0));
    }
    for (auto& x : pairs) shm_unlink(AirPort::object_name(x->air).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        o.build_dir = std::string(self).substr(0, std::string(self).rfind('/'));
    }
    std::string only;  // one section: states, keying, virtual, slow or exchange
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--binary" && i + 1 < argc) {
            o.binary = argv[++i];
        } else if (a == "--minutes" && i + 1 < argc) {
            o.minutes = std::atof(argv[++i]);
        } else if (a == "--seconds" && i + 1 < argc) {
            o.state_seconds = std::atof(argv[++i]);
        } else if (a == "--edges" && i + 1 < argc) {
            o.edges_dir = argv[++i];
        } else if (a == "--keep") {
            o.keep = true;
        } else if (a == "--no-ctest") {
            o.ctest = false;
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: vernibox-bench-realtime [--binary VERNIBOX] [--minutes N] "
                         "[--seconds S] [--no-ctest] [--only SECTION] [--edges DIR] [--keep]\n");
            return 2;
        }
    }
    // The stations run in directories of their own.
    if (char* full = realpath(o.binary.c_str(), nullptr)) {
        o.binary = full;
        std::free(full);
    }
    options = &o;
    cpus = int(sysconf(_SC_NPROCESSORS_ONLN));
    char tmpl[] = "/tmp/vernibox-realtime-XXXXXX";
    if (!mkdtemp(tmpl)) return 2;
    scratch = tmpl;
    signal(SIGPIPE, SIG_IGN);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("vernibox real-time bench: %s on %d processors\n", o.binary.c_str(), cpus);
    {
        Listener probe("bench-probe-" + std::to_string(getpid()));
        nap(0.2);
        std::printf("(the listener polls the air on processor %d, %s)\n\n", cpus - 1,
                    probe.realtime() ? "SCHED_FIFO" : "without real-time priority");
    }
    shm_unlink(AirPort::object_name("bench-probe-" + std::to_string(getpid())).c_str());
    const bench::Steal steal = bench::steal_now();
    const struct {
        const char* name;
        void (*run)();
    } sections[] = {{"states", report_states},
                    {"keying", report_keying},
                    {"virtual", report_virtual_time},
                    {"slow", report_slow_tests},
                    {"exchange", report_exchange}};
    for (const auto& section : sections)
        if (only.empty() || only == section.name) section.run();
    const bench::Steal after = bench::steal_now();
    if (after.total > steal.total)
        std::printf(
            "\nProcessor time taken by the host during the run: %.1f %%\n",
            100.0 * double(after.stolen - steal.stolen) / double(after.total - steal.total));
    if (o.keep)
        std::printf("(the stations' directories are kept in %s)\n", scratch.c_str());
    else
        std::system(("rm -rf '" + scratch + "'").c_str());
    return 0;
}
