// Deleting messages: the status of their index records becomes K.
#pragma once

// K with numbers in str (An for a personal message): up to 15 numbers;
// each record that its addressee or author (or the console) may kill gets
// status K in its index, with the notice through notify; one that may not
// (killed or forwarded already, another user's, an empty callsign, beyond
// the end of the index) gets the refusal. A number beyond max_msgs or
// max_bulls gets invalid. Sets invalid_flag. Returns 0.
int kill();
// KM: every personal message to callsign that was read (Y) becomes K, each
// with its notice; "none" when there was none. Sets invalid_flag. Returns 0.
int killmine();
