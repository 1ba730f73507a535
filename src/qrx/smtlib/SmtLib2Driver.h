// The link between the SMT-LIB 2 reader and its generated scanner and
// grammar: a scanner over an input stream, and one command read from it.
#pragma once

#include <iosfwd>
#include <string>

namespace qrx {

class SmtLib2AbstractParser;

// The input and the state that the scanner shares with the reader.
struct SmtLib2ScanExtra {
  std::istream* input = nullptr;
  bool* end_of_input = nullptr; // set when the input is exhausted
  SmtLib2AbstractParser* parser = nullptr;
  std::string text; // the characters of a string or quoted symbol being read
};

// A scanner over in whose end-of-input flag is *eof (cleared here).
void* smtlib2_create_scanner(std::istream& in, bool* eof, SmtLib2AbstractParser* parser);
void smtlib2_destroy_scanner(void* scanner);
int smtlib2_scanner_line(void* scanner);
// Reads one command and calls its operation; 1 when the call was
// abandoned (a token other than '(' between commands, or the end).
int smtlib2_parse_command(void* scanner, SmtLib2AbstractParser* parser);

} // namespace qrx
