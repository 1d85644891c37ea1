// Resetting the program's units for tests.
#include "support/fresh_station.h"

#include "common/contact.h"
#include "common/mailbox_config.h"
#include "common/screen_prims.h"
#include "common/shared.h"
#include "common/texts.h"
#include "line/alphabet.h"
#include "line/port_lines.h"
#include "line/receiver.h"
#include "line/settings.h"
#include "line/text_transport.h"
#include "line/transcript.h"
#include "line/transmitter.h"
#include "logbook/logbook.h"
#include "mailbox/dialogue.h"
#include "mailbox/entry.h"
#include "mailbox/listing.h"
#include "mailbox/message_store.h"
#include "mailbox/reading.h"
#include "mailbox/status_line.h"
#include "terminal/terminal_config.h"
#include "terminal/terminal_loop.h"
#include "terminal/transmit_actions.h"

namespace test {

void fresh_station() {
    contact::reset();
    mailbox_config::reset();
    screen_prims::reset();
    shared::reset();
    texts::reset();
    alphabet::reset();
    port_lines::reset();
    receiver::reset();
    settings::reset();
    text_transport::reset();
    transcript::reset();
    transmitter::reset();
    logbook::reset();
    dialogue::reset();
    entry::reset();
    listing::reset();
    message_store::reset();
    reading::reset();
    status_line::reset();
    terminal_config::reset();
    terminal_loop::reset();
    transmit_actions::reset();
    skorost = 11;
    select_port(0);
}

}  // namespace test
