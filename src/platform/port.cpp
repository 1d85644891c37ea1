// Where the four PC serial ports keep their modem registers.
#include "platform/port.h"

namespace platform {

static constexpr uint16_t kBase[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};

static int com_of(uint16_t address, int offset) {
    for (int i = 0; i < 4; ++i)
        if (address == kBase[i] + offset) return i;
    return -1;
}

int com_of_control_address(uint16_t address) {
    return com_of(address, 4);
}
int com_of_status_address(uint16_t address) {
    return com_of(address, 6);
}

}  // namespace platform
