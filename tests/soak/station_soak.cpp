// The soak: hours of station time on one station directory, run by the real
// vernibox binary in virtual time, segment after segment. Scripted callers
// connect, leave personal mail and bulletins, list, read and kill; line
// noise comes between them; segments are killed with SIGKILL at random
// moments and the station restarted on the same directory; with --hostile
// some callers vanish (carrier lost mid-entry, no B) and strangers call CQ;
// with --disk the disk is filled and freed around entries. Everything is
// drawn from one seeded generator, so a run is repeatable.
//
// What is checked: every caller greeted is the caller who called, and
// connect.log names only callers who called; every message the station
// reported saved can be read back by its addressee at the end (a last
// session per addressee reads each one from the air); no index record that
// can be read holds a message that was not reported saved (but one whose
// report a kill cut off); the store check is clean at the end. After each
// kill the store check's findings are counted and repaired,
// as a sysop would after a power cut. Prints the figures; exit status 0
// when nothing failed.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Options {
    std::string binary;
    double hours = 2;
    unsigned seed = 1;
    bool hostile = false;  // callers who vanish, strangers' calls
    bool disk = false;     // the disk filled and freed around entries
    bool keep = false;     // keep the station directory, for a look
    std::string scratch;   // the soak's own directory, which holds the station's
};

// One message a caller tried to leave.
struct Message {
    int id = 0;
    bool bulletin = false;
    std::string to, from, subject;
    std::vector<std::string> lines;
    // tried: not reported saved; cut: a kill may have cut off the report;
    // stray: reported saved although its caller never ended it (failed).
    enum class State { tried, cut, saved, killed, unsure, stray } state = State::tried;
    bool ended = false;  // the caller sent /EX=
    int number = 0;
    bool lost = false;
};

struct Figures {
    double seconds = 0;
    int segments = 0, callers = 0, served = 0, kills = 0, disk_faults = 0, vanished = 0, noise = 0,
        strangers = 0, saved = 0, killed = 0, found_after_kills = 0, lost = 0, failures = 0;
};

const char* const kCalls[] = {"QQ1ABC", "QQ2DEF", "QQ3GHI", "QQ4JKL", "QQ5MNO", "QQ6PRS"};
const char* const kWords[] = {"QUICK", "BROWN", "FOX", "JUMPS", "OVER", "LAZY", "DOG", "73"};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the binary in dir with args; its standard output into *out. Returns
// the exit status, or 128 + the signal that ended it.
int run(const Options& o, const std::string& dir, const std::vector<std::string>& args,
        std::string* out = nullptr) {
    const std::string out_path = o.scratch + "/run.out";
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(120);
        const int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        std::vector<char*> argv{const_cast<char*>(o.binary.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(o.binary.c_str(), argv.data());
        _exit(121);
    }
    int raw = 0;
    waitpid(child, &raw, 0);
    if (out) *out = slurp(out_path);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

class Soak {
  public:
    Soak(const Options& o, const std::string& top)
        : o_(o), top_(top), dir_(top + "/station"), rng_(o.seed) {}
    bool setup();
    // One segment of callers; killed at a random moment unless last.
    void segment(bool may_kill);
    // Every message that should be there is read by its addressee.
    void read_back();
    void final_check();
    const Figures& figures() const { return f_; }

  private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    std::string stamp() const;
    void fail(const std::string& why) {
        ++f_.failures;
        std::fprintf(stderr, "soak: run %d: %s\n", f_.segments, why.c_str());
    }
    // The scenario of one caller (commands after the gap before it).
    std::string caller(const std::string& call, std::vector<int>* asked_kills);
    std::string entry(const std::string& call, bool bulletin, bool vanish);
    std::string noise();
    // Reads what the run keyed and logged into the messages' states.
    void learn(const std::string& tx, const std::vector<std::string>& callers, bool killed,
               const std::vector<int>& asked_kills);
    // Every readable record holds a message reported saved (or cut), and
    // every saved message is where it was put.
    void scan_store();
    std::vector<Message*> alive(const std::string& call);

    const Options o_;
    const std::string top_, dir_;
    std::mt19937 rng_;
    Figures f_;
    int64_t clock_ = 0;  // calendar seconds at the start of the next segment
    std::vector<Message> messages_;
    size_t log_seen_ = 0;  // how much of connect.log the checks have read
};

std::string in_quotes(const std::string& text) {
    return "\"" + text + "\"";
}

std::string Soak::stamp() const {
    const time_t t = time_t(clock_);
    tm local;
    gmtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

bool Soak::setup() {
    std::string out;
    if (run(o_, top_, {"--init", dir_}, &out) != 0) {
        fail("--init failed: " + out);
        return false;
    }
    // Room for a day's numbers, so that no slot is reused: what is saved
    // must then be found where it was put.
    std::string cfg = slurp(dir_ + "/mailbox.cfg");
    size_t start = 0;
    for (int line = 0; line < 23; ++line) {
        const size_t end = cfg.find('~', start);
        if (line == 21 || line == 22) {
            cfg.replace(start, end - start, "999");
        }
        start = cfg.find('\n', start) + 1;
    }
    std::ofstream(dir_ + "/mailbox.cfg", std::ios::binary) << cfg;
    clock_ = 1772366400;  // 2026-03-01 12:00:00
    return true;
}

std::string Soak::noise() {
    ++f_.noise;
    std::string s = "carrier on\n";
    for (int i = pick(2, 6); i > 0; --i)
        s += "level 0 " + std::to_string(pick(5, 150)) + "\nlevel 1 " +
             std::to_string(pick(20, 600)) + "\n";
    // Letters that never make a call: no D, E, R or Y.
    static const char kLetters[] = "ABCFGHIJKLMNOPQSTUVWXZ0123456789  ";
    std::string text;
    for (int i = pick(3, 30); i > 0; --i) text += kLetters[pick(0, int(sizeof kLetters) - 2)];
    s += "send " + in_quotes(text) + "\ncarrier off\n";
    return s;
}

std::string Soak::entry(const std::string& call, bool bulletin, bool vanish) {
    Message m;
    m.id = int(messages_.size()) + 1;
    m.bulletin = bulletin;
    m.from = call;
    m.to = bulletin ? "ALL" : kCalls[pick(0, 5)];
    m.subject = (bulletin ? "B" : "T") + std::to_string(m.id);
    for (int i = pick(1, 3); i > 0; --i)
        m.lines.push_back("W" + std::to_string(m.id) + "N" + std::to_string(m.lines.size() + 1) +
                          " " + kWords[pick(0, 7)]);
    const bool full = o_.disk && chance(0.15);
    std::string s = "quiet 4 send " +
                    in_quotes(std::string("CMD ") + (bulletin ? "SB " : "SP ") + m.to + "\\r") +
                    "\n";
    s += "quiet 4 send " + in_quotes("\\r\\n" + m.subject + "=") + "\n";
    if (vanish) {
        // Gone after the title: the entry must not be saved.
        m.lines.clear();
        s += "quiet 3 carrier off\n";
        messages_.push_back(m);
        return s;
    }
    const size_t fill_at = size_t(pick(0, int(m.lines.size())));
    for (size_t i = 0; i <= m.lines.size(); ++i) {
        if (full && i == fill_at) {
            s += "disk full\n";
            ++f_.disk_faults;
        }
        s += "quiet 4 send " +
             in_quotes("\\r\\n" + (i < m.lines.size() ? m.lines[i] : std::string("/EX")) + "=") +
             "\n";
    }
    if (full) s += "quiet 4 disk free\n";
    m.ended = true;
    messages_.push_back(m);
    return s;
}

std::vector<Message*> Soak::alive(const std::string& call) {
    std::vector<Message*> mine;
    for (Message& m : messages_)
        if (m.state == Message::State::saved && !m.lost &&
            (m.to == call || m.from == call || m.bulletin))
            mine.push_back(&m);
    return mine;
}

std::string Soak::caller(const std::string& call, std::vector<int>* asked_kills) {
    std::string s = "send " + in_quotes("RYRYRY QQ0QQ QQ0QQ DE " + call + " ") + "\n";
    for (int i = pick(1, 3); i > 0; --i) {
        const int what = pick(0, 9);
        if (what <= 4) {
            const bool vanish = o_.hostile && chance(0.1);
            s += entry(call, what == 4, vanish);
            if (vanish) {
                ++f_.vanished;
                return s;
            }
        } else if (what <= 6) {
            const char* lists[] = {"CMD LM", "CMD LN", "CMD LL 5", "CMD M"};
            s += "quiet 4 send " + in_quotes(std::string(lists[pick(0, 3)]) + "\\r") + "\n";
        } else if (what == 7) {
            s += "quiet 4 send \"CMD RN\\r\"\n";
        } else {
            std::vector<Message*> mine = alive(call);
            std::vector<Message*> killable;
            for (Message* m : mine)
                if (!m->bulletin && (m->to == call || m->from == call)) killable.push_back(m);
            if (killable.empty()) continue;
            Message* m = killable[size_t(pick(0, int(killable.size()) - 1))];
            bool asked = false;
            for (int k : *asked_kills) asked = asked || k == m->id;
            if (asked) continue;
            asked_kills->push_back(m->id);
            s += "quiet 4 send " + in_quotes("CMD K A" + std::to_string(m->number) + "\\r") + "\n";
        }
    }
    if (o_.hostile && chance(0.08)) {
        ++f_.vanished;
        return s + "quiet 4 carrier off\n";
    }
    return s + "quiet 4 send \"CMD B\\r\"\n";
}

// Positions of every occurrence of what in text.
std::vector<size_t> all_of(const std::string& text, const std::string& what) {
    std::vector<size_t> at;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        at.push_back(p);
    return at;
}

// The callsign-like word at text[p...].
std::string word_at(const std::string& text, size_t p) {
    size_t e = p;
    while (e < text.size() && (std::isalnum(static_cast<unsigned char>(text[e])) != 0)) ++e;
    return text.substr(p, e - p);
}

void Soak::learn(const std::string& tx, const std::vector<std::string>& callers, bool killed,
                 const std::vector<int>& asked_kills) {
    // Greetings: callers of the segment, in order, each as himself. A call
    // that comes while a vanished caller's dialogue lasts may go unanswered.
    // A greeting whose callsign runs to the end of what was keyed was cut
    // off by a kill and names nobody for sure.
    std::vector<std::string> greeted;
    for (size_t p : all_of(tx, "Priwet, ")) {
        const std::string who = word_at(tx, p + 8);
        if (killed && p + 8 + who.size() == tx.size()) continue;
        greeted.push_back(who);
    }
    f_.served += int(greeted.size());
    size_t called = 0;
    for (const std::string& who : greeted) {
        while (called < callers.size() && callers[called] != who) ++called;
        if (called == callers.size())
            fail("greeted " + who + ", out of the callers' order");
        else
            ++called;
    }
    if (!killed && !o_.hostile && greeted.size() != callers.size())
        fail("served " + std::to_string(greeted.size()) + " of " + std::to_string(callers.size()) +
             " callers");

    // connect.log: only callers who called, in order. The line is written
    // before the greeting, so a kill may come between them or cut the
    // greeting off: then one line after the greetings may name a caller who
    // called after the last one greeted.
    const std::string log = slurp(dir_ + "/connect.log");
    std::istringstream lines(log.substr(std::min(log_seen_, log.size())));
    log_seen_ = log.size();
    size_t next = 0;
    bool cut_greeting = false;
    for (std::string line; std::getline(lines, line);) {
        const size_t c = line.find("*** CONNECTED");
        if (c == std::string::npos) continue;
        const size_t arrow = line.find("---> ", c);
        const std::string who = arrow == std::string::npos ? "" : word_at(line, arrow + 5);
        while (next < greeted.size() && greeted[next] != who) ++next;
        if (next < greeted.size()) {
            ++next;
        } else if (killed && !cut_greeting &&
                   std::find(callers.begin() + long(called), callers.end(), who) != callers.end()) {
            cut_greeting = true;
        } else {
            fail("connect.log names " + who + ", who was not greeted");
        }
    }

    // Entries: the title echoed, then the report that it was saved.
    std::map<std::string, Message*> by_subject;
    for (Message& m : messages_) by_subject[m.subject] = &m;
    const std::vector<size_t> titles = all_of(tx, "Wwedite nazwanie: ");
    for (size_t i = 0; i < titles.size(); ++i) {
        const std::string subject = word_at(tx, titles[i] + 18);
        // Another title (noise, the time limit's message) is never a
        // message's; should one be saved, the scan of the store finds it.
        auto it = by_subject.find(subject);
        if (it == by_subject.end()) continue;
        Message& m = *it->second;
        const size_t end = i + 1 < titles.size() ? titles[i + 1] : tx.size();
        const std::string after = tx.substr(titles[i], end - titles[i]);
        const std::string said = m.bulletin ? "lletenx " : "Soobqenie A";
        const size_t report = after.find(said);
        const size_t saved_at = after.find(m.bulletin ? " sohranen dl" : " sohraneno dl");
        if (report != std::string::npos && saved_at != std::string::npos && report < saved_at &&
            !m.ended) {
            m.state = Message::State::stray;
            fail(m.subject + " was reported saved, but its caller had gone before /EX=");
        } else if (report != std::string::npos && saved_at != std::string::npos &&
                   report < saved_at) {
            m.state = Message::State::saved;
            m.number = std::atoi(after.c_str() + report + said.size());
            ++f_.saved;
        } else if (killed && after.find("BBS:") == std::string::npos) {
            m.state = Message::State::cut;
        }
    }
    // Kills asked for: the report, or unsure when the kill cut it off.
    for (int id : asked_kills) {
        Message& m = messages_[size_t(id - 1)];
        const std::string done = "Soobqenie A" + std::to_string(m.number) + " uni";
        if (tx.find(done) != std::string::npos) {
            m.state = Message::State::killed;
            ++f_.killed;
        } else if (killed) {
            m.state = Message::State::unsure;
        }
    }
}

// The 80-byte slots of an index.
std::vector<std::string> slots_of(const std::string& bytes) {
    std::vector<std::string> slots;
    for (size_t p = 0; p + 80 <= bytes.size(); p += 80) slots.push_back(bytes.substr(p, 80));
    return slots;
}

std::string field(const std::string& slot, size_t at, size_t width) {
    std::string f = slot.substr(at, width);
    while (!f.empty() && f.back() == ' ') f.pop_back();
    return f;
}

void Soak::scan_store() {
    std::map<std::string, Message*> by_subject;
    for (Message& m : messages_) by_subject[m.subject] = &m;
    for (const bool bulletin : {false, true}) {
        const std::vector<std::string> slots =
            slots_of(slurp(dir_ + (bulletin ? "/FILES/bull.hdr" : "/FILES/mail.hdr")));
        for (size_t n = 1; n < slots.size(); ++n) {
            const std::string& s = slots[n];
            if ((s[3] != 'P' && s[3] != 'B') || s[4] == 'K' || s[4] == 'F') continue;
            const std::string subject = field(s, 23, 40);
            auto it = by_subject.find(subject);
            const std::string where = (bulletin ? "bulletin " : "message A") + std::to_string(n);
            if (it == by_subject.end()) {
                fail(where + " can be read and holds " + subject + ", which nobody sent");
                continue;
            }
            Message& m = *it->second;
            if (m.state == Message::State::stray) continue;
            if (m.state == Message::State::cut && !m.ended)
                fail(where + " can be read and holds " + subject +
                     ", whose caller had gone before /EX=");
            if (m.state == Message::State::cut) {
                // Saved as the kill came, before the report went out.
                m.state = Message::State::saved;
                m.number = int(n);
            }
            if (m.state == Message::State::tried)
                fail(where + " can be read and holds " + subject + ", never reported saved");
            if (m.state == Message::State::killed)
                fail(where + " can be read and holds " + subject + ", killed by its caller");
            if (m.state != Message::State::saved && m.state != Message::State::unsure) continue;
            if (m.number != int(n) || field(s, 5, 6) != m.to || field(s, 17, 6) != m.from)
                fail(where + " holds " + subject + " under the wrong number or callsigns");
        }
        for (Message& m : messages_) {
            if (m.bulletin != bulletin || m.state != Message::State::saved || m.lost) continue;
            const size_t n = size_t(m.number);
            const std::string body =
                slurp(dir_ + (bulletin ? "/BULLS/BUL" : "/MAIL/MSG") + std::to_string(n) + ".MAI");
            bool whole =
                n < slots.size() && field(slots[n], 23, 40) == m.subject && slots[n][4] != 'K';
            for (const std::string& line : m.lines)
                whole = whole && body.find(line) != std::string::npos;
            // Nothing of another caller's: his lines or his commands.
            const std::string own = "W" + std::to_string(m.id) + "N";
            for (size_t p = body.find('W'); p != std::string::npos && whole;
                 p = body.find('W', p + 1))
                if (p + 1 < body.size() && std::isdigit(static_cast<unsigned char>(body[p + 1])) &&
                    body.compare(p, own.size(), own) != 0)
                    whole = false;
            whole = whole && body.find("CMD ") == std::string::npos &&
                    body.find("RYRY") == std::string::npos;
            if (!whole) {
                m.lost = true;
                ++f_.lost;
                fail(m.subject + ", reported saved as number " + std::to_string(n) +
                     ", is not in the store as its caller sent it");
            }
        }
    }
}

void Soak::segment(bool may_kill) {
    ++f_.segments;
    std::vector<std::string> callers;
    std::vector<int> asked_kills;
    std::string body;
    double estimate = 0;
    for (int i = pick(2, 5); i > 0; --i) {
        const int gap = pick(20, 900);
        body += "quiet " + std::to_string(pick(5, 60)) + " carrier off\n";
        if (chance(0.5)) body += noise();
        if (o_.hostile && chance(0.2)) {
            ++f_.strangers;
            body += "quiet 10 send " + in_quotes("CQ CQ CQ DE QQ7ZZZ QQ7ZZZ K") + "\ncarrier off\n";
        }
        const std::string call = kCalls[pick(0, 5)];
        const std::string script = caller(call, &asked_kills);
        body += "quiet " + std::to_string(gap) + " " + script;
        callers.push_back(call);
        ++f_.callers;
        estimate += gap + 60.0 * double(std::count(script.begin(), script.end(), '\n'));
    }
    const bool kill = may_kill && chance(0.7);
    std::string scn = "clock " + stamp() + "\n";
    double kill_at = 0;
    if (kill) {
        kill_at = double(pick(1, std::max(2, int(estimate))));
        scn += "kill " + std::to_string(kill_at) + "\n";
    }
    // The last run waits out the time limit of a caller who vanished.
    scn += body + (may_kill ? "quiet 30 carrier off\n" : "quiet 400 carrier off\n");
    if (kill) scn += "at " + std::to_string(kill_at + 1) + " carrier off\n";
    std::ofstream(top_ + "/segment.scn") << scn;
    if (o_.keep) std::ofstream(top_ + "/segment-" + std::to_string(f_.segments) + ".scn") << scn;

    std::string out;
    const int status = run(o_, dir_,
                           {"--sim", top_ + "/segment.scn", "--headless", "--tx", top_ + "/tx.txt",
                            "--screen", top_ + "/screen.txt"},
                           &out);
    const bool was_killed = status == 128 + SIGKILL;
    if (status != 3 && !was_killed)
        fail("the station ended with status " + std::to_string(status) + ": " + out);
    double elapsed = kill_at;
    if (!was_killed) {
        const std::string screens = slurp(top_ + "/screen.txt");
        const size_t last = screens.rfind("--- screen ");
        elapsed = last == std::string::npos ? 0 : std::atof(screens.c_str() + last + 11);
    }
    fs::remove(top_ + "/screen.txt");
    f_.seconds += elapsed;
    clock_ += int64_t(elapsed) + 1;
    if (o_.keep)
        fs::copy_file(top_ + "/tx.txt", top_ + "/tx-" + std::to_string(f_.segments) + ".txt");
    learn(slurp(top_ + "/tx.txt"), callers, was_killed, asked_kills);
    scan_store();
    if (was_killed) {
        ++f_.kills;
        std::string found;
        if (run(o_, dir_, {"--check"}, &found) != 0) {
            f_.found_after_kills += int(std::count(found.begin(), found.end(), '\n'));
            if (o_.keep) std::fprintf(stderr, "soak: after kill %d:\n%s", f_.kills, found.c_str());
            run(o_, dir_, {"--check", "--repair"}, &found);
        }
    }
}

void Soak::read_back() {
    std::map<std::string, std::vector<Message*>> by_reader;
    for (Message& m : messages_)
        if (m.state == Message::State::saved && !m.lost)
            by_reader[m.bulletin ? std::string(kCalls[0]) : m.to].push_back(&m);
    std::string scn = "clock " + stamp() + "\n";
    for (const auto& [call, mine] : by_reader) {
        scn += "quiet 30 send " + in_quotes("RYRYRY QQ0QQ QQ0QQ DE " + call + " ") + "\n";
        for (const Message* m : mine)
            scn += "quiet 4 send " +
                   in_quotes(std::string("CMD R ") + (m->bulletin ? "" : "A") +
                             std::to_string(m->number) + "\\r") +
                   "\n";
        scn += "quiet 4 send \"CMD B\\r\"\n";
    }
    scn += "quiet 30 carrier off\n";
    std::ofstream(top_ + "/segment.scn") << scn;
    std::string out;
    const int status = run(
        o_, dir_, {"--sim", top_ + "/segment.scn", "--headless", "--tx", top_ + "/tx.txt"}, &out);
    if (status != 3) fail("the reading session ended with status " + std::to_string(status));
    const std::string tx = slurp(top_ + "/tx.txt");
    const std::vector<size_t> greetings = all_of(tx, "Priwet, ");
    size_t g = 0;
    for (const auto& [call, mine] : by_reader) {
        const size_t from = g < greetings.size() ? greetings[g] : tx.size();
        const size_t to = g + 1 < greetings.size() ? greetings[g + 1] : tx.size();
        ++g;
        const std::string session = tx.substr(from, to - from);
        if (word_at(session, 8) != call) fail(call + " was not served to read its mail");
        for (Message* m : mine)
            for (const std::string& line : m->lines)
                if (session.find(line) == std::string::npos) {
                    ++f_.lost;
                    fail(call + " cannot read " + m->subject + " (number " +
                         std::to_string(m->number) + ")");
                    break;
                }
    }
}

void Soak::final_check() {
    std::string found;
    if (run(o_, dir_, {"--check"}, &found) != 0) fail("the store check at the end:\n" + found);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--binary" && i + 1 < argc) {
            o.binary = argv[++i];
        } else if (a == "--hours" && i + 1 < argc) {
            o.hours = std::atof(argv[++i]);
        } else if (a == "--seed" && i + 1 < argc) {
            o.seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        } else if (a == "--hostile") {
            o.hostile = true;
        } else if (a == "--disk") {
            o.disk = true;
        } else if (a == "--keep") {
            o.keep = true;
        } else {
            std::fprintf(stderr,
                         "usage: vernibox-soak --binary VERNIBOX [--hours H] [--seed N] "
                         "[--hostile] [--disk] [--keep]\n");
            return 2;
        }
    }
    if (o.binary.empty()) {
        std::fprintf(stderr, "vernibox-soak: --binary is needed\n");
        return 2;
    }
    char tmpl[] = "/tmp/vernibox-soak-XXXXXX";
    if (!mkdtemp(tmpl)) return 2;
    o.scratch = tmpl;
    o.binary = fs::absolute(o.binary).string();
    Soak soak(o, tmpl);
    if (!soak.setup()) return 1;
    while (soak.figures().seconds < o.hours * 3600) soak.segment(true);
    soak.segment(false);
    soak.read_back();
    soak.final_check();
    const Figures& f = soak.figures();
    std::printf(
        "soak (seed %u%s%s): %.1f hours of station time in %d runs; %d callers, %d served; "
        "%d kills survived; faults injected: %d kills, %d disk full, %d callers vanished, %d "
        "noise bursts, %d strangers' calls; %d messages saved, %d killed by their callers, "
        "%d lost; %d findings of the store check after the kills; %d failures\n",
        o.seed, o.hostile ? ", hostile" : "", o.disk ? ", disk" : "", f.seconds / 3600,
        f.segments + 1, f.callers, f.served, f.kills, f.kills, f.disk_faults, f.vanished, f.noise,
        f.strangers, f.saved, f.killed, f.lost, f.found_after_kills, f.failures);
    if (o.keep)
        std::printf("soak: the station is in %s\n", tmpl);
    else
        fs::remove_all(tmpl);
    return f.failures == 0 ? 0 : 1;
}
