// The mailbox screen and the fatal-error exit.
#include "mailbox/mailbox_screen.h"

#include "common/mailbox_config.h"
#include "common/screen_prims.h"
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

void crash() {
    if (get_dcd())
        disscnt();
    else
        con_puts("\r Фатальная ошибка. Программа закрывается.\n");
    sbros_dtr_rts();
    sound_off();
    program_exit(0);
}
