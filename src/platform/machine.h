// The machine the program runs on: the screen model with its console window
// and keyboard buffer, and the back ends of the four service groups, chosen
// once at start-up. Also the ways out: every exit, signal and crash switches
// the keying lines off, silences the speaker and gives the user's terminal
// back before the process ends.
#pragma once

#include <functional>
#include <string>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/last_words.h"
#include "platform/port.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "platform/terminal.h"
#include "platform/timing.h"

namespace platform {

struct Machine {
    Screen screen;
    Console console{screen};
    Keyboard keyboard;
    LastWords last_words;          // the text written since the cursor was last placed
    Terminal* terminal = nullptr;  // none: nothing is drawn, no keys typed
    Port* port = nullptr;
    Timing* timing = nullptr;
    System* system = nullptr;
    // Runs scenario commands as station time passes; may be null.
    TimeListener* world = nullptr;
};

// The one machine of the process.
Machine& machine();

// Makes these back ends the machine's (any may be null), resets the screen
// model, the console window, the keyboard and the last words, drops the
// exit hook, makes the machine's time reach the world and the terminal
// through the timing's listener, and arms the safety handlers for signals
// and crashes (once).
void install(Terminal* terminal, Port* port, Timing* timing, System* system, TimeListener* world);
// Forgets the back ends and the exit hook (tests install a fresh machine for
// each case); the screen model keeps its cells.
void uninstall();

// Thrown by exit_program and caught by the program's entry (or a test).
struct ProgramExit {
    int status;
};

// Called once on the way out, after the lines are released and before the
// terminal is given back: a scenario writes its final screen dump here.
void set_exit_hook(std::function<void(int status)> hook);

// Releases the keying lines, silences the speaker, flushes and closes every
// DOS file still open, runs the exit hook, draws the screen a last time and
// restores the terminal, then throws ProgramExit{status}; only the first call
// does all that, a later one only throws. Once the terminal is the user's
// again, the last words written on its screen (LastWords) are repeated on
// standard error, and a message is written there as one line, so that both
// are seen after the screen is gone.
[[noreturn]] void exit_program(int status, const std::string& message = std::string());

// Switches RTS off on every port whose modem control value last written
// had it on, DTR staying as it was: a transmitter keyed by RTS is released,
// and the station's next write of a keying value keys it again. Returns
// whether any was on; does nothing before a port is installed.
bool unkey_transmitter();

// The part of the way out that is safe in a signal handler: releases the
// keying lines and leaves the port (Port::leave), silences the speaker and
// restores the terminal of the installed back ends.
void emergency_stop() noexcept;

}  // namespace platform
