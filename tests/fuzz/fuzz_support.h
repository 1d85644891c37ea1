// What every fuzz target does once at its start: put the real disk under
// the station's files, leave libFuzzer's and the sanitizer's signal handlers
// in place, keep the inputs that crash where the fuzzer was started, and
// make the scratch station directory that the targets run inside (removed
// when the fuzzer ends).
#pragma once

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/linux_files.h"
#include "platform/machine.h"

namespace fuzz {

// Installs the Linux file system as the files back end, for the whole run,
// as the program does at its start.
inline void use_the_real_disk() {
    static platform::LinuxFiles disk;
    platform::set_files(&disk);
}

// The machine arms handlers for fatal signals the first time it is
// installed, to release the keying lines. Here they would end the process
// before the fuzzer and the sanitizer report the crash and keep the input,
// so the machine arms them once now and theirs are put back.
inline void keep_the_fuzzers_handlers() {
    constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                SIGBUS, SIGFPE,  SIGILL, SIGABRT};
    constexpr size_t kCount = sizeof kSignals / sizeof kSignals[0];
    struct sigaction saved[kCount];
    for (size_t i = 0; i < kCount; ++i) sigaction(kSignals[i], nullptr, &saved[i]);
    const std::terminate_handler terminate = std::get_terminate();
    platform::install(nullptr, nullptr, nullptr, nullptr, nullptr);
    platform::uninstall();
    for (size_t i = 0; i < kCount; ++i) sigaction(kSignals[i], &saved[i], nullptr);
    std::set_terminate(terminate);
}

// Unless told otherwise, the fuzzer keeps the input that crashed in home
// (the directory it was started in), as it does the corpus.
inline void keep_findings_in(const std::string& home, int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0 ||
            std::strncmp((*argv)[i], "-exact_artifact_path=", 21) == 0)
            return;
    static std::string flag = "-artifact_prefix=" + home + "/";
    static std::vector<char*> args(*argv, *argv + *argc);
    args.push_back(flag.data());
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
}

// An empty station directory, in memory where the system has such a file
// system (the files are written afresh for every input); it goes when the
// process ends.
inline std::filesystem::path make_scratch_station() {
    namespace fs = std::filesystem;
    static fs::path top;
    std::string name = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    name += "/vernibox-fuzz-XXXXXX";
    if (!mkdtemp(name.data())) std::abort();
    top = name;
    fs::create_directory(top / "station");
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(top, ignored);
    });
    return top / "station";
}

}  // namespace fuzz
