// The text transport and the recognisers. Every buffer has a bound: what
// arrives beyond it is dropped, so a calling word of 18 characters, a
// command of 38 and a text of 100 after a reset arrive whole, and nothing
// longer can write past them. Owns text_transport::state.
#include "line/text_transport.h"

#include <cstring>

#include "common/screen_prims.h"
#include "common/shared.h"
#include "line/port_lines.h"
#include "line/receiver.h"
#include "line/transmitter.h"
#include "platform/pc.h"

text_transport::State text_transport::state;
void text_transport::reset() {
    state = State{};
}

static_assert(sizeof string > kTextChars, "string holds a whole text and its terminator");

int line_tx(const char* strok) {
    for (int i = 0; i < 99 && strok[i]; ++i) {
        pered_simw(uint8_t(strok[i]));
        if (key_hit()) {
            const int k = key_get();
            if (k == 27) break;
            if (k == 0) key_get();
        }
    }
    ust_dtr();
    return 0;
}

// The recognisers share iz, so a word may end with an index that another
// recogniser's longer buffer left behind.
void end_word(char* word, int capacity) {
    const int n = iz < capacity ? iz : capacity;
    word[n] = 0;
    word[n + 1] = 0;
}

void connect_recogniser(unsigned char ch) {
    if (fl_d != 1) {
        if (ch == 'D' || ch == 'd') {
            fl_d = 1;
        } else if (fl_r != 1) {
            if (ch == 'R' || ch == 'r') fl_r = 1;
        } else if (fl_y != 1) {
            if (ch == 'Y' || ch == 'y') fl_y = 1;
        } else if (fl_pus != 1) {
            if (ch == ' ') fl_pus = 1;
        } else if (ch != ' ') {
            if (iz < kWordChars) buf_prom[iz++] = char(ch);
        } else {
            end_word(buf_prom, kWordChars);
            goto_xy(17, 12);
            out_printf(" %s", buf_prom);
            fl_r = fl_y = fl_pus = iz = 0;
        }
    } else if (fl_e != 1) {
        if (ch == 'E' || ch == 'e')
            fl_e = 1;
        else
            fl_d = 0;
    } else if (fl_pus != 1) {
        if (ch == ' ')
            fl_pus = 1;
        else
            fl_d = fl_e = 0;
    } else if (ch != ' ') {
        if (iz < kWordChars) buf_kor[iz++] = char(ch);
    } else {
        end_word(buf_kor, kWordChars);
        goto_xy(17, 2);
        out_printf(" %s", buf_kor);
        fl_d = fl_e = fl_pus = iz = 0;
        fl_etap0 = 1;
    }
}

void dialogue_recogniser(unsigned char ch) {
    if (ii < kTextChars) string[ii++] = char(ch);
    if (fl_c != 1) {
        if (ch == 'C' || ch == 'c') fl_c = 1;
        if (ch == '=') fl_etap0 = 1;
    } else if (fl_m != 1) {
        if (ch == 'M' || ch == 'm')
            fl_m = 1;
        else
            fl_c = 0;
    } else if (fl_d != 1) {
        if (ch == 'D' || ch == 'd')
            fl_d = 1;
        else
            fl_c = fl_m = 0;
    } else if (fl_pus != 1) {
        if (ch == ' ')
            fl_pus = 1;
        else
            fl_c = fl_m = 0;
    } else if (ch != '\r' && ch != ',') {
        if (iz < kCommandChars) buf_str[iz++] = char(ch);
    } else {
        end_word(buf_str, kCommandChars);
        std::strcpy(str, buf_str);
        goto_xy(17, 20);
        out_printf("%s", str);
        fl_c = fl_m = fl_d = fl_pus = iz = 0;
        fl_etap2 = 1;
    }
}
