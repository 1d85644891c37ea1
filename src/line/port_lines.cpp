// The serial port's modem lines. Every output is one write of the whole
// modem control value; every input is one read of the modem status value.
// Owns port_lines::state.
#include "line/port_lines.h"

#include "common/mailbox_config.h"
#include "platform/pc.h"

port_lines::State port_lines::state;
void port_lines::reset() {
    state = State{};
}

namespace {

struct PortRow {
    int16_t com, control, status;
};

constexpr PortRow kPorts[4] = {
    {0, 0x3FC, 0x3FE},
    {1, 0x2FC, 0x2FE},
    {2, 0x3EC, 0x3EE},
    {3, 0x2EC, 0x2EE},
};

// 1200 baud, no parity, 1 stop bit, 8 data bits: only brings the UART into
// a known state; the software modem uses none of it.
constexpr uint8_t kBiosInit = 0x83;

}  // namespace

void select_port(int16_t index) {
    if (index < 0 || index > 3) return;
    com_x = kPorts[index].com;
    com_adr1 = kPorts[index].control;
    com_adr2 = kPorts[index].status;
}

int open_com() {
    select_port(comm_port);
    bios_com_init(com_x, kBiosInit);
    ust_dtr();
    return 0;
}

void ust_dtr() {
    port_out(uint16_t(com_adr1), 1);
}
void ust_rts() {
    port_out(uint16_t(com_adr1), 2);
}
void ust_dtr_rts() {
    port_out(uint16_t(com_adr1), 3);
}
void sbros_dtr_rts() {
    port_out(uint16_t(com_adr1), 0);
}

int16_t iport() {
    prt = (port_in(uint16_t(com_adr2)) & 0x10) ? 1 : 0;
    return prt;
}

int iport_count(int count, int16_t level) {
    int found = 0;
    while (count > 0) {
        int step = delay_ms_steady(count);
        if (step == 0) {
            delay_ms(1);
            step = 1;
        }
        if (iport() == level) found += step;
        count -= step;
    }
    return found;
}

int16_t get_dcd() {
    return iport();
}
