// A simulated machine for tests in process: virtual time, the simulated
// line with a scenario of its own, a virtual wall clock, nothing drawn, and
// a scratch station directory that is the current directory while the test
// runs.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "platform/system.h"
#include "sim/scenario.h"
#include "sim/sim_line.h"
#include "sim/virtual_timing.h"

namespace test {

class SimMachine {
  public:
    // scenario: the text of a scenario file; one that never ends is used
    // when it is empty. The clock starts at 2026-03-01 12:34:00 local time
    // unless the scenario sets it.
    explicit SimMachine(const std::string& scenario = "");
    ~SimMachine();

    platform::Machine& m() { return platform::machine(); }
    platform::VirtualTiming& timing() { return timing_; }
    platform::SimLine& line() { return line_; }
    const std::string& dir() const { return dir_; }

    // Writes a file of the station directory (LF becomes CR LF when dos).
    void write_file(const std::string& name, const std::string& bytes, bool dos = true);
    std::string read_file(const std::string& name) const;
    bool exists(const std::string& name) const;  // whether the station directory has it
    // The characters of a screen row, code page 866 bytes.
    std::string row(int r) const;
    // Every change of the modem control value so far: milliseconds, value.
    std::vector<std::pair<double, int>> trace() const;

  private:
    platform::Scenario scenario_;
    platform::VirtualTiming timing_;
    platform::SimLine line_;
    platform::SimPort port_{line_, timing_};
    platform::VirtualSystem system_;
    std::string top_;
    std::string dir_;
    std::string old_cwd_;
};

// Runs f and returns the status it exits with, or -1 when it returns.
template <class F>
int exit_status_of(F&& f) {
    try {
        f();
    } catch (const platform::ProgramExit& e) {
        return e.status;
    }
    return -1;
}

}  // namespace test
