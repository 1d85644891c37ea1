// The status line. It is redrawn only at fixed moments (start-up, the start
// and end of a dialogue, the opening and closing of the console), never
// when the signal merely comes or goes.
#include "mailbox/status_line.h"

#include <cstdio>

#include "common/mailbox_config.h"
#include "common/shared.h"
#include "common/texts.h"
#include "line/port_lines.h"
#include "mailbox/message_store.h"
#include "platform/pc.h"

status_line::State status_line::state;
void status_line::reset() {
    state = State{};
}

namespace {

// Writes text from the cursor and stops at the end of the row. The last
// column is written without moving the cursor, because console output
// there would wrap and scroll the one-row window away. When the waiting
// text and the console text both apply, the second is cut here.
void status_write(const char* text) {
    for (; *text; ++text) {
        const int col = con_wherex() - 1;
        if (col > 79) return;
        if (col == 79) {
            int row, c;
            bios_get_cursor(&row, &c);
            bios_write_cell(uint8_t(*text), uint8_t((status_back & 7) << 4 | (status_text & 0x8F)),
                            1);
            bios_set_cursor(row, 80);
            return;
        }
        con_putch(uint8_t(*text));
    }
}

}  // namespace

int initial() {
    last_bull = read_counter(kLastBul);
    last_msg = read_counter(kLastMsg);
    last_bid = read_counter(kLastBid);
    return 0;
}

int statusln() {
    const int x = con_wherex();
    const int y = con_wherey();
    con_textcolor(status_text);
    con_textbackground(status_back);
    con_window(1, 25, 80, 25);
    con_clear();
    con_gotoxy(10, 1);
    char line[200];
    if (get_dcd()) {
        texts::format(line, sizeof line, Text::status_waiting, callsign);
        status_write(line);
    }
    if (keyboard == 1) status_write(tr(Text::status_console));
    if (!get_dcd() && keyboard == 0) {
        initial();
        texts::format(line, sizeof line, Text::status_idle, comm_port + 1, last_bull, last_msg,
                      last_bid);
        status_write(line);
    }
    con_window(1, 3, 80, 24);
    con_gotoxy(x, y);
    return 0;
}
