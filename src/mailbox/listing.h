// The listings of the store: bulletins page by page from the newest, the
// last few, a range of numbers, and the user's personal messages (with the
// console's listings by type and status for every user).
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace listing {
// The listings' row counter and the index the page listing holds open.
struct State {
    // Rows written on the page being shown, plus one: the listings set it
    // to 1, scrnprnt and msgprint count; the sysop console gives back the
    // value of the work it interrupted.
    int16_t pointer2 = 0;
    // The bulletin index of the walk in progress (list and listlast open
    // and close it).
    DOSFILE* bull_index = nullptr;
};
extern State state;
// Puts every field back to its start value.
void reset();
}  // namespace listing

inline int16_t& pointer2 = listing::state.pointer2;

// L: the bulletins from the newest, 10 rows a page, each page followed by
// the question whether to go on, answered at the keyboard (getkeys) or by
// the caller (receive_command) into str; Y or L gives the next page. An
// answer N sets invalid_flag; any other stays in str for the command tests
// after L. With neither the keyboard (keyboard 0) nor a signal left, the
// listing ends with the farewell (disscnt); a caller who sends no answer
// for time_out seconds gets "Время кончилось..." and the farewell. Refreshes last_bull from its
// counter file and clears str before the first page. Returns 0.
int list();
// One page of the walk: the heading and up to 10 rows, going on below
// pointer1. Returns 0.
int list10();
// LL n: sets invalid_flag, clears `string` and refreshes last_bull; for n
// other than 0, clears str and shows the heading and the last n bulletins
// (at most 50). Returns 0.
int listlast();
// L n1 n2: the bulletins numbered n1 to n2 (in either order, cut to
// max_bulls; n2 0 or missing stands for last_bull), up to the first empty
// slot; personal messages only at the console; killed and forwarded ones
// never. A range that starts below 1 shows nothing; otherwise "none" when
// no row was shown. Sets invalid_flag. Returns 0.
int listbtwn();
// LM, LN, M and the console's LIST commands: the heading and the rows of
// the personal messages chosen by str, for callsign (LM its messages not
// killed or forwarded, LN its new ones, M also those it wrote; at the
// console LIST PRIVATE, NO, YES, FORWARDED or KILLED for every user), or
// "none". Sets invalid_flag and clears `string`. Returns 0.
int listmine();
// The listing's heading row. Returns 0.
int header();
// Reply the record fields as a bulletin row, or (msgprint) as a personal
// message row numbered A<number>; each counts its row in pointer2. Return 0.
int scrnprnt();
int msgprint();
// The personal message's row (scrnprnt), only for its addressee or author
// or at the console. Returns 0.
int priv_ate();
// Replies that there is no new mail. Returns 0.
int none();
