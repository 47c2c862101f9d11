#include "binkd/words.h"

#include <cctype>
#include <cstddef>

namespace tolvane {
namespace {

// binkd reads a variable's name up to this many characters.
constexpr std::size_t kMaxVariableName = 257;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

char EscapedLetter(char c) {
  switch (c) {
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'E':
      return '\033';
    default:
      return c;
  }
}

class Splitter {
 public:
  Splitter(std::string_view line, const Environment& env) : line_(line), env_(env) {}

  // Past the blanks before the next word; false at the end of the line or a comment.
  bool AtWord() {
    while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
    return pos_ < line_.size() && line_[pos_] != '#';
  }

  std::string Word() {
    std::string word;
    while (pos_ < line_.size()) {
      const char c = line_[pos_];
      if (c == '\\') {
        Escape(word);
      } else if (c == '\n' || c == '\r' || (IsBlank(c) && !quoted_)) {
        break;  // a line end ends the word even inside quotes, which stay open
      } else if (c == '"') {
        quoted_ = !quoted_;
        ++pos_;
      } else if (c == '%') {
        Substitute(word);
      } else {
        word.push_back(c);
        ++pos_;
      }
    }
    // An escaped NUL ends the word as binkd sees it.
    word.resize(word.find('\0') == std::string::npos ? word.size() : word.find('\0'));
    return word;
  }

 private:
  void Escape(std::string& word) {
    ++pos_;
    if (pos_ == line_.size()) return;  // a backslash that ends the file escapes nothing
    const char c = line_[pos_];
    if (!IsDigit(c) && c != 'x' && c != 'X') {
      word.push_back(EscapedLetter(c));
      ++pos_;
      return;
    }
    unsigned base = 8;
    if (c == 'x' || c == 'X') {
      base = 16;
      ++pos_;
    }
    unsigned value = 0;
    // Octal takes 8 and 9 as digits too, as binkd does.
    for (; pos_ < line_.size() && IsHexDigit(line_[pos_]); ++pos_) {
      const char digit = line_[pos_];
      if (IsDigit(digit)) {
        value = value * base + static_cast<unsigned>(digit - '0');
      } else if (base == 16) {
        value = value * base + static_cast<unsigned>(std::tolower(digit) - 'a' + 10);
      } else {
        break;
      }
    }
    word.push_back(static_cast<char>(value & 0xFFU));
  }

  // binkd takes the character that ends the name with it, a blank as much as the "%".
  void Substitute(std::string& word) {
    ++pos_;
    if (pos_ < line_.size() && line_[pos_] == '%') {
      word.push_back('%');
      ++pos_;
      return;
    }
    std::string name;
    while (pos_ < line_.size() && name.size() < kMaxVariableName && line_[pos_] != '%' &&
           std::isspace(static_cast<unsigned char>(line_[pos_])) == 0) {
      name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(line_[pos_]))));
      ++pos_;
    }
    if (!name.empty()) word += env_.Get(name).value_or("");
    if (pos_ < line_.size()) ++pos_;
  }

  std::string_view line_;
  const Environment& env_;
  std::size_t pos_ = 0;
  bool quoted_ = false;  // kept from one word to the next, as binkd keeps it
};

}  // namespace

std::vector<std::string> BinkdWords(std::string_view line, const Environment& env) {
  Splitter splitter(line.substr(0, line.find('\0')), env);
  std::vector<std::string> words;
  while (words.size() < kMaxBinkdWords && splitter.AtWord()) words.push_back(splitter.Word());
  return words;
}

}  // namespace tolvane
