// Message entry. The number is taken, and its slot marked killed, before
// the text is taken, so that a slot being entered is nobody's to read.
//
// What an entry writes goes to disk in the order that keeps the store whole
// whatever moment the power goes: the text under a name no reader looks
// at, on disk, then under its own name; the BID of a bulletin; the index
// record, whose status letter is written last and alone, so that the
// record turns from killed to readable in one byte; and only then the
// counters. A failed write undoes what was done, and the user is told that
// the message was not saved. Until its counters are written an entry's
// numbers are held in the entry's state, so that a console opened in the
// middle numbers its own message after them.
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
// the time limit, so an unattended mailbox does not wait for ever. A caller
// who has gone in the middle and is followed by another station calling
// this mailbox: the entry ends there, unsaved, with no farewell over the
// new call, and the dialogue hands over to the new caller, so that his
// call and commands never become the text of the old caller's message. The
// same holds for the caller himself when, after his signal was lost, he
// calls this mailbox again: he has lost the dialogue and starts a new one,
// whose commands are not this message's text. While his signal stays, a
// call in his text is only text (a message may quote one).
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
#include "common/texts.h"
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
constexpr size_t kCallChars = 6;  // the record's to, at and from fields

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
// False when the caller has not completed it within the time limit, or
// when another station has called meanwhile (the dialogue hands over).
bool receive_text() {
    wait();
    ii = 0;
    c_string();
    rx_deadline = entry::state.time1 + time_out + 1;
    while (fl_etap0 != 1) {
        if (!get_dcd()) entry::state.signal_lost = 1;
        as_rcve3();
        // A caller who has gone may be followed by another station calling:
        // its call is not the text, and the dialogue is handed over to it.
        if (another_caller(entry::state.signal_lost == 1)) {
            rx_deadline = 0;
            return false;
        }
        if (fl_etap0 != 1 && timed_out()) {
            rx_deadline = 0;
            time_is_up();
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
    reply(tr(keyboard == 1 ? Text::subject_prompt_typed : Text::subject_prompt));
    clrstrng();
    fl_etap0 = 0;
    entry::state.time1 = clock_time();
    std::memset(subject, 0, sizeof subject);
    if (keyboard == 1) {
        getkeys();
        for (int i = 0; i < 40 && str[i]; ++i) subject[i] = str[i] == 0x1A ? ' ' : str[i];
    } else {
        entry::state.signal_lost = 0;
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

// A reply at the end of an entry: written at the console, transmitted to a
// caller after a pause of 2 seconds.
void tell(const char* text) {
    if (keyboard == 1) {
        con_puts(text);
    } else {
        sleep_s(2);
        line_tx(text);
    }
}

void tell_not_saved(bool bulletin) {
    char text[100];
    texts::format(text, sizeof text, bulletin ? Text::bull_not_saved : Text::msg_not_saved, to);
    tell(text);
}

// Closes f; whether everything written to it is on disk.
bool close_on_disk(DOSFILE* f) {
    const bool ok = on_disk(f);
    return dos_fclose(f) == 0 && ok;
}

// Takes the text line by line into the open file text up to its end line;
// false when the caller has gone or fallen silent (the farewell is sent).
bool take_text(DOSFILE* text) {
    for (;;) {
        fl_etap0 = 0;
        entry::state.time1 = clock_time();
        char line[100];
        if (keyboard == 1) {
            getkeys();
            std::snprintf(line, sizeof line, "%s", str);
        } else {
            if (!receive_text()) return false;
            take_received(line, 98);
        }
        if (!get_dcd() && keyboard == 0) {
            disscnt();
            return false;
        }
        if ((line[1] == 'E' || line[1] == 'e') && (line[2] == 'X' || line[2] == 'x')) return true;
        if (char* end = std::strchr(line, 0x1A)) {
            *end = 0;
            if (line[0]) dos_fprintf(text, "%s\n", line);
            return true;
        }
        dos_fprintf(text, "%s\n", line);
    }
}

bool write_bid(int16_t bid_n) {
    DOSFILE* bids = open_or_crash(kBidsBul, "r+");
    dos_fseek(bids, int32_t(bid_n) * 14);
    dos_fprintf(bids, "%3.3s%03d%02d%02d%02d\n", bull_prefix, ptr->tm_yday, ptr->tm_hour,
                ptr->tm_min, ptr->tm_sec);
    return close_on_disk(bids);
}

// The whole record of message n at pointer1, killed, then its status
// letter: the record is readable only once all of it is on disk.
bool write_record(DOSFILE* index, int16_t n) {
    dos_fseek(index, pointer1);
    dos_fprintf(index, "%3d%1c%1c%-6.6s%-6.6s%-6.6s%-40.40s%3.3s%03d%02d%02d%02d---\n", n, type[0],
                'K', to, at, callsign, subject, bull_prefix, ptr->tm_yday, ptr->tm_hour,
                ptr->tm_min, ptr->tm_sec);
    return on_disk(index) && set_status(index, status[0]);
}

// Moves counter file name on to value, keeping what it held in *old, unless
// an entry made meanwhile (at a console opened during this one) has already
// moved it past value.
bool advance(const char* name, int16_t value, int16_t* old) {
    *old = read_counter(name);
    return *old == number_after(name, value) || write_counter(name, value);
}

// Takes the text of message n and stores it, or tells why not.
void take_and_store(bool bulletin, int16_t n, int16_t bid_n) {
    const char* index_name = bulletin ? kBullHdr : kMailHdr;
    DOSFILE* index = open_or_crash(index_name, "r+");
    const bool marked = mark_slot(index, n);
    dos_fclose(index);
    if (!marked) {
        tell_not_saved(bulletin);
        return;
    }

    reply(tr(keyboard == 1 ? Text::text_prompt_typed : Text::text_prompt));
    char temp[32], path[32];
    body_temp_name(bulletin, n, temp, sizeof temp);
    body_name(bulletin, n, path, sizeof path);
    DOSFILE* text = dos_fopen(temp, "w");
    if (!text) {
        tell_not_saved(bulletin);
        return;
    }
    entry::state.t = clock_time();
    clock_local(entry::state.t, ptr);
    // The routing line is part of the stored file, as other stations'
    // messages carry it: it stays as it is in every language.
    dos_fprintf(text, "\rR:%04d-%02d-%02d/%02d:%02dMSK от:%s %s N:%d VERNIBOX v%s\n",
                ptr->tm_year + 1900, ptr->tm_mon + 1, ptr->tm_mday, ptr->tm_hour, ptr->tm_min,
                bbs_call, my_qth, n, VERSION);
    dos_fputs("\n", text);
    // A console opened during the text may enter a message of its own and
    // take a clock reading of its own; the record and the BID keep this one.
    const struct tm when = *ptr;
    const bool complete = take_text(text);
    *ptr = when;
    if (!complete) {
        dos_fclose(text);
        dos_remove(temp);
        return;
    }
    dos_fprintf(text, "%s @ %s\n", callsign, bbs_call);
    if (!bulletin)
        type[0] = 'P';
    else if (type[0] == 0)
        type[0] = 'B';

    bool stored =
        close_on_disk(text) && (!bulletin || write_bid(bid_n)) && dos_rename(temp, path) == 0;
    if (!stored) {
        dos_remove(temp);
        tell_not_saved(bulletin);
        return;
    }
    index = open_or_crash(index_name, "r+");
    const bool recorded = write_record(index, n);
    const char* counter = bulletin ? kLastBul : kLastMsg;
    int16_t old = -1, old_bid = -1;
    stored =
        recorded && advance(counter, n, &old) && (!bulletin || advance(kLastBid, bid_n, &old_bid));
    if (!stored) {
        // Undone: the record killed again, since its letter may have reached
        // the file although the write failed, and the counters put back.
        // Whether the message can be read afterwards is what the user hears.
        char whom[sizeof to];
        std::memcpy(whom, to, sizeof whom);
        set_status(index, 'K');
        read_slot(index, n);
        stored = (type[0] == 'P' || type[0] == 'B') && status[0] != 'K';
        std::memcpy(to, whom, sizeof whom);
        if (!stored && old >= 0) write_counter(counter, old);
        if (!stored && old_bid >= 0) write_counter(kLastBid, old_bid);
    }
    dos_fclose(index);
    if (!stored) {
        dos_remove(path);
        tell_not_saved(bulletin);
        return;
    }
    if (bulletin)
        texts::format(string, sizeof string, Text::bull_saved, n, to);
    else
        texts::format(string, sizeof string, Text::msg_saved, n, to);
    tell(string);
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
        reply(tr(Text::call_too_long));
        return 0;
    }
    if (!parse_command()) {
        reply(tr(Text::address_too_long));
        return 0;
    }
    if (!take_subject()) return 0;

    const bool bulletin = bull_flag == 1;
    if (!bulletin && std::strcmp(to, bbs_call) == 0) std::strcpy(to, my_call);
    int16_t& taken = bulletin ? entry::state.taken_bull : entry::state.taken_msg;
    const int16_t outer = taken, outer_bid = entry::state.taken_bid;
    const char* counter = bulletin ? kLastBul : kLastMsg;
    const int16_t n = number_after(counter, outer != 0 ? outer : read_counter(counter));
    taken = n;
    if (bulletin)
        entry::state.taken_bid =
            number_after(kLastBid, outer_bid != 0 ? outer_bid : read_counter(kLastBid));
    const int16_t bid_n = entry::state.taken_bid;
    status[0] = bulletin ? '$' : 'N';
    status[1] = 0;
    pointer1 = int32_t(n) * 80;
    take_and_store(bulletin, n, bid_n);
    taken = outer;
    entry::state.taken_bid = outer_bid;
    return 0;
}
