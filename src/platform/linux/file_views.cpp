// Showing and editing the station's files as UTF-8. The editor is run
// through `sh -c '$EDITOR "$1"'` with the copy's name as the positional
// argument, so that $EDITOR may hold options and the name is never read by
// the shell. The copy lives in $TMPDIR (or /tmp), readable by its owner only.
#include "platform/linux/file_views.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/cp866.h"

namespace platform {

namespace {

constexpr char kCtrlZ = 0x1A;

int fail(const std::string& message, int status) {
    std::fprintf(stderr, "vernibox: %s\n", message.c_str());
    return status;
}

// The real path of a station file by its name, which must stay inside the
// station directory (no absolute path, no "..", no link leading out).
bool station_path(const std::string& name, std::string* path, std::string* error) {
    std::string p = name;
    for (char& c : p)
        if (c == '\\') c = '/';
    bool outside = p.empty() || p.front() == '/';
    for (size_t start = 0; !outside && start <= p.size();) {
        const size_t end = std::min(p.find('/', start), p.size());
        if (p.compare(start, end - start, "..") == 0 && end - start == 2) outside = true;
        start = end + 1;
    }
    char* root = realpath(".", nullptr);
    char* real = outside ? nullptr : realpath(p.c_str(), nullptr);
    const int real_errno = errno;
    if (!outside && real && root) {
        const std::string r = root, f = real;
        outside = f.size() <= r.size() || f.compare(0, r.size(), r) != 0 ||
                  (r != "/" && f[r.size()] != '/');
        // A link inside the station directory is followed, so that an edit
        // replaces the file it names and not the link.
        p = f;
    }
    std::free(root);
    std::free(real);
    if (outside) {
        *error = name + " is not a file of the station directory";
        return false;
    }
    if (!real) {
        *error = "cannot open " + name + ": " + std::strerror(real_errno);
        return false;
    }
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = name + " is not a file";
        return false;
    }
    *path = p;
    return true;
}

bool read_whole(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return !in.bad();
}

bool write_whole(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Lines of a text: its line ends, and a last line without one.
size_t line_count(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n + (!text.empty() && text.back() != '\n');
}

// mailbox.cfg and TERVALDO.CFG: the program reads each setting by its line.
bool numbered_file(const std::string& path) {
    std::string base = path.substr(path.rfind('/') + 1);
    for (char& c : base)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return base == "mailbox.cfg" || base == "tervaldo.cfg";
}

// Runs the editor on file and waits for it; its exit status, 128 + the
// signal's number when a signal ended it, or -1 when it could not be started.
int run_editor(const std::string& file) {
    const char* editor = std::getenv("EDITOR");
    const std::string command = std::string(editor && *editor ? editor : "editor") + " \"$1\"";
    // As system() does: Ctrl-C belongs to the editor while it runs.
    struct sigaction ignore {
    }, old_int{}, old_quit{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    const pid_t child = fork();
    if (child == 0) {
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
        execl("/bin/sh", "sh", "-c", command.c_str(), "sh", file.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    pid_t waited = -1;
    if (child > 0) do
            waited = waitpid(child, &status, 0);
        while (waited < 0 && errno == EINTR);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    if (waited < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Puts text in place of the file at path in one step, keeping its mode.
bool replace_file(const std::string& path, const std::string& text, std::string* error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    const size_t slash = path.rfind('/');
    std::string tmp = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) +
                      "/.vernibox-edit-XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    bool ok = write_whole(fd, text) && fchmod(fd, st.st_mode & 07777) == 0 && fsync(fd) == 0;
    if (!ok) *error = std::strerror(errno);
    if (::close(fd) != 0 && ok) {
        *error = std::strerror(errno);
        ok = false;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        *error = std::strerror(errno);
        ok = false;
    }
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

}  // namespace

std::string station_text_to_utf8(std::string_view cp866) {
    cp866 = cp866.substr(0, cp866.find(kCtrlZ));
    std::string unix_ends;
    unix_ends.reserve(cp866.size());
    for (size_t i = 0; i < cp866.size(); ++i)
        if (!(cp866[i] == '\r' && i + 1 < cp866.size() && cp866[i + 1] == '\n'))
            unix_ends += cp866[i];
    return cp866_to_utf8(unix_ends);
}

bool utf8_to_station_text(std::string_view utf8, std::string* cp866, std::string* error) {
    std::string out;
    size_t line = 1;
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    for (size_t i = 0; i < utf8.size();) {
        char32_t ch = 0;
        const size_t n = decode_utf8(bytes + i, utf8.size() - i, &ch);
        const bool replacement =
            ch == 0xFFFD && !(n == 3 && utf8.compare(i, 3, "\xEF\xBF\xBD") == 0);
        if (n == 0 || replacement) {
            *error = "line " + std::to_string(line) + " is not UTF-8";
            return false;
        }
        if (ch == '\n') {
            out += "\r\n";
            ++line;
        } else if (ch < 0x80) {
            out += char(ch);
        } else {
            // The PC's glyphs of the control codes would put control codes in the file.
            const int code = unicode_to_cp866(ch);
            if (code < 0x80) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "U+%04X", unsigned(ch));
                *error = "line " + std::to_string(line) + ": '" + std::string(utf8.substr(i, n)) +
                         "' (" + hex + ") has no code page 866 form";
                return false;
            }
            out += char(code);
        }
        i += n;
    }
    *cp866 = std::move(out);
    return true;
}

int show_station_file(const std::string& name) {
    std::string path, error, text;
    if (!station_path(name, &path, &error)) return fail(error, 2);
    if (!read_whole(path, &text)) return fail("cannot read " + name, 2);
    std::string utf8 = station_text_to_utf8(text);
    std::erase(utf8, '\r');
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    if (std::fflush(stdout) != 0) return fail("cannot write the text of " + name, 2);
    return 0;
}

int edit_station_file(const std::string& name) {
    std::string path, error, original;
    if (!station_path(name, &path, &error)) return fail(error, 2);
    if (!read_whole(path, &original)) return fail("cannot read " + name, 2);
    // A DOS text may end with a Ctrl-Z, which is kept; one before the end
    // or a zero byte marks a file of records, which a text editor would cut.
    const bool end_mark = !original.empty() && original.back() == kCtrlZ;
    const size_t mark = original.find(kCtrlZ);
    if (original.find('\0') != std::string::npos ||
        (mark != std::string::npos && mark + 1 < original.size()))
        return fail(name + " is not a text file and is left as it is", 2);

    const char* tmpdir = std::getenv("TMPDIR");
    const std::string base = path.substr(path.rfind('/') + 1);
    std::string copy =
        std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/vernibox-XXXXXX-" + base;
    const int fd = mkstemps(copy.data(), int(base.size() + 1));
    if (fd < 0) return fail("cannot make a copy to edit: " + std::string(std::strerror(errno)), 2);
    const bool copied = write_whole(fd, station_text_to_utf8(original));
    if (::close(fd) != 0 || !copied) {
        ::unlink(copy.c_str());
        return fail("cannot write the copy to edit in " + copy, 2);
    }

    const int status = run_editor(copy);
    std::string edited;
    if (status != 0 || !read_whole(copy, &edited)) {
        ::unlink(copy.c_str());
        if (status == -1) return fail("cannot run the editor; " + name + " is unchanged", 1);
        return fail("the editor ended with status " + std::to_string(status) + "; " + name +
                        " is unchanged",
                    1);
    }
    // The edit is kept where the editor left it, for a second try.
    const std::string kept = "; " + name + " is unchanged, the edit is kept in " + copy;
    std::string text;
    if (!utf8_to_station_text(edited, &text, &error)) return fail(name + ": " + error + kept, 1);
    if (end_mark) text += kCtrlZ;
    if (numbered_file(path) && line_count(text) != line_count(original))
        return fail(name + " must keep its " + std::to_string(line_count(original)) +
                        " numbered lines, the edit has " + std::to_string(line_count(text)) + kept,
                    1);
    if (text == original) {
        ::unlink(copy.c_str());
        std::printf("vernibox: %s is unchanged\n", name.c_str());
        return 0;
    }
    std::string now;
    if (!read_whole(path, &now) || now != original)
        return fail(name + " was changed by someone else meanwhile" + kept, 1);
    if (!replace_file(path, text, &error))
        return fail("cannot write " + name + ": " + error + kept, 1);
    ::unlink(copy.c_str());
    return 0;
}

}  // namespace platform
