// Scenario files for the simulated line: one command a line, "#" starts a
// comment, times in seconds of station time. Parsing checks everything
// before the run begins, so that a bad scenario is refused with
// "scenario:LINE: message" and nothing runs. Pure: no state beyond the
// parsed commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The bit length of a speed in baud. 45.45 names the standard speed of
// 22 ms bits; any other speed is taken as it is written, so that a peer a
// few percent off can be set.
double baud_bit_us(double baud);
constexpr double kDefaultBitUs = 22000;

// One command of a scenario; the fields each kind uses are named beside them.
struct ScenarioCommand {
    enum class Kind { key, carrier, level, send, listen, disk, dump, end };
    // When the command starts: right after the previous one has finished,
    // at a fixed time, or once the previous one has finished and the
    // station has then kept its transmitter unkeyed for quiet_us.
    enum class When { after_previous, at, quiet };

    int line = 0;  // its line in the file, for messages
    When when = When::after_previous;
    int64_t at_us = 0;     // When::at: its start in station time
    int64_t quiet_us = 0;  // When::quiet
    Kind kind = Kind::end;
    std::vector<uint16_t> keys;     // key: BIOS key words
    bool on = false;                // carrier; disk: full
    int level = 0;                  // level
    int64_t duration_us = 0;        // level
    std::string text;               // send: code page 866
    double bit_us = kDefaultBitUs;  // send, listen
    double stop_bits = 1.5;         // send
    bool reverse = false;           // send, listen: data bits inverted
    bool double_shifts = false;     // send
    bool cyrillic = false;          // listen: letters shown in Cyrillic
};

// A parsed scenario file: its clock command, if any, and its commands in order.
struct Scenario {
    bool has_clock = false;
    int64_t clock_start = 0;  // calendar seconds at station time 0
    // The kill command: the station's process is killed with SIGKILL at
    // this station time, whatever the commands are doing; -1 for none.
    int64_t kill_us = -1;
    std::vector<ScenarioCommand> commands;
};

// Parses UTF-8 scenario text. On failure returns false and sets error to
// "scenario:LINE: message".
bool parse_scenario(const std::string& text, Scenario* out, std::string* error);

// The BIOS key word of a key name of scenario files ("Enter", "Alt-X",
// "Shift-F3", ...); false for an unknown name.
bool key_by_name(const std::string& name, uint16_t* key);

}  // namespace platform
