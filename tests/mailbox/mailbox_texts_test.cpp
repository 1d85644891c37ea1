// The mailbox's English texts where they go: what goes on the air reads the
// same at a receiver that knows only the Latin and figures shifts, the
// listing's heading keeps its columns over the rows, and the status row
// stays within its 80 columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/mailbox_config.h"
#include "common/shared.h"
#include "common/texts.h"
#include "core/station_files.h"
#include "line/alphabet.h"
#include "mailbox/status_line.h"
#include "platform/pc.h"
#include "support/fresh_station.h"
#include "support/sim_machine.h"

namespace {

// The mailbox's texts that a caller is sent.
constexpr Text kOnAir[] = {
    Text::time_up,          Text::farewell,          Text::greeting,         Text::no_help,
    Text::no_info,          Text::unknown_command,   Text::see_help,         Text::subject_prompt,
    Text::text_prompt,      Text::msg_saved,         Text::bull_saved,       Text::msg_not_saved,
    Text::bull_not_saved,   Text::call_too_long,     Text::address_too_long, Text::list_header,
    Text::no_new_mail,      Text::more_prompt,       Text::msg_killed,       Text::bull_killed,
    Text::msg_may_not_kill, Text::bull_may_not_kill, Text::msg_not_killed,   Text::bull_not_killed,
    Text::msg_heading,      Text::bull_heading,      Text::msg_not_found,    Text::bull_not_found,
    Text::text_missing,     Text::heading_to,        Text::heading_from,     Text::heading_subject,
    Text::heading_date,
};

// A text with its printf conversions filled: a callsign for %s, a number
// for the others.
std::string filled(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        p += 1 + std::strspn(p + 1, "-0123456789");
        out += *p == 's' ? "QQ1ABC" : "12";
    }
    return out;
}

// What a receiver that has only the Latin (31) and figures (27) shifts
// prints of text as the transmitter codes it; a code it cannot print is
// '#'.
std::string read_by_latin_receiver(const std::string& text) {
    alphabet::reset();
    bool figures = false;
    std::string out;
    for (unsigned char c : text) {
        const Encoding e = encode_char(c);
        if (e.shift >= 0) {
            reg_ru = e.shift == kShiftRu;
            reg_la = e.shift == kShiftLa;
            reg_cif = e.shift == kShiftCif;
            if (e.shift != kShiftRu) figures = e.shift == kShiftCif;
        }
        if (e.code < 0) {
            out += '#';
            continue;
        }
        out += char((figures ? abc_cif : abc_l1)[e.code]);
    }
    return out;
}

TEST(MailboxTexts, EnglishOnTheAirReadsTheSameAtALatinOnlyReceiver) {
    for (Text key : kOnAir) {
        const std::string text = filled(texts::text_in(key, texts::Language::en));
        EXPECT_EQ(read_by_latin_receiver(text), text);
    }
    // The files a caller is sent from a new English station.
    for (const StationFile& f : station_files(texts::Language::en)) {
        if (f.dos_name != "FILES\\priwet.txt" && f.dos_name != "HELP\\help.hlp" &&
            f.dos_name != "HELP\\info.hlp")
            continue;
        EXPECT_EQ(read_by_latin_receiver(f.text), f.text) << f.dos_name;
        for (size_t from = 0, end; (end = f.text.find('\n', from)) != std::string::npos;
             from = end + 1)
            EXPECT_LE(end - from, 79u) << f.dos_name << ": " << f.text.substr(from, end - from);
    }
}

TEST(MailboxTexts, TheEnglishListingHeadingKeepsTheColumnsOfTheRows) {
    // Where each word of a heading begins; the Russian "@BBS" has an at
    // sign, which has no code on the air, and its English one has none.
    auto starts = [](std::string heading) {
        std::replace(heading.begin(), heading.end(), '@', ' ');
        std::vector<size_t> found;
        for (size_t i = 1; i < heading.size(); ++i)
            if (heading[i] != ' ' && heading[i - 1] == ' ') found.push_back(i);
        return found;
    };
    const std::string ru = texts::text_in(Text::list_header, texts::Language::ru);
    const std::string en = texts::text_in(Text::list_header, texts::Language::en);
    EXPECT_EQ(en.size(), ru.size());
    EXPECT_EQ(starts(en), starts(ru)) << en;
}

// The status row in English in each of its states, with the widest
// counters and a long callsign: all of it within the row's 80 columns.
TEST(MailboxTexts, TheEnglishStatusRowFitsItsEightyColumns) {
    struct Case {
        const char* line;  // the simulated line's state
        int16_t keyboard;  // the console open
        const char* row;   // the row from column 10
    };
    const Case cases[] = {
        {"", 0, "Port 4 idle    Last Bul 199    Last Msg A99     Last BID 999  "},
        {"carrier on\n", 0, " -----------   BBS is waiting for connect QQ1ABC-12---------- "},
        {"", 1, " >>>>>>>>>   BBS under the control of the Sysop   <<<<<<<<< "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        test::fresh_station();
        test::SimMachine sim(std::string(c.line) + "at 100 end\n");
        texts::state.language = texts::Language::en;
        sim.write_file("FILES/last.bul", "199\n");
        sim.write_file("FILES/last.msg", "99\n");
        sim.write_file("FILES/last.bid", "999\n");
        comm_port = 3;
        keyboard = c.keyboard;
        std::strcpy(callsign, "QQ1ABC-12");
        delay_ms(10);
        statusln();
        const std::string row = sim.row(24);
        ASSERT_EQ(row.size(), 80u);
        EXPECT_EQ(row.substr(0, 9), std::string(9, ' '));
        EXPECT_EQ(row.substr(9, std::strlen(c.row)), c.row);
        EXPECT_EQ(row.find_last_not_of(' '), 9 + std::string(c.row).find_last_not_of(' ')) << row;
    }
    test::fresh_station();
}

}  // namespace
