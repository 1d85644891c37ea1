// Resetting the line state for tests.
#include "support/line_state.h"

#include <cstdio>
#include <cstring>

#include "common/shared.h"
#include "line/alphabet.h"
#include "line/port_lines.h"
#include "line/receiver.h"
#include "line/settings.h"
#include "line/text_transport.h"
#include "line/transmitter.h"
#include "logbook/logbook.h"
#include "terminal/terminal_config.h"
#include "terminal/terminal_loop.h"
#include "terminal/transmit_actions.h"

namespace test {

void reset_line_state() {
    reg_ru = 0, reg_la = 1, reg_cif = 0;
    flag_rus = 0;
    skorost = 11, ton = 1000, rew_pr = 1, rew_per = 1;
    flag_zw = 0, fl_kodir = 0;
    simw_nom = 0, simwol2 = 0, xx0 = 3, yy0 = 0;
    fl_d = fl_e = fl_pus = iz = 0;
    fl_r = fl_y = fl_c = fl_m = 0;
    fl_etap0 = fl_etap2 = 0;
    ii = 0;
    std::memset(buf_kor, 0, sizeof buf_kor);
    std::memset(buf_prom, 0, sizeof buf_prom);
    std::memset(buf_str, 0, sizeof buf_str);
    std::memset(str, 0, sizeof str);
    std::memset(string, 0, sizeof string);
    std::memset(buf0, 0, sizeof buf0);
    std::memset(&qso, 0, sizeof qso);
    xx = 18, yy = 1;
    select_port(0);
}

std::string frame_levels(int code, double bit_ms, double stop_ms) {
    char line[64];
    std::snprintf(line, sizeof line, "level 0 %g\n", bit_ms);
    std::string out = line;
    for (int bit = 16; bit > 0; bit >>= 1) {
        std::snprintf(line, sizeof line, "level %d %g\n", (code & bit) ? 1 : 0, bit_ms);
        out += line;
    }
    std::snprintf(line, sizeof line, "level 1 %g\n", stop_ms);
    return out + line;
}

}  // namespace test
