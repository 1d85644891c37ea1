// The contact being worked and the own station's texts, and their reset.
#include "common/contact.h"

contact::State contact::state;
void contact::reset() {
    state = State{};
}
