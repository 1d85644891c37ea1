// Where control passes upwards: the hooks by which a lower layer runs a
// part of an upper one (a key while the receiver waits, the placeholder
// echo, Esc in the terminal, TERM at the console), installed in one place.
#pragma once

// Installs every hook of the lower layers. The station's main calls it
// first; tests in process call it through their simulated machine.
void connect_layers();
