// A libFuzzer target for the terminal's own files, built with
// AddressSanitizer: the input gives the configuration file TERVALDO.CFG
// and the logbook qso_log.dat (either may be missing), and the terminal's
// start-up reads them; then the logbook is numbered, searched for the
// callsign the configuration gave and listed. Every value taken from the
// configuration must end within its variable.
//
// The input, taken with the fuzzer's data provider: which files are
// missing, the bytes of the configuration and of the log, and up to 63 keys
// (Enter, Esc, a letter or a function key) for the listing's pages. The
// start-up's question about a missing file gets the keys and an Enter; a
// wait for keys that do not come ends with the machine after a minute of
// station time.
//
// State: the scratch station directory, made once and the current directory
// while an input runs; each step runs on a fresh machine (a way out of the
// program is taken once per machine), and every input starts from the
// program's start-up state with the files written afresh.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/mailbox_config.h"
#include "fuzz/fuzz_support.h"
#include "logbook/logbook.h"
#include "platform/clock_text.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/system.h"
#include "sim/scenario.h"
#include "sim/sim_line.h"
#include "sim/virtual_timing.h"
#include "support/fresh_station.h"
#include "terminal/terminal_config.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxConfig = 600;
constexpr size_t kMaxLog = 157 * 40;
constexpr int kMaxKeys = 63;

fs::path home;  // where the fuzzer was started: its corpus and findings
fs::path station_dir;
platform::Scenario one_minute;

const uint16_t kKeys[] = {
    platform::character_key('\r'),
    platform::character_key(27),
    platform::character_key('a'),
    platform::extended_key(platform::scan::kF1),
};

void write(const char* name, const std::string& bytes) {
    std::ofstream(station_dir / name, std::ios::binary) << bytes;
}

// Runs one step of the terminal on a fresh machine with these keys waiting.
template <class F>
void step(const std::vector<uint16_t>& keys, F&& f) {
    platform::SimLine line;
    std::string error;
    if (!line.open(one_minute, {}, nullptr, &error)) std::abort();
    platform::VirtualTiming timing;
    platform::SimPort port(line, timing);
    platform::VirtualSystem system(timing, one_minute.clock_start);
    platform::install(nullptr, &port, &timing, &system, &line);
    for (uint16_t k : keys) platform::machine().keyboard.push(k);
    try {
        f();
    } catch (const platform::ProgramExit&) {
    }
    platform::uninstall();
}

bool ends_within(const char* text, size_t size) {
    return strnlen(text, size) < size;
}

// What the start-up took from the configuration, whether or not it got to
// the end of the file.
void check_values() {
    const bool ended =
        ends_within(port, sizeof port) && ends_within(my_call, sizeof my_call) &&
        ends_within(my_name, sizeof my_name) && ends_within(my_qth, sizeof my_qth) &&
        ends_within(my_log, sizeof my_log) && ends_within(save_fn, sizeof save_fn) &&
        ends_within(temper, sizeof temper) && ends_within(qso.call_sign, sizeof qso.call_sign) &&
        ends_within(qso.name_k, sizeof qso.name_k) && ends_within(qso.qth, sizeof qso.qth) &&
        ends_within(qso.rst_sent, sizeof qso.rst_sent);
    if (!ended) {
        std::fprintf(stderr, "a value of the configuration does not end\n");
        std::abort();
    }
}

void run(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool no_config = in.ConsumeBool();
    const bool no_log = in.ConsumeBool();
    const std::string config = in.ConsumeRandomLengthString(kMaxConfig);
    const std::string log = in.ConsumeRandomLengthString(kMaxLog);
    std::vector<uint16_t> keys(in.ConsumeIntegralInRange(0, kMaxKeys));
    for (uint16_t& k : keys) k = kKeys[in.ConsumeIntegralInRange<size_t>(0, std::size(kKeys) - 1)];

    std::error_code ignored;
    fs::remove(station_dir / "TERVALDO.CFG", ignored);
    fs::remove(station_dir / "qso_log.dat", ignored);
    if (!no_config) write("TERVALDO.CFG", config);
    if (!no_log) write("qso_log.dat", log);
    test::fresh_station();

    std::vector<uint16_t> answer = keys;
    answer.push_back(kKeys[0]);
    step(answer, init_sys);
    check_values();
    step({}, nomer_qso);
    step({}, locate);
    step(keys, wlist);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::use_the_real_disk();
    fuzz::keep_the_fuzzers_handlers();

    std::string error;
    if (!platform::parse_scenario("at 60 end\n", &one_minute, &error)) std::abort();
    bool ok = false;
    one_minute.clock_start = platform::parse_local_time("2026-03-01 12:34:00", &ok);
    home = fs::current_path();
    fuzz::keep_findings_in(home.string(), argc, argv);
    station_dir = fuzz::make_scratch_station();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (chdir(station_dir.c_str()) != 0) std::abort();
    run(data, size);
    if (chdir(home.c_str()) != 0) std::abort();
    return 0;
}
