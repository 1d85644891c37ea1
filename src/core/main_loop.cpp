// Start-up and the wait loop. A call is answered only in the turn in which
// the receiver completed it: the buffers of a finished call are never
// cleared, and a later turn without a signal must not take them for a new
// call.
#include "core/main_loop.h"

#include <cstring>

#include "core/config.h"
#include "core/shared.h"
#include "core/status_line.h"
#include "line/alphabet.h"
#include "line/port_lines.h"
#include "line/receiver.h"
#include "line/settings.h"
#include "line/text_transport.h"
#include "mailbox/dialogue.h"
#include "mailbox/sysop_console.h"
#include "platform/pc.h"
#include "terminal/screen_prims.h"

int16_t fl_etap1 = 0;
int16_t bbs_flag = 0;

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

int get_time() {
    clock_tzset();
    struct tm now;
    clock_local(clock_time(), &now);
    char text[80];
    clock_format(text, sizeof text, "%H:%M             %d-%m-%Y", &now);
    goto_xy(1, 27);
    out_printf("%s\n", text);
    goto_xy(3, 0);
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

void station::main() {
    // Console output always goes through the video BIOS on this machine.
    config();
    bbs_scr();
    open_com();
    statusln();
    skorost = 11;
    ton = 1000;
    izm_skor_p();
    cursor_ubrat();
    con_textcolor(monitor_text);
    con_textbackground(monitor_back);
    flag_rus = 0;
    ust_dtr();

    for (;;) {
        get_time();
        bbs_flag = 0;
        fl_etap1 = 0;
        fl_etap0 = 0;
        if (get_dcd())
            while (fl_etap0 != 1) as_rcve2();
        std::strcpy(callsign, buf_kor);
        write_video(0, 2, buf_kor, 0x5A);
        if (fl_etap0 == 1 && std::strcmp(buf_prom, my_call) == 0) {
            write_video(0, 12, " CONNECT ", 0x5A);
            fl_etap1 = 1;
        }
        if (fl_etap1 == 1) caller();
        if (key_hit() && !get_dcd()) sysop();
    }
}
