// The sysop console: the dialogue's handlers run with keyboard at 1, so
// every reply goes into the mailbox window and every answer is typed.
//
// The console can open in the middle of a remote dialogue, while a caller's
// command, page answer or message line is awaited, and its commands work on
// the same buffers, record fields and slot position. It keeps what the
// interrupted work held and gives it back when it ends with B, so that the
// caller keeps his callsign and an entry in progress writes its own record
// into its own slot.
#include "mailbox/sysop_console.h"

#include <cstring>

#include "common/clock.h"
#include "common/mailbox_config.h"
#include "common/shared.h"
#include "common/texts.h"
#include "line/alphabet.h"
#include "line/port_lines.h"
#include "line/receiver.h"
#include "line/text_transport.h"
#include "mailbox/dialogue.h"
#include "mailbox/entry.h"
#include "mailbox/listing.h"
#include "mailbox/mailbox_screen.h"
#include "mailbox/message_store.h"
#include "mailbox/status_line.h"
#include "platform/pc.h"

ConsoleHooks console_hooks;

namespace {

struct Interrupted {
    char str[sizeof ::str];
    char string[sizeof ::string];
    char callsign[sizeof ::callsign];
    int16_t ii, invalid_flag, bull_flag, pointer2;
    char number[sizeof ::number], type[sizeof ::type], status[sizeof ::status];
    char to[sizeof ::to], at[sizeof ::at], from[sizeof ::from];
    char subject[sizeof ::subject], bid[sizeof ::bid];
    int32_t pointer1;
    int64_t opened;    // when the console opened
    int64_t deadline;  // the interrupted wait's time limit (rx_deadline)
};

#define KEEP(field) std::memcpy(&k.field, &::field, sizeof k.field)
#define GIVE_BACK(field) std::memcpy(&::field, &k.field, sizeof k.field)

void keep(Interrupted& k) {
    k.opened = clock_time();
    k.deadline = rx_deadline;
    KEEP(str), KEEP(string), KEEP(callsign), KEEP(ii), KEEP(invalid_flag), KEEP(bull_flag);
    KEEP(pointer2), KEEP(number), KEEP(type), KEEP(status), KEEP(to), KEEP(at), KEEP(from);
    KEEP(subject), KEEP(bid), KEEP(pointer1);
}

void give_back(const Interrupted& k) {
    GIVE_BACK(str), GIVE_BACK(string), GIVE_BACK(callsign), GIVE_BACK(ii);
    GIVE_BACK(invalid_flag), GIVE_BACK(bull_flag), GIVE_BACK(pointer2), GIVE_BACK(number);
    GIVE_BACK(type), GIVE_BACK(status), GIVE_BACK(to), GIVE_BACK(at), GIVE_BACK(from);
    GIVE_BACK(subject), GIVE_BACK(bid), GIVE_BACK(pointer1);
}

#undef KEEP
#undef GIVE_BACK

void end_console(const Interrupted& interrupted) {
    ust_dtr();
    give_back(interrupted);
    // A caller's line that was awaited gets its time limit back, whatever
    // the console's own commands did with it: the time spent here was not
    // the caller's silence.
    if (interrupted.deadline != 0)
        rx_deadline = interrupted.deadline + clock_time() - interrupted.opened;
    keyboard = 0;
    bbs_scr();
    sleep_s(2);
    statusln();
    con_textcolor(monitor_text);
    con_textbackground(monitor_back);
}

// One command line through the console's tests; true when it was B.
bool dispatch(const Interrupted& interrupted) {
    if (whole("L")) list();
    if (keyboard == 0) std::strcpy(str, "B");
    if (whole("B")) {
        end_console(interrupted);
        return true;
    }
    help_kill_and_list_tests();
    if (whole("QUIT")) {
        leave_dialogue();
        sbros_dtr_rts();
        program_exit(0);
    }
    read_and_send_tests();
    if (whole("V")) version();
    if (whole("TERM")) {
        leave_dialogue();
        if (console_hooks.term) console_hooks.term();
        ust_dtr();
        give_back(interrupted);
        keyboard = 0;
        return true;
    }
    if (str[0] == '?') help();
    if (str[0] == 0) invalid_flag = 1;
    if (whole("LIST FORWARDED") || whole("LIST KILLED") || whole("LIST NO") ||
        whole("LIST PRIVATE") || whole("LIST YES"))
        listmine();
    return false;
}

}  // namespace

int sysop() {
    Interrupted interrupted;
    keep(interrupted);
    keyboard = 1;
    bbs_scr();
    flag_rus = 0;
    statusln();
    con_textcolor(mbx_text);
    con_textbackground(mbx_back);
    std::strcpy(callsign, my_call);
    con_gotoxy(1, 2);
    char greeting[100];
    texts::format(greeting, sizeof greeting, Text::console_greeting, callsign, my_call);
    con_puts(greeting);
    con_puts(tr(Text::console_looking));
    clrstrng();
    str[1] = 'N';
    listmine();

    for (;;) {
        x = con_wherex();
        y = con_wherey();
        get_time();
        con_gotoxy(x, y);
        if (keyboard == 1) con_puts(tr(Text::console_prompt));
        invalid_flag = 0;
        if (keyboard == 1) getkeys();
        upcase_str();
        if (dispatch(interrupted)) return 0;
        if (invalid_flag == 0) invalid();
    }
}
