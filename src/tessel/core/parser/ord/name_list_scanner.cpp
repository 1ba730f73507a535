// Tokens of the ordering-file and identifier-list languages, matched by
// longest match over an in-memory copy of the input. Comments are consumed
// by the parser package's skippers through this scanner's character input,
// which counts the newlines it reads.
#include "tessel/core/parser/ord/name_list_scanner.h"

#include "tessel/core/parser/parser.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// The scanner whose characters the comment skippers are reading.
NameListScanner* skipping = nullptr;

bool is_ident_start(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// "-" continues an identifier but can't start one, so "x--note" scans as one name, while "x
// --note" gives the name x followed by a comment.
bool is_ident_char(int c) {
  return is_ident_start(c) || (c >= '0' && c <= '9') || c == '$' || c == '#' || c == '-';
}

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

} // namespace

NameListScanner::NameListScanner(std::string text, bool ordering)
    : text_(std::move(text)), ordering_(ordering) {}

// Returns 0 at the end of the text, which the comment skippers take as their stop. The unsigned
// cast keeps byte 0xFF at 255, so it can't be mistaken for their other end value, -1.
int NameListScanner::get() {
  if (pos_ >= text_.size()) return 0;
  const int c = static_cast<unsigned char>(text_[pos_++]);
  if (c == '\n') ++line_;
  return c;
}

// Static because the skippers take a plain function pointer with no argument. The scanner is
// reached through `skipping`, which must be set before the skipper is called.
int NameListScanner::input_char() {
  return skipping->get();
}

NameToken NameListScanner::next() {
  for (;;) {
    NameToken tok;
    // The position doesn't move here, so further calls keep answering END.
    if (pos_ >= text_.size()) return tok; // END, empty text
    const std::size_t start = pos_;
    const char c = text_[pos_];
    auto at = [this](std::size_t i) -> int {
      return i < text_.size() ? static_cast<unsigned char>(text_[i]) : -1;
    };
    if (c == ' ' || c == '\t' || c == '\f' || c == '\r' || c == '\n') {
      get();
      continue;
    }
    if (c == '-' && at(pos_ + 1) == '-') {
      pos_ += 2;
      skipping = this;
      Parser_skip_one_line_comment(&NameListScanner::input_char);
      skipping = nullptr;
      continue;
    }
    if (c == '/' && at(pos_ + 1) == '-' && at(pos_ + 2) == '-') {
      // The opener is stepped over before the skipper starts, so its dashes don't count towards
      // the terminator: "/--/" opens a comment and doesn't close it.
      pos_ += 3;
      skipping = this;
      Parser_skip_multiline_comment(&NameListScanner::input_char);
      skipping = nullptr;
      continue;
    }
    if (is_ident_start(static_cast<unsigned char>(c))) {
      while (pos_ < text_.size() && is_ident_char(static_cast<unsigned char>(text_[pos_])))
        ++pos_;
      tok.kind = NameToken::IDENT;
    } else if (is_digit(static_cast<unsigned char>(c))) {
      while (pos_ < text_.size() && is_digit(static_cast<unsigned char>(text_[pos_])))
        ++pos_;
      tok.kind = NameToken::NUMBER;
    } else if (c == '"' && ordering_ && text_.find('"', pos_ + 1) != std::string::npos) {
      const std::size_t close = text_.find('"', pos_ + 1);
      while (pos_ <= close)
        get(); // counts the newlines inside
      tok.kind = NameToken::QUOTED;
    } else {
      ++pos_;
      switch (c) {
      case '.':
        tok.kind = NameToken::DOT;
        break;
      case '[':
        tok.kind = NameToken::LBRACKET;
        break;
      case ']':
        tok.kind = NameToken::RBRACKET;
        break;
      case '-':
        tok.kind = ordering_ ? NameToken::MINUS : NameToken::ILLEGAL;
        break;
      default:
        tok.kind = NameToken::ILLEGAL;
        break;
      }
    }
    tok.text = text_.substr(start, pos_ - start);
    if (tok.kind == NameToken::NUMBER) {
      // strtoll reports overflow only through errno, which a successful call leaves as it was,
      // hence the reset. 2147483647 fits; 2147483648 parses but exceeds INT_MAX; a 30-digit number
      // sets errno. The last two give number_fits false and value 0.
      errno = 0;
      const long long v = std::strtoll(tok.text.c_str(), nullptr, 10);
      tok.number_fits = errno == 0 && v <= INT_MAX;
      tok.value = tok.number_fits ? static_cast<int>(v) : 0;
    }
    return tok;
  }
}

std::string name_list_read_stream(FILE* stream) {
  std::string text;
  char buf[16384];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stream)) > 0)
    text.append(buf, n);
  // fread returns 0 both at the end and on a failure; only ferror tells them apart. A failure ends
  // the process with status 2.
  if (std::ferror(stream)) {
    std::fprintf(stderr, "input in name-list scanner failed\n");
    std::exit(2);
  }
  return text;
}
