// The character transmitter. A frame is a start element of 2 x skorost ms
// at space, five data bits of 2 x skorost ms, the first bit first, and a
// stop element of 3 x skorost ms at mark; only the data bits follow the
// transmit polarity.
//
// Placeholders: the digit clears the pending "%" before the placeholder's
// text goes out, so that the text's first character (its blank) is sent
// rather than taken for a second digit. The text borrows buf0, so the line
// that buf0 held is put back afterwards and a line sent from buf0 goes on
// after the placeholder. A "%" inside a placeholder's text opens nothing:
// a stored text holding "%1" must not expand into itself for ever.
#include "line/transmitter.h"

#include <cstring>

#include "core/config.h"
#include "line/alphabet.h"
#include "line/port_lines.h"
#include "line/settings.h"
#include "logbook/logbook.h"
#include "platform/pc.h"
#include "terminal/screen_prims.h"
#include "terminal/terminal_config.h"
#include "terminal/terminal_loop.h"
#include "terminal/transmit_actions.h"

int16_t flag_zw = 0;
int16_t fl_kodir = 0;
const char buf_ry[5] = "RYRY";

namespace {

bool expanding = false;

void send_frame(int code) {
    ust_rts();
    delay_ms(2 * skorost);
    for (int bit = 16; bit > 0; bit >>= 1) {
        if (code & bit)
            zwuk();
        else
            pauza();
    }
    ust_dtr_rts();
    delay_ms(3 * skorost);
}

void shift_twice(int shift) {
    void (*send)() = shift == kShiftRu   ? pered_ru_reg
                     : shift == kShiftLa ? pered_la_reg
                                         : pered_cif_reg;
    send();
    send();
}

struct Placeholder {
    const char* source;
    int16_t length;  // at most sent, the blank included
};

Placeholder placeholder(int digit) {
    switch (digit) {
        case 0:
            return {buf_ry, 5};
        case 1:
            return {qso.call_sign, 8};
        case 2:
            return {qso.name_k, 9};
        case 3:
            return {qso.qth, 12};
        case 4:
            return {qso.rst_sent, 4};
        case 5:
            return {qso.rst_rcvd, 4};
        case 6:
            return {my_call, 8};
        case 7:
            return {my_name, 10};
        case 8:
            return {my_qth, 12};
        default:
            return {temper, 9};
    }
}

void complete_placeholder(unsigned char c) {
    fl_kodir = 0;
    if (c < '0' || c > '9') return;
    const Placeholder p = placeholder(c - '0');
    char line[sizeof buf0];
    std::memcpy(line, buf0, sizeof line);
    copy_buf0_3(p.source);
    expanding = true;
    send_buf0_1(xx, yy, p.length, 0x1D);
    expanding = false;
    std::memcpy(buf0, line, sizeof line);
}

}  // namespace

void pauza() {
    if (flag_zw == 1)
        sound_on(ton);
    else
        sound_off();
    if (rew_per == 1)
        ust_rts();
    else
        ust_dtr_rts();
    delay_ms(skorost);
    delay_ms(skorost);
}

void zwuk() {
    if (flag_zw == 1)
        sound_on(ton + 200u);
    else
        sound_off();
    if (rew_per == 1)
        ust_dtr_rts();
    else
        ust_rts();
    delay_ms(skorost);
    delay_ms(skorost);
    if (flag_zw == 1)
        sound_on(ton);
    else
        sound_off();
}

void pered_ru_reg() {
    send_frame(kShiftRu);
    reg_ru = 1, reg_la = 0, reg_cif = 0;
}

void pered_la_reg() {
    send_frame(kShiftLa);
    reg_ru = 0, reg_la = 1, reg_cif = 0;
}

void pered_cif_reg() {
    send_frame(kShiftCif);
    reg_ru = 0, reg_la = 0, reg_cif = 1;
}

void pered_simw(int16_t simwol) {
    const unsigned char c = uint8_t(simwol);
    if (c <= 9 || c == 27) return;
    if (c == '%') {
        if (!expanding) fl_kodir = 1;
        return;
    }
    if (fl_kodir == 1) {
        complete_placeholder(c);
        return;
    }
    const Encoding e = encode_char(c);
    if (e.shift >= 0) shift_twice(e.shift);
    // A character without a code of its own sends nothing beyond the
    // register change of its class.
    if (e.code >= 0) send_frame(e.code);
}

void copy_buf0_3(const char* str_ing) {
    buf0[0] = ' ';
    int i = 0;
    for (; i < 20 && str_ing[i]; ++i) buf0[i + 1] = str_ing[i];
    buf0[i + 1] = 0;
}

void send_buf0_1(int16_t x, int16_t, int16_t len, int16_t attrib) {
    xx = x;
    --yy;
    for (int i = 0; i < len && i < int(sizeof buf0); ++i) {
        const unsigned char ch = uint8_t(buf0[i]);
        if (ch == 0) break;
        if (ch == '\r' || ch == '\n') {
            ++xx;
            yy = 0;
            if (xx > 23) {
                scr_scrup(0x1E, 18, 0, 23, 79);
                xx = 23;
            }
        }
        goto_xy(xx, yy);
        write_simw(ch, attrib);
        if (key_hit()) {
            ch_k = int16_t(key_get());
            if (ch_k == 0) ch_k = int16_t(key_get() + 128);
            if (ch_k == 27) break;
        }
        pered_simw(ch);
        if (++yy > 79) {
            yy = 1;
            ++xx;
        }
        if ((xx == 23 && yy >= 79) || xx > 23) {
            scr_scrup(0x1E, 18, 0, 23, 79);
            xx = 23;
            yy = 1;
        }
    }
    --yy;
    std::memset(buf0, 0, sizeof buf0);
}
