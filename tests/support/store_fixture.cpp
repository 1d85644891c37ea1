// Message store files for tests.
#include "support/store_fixture.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace test {

namespace {

std::string slashed(const char* file) {
    std::string name = file;
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

}  // namespace

void write_store(SimMachine& sim) {
    for (const char* dir : {"FILES", "MAIL", "BULLS"})
        if (mkdir((sim.dir() + "/" + dir).c_str(), 0777) != 0 && errno != EEXIST)
            throw std::runtime_error("mkdir");
    for (const char* index : {"FILES/mail.hdr", "FILES/bull.hdr", "FILES/bids.bul"})
        sim.write_file(index, "");
    for (const char* counter : {"FILES/last.msg", "FILES/last.bul", "FILES/last.bid"})
        sim.write_file(counter, "0\n");
}

std::string record_text(int n, char type, char status, const char* to, const char* at,
                        const char* from, const char* subject) {
    char line[200];
    const int len =
        std::snprintf(line, sizeof line, "%3d%1c%1c%-6s%-6s%-6s%-40s%3s%03d%02d%02d%02d---\n", n,
                      type, status, to, at, from, subject, "TST", 59, 12, 34, 0);
    if (len != 79) throw std::invalid_argument("a record must be 78 characters");
    return std::string(line, 78);
}

void write_record(SimMachine& sim, const char* file, int n, char type, char status, const char* to,
                  const char* at, const char* from, const char* subject) {
    const std::string name = slashed(file);
    std::string bytes = sim.read_file(name);
    const size_t pos = size_t(n) * 80;
    if (bytes.size() < pos + 80) bytes.resize(pos + 80, '\0');
    bytes.replace(pos, 80, record_text(n, type, status, to, at, from, subject) + "\r\n");
    sim.write_file(name, bytes, false);
}

std::string slot_bytes(const SimMachine& sim, const char* file, int n) {
    const std::string bytes = sim.read_file(slashed(file));
    const size_t pos = size_t(n) * 80;
    return pos < bytes.size() ? bytes.substr(pos, 80) : std::string();
}

}  // namespace test
