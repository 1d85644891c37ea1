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
// a stored text holding "%1" must not expand into itself for ever. Owns
// transmitter::state.
#include "line/transmitter.h"

#include "common/contact.h"
#include "common/mailbox_config.h"
#include "line/alphabet.h"
#include "line/port_lines.h"
#include "line/settings.h"
#include "line/transcript.h"
#include "platform/pc.h"

transmitter::State transmitter::state;
void transmitter::reset() {
    state = State{};
}

const char buf_ry[5] = "RYRY";
TransmitterHooks transmitter_hooks;

namespace {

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
    if (!transmitter_hooks.echo_placeholder) return;
    const Placeholder p = placeholder(c - '0');
    transmitter::state.expanding = true;
    transmitter_hooks.echo_placeholder(p.source, p.length);
    transmitter::state.expanding = false;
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
        if (!transmitter::state.expanding) fl_kodir = 1;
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
    if (e.code >= 0) {
        send_frame(e.code);
        transcript_sent(c);
    }
}
