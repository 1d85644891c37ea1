// The terminal's screen, its pop-up windows and help. Labels, values and
// box contents are written as standard output at the cursor, so they take
// the colours already painted under them. A pop-up keeps the cells it
// covers in a heap buffer and puts them back when it closes.
#include "terminal/terminal_screen.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "common/screen_areas.h"
#include "common/screen_prims.h"
#include "common/texts.h"
#include "line/settings.h"
#include "line/transmitter.h"
#include "logbook/logbook.h"
#include "platform/pc.h"
#include "platform/rig.h"
#include "terminal/terminal_config.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_loop.h"

const char* const txt2 = "RTTY";
// The receiver writes a caught callsign with seven blanks behind it over
// this, so a text of up to eight characters never leaves a tail.
const char* const txt6 = "QRZ?";

const Text help1[11] = {
    Text::help1_1, Text::help1_2, Text::help1_3, Text::help1_4,  Text::help1_5,  Text::help1_6,
    Text::help1_7, Text::help1_8, Text::help1_9, Text::help1_10, Text::help1_11,
};

const Text help2[11] = {
    Text::about_title, Text::about_1, Text::about_2, Text::about_3, Text::about_4,  Text::about_5,
    Text::about_6,     Text::about_7, Text::about_8, Text::about_9, Text::about_10,
};

const Text help3[7] = {
    Text::hardware_1, Text::hardware_2, Text::hardware_3, Text::hardware_4,
    Text::hardware_5, Text::hardware_6, Text::hardware_7,
};

// The last row also shows how to type a function key that the desktop or
// the terminal keeps for itself: Ctrl-], then s, c or a for Shift, Ctrl or
// Alt, then n, one of 1 .. 9, 0, -, = for F1 .. F12.
const Text help4[11] = {
    Text::help4_1, Text::help4_2, Text::help4_3, Text::help4_4,  Text::help4_5,  Text::help4_6,
    Text::help4_7, Text::help4_8, Text::help4_9, Text::help4_10, Text::help4_11,
};

namespace {

constexpr int kHelp1Lines = sizeof help1 / sizeof help1[0];

void console_line(int16_t row, int16_t col, const char* text) {
    goto_xy(row, col);
    out_string(text);
    out_char('\n');
}

void console_text(int16_t row, int16_t col, const char* text) {
    goto_xy(row, col);
    out_string(text);
}

// The three fixed help boxes: rows 3 to endx - 1, columns 9 to 69.
void fixed_help(const Text* lines, int count, int16_t endx, int16_t border) {
    constexpr int16_t x = 4, y = 10, endy = 69;
    uint16_t* saved = popup_open(x, y, endx, endy, border);
    for (int i = 0; i < count; ++i) console_text(int16_t(x + i), y + 1, tr(lines[i]));
    sleep_s(10);
    popup_close(x, y, endx, endy, saved);
}

}  // namespace

void zastawka2() {
    cls(0x07);

    wind_zw(0x6E, 0, 0, 2, 7);
    console_line(0, 3, tr(Text::call_label));
    console_line(1, 3, tr(Text::name_label));
    console_line(2, 4, tr(Text::qth_label));

    wind_zw(0x6E, 0, 56, 2, 63);
    console_line(0, 60, tr(Text::rst_label));
    console_line(1, 56, tr(Text::temper_label));
    console_line(2, 56, tr(Text::speed_label));

    wind_zw(0x5A, 0, 8, 2, 25);
    wind_zw(0x5A, 0, 64, 2, 79);
    wind_zw(0x5A, 17, 0, 17, 79);
    console_line(17, 2, txt6);

    write_video(0, 39, txt2, 0x0C);
    write_video(2, 31, tr(Text::receiving), 0x0F);

    wind_zw(0x5B, 24, 1, 24, 78);
    write_video(24, 1, tr(Text::key_hints), 0x5B);

    wind_zw(0x1E, 18, 0, 23, 79);
    wind_zw(0x1D, 3, 0, 16, 79);
    goto_xy(16, 0);

    goto_xy(1, 74);
    char tone[16];
    texts::format(tone, sizeof tone, Text::tone_hz, ton);
    out_string(tone);
    izm_skor_p();

    console_text(0, 9, qso.call_sign);
    console_text(1, 9, qso.name_k);
    console_text(2, 9, qso.qth);
    console_text(0, 65, qso.rst_sent);
    console_text(1, 65, temper);
}

void err_wind(int16_t x, int16_t y, int16_t endx, int16_t endy) {
    uint16_t* saved = popup_open(x, y, endx, endy, 1);
    console_text(int16_t(x + 1), int16_t(y + 20), tr(Text::exit_question));
    ch_k = read_key_code();
    popup_close(x, y, endx, endy, saved);
}

void display_help(int16_t x, int16_t y, int16_t count) {
    // The box may be sized for more rows than the table has.
    for (int i = 0; i < count && i < kHelp1Lines; ++i)
        console_text(int16_t(x + i), y, tr(help1[i]));
}

void hlp_wind(int16_t count, int16_t x, int16_t y, int16_t border) {
    size_t longest = 0;
    for (int i = 0; i < count && i < kHelp1Lines; ++i)
        longest = std::max(longest, std::strlen(tr(help1[i])));
    const int endy = int(longest) + y + 2;
    const int endx = count + x + 1;
    if (x < 0 || x > 24 || y < 0 || y > 79 || endx + 1 > 24 || endy + 1 > 79) {
        out_string(tr(Text::help_off_screen));
        return;
    }
    uint16_t* saved = popup_open(x, y, int16_t(endx), int16_t(endy), border);
    display_help(x, int16_t(y + 1), count);
    sleep_s(10);
    popup_close(x, y, int16_t(endx), int16_t(endy), saved);
}

void hlp2_wind(int16_t border) {
    fixed_help(help2, 11, 16, border);
}

void hlp3_wind(int16_t border) {
    fixed_help(help3, 7, 12, border);
}

void hlp4_wind(int16_t border) {
    fixed_help(help4, 11, 16, border);
}

void show_frequency() {
    const platform::Rig* rig = platform::rig();
    if (!rig) return;
    constexpr int16_t kRow = 17, kCol = 62, kCells = 16;
    const char* const kLost = tr(Text::rig_silent);
    const char* const kUnit = tr(Text::megahertz);
    const int64_t hz = rig->frequency_hz();
    char text[48];
    if (hz < 0)
        std::snprintf(text, sizeof text, "%s", kLost);
    else if (hz == 0)
        std::snprintf(text, sizeof text, "%16s", "");
    else
        std::snprintf(text, sizeof text, "%5lld.%06lld%s", static_cast<long long>(hz / 1000000),
                      static_cast<long long>(hz % 1000000), kUnit);
    text[kCells] = 0;
    char shown[kCells + 1] = {};
    read_string(kRow, kCol, kCells, shown);
    // A logbook look-up's line may take the whole row: it is never drawn
    // over, and the frequency comes back when the row is free again.
    bool blank = true;
    for (int i = 0; i < kCells; ++i) blank = blank && (shown[i] == ' ' || shown[i] == 0);
    const bool ours = blank || std::memcmp(shown + kCells - 4, kUnit, 4) == 0 ||
                      std::memcmp(shown, kLost, kCells) == 0;
    if (ours && std::memcmp(shown, text, kCells) != 0) write_string(kRow, kCol, 0x5A, text);
}

void perek_zw() {
    goto_xy(2, 78);
    if (flag_zw == 1) {
        flag_zw = 0;
        out_char(' ');
    } else {
        flag_zw = 1;
        out_char(uint8_t(nota));
    }
}
