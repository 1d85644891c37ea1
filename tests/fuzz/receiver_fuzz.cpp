// A libFuzzer target for the receiver and the recognisers, built with
// AddressSanitizer: arbitrary levels on the simulated line go to one of the
// three receiver entries, and the raw input bytes go straight to the
// mailbox's two recognisers as received characters. Each input starts from
// a fresh machine in virtual time and the line state the program starts
// with.
//
// The input: byte 0 picks the entry (its value mod 3: as_rcve3, as_rcve2,
// priem), the speed step (bits 2 to 4 mod 7, steps 5 to 11), the receive
// polarity (bit 5) and the display alphabet (bit 6). Then pairs of bytes,
// each one run of the line: the top bit of the first is the level, the
// other 15 bits the length in units of 50 us (up to 1.6 s). The line ends
// after the last run, which ends the receiving.
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "fuzz/fuzz_support.h"
#include "line/alphabet.h"
#include "line/receiver.h"
#include "line/settings.h"
#include "line/text_transport.h"
#include "platform/machine.h"
#include "platform/system.h"
#include "sim/scenario.h"
#include "sim/sim_line.h"
#include "sim/virtual_timing.h"
#include "support/fresh_station.h"

namespace {

// Enough frames for words and commands to come through the receiver, few
// enough that an input of steady space, which the receiver samples
// millisecond by millisecond, stays fast.
constexpr int kMaxCalls = 64;
constexpr int64_t kUnitUs = 50;

platform::Scenario line_runs(const uint8_t* data, size_t size) {
    platform::Scenario sc;
    for (size_t i = 1; i + 1 < size; i += 2) {
        platform::ScenarioCommand run;
        run.kind = platform::ScenarioCommand::Kind::level;
        run.level = data[i] >> 7;
        run.duration_us = int64_t((data[i] & 0x7F) << 8 | data[i + 1]) * kUnitUs;
        sc.commands.push_back(run);
    }
    return sc;
}

void receive(const uint8_t* data, size_t size) {
    platform::SimLine line;
    std::string error;
    if (!line.open(line_runs(data, size), {}, nullptr, &error)) std::abort();
    platform::VirtualTiming timing;
    platform::SimPort port(line, timing);
    platform::VirtualSystem system(timing, 0);
    platform::install(nullptr, &port, &timing, &system, &line);
    test::fresh_station();
    const uint8_t how = size > 0 ? data[0] : 0;
    skorost = int16_t(5 + (how >> 2 & 7) % 7);
    rew_pr = how >> 5 & 1;
    flag_rus = how >> 6 & 1;
    int (*const entries[3])() = {as_rcve3, as_rcve2, priem};
    int (*const entry)() = entries[how % 3];
    try {
        for (int call = 0; call < kMaxCalls; ++call) entry();
    } catch (const platform::ProgramExit&) {
    }
    // One recogniser after the other and back, over state the other left.
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = 0; i < size; ++i)
            (pass == 1 ? dialogue_recogniser : connect_recogniser)(data[i]);
    platform::uninstall();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::use_the_real_disk();
    fuzz::keep_the_fuzzers_handlers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    receive(data, size);
    return 0;
}
