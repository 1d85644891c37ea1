// The line settings and their display. Each text, from the table of texts
// in the language in use, is written as standard output at the cursor, so
// it takes the colours of the cells it lands on.
// Owns settings::state.
#include "line/settings.h"

#include "common/screen_prims.h"
#include "common/texts.h"
#include "line/alphabet.h"
#include "platform/pc.h"

settings::State settings::state;
void settings::reset() {
    state = State{};
}

// Every change of the speed is shown here, so the modem learns it here too.
void izm_skor_p() {
    modem_speed(skorost);
    static const char* const kSpeedText[] = {"100", "83", "71", "62", "55", "50", "45"};
    goto_xy(2, 65);
    out_string("     ");
    goto_xy(2, 65);
    if (skorost >= 5 && skorost <= 11) out_string(kSpeedText[skorost - 5]);
    out_char('\n');
}

static void step_speed(int delta) {
    getxy();
    skorost = int16_t(skorost + delta);
    if (skorost < 5) skorost = 11;
    if (skorost > 11) skorost = 5;
    izm_skor_p();
    goto_xy(int16_t(xx1 - 1), int16_t(yy1));
}

void uwel_skor() {
    step_speed(-1);
}
void umen_skor() {
    step_speed(+1);
}

static void show_tone() {
    goto_xy(1, 74);
    out_string("      \n");
    goto_xy(1, 74);
    char tone[16];
    texts::format(tone, sizeof tone, Text::tone_hz, ton);
    out_string(tone);
}

void izm_ton() {
    getxy();
    ton = uint16_t(ton - 100);
    if (ton < 400) ton = 1600;
    izm_skor_p();
    goto_xy(int16_t(xx1 - 1), int16_t(yy1));
    show_tone();
}

void izm_ton1() {
    getxy();
    ton = uint16_t(ton + 100);
    if (ton > 1600) ton = 400;
    izm_skor_p();
    goto_xy(int16_t(xx1 - 1), int16_t(yy1));
    show_tone();
}

static void toggle(int16_t& setting, int16_t col) {
    goto_xy(2, col);
    if (setting == 0) {
        setting = 1;
        out_string(tr(Text::polarity_normal));
    } else {
        setting = 0;
        out_string(tr(Text::polarity_reversed));
    }
}

void rewers_pr() {
    toggle(rew_pr, 26);
}
void rewers_pered() {
    toggle(rew_per, 53);
}

void rus_lat() {
    goto_xy(0, 77);
    if (flag_rus == 1) {
        flag_rus = 0;
        out_string(tr(Text::display_latin));
    } else {
        flag_rus = 1;
        out_string(tr(Text::display_cyrillic));
    }
}
