// The terminal loop and key dispatch: one table gives every key its
// action and says whether perekl runs it alone, before exec_cmd, or lets
// exec_cmd run it after the clock. Owns the state of terminal_loop.h.
//
// Passing between the console and the terminal never nests deeper: TERM
// in a console that the terminal's Esc opened ends that console and starts
// the terminal mode again from its first step, in the terminal that is
// already running; B in it returns to the terminal loop, whose screen
// comes back as it was.
//
// Ctrl-F4 clears the receive area, as the help table says; Ctrl-F2 only
// toggles the sound. A field entry stops taking characters at the last
// cell of its field (Enter still ends it), and takes no control character
// or extended key.
#include "terminal/terminal_loop.h"

#include <cstring>

#include "common/clock.h"
#include "common/screen_prims.h"
#include "common/texts.h"
#include "line/alphabet.h"
#include "line/port_lines.h"
#include "line/receiver.h"
#include "line/settings.h"
#include "line/text_transport.h"
#include "line/transmitter.h"
#include "logbook/logbook.h"
#include "platform/pc.h"
#include "terminal/terminal_config.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_screen.h"
#include "terminal/transmit_actions.h"

terminal_loop::State terminal_loop::state;
void terminal_loop::reset() {
    state = State{};
}
TerminalHooks terminal_hooks;

namespace {

using terminal_loop::state;

struct Field {
    Text label;
    int16_t label_row, label_col;
    int16_t row, first, last;  // the field's cells
    int16_t blank_count;       // for zabitie
    int16_t read_count;        // for read_word: read_count + 1 characters kept
    char* value;
    bool look_up;  // the callsign is looked up in the logbook
};

// Control characters other than the two that end the entry are refused:
// CR and Ctrl-Z in a log record would hide every later record.
bool refused_in_field(int16_t ch) {
    return (ch < 0x20 && ch != kKeyEnter && ch != kKeyCtrlC) || ch == 0x7F;
}

void enter_field(const Field& f) {
    write_string(f.label_row, f.label_col, 7, tr(f.label));
    zabitie(f.row, f.first, 0x5B, f.blank_count);
    xx = f.row;
    yy = f.first;
    flag1 = 1;
    for (;;) {
        ch_n = int16_t(key_get());
        if (ch_n == 0) {
            key_get();  // the scan code of an extended key: no place in a field
            continue;
        }
        if (refused_in_field(ch_n)) continue;
        if (yy <= f.last) write_char(xx, yy, ch_n, 0x5B);
        if (ch_n == kKeyEnter || ch_n == kKeyCtrlC) break;
        if (yy <= f.last) ++yy;
    }
    write_string(f.label_row, f.label_col, 0x4E, tr(f.label));
    flag1 = 0;
    char cells[40] = {};
    read_word(f.row, f.first, f.read_count, cells);
    std::memcpy(f.value, cells, size_t(f.read_count + 1));
    f.value[f.read_count + 1] = 0;
    if (f.look_up) locate();
}

// The header's fields: F6 callsign, F7 name, F8 QTH, F9 report sent,
// F10 temperature.
const Field kCallField{Text::call_field, 0, 3, 0, 9, 25, 16, 6, qso.call_sign, true};
const Field kNameField{Text::name_field, 1, 3, 1, 9, 25, 16, 8, qso.name_k, false};
const Field kQthField{Text::qth_field, 2, 4, 2, 9, 25, 16, 8, qso.qth, false};
const Field kRstField{Text::rst_field, 0, 60, 0, 65, 79, 14, 3, qso.rst_sent, false};
const Field kTemperField{Text::temper_field, 1, 56, 1, 65, 73, 8, 6, temper, false};

// The speed and tone are set before the screen is drawn, so that the tone
// it shows is the one in use, not the one of an earlier visit.
void start_mode() {
    init_sys();
    skorost = 11;
    ton = 1000;
    zastawka2();
    izm_skor_p();
    if (flag_zw == 1) {
        goto_xy(2, 78);
        out_char(uint8_t(nota));
    }
    cursor_ubrat();
    // The flip below turns the console's Latin display into the Cyrillic
    // one; an English-speaking operator keeps the Latin display instead.
    if (texts::state.language == texts::Language::en) flag_rus = 1;
    rus_lat();
    zabitie(2, 31, 0, 14);
    write_string(2, 31, 15, tr(Text::receiving));
}

// One short transmission: the call text on Home, the sign-off on End.
void switch_and_send(void (*text)()) {
    write_video(2, 31, tr(Text::transmitting), 15);
    bord_col(3);
    ust_dtr_rts();
    goto_xy(18, 1);
    text();
    sbros_dtr_rts();
    sound_off();
    write_video(2, 31, tr(Text::receiving), 15);
    bord_col(0);
}

// A console that ends with B (or its time-out) gives the terminal back as
// the operator left it: the whole screen, the cursor and the alphabet that
// the console switched to Latin.
void escape_to_console() {
    uint16_t screen[25 * 80];
    save_video(0, 25, 0, 80, screen);
    getxy();
    const int16_t row = int16_t(xx1 - 1), col = int16_t(yy1 - 1);
    const int16_t alphabet = flag_rus;
    if (terminal_hooks.open_console) terminal_hooks.open_console();
    if (state.restart_requested) {
        state.restart_requested = false;
        start_mode();
        return;
    }
    flag_rus = alphabet;
    restore_video(0, 25, 0, 80, screen);
    cursor_ubrat();
    goto_xy(row, col);
}

void ask_exit() {
    err_wind(19, 10, 23, 69);
    if (ch_k == 'Y' || ch_k == 'y') {
        sbros_dtr_rts();
        program_exit(1);
    }
    goto_xy(18, 0);
}

void take_caught_callsign() {
    std::strncpy(qso.call_sign, buf_prom, 8);
    qso.call_sign[8] = 0;
    locate();
}

// Shift-F4: the log over the whole screen, then the terminal's screen again.
void list_log() {
    wlist();
    zastawka2();
}

// How perekl treats a key of the table.
enum class Kind {
    alone,   // runs instead of exec_cmd and the border's reset
    window,  // a pop-up or screen key: runs, then goes on as any other key
    command  // run by exec_cmd, after the clock
};

struct Binding {
    int16_t key;
    Kind kind;
    void (*run)();
};

constexpr Binding kBindings[] = {
    {kKeyEsc, Kind::alone, escape_to_console},
    {kKeyAltX, Kind::alone, ask_exit},
    {kKeyF6, Kind::alone, [] { enter_field(kCallField); }},
    {kKeyF7, Kind::alone, [] { enter_field(kNameField); }},
    {kKeyF8, Kind::alone, [] { enter_field(kQthField); }},
    {kKeyF9, Kind::alone, [] { enter_field(kRstField); }},
    {kKeyF10, Kind::alone, [] { enter_field(kTemperField); }},

    {kKeyF1, Kind::window, [] { hlp_wind(11, 4, 10, 1); }},
    {kKeyCtrlF1, Kind::window, [] { hlp2_wind(1); }},
    {kKeyShiftF1, Kind::window, [] { hlp3_wind(1); }},
    {kKeyAltF1, Kind::window, [] { hlp4_wind(1); }},
    {kKeyCtrlF2, Kind::window, perek_zw},
    {kKeyCtrlF3, Kind::window, cls_tx},
    {kKeyCtrlF4, Kind::window, cls_rx},
    {kKeyShiftF4, Kind::window, list_log},
    {kKeyF11, Kind::window, addqso},
    {kKeyF12, Kind::window, zastawka2},

    {kKeyF2, Kind::command, uwel_skor},
    {kKeyF3, Kind::command, umen_skor},
    {kKeyF4, Kind::command, rewers_pr},
    {kKeyF5, Kind::command, rewers_pered},
    {kKeyHome, Kind::command, peredacha},
    {kKeyPgUp, Kind::command, rus_lat},
    {kKeyEnd, Kind::command, wyhod3},
    {kKeyPgDn, Kind::command, take_caught_callsign},
    {kKeyShiftF2, Kind::command, izm_ton1},
    {kKeyShiftF3, Kind::command, izm_ton},
    {kKeyCtrlF5, Kind::command, ct_f5},
    {kKeyCtrlF6, Kind::command, ct_f6},
    {kKeyCtrlF7, Kind::command, ct_f7},
    {kKeyCtrlF8, Kind::command, ct_f8},
    {kKeyCtrlF9, Kind::command, ct_f9},
    {kKeyAltF2, Kind::command, alt_f2},
    {kKeyAltF3, Kind::command, alt_f3},
    {kKeyAltF4, Kind::command, alt_f4},
    {kKeyAltF5, Kind::command, alt_f5},
    {kKeyAltF6, Kind::command, alt_f6},
    {kKeyAltF7, Kind::command, alt_f7},
    {kKeyAltF8, Kind::command, alt_f8},
    {kKeyAltF9, Kind::command, alt_f9},
    {kKeyAltF10, Kind::command, alt_f10},
};

consteval bool keys_unique() {
    for (const Binding& a : kBindings)
        for (const Binding& b : kBindings)
            if (&a != &b && a.key == b.key) return false;
    return true;
}
static_assert(keys_unique(), "a key has one action");

const Binding* binding_of(int16_t key) {
    for (const Binding& b : kBindings)
        if (b.key == key) return &b;
    return nullptr;
}

}  // namespace

void term_from_console() {
    if (!state.running) terminal();
    state.restart_requested = true;
}

void peredacha() {
    switch_and_send(wyzow);
}
void wyhod3() {
    switch_and_send(wyhod);
}

int exec_cmd(int16_t key) {
    get_time();
    const Binding* b = binding_of(key);
    if (b && b->kind == Kind::command) b->run();
    return 0;
}

void perekl() {
    ch_k = read_key_code();
    const Binding* b = binding_of(ch_k);
    if (b && b->kind == Kind::alone) {
        b->run();
        return;
    }
    if (b && b->kind == Kind::window) b->run();
    exec_cmd(ch_k);
    bord_col(0);
}

void terminal() {
    state.running = true;
    start_mode();
    for (;;) {
        ust_dtr();
        get_time();
        show_frequency();
        if (key_hit()) perekl();
        if (iport() == 1) priem();
    }
}
