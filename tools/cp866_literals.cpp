// Copies a UTF-8 C++ source with the text of every narrow string and
// character literal in code page 866, written as octal escapes: the bytes
// that GCC's -fexec-charset=CP866 gives them. Clang writes narrow literals
// only in UTF-8, so the clang build compiles the copies. Comments, the rest
// of the code and the u8, u, U and L literals are copied as they are, and
// no line moves, so diagnostics keep their line numbers. The characters go
// through iconv's CP866, the converter GCC itself uses. Owns nothing beyond
// one run.
//
// usage: vernibox-cp866-literals IN OUT
#include <iconv.h>

#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>

namespace {

class Converter {
  public:
    Converter() : cd_(iconv_open("CP866", "UTF-8")) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    // The code page byte of one UTF-8 sequence; -1 when it has none.
    int byte_of(const std::string& sequence) {
        char in[8], out[8];
        sequence.copy(in, sizeof in);
        char* in_p = in;
        char* out_p = out;
        size_t in_left = sequence.size(), out_left = sizeof out;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd_, &in_p, &in_left, &out_p, &out_left) == size_t(-1) || in_left != 0 ||
            out_p - out != 1)
            return -1;
        return static_cast<unsigned char>(out[0]);
    }

  private:
    iconv_t cd_;
};

bool identifier_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

class Rewriter {
  public:
    Rewriter(const std::string& in, std::string name) : in_(in), name_(std::move(name)) {}

    // False with a message on standard error when a literal cannot be
    // written in code page 866.
    bool run(std::string* out) {
        if (!conv_.ok()) return fail("iconv knows no CP866");
        while (i_ < in_.size()) {
            const char c = in_[i_];
            if (c == '/' && next_is('/')) {
                copy_until("\n");
            } else if (c == '/' && next_is('*')) {
                copy(2);
                copy_until("*/");
                copy(2);
            } else if (c == '"' || c == '\'') {
                if (!literal()) return false;
            } else {
                copy(1);
            }
        }
        *out = std::move(out_);
        return true;
    }

  private:
    bool next_is(char c) const { return i_ + 1 < in_.size() && in_[i_ + 1] == c; }

    void copy(size_t n) {
        for (size_t k = 0; k < n && i_ < in_.size(); ++k) take(in_[i_++]);
    }
    void take(char c) {
        if (c == '\n') ++line_;
        out_ += c;
    }
    // Copies up to, not including, the first occurrence of end (or to the end).
    void copy_until(const char* end) {
        const size_t at = in_.find(end, i_);
        copy((at == std::string::npos ? in_.size() : at) - i_);
    }

    // The run of identifier characters just before the quote, which holds a
    // literal's prefix, or a number when the quote separates its digits.
    std::string word_before() const {
        size_t b = i_;
        while (b > 0 && (identifier_char(in_[b - 1]) || in_[b - 1] == '.')) --b;
        return in_.substr(b, i_ - b);
    }

    bool literal() {
        const char quote = in_[i_];
        const std::string word = word_before();
        if (quote == '\'' && !word.empty() &&
            (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '.')) {
            copy(1);  // a digit separator
            return true;
        }
        const bool raw =
            quote == '"' && !word.empty() && word.back() == 'R' &&
            (word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR");
        const std::string prefix = raw ? word.substr(0, word.size() - 1) : word;
        const bool narrow = prefix != "u8" && prefix != "u" && prefix != "U" && prefix != "L";
        if (raw) return raw_string(narrow);
        copy(1);
        while (i_ < in_.size() && in_[i_] != quote && in_[i_] != '\n') {
            if (in_[i_] == '\\') {
                copy(2);
            } else if (narrow && static_cast<unsigned char>(in_[i_]) >= 0x80) {
                if (!escape_character()) return false;
            } else {
                copy(1);
            }
        }
        copy(1);
        return true;
    }

    // A raw string cannot hold escapes: one with code page text is refused.
    bool raw_string(bool narrow) {
        const size_t open = in_.find('(', i_);
        if (open == std::string::npos) return fail("unterminated raw string");
        // Built piece by piece: GCC 12 warns wrongly of an overlap in
        // ")" + std::string at -O3.
        std::string end(1, ')');
        end.append(in_, i_ + 1, open - i_ - 1);
        end += '"';
        const size_t close = in_.find(end, open);
        if (close == std::string::npos) return fail("unterminated raw string");
        if (narrow)
            for (size_t k = i_; k < close; ++k)
                if (static_cast<unsigned char>(in_[k]) >= 0x80)
                    return fail("a narrow raw string holds non-ASCII text");
        copy(close + end.size() - i_);
        return true;
    }

    bool escape_character() {
        size_t n = 1;
        const unsigned char lead = static_cast<unsigned char>(in_[i_]);
        if (lead >= 0xF0)
            n = 4;
        else if (lead >= 0xE0)
            n = 3;
        else if (lead >= 0xC0)
            n = 2;
        const int byte = conv_.byte_of(in_.substr(i_, n));
        if (byte < 0) return fail("a character of a narrow literal is not in code page 866");
        // Three octal digits always: a digit after the escape is never taken in.
        out_ += '\\';
        out_ += char('0' + (byte >> 6));
        out_ += char('0' + (byte >> 3 & 7));
        out_ += char('0' + (byte & 7));
        i_ += n;
        return true;
    }

    bool fail(const char* message) {
        std::cerr << name_ << ":" << line_ << ": " << message << "\n";
        return false;
    }

    const std::string& in_;
    std::string name_;
    Converter conv_;
    std::string out_;
    size_t i_ = 0;
    int line_ = 1;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: vernibox-cp866-literals IN OUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "vernibox-cp866-literals: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    std::string result;
    if (!Rewriter(source, argv[1]).run(&result)) return 1;
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << result;
    out.close();
    if (!out) {
        std::cerr << "vernibox-cp866-literals: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
