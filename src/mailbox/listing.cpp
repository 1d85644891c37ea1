// The listings of the store. The bulletin listings walk the index down from
// the newest slot as a ring, where slot 1 is followed by slot max_bulls; the
// page listing keeps its index open across the page question, so the walk
// goes on below the last slot read. Owns the row counter pointer2 and the
// index the page listing holds open.
//
// A walk reads at most max_bulls slots: an index that is full and shows
// nothing to this user would otherwise turn for ever. The row writers count
// their rows in pointer2, so every listing knows whether its heading is due
// and whether anything was shown.
#include "mailbox/listing.h"

#include <cstdio>
#include <cstring>

#include "common/mailbox_config.h"
#include "common/shared.h"
#include "common/texts.h"
#include "line/port_lines.h"
#include "line/text_transport.h"
#include "mailbox/dialogue.h"
#include "mailbox/message_store.h"
#include "mailbox/status_line.h"
#include "platform/pc.h"

listing::State listing::state;
void listing::reset() {
    state = State{};
}

namespace {

bool hidden_status() {
    return status[0] == 'K' || status[0] == 'F';
}

bool mine() {
    return std::strcmp(to, callsign) == 0 || std::strcmp(from, callsign) == 0;
}

// Walks the ring from pointer1 until limit rows were written, an empty slot
// was met or max_bulls slots were read.
void walk(int limit) {
    const int bound = max_bulls > 0 ? max_bulls : 1;
    pointer2 = 1;
    for (int slots = 0; pointer2 <= limit && slots < bound; ++slots) {
        pointer1 -= 80;
        if (pointer1 <= 0) pointer1 = int32_t(max_bulls) * 80;
        if (pointer1 <= 0) return;
        read_slot(listing::state.bull_index, int(pointer1 / 80));
        if (type[0] == 0) return;
        if (hidden_status()) continue;
        if (type[0] == 'P')
            priv_ate();
        else
            scrnprnt();
    }
}

// A number of a listing command at str[pos]: blanks skipped, then at most
// 6 characters up to a blank or the end of the line, with an optional sign
// and digits up to the first other character. pos ends after the characters
// taken.
int32_t take_number(int& pos) {
    const int end = int(sizeof str);
    while (pos < end && str[pos] == ' ') ++pos;
    char field[7] = {0};
    for (int n = 0; n < 6 && pos < end && str[pos] != 0 && str[pos] != ' '; ++n)
        field[n] = str[pos++];
    const char* p = field;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
    return negative ? -value : value;
}

void close_bull_index() {
    dos_fclose(listing::state.bull_index);
    listing::state.bull_index = nullptr;
}

}  // namespace

int header() {
    reply(tr(Text::list_header));
    return 0;
}

int scrnprnt() {
    char row[100];
    std::snprintf(row, sizeof row, "\r %s  %s%s  %-6s  %-6s  %-6s    %s\n", number, type, status,
                  to, at, from, subject);
    reply(row);
    ++pointer2;
    return 0;
}

int msgprint() {
    char name[5] = "A";
    int n = 1;
    for (int i = 0; i < 3 && number[i]; ++i)
        if (number[i] != ' ') name[n++] = number[i];
    name[n] = 0;
    char row[100];
    std::snprintf(row, sizeof row, "\r%4s  %s%s  %-6s  %-6s  %-6s    %s\n", name, type, status, to,
                  at, from, subject);
    reply(row);
    ++pointer2;
    return 0;
}

int priv_ate() {
    if (mine() || keyboard == 1) scrnprnt();
    return 0;
}

int none() {
    reply(tr(Text::no_new_mail));
    return 0;
}

int list10() {
    header();
    walk(10);
    return 0;
}

int list() {
    last_bull = read_counter(kLastBul);
    listing::state.bull_index = open_or_crash(kBullHdr, "r");
    pointer1 = (int32_t(last_bull) + 1) * 80;
    clrstrng();
    list10();
    for (;;) {
        reply(tr(keyboard == 1 ? Text::more_prompt_typed : Text::more_prompt));
        if (keyboard == 1) {
            getkeys();
        } else if (!receive_command()) {
            close_bull_index();
            time_is_up();
            return 0;
        }
        upcase_str();
        if (!get_dcd() && keyboard == 0) {
            close_bull_index();
            disscnt();
            return 0;
        }
        if (std::strcmp(str, "Y") != 0 && std::strcmp(str, "L") != 0) break;
        list10();
    }
    close_bull_index();
    if (std::strcmp(str, "N") == 0) invalid_flag = 1;
    return 0;
}

int listlast() {
    invalid_flag = 1;
    c_string();
    last_bull = read_counter(kLastBul);
    int pos = 2;
    int32_t count = take_number(pos);
    if (count > 50) count = 50;
    if (count == 0) return 0;
    listing::state.bull_index = open_or_crash(kBullHdr, "r");
    pointer1 = (int32_t(last_bull) + 1) * 80;
    clrstrng();
    header();
    walk(int(count));
    close_bull_index();
    return 0;
}

int listbtwn() {
    invalid_flag = 1;
    int pos = 1;
    const int32_t first = take_number(pos);
    int32_t second = take_number(pos);
    // A number below 1 counts as 0: a first one gives nothing, a second one
    // stands for the newest bulletin. The range never reaches before the
    // start of the index.
    if (second < 0) second = 0;
    if (second == 0) second = last_bull;
    int32_t start = first < second ? first : second;
    int32_t finish = first < second ? second : first;
    if (start > max_bulls) start = max_bulls;
    if (finish > max_bulls) finish = max_bulls;
    if (start < 1) return 0;
    DOSFILE* index = open_or_crash(kBullHdr, "r");
    pointer2 = 1;
    for (int32_t n = start; n <= finish; ++n) {
        read_slot(index, int(n));
        if (type[0] == 0) break;
        if (hidden_status() || (type[0] == 'P' && keyboard != 1)) continue;
        if (pointer2 == 1) header();
        scrnprnt();
    }
    if (pointer2 == 1) none();
    dos_fclose(index);
    return 0;
}

int listmine() {
    invalid_flag = 1;
    c_string();
    DOSFILE* index = open_or_crash(kMailHdr, "r");
    const bool console = keyboard == 1;
    pointer2 = 1;
    for (int n = 0; n <= max_msgs; ++n) {
        read_slot(index, n);
        // An empty slot is nobody's, also while nobody is being served.
        if (type[0] == 0) continue;
        const bool addressed = std::strcmp(to, callsign) == 0;
        const bool selected =
            (addressed && str[1] == 'M' && !hidden_status()) ||
            (addressed && str[1] == 'N' && status[0] == 'N') ||
            (str[0] == 'M' && !hidden_status() && mine()) ||
            (console && std::strcmp(str, "LIST PRIVATE") == 0 && type[0] == 'P') ||
            (console && std::strcmp(str, "LIST NO") == 0 && status[0] == 'N') ||
            (console && std::strcmp(str, "LIST YES") == 0 && status[0] == 'Y') ||
            (console && std::strcmp(str, "LIST FORWARDED") == 0 && status[0] == 'F') ||
            (console && std::strcmp(str, "LIST KILLED") == 0 && status[0] == 'K');
        if (!selected) continue;
        if (pointer2 == 1) header();
        msgprint();
    }
    if (pointer2 == 1) none();
    dos_fclose(index);
    return 0;
}
