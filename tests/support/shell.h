// What the tests that run a program through the shell share: the command's
// status and output, and a file's whole bytes. Owns no state.
#pragma once

#include <string>

namespace test {

// A command's exit status (-1 when it did not exit) and its standard output.
struct ShellResult {
    int status = -1;
    std::string out;
};

// Runs cmd with /bin/sh and collects what it writes on standard output.
ShellResult run_shell(const std::string& cmd);

// The bytes of the file at path; empty when it cannot be read.
std::string slurp(const std::string& path);

}  // namespace test
