// The link between the SMT-LIB 1 benchmark reader and its generated
// scanner and grammar: a scanner over an input stream, and the parse of one
// benchmark through it.
#pragma once

#include <iosfwd>
#include <string>

namespace qrx {

class SmtLib1Parser;

// The input and the state that the scanner shares with the reader.
struct SmtLib1ScanExtra {
  std::istream* input = nullptr;
  SmtLib1Parser* parser = nullptr;
  std::string text; // the characters of a string or user value being read
};

// A scanner over in whose token texts are the values of parser.
void* smtlib1_create_scanner(std::istream& in, SmtLib1Parser* parser);
void smtlib1_destroy_scanner(void* scanner);
int smtlib1_scanner_line(void* scanner);
// Reads one benchmark and calls the operations of parser; every error
// leaves by the exception parser raises.
int smtlib1_parse_benchmark(void* scanner, SmtLib1Parser* parser);

} // namespace qrx
