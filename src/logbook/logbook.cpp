// The station logbook: numbering the next contact, entering one, listing
// the log and finding the last contact with a callsign. The log is opened
// and closed within each operation. A record must never hold CR or Ctrl-Z,
// which the text translation would drop or take for the end of the file:
// the numbering skips 13 and 26 and stays below 250, and the bytes behind
// each field's text are zeros.
#include "logbook/logbook.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "common/screen_areas.h"
#include "common/screen_prims.h"
#include "common/texts.h"
#include "line/text_transport.h"
#include "platform/pc.h"
#include "platform/rig.h"

static_assert(std::endian::native == std::endian::little,
              "the record's number is stored low byte first");
static_assert(offsetof(CD, diap) == 9 && offsetof(CD, date) == 14 && offsetof(CD, tim) == 26 &&
                  offsetof(CD, rs1) == 34 && offsetof(CD, rs2) == 39 &&
                  offsetof(CD, namkor) == 44 && offsetof(CD, qth) == 54 &&
                  offsetof(CD, mod) == 67 && offsetof(CD, category) == 73 &&
                  offsetof(CD, infor) == 90 && offsetof(CD, number) == 155,
              "the record's fields lie where the log file has them");

logbook::State logbook::state;
void logbook::reset() {
    state = State{};
}

namespace {

const char* const kLogName = "qso_log.dat";
constexpr uint16_t kFullLog = 250;
constexpr int kEsc = 27;

uint16_t next_number(uint16_t n) {
    return uint16_t(n == 12 || n == 25 ? n + 2 : n + 1);
}

DOSFILE* open_for_reading() {
    DOSFILE* f = dos_fopen(kLogName, "r");
    if (f == nullptr) {
        char line[80];
        texts::format(line, sizeof line, Text::cannot_open_file, kLogName);
        out_string(line);
        program_exit(0);
    }
    return f;
}

DOSFILE* open_for_appending() {
    DOSFILE* f = dos_fopen(kLogName, "a");
    if (f == nullptr) {
        char line[80];
        texts::format(line, sizeof line, Text::log_cannot_append, kLogName);
        out_string(line);
        program_exit(0);
    }
    return f;
}

// A damaged log may hold fields without terminators; their last bytes are
// zero in every record this program writes.
void terminate_fields() {
    disc.name[sizeof disc.name - 1] = 0;
    disc.diap[sizeof disc.diap - 1] = 0;
    disc.date[sizeof disc.date - 1] = 0;
    disc.tim[sizeof disc.tim - 1] = 0;
    disc.rs1[sizeof disc.rs1 - 1] = 0;
    disc.rs2[sizeof disc.rs2 - 1] = 0;
    disc.namkor[sizeof disc.namkor - 1] = 0;
    disc.qth[sizeof disc.qth - 1] = 0;
    disc.mod[sizeof disc.mod - 1] = 0;
    disc.category[sizeof disc.category - 1] = 0;
    disc.infor[sizeof disc.infor - 1] = 0;
}

bool read_record(DOSFILE* f) {
    return next_qso(f) == 1;
}

// One key without echo; an extended key is read whole and gives 0.
int read_key() {
    const int ch = key_get();
    if (ch == 0) key_get();
    return ch;
}

// Copies at most size - 1 characters into a zeroed field.
void copy_cut(char* field, size_t size, const char* text) {
    std::memcpy(field, text, strnlen(text, size - 1));
}

// An offered answer is shown in brackets before the colon, and an empty
// answer takes it.
void ask(Text question, char* field, size_t size, const char* offered = "") {
    char answer[100];
    if (offered[0])
        out_printf("%s [%s]: ", tr(question), offered);
    else
        out_printf("%s: ", tr(question));
    line_get(answer, sizeof answer);
    copy_cut(field, size, answer[0] ? answer : offered);
}

char lower_latin(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// getxy counts from 1 and goto_xy from 0: the cursor comes back one row
// lower and one column further right than it was.
void put_cursor_back() {
    goto_xy(int16_t(xx1), int16_t(yy1));
}

void show_call_field() {
    zabitie(0, 9, 0x5B, 16);
    goto_xy(0, 9);
    out_printf("%s  ", qso.call_sign);
}

}  // namespace

int next_qso(DOSFILE* f) {
    auto* bytes = reinterpret_cast<unsigned char*>(&disc);
    for (size_t i = 0; i < sizeof disc; ++i) {
        const int ch = dos_fgetc(f);
        if (ch < 0) return i == 0 ? 0 : -1;
        bytes[i] = static_cast<unsigned char>(ch);
    }
    terminate_fields();
    return 1;
}

// The count starts afresh at every start of the terminal: an empty log,
// a new one put in place of a full one included, begins with contact 1.
void nomer_qso() {
    DOSFILE* f = open_for_reading();
    nomer = 0;
    while (read_record(f)) nomer = uint16_t(disc.number);
    nomer = next_number(nomer);
    dos_fclose(f);
}

void addqso() {
    if (nomer >= kFullLog) {
        out_string(tr(Text::log_full));
        char answer[100];
        line_get(answer, sizeof answer);
        return;
    }
    DOSFILE* f = open_for_appending();

    std::memset(&disc, 0, sizeof disc);
    copy_cut(disc.name, sizeof disc.name, qso.call_sign);
    copy_cut(disc.rs1, sizeof disc.rs1, qso.rst_sent);
    copy_cut(disc.namkor, sizeof disc.namkor, qso.name_k);
    copy_cut(disc.qth, sizeof disc.qth, qso.qth);
    // A blank and the clock's time, a blank and its date, and the blank
    // before "RTTY" with two of its letters.
    read_word(1, 26, 5, disc.tim);
    disc.tim[6] = 0;
    read_word(1, 44, 10, disc.date);
    disc.date[11] = 0;
    read_word(0, 38, 2, disc.mod);
    disc.mod[3] = 0;

    promt(tr(Text::log_reminder), 19, 10, 23, 69);
    goto_xy(19, 5);
    out_string(tr(Text::log_are_you_sure));
    out_string(tr(Text::log_enter_or_esc));
    if (read_key() == kEsc) {
        cls_tx();
        dos_fclose(f);
        return;
    }

    cls_tx();
    goto_xy(18, 0);
    // The rig's band is offered, so that Enter alone gives it.
    char band[sizeof disc.diap] = {};
    if (const platform::Rig* rig = platform::rig())
        platform::band_of(rig->frequency_hz(), band, sizeof band);
    ask(Text::log_ask_band, disc.diap, sizeof disc.diap, band);
    ask(Text::log_ask_rst, disc.rs2, sizeof disc.rs2);
    ask(Text::log_ask_award, disc.category, sizeof disc.category);
    ask(Text::log_ask_remarks, disc.infor, sizeof disc.infor);

    disc.number = int16_t(nomer);
    nomer = next_number(nomer);
    dos_fwrite(&disc, sizeof disc, 1, f);
    dos_fclose(f);
    cls_tx();
}

void wlist() {
    DOSFILE* f = open_for_reading();
    cls(0x1E);
    goto_xy(0, 0);
    out_string(tr(Text::log_header));
    out_string("  ==========================================================================\n");
    // The first screenful ends with contact 23, whatever the count of lines.
    while (read_record(f)) {
        if (disc.number >= 24 && read_key() == kEsc) break;
        out_printf("%4d |%4s|%12s|%6s|%9s |%15s|%4s|%15s|\n", disc.number, disc.diap, disc.date,
                   disc.tim, disc.name, disc.qth, disc.mod, disc.category);
    }
    out_string(tr(Text::log_press_enter));
    read_key();
    dos_fclose(f);
}

void locate() {
    DOSFILE* f = open_for_reading();
    char wanted[sizeof qso.call_sign];
    size_t n = 0;
    for (; n < sizeof wanted - 1 && qso.call_sign[n]; ++n)
        wanted[n] = lower_latin(qso.call_sign[n]);
    wanted[n] = 0;

    bool found = false;
    while (read_record(f)) {
        size_t i = 0;
        while (i < n && lower_latin(disc.name[i]) == wanted[i]) ++i;
        if (i < n) continue;
        found = true;
        // Every match draws over the last, so the latest contact stays shown.
        getxy();
        zabitie(17, 1, 0x5B, 78);
        goto_xy(17, 1);
        char line[160];
        texts::format(line, sizeof line, Text::last_contact, buf_prom, disc.number, disc.date,
                      disc.tim, disc.name, disc.rs1, disc.rs2);
        out_string(line);
        show_call_field();
        zabitie(1, 9, 0x5B, 16);
        goto_xy(1, 9);
        out_string(disc.namkor);
        zabitie(2, 9, 0x5B, 16);
        goto_xy(2, 9);
        out_string(disc.qth);
        put_cursor_back();
    }
    dos_fclose(f);

    if (!found) {
        getxy();
        show_call_field();
        zabitie(1, 9, 0x5B, 16);
        zabitie(2, 9, 0x5B, 16);
        zabitie(17, 1, 0x5B, 78);
        goto_xy(17, 1);
        char line[160];
        texts::format(line, sizeof line, Text::no_contact, buf_prom);
        out_string(line);
        put_cursor_back();
    }
}
