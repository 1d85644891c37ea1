// The mailbox screen and the fatal-error exit.
#include "mailbox/mailbox_screen.h"

#include "common/mailbox_config.h"
#include "common/screen_prims.h"
#include "common/texts.h"
#include "line/port_lines.h"
#include "mailbox/dialogue.h"
#include "platform/pc.h"

int bbs_scr() {
    wind_zw(0x2F, 0, 0, 1, 80);
    write_video(0, 39, "RTTY", 0x2C);
    wind_zw(0x70, 1, 0, 2, 80);
    con_window(1, 3, 80, 24);
    con_textcolor(mbx_text);
    con_textbackground(mbx_back);
    con_clear();
    return 0;
}

namespace {

// The message goes into the mailbox window, at the cursor when it is
// there: a crash inside the status line's drawing finds the console window
// on the status row, whose line end would scroll the message away.
void show_fatal_error() {
    int row, col;
    bios_get_cursor(&row, &col);
    con_window(1, 3, 80, 24);
    con_textcolor(mbx_text);
    con_textbackground(mbx_back);
    if (row >= 2 && row <= 23) con_gotoxy(col + 1, row - 1);
    con_puts(tr(Text::fatal_error));
}

}  // namespace

void crash() {
    if (get_dcd())
        disscnt();
    else
        show_fatal_error();
    sbros_dtr_rts();
    sound_off();
    program_exit(0);
}
