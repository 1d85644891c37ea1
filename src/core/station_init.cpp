// Creating a station directory.
#include "core/station_init.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/dos_file.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

// Makes the last component only, so the parent must exist. A directory already there counts as
// success, also through a symbolic link, as stat follows it. When a plain file has the name, errno
// is still EEXIST and the message says so.
bool make_dir(const std::string& path, std::string* error) {
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    }
    *error = "cannot create directory " + path + ": " + std::strerror(errno);
    return false;
}

// Writes a file that does not exist yet; one that exists is left as it is
// and its name `rel` goes to `kept`.
bool put_file(const std::string& path, const std::string& rel, const std::string& bytes,
              std::vector<std::string>* kept, std::string* error) {
    // O_EXCL makes the test for an existing file and its creation one step, so a file that appears
    // in the meantime is not overwritten either.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) {
            // A file left alone is a success, so the caller goes on to the next one.
            kept->push_back(rel);
            return true;
        }
        *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    // One write has to take all the bytes; a short count is treated as a failure.
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    // close stands first in the condition so that the descriptor is closed even when the write
    // failed.
    if (close(fd) != 0 || !ok) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

// Puts a CR before every LF, so the text must come with bare LF: "0\n" becomes the three bytes
// "0\r\n".
std::string dos_text(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

bool is_dir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The directory of the running program, from Linux's /proc link; "" when the link cannot be read,
// and installed_station_dir then goes straight to the configured directory.
std::string own_bin_dir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? "" : exe.parent_path().string();
}

bool read_bytes(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *bytes = s.str();
    // Inserting an empty file sets the fail bit of s, not of in, so an empty file is read as ""
    // with success.
    return !in.bad();
}

}  // namespace

bool write_station(const std::string& dir, const std::vector<StationFile>& files,
                   std::vector<std::string>* kept, std::string* error) {
    if (!make_dir(dir, error)) return false;
    for (const StationFile& f : files) {
        char rel[512];
        // Turns the backslash name into a path below dir. A trailing '/' in the result is what
        // marks a directory in the test that follows.
        dos_path(f.dos_name.c_str(), rel, sizeof rel);
        std::string path = dir + "/" + rel;
        if (!path.empty() && path.back() == '/') {
            path.pop_back();
            if (!make_dir(path, error)) return false;
            continue;
        }
        // put_file gets rel besides the full path so that kept lists names relative to the station
        // directory.
        if (!put_file(path, rel, f.dos ? dos_text(f.text) : f.text, kept, error)) return false;
    }
    return true;
}

std::string installed_station_dir(texts::Language language) {
    const std::string name = language == texts::Language::en ? "/station-en" : "/station";
    const std::string bin = own_bin_dir();
    if (!bin.empty()) {
        const std::string beside = bin + "/" VERNIBOX_DATADIR_FROM_BINDIR + name;
        // Normalised for showing to the user: "/opt/bin/../share" becomes "/opt/share". This works
        // on the text alone, which is why the directory is tested first.
        if (is_dir(beside)) return fs::path(beside).lexically_normal().string();
    }
    const std::string configured = VERNIBOX_DATADIR + name;
    return is_dir(configured) ? configured : "";
}

bool copy_station(const std::string& from, const std::string& dir, std::vector<std::string>* kept,
                  std::string* error) {
    // Sorted, each directory comes before what it holds.
    std::vector<fs::path> names;
    std::error_code ec;
    // All names are gathered before anything is made, so a failed listing creates nothing and a
    // dir that lies below from does not feed the walk. The error_code forms report through ec
    // instead of throwing; an error ends the loop and is tested after it.
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().lexically_relative(from));
    if (ec) {
        *error = "cannot read " + from + ": " + ec.message();
        return false;
    }
    // Paths compare component by component, so "MAIL" sorts before "MAIL/x".
    std::sort(names.begin(), names.end());
    if (!make_dir(dir, error)) return false;
    for (const fs::path& name : names) {
        const std::string source = (fs::path(from) / name).string();
        const std::string path = dir + "/" + name.string();
        if (is_dir(source)) {
            if (!make_dir(path, error)) return false;
            continue;
        }
        std::string bytes;
        if (!read_bytes(source, &bytes)) {
            *error = "cannot read " + source;
            return false;
        }
        // The bytes go through without dos_text: the sample's files are copied with the line ends
        // they have.
        if (!put_file(path, name.string(), bytes, kept, error)) return false;
    }
    return true;
}

}  // namespace platform
