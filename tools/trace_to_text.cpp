// Decodes a --trace record ("MS VALUE" lines, one change of the modem
// control value each) into the text the station keyed, the same way as
// --tx: UTF-8 on standard output, carriage return and line feed as bytes.
// A frame that the record ends inside is not shown.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/cp866.h"
#include "sim/scenario.h"
#include "sim/tx_decoder.h"

namespace {

const char kUsage[] =
    "usage: vernibox-trace-decode [--baud B] [--reverse] [--cyrillic] [TRACE]\n"
    "       decodes a vernibox --trace file (standard input without TRACE)\n";

// Returns the exit status so that main can report and leave in one statement; an unreadable trace
// and a malformed record line end with the same 2.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "vernibox-trace-decode: %s\n", message.c_str());
    return 2;
}

// A negative ch stands for no character and prints nothing, so main can pass on the result of
// every change unchecked. One code page byte may become several UTF-8 bytes, hence the write by
// length.
void put(int ch) {
    if (ch < 0) return;
    const char c = char(ch);
    const std::string u = platform::cp866_to_utf8(std::string_view(&c, 1));
    std::fwrite(u.data(), 1, u.size(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
    platform::ListenStyle style;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--baud") {
            char* end = nullptr;
            // With no argument after --baud, end stays null and the test below refuses it.
            const double baud = i + 1 < argc ? std::strtod(argv[++i], &end) : 0;
            // "50x" stops at the x and is refused; an empty argument parses as 0 and fails the
            // range. The negated range also turns away NaN.
            if (!end || *end != 0 || !(baud >= 10 && baud <= 300))
                return usage_error("--baud needs a speed from 10 to 300");
            style.bit_us = platform::baud_bit_us(baud);
        } else if (a == "--reverse") {
            style.reverse = true;
        } else if (a == "--cyrillic") {
            style.cyrillic = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return usage_error("unknown option '" + a + "' (try --help)");
        } else if (path.empty()) {
            // A lone "-" gets here too and is opened as a file of that name.
            path = a;
        } else {
            return usage_error("one trace file at most");
        }
    }

    std::ifstream file;
    if (!path.empty()) {
        file.open(path);
        if (!file) return usage_error("cannot read " + path + ": " + std::strerror(errno));
    }
    std::istream& in = path.empty() ? std::cin : file;

    platform::TxDecoder decoder;
    decoder.listen(style);
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        double ms = 0;
        int value = 0;
        char rest = 0;
        if (line.empty()) continue;
        // The trailing %c catches extra text: "20 3 x" yields three fields and is refused, while
        // trailing blanks or a carriage return still yield two.
        if (std::sscanf(line.c_str(), "%lf %d %c", &ms, &value, &rest) != 2 || ms < 0 ||
            value < 0 || value > 255)
            return usage_error("line " + std::to_string(line_no) + " is not \"MS VALUE\"");
        // Milliseconds become whole microseconds, 1.5 giving 1500; rounding keeps a product just
        // under a whole number from losing one.
        put(decoder.change(int64_t(std::llround(ms * 1000)), uint8_t(value)));
    }
    return 0;
}
