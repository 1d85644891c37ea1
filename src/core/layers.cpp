// The hooks of the lower layers, filled with the upper layers' functions.
// Keys are read by the receivers only while they wait for a start bit: the
// terminal's receiver hands them to the terminal's key handler, the
// mailbox's to the sysop console.
#include "core/layers.h"

#include "line/receiver.h"
#include "line/transmitter.h"
#include "mailbox/mailbox_screen.h"
#include "mailbox/sysop_console.h"
#include "terminal/terminal_loop.h"
#include "terminal/transmit_actions.h"

namespace {

void open_console() {
    sysop();
}

void console_over_mailbox_screen() {
    bbs_scr();
    sysop();
}

}  // namespace

void connect_layers() {
    receiver_hooks.terminal_key = perekl;
    receiver_hooks.mailbox_key = open_console;
    transmitter_hooks.echo_placeholder = send_placeholder;
    terminal_hooks.open_console = console_over_mailbox_screen;
    console_hooks.term = term_from_console;
}
