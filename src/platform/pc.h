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

// Video BIOS, page 0.
uint8_t* video_memory();  // the colour text buffer, 160 bytes a row
void bios_set_cursor_shape(uint8_t start, uint8_t end);
void bios_set_cursor(int row, int col);
void bios_get_cursor(int* row, int* col);
void bios_scroll_up(int lines, uint8_t attr, int top, int left, int bottom, int right);
uint16_t bios_read_cell();  // character low, attribute high
void bios_write_cell(uint8_t ch, uint8_t attr, int count);
void bios_set_border(uint8_t colour);

// Standard output: teletype output at the cursor.
void out_char(uint8_t ch);
void out_string(const char* text);
void out_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Console window (bounds and cursor from 1).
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

// Keyboard.
bool key_hit();                          // a key is waiting; it stays in the buffer
int key_get();                           // without echo; extended keys give 0, then the scan code
uint16_t bios_key();                     // scan code high, character code low
char* line_get(char* buffer, int size);  // with echo, ended by Enter; no line end kept

// Serial port registers and the BIOS serial service.
uint8_t port_in(uint16_t address);
void port_out(uint16_t address, uint8_t value);
void bios_com_init(int com, uint8_t parameters);
// The line's speed as the station keeps it (half a bit in ms), for a modem
// whose filters follow the speed switch.
void modem_speed(int16_t half_bit_ms);

// Speaker and waits.
void sound_on(unsigned hz);
void sound_off();
void delay_ms(int ms);
void sleep_s(int seconds);

// Clock.
int64_t clock_time();
void clock_tzset();
void clock_local(int64_t t, struct tm* out);
size_t clock_format(char* buffer, size_t size, const char* format, const struct tm* t);
const char* clock_ctime(int64_t t);  // the 24-character text and a line end
double clock_diff(int64_t later, int64_t earlier);

// DOS text files.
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

// Heap and process.
void* heap_alloc(size_t size);
void heap_free(void* p);
[[noreturn]] void program_exit(int status);
