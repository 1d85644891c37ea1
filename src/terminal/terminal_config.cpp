// Reading the terminal's configuration file. Each line is read within its
// own read limit into a line buffer and then cut to the size of its
// variable, so that a long line can never run past a variable: the read
// limit decides how the file's lines are split, the variable's size how
// much of a value is kept.
#include "terminal/terminal_config.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "common/contact.h"
#include "common/mailbox_config.h"
#include "common/texts.h"
#include "line/port_lines.h"
#include "logbook/logbook.h"
#include "platform/pc.h"
#include "terminal/terminal_keys.h"

terminal_config::State terminal_config::state;
void terminal_config::reset() {
    state = State{};
}

namespace {

using terminal_config::state;

// 1200 baud, no parity, 1 stop bit, 8 data bits: only a defined state for
// the UART, which the software modem does not use.
constexpr uint8_t kBiosInit = 0x83;

struct Value {
    char* variable;
    size_t size;
    int16_t limit;  // the read limit of its line
};

[[noreturn]] void no_file() {
    out_string(tr(Text::no_terminal_config));
    wait_for_enter();
    program_exit(1);
}

void select_named_port() {
    static const char* const names[4] = {"COM1", "COM2", "COM3", "COM4"};
    for (int16_t i = 0; i < 4; ++i)
        if (std::strcmp(port, names[i]) == 0) select_port(i);
}

}  // namespace

int init_str(char* str, int16_t len) {
    if (!state.cfg_file || !dos_fgets(str, len, state.cfg_file)) {
        if (state.cfg_file) dos_fclose(state.cfg_file);
        state.cfg_file = nullptr;
        out_string(tr(Text::terminal_config_unreadable));
        program_exit(1);
    }
    const size_t n = std::strlen(str);
    if (n > 0) str[n - 1] = 0;
    return 0;
}

void init_sys() {
    const Value values[] = {
        {port, sizeof port, 7},
        {my_call, sizeof my_call, 15},
        {my_name, sizeof my_name, 20},
        {my_qth, sizeof my_qth, 25},
        {my_log, sizeof my_log, 80},
        {save_fn, sizeof save_fn, 80},
        {temper, sizeof temper, 10},
        {qso.call_sign, sizeof qso.call_sign, 10},
        {qso.name_k, sizeof qso.name_k, 15},
        {qso.qth, sizeof qso.qth, 20},
        {qso.rst_sent, sizeof qso.rst_sent, 6},
    };
    state.cfg_file = dos_fopen("TERVALDO.CFG", "r");
    if (!state.cfg_file) no_file();
    char line[81];
    for (const Value& v : values) {
        init_str(line, v.limit);
        const size_t n = std::min(std::strlen(line), v.size - 1);
        std::memcpy(v.variable, line, n);
        v.variable[n] = 0;
    }
    dos_fclose(state.cfg_file);
    state.cfg_file = nullptr;
    select_named_port();
    bios_com_init(com_x, kBiosInit);
    nomer_qso();
}
