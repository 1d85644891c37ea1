// Reading stored messages by number and the user's own messages, and the
// file sender. The text of a file always goes out on the line; at the
// console it is shown as well, one line a second. Owns fp1, the file that
// diskread sends and closes.
//
// The R form's heading comes from the index record just read and from the
// last routing line of the body. A body without a routing line (empty, or
// not beginning with R) gives a heading whose origin and date fields are
// empty; a routing line shorter than the date columns gives only the
// characters it has. Lines longer than 79 characters come in pieces, and a
// piece is taken as a line of its own.
#include "mailbox/reading.h"

#include <cstdio>
#include <cstring>

#include "common/mailbox_config.h"
#include "common/shared.h"
#include "common/texts.h"
#include "line/port_lines.h"
#include "line/transmitter.h"
#include "mailbox/dialogue.h"
#include "mailbox/listing.h"
#include "mailbox/message_store.h"
#include "platform/pc.h"

reading::State reading::state;
void reading::reset() {
    state = State{};
}

namespace {

constexpr int kLineChars = 79;     // a line of a body file is read in pieces of this size
constexpr int kRoutingLines = 51;  // routing lines looked at before the text
constexpr int kOriginChars = 21;

bool hidden_status() {
    return status[0] == 'K' || status[0] == 'F';
}

// Two characters of line from column first, as far as the line reaches.
void date_field(const char* line, size_t first, char out[3]) {
    const size_t len = std::strlen(line);
    int n = 0;
    for (size_t c = first; c < first + 2 && c < len; ++c) out[n++] = line[c];
    out[n] = 0;
}

// What follows the first @ of the routing line (and a colon right after
// it), up to its first blank or full stop within 21 characters.
void origin_of(const char* routing, char out[kOriginChars + 1]) {
    out[0] = 0;
    const char* p = std::strchr(routing, '@');
    if (!p) return;
    ++p;
    if (*p == ':') ++p;
    int n = 0;
    for (; n < kOriginChars && p[n] && p[n] != ' ' && p[n] != '.'; ++n) out[n] = p[n];
    out[n] = 0;
}

// The R form's heading from the routing lines at the start of fp1, then the
// first text line as read.
void condensed_heading() {
    char line[kLineChars + 1] = {0};
    char routing[kLineChars + 1] = {0};
    bool text_line = false;
    for (int k = 0; k < kRoutingLines; ++k) {
        if (!dos_fgets(line, sizeof line, fp1)) break;
        if (line[0] != 'R') {
            text_line = true;
            break;
        }
        std::memcpy(routing, line, sizeof routing);
    }
    routing[std::strcspn(routing, "\n")] = 0;

    char origin[kOriginChars + 1];
    origin_of(routing, origin);
    if (at[0] == 0) std::snprintf(at, sizeof at, "%s", bbs_call);
    char day[3], month[3], year[3], hour[3], minute[3];
    date_field(routing, 10, day);
    date_field(routing, 7, month);
    date_field(routing, 4, year);
    date_field(routing, 13, hour);
    date_field(routing, 16, minute);

    char text[100];
    texts::format(text, sizeof text, Text::heading_to, to, at);
    reply(text);
    texts::format(text, sizeof text, Text::heading_from, from, origin);
    reply(text);
    texts::format(text, sizeof text, Text::heading_subject, subject);
    reply(text);
    texts::format(text, sizeof text, Text::heading_date, day, month, year, hour, minute);
    reply(text);
    if (text_line) reply(line);
}

// The characters of fp1 from its position to its end, on the line and, at
// the console, in the mailbox window too; then the line ends and the
// receive state.
void send_text() {
    pered_simw(' ');
    for (int c; (c = dos_fgetc(fp1)) >= 0;) {
        if (keyboard == 1) {
            if (c == '\n') {
                sleep_s(1);
                con_putch('\r');
            }
            con_putch(uint8_t(c));
        }
        pered_simw(int16_t(c));
    }
    dos_fclose(fp1);
    fp1 = nullptr;
    auto line_feed = [] {
        if (keyboard == 1)
            con_putch('\n');
        else
            pered_simw('\n');
    };
    if (con_wherex() != 1) line_feed();
    line_feed();
    ust_dtr();
}

// Opens the text of personal message or bulletin n and sends it, or says
// that it is missing.
void send_body(bool bulletin, int n, int16_t verbose) {
    char path[40];
    body_name(bulletin, n, path, sizeof path);
    fp1 = dos_fopen(path, "r");
    if (!fp1) {
        char text[100];
        texts::format(text, sizeof text, Text::text_missing, path);
        reply(text);
        return;
    }
    diskread(verbose);
}

// One message by number: the addressee's reading marks it read before
// anything is shown.
void read_one(bool personal, int n, int16_t verbose) {
    DOSFILE* index = open_or_crash(personal ? kMailHdr : kBullHdr, "r+");
    read_slot(index, n);
    bool may = false;
    // An empty slot and one whose entry has not ended are nobody's: a text
    // of that number may be a part or an old message's.
    if (hidden_status() || type[0] == 0 || type[0] == 'K') {
        may = false;
    } else if (std::strcmp(to, callsign) == 0) {
        may = true;
        set_status(index, 'Y');
    } else if (type[0] != 'P') {
        may = true;
    } else {
        may = keyboard == 1 || std::strcmp(from, callsign) == 0;
    }
    dos_fclose(index);

    char text[100];
    if (!may) {
        texts::format(text, sizeof text, personal ? Text::msg_not_found : Text::bull_not_found, n);
        reply(text);
        return;
    }
    texts::format(text, sizeof text, personal ? Text::msg_heading : Text::bull_heading, n);
    reply(text);
    send_body(!personal, n, verbose);
}

}  // namespace

int readmail() {
    invalid_flag = 1;
    const int16_t verbose = str[0] == 'R' ? 1 : 0;
    const int end = int(sizeof str);
    int pos = 1;
    for (int k = 0; k < 15; ++k) {
        while (pos < end && str[pos] == ' ') ++pos;
        bool personal = false;
        if (pos < end && str[pos] == 'A') {
            personal = true;
            ++pos;
        }
        int32_t n = 0;
        for (int digits = 0; digits < 6 && pos < end && str[pos] >= '0' && str[pos] <= '9';
             ++digits)
            n = n * 10 + (str[pos++] - '0');
        if (n == 0) continue;
        if (n > (personal ? max_msgs : max_bulls)) {
            invalid();
            continue;
        }
        read_one(personal, int(n), verbose);
    }
    return 0;
}

int readmine() {
    invalid_flag = 1;
    const int16_t verbose = str[0] == 'R' ? 1 : 0;
    const char mode = str[1];
    DOSFILE* index = open_or_crash(kMailHdr, "r+");
    bool any = false;
    for (int n = 1; n <= max_msgs; ++n) {
        read_slot(index, n);
        // An empty slot is nobody's, also while nobody is being served.
        if (type[0] == 0 || std::strcmp(to, callsign) != 0) continue;
        if (!((mode == 'M' && !hidden_status()) || (mode == 'N' && status[0] == 'N'))) continue;
        any = true;
        set_status(index, 'Y');
        dos_fclose(index);
        char text[100];
        texts::format(text, sizeof text, Text::msg_heading, n);
        reply(text);
        send_body(false, n, verbose);
        index = open_or_crash(kMailHdr, "r+");
    }
    dos_fclose(index);
    if (!any) none();
    return 0;
}

int diskread(int16_t verbose) {
    if (verbose == 1) condensed_heading();
    send_text();
    return 0;
}
