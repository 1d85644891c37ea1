// The station's start-up and its wait loop.
#pragma once

namespace station {
// The program's own entry: reads the configuration, draws the mailbox
// screen, opens the port, then waits for calls and keys for ever; it ends
// only through program_exit.
[[noreturn]] void main();
}  // namespace station
