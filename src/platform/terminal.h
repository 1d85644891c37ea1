// The back end of the screen and keyboard group: where the screen model is
// shown and where typed keys come from. The real back end draws the cells in
// the user's terminal and decodes its input; without one (headless runs)
// nothing is drawn and keys come only from a scenario.
#pragma once

#include "platform/keyboard.h"
#include "platform/screen.h"

namespace platform {

class Terminal {
  public:
    virtual ~Terminal() = default;
    // Shows what changed in screen since the last call.
    virtual void present(const Screen& screen) = 0;
    // Moves the keys typed since the last call into keyboard; never blocks.
    virtual void read_keys(Keyboard& keyboard) = 0;
    // Gives the user's terminal back as it was; safe to call from a signal
    // handler and more than once.
    virtual void restore() noexcept = 0;
};

}  // namespace platform
