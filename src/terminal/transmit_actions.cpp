// The terminal's transmit buffers and actions. A text is laid out in the
// transmit area (rows 18 to 23) at the shared position xx, yy, which the
// transmitter's placeholder echo also moves, and sent one character at a
// time with an echo in another colour. Owns the three buffers, the
// prepared-text number of the Ctrl-F keys and the file that Alt-F10 sends.
//
// No buffer is ever filled past its size: a file is cut at its buffer, a
// word or a line typed from the keyboard ends with row 18 (Alt-F8 keeps the
// row's last cell for the word's space), and a file name that does not fit
// the name Alt-F10 allows is refused rather than cut.
//
// Every action keys the transmitter with the line at mark, the level of the
// stop element in either transmit polarity: held at space while the operator
// types or a text is laid out, it would be one long start bit to every
// receiver, which then takes the first frame for garbage.
#include "terminal/transmit_actions.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "common/mailbox_config.h"
#include "common/screen_prims.h"
#include "common/texts.h"
#include "line/port_lines.h"
#include "line/transmitter.h"
#include "logbook/logbook.h"
#include "platform/pc.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_loop.h"
#include "terminal/terminal_screen.h"

transmit_actions::State transmit_actions::state;
void transmit_actions::reset() {
    state = State{};
}

namespace {

constexpr int16_t kTop = 18, kBottom = 23, kLastCol = 79;
constexpr int16_t kAreaAttr = 0x1E, kEchoAttr = 0x1D, kIndicatorAttr = 0x0F;
constexpr int16_t kTransmitBorder = 3, kReceiveBorder = 0;
// Row 18 from column 1: the most a typed word or line can hold.
constexpr uint16_t kRowCells = kLastCol;
constexpr size_t kFileNameMax = 14;

const char* const kPrepared[] = {
    nullptr,  "eqp.msg", nullptr,  "my_name.msg", "konec.msg", "qrz.msg",
    "cq.msg", "f5.msg",  "f6.msg", "f7.msg",      "f8.msg",    "f9.msg",
};

using transmit_actions::state;

enum class Walk { show, send, send_bottom };

void scroll_area() {
    scr_scrup(kAreaAttr, kTop, 0, kBottom, kLastCol);
}

// A key pressed while a text is sent: Esc stops the text, any other key
// is dropped.
bool escape_pressed() {
    if (!key_hit()) return false;
    ch_k = read_key_code();
    return ch_k == kKeyEsc;
}

// Lays out, or sends with its echo, at most len characters of buf from
// the position xx, yy.
void walk(const char* buf, size_t size, int16_t len, int16_t attrib, Walk mode) {
    for (int i = 0; i < len && size_t(i) < size; ++i) {
        const unsigned char ch = uint8_t(buf[i]);
        if (ch == 0) break;
        if (ch == '\n' || ch == '\r') {
            ++xx;
            yy = 0;
            if (xx > kBottom) {
                scroll_area();
                xx = kBottom;
            }
            // A file runs along the bottom row.
            if (mode == Walk::send_bottom) xx = kBottom, yy = 1;
        }
        goto_xy(xx, yy);
        write_simw(ch, attrib);
        if (mode != Walk::show) {
            if (escape_pressed()) break;
            pered_simw(ch);
        }
        if (++yy > kLastCol) {
            yy = 1;
            ++xx;
        }
        if ((xx == kBottom && yy >= kLastCol) || xx > kBottom) {
            scroll_area();
            xx = kBottom;
            yy = 1;
        }
    }
}

// A text laid out or sent from row x, column y; the transmit area is
// cleared once it has been sent.
void walk_from(const char* buf, size_t size, int16_t x, int16_t y, int16_t len, int16_t attrib,
               Walk mode) {
    xx = x;
    yy = y;
    walk(buf, size, len, attrib, mode);
    if (mode != Walk::show) cls_tx();
}

// A count given to a buffer operation, held to the buffer.
size_t clip(int count, size_t size) {
    return count <= 0 ? 0 : std::min(size_t(count), size);
}

// Reads at most count characters of f into buf, which is zeroed first.
void read_into(DOSFILE* f, char* buf, size_t size, int count) {
    std::memset(buf, 0, size);
    const size_t n = clip(count, size);
    for (size_t i = 0; i < n; ++i) {
        const int ch = dos_fgetc(f);
        if (ch < 0) break;
        buf[i] = char(ch);
    }
}

void begin_transmission() {
    write_video(2, 31, tr(Text::transmitting), kIndicatorAttr);
    bord_col(kTransmitBorder);
    ust_dtr_rts();
    goto_xy(kTop, 1);
}

void end_transmission() {
    sbros_dtr_rts();
    sound_off();
    write_video(2, 31, tr(Text::receiving), kIndicatorAttr);
    bord_col(kReceiveBorder);
}

// Esc typed in Alt-F8 or Alt-F9 ends the program.
[[noreturn]] void quit_from_keyboard() {
    sbros_dtr_rts();
    sound_off();
    program_exit(0);
}

bool callsign_missing() {
    if (qso.call_sign[0]) return false;
    promt(tr(Text::ask_callsign), 19, 10, 23, 69);
    return true;
}

bool name_missing() {
    if (qso.name_k[0]) return false;
    promt(tr(Text::ask_name), 19, 10, 23, 69);
    return true;
}

// Sends exactly `sent` characters of the text composed on row 18: the
// blanks of the row fill up a short text, a long one is cut.
void send_composed(int16_t sent) {
    read_string(kTop, 1, sent, buf0);
    goto_xy(kTop, 1);
    send_buf0(kTop, 1, sent, kEchoAttr);
    cls_buf0(sizeof buf0);
}

// Shows a prepared text in the area's colour, then sends it over itself.
void send_prepared(int16_t number) {
    copy_buf(number);
    co_buf(kTop, 1, sizeof buf1, 1, kAreaAttr);
    send_buf1(kTop, 1, sizeof buf1, kEchoAttr);
}

}  // namespace

void copy_buf(int16_t number) {
    if (number < 0 || size_t(number) >= std::size(kPrepared) || !kPrepared[number]) return;
    const char* name = kPrepared[number];
    DOSFILE* f = dos_fopen(name, "r");
    if (!f) {
        sbros_dtr_rts();
        sound_off();
        char line[80];
        texts::format(line, sizeof line, Text::cannot_open_text, name);
        out_string(line);
        wait_for_enter();
        program_exit(0);
    }
    read_into(f, buf1, sizeof buf1, sizeof buf1);
    dos_fclose(f);
}

void copy_buf_fl(int16_t max_chars) {
    if (!state.send_file) return;
    read_into(state.send_file, buf2, sizeof buf2, max_chars);
    dos_fclose(state.send_file);
    state.send_file = nullptr;
}

void co_buf(int16_t x, int16_t y, int16_t len, int16_t which, int16_t attrib) {
    if (which == 1)
        walk_from(buf1, sizeof buf1, x, y, len, attrib, Walk::show);
    else
        walk_from(buf0, sizeof buf0, x, y, len, attrib, Walk::show);
}

void send_buf0(int16_t x, int16_t y, int16_t len, int16_t attrib) {
    walk_from(buf0, sizeof buf0, x, y, len, attrib, Walk::send);
}

void send_buf1(int16_t x, int16_t y, int16_t len, int16_t attrib) {
    walk_from(buf1, sizeof buf1, x, y, len, attrib, Walk::send);
}

void send_buf2(int16_t x, int16_t y, int16_t len, int16_t attrib) {
    walk_from(buf2, sizeof buf2, x, y, len, attrib, Walk::send_bottom);
}

void copy_buf0_3(const char* str_ing) {
    buf0[0] = ' ';
    int i = 0;
    for (; i < 20 && str_ing[i]; ++i) buf0[i + 1] = str_ing[i];
    buf0[i + 1] = 0;
}

// The text goes on from the column of the character before it (the
// placeholder's digit, whose cell the blank takes) and the cursor is left
// on its last character, so that the line it stood in goes on behind it.
void send_buf0_1(int16_t x, int16_t, int16_t len, int16_t attrib) {
    xx = x;
    --yy;
    walk(buf0, sizeof buf0, len, attrib, Walk::send);
    --yy;
    std::memset(buf0, 0, sizeof buf0);
}

void send_placeholder(const char* text, int16_t length) {
    char line[sizeof buf0];
    std::memcpy(line, buf0, sizeof line);
    copy_buf0_3(text);
    send_buf0_1(xx, yy, length, kEchoAttr);
    std::memcpy(buf0, line, sizeof line);
}

void cls_buf0(int16_t len) {
    std::memset(buf0, 0, clip(len, sizeof buf0));
}

void cls_buf1(int16_t len) {
    std::memset(buf1, 0, clip(len, sizeof buf1));
}

void cls_buf2(int16_t len) {
    std::memset(buf2, 0, clip(len, sizeof buf2));
}

void wyzow() {
    goto_xy(kTop, 1);
    if (callsign_missing()) {
        goto_xy(kTop, 1);
        return;
    }
    out_printf(" RYRYRYRY %s DE %s ", qso.call_sign, my_call);
    send_composed(33);
}

void wyzow1() {
    goto_xy(kTop, 1);
    if (callsign_missing()) {
        goto_xy(kTop, 1);
        return;
    }
    out_printf(" RYRYRY %s DE %s - HELLO DR OM - UR RST IS %s %s ", qso.call_sign, my_call,
               qso.rst_sent, qso.rst_sent);
    send_composed(64);
}

void wyzow2() {
    goto_xy(kTop, 1);
    const bool no_call = callsign_missing();
    const bool no_name = name_missing();
    if (no_call || no_name) {
        goto_xy(kTop, 1);
        return;
    }
    out_printf(" RYRYRY %s DE %s - R OK DR %s", qso.call_sign, my_call, qso.name_k);
    send_composed(48);
}

void wyhod() {
    goto_xy(kTop, 1);
    if (callsign_missing()) {
        goto_xy(kTop, 1);
        return;
    }
    out_printf(" %s DE %s PSE K ", qso.call_sign, my_call);
    send_composed(25);
}

void wyhod2() {
    goto_xy(kTop, 1);
    if (callsign_missing()) {
        goto_xy(kTop, 1);
        return;
    }
    out_printf(" %s DE %s k", qso.call_sign, my_call);
    send_composed(20);
}

void alt_f2() {
    begin_transmission();
    send_prepared(6);
    end_transmission();
    cls_buf1(sizeof buf1);
}

void alt_f3() {
    begin_transmission();
    send_prepared(5);
    end_transmission();
    cls_buf1(sizeof buf1);
}

void alt_f4() {
    goto_xy(kTop, 1);
    if (callsign_missing()) {
        goto_xy(kTop, 1);
        return;
    }
    bord_col(kTransmitBorder);
    write_video(2, 31, tr(Text::transmitting), kIndicatorAttr);
    goto_xy(kTop, 1);
    out_printf(" %s %s DE %s %s %s PSE K", qso.call_sign, qso.call_sign, my_call, my_call, my_call);
    read_string(kTop, 1, 45, buf0);
    ust_dtr_rts();
    send_buf0(kTop, 1, 45, kEchoAttr);
    end_transmission();
    cls_tx();
    cls_buf0(sizeof buf0);
}

void alt_f5() {
    begin_transmission();
    wyzow1();
    if (qso.call_sign[0]) {
        send_prepared(3);
        wyhod();
    }
    end_transmission();
    cls_buf1(sizeof buf1);
}

void alt_f6() {
    begin_transmission();
    wyzow2();
    if (qso.call_sign[0] && qso.name_k[0]) {
        send_prepared(1);
        wyhod();
    }
    end_transmission();
    cls_buf1(sizeof buf1);
}

void alt_f7() {
    begin_transmission();
    wyzow2();
    if (qso.call_sign[0]) {
        send_prepared(4);
        wyhod2();
    }
    end_transmission();
    cls_buf1(sizeof buf1);
}

void alt_f8() {
    begin_transmission();
    wyzow2();
    goto_xy(kTop, 1);
    xx = kTop, yy = 1;
    uint16_t len = 0;
    for (;;) {
        ch_n = int16_t(key_get());
        if (ch_n == kKeyEnter) break;
        if (len < kRowCells - 1 || ch_n == ' ') {
            write_char(xx, yy, ch_n, kAreaAttr);
            ++yy;
            ++len;
        }
        if (ch_n == kKeyEsc) quit_from_keyboard();
        if (ch_n == ' ') {
            read_word(kTop, 1, int16_t(len), buf0);
            send_buf0(kTop, 1, int16_t(len), kEchoAttr);
            xx = kTop, yy = 1;
            len = 0;
        }
    }
    wyhod2();
    end_transmission();
    cls_buf0(sizeof buf0);
}

void alt_f9() {
    begin_transmission();
    xx = kTop, yy = 1;
    uint16_t len = 0;
    for (;;) {
        ch_n = int16_t(key_get());
        // After a Tab typing goes on over the row from column 1 while len
        // keeps counting, so len is what holds the line to the row.
        if (len < kRowCells) {
            write_char(xx, yy, ch_n, kAreaAttr);
            ++yy;
            ++len;
        }
        if (ch_n == kKeyEnter || ch_n == kKeyTab) {
            read_string(kTop, 1, int16_t(len), buf2);
            xx = kTop, yy = 1;
        }
        if (ch_n == kKeyEsc) quit_from_keyboard();
        if (ch_n == kKeyEnter) break;
    }
    send_buf2(kTop, 1, int16_t(len), kEchoAttr);
    xx = kTop, yy = 1;
    write_video(2, 31, tr(Text::receiving), kIndicatorAttr);
    bord_col(kReceiveBorder);
    sbros_dtr_rts();
    ust_dtr();
    sound_off();
    cls_buf2(sizeof buf2);
}

void alt_f10() {
    promt(tr(Text::ask_file_name), 19, 10, 23, 69);
    goto_xy(kTop, 1);
    char name[80];
    line_get(name, sizeof name);
    if (std::strlen(name) > kFileNameMax) {
        promt(tr(Text::file_name_too_long), 19, 10, 23, 69);
        cls_tx();
        return;
    }
    state.send_file = dos_fopen(name, "r");
    if (!state.send_file) {
        char line[128];
        texts::format(line, sizeof line, Text::cannot_open_file, name);
        out_string(line);
        wait_for_enter();
        program_exit(0);
    }
    begin_transmission();
    copy_buf_fl(sizeof buf2);
    send_buf2(kBottom, 1, sizeof buf2, kAreaAttr);
    end_transmission();
    cls_buf2(sizeof buf2);
}

void ctrl_msg() {
    begin_transmission();
    wyzow();
    if (qso.call_sign[0]) {
        send_prepared(state.count);
        wyhod2();
    }
    end_transmission();
    cls_buf1(sizeof buf1);
}

void ct_f5() {
    state.count = 7;
    ctrl_msg();
}

void ct_f6() {
    state.count = 8;
    ctrl_msg();
}

void ct_f7() {
    state.count = 9;
    ctrl_msg();
}

void ct_f8() {
    state.count = 10;
    ctrl_msg();
}

void ct_f9() {
    state.count = 11;
    ctrl_msg();
}
