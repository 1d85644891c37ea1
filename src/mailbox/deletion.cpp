// Deletion: K with numbers kills personal messages (A5) and bulletins (12)
// by number, KM kills the user's personal messages that were already read.
// A killed record keeps its slot and its text file; only its status letter
// becomes K, on disk before the user hears that it is killed. No state of its own: the record
// fields and pointer1 belong to the store.
#include "mailbox/deletion.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/mailbox_config.h"
#include "common/shared.h"
#include "common/texts.h"
#include "mailbox/dialogue.h"
#include "mailbox/listing.h"
#include "mailbox/message_store.h"

namespace {

constexpr int kMaxNumbers = 15;
constexpr int kNumberChars = 6;

// The decimal value of a number's characters: an optional sign, then the
// digits up to the first character that is not one.
int decimal(const char* text) {
    int sign = 1;
    if (*text == '+' || *text == '-') sign = *text++ == '-' ? -1 : 1;
    int value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + (*text - '0');
    return sign * value;
}

// A character of the command line; nothing beyond the buffer.
char str_at(int pos) {
    return pos < int(sizeof str) ? str[pos] : '\0';
}

bool is_user(const char* call) {
    return callsign[0] != '\0' && std::strcmp(call, callsign) == 0;
}

// The record just read may be killed by its addressee, by its author, and
// at the console; never once it is killed or forwarded. An empty callsign
// matches nobody, so that an empty slot is never killed from the air.
bool may_kill() {
    if (status[0] == 'K' || status[0] == 'F') return false;
    return is_user(to) || is_user(from) || keyboard == 1;
}

void tell_killed(bool personal, int n) {
    char text[64];
    if (personal)
        texts::format(text, sizeof text, Text::msg_killed, n);
    else
        texts::format(text, sizeof text, Text::bull_killed, n);
    notify(text);
}

void tell_may_not(bool personal, int n) {
    char text[64];
    if (personal)
        texts::format(text, sizeof text, Text::msg_may_not_kill, n);
    else
        texts::format(text, sizeof text, Text::bull_may_not_kill, n);
    notify(text);
}

void tell_not_killed(bool personal, int n) {
    char text[64];
    if (personal)
        texts::format(text, sizeof text, Text::msg_not_killed, n);
    else
        texts::format(text, sizeof text, Text::bull_not_killed, n);
    notify(text);
}

// Kills the slot just read, or finds that it cannot: a failed write may
// still have put the letter into the file, so the slot is read back.
bool killed(DOSFILE* index, int n) {
    if (set_status(index, 'K')) return true;
    read_slot(index, n);
    return status[0] == 'K';
}

void kill_one(bool personal, int n) {
    DOSFILE* index = open_or_crash(personal ? kMailHdr : kBullHdr, "r+");
    read_slot(index, n);
    // A slot beyond the end of the index (read as empty) has nowhere to take
    // the letter: the user hears that it may not be killed, at the console
    // too.
    if (!may_kill())
        tell_may_not(personal, n);
    else if (killed(index, n))
        tell_killed(personal, n);
    else if (type[0] == 0)
        tell_may_not(personal, n);
    else
        tell_not_killed(personal, n);
    dos_fclose(index);
}

}  // namespace

int kill() {
    invalid_flag = 1;
    int pos = 1;
    for (int k = 0; k < kMaxNumbers; ++k) {
        while (str_at(pos) == ' ') ++pos;
        const bool personal = str_at(pos) == 'A';
        if (personal) ++pos;
        char chars[kNumberChars + 1] = {0};
        for (int i = 0; i < kNumberChars && str_at(pos) != ' ' && str_at(pos) != '\0'; ++i)
            chars[i] = str[pos++];
        const int n = decimal(chars);
        if (n > (personal ? max_msgs : max_bulls))
            invalid();
        else if (n > 0)
            kill_one(personal, n);
    }
    return 0;
}

int killmine() {
    invalid_flag = 1;
    DOSFILE* index = open_or_crash(kMailHdr, "r+");
    bool found = false;
    for (int n = 1; n <= max_msgs; ++n) {
        read_slot(index, n);
        if (!is_user(to) || status[0] != 'Y') continue;
        if (killed(index, n))
            tell_killed(true, std::atoi(number));
        else
            tell_not_killed(true, std::atoi(number));
        found = true;
    }
    dos_fclose(index);
    if (!found) none();
    return 0;
}
