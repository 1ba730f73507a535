// The scanner shared by the variable-ordering and identifier-list readers:
// identifiers (letters, digits, "_", "$", "#" and "-" after a first letter
// or underscore), numbers, ".", "[", "]", optionally "-" and double-quoted
// names, with "--" line comments and "/-- ... --/" block comments skipped
// through the parser package's comment skippers.
//
//   NameListScanner sc(text, /*ordering syntax=*/true);
//   for (NameToken t = sc.next(); t.kind != NameToken::END; t = sc.next()) ...
//
// The scanner works on the whole text in memory, so lists of any length
// read in one pass. Its line counter counts the newlines consumed.
#pragma once

#include <string>

struct NameToken {
  enum Kind { END, IDENT, QUOTED, NUMBER, DOT, MINUS, LBRACKET, RBRACKET, ILLEGAL };
  Kind kind = END;
  std::string text;        // the matched text; empty at the end
  bool number_fits = true; // for NUMBER: whether the value fits an int
  int value = 0;           // for NUMBER
};

class NameListScanner {
public:
  // `ordering` enables the minus token and quoted names.
  NameListScanner(std::string text, bool ordering);
  NameListScanner(const NameListScanner&) = delete;
  NameListScanner& operator=(const NameListScanner&) = delete;

  NameToken next();
  // 1 at the start, one more per newline consumed.
  int line() const { return line_; }

private:
  static int input_char();
  int get();

  std::string text_;
  std::size_t pos_ = 0;
  bool ordering_;
  int line_ = 1;
};

// Reads a whole stream into memory (binary, up to its end).
std::string name_list_read_stream(FILE* stream);
