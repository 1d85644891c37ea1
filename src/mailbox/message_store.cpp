// The message store's slots, record fields and counters. Owns the record
// fields cut from `string` and pointer1, the slot being worked on.
//
// A slot counts as part of its index only when all of its 80 bytes are in
// the file: a slot that is cut short by the end of the file reads as empty
// and never gets a status letter, so nothing is ever written past the end
// of an index. A slot that is whole but damaged reads as killed, so that a
// damaged index never shows a record to somebody it was not meant for.
//
// Every write here is put on disk before it counts as done: the store must
// be as the caller was told after a power cut.
#include "mailbox/message_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/mailbox_config.h"
#include "common/shared.h"
#include "mailbox/mailbox_screen.h"
#include "mailbox/status_line.h"

message_store::State message_store::state;
void message_store::reset() {
    state = State{};
}

namespace {

constexpr int kSlot = 80;
constexpr int kRecordLine = 79;  // 78 characters and the line feed
constexpr int kSubject = 40;
constexpr int16_t kHighestNumber = 999;  // the record's number field holds 3 digits

// Whether the last byte of the slot at pos is on disk. The probe reads one
// character there: the position moves past the byte if it exists, also when
// the byte is a CR (dropped by the text read) and the file ends after it.
bool slot_in_file(DOSFILE* index, int32_t pos) {
    if (pos < 0) return false;
    const int32_t last = pos + kSlot - 1;
    if (dos_fseek(index, last) != 0) return false;
    dos_fgetc(index);
    return dos_ftell(index) > last;
}

// A callsign field: six characters, each blank a zero byte.
void cut_call(char* field, const char* src) {
    for (int i = 0; i < 6; ++i) field[i] = src[i] == ' ' ? '\0' : src[i];
    field[6] = '\0';
}

// The global that keeps the value of a counter file, if it has one.
int16_t* counter_global(const char* name) {
    if (std::strcmp(name, kLastMsg) == 0) return &last_msg;
    if (std::strcmp(name, kLastBul) == 0) return &last_bull;
    if (std::strcmp(name, kLastBid) == 0) return &last_bid;
    return nullptr;
}

// The value of the first line of a counter file: digits between blanks,
// else -1.
int first_line_value(DOSFILE* f) {
    char digits[5] = {0};
    dos_fgets(digits, sizeof digits, f);
    const char* p = digits;
    while (*p == ' ') ++p;
    int value = 0, count = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++count) value = value * 10 + (*p - '0');
    while (*p == ' ') ++p;
    if (*p != '\0' && *p != '\n') return -1;
    return count > 0 ? value : 0;
}

bool one_of(char c, const char* letters) {
    return c != '\0' && std::strchr(letters, c) != nullptr;
}

// Whether the record just read into `string` is one that slot n can hold.
bool intact(int n) {
    char expected[12];
    std::snprintf(expected, sizeof expected, "%3d", n);
    return std::memcmp(string, expected, 3) == 0 && one_of(string[3], "PBK") &&
           one_of(string[4], "NYKF$") && std::memcmp(string + 75, "---", 3) == 0;
}

void keep(const char* name, int16_t value) {
    if (int16_t* global = counter_global(name)) *global = value;
}

}  // namespace

int c_string() {
    std::memset(string, 0, sizeof string);
    return 0;
}

int parser() {
    std::memcpy(number, string, 3);
    number[3] = '\0';
    type[0] = string[3];
    type[1] = '\0';
    status[0] = string[4];
    status[1] = '\0';
    cut_call(to, string + 5);
    cut_call(at, string + 11);
    cut_call(from, string + 17);
    std::memset(subject, 0, sizeof subject);
    std::memcpy(subject, string + 23, kSubject);
    // Position 0 is never looked at: a subject whose positions 1 to 39 are
    // all blanks keeps them.
    for (int i = kSubject - 1; i >= 1; --i)
        if (subject[i] != ' ') {
            subject[i + 1] = '\0';
            break;
        }
    std::memset(bid, 0, sizeof bid);
    std::memcpy(bid, string + 63, 12);
    return 0;
}

void read_slot(DOSFILE* index, int n) {
    c_string();
    pointer1 = int32_t(n) * kSlot;
    if (slot_in_file(index, pointer1) && dos_fseek(index, pointer1) == 0)
        dos_fgets(string, kRecordLine + 1, index);
    if (string[3] != '\0' && !intact(n)) {
        c_string();
        std::snprintf(string, sizeof string, "%3dKK", n);
    }
    parser();
}

bool set_status(DOSFILE* index, char letter) {
    if (!slot_in_file(index, pointer1) || dos_fseek(index, pointer1 + 4) != 0) return false;
    return dos_fputc(uint8_t(letter), index) >= 0 && on_disk(index);
}

bool mark_slot(DOSFILE* index, int n) {
    if (dos_fseek(index, int32_t(n) * kSlot) != 0) return false;
    dos_fprintf(index, "%3dKK%73s\n", n, "---");
    return on_disk(index);
}

bool on_disk(DOSFILE* f) {
    return dos_fsync(f) == 0 && !dos_ferror(f);
}

DOSFILE* open_or_crash(const char* name, const char* mode) {
    DOSFILE* f = dos_fopen(name, mode);
    if (!f) crash();
    return f;
}

int16_t counter_highest(const char* name) {
    if (std::strcmp(name, kLastBid) == 0) return max_bids;
    return std::min<int16_t>(std::strcmp(name, kLastBul) == 0 ? max_bulls : max_msgs,
                             kHighestNumber);
}

int16_t read_counter(const char* name) {
    DOSFILE* f = open_or_crash(name, "r");
    int value = first_line_value(f);
    dos_fclose(f);
    if (value < 0 || value > counter_highest(name)) value = 0;
    keep(name, int16_t(value));
    return int16_t(value);
}

int16_t number_after(const char* name, int16_t value) {
    return value >= counter_highest(name) ? 1 : int16_t(value + 1);
}

bool write_counter(const char* name, int16_t value) {
    DOSFILE* f = open_or_crash(name, "r+");
    dos_fprintf(f, "%d\n", value);
    const bool ok = on_disk(f);
    if (dos_fclose(f) != 0 || !ok) return false;
    keep(name, value);
    return true;
}

void body_name(bool bulletin, int n, char* out, int size) {
    std::snprintf(out, size_t(size), bulletin ? "BULLS\\BUL%d.MAI" : "MAIL\\MSG%d.MAI", n);
}

void body_temp_name(bool bulletin, int n, char* out, int size) {
    std::snprintf(out, size_t(size), bulletin ? "BULLS\\BUL%d.TMP" : "MAIL\\MSG%d.TMP", n);
}
