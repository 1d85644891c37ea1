// The one machine of the process, its back ends, and the ways out of the
// program: the normal exit, the fatal signals and crashes. A transmitter
// left keyed is the worst failure this station can have, so every way out
// releases the keying lines first.
#include "platform/machine.h"

#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>

#include "platform/dos_file.h"

namespace platform {

namespace {

Machine the_machine;
std::function<void(int)> exit_hook;
// The signal handler reads these; they are set before the handlers are armed.
Port* volatile armed_port = nullptr;
Terminal* volatile armed_terminal = nullptr;
Timing* volatile armed_timing = nullptr;
volatile sig_atomic_t stopping = 0;

// Station time reaches the scenario, if one runs, and the terminal, which
// is redrawn at most every 20 ms of wall time however fast time passes.
class Hub : public TimeListener {
  public:
    void time_passed(int64_t now_us) override {
        Machine& m = the_machine;
        if (m.world) m.world->time_passed(now_us);
        if (m.terminal) present_now_and_then();
    }
    int64_t next_event(int64_t now_us) override {
        Machine& m = the_machine;
        return m.world ? m.world->next_event(now_us) : INT64_MAX;
    }
    // The terminal is drawn by wall time, so only the world's quiet counts.
    int64_t quiet_until(int64_t now_us) override {
        Machine& m = the_machine;
        return m.world ? m.world->quiet_until(now_us) : now_us;
    }

  private:
    // Kept out of time_passed, which virtual time calls every millisecond.
    __attribute__((noinline)) void present_now_and_then() {
        Machine& m = the_machine;
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        const int64_t wall_us = int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
        if (wall_us - last_drawn_us_ < 20000) return;
        last_drawn_us_ = wall_us;
        m.terminal->present(m.screen);
    }

    int64_t last_drawn_us_ = 0;
};

Hub hub;

void on_fatal_signal(int sig) {
    emergency_stop();
    signal(sig, SIG_DFL);
    raise(sig);
}

void on_terminate() {
    emergency_stop();
    std::abort();
}

void arm_handlers() {
    static bool armed = false;
    if (armed) return;
    armed = true;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(sig, &sa, nullptr);
    // A lost terminal must not kill the process before the lines are off.
    signal(SIGPIPE, SIG_IGN);
    std::set_terminate(on_terminate);
}

}  // namespace

Machine& machine() {
    return the_machine;
}

void install(Terminal* terminal, Port* port, Timing* timing, System* system, TimeListener* world) {
    Machine& m = the_machine;
    m.screen.reset();
    m.console.reset();
    m.last_words.reset();
    m.keyboard.clear();
    m.terminal = terminal;
    m.port = port;
    m.timing = timing;
    m.system = system;
    m.world = world;
    if (timing) timing->set_listener(&hub);
    armed_port = port;
    armed_terminal = terminal;
    armed_timing = timing;
    stopping = 0;
    exit_hook = nullptr;
    arm_handlers();
}

void uninstall() {
    armed_port = nullptr;
    armed_terminal = nullptr;
    armed_timing = nullptr;
    Machine& m = the_machine;
    m.terminal = nullptr;
    m.port = nullptr;
    m.timing = nullptr;
    m.system = nullptr;
    m.world = nullptr;
    exit_hook = nullptr;
}

void set_exit_hook(std::function<void(int)> hook) {
    exit_hook = std::move(hook);
}

void emergency_stop() noexcept {
    if (Port* p = armed_port) {
        p->release_all();
        p->leave();
    }
    if (Timing* t = armed_timing) t->silence();
    if (Terminal* t = armed_terminal) t->restore();
}

void exit_program(int status, const std::string& message) {
    Machine& m = the_machine;
    if (!stopping) {
        stopping = 1;
        if (m.port) m.port->release_all();
        if (m.timing) m.timing->silence();
        DosFile::close_all();
        if (exit_hook) {
            auto hook = std::move(exit_hook);
            exit_hook = nullptr;
            hook(status);
        }
        if (m.terminal) {
            m.terminal->present(m.screen);
            m.terminal->restore();
            const std::string words = m.last_words.text();
            std::fputs(words.c_str(), stderr);
        }
    }
    if (!message.empty()) std::fprintf(stderr, "vernibox: %s\n", message.c_str());
    throw ProgramExit{status};
}

}  // namespace platform
