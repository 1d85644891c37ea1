// Start-up and the wait loop. A call is answered only in the turn in which
// the receiver completed it: the buffers of a call not addressed here are
// kept, and a later turn without a signal must not take them for a new
// call. A dialogue empties them when it ends.
#include "core/main_loop.h"

#include <cstring>

#include "common/clock.h"
#include "common/mailbox_config.h"
#include "common/screen_prims.h"
#include "common/shared.h"
#include "common/texts.h"
#include "core/layers.h"
#include "line/alphabet.h"
#include "line/port_lines.h"
#include "line/receiver.h"
#include "line/settings.h"
#include "line/text_transport.h"
#include "mailbox/dialogue.h"
#include "mailbox/mailbox_screen.h"
#include "mailbox/status_line.h"
#include "mailbox/sysop_console.h"
#include "platform/pc.h"
#include "platform/rig.h"

namespace {

// A rig that has stopped answering is named on the title rows while the
// mailbox waits, so that a sysop coming back sees why nothing was keyed.
void show_lost_rig() {
    const platform::Rig* rig = platform::rig();
    if (rig && rig->frequency_hz() < 0) write_video(1, 62, tr(Text::rig_silent), 0x70);
}

}  // namespace

void station::main() {
    connect_layers();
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
        show_lost_rig();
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
        if (fl_etap1 == 1) {
            char served[sizeof callsign];
            std::strcpy(served, callsign);
            // Another station called this mailbox during the dialogue, which
            // left its call in the buffers: it is served next, as itself.
            while (caller() == 1) {
                std::strcpy(callsign, buf_kor);
                std::strcpy(served, callsign);
                write_video(0, 2, buf_kor, 0x5A);
                write_video(0, 12, " CONNECT ", 0x5A);
            }
            // The recognisers were emptied at the dialogue's end; the title
            // bar still names the last station served.
            write_video(0, 2, served, 0x5A);
        }
        if (key_hit() && !get_dcd()) sysop();
    }
}
