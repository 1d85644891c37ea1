// The program-wide shared buffers and switches, and their reset.
#include "common/shared.h"

shared::State shared::state;
void shared::reset() {
    state = State{};
}
