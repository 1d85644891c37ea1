// `vernibox show FILE` and `vernibox edit FILE`: the station's code page 866
// files with DOS line ends, seen and edited as UTF-8 with Unix line ends.
// Only files inside the station directory (the current one) are taken. An
// edit is written back only when every character has a code page 866 form,
// a numbered configuration file keeps its number of lines, the editor ended
// well and nobody changed the file meanwhile; the new text replaces the old
// in one step. No state.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A station file's text for an editor: CR LF becomes LF, a lone CR stays,
// the text ends at a Ctrl-Z, code page 866 becomes UTF-8.
std::string station_text_to_utf8(std::string_view cp866);
// The edited text back: UTF-8 to code page 866, LF to CR LF. False, with
// error naming the line and the character, for a character that has no
// code page 866 form or a text that is not UTF-8.
bool utf8_to_station_text(std::string_view utf8, std::string* cp866, std::string* error);

// Prints the station file name (slashes or backslashes) on standard output
// as UTF-8 with Unix line ends, every CR dropped. Returns the exit status:
// 0, or 2 with a line on standard error.
int show_station_file(const std::string& name);
// Opens $EDITOR (or `editor`) on a UTF-8 copy of the station file name and
// writes the result back. Returns the exit status: 0 when written or left
// unchanged, 1 when the edit was refused (one line on standard error; the
// file is as it was), 2 when the file cannot be read, lies outside the
// station directory or is no text (a zero byte, or a Ctrl-Z before its end).
int edit_station_file(const std::string& name);

}  // namespace platform
