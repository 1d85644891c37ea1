// Message entry. The number is given out, and its slot marked, before the
// text is taken, so an entry that does not finish still uses up its number
// and leaves a slot that reads as killed.
//
// Every field of the index record is cut to its width, so that a record is
// always 78 characters and never spills into the next slot: a subject with
// line ends in it, and the message numbers, whose limits are held to 999.
//
// Callsigns are compared whole, and the record keeps 6 characters of each:
// an addressee or an author cut to 6 would be another station, who could
// read, list or kill the message. So entry to an addressee longer than 6
// characters (a hyphen suffix aside), and any entry by a caller whose
// callsign is longer, is refused before anything is given out or written.
//
// A caller who falls silent: a line not complete time_out seconds after it
// was asked for ends the entry as a lost signal does, after the message of
// the time limit, so an unattended mailbox does not wait for ever.
//
// A bulletin entered as S with the bulletin mark has no type letter of its
// own; it is stored with B, since a zero type would make its slot read as
// empty and the bulletin would be lost.
#include "mailbox/entry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/mailbox_config.h"
#include "common/shared.h"
#include "line/port_lines.h"
#include "line/receiver.h"
#include "line/text_transport.h"
#include "mailbox/dialogue.h"
#include "mailbox/message_store.h"
#include "mailbox/status_line.h"
#include "platform/pc.h"

entry::State entry::state;
void entry::reset() {
    state = State{};
}

namespace {

// Where the entry's local time is kept.
struct tm* const ptr = &entry::state.ptr_tm;
constexpr int16_t kHighestNumber = 999;  // the record's number field holds 3 digits
constexpr size_t kCallChars = 6;         // the record's to, at and from fields

// Takes a callsign field of at most 6 characters from str at *p into
// field (7 bytes); *too_long is set when more characters follow the sixth
// than a hyphen suffix. Returns false when the end of the line ended the
// parse.
bool take_field(int* p, char* field, char stop, bool* too_long) {
    std::memset(field, 0, 7);
    int n = 0;
    while (n < 6) {
        const char c = str[*p];
        if (c == 0) return false;
        if (c == '-') {
            ++*p;
            while (str[*p] && str[*p] != ' ' && str[*p] != stop) ++*p;
            return true;
        }
        if (c == ' ' || c == stop) return true;
        field[n++] = c;
        ++*p;
    }
    // Six characters taken: a hyphen suffix right after them is dropped.
    if (str[*p] == '-') {
        ++*p;
        for (int k = 0; k < 2 && str[*p] && str[*p] != ' ' && str[*p] != stop; ++k) ++*p;
    } else if (str[*p] != 0 && str[*p] != ' ' && str[*p] != stop) {
        *too_long = true;
    }
    return true;
}

void skip_blanks(int* p) {
    while (str[*p] == ' ') ++*p;
}

// Cuts the command line; false when its addressee does not fit its field.
bool parse_command() {
    for (char* c = str; *c; ++c)
        if (*c == 0x1A) *c = ' ';
    type[0] = str[1] == ' ' ? 0 : str[1];
    type[1] = 0;
    if (str[1] == 'B') bull_flag = 1;
    int p = str[1] == ' ' ? 1 : 2;
    skip_blanks(&p);
    bool too_long = false;
    if (!take_field(&p, to, '@', &too_long)) return true;
    if (too_long) return false;
    skip_blanks(&p);
    while (str[p] == '@') ++p;
    skip_blanks(&p);
    if (str[p] == 0) return true;
    // The mailbox is cut to its field as it always was: it names where the
    // addressee is reached, not whose mail it is.
    if (!take_field(&p, at, '$', &too_long)) return true;
    skip_blanks(&p);
    if (str[p] == '$') bull_flag = 1;
    return true;
}

// More than time_out seconds since the line was asked for, not counting a
// console opened meanwhile (which moves the deadline on).
bool timed_out() {
    return clock_time() >= rx_deadline;
}

// Receives a free text from the caller into string, up to its equals sign.
// False when the caller has not completed it within the time limit.
bool receive_text() {
    wait();
    ii = 0;
    c_string();
    rx_deadline = entry::state.time1 + time_out + 1;
    while (fl_etap0 != 1) {
        as_rcve3();
        if (fl_etap0 != 1 && timed_out()) {
            rx_deadline = 0;
            line_tx("Время кончилось...\n");
            disscnt();
            return false;
        }
    }
    rx_deadline = 0;
    return true;
}

// The received text from its third character, each equals sign a blank.
void take_received(char* out, int most) {
    int n = 0;
    for (int i = 2; n < most && i < kTextChars && string[i]; ++i)
        out[n++] = string[i] == '=' ? ' ' : string[i];
    out[n] = 0;
}

bool take_subject() {
    reply(keyboard == 1 ? "\r Введите название >" : "\r Введите название: ");
    clrstrng();
    fl_etap0 = 0;
    entry::state.time1 = clock_time();
    std::memset(subject, 0, sizeof subject);
    if (keyboard == 1) {
        getkeys();
        for (int i = 0; i < 40 && str[i]; ++i) subject[i] = str[i] == 0x1A ? ' ' : str[i];
    } else {
        if (!receive_text()) return false;
        take_received(subject, 40);
        sleep_s(2);
        con_printf(" %s ", subject);
        line_tx(subject);
    }
    for (char* c = subject; *c; ++c)
        if (*c == '\r' || *c == '\n') *c = ' ';
    c_string();
    return true;
}

}  // namespace

int wait() {
    if (get_dcd()) return 0;
    delay_ms(100);
    return 0;
}

int send() {
    invalid_flag = 1;
    bull_flag = 0;
    std::memset(to, 0, sizeof to);
    std::memset(at, 0, sizeof at);
    if (std::strlen(callsign) > kCallChars) {
        reply("\rК сожалению Ваш позывной длиннее 6 знаков. Сообщение не принято.\n");
        return 0;
    }
    if (!parse_command()) {
        reply("\rК сожалению адрес длиннее 6 знаков. Сообщение не принято.\n");
        return 0;
    }
    if (!take_subject()) return 0;

    int16_t n;
    DOSFILE* index;
    if (bull_flag == 1) {
        n = last_bull = next_number(kLastBul, max_bulls, kHighestNumber);
        last_bid = next_number(kLastBid, max_bids);
        status[0] = '$';
        index = open_or_crash(kBullHdr, "r+");
    } else {
        n = last_msg = next_number(kLastMsg, max_msgs, kHighestNumber);
        status[0] = 'N';
        index = open_or_crash(kMailHdr, "r+");
    }
    status[1] = 0;
    pointer1 = int32_t(n) * 80;
    dos_fseek(index, pointer1);
    dos_fprintf(index, "%3dKK", n);
    dos_fclose(index);

    reply(keyboard == 1 ? "\rПечатайте сообщение. Вводите /EX в конце.\r\n"
                        : "\rПечатайте сообщение. Вводите /EX= в конце.\r\n");
    char path[32];
    body_name(bull_flag == 1, n, path, sizeof path);
    DOSFILE* text = open_or_crash(path, "w");
    entry::state.t = clock_time();
    clock_local(entry::state.t, ptr);
    dos_fprintf(text, "\rR:%04d-%02d-%02d/%02d:%02dMSK от:%s %s N:%d VERNIBOX v%s\n",
                ptr->tm_year + 1900, ptr->tm_mon + 1, ptr->tm_mday, ptr->tm_hour, ptr->tm_min,
                bbs_call, my_qth, n, VERSION);
    dos_fputs("\n", text);

    for (;;) {
        fl_etap0 = 0;
        entry::state.time1 = clock_time();
        char line[100];
        if (keyboard == 1) {
            getkeys();
            std::snprintf(line, sizeof line, "%s", str);
        } else {
            if (!receive_text()) {
                dos_fclose(text);
                return 0;
            }
            take_received(line, 98);
        }
        if (!get_dcd() && keyboard == 0) {
            dos_fclose(text);
            disscnt();
            return 0;
        }
        if ((line[1] == 'E' || line[1] == 'e') && (line[2] == 'X' || line[2] == 'x')) break;
        if (char* end = std::strchr(line, 0x1A)) {
            *end = 0;
            if (line[0]) dos_fprintf(text, "%s\n", line);
            break;
        }
        dos_fprintf(text, "%s\n", line);
    }

    dos_fprintf(text, "%s @ %s\n", callsign, bbs_call);
    dos_fclose(text);
    index = open_or_crash(bull_flag == 1 ? kBullHdr : kMailHdr, "r+");
    if (bull_flag != 1) {
        if (std::strcmp(to, bbs_call) == 0) std::strcpy(to, my_call);
        type[0] = 'P';
        status[0] = 'N';
    } else if (type[0] == 0) {
        type[0] = 'B';
    }
    dos_fseek(index, pointer1);
    dos_fprintf(index, "%3d%1c%1c%-6.6s%-6.6s%-6.6s%-40.40s%3.3s%03d%02d%02d%02d---\n", n, type[0],
                status[0], to, at, callsign, subject, bull_prefix, ptr->tm_yday, ptr->tm_hour,
                ptr->tm_min, ptr->tm_sec);
    dos_fclose(index);
    if (bull_flag == 1) {
        DOSFILE* bids = open_or_crash(kBidsBul, "r+");
        dos_fseek(bids, int32_t(last_bid) * 14);
        dos_fprintf(bids, "%3.3s%03d%02d%02d%02d\n", bull_prefix, ptr->tm_yday, ptr->tm_hour,
                    ptr->tm_min, ptr->tm_sec);
        dos_fclose(bids);
    }
    if (bull_flag == 1)
        std::snprintf(string, sizeof string, "\rБюллетень %d сохранен для %s.\n", n, to);
    else
        std::snprintf(string, sizeof string, "\rСообщение A%d сохранено для %s.\n", n, to);
    if (keyboard == 1) {
        con_puts(string);
    } else {
        sleep_s(2);
        line_tx(string);
    }
    return 0;
}
