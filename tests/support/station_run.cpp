// Running the vernibox binary on a scenario for end-to-end tests.
#include "support/station_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test {

namespace {

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void spit(const std::string& path, const std::string& bytes) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        const std::string cmd = "mkdir -p '" + path.substr(0, slash) + "'";
        if (std::system(cmd.c_str()) != 0) throw std::runtime_error("mkdir " + path);
    }
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

std::string quote(const std::string& s) {
    return "'" + s + "'";
}

std::vector<ScreenDump> parse_dumps(const std::string& text) {
    std::vector<ScreenDump> dumps;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("--- screen ", 0) != 0) continue;
        ScreenDump d;
        d.time = std::atof(line.c_str() + 11);
        for (int r = 0; r < 25 && std::getline(in, line); ++r) d.rows.push_back(line);
        std::getline(in, line);
        for (int r = 0; r < 25 && std::getline(in, line); ++r) d.attrs.push_back(line);
        dumps.push_back(d);
    }
    return dumps;
}

// The byte offset of character c in a UTF-8 row.
size_t utf8_offset(const std::string& row, int c) {
    size_t i = 0;
    for (int k = 0; k < c && i < row.size(); ++k) {
        ++i;
        while (i < row.size() && (uint8_t(row[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

}  // namespace

std::string ScreenDump::text(int r, int c, int n) const {
    const std::string& row = rows.at(size_t(r));
    const size_t from = utf8_offset(row, c);
    const size_t to = utf8_offset(row, c + n);
    return row.substr(from, to - from);
}

int ScreenDump::attr(int r, int c) const {
    return std::stoi(attrs.at(size_t(r)).substr(size_t(c) * 2, 2), nullptr, 16);
}

std::string StationRun::file(const std::string& name) const {
    return slurp(dir + "/" + name);
}

StationRun::~StationRun() {
    if (!scratch.empty()) {
        const std::string cmd = "rm -rf " + quote(scratch);
        if (std::system(cmd.c_str()) != 0) return;
    }
}

StationRun run_station(const std::string& scenario, const std::map<std::string, std::string>& files,
                       const std::vector<std::string>& extra_args) {
    StationRun run;
    char tmpl[] = "/tmp/vernibox-e2e-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    const std::string top = tmpl;
    run.scratch = top;
    run.dir = top + "/station";
    const std::string bin = VERNIBOX_BINARY;
    // The station is made in the language it is run in.
    std::string language;
    for (size_t i = 0; i + 1 < extra_args.size(); ++i)
        if (extra_args[i] == "--language" || extra_args[i] == "--lang")
            language = " --language " + quote(extra_args[i + 1]);
    if (std::system(
            (quote(bin) + " --init" + language + " " + quote(run.dir) + " >/dev/null").c_str()) !=
        0)
        throw std::runtime_error("vernibox --init failed");
    for (const auto& [name, bytes] : files) {
        if (bytes == kRemoved)
            std::remove((run.dir + "/" + name).c_str());
        else
            spit(run.dir + "/" + name, bytes);
    }

    std::string scn_path = top + "/run.scn";
    if (scenario.find('\n') != std::string::npos)
        spit(scn_path, scenario);
    else
        scn_path = std::string(VERNIBOX_SOURCE_DIR) + "/tests/scenarios/" + scenario;

    std::string cmd = "cd " + quote(run.dir) + " && " + quote(bin) + " --sim " + quote(scn_path) +
                      " --headless --screen " + quote(top + "/screen.txt") + " --trace " +
                      quote(top + "/trace.txt") + " --tx " + quote(top + "/tx.txt");
    for (const std::string& a : extra_args) {
        cmd += ' ';
        cmd += quote(a);
    }
    cmd += " </dev/null >";
    cmd += quote(top + "/out.txt");
    cmd += " 2>";
    cmd += quote(top + "/err.txt");
    const int raw = std::system(cmd.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    run.error_output = slurp(top + "/err.txt");
    run.dumps = parse_dumps(slurp(top + "/screen.txt"));
    run.tx = slurp(top + "/tx.txt");
    std::istringstream trace(slurp(top + "/trace.txt"));
    TraceChange t;
    while (trace >> t.ms >> t.value) run.trace.push_back(t);
    return run;
}

}  // namespace test
