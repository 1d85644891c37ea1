// The radio through Hamlib, with every call that may block on a thread of
// its own. Signals are blocked on that thread, so that a handler that
// releases the rig never runs on the thread it waits for.
#include "platform/linux/hamlib_rig.h"

#include <hamlib/rig.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

// An atomic built on a lock could deadlock here: a signal handler might interrupt the very thread
// that holds the lock and then wait for it forever.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free,
              "release runs in signal handlers");

namespace {

// At most nine digits pass, so the largest value, 999999999, still fits an int and the later atoi
// calls cannot overflow. An empty string is refused too, which rules out a port left blank after
// its colon.
bool all_digits(const std::string& s) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Hamlib's text for an error code, its first line only.
std::string error_text(int code) {
    std::string text = rigerror2(code);
    const size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) text.resize(end);
    return text;
}

// The monotonic clock keeps the deadlines right when the system's date is set forwards or back.
int64_t now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The descriptor only says "look again"; what is wanted lies in the atomics. Several signals
// before one read add up in the counter and cost the reader a single wake.
void signal_event(int fd) noexcept {
    const uint64_t one = 1;
    // A full counter already wakes the reader.
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

// One read takes the whole count and sets it to zero. The descriptor is non-blocking, so with
// nothing pending the read returns at once.
void drain_event(int fd) noexcept {
    uint64_t count;
    [[maybe_unused]] const ssize_t n = ::read(fd, &count, sizeof count);
}

// A read of the frequency that the radio cannot do at all is no failure.
bool unsupported(int code) {
    return code == -RIG_ENAVAIL || code == -RIG_ENIMPL;
}

}  // namespace

bool HamlibRig::parse(const std::string& text, int* model, std::string* path, int* baud,
                      std::string* error) {
    *baud = 0;
    const std::string usage =
        "--rig needs MODEL:DEVICE[:BAUD] or rigctld[:HOST[:PORT]], not '" + text + "'";
    if (text == "rigctld" || text.compare(0, 8, "rigctld:") == 0) {
        *model = RIG_MODEL_NETRIGCTL;
        std::string host = text == "rigctld" ? "localhost" : text.substr(8);
        std::string port = "4532";
        // The first colon splits host from port, so a host can hold no colon itself: in
        // "rigctld:a:b:1" the port would be "b:1", which is refused.
        const size_t colon = host.find(':');
        if (colon != std::string::npos) {
            port = host.substr(colon + 1);
            host.resize(colon);
        }
        if (host.empty() || !all_digits(port) || std::atoi(port.c_str()) < 1 ||
            std::atoi(port.c_str()) > 65535) {
            *error = usage;
            return false;
        }
        *path = host + ":" + port;
        return true;
    }
    const size_t first = text.find(':');
    if (first == std::string::npos || !all_digits(text.substr(0, first))) {
        *error = usage;
        return false;
    }
    *model = std::atoi(text.substr(0, first).c_str());
    *path = text.substr(first + 1);
    // Only an all-digit tail after the last colon is a speed; any other tail stays part of the
    // device. "1:/dev/ttyS0:9600" gives model 1, path "/dev/ttyS0" and baud 9600, while
    // "1:/dev/ttyS0" leaves baud at 0.
    const size_t last = path->rfind(':');
    if (last != std::string::npos && all_digits(path->substr(last + 1))) {
        *baud = std::atoi(path->substr(last + 1).c_str());
        path->resize(last);
    }
    // Checked after the speed is cut off, since that can leave nothing: "5::9600" ends with an
    // empty path.
    if (path->empty() || *model < 1) {
        *error = usage;
        return false;
    }
    return true;
}

std::unique_ptr<HamlibRig> HamlibRig::open(const std::string& option, std::string* error) {
    int model = 0, baud = 0;
    std::string path;
    if (!parse(option, &model, &path, &baud, error)) return nullptr;
    rig_set_debug(RIG_DEBUG_NONE);
    // A rigctld that has gone must give an error, not end the process.
    signal(SIGPIPE, SIG_IGN);
    RIG* rig = rig_init(rig_model_t(model));
    if (!rig) {
        *error = "--rig: Hamlib knows no rig model " + std::to_string(model) + " (see rigctl -l)";
        return nullptr;
    }
    // Frees the handle but does not close it, so a failure after rig_open has succeeded must call
    // rig_close first.
    auto fail = [&](const std::string& what, int code) {
        *error = "the rig at " + path + " " + what + ": " + error_text(code);
        rig_cleanup(rig);
        return nullptr;
    };
    int code = rig_set_conf(rig, rig_token_lookup(rig, "rig_pathname"), path.c_str());
    if (code == RIG_OK && baud > 0)
        code =
            rig_set_conf(rig, rig_token_lookup(rig, "serial_speed"), std::to_string(baud).c_str());
    if (code != RIG_OK) return fail("cannot be set up", code);
    // One second for an answer and no retries: a radio that is not there
    // must be found out quickly.
    rig->state.rigport.timeout = 1000;
    rig->state.rigport.retry = 0;
    code = rig_open(rig);
    if (code != RIG_OK) return fail("cannot be opened", code);
    // Doubles as a test that the radio answers and can be keyed, and makes true what run() assumes
    // at its start: that the radio is not keyed.
    code = rig_set_ptt(rig, RIG_VFO_CURR, RIG_PTT_OFF);
    if (code != RIG_OK) {
        rig_close(rig);
        // A rig (or rigctld) that has no push-to-talk command refuses it
        // as unknown or as a bad parameter.
        const bool no_ptt = unsupported(code) || code == -RIG_EINVAL;
        return fail(no_ptt ? "cannot be keyed through CAT" : "does not answer", code);
    }
    freq_t hz = 0;
    code = rig_get_freq(rig, RIG_VFO_CURR, &hz);
    const bool readable = !unsupported(code);
    if (code != RIG_OK && readable) {
        rig_close(rig);
        return fail("does not answer", code);
    }
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int done = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0 || done < 0) {
        if (wake >= 0) close(wake);
        if (done >= 0) close(done);
        rig_close(rig);
        *error = std::string("cannot make an event descriptor: ") + std::strerror(errno);
        rig_cleanup(rig);
        return nullptr;
    }
    // From here the object owns the handle and both descriptors. A radio that cannot tell its
    // frequency reports 0 throughout, until a failure makes it -1.
    return std::unique_ptr<HamlibRig>(
        new HamlibRig(rig, path, readable ? int64_t(hz) : 0, readable, wake, done));
}

HamlibRig::HamlibRig(s_rig* rig, std::string where, int64_t frequency, bool can_read_frequency,
                     int wake, int done)
    : rig_(rig),
      where_(std::move(where)),
      read_frequency_(can_read_frequency),
      wake_(wake),
      done_(done),
      frequency_(frequency) {
    // A new thread inherits its creator's signal mask, so blocking before the start leaves no
    // moment in which it could take a signal. The caller's own mask is put back afterwards.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    thread_ = std::thread([this] { run(); });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

HamlibRig::~HamlibRig() {
    stop_.store(true);
    signal_event(wake_);
    thread_.join();
    // After the join no other thread uses the handle. The loop may have ended with the radio still
    // keyed, because stop_ is tested before a new request is applied.
    if (!lost_.load()) rig_set_ptt(rig_, RIG_VFO_CURR, RIG_PTT_OFF);
    rig_close(rig_);
    rig_cleanup(rig_);
    close(wake_);
    close(done_);
    if (!held_message_.empty()) std::fprintf(stderr, "%s\n", held_message_.c_str());
}

// The value is stored before the wake, so the woken thread finds it. Only the latest request
// counts: on and off again between two passes of run() never reaches the radio.
void HamlibRig::set_ptt(bool keyed) {
    if (lost_.load()) return;
    wanted_.store(keyed);
    signal_event(wake_);
}

// Each call takes a number and waits until released_ reaches it: with releases_ at 4, this call
// waits for 5. wanted_ is cleared before the number is taken, so a thread that sees the number
// also sees the request to unkey.
void HamlibRig::release() noexcept {
    wanted_.store(false);
    const uint64_t asked = releases_.fetch_add(1) + 1;
    signal_event(wake_);
    const int64_t deadline = now_ms() + kReleaseWaitMs;
    while (released_.load() < asked && !lost_.load()) {
        // Worked out afresh on each pass, as poll may return early on a signal. When time runs out
        // the request still stands for the thread to carry out.
        const int64_t left = deadline - now_ms();
        if (left <= 0) return;
        pollfd p{done_, POLLIN, 0};
        if (poll(&p, 1, int(left)) > 0) drain_event(done_);
    }
}

void HamlibRig::run() {
    bool keyed = false;
    int64_t next_poll = now_ms() + kPollMs;
    while (!stop_.load()) {
        // The count must be read before wanted_. The other way round, a release arriving between
        // the two reads would be answered while the radio was still keyed.
        const uint64_t asked = releases_.load();
        const bool wanted = wanted_.load();
        if (wanted != keyed) {
            const int code = rig_set_ptt(rig_, RIG_VFO_CURR, wanted ? RIG_PTT_ON : RIG_PTT_OFF);
            if (code != RIG_OK) return lose("push-to-talk", code);
            keyed = wanted;
        }
        // Reached only once the radio matches the wanted state. One pass answers every release up
        // to the count read above: from 2 to 5 in a single store.
        if (released_.load() != asked) {
            released_.store(asked);
            signal_event(done_);
        }
        if (now_ms() >= next_poll) {
            // Counted from now and not from the missed moment, so a slow radio does not build up a
            // backlog of readings.
            next_poll = now_ms() + kPollMs;
            if (read_frequency_) {
                freq_t hz = 0;
                const int code = rig_get_freq(rig_, RIG_VFO_CURR, &hz);
                if (code != RIG_OK) return lose("reading the frequency", code);
                frequency_.store(int64_t(hz));
            }
        }
        const int64_t left = next_poll - now_ms();
        pollfd p{wake_, POLLIN, 0};
        // A wait of 0 replaces a negative one, which poll would take as no time limit.
        if (poll(&p, 1, left > 0 ? int(left) : 0) > 0) drain_event(wake_);
    }
}

void HamlibRig::lose(const char* what, int code) {
    // The radio may still take an unkeying even if it did not answer.
    rig_set_ptt(rig_, RIG_VFO_CURR, RIG_PTT_OFF);
    frequency_.store(-1);
    // Set before the signal, so that a waiting release() wakes, sees it and gives up; released_ no
    // longer moves once the thread ends.
    lost_.store(true);
    signal_event(done_);
    const std::string message = "vernibox: the rig at " + where_ + " stopped answering (" + what +
                                ": " + error_text(code) +
                                "); push-to-talk released, the station goes on receiving";
    if (isatty(STDERR_FILENO))
        held_message_ = message;
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace platform
