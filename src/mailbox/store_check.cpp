// The store check: reads each file of the message store whole, judges its
// slots, and writes the mended bytes back in place when asked to repair.
//
// A slot of an index is empty (type byte zero, as a gap reads), a record
// (number, type P or B, a known status, printable fields, the end mark and
// CR LF), an unfinished entry (type K and status K, whatever follows: the
// mark that message entry writes first, which nobody can read or list), or
// garbled. Only a record names a text; only a record that is neither killed
// nor forwarded needs one. A text being entered is written as MSGn.TMP
// (BULn.TMP) and takes its own name once whole: a .TMP file that an
// interrupted entry left is never read and is written over by the next
// entry of its number, so it is no inconsistency.
#include "mailbox/store_check.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>
#include <vector>

namespace store_check {

namespace {

namespace fs = std::filesystem;

constexpr size_t kSlot = 80;
constexpr size_t kBidSlot = 14;
constexpr size_t kBidLength = 12;

enum class Kind { empty, record, unfinished, garbled };

// One index with its texts and counter.
struct Index {
    const char* file;     // e.g. FILES/mail.hdr
    const char* folder;   // where its texts live
    const char* prefix;   // MSG or BUL
    const char* counter;  // its counter file
    int limit;            // highest number given out
};

// The run's directory, mode and report, and what it found.
class Checker {
  public:
    Checker(const std::string& dir, bool repair,
            const std::function<void(const std::string&)>& report)
        : dir_(dir), repair_(repair), report_(report) {}

    void folders();
    void index(const Index& ix);
    void counter(const char* file, int limit, int highest,
                 const std::function<bool(int)>& in_use_at_value);
    void bid_list(int last_bid, const Limits& limits);
    int found() const { return found_; }

    // Per index: the kind of every slot, and the BIDs of bulletin records.
    std::vector<Kind> kinds;
    std::set<std::string> bulletin_bids;
    std::vector<bool> bid_used;  // BID list positions holding an entry
    int counter_value(const char* file);

  private:
    fs::path at(const std::string& name) const { return fs::path(dir_) / name; }
    // Reports what; with repair, runs mend and adds what it says was done.
    void problem(const std::string& what, const std::function<std::string()>& mend);
    bool read(const std::string& name, std::string* bytes) const;
    bool write(const std::string& name, const std::string& bytes) const;
    void texts(const Index& ix);

    const std::string dir_;
    const bool repair_;
    const std::function<void(const std::string&)>& report_;
    int found_ = 0;
};

void Checker::problem(const std::string& what, const std::function<std::string()>& mend) {
    ++found_;
    report_(repair_ ? what + "; repaired: " + mend() : what);
}

bool Checker::read(const std::string& name, std::string* bytes) const {
    std::ifstream in(at(name), std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool Checker::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(at(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    return bool(out);
}

void Checker::folders() {
    for (const char* folder : {"FILES", "MAIL", "BULLS"}) {
        std::error_code ec;
        if (fs::is_directory(at(folder), ec)) continue;
        problem(std::string(folder) + "/: missing", [&] {
            std::error_code made;
            fs::create_directory(at(folder), made);
            return made ? "cannot make it: " + made.message() : std::string("made empty");
        });
    }
}

// Whether the bytes of slot n (80 of them) make a whole record.
bool is_record(const std::string& s, int n) {
    char number[8];
    std::snprintf(number, sizeof number, "%3d", n);
    if (s.compare(0, 3, number, 3) != 0) return false;
    if (s[3] != 'P' && s[3] != 'B') return false;
    if (std::string("NY$KF").find(s[4]) == std::string::npos) return false;
    for (size_t i = 5; i < 75; ++i)
        if (static_cast<unsigned char>(s[i]) < 0x20) return false;
    return s.compare(75, 5, "---\r\n") == 0;
}

// The first line of a counter file without its blanks around the number.
std::string first_line(const std::string& bytes) {
    std::string line = bytes.substr(0, bytes.find_first_of("\r\n"));
    line.erase(0, line.find_first_not_of(' '));
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

Kind judge(const std::string& s, int n) {
    if (s[3] == '\0') return Kind::empty;
    if (s[3] == 'K' && s[4] == 'K') return Kind::unfinished;
    return is_record(s, n) ? Kind::record : Kind::garbled;
}

void Checker::index(const Index& ix) {
    kinds.assign(1, Kind::empty);
    std::string bytes;
    if (!read(ix.file, &bytes)) {
        problem(std::string(ix.file) + ": missing",
                [&] { return write(ix.file, "") ? "made empty" : "cannot make it"; });
        return;
    }
    bool changed = false;
    if (bytes.size() % kSlot != 0) {
        const size_t whole = bytes.size() / kSlot;
        problem(std::string(ix.file) + " slot " + std::to_string(whole) + ": short (" +
                    std::to_string(bytes.size() % kSlot) + " of 80 bytes)",
                [&] {
                    bytes.resize(whole * kSlot);
                    changed = true;
                    return std::string("cut off");
                });
    }
    const size_t slots = bytes.size() / kSlot;
    for (size_t n = 0; n < slots; ++n) {
        std::string slot = bytes.substr(n * kSlot, kSlot);
        const std::string where = std::string(ix.file) + " slot " + std::to_string(n);
        Kind kind = judge(slot, int(n));
        if (n == 0) {
            if (kind != Kind::empty)
                problem(where + ": holds something other than an empty slot", [&] {
                    bytes.replace(0, kSlot, kSlot, '\0');
                    changed = true;
                    return std::string("emptied");
                });
            continue;
        }
        if (kind == Kind::garbled) {
            // Killed, keeping the printable fields for the sysop to read.
            problem(where + ": garbled", [&] {
                char head[8];
                std::snprintf(head, sizeof head, "%3dKK", int(n % 1000));
                std::string mended = head;
                for (size_t i = 5; i < 75; ++i) {
                    const unsigned char c = static_cast<unsigned char>(slot[i]);
                    mended += c < 0x20 ? ' ' : char(c);
                }
                mended += "---\r\n";
                bytes.replace(n * kSlot, kSlot, mended);
                changed = true;
                return std::string("marked killed");
            });
            kind = Kind::unfinished;
        }
        kinds.push_back(kind);
        if (kind == Kind::record && ix.prefix[0] == 'B') bulletin_bids.insert(slot.substr(63, 12));
        if (kind != Kind::record || slot[4] == 'K' || slot[4] == 'F') continue;
        const std::string text =
            std::string(ix.folder) + "/" + ix.prefix + std::to_string(n) + ".MAI";
        std::string body;
        const bool there = read(text, &body);
        if (there && !body.empty() && body[0] != '\x1a') continue;
        problem(where + ": its text " + text + (there ? " is empty" : " is missing"), [&] {
            bytes[n * kSlot + 4] = 'K';
            changed = true;
            return std::string("marked killed");
        });
    }
    if (changed && !write(ix.file, bytes)) report_(std::string(ix.file) + ": cannot be written");
    texts(ix);
}

// Texts in the index's folder that no record names.
void Checker::texts(const Index& ix) {
    std::error_code ec;
    std::vector<std::pair<int, std::string>> strays;
    const std::string prefix = ix.prefix;
    for (const fs::directory_entry& e : fs::directory_iterator(at(ix.folder), ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() < prefix.size() + 5 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".MAI") != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        if (digits.size() > 5 || digits[0] == '0' ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int n = std::stoi(digits);
        if (size_t(n) < kinds.size() && kinds[size_t(n)] == Kind::record) continue;
        strays.emplace_back(n, name);
    }
    std::sort(strays.begin(), strays.end());
    for (const auto& [n, name] : strays) {
        const std::string path = std::string(ix.folder) + "/" + name;
        problem(path + ": no record names it", [&, n = n] {
            const std::string stem = std::string(ix.folder) + "/" + prefix + std::to_string(n);
            std::string target = stem + ".OLD";
            for (int k = 1; fs::exists(at(target)); ++k) target = stem + ".OLD" + std::to_string(k);
            std::error_code moved;
            fs::rename(at(path), at(target), moved);
            return moved ? "cannot rename it: " + moved.message() : "renamed " + target;
        });
    }
}

int Checker::counter_value(const char* file) {
    std::string bytes;
    if (!read(file, &bytes)) return 0;
    const std::string line = first_line(bytes);
    if (line.empty() || line.size() > 4 ||
        line.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoi(line);
}

// in_use_at_value(v): whether position v of the numbering holds something.
void Checker::counter(const char* file, int limit, int highest,
                      const std::function<bool(int)>& in_use_at_value) {
    std::string bytes;
    const bool there = read(file, &bytes);
    const std::string line = first_line(bytes);
    std::string trouble;
    if (!there) {
        trouble = "missing";
    } else if (line.size() > 4 || line.find_first_not_of("0123456789") != std::string::npos) {
        trouble =
            "holds \"" + line.substr(0, 20) + "\", not a number from 0 to " + std::to_string(limit);
    } else {
        const int value = line.empty() ? 0 : std::stoi(line);
        if (value > limit)
            trouble = "holds " + line + ", above its highest number " + std::to_string(limit);
        else if (highest > value && (value == 0 || !in_use_at_value(value)))
            trouble = "holds " + std::to_string(value) + ", behind the highest number in use " +
                      std::to_string(highest);
    }
    if (trouble.empty()) return;
    problem(std::string(file) + ": " + trouble, [&] {
        return write(file, std::to_string(highest) + "\r\n") ? "set to " + std::to_string(highest)
                                                             : std::string("cannot write it");
    });
}

void Checker::bid_list(int last_bid, const Limits& limits) {
    const char* file = "FILES/bids.bul";
    bid_used.clear();
    std::string bytes;
    if (!read(file, &bytes)) {
        problem(std::string(file) + ": missing",
                [&] { return write(file, "") ? "made empty" : "cannot make it"; });
        return;
    }
    bool changed = false;
    if (bytes.size() % kBidSlot != 0) {
        const size_t whole = bytes.size() / kBidSlot;
        problem(std::string(file) + " entry " + std::to_string(whole) + ": short", [&] {
            bytes.resize(whole * kBidSlot);
            changed = true;
            return std::string("cut off");
        });
    }
    const size_t entries = bytes.size() / kBidSlot;
    auto clear = [&](size_t k) {
        bytes.replace(k * kBidSlot, kBidSlot, kBidSlot, '\0');
        changed = true;
        return std::string("cleared");
    };
    // Only the newest entries can still belong to a bulletin: the list keeps
    // the identifiers of bulletins that later ones have replaced.
    std::set<size_t> recent;
    if (last_bid >= 1 && last_bid <= limits.max_bids)
        for (int i = 0, k = last_bid; i < limits.max_bulls && i < limits.max_bids; ++i) {
            recent.insert(size_t(k));
            k = k == 1 ? limits.max_bids : k - 1;
        }
    for (size_t k = 0; k < entries; ++k) {
        const std::string entry = bytes.substr(k * kBidSlot, kBidSlot);
        const std::string where = std::string(file) + " entry " + std::to_string(k);
        if (entry == std::string(kBidSlot, '\0')) {
            bid_used.push_back(false);
            continue;
        }
        bool good = entry.compare(kBidLength, 2, "\r\n") == 0;
        for (size_t i = 0; i < kBidLength && good; ++i)
            good = static_cast<unsigned char>(entry[i]) >= 0x20;
        if (k == 0 || !good) {
            problem(where + (k == 0 ? ": holds an entry" : ": garbled"), [&] { return clear(k); });
            bid_used.push_back(false);
            continue;
        }
        if (recent.count(k) && !bulletin_bids.count(entry.substr(0, kBidLength))) {
            problem(where + ": " + entry.substr(0, kBidLength) + " names no bulletin",
                    [&] { return clear(k); });
            bid_used.push_back(false);
            continue;
        }
        bid_used.push_back(true);
    }
    if (changed && !write(file, bytes)) report_(std::string(file) + ": cannot be written");
}

// The highest position of v that holds something, 0 when none does.
template <typename V, typename F>
int highest_of(const V& v, F holds) {
    for (size_t n = v.size(); n-- > 1;)
        if (holds(v[n])) return int(n);
    return 0;
}

}  // namespace

int check(const std::string& dir, const Limits& limits, bool repair,
          const std::function<void(const std::string&)>& report) {
    Checker c(dir, repair, report);
    c.folders();
    const Index indexes[] = {
        {"FILES/mail.hdr", "MAIL", "MSG", "FILES/last.msg", limits.max_msgs},
        {"FILES/bull.hdr", "BULLS", "BUL", "FILES/last.bul", limits.max_bulls},
    };
    for (const Index& ix : indexes) {
        c.index(ix);
        const std::vector<Kind>& kinds = c.kinds;
        const int highest = highest_of(kinds, [](Kind k) { return k == Kind::record; });
        c.counter(ix.counter, ix.limit, highest, [&](int v) {
            return size_t(v) < kinds.size() && kinds[size_t(v)] != Kind::empty;
        });
    }
    c.bid_list(c.counter_value("FILES/last.bid"), limits);
    const std::vector<bool>& bid_used = c.bid_used;
    c.counter("FILES/last.bid", limits.max_bids, highest_of(bid_used, [](bool b) { return b; }),
              [&](int v) { return size_t(v) < bid_used.size() && bid_used[size_t(v)]; });
    return c.found();
}

}  // namespace store_check
