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
void end_word(char* word, int capacity, int16_t length) {
    const int n = length < capacity ? length : capacity;
    word[n] = 0;
    word[n + 1] = 0;
}

namespace {

// The state of one calling pattern: the connect recogniser's is the
// program-wide one it shares with the other recognisers, the call watch
// has its own.
struct CallPattern {
    int16_t &d, &e, &r, &y, &pus, &iz;
    char* called;  // the word after R, Y and a space
    char* caller;  // the word after DE and a space
};
enum class Word { none, called, caller };

// Follows the calling pattern by one character; says which word it completed.
Word follow_call(CallPattern p, unsigned char ch) {
    if (p.d != 1) {
        if (ch == 'D' || ch == 'd') {
            p.d = 1;
        } else if (p.r != 1) {
            if (ch == 'R' || ch == 'r') p.r = 1;
        } else if (p.y != 1) {
            if (ch == 'Y' || ch == 'y') p.y = 1;
        } else if (p.pus != 1) {
            if (ch == ' ') p.pus = 1;
        } else if (ch != ' ') {
            if (p.iz < kWordChars) p.called[p.iz++] = char(ch);
        } else {
            end_word(p.called, kWordChars, p.iz);
            p.r = p.y = p.pus = p.iz = 0;
            return Word::called;
        }
    } else if (p.e != 1) {
        if (ch == 'E' || ch == 'e')
            p.e = 1;
        else
            p.d = 0;
    } else if (p.pus != 1) {
        if (ch == ' ')
            p.pus = 1;
        else
            p.d = p.e = 0;
    } else if (ch != ' ') {
        if (p.iz < kWordChars) p.caller[p.iz++] = char(ch);
    } else {
        end_word(p.caller, kWordChars, p.iz);
        p.d = p.e = p.pus = p.iz = 0;
        return Word::caller;
    }
    return Word::none;
}

// The call watch of a dialogue: a whole call, on its own pattern state.
void watch_call(unsigned char ch) {
    text_transport::State& s = text_transport::state;
    if (follow_call({s.w_d, s.w_e, s.w_r, s.w_y, s.w_pus, s.w_iz, s.w_called, s.w_caller}, ch) ==
        Word::caller)
        fl_call = 1;
}

}  // namespace

void connect_recogniser(unsigned char ch) {
    switch (follow_call({fl_d, fl_e, fl_r, fl_y, fl_pus, iz, buf_prom, buf_kor}, ch)) {
        case Word::called:
            text_transport::state.called_at = clock_time();
            goto_xy(17, 12);
            out_printf(" %s", buf_prom);
            break;
        case Word::caller:
            if (clock_time() - text_transport::state.called_at > kCallSeconds) buf_prom[0] = 0;
            goto_xy(17, 2);
            out_printf(" %s", buf_kor);
            fl_etap0 = 1;
            break;
        case Word::none:
            break;
    }
}

void forget_watched_call() {
    text_transport::State& s = text_transport::state;
    s.w_d = s.w_e = s.w_r = s.w_y = s.w_pus = s.w_iz = 0;
    std::memset(s.w_called, 0, sizeof s.w_called);
    std::memset(s.w_caller, 0, sizeof s.w_caller);
    fl_call = 0;
}

void clear_recognisers() {
    text_transport::reset();
    fl_d = fl_e = fl_pus = iz = 0;
}

void dialogue_recogniser(unsigned char ch) {
    if (ii < kTextChars) string[ii++] = char(ch);
    watch_call(ch);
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
        end_word(buf_str, kCommandChars, iz);
        std::strcpy(str, buf_str);
        goto_xy(17, 20);
        out_printf("%s", str);
        fl_c = fl_m = fl_d = fl_pus = iz = 0;
        fl_etap2 = 1;
    }
}
