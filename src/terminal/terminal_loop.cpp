// The terminal loop and key dispatch.
//
// Passing between the console and the terminal never nests deeper: TERM
// in a console that the terminal's Esc opened ends that console and starts
// the terminal mode again from its first step, in the terminal that is
// already running; B in it simply returns to the terminal loop.
//
// Ctrl-F4 clears the receive area, as the help table says; Ctrl-F2 only
// toggles the sound. A field entry stops taking characters at the last
// cell of its field (Enter still ends it).
#include "terminal/terminal_loop.h"

#include <cstring>

#include "common/clock.h"
#include "common/screen_prims.h"
#include "line/port_lines.h"
#include "line/receiver.h"
#include "line/settings.h"
#include "line/text_transport.h"
#include "line/transmitter.h"
#include "logbook/logbook.h"
#include "platform/pc.h"
#include "terminal/terminal_config.h"
#include "terminal/terminal_screen.h"
#include "terminal/transmit_actions.h"

int16_t xx = 18, yy = 1;
int16_t ch_k = 0;
int16_t ch_n = 0;
int16_t flag1 = 0;
TerminalHooks terminal_hooks;

namespace {

bool running = false;
bool restart_requested = false;

struct Field {
    const char* label;
    int16_t label_row, label_col;
    int16_t row, first, last;  // the field's cells
    int16_t blank_count;       // for zabitie
    int16_t read_count;        // for read_word: read_count + 1 characters kept
    char* value;
    bool look_up;  // the callsign is looked up in the logbook
};

void enter_field(const Field& f) {
    write_string(f.label_row, f.label_col, 7, f.label);
    zabitie(f.row, f.first, 0x5B, f.blank_count);
    xx = f.row;
    yy = f.first;
    flag1 = 1;
    for (;;) {
        ch_n = int16_t(key_get());
        if (yy <= f.last) write_char(xx, yy, ch_n, 0x5B);
        if (ch_n == 13 || ch_n == 3) break;
        if (yy <= f.last) ++yy;
    }
    write_string(f.label_row, f.label_col, 0x4E, f.label);
    flag1 = 0;
    char cells[40] = {};
    read_word(f.row, f.first, f.read_count, cells);
    std::memcpy(f.value, cells, size_t(f.read_count + 1));
    f.value[f.read_count + 1] = 0;
    if (f.look_up) locate();
}

void field_entry(int16_t key) {
    switch (key) {
        case 192:
            enter_field({txt8, 0, 3, 0, 9, 25, 16, 6, qso.call_sign, true});
            break;
        case 193:
            enter_field({txt9, 1, 3, 1, 9, 25, 16, 8, qso.name_k, false});
            break;
        case 194:
            enter_field({txt10, 2, 4, 2, 9, 25, 16, 8, qso.qth, false});
            break;
        case 195:
            enter_field({txt11, 0, 60, 0, 65, 79, 14, 3, qso.rst_sent, false});
            break;
        default:
            enter_field({txt12, 1, 56, 1, 65, 73, 8, 6, temper, false});
            break;
    }
}

void start_mode() {
    init_sys();
    nomer_qso();
    zastawka2();
    skorost = 11;
    ton = 1000;
    izm_skor_p();
    if (flag_zw == 1) {
        goto_xy(2, 78);
        out_char(uint8_t(nota));
    }
    cursor_ubrat();
    rus_lat();
    zabitie(2, 31, 0, 14);
    write_string(2, 31, 15, txt4);
}

// One short transmission: the call text on Home, the sign-off on End.
void switch_and_send(void (*text)()) {
    write_video(2, 31, txt3, 15);
    bord_col(3);
    ust_dtr_rts();
    goto_xy(18, 1);
    text();
    sbros_dtr_rts();
    sound_off();
    write_video(2, 31, txt4, 15);
    bord_col(0);
}

}  // namespace

void term_from_console() {
    if (!running) terminal();
    restart_requested = true;
}

void peredacha() {
    switch_and_send(wyzow);
}
void wyhod3() {
    switch_and_send(wyhod);
}

int exec_cmd(int16_t key) {
    get_time();
    switch (key) {
        case 188:
            uwel_skor();
            break;
        case 189:
            umen_skor();
            break;
        case 190:
            rewers_pr();
            break;
        case 191:
            rewers_pered();
            break;
        case 199:
            peredacha();
            break;
        case 201:
            rus_lat();
            break;
        case 207:
            wyhod3();
            break;
        case 209:
            std::strncpy(qso.call_sign, buf_prom, 8);
            qso.call_sign[8] = 0;
            locate();
            break;
        case 213:
            izm_ton1();
            break;
        case 214:
            izm_ton();
            break;
        case 226:
            ct_f5();
            break;
        case 227:
            ct_f6();
            break;
        case 228:
            ct_f7();
            break;
        case 229:
            ct_f8();
            break;
        case 230:
            ct_f9();
            break;
        case 233:
            alt_f2();
            break;
        case 234:
            alt_f3();
            break;
        case 235:
            alt_f4();
            break;
        case 236:
            alt_f5();
            break;
        case 237:
            alt_f6();
            break;
        case 238:
            alt_f7();
            break;
        case 239:
            alt_f8();
            break;
        case 240:
            alt_f9();
            break;
        case 241:
            alt_f10();
            break;
        default:
            break;
    }
    return 0;
}

void perekl() {
    int key = key_get();
    if (key == 0) key = key_get() + 128;
    ch_k = int16_t(key);
    switch (ch_k) {
        case 27:
            if (terminal_hooks.open_console) terminal_hooks.open_console();
            if (restart_requested) {
                restart_requested = false;
                start_mode();
            }
            return;
        case 173:
            err_wind(19, 10, 23, 69);
            if (ch_k == 'Y' || ch_k == 'y') {
                sbros_dtr_rts();
                program_exit(1);
            }
            goto_xy(18, 0);
            return;
        case 192:
        case 193:
        case 194:
        case 195:
        case 196:
            field_entry(ch_k);
            return;
        case 187:
            hlp_wind(11, 4, 10, 1);
            break;
        case 222:
            hlp2_wind(1);
            break;
        case 212:
            hlp3_wind(1);
            break;
        case 232:
            hlp4_wind(1);
            break;
        case 223:
            perek_zw();
            break;
        case 224:
            cls_tx();
            break;
        case 225:
            cls_rx();
            break;
        case 215:
            wlist();
            zastawka2();
            break;
        case 261:
            addqso();
            break;
        case 262:
            zastawka2();
            break;
        default:
            break;
    }
    exec_cmd(ch_k);
    bord_col(0);
}

void terminal() {
    running = true;
    start_mode();
    for (;;) {
        ust_dtr();
        get_time();
        if (key_hit()) perekl();
        if (iport() == 1) priem();
    }
}
