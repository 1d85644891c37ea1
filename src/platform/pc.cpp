// The PC services as plain functions over the machine's back ends. The
// state here is what the signal input showed last, which tells the timing
// back end how quickly a poll must come round again, and the modem control
// values last written. Every text
// written and every placing of the cursor is told to the machine's last
// words.
#include "platform/pc.h"

#include <cstdarg>
#include <cstdio>

#include "platform/clock_text.h"
#include "platform/machine.h"

using platform::machine;

namespace {

bool line_at_mark = false;
// The modem control value last written to each port, -1 before the first.
int last_control[4] = {-1, -1, -1, -1};

void poll_input() {
    machine().timing->poll(line_at_mark);
}

}  // namespace

uint8_t* video_memory() {
    return machine().screen.memory();
}

void bios_set_cursor_shape(uint8_t start, uint8_t end) {
    machine().screen.set_cursor_shape(start, end);
}

void bios_set_cursor(int row, int col) {
    machine().last_words.placed();
    machine().screen.set_cursor(row, col);
}

void bios_get_cursor(int* row, int* col) {
    *row = machine().screen.cursor_row();
    *col = machine().screen.cursor_col();
}

void bios_scroll_up(int lines, uint8_t attr, int top, int left, int bottom, int right) {
    machine().screen.scroll_up(lines, attr, top, left, bottom, right);
}

uint16_t bios_read_cell() {
    return machine().screen.read_cell();
}

void bios_write_cell(uint8_t ch, uint8_t attr, int count) {
    machine().screen.write_cell(ch, attr, count);
}

void bios_set_border(uint8_t colour) {
    machine().screen.set_border(colour);
}

void out_char(uint8_t ch) {
    // Standard output is a text stream: a line end is CR LF on the console.
    if (ch == '\n') machine().screen.tty_put('\r');
    machine().screen.tty_put(ch);
    machine().last_words.written(ch);
}

void out_string(const char* text) {
    while (*text) out_char(uint8_t(*text++));
}

void out_printf(const char* format, ...) {
    char buffer[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    out_string(buffer);
}

void con_window(int left, int top, int right, int bottom) {
    machine().last_words.placed();
    machine().console.window(left, top, right, bottom);
}
void con_textcolor(int colour) {
    machine().console.text_color(colour);
}
void con_textbackground(int colour) {
    machine().console.text_background(colour);
}
void con_clear() {
    machine().last_words.placed();
    machine().console.clear();
}
void con_putch(uint8_t ch) {
    machine().console.put(ch);
    machine().last_words.written(ch);
}
void con_puts(const char* text) {
    while (*text) con_putch(uint8_t(*text++));
}

void con_printf(const char* format, ...) {
    char buffer[1024];
    va_list ap;
    va_start(ap, format);
    const int n = vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    if (n < 0) return;
    const int length = n < int(sizeof buffer) ? n : int(sizeof buffer) - 1;
    for (int i = 0; i < length; ++i) con_putch(uint8_t(buffer[i]));
}

int con_wherex() {
    return machine().console.where_x();
}
int con_wherey() {
    return machine().console.where_y();
}
void con_gotoxy(int x, int y) {
    machine().last_words.placed();
    machine().console.go_to(x, y);
}

bool key_hit() {
    auto& m = machine();
    // A key already waiting is not waited for: the test yields nothing, so
    // that reading both halves of an extended key, or keys typed ahead,
    // costs no time.
    if (!m.keyboard.waiting()) poll_input();
    if (m.terminal) m.terminal->read_keys(m.keyboard);
    return m.keyboard.waiting();
}

int key_get() {
    while (!key_hit()) {
    }
    return machine().keyboard.read_char();
}

uint16_t bios_key() {
    while (!key_hit()) {
    }
    return machine().keyboard.read_word();
}

char* line_get(char* buffer, int size) {
    int len = 0;
    for (;;) {
        const int ch = key_get();
        if (ch == 0) {
            key_get();  // the scan code of an extended key: no place in a line
            continue;
        }
        if (ch == '\r') break;
        if (ch == '\b') {
            if (len > 0) {
                --len;
                out_string("\b \b");
            }
            continue;
        }
        // A typed control character would break the files that lines go
        // into (a CR or Ctrl-Z in a log record hides the records after it).
        if (ch < 0x20 || ch == 0x7F) continue;
        if (len < size - 1) {
            buffer[len++] = char(ch);
            out_char(uint8_t(ch));
        }
    }
    buffer[len] = 0;
    out_char('\n');
    return buffer;
}

uint8_t port_in(uint16_t address) {
    poll_input();
    auto& m = machine();
    if (platform::com_of_status_address(address) < 0) return m.port->read(address);
    const uint8_t value = m.port->read_at(address, m.timing->read_moment_ns());
    line_at_mark = (value & platform::kCts) != 0;
    return value;
}

void port_out(uint16_t address, uint8_t value) {
    auto& m = machine();
    const int com = platform::com_of_control_address(address);
    // The same value again switches no line: the station's moment need not
    // be met (the terminal sets its receive state on every turn of its loop).
    if (com < 0 || last_control[com] == value) return m.port->write(address, value);
    last_control[com] = value;
    m.port->write_at(address, value, m.timing->write_moment_ns());
    m.timing->written();
}
uint32_t line_breaks() {
    return machine().timing->breaks();
}

bool platform::unkey_transmitter() {
    static constexpr uint16_t kControl[4] = {0x3FC, 0x2FC, 0x3EC, 0x2EC};
    Machine& m = machine();
    if (!m.port) return false;
    bool keyed = false;
    for (int com = 0; com < 4; ++com) {
        if (last_control[com] < 0 || (last_control[com] & kRts) == 0) continue;
        keyed = true;
        last_control[com] &= ~kRts;
        m.port->write(kControl[com], uint8_t(last_control[com]));
    }
    return keyed;
}

void bios_com_init(int com, uint8_t parameters) {
    machine().port->bios_init(com, parameters);
}

void modem_speed(int16_t half_bit_ms) {
    if (half_bit_ms > 0) machine().port->set_baud(500.0 / half_bit_ms);
}

void sound_on(unsigned hz) {
    machine().timing->tone(hz);
}
void sound_off() {
    machine().timing->tone_off();
}
void delay_ms(int ms) {
    machine().timing->wait_ms(ms);
}
int delay_ms_steady(int ms) {
    return machine().timing->wait_steady_ms(ms);
}
void sleep_s(int seconds) {
    machine().timing->wait_s(seconds);
}

int64_t clock_time() {
    return machine().system->calendar_now();
}
void clock_tzset() {
    machine().system->update_time_zone();
}
void clock_local(int64_t t, struct tm* out) {
    platform::local_time(t, out);
}

size_t clock_format(char* buffer, size_t size, const char* format, const struct tm* t) {
    return platform::format_time(buffer, size, format, t);
}

const char* clock_ctime(int64_t t) {
    static char text[26];
    platform::ctime_text(t, text);
    return text;
}

double clock_diff(int64_t later, int64_t earlier) {
    return double(later - earlier);
}

DOSFILE* dos_fopen(const char* name, const char* mode) {
    return DOSFILE::open(name, mode);
}

int dos_fclose(DOSFILE* f) {
    const bool ok = f->close();
    delete f;
    return ok ? 0 : -1;
}

int dos_fgetc(DOSFILE* f) {
    return f->get_char();
}
char* dos_fgets(char* buffer, int size, DOSFILE* f) {
    return f->get_line(buffer, size);
}
size_t dos_fread(void* buffer, size_t size, size_t count, DOSFILE* f) {
    return f->read(buffer, size, count);
}
size_t dos_fwrite(const void* buffer, size_t size, size_t count, DOSFILE* f) {
    return f->write(buffer, size, count);
}
int dos_fputc(int ch, DOSFILE* f) {
    return f->put_char(ch);
}
int dos_fputs(const char* text, DOSFILE* f) {
    return f->put_string(text);
}

int dos_fprintf(DOSFILE* f, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const int n = f->vprint(format, ap);
    va_end(ap);
    return n;
}

int dos_fseek(DOSFILE* f, int32_t offset) {
    return f->seek(offset) ? 0 : -1;
}
int32_t dos_ftell(DOSFILE* f) {
    return f->tell();
}
void dos_rewind(DOSFILE* f) {
    f->rewind();
}
int dos_fsync(DOSFILE* f) {
    return f->sync() ? 0 : -1;
}
bool dos_ferror(DOSFILE* f) {
    return f->failed();
}
int dos_remove(const char* name) {
    return DOSFILE::remove(name) ? 0 : -1;
}
int dos_rename(const char* from, const char* to) {
    return DOSFILE::rename(from, to) ? 0 : -1;
}

void* heap_alloc(size_t size) {
    return machine().system->allocate(size);
}
void heap_free(void* p) {
    machine().system->release(p);
}
void program_exit(int status) {
    platform::exit_program(status);
}
