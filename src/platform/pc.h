// The PC services as the program's own code calls them: plain functions
// over the machine's back ends, in the shape of the BIOS, DOS and C library
// calls of the PC the station was built for. Nothing outside src/platform
// reaches the terminal, the clock, the port, the speaker or a file any other
// way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "platform/dos_file.h"

// Video BIOS, page 0: the machine's screen model (screen.h), rows and
// columns from 0.
uint8_t* video_memory();                                 // the colour text buffer, 160 bytes a row
void bios_set_cursor_shape(uint8_t start, uint8_t end);  // bit 5 of start hides the cursor
void bios_set_cursor(int row, int col);                  // moves the cursor
void bios_get_cursor(int* row, int* col);                // stores the cursor's place
// Scrolls the rectangle up by lines (0 clears it), the new rows in attr.
void bios_scroll_up(int lines, uint8_t attr, int top, int left, int bottom, int right);
uint16_t bios_read_cell();  // character low, attribute high
// Writes ch in attr into count cells from the cursor on; the cursor stays.
void bios_write_cell(uint8_t ch, uint8_t attr, int count);
void bios_set_border(uint8_t colour);  // sets the border colour (low four bits)

// Standard output: teletype output at the cursor, a line end as CR LF.
void out_char(uint8_t ch);
void out_string(const char* text);
// Formats into 1024 bytes (longer output is cut short) and writes that.
void out_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Console window (bounds and cursor from 1): the machine's console
// (console.h), writing into the screen model. con_printf formats into 1024
// bytes; longer output is cut short.
void con_window(int left, int top, int right, int bottom);
void con_textcolor(int colour);
void con_textbackground(int colour);
void con_clear();
void con_putch(uint8_t ch);
void con_puts(const char* text);
void con_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int con_wherex();
int con_wherey();
void con_gotoxy(int x, int y);

// Keyboard. Each look polls the signal input first (the timing's poll),
// unless a key is already waiting, and moves the terminal's typed keys into
// the keyboard buffer; key_get, bios_key and line_get wait for keys that way.
bool key_hit();       // a key is waiting; it stays in the buffer
int key_get();        // without echo; extended keys give 0, then the scan code
uint16_t bios_key();  // scan code high, character code low
// Reads a line into buffer (at most size - 1 characters kept), echoed by
// standard output, Backspace erasing, extended keys and other control
// characters ignored, ended by Enter;
// no line end kept. Returns buffer.
char* line_get(char* buffer, int size);

// Serial port registers and the BIOS serial service, through the machine's
// port back end (port.h). port_in polls the signal input first and, reading
// a modem status register, keeps whether the signal input is at mark, which
// tells the next poll whether a start bit may come at once.
uint8_t port_in(uint16_t address);
void port_out(uint16_t address, uint8_t value);
void bios_com_init(int com, uint8_t parameters);
// How often the station's time has broken off (the computer suspended, the
// station fallen behind the line): a frame received across a change of
// this count is not to be trusted.
uint32_t line_breaks();
// The line's speed as the station keeps it (half a bit in ms), for a modem
// whose filters follow the speed switch; 0 or less is ignored.
void modem_speed(int16_t half_bit_ms);

// Speaker and waits, in station time, through the machine's timing back end.
void sound_on(unsigned hz);
void sound_off();
void delay_ms(int ms);
// Waits up to ms milliseconds in one step while no input can change on the
// way, and returns how many it waited (0 when the back end cannot tell); a
// read after it gives what a read after each of them would have given.
int delay_ms_steady(int ms);
void sleep_s(int seconds);

// Clock: calendar time in seconds since 1970 from the machine's system back
// end, and its local time and text (clock_text.h).
int64_t clock_time();
void clock_tzset();                           // reads the time zone afresh
void clock_local(int64_t t, struct tm* out);  // stores t's local time in *out
size_t clock_format(char* buffer, size_t size, const char* format, const struct tm* t);
// The 24-character text and a line end, in one buffer that the next call
// overwrites.
const char* clock_ctime(int64_t t);
double clock_diff(int64_t later, int64_t earlier);  // seconds from earlier to later

// DOS text files (dos_file.h), as the C library's calls: dos_fopen gives
// nullptr when the file cannot be opened; dos_fclose flushes, closes and frees
// the file, 0 on success and -1 when its last writes or the close failed;
// the rest return what
// the file's own call of the same meaning does.
using DOSFILE = platform::DosFile;
DOSFILE* dos_fopen(const char* name, const char* mode);
int dos_fclose(DOSFILE* f);
int dos_fgetc(DOSFILE* f);
char* dos_fgets(char* buffer, int size, DOSFILE* f);
size_t dos_fread(void* buffer, size_t size, size_t count, DOSFILE* f);
size_t dos_fwrite(const void* buffer, size_t size, size_t count, DOSFILE* f);
int dos_fputc(int ch, DOSFILE* f);
int dos_fputs(const char* text, DOSFILE* f);
int dos_fprintf(DOSFILE* f, const char* format, ...) __attribute__((format(printf, 2, 3)));
int dos_fseek(DOSFILE* f, int32_t offset);  // absolute; 0 on success
int32_t dos_ftell(DOSFILE* f);
void dos_rewind(DOSFILE* f);
// Writes out what is pending and makes the file's contents survive a power
// cut; 0, or -1 when that failed.
int dos_fsync(DOSFILE* f);
// Whether a read, a write, a flush or a seek of f has failed since it was
// opened or rewound.
bool dos_ferror(DOSFILE* f);
// Removes the file of a DOS name; 0, or -1 when it cannot be removed.
int dos_remove(const char* name);
// Gives file `from` the DOS name `to` in one step, replacing a file of that
// name; 0, or -1 when it cannot be done.
int dos_rename(const char* from, const char* to);

// Heap and process: buffers from the machine's system back end (nullptr
// when none can be had), and the program's end through exit_program.
void* heap_alloc(size_t size);
void heap_free(void* p);
[[noreturn]] void program_exit(int status);
