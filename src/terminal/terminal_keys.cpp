// Reading the terminal's keys as one code each. Owns no state.
#include "terminal/terminal_keys.h"

#include "platform/pc.h"

int16_t read_key_code() {
    int key = key_get();
    if (key == 0) key = key_get() + 128;
    return int16_t(key);
}

void wait_for_enter() {
    while (read_key_code() != kKeyEnter) {
    }
}
