// The simulated machine for tests.
#include "support/sim_machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/layers.h"
#include "platform/clock_text.h"
#include "sim/scenario.h"

namespace test {

namespace {

platform::Scenario parse(const std::string& text) {
    platform::Scenario sc;
    std::string error;
    if (!platform::parse_scenario(text.empty() ? "at 1000000 end\n" : text, &sc, &error))
        throw std::runtime_error(error);
    if (!sc.has_clock) {
        bool ok = false;
        sc.clock_start = platform::parse_local_time("2026-03-01 12:34:00", &ok);
    }
    return sc;
}

}  // namespace

SimMachine::SimMachine(const std::string& scenario_text)
    : scenario_(parse(scenario_text)), system_(timing_, scenario_.clock_start) {
    char tmpl[] = "/tmp/vernibox-test-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    top_ = tmpl;
    dir_ = top_ + "/station";
    if (mkdir(dir_.c_str(), 0777) != 0) throw std::runtime_error("mkdir");
    std::string error;
    platform::SimOutputs outputs;
    outputs.trace_path = top_ + "/trace.txt";
    if (!line_.open(scenario_, outputs, &platform::machine().screen, &error))
        throw std::runtime_error(error);
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) throw std::runtime_error("getcwd");
    old_cwd_ = cwd;
    if (chdir(dir_.c_str()) != 0) throw std::runtime_error("chdir");
    platform::install(nullptr, &port_, &timing_, &system_, &line_);
    connect_layers();
}

SimMachine::~SimMachine() {
    platform::uninstall();
    if (chdir(old_cwd_.c_str()) != 0) return;
    const std::string cmd = "rm -rf '" + top_ + "'";
    if (std::system(cmd.c_str()) != 0) return;
}

std::vector<std::pair<double, int>> SimMachine::trace() const {
    std::ifstream f(top_ + "/trace.txt");
    std::vector<std::pair<double, int>> changes;
    double ms;
    int value;
    while (f >> ms >> value) changes.push_back({ms, value});
    return changes;
}

void SimMachine::write_file(const std::string& name, const std::string& bytes, bool dos) {
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        const std::string cmd = "mkdir -p '" + dir_ + "/" + name.substr(0, slash) + "'";
        if (std::system(cmd.c_str()) != 0) throw std::runtime_error("mkdir");
    }
    std::string out;
    for (char c : bytes) {
        if (dos && c == '\n') out += '\r';
        out += c;
    }
    std::ofstream f(dir_ + "/" + name, std::ios::binary);
    f << out;
}

std::string SimMachine::read_file(const std::string& name) const {
    std::ifstream f(dir_ + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool SimMachine::exists(const std::string& name) const {
    return std::filesystem::exists(dir_ + "/" + name);
}

std::string SimMachine::row(int r) const {
    std::string s;
    for (int c = 0; c < platform::kCols; ++c) s += char(platform::machine().screen.char_at(r, c));
    return s;
}

}  // namespace test
