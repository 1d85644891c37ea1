// vernibox.conf, the station's settings file: UTF-8 lines of `key = value`
// with `#` comments, each key the name of a command-line option (`port
// COM1 = DEVICE` for --port COM1=DEVICE). The file only names options; the
// command line's own parser takes their values, so that both are checked
// alike and the command line, read after the file, overrides it. No state.
#pragma once

#include <string>
#include <vector>

// The settings file's name in the station directory.
constexpr char kSettingsFile[] = "vernibox.conf";

// One setting of the file as the command line would give it.
struct Setting {
    int line;            // its line in the file, from 1
    std::string option;  // "--mark"
    std::string value;   // "2125"; "COM1=/dev/ttyUSB0" for a port
};

// Reads the file's text into settings, in the file's order. False with
// "vernibox.conf:LINE: message" in error for a line that is not UTF-8, has
// no '=', names an unknown key, has no value or sets a key a second time.
bool parse_settings(const std::string& text, std::vector<Setting>* settings, std::string* error);

// What `vernibox --init` writes: every key commented out and explained.
extern const char* const kSettingsTemplate;
