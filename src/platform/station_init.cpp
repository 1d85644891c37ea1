// Creating a station directory.
#include "platform/station_init.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_file.h"

namespace platform {

namespace {

bool make_dir(const std::string& path, std::string* error) {
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    }
    *error = "cannot create directory " + path + ": " + std::strerror(errno);
    return false;
}

std::string dos_text(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

bool write_station(const std::string& dir, const std::vector<StationFile>& files,
                   std::vector<std::string>* kept, std::string* error) {
    if (!make_dir(dir, error)) return false;
    for (const StationFile& f : files) {
        char rel[512];
        dos_path(f.dos_name.c_str(), rel, sizeof rel);
        std::string path = dir + "/" + rel;
        if (!path.empty() && path.back() == '/') {
            path.pop_back();
            if (!make_dir(path, error)) return false;
            continue;
        }
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                kept->push_back(rel);
                continue;
            }
            *error = "cannot create " + path + ": " + std::strerror(errno);
            return false;
        }
        const std::string bytes = dos_text(f.text);
        const bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        if (close(fd) != 0 || !ok) {
            *error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

}  // namespace platform
