// The character receiver and the terminal's call recogniser. The start bit
// is judged by the raw level whatever the receive polarity; the stop bit is
// not examined, so the time after the fifth bit is left for the
// recogniser, the display and the return to the start-bit wait. Owns
// receiver::state.
//
// Each data bit is judged by 2 x skorost - 1 samples, one a millisecond,
// taken inside its own bit: the samples of bit k come 1 to 2 x skorost - 1
// ms after its start. Taken one directly after the other, the windows
// would lose a millisecond a bit against the line and the fifth would lie
// half in the fourth bit at 100 baud, where every character with unequal
// fourth and fifth bits came out wrong; the pause of one sample between
// the windows keeps every speed of the line receivable.
#include "line/receiver.h"

#include <cstring>

#include "common/screen_prims.h"
#include "line/alphabet.h"
#include "line/port_lines.h"
#include "line/settings.h"
#include "line/text_transport.h"
#include "line/transcript.h"
#include "platform/pc.h"

receiver::State receiver::state;
void receiver::reset() {
    state = State{};
}
ReceiverHooks receiver_hooks;

namespace {

// Receives one frame. Returns its code, or -1 when the start check
// rejected it. A key waiting before the start bit goes to on_key, if any.
int receive_frame(void (*on_key)()) {
    // After a break of the station's time the line may be in the middle of
    // a frame: a start bit counts only once mark has been seen again.
    bool mark_seen = line_breaks() == receiver::state.breaks_seen;
    for (;;) {
        if (on_key && key_hit()) on_key();
        const int level = iport();
        if (line_breaks() != receiver::state.breaks_seen) {
            receiver::state.breaks_seen = line_breaks();
            mark_seen = false;
        } else if (level != 0) {
            mark_seen = true;
        } else if (mark_seen) {
            break;
        }
        if (rx_deadline != 0 && clock_time() >= rx_deadline) return -1;
    }
    const int n = 2 * skorost;
    const int start_samples = n > 2 ? n - 2 : 0;
    const int ones = iport_count(start_samples, 1);
    const int zeros = start_samples - ones;
    if (ones > zeros) return -1;
    // From the last start sample (n - 2 ms) to the first sample of bit 1
    // (n + 1 ms).
    delay_ms(2);
    int code = 0;
    for (int bit = 0; bit < 5; ++bit) {
        if (bit > 0) delay_ms(1);
        const int for_one = iport_count(n - 1, rew_pr);
        code = code * 2 + (for_one > (n - 1) - for_one ? 1 : 0);
    }
    // A frame across a break joins two moments that do not belong together.
    if (line_breaks() != receiver::state.breaks_seen) return -1;
    simw_nom = uint16_t(code);
    return code;
}

// Receives a frame and decodes it; true when it gave a character.
bool receive_char(void (*on_key)()) {
    const int code = receive_frame(on_key);
    if (code < 0) return false;
    const int ch = decode_code(code);
    if (ch < 0) return false;
    simwol2 = uint8_t(ch);
    return true;
}

void call_recogniser(unsigned char c) {
    if (fl_d != 1) {
        if (c == 'D' || c == 'd') fl_d = 1;
    } else if (fl_e != 1) {
        if (c == 'E' || c == 'e')
            fl_e = 1;
        else
            fl_d = 0;
    } else if (fl_pus != 1) {
        if (c == ' ')
            fl_pus = 1;
        else
            fl_d = fl_e = 0;
    } else if (c != ' ') {
        if (iz < kWordChars) buf_kor[iz++] = char(c);
    } else {
        end_word(buf_kor, kWordChars, iz);
        std::strcpy(buf_prom, buf_kor);
        goto_xy(17, 2);
        out_printf("%s       ", buf_prom);
        fl_d = fl_e = fl_pus = iz = 0;
    }
}

}  // namespace

void rx_read() {
    if (receiver_hooks.shown) receiver_hooks.shown(simwol2);
    transcript_received(simwol2);
    goto_xy(xx0, yy0);
    out_char(simwol2);
    if (++yy0 > 78) {
        yy0 = 1;
        ++xx0;
        goto_xy(xx0, yy0);
    }
    if (simwol2 == '\r' || simwol2 == '\n') {
        ++xx0;
        yy0 = 1;
        goto_xy(xx0, yy0);
    }
    if (xx0 >= 17) {
        scr_scrup(0x1D, 3, 0, 16, 79);
        xx0 = 16;
        yy0 = 1;
        goto_xy(xx0, yy0);
    }
}

int priem() {
    if (!receive_char(receiver_hooks.terminal_key)) return 0;
    call_recogniser(simwol2);
    rx_read();
    return 0;
}

int as_rcve2() {
    if (!receive_char(receiver_hooks.mailbox_key)) return 0;
    connect_recogniser(simwol2);
    rx_read();
    return 0;
}

int as_rcve3() {
    if (!receive_char(receiver_hooks.mailbox_key)) return 0;
    dialogue_recogniser(simwol2);
    rx_read();
    return 0;
}
