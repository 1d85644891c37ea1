// The remote dialogue and the keyboard line input. The command tests are a
// chain of separate checks on the same buffer: a handler may leave another
// line in str (the bulletin listing leaves its page answer there), and the
// tests after it see that line.
//
// The connection log keeps the caller's callsign from the start of the
// dialogue: the farewell clears callsign before the DISCONNECTED line is
// composed, and a log line without the station it speaks of is useless.
//
// An unattended mailbox must not wait for ever for a caller who has gone:
// a dialogue in which no command line has come for time_out seconds, with
// or without a signal, ends as B ends it, with the farewell only while a
// signal is there to hear it. The limit counts from the last command line,
// renewed when its handler is done (its own sending is not the caller's
// silence), and not from a handler that has already said the farewell.
// Time in the sysop console does not count: the operator may open it
// during a quiet dialogue as while waiting, and the dialogue goes on when
// it is closed. Another station calling this mailbox while a command line
// is awaited ends the dialogue as B does (the signal is the new caller's,
// so no farewell goes over it), and the new caller is served as himself.
// At its end the recognisers are emptied, so that nothing heard in the
// dialogue can make a later call.
#include "mailbox/dialogue.h"

#include <cstdio>
#include <cstring>

#include "common/clock.h"
#include "common/mailbox_config.h"
#include "common/shared.h"
#include "common/texts.h"
#include "line/alphabet.h"
#include "line/port_lines.h"
#include "line/receiver.h"
#include "line/text_transport.h"
#include "mailbox/deletion.h"
#include "mailbox/entry.h"
#include "mailbox/listing.h"
#include "mailbox/mailbox_screen.h"
#include "mailbox/reading.h"
#include "mailbox/status_line.h"
#include "mailbox/sysop_console.h"
#include "platform/pc.h"

dialogue::State dialogue::state;
void dialogue::reset() {
    state = State{};
}

namespace {

void set_colours(int16_t text, int16_t back) {
    con_textcolor(text);
    con_textbackground(back);
}

// Appends a composed log line; the date-time text's own line end, and any
// other within the first 51 characters, becomes a blank. A line that cannot
// be written is reported in the mailbox window, for the operator.
void write_log(char* line) {
    for (int i = 0; i < 51 && line[i]; ++i)
        if (line[i] == '\n') line[i] = ' ';
    DOSFILE* f = dos_fopen(kConnectionLog, "a");
    const bool written = f && dos_fputs(line, f) >= 0 && !dos_ferror(f);
    if ((f && dos_fclose(f) != 0) || !written) con_puts(tr(Text::log_not_written));
}

// Sends a text file of the store whole, as diskread does; false when it is
// missing.
bool send_file(const char* name) {
    DOSFILE* f = dos_fopen(name, "r");
    if (!f) return false;
    fp1 = f;
    diskread(0);
    return true;
}

// The end of the dialogue, test 2 of the command table.
void end_dialogue() {
    disscnt();
    callsign[0] = 0;
    if (log_flag) logoff();
    clear_recognisers();
    rx_deadline = 0;
    bbs_scr();
    statusln();
    set_colours(monitor_text, monitor_back);
}

// The end at the time limit.
void time_up() {
    time_is_up();
    end_dialogue();
}

// The time limit from now on.
int64_t limit_from_now() {
    return clock_time() + time_out + 1;
}

// The console opened during a quiet dialogue; its time is not the caller's.
void quiet_console() {
    const int64_t opened = clock_time();
    sysop();
    dialogue::state.deadline += clock_time() - opened;
}

enum class Heard { command, nothing, time_up, new_call };

// Waits for the caller's command line by the command protocol, up to the
// time limit, watching for another station's call; with no signal a key
// opens the console.
Heard await_command() {
    std::memset(buf_str, 0, sizeof buf_str);
    clrstrng();
    fl_etap2 = 0;
    if (!get_dcd()) {
        if (key_hit()) quiet_console();
        return Heard::nothing;
    }
    forget_watched_call();
    rx_deadline = dialogue::state.deadline;
    Heard heard = Heard::command;
    while (fl_etap2 != 1) {
        as_rcve3();
        if (another_caller(false)) {
            dialogue::state.new_call = 0;
            heard = Heard::new_call;
            break;
        }
        if (fl_etap2 != 1 && clock_time() >= rx_deadline) {
            heard = Heard::time_up;
            break;
        }
    }
    // A console opened meanwhile has moved the limit on.
    dialogue::state.deadline = rx_deadline;
    rx_deadline = 0;
    return heard;
}

// Another station called: the dialogue ends as B ends it, but without the
// farewell, which would go over the new caller's call to a station that is
// no longer on the air. The new call is left in buf_prom and buf_kor as the
// connect recogniser leaves one.
void hand_over() {
    char called[sizeof buf_prom], calling[sizeof buf_kor];
    std::memcpy(called, text_transport::state.w_called, sizeof called);
    std::memcpy(calling, text_transport::state.w_caller, sizeof calling);
    conn_flag = 0;
    end_dialogue();
    std::memcpy(buf_prom, called, sizeof buf_prom);
    std::memcpy(buf_kor, calling, sizeof buf_kor);
}

// One command line through the dialogue's tests; true when it was B.
bool dispatch() {
    if (whole("L")) list();
    if (whole("B")) {
        end_dialogue();
        return true;
    }
    help_kill_and_list_tests();
    read_and_send_tests();
    if (whole("V")) version();
    if (str[0] == '?') help();
    return false;
}

}  // namespace

bool whole(const char* command) {
    return std::strcmp(str, command) == 0;
}

bool with_argument(char letter) {
    return str[0] == letter && str[1] == ' ' && str[2] != 0;
}

void help_kill_and_list_tests() {
    if (whole("HELP")) str[1] = 0;
    if (whole("H")) help();
    if (whole("I")) info();
    if (with_argument('K')) kill();
    if (whole("KM")) killmine();
    if (with_argument('L')) listbtwn();
    if (whole("LM")) listmine();
    if (whole("LN")) listmine();
    if (str[0] == 'L' && str[1] == 'L') listlast();
    if (whole("M")) listmine();
}

void read_and_send_tests() {
    if (with_argument('R')) readmail();
    if (with_argument('V')) readmail();
    if (whole("RM") || whole("VM") || whole("RN") || whole("VN")) readmine();
    if (with_argument('S')) send();
    if (str[0] == 'S' && str[1] == 'B' && str[2] == ' ') send();
    if (str[0] == 'S' && str[1] == 'P' && str[2] == ' ') send();
}

void upcase_str() {
    for (char* p = str; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
}

void reply(const char* text) {
    if (keyboard == 1)
        con_puts(text);
    else
        line_tx(text);
}

void notify(const char* text) {
    if (keyboard == 1) con_puts(text);
    if (get_dcd()) line_tx(text);
}

void time_is_up() {
    if (!get_dcd()) {
        conn_flag = 0;
        return;
    }
    if (conn_flag == 1) line_tx(tr(Text::time_up));
    disscnt();
}

bool another_caller(bool anew) {
    if (fl_call != 1) return false;
    fl_call = 0;
    const text_transport::State& t = text_transport::state;
    if (std::strcmp(t.w_called, my_call) != 0 || t.w_caller[0] == 0 ||
        (!anew && std::strcmp(t.w_caller, callsign) == 0))
        return false;
    dialogue::state.new_call = 1;
    return true;
}

bool receive_command() {
    std::memset(buf_str, 0, sizeof buf_str);
    clrstrng();
    fl_etap2 = 0;
    if (!get_dcd()) return true;
    rx_deadline = limit_from_now();
    while (fl_etap2 != 1) {
        as_rcve3();
        if (fl_etap2 != 1 && clock_time() >= rx_deadline) {
            rx_deadline = 0;
            return false;
        }
    }
    rx_deadline = 0;
    return true;
}

int clrstrng() {
    std::memset(str, 0, sizeof str);
    return 0;
}

void leave_dialogue() {
    if (conn_flag == 0) return;
    conn_flag = 0;
    bbs_flag = 0;
    fl_etap1 = 0;
    if (log_flag) logoff();
    clear_recognisers();
    rx_deadline = 0;
}

int disscnt() {
    if (conn_flag == 0) return 0;
    conn_flag = 0;
    bbs_flag = 0;
    fl_etap1 = 0;
    sleep_s(1);
    line_tx(tr(Text::farewell));
    clrstrng();
    return 0;
}

int welcome() {
    send_file("FILES\\priwet.txt");
    return 0;
}

int help() {
    invalid_flag = 1;
    if (!send_file("HELP\\help.hlp")) notify(tr(Text::no_help));
    return 0;
}

int info() {
    invalid_flag = 1;
    if (!send_file("HELP\\info.hlp")) notify(tr(Text::no_info));
    return 0;
}

int version() {
    invalid_flag = 1;
    std::snprintf(string, sizeof string, "\rVERNIBOX v%s\n", VERSION);
    reply(string);
    return 0;
}

int invalid() {
    reply(tr(Text::unknown_command));
    reply(str);
    reply(tr(Text::see_help));
    return 0;
}

int get_key() {
    if (!key_hit()) return 0;
    int c = bios_key() & 0xFF;
    const bool kept = c == 3 || c == 8 || c == 13 || c == 26 || c == 27 || c >= 32;
    if (!kept) return 0;
    if (c == 13) c = 10;
    con_putch(uint8_t(c));
    return c;
}

int getkeys() {
    set_colours(sysop_text, sysop_back);
    clrstrng();
    const int64_t start = clock_time();
    int i = 0;
    while (i <= 78) {
        const int k = get_key();
        if (clock_diff(clock_time(), start) > time_out) {
            con_puts(tr(Text::typing_timed_out));
            clrstrng();
            keyboard = 0;
            return 0;
        }
        if (k == 0) continue;
        if (k == 10) break;
        str[i] = char(k);
        if (k == 8) {
            if (i > 0) --i;
        } else {
            ++i;
        }
    }
    str[i] = 0;
    set_colours(mbx_text, mbx_back);
    return 0;
}

int logon() {
    std::snprintf(dialogue::state.logged_call, sizeof dialogue::state.logged_call, "%s", callsign);
    char line[160];
    texts::format(line, sizeof line, Text::log_connected, clock_ctime(clock_time()),
                  dialogue::state.logged_call, comm_port + 1);
    write_log(line);
    return 0;
}

int logoff() {
    char line[160];
    texts::format(line, sizeof line, Text::log_disconnected, clock_ctime(clock_time()),
                  dialogue::state.logged_call, comm_port + 1);
    write_log(line);
    return 0;
}

int caller() {
    set_colours(mbx_text, mbx_back);
    conn_flag = 1;
    flag_rus = 0;
    if (log_flag) logon();
    bbs_flag = 0;
    statusln();
    keyboard = 0;
    set_colours(mbx_text, mbx_back);
    sleep_s(4);
    texts::format(string, sizeof string, Text::greeting, callsign, my_call);
    line_tx(string);
    welcome();
    clrstrng();
    str[1] = 'N';
    listmine();

    dialogue::state.deadline = limit_from_now();
    for (;;) {
        x = con_wherex();
        y = con_wherey();
        get_time();
        con_gotoxy(x, y);
        if (clock_time() >= dialogue::state.deadline) {
            time_up();
            return 0;
        }
        fl_etap2 = 0;
        if (get_dcd()) {
            sleep_s(2);
            // The prompt is the same in every language: callers' programs
            // may wait for it.
            line_tx("BBS:...\n");
        }
        invalid_flag = 0;
        const Heard heard = await_command();
        if (heard == Heard::time_up) {
            time_up();
            return 0;
        }
        if (heard == Heard::new_call) {
            hand_over();
            return 1;
        }
        if (heard == Heard::command) dialogue::state.deadline = limit_from_now();
        sleep_s(3);
        std::strcpy(str, buf_str);
        upcase_str();
        if (dispatch()) return 0;
        if (dialogue::state.new_call == 1) {
            dialogue::state.new_call = 0;
            hand_over();
            return 1;
        }
        if (str[0] == 0) invalid_flag = 1;
        if (invalid_flag == 0) invalid();
        if (heard == Heard::command && conn_flag == 1) dialogue::state.deadline = limit_from_now();
    }
}
