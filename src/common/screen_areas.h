// The parts of the screen that the terminal and the logbook both draw in:
// the receive area (rows 3 to 16), the terminal's transmit area (rows 18 to
// 23), and the pop-up box that keeps the cells it covers and gives them
// back when it closes.
#pragma once

#include <cstdint>

// Opens a pop-up over rows x - 1 to endx - 1 and columns y - 1 to endy (its
// frame included, drawn when border is not 0): the covered cells are kept
// in a heap buffer, which is returned; no memory for it ends the program
// (status 1).
uint16_t* popup_open(int16_t x, int16_t y, int16_t endx, int16_t endy, int16_t border);
// Puts back the cells that popup_open kept in saved and frees the buffer.
void popup_close(int16_t x, int16_t y, int16_t endx, int16_t endy, uint16_t* saved);
// Shows text at row x + 1, column y + 13 of a framed pop-up (as popup_open
// takes x, y, endx, endy) for one second, then gives the cells back.
void promt(const char* text, int16_t x, int16_t y, int16_t endx, int16_t endy);
// Clears the receive area in its colours and puts the cursor on its last row.
void cls_rx();
// Clears the transmit area in its colours and puts the cursor on its last row.
void cls_tx();
