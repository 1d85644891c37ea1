// The message store's slots, record fields and counters. Owns the record
// fields cut from `string` and pointer1, the slot being worked on.
//
// A slot counts as part of its index only when all of its 80 bytes are in
// the file: a slot that is cut short by the end of the file reads as empty
// and never gets a status letter, so nothing is ever written past the end
// of an index.
#include "mailbox/message_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

int16_t first_line_value(DOSFILE* f) {
    char digits[5] = {0};
    dos_fgets(digits, sizeof digits, f);
    return int16_t(std::atoi(digits));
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
    parser();
}

bool set_status(DOSFILE* index, char letter) {
    if (!slot_in_file(index, pointer1) || dos_fseek(index, pointer1 + 4) != 0) return false;
    return dos_fputc(uint8_t(letter), index) >= 0;
}

DOSFILE* open_or_crash(const char* name, const char* mode) {
    DOSFILE* f = dos_fopen(name, mode);
    if (!f) crash();
    return f;
}

int16_t read_counter(const char* name) {
    DOSFILE* f = open_or_crash(name, "r");
    const int16_t value = first_line_value(f);
    dos_fclose(f);
    keep(name, value);
    return value;
}

int16_t next_number(const char* name, int16_t limit, int16_t highest) {
    DOSFILE* f = open_or_crash(name, "r+");
    int value = first_line_value(f) + 1;
    // Only equality goes back to 1: a counter above a lowered limit goes on,
    // up to the highest number its records can hold.
    if (value == limit + 1 || value > highest) value = 1;
    dos_rewind(f);
    dos_fprintf(f, "%d\n", value);
    dos_fclose(f);
    keep(name, int16_t(value));
    return int16_t(value);
}

void body_name(bool bulletin, int n, char* out, int size) {
    std::snprintf(out, size_t(size), bulletin ? "BULLS\\BUL%d.MAI" : "MAIL\\MSG%d.MAI", n);
}
