// A libFuzzer target for the mailbox's command line, built with
// AddressSanitizer: the input is a command line from a caller on the air
// and goes through the same chain of command tests as the dialogue's, with
// the handlers they call, on a small store with bulletins and personal
// messages (new, read, private, killed and forwarded ones) and their texts.
//
// The input is pieces separated by zero bytes; the first is the command.
// It is cut to what the command receiver delivers (at most 38 characters,
// ended by a carriage return or a comma) and upper-cased as the dialogue
// does. The caller QQ1ABC is connected with the carrier up and then sends
// the further pieces, up to six, each once the station has fallen silent:
// the answers to the questions some handlers ask (L's page question, S's
// subject and text lines), which may also be command lines for the tests
// after L; an empty piece drops the carrier, as a caller who goes away
// does. An input of one piece gets a subject, a text line, the end of a
// message and a page answer. The line ends after five minutes of station
// time, which ends any handler still waiting.
//
// A command that returns and leaves a file open would lose a descriptor at
// every turn of a long session; that ends the run as a crash does.
//
// State: the scratch station directory, made once and the current directory
// while an input runs; every input starts from a fresh machine, the program's
// start-up state and the store written afresh from memory.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/mailbox_config.h"
#include "common/shared.h"
#include "fuzz/fuzz_support.h"
#include "line/port_lines.h"
#include "mailbox/dialogue.h"
#include "mailbox/listing.h"
#include "mailbox/mailbox_screen.h"
#include "mailbox/status_line.h"
#include "platform/clock_text.h"
#include "platform/machine.h"
#include "platform/system.h"
#include "sim/scenario.h"
#include "sim/sim_line.h"
#include "sim/virtual_timing.h"
#include "support/fresh_station.h"
#include "support/store_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kCommandChars = 38;

constexpr int64_t kSecondUs = 1000000;
constexpr int kMaxAnswers = 6;

// What the caller sends when the input says nothing more: a subject, a
// line and the end of a message, then the answer to the page question.
const char* const kAnswers[] = {"\r\nFUZZ SUBJECT=", "\r\nA LINE OF TEXT=", "\r\n/EX=", "CMD N\r"};

fs::path home;  // where the fuzzer was started: its corpus and findings
fs::path station_dir;
int64_t clock_start = 0;
std::map<fs::path, std::string> store_files;

std::string index_of(std::initializer_list<std::string> records) {
    std::string bytes(80, '\0');
    for (const std::string& r : records) bytes += r + "\r\n";
    return bytes;
}

// The store as the station keeps it; slot 0 of each index is never used.
void build_store() {
    using test::record_text;
    store_files["FILES/mail.hdr"] =
        index_of({record_text(1, 'P', 'N', "QQ1ABC", "QQ0QQ", "QQ2XY", "New for the caller"),
                  record_text(2, 'P', 'Y', "QQ1ABC", "QQ0QQ", "QQ3ZZ", "Read by the caller"),
                  record_text(3, 'P', 'N', "QQ4DEF", "QQ0QQ", "QQ5AA", "Private to another"),
                  record_text(4, 'P', 'K', "QQ1ABC", "QQ0QQ", "QQ2XY", "Killed"),
                  record_text(5, 'P', 'N', "QQ6BB", "QQ0QQ", "QQ1ABC", "Sent by the caller")});
    store_files["FILES/bull.hdr"] =
        index_of({record_text(1, 'B', '$', "ALL", "", "QQ2XY", "Bulletin one"),
                  record_text(2, 'B', '$', "ALL", "EU", "QQ1ABC", "Bulletin of the caller"),
                  record_text(3, 'P', 'N', "QQ4DEF", "", "QQ5AA", "Private among bulletins"),
                  record_text(4, 'B', 'K', "ALL", "", "QQ2XY", "Killed bulletin"),
                  record_text(5, 'B', 'F', "ALL", "", "QQ3ZZ", "Forwarded bulletin")});
    store_files["FILES/last.msg"] = "5\r\n";
    store_files["FILES/last.bul"] = "5\r\n";
    store_files["FILES/last.bid"] = "5\r\n";
    std::string bids;
    for (int n = 0; n <= 5; ++n) bids += std::string(test::kFixtureBid) + "\r\n";
    store_files["FILES/bids.bul"] = bids;
    store_files["FILES/priwet.txt"] = "Welcome\r\n";
    store_files["HELP/help.hlp"] = "Commands: L B H\r\n";
    store_files["HELP/info.hlp"] = "About this mailbox\r\n";
    const char* const bodies[] = {
        "\rR:2026-03-01/12:34MSK от:QQ0QQ Tolvinsk N:1 VERNIBOX v1.10\r\n\r\nHello\r\n",
        "R:260301/1234Z @:QQ7ZZ.#AB.EU\r\nR:2026-03-01/12:35Z @QQ8YY Tolvinsk\r\nText\r\n",
        "No routing line\r\nat all\r\n",
        "R:2026\r\n\r\nShort routing line\r\n",
        "",
    };
    for (int n = 1; n <= 5; ++n) {
        store_files["MAIL/MSG" + std::to_string(n) + ".MAI"] = bodies[n - 1];
        store_files["BULLS/BUL" + std::to_string(n) + ".MAI"] = bodies[5 - n];
    }
}

// Everything a handler may have written or left goes; the store comes back.
// The handlers make no folders, so the store's folders stay.
void restore_store() {
    std::vector<fs::path> extra;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(station_dir))
        if (!e.is_directory() && !store_files.count(e.path().lexically_relative(station_dir)))
            extra.push_back(e.path());
    for (const fs::path& p : extra) fs::remove(p);
    for (const auto& [name, bytes] : store_files)
        std::ofstream(station_dir / name, std::ios::binary) << bytes;
}

void reset_program_state() {
    test::fresh_station();
    std::strcpy(bull_prefix, "TST");
    log_flag = 0;
    last_msg = 5, last_bull = 5, last_bid = 5;
    conn_flag = 1;
    std::strcpy(callsign, "QQ1ABC");
}

// The command tests of one dialogue turn, as the dialogue runs them (the
// farewell's B aside), and its reply to a line nobody took.
void dispatch(const uint8_t* data, size_t size) {
    clrstrng();
    for (size_t i = 0; i < size && i < kCommandChars; ++i) {
        if (data[i] == '\r' || data[i] == ',') break;
        str[i] = char(data[i]);
    }
    upcase_str();
    if (whole("L")) list();
    help_kill_and_list_tests();
    read_and_send_tests();
    if (whole("V")) version();
    if (str[0] == '?') help();
    if (str[0] == 0) invalid_flag = 1;
    if (invalid_flag == 0) invalid();
}

// The lowest free descriptor: a file left open takes it.
int free_descriptor() {
    const int fd = open("/dev/null", O_RDONLY);
    close(fd);
    return fd;
}

// The caller's line: the carrier up, each answer sent once the station has
// kept quiet for 4 seconds (an empty one drops the carrier instead, and the
// next brings it back), and the end after five minutes.
platform::Scenario caller_line(const std::vector<std::string>& answers) {
    platform::Scenario sc;
    sc.has_clock = true;
    sc.clock_start = clock_start;
    platform::ScenarioCommand carrier;
    carrier.kind = platform::ScenarioCommand::Kind::carrier;
    carrier.on = true;
    sc.commands.push_back(carrier);
    for (const std::string& text : answers) {
        platform::ScenarioCommand answer;
        answer.when = platform::ScenarioCommand::When::quiet;
        answer.quiet_us = 4 * kSecondUs;
        answer.kind = text.empty() ? platform::ScenarioCommand::Kind::carrier
                                   : platform::ScenarioCommand::Kind::send;
        answer.on = false;
        answer.text = text;
        sc.commands.push_back(answer);
    }
    platform::ScenarioCommand end;
    end.when = platform::ScenarioCommand::When::at;
    end.at_us = 300 * kSecondUs;
    end.kind = platform::ScenarioCommand::Kind::end;
    sc.commands.push_back(end);
    return sc;
}

void run(const uint8_t* data, size_t size) {
    const uint8_t* const end = data + size;
    const uint8_t* const command_end = std::find(data, end, '\0');
    std::vector<std::string> answers;
    for (const uint8_t* p = command_end; p != end && answers.size() < kMaxAnswers;) {
        const uint8_t* const next = std::find(++p, end, '\0');
        answers.emplace_back(p, next);
        p = next;
    }
    if (command_end == end) answers.assign(std::begin(kAnswers), std::end(kAnswers));

    restore_store();
    const int free_before = free_descriptor();
    platform::SimLine line;
    std::string error;
    if (!line.open(caller_line(answers), {}, nullptr, &error)) std::abort();
    platform::VirtualTiming timing;
    platform::SimPort port(line, timing);
    platform::VirtualSystem system(timing, clock_start);
    platform::install(nullptr, &port, &timing, &system, &line);
    reset_program_state();
    try {
        bbs_scr();
        ust_dtr();
        dispatch(data, size_t(command_end - data));
        if (free_descriptor() != free_before) {
            std::fprintf(stderr, "the command left a file open\n");
            std::abort();
        }
    } catch (const platform::ProgramExit&) {
    }
    platform::uninstall();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::use_the_real_disk();
    fuzz::keep_the_fuzzers_handlers();

    bool ok = false;
    clock_start = platform::parse_local_time("2026-03-01 12:34:00", &ok);
    home = fs::current_path();
    fuzz::keep_findings_in(home.string(), argc, argv);
    station_dir = fuzz::make_scratch_station();
    build_store();
    for (const auto& file : store_files)
        fs::create_directories((station_dir / file.first).parent_path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (chdir(station_dir.c_str()) != 0) std::abort();
    run(data, size);
    if (chdir(home.c_str()) != 0) std::abort();
    return 0;
}
