// Runs the whole program as a user would: a fresh station directory made by
// `vernibox --init`, files laid over it, the scenario on the simulated line
// in virtual time, and what came out: exit status, standard error, screen
// dumps, the modem control trace, the keyed text and the station's files.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace test {

// A UTF-8 literal (u8"...") as the bytes that dumps hold; plain literals in
// this program are code page 866.
inline std::string utf8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

struct ScreenDump {
    double time = 0;
    std::vector<std::string> rows;   // 25 rows of 80 characters, UTF-8
    std::vector<std::string> attrs;  // 25 rows of 160 hexadecimal digits
    // The characters of row r from column c, n of them, UTF-8.
    std::string text(int r, int c, int n) const;
    int attr(int r, int c) const;
};

struct TraceChange {
    double ms;
    int value;
};

struct StationRun {
    int status = -1;
    std::string error_output;
    std::vector<ScreenDump> dumps;
    std::vector<TraceChange> trace;
    std::string tx;       // what the station keyed, decoded (--tx), UTF-8
    std::string dir;      // the station directory
    std::string scratch;  // holds the station directory; removed with the run
    std::string file(const std::string& name) const;
    StationRun() = default;
    StationRun(StationRun&& other) noexcept
        : status(other.status),
          error_output(std::move(other.error_output)),
          dumps(std::move(other.dumps)),
          trace(std::move(other.trace)),
          tx(std::move(other.tx)),
          dir(std::move(other.dir)),
          scratch(std::move(other.scratch)) {
        other.scratch.clear();
    }
    ~StationRun();
};

// Given as a file's bytes, removes that file from the station directory.
inline const std::string kRemoved{"\0removed", 8};

// scenario: the name of a file in tests/scenarios, or, when it holds a line
// break, the scenario text itself. files: station files to write first
// (name with slashes -> bytes as they are, or kRemoved). A --language in
// extra_args is given to --init as well.
StationRun run_station(const std::string& scenario,
                       const std::map<std::string, std::string>& files = {},
                       const std::vector<std::string>& extra_args = {});

}  // namespace test
