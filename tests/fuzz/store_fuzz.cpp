// A libFuzzer target for the message store's files, built with
// AddressSanitizer: the two indexes, the three counters and the message
// texts come from the input, and the console's listings, readings,
// deletions and message entry then run over them; the record parser also cuts a record
// straight from the input's first bytes, and every field it cuts must end
// within its array.
//
// The input, taken with the fuzzer's data provider: for each index a form
// (raw bytes; a well-formed index cut short, zero-filled over a stretch or
// overwritten in place; or no file at all), the counters' texts, a message
// text stored as every personal message and bulletin, the two store limits
// of the configuration, then a few commands, each one of the console's
// listings, R, V, K, S and their kin with an argument from the input. The
// questions of L and S are answered from the keyboard, and the machine
// ends after a day of station time, so no command waits for ever.
//
// State: the scratch station directory, made once and the current directory
// while an input runs; every command runs on a fresh machine (a way out of
// the program is taken once per machine) and the files are written afresh
// for every input.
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

#include "common/clock.h"
#include "common/mailbox_config.h"
#include "common/shared.h"
#include "fuzz/fuzz_support.h"
#include "line/port_lines.h"
#include "mailbox/deletion.h"
#include "mailbox/dialogue.h"
#include "mailbox/entry.h"
#include "mailbox/listing.h"
#include "mailbox/mailbox_screen.h"
#include "mailbox/message_store.h"
#include "mailbox/reading.h"
#include "mailbox/status_line.h"
#include "platform/clock_text.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/system.h"
#include "sim/scenario.h"
#include "sim/sim_line.h"
#include "sim/virtual_timing.h"
#include "support/fresh_station.h"
#include "support/store_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMaxCommands = 4;
constexpr size_t kMaxIndex = 16000;  // 200 slots
constexpr size_t kMaxText = 2000;

fs::path home;  // where the fuzzer was started: its corpus and findings
fs::path station_dir;
platform::Scenario one_day;
std::string mail_index, bull_index;  // the well-formed indexes

std::string index_of(std::initializer_list<std::string> records) {
    std::string bytes(80, '\0');
    for (const std::string& r : records) bytes += r + "\r\n";
    return bytes;
}

void build_indexes() {
    using test::record_text;
    mail_index =
        index_of({record_text(1, 'P', 'N', "QQ0QQ", "QQ0QQ", "QQ2XY", "New for the sysop"),
                  record_text(2, 'P', 'Y', "QQ0QQ", "QQ0QQ", "QQ3ZZ", "Read by the sysop"),
                  record_text(3, 'P', 'N', "QQ4DEF", "QQ0QQ", "QQ5AA", "Private to another"),
                  record_text(4, 'P', 'K', "QQ0QQ", "QQ0QQ", "QQ2XY", "Killed"),
                  record_text(5, 'P', 'F', "QQ6BB", "QQ0QQ", "QQ0QQ", "Forwarded")});
    bull_index = index_of({record_text(1, 'B', '$', "ALL", "", "QQ2XY", "Bulletin one"),
                           record_text(2, 'B', '$', "ALL", "EU", "QQ0QQ", "Bulletin two"),
                           record_text(3, 'P', 'N', "QQ4DEF", "", "QQ5AA", "Private"),
                           record_text(4, 'B', 'K', "ALL", "", "QQ2XY", "Killed"),
                           record_text(5, 'B', 'F', "ALL", "", "QQ3ZZ", "Forwarded")});
}

void write(const std::string& name, const std::string& bytes) {
    std::ofstream(station_dir / name, std::ios::binary) << bytes;
}

// The bytes of an index as the input gives them; false for no file.
bool index_bytes(FuzzedDataProvider& in, const std::string& well_formed, std::string* out) {
    *out = well_formed;
    switch (in.ConsumeIntegralInRange(0, 4)) {
        case 0:
            *out = in.ConsumeRandomLengthString(kMaxIndex);
            break;
        case 1:
            out->resize(in.ConsumeIntegralInRange<size_t>(0, out->size()));
            break;
        case 2: {
            const size_t from = in.ConsumeIntegralInRange<size_t>(0, out->size());
            const size_t count = in.ConsumeIntegralInRange<size_t>(0, 2 * out->size());
            if (out->size() < from + count) out->resize(from + count);
            std::fill_n(out->begin() + ptrdiff_t(from), count, '\0');
            break;
        }
        case 3: {
            const size_t at = in.ConsumeIntegralInRange<size_t>(0, out->size());
            const std::string over = in.ConsumeRandomLengthString(kMaxIndex);
            if (out->size() < at + over.size()) out->resize(at + over.size());
            out->replace(at, over.size(), over);
            break;
        }
        case 4:
            return false;
    }
    return true;
}

// Every file of the last input goes; the folders stay, since the commands
// make none.
void write_store(FuzzedDataProvider& in) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(station_dir))
        if (!e.is_directory()) files.push_back(e.path());
    for (const fs::path& f : files) fs::remove(f);
    std::string bytes;
    if (index_bytes(in, mail_index, &bytes)) write("FILES/mail.hdr", bytes);
    if (index_bytes(in, bull_index, &bytes)) write("FILES/bull.hdr", bytes);
    for (const char* counter : {"FILES/last.msg", "FILES/last.bul", "FILES/last.bid"})
        write(counter, in.ConsumeRandomLengthString(8));
    write("FILES/bids.bul", "");
    const std::string text = in.ConsumeRandomLengthString(kMaxText);
    for (int n = 1; n <= 5; ++n) {
        write("MAIL/MSG" + std::to_string(n) + ".MAI", text);
        write("BULLS/BUL" + std::to_string(n) + ".MAI", text);
    }
}

void reset_program_state() {
    test::fresh_station();
    std::strcpy(bull_prefix, "TST");
    log_flag = 0;
    keyboard = 1;
    std::strcpy(callsign, my_call);
}

void push_line(const char* text) {
    for (const char* c = text; *c; ++c)
        platform::machine().keyboard.push(platform::character_key(uint8_t(*c)));
    platform::machine().keyboard.push(platform::character_key('\r'));
}

// The console's listing, reading, deletion and entry commands; the
// argument follows the letters and a blank. The lines typed for the
// questions the command asks come with it: L's page question (asked once
// more after a Y), S's subject, a text line and the end of the message.
struct Command {
    const char* letters;
    bool argument;
    int (*handler)();
    std::initializer_list<const char*> typed;
};

const Command kCommands[] = {
    {"M", false, listmine, {}},
    {"LM", false, listmine, {}},
    {"LN", false, listmine, {}},
    {"LIST PRIVATE", false, listmine, {}},
    {"LIST NO", false, listmine, {}},
    {"LIST YES", false, listmine, {}},
    {"LIST FORWARDED", false, listmine, {}},
    {"LIST KILLED", false, listmine, {}},
    {"L", false, list, {"N"}},
    {"L", false, list, {"Y", "N"}},
    {"LL", true, listlast, {}},
    {"L", true, listbtwn, {}},
    {"R", true, readmail, {}},
    {"V", true, readmail, {}},
    {"RM", false, readmine, {}},
    {"RN", false, readmine, {}},
    {"K", true, kill, {}},
    {"KM", false, killmine, {}},
    {"S", true, send, {"FUZZ SUBJECT", "A LINE", "/EX"}},
    {"SB", true, send, {"FUZZ SUBJECT", "A LINE", "/EX"}},
    {"SP", true, send, {"FUZZ SUBJECT", "A LINE", "/EX"}},
};

void run_command(FuzzedDataProvider& in, int16_t bulls, int16_t msgs) {
    const Command& c = kCommands[in.ConsumeIntegralInRange<size_t>(0, std::size(kCommands) - 1)];
    const std::string argument = in.ConsumeRandomLengthString(40);

    platform::SimLine line;
    std::string error;
    if (!line.open(one_day, {}, nullptr, &error)) std::abort();
    platform::VirtualTiming timing;
    platform::SimPort port(line, timing);
    platform::VirtualSystem system(timing, one_day.clock_start);
    platform::install(nullptr, &port, &timing, &system, &line);
    reset_program_state();
    max_bulls = bulls, max_msgs = msgs;
    try {
        bbs_scr();
        initial();
        clrstrng();
        std::snprintf(str, sizeof str, c.argument ? "%s %s" : "%s", c.letters, argument.c_str());
        for (const char* typed : c.typed) push_line(typed);
        c.handler();
    } catch (const platform::ProgramExit&) {
    }
    platform::uninstall();
}

// The fields the parser cut must end within their arrays, whatever the
// record held: the listings print them with %s.
void check_fields() {
    const bool ended = number[3] == 0 && type[1] == 0 && status[1] == 0 && to[6] == 0 &&
                       at[6] == 0 && from[6] == 0 && subject[sizeof subject - 1] == 0 &&
                       bid[sizeof bid - 1] == 0;
    if (!ended) {
        std::fprintf(stderr, "a field of the parsed record does not end\n");
        std::abort();
    }
}

void run(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    test::fresh_station();
    std::memcpy(string, data, std::min(size, sizeof string));
    parser();
    check_fields();

    write_store(in);
    const int16_t bulls = in.ConsumeIntegralInRange<int16_t>(-2, 999);
    const int16_t msgs = in.ConsumeIntegralInRange<int16_t>(-2, 999);
    for (int k = 0; k < kMaxCommands && in.remaining_bytes() > 0; ++k) run_command(in, bulls, msgs);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::use_the_real_disk();
    fuzz::keep_the_fuzzers_handlers();

    std::string error;
    if (!platform::parse_scenario("at 86400 end\n", &one_day, &error)) std::abort();
    bool ok = false;
    one_day.clock_start = platform::parse_local_time("2026-03-01 12:34:00", &ok);
    home = fs::current_path();
    fuzz::keep_findings_in(home.string(), argc, argv);
    station_dir = fuzz::make_scratch_station();
    for (const char* dir : {"FILES", "MAIL", "BULLS"}) fs::create_directory(station_dir / dir);
    build_indexes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (chdir(station_dir.c_str()) != 0) std::abort();
    run(data, size);
    if (chdir(home.c_str()) != 0) std::abort();
    return 0;
}
