// The listings of the store: bulletins page by page from the newest, the
// last few, a range of numbers, and the user's personal messages (with the
// console's listings by type and status for every user).
#pragma once

#include <cstdint>

extern int16_t pointer2;  // rows written on the page being shown

int list();
int list10();
int listlast();
int listbtwn();
int listmine();
int header();
int scrnprnt();
int msgprint();
int priv_ate();
int none();
