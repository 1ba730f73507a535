// The model parser's current line number, process-wide. Nodes made without an
// explicit line are stamped with it and located errors print it when it is
// above 0. Code that works on an existing expression sets it to that
// expression's line for a scope, which puts the previous value back on every
// way out, an error unwinding through it included:
//
//   {
//     ParserLineScope line(node_get_lineno(expr));
//     ... work that may build nodes or report errors ...
//   }
//   ParserLineScope keep;  // only restores: the scope sets the line itself
#pragma once

// 1 before any reading.
extern int tessel_yylineno;

// The line of nodes read from a command's own text (a property given with
// -p, an expression typed at the prompt): located errors about them name
// "<command-line>" and no line, never the model's file.
constexpr int PARSER_COMMAND_LINE = -2;

// Whether a line locates something: a line of a file or a command's text.
inline bool parser_line_located(int line) {
  return line > 0 || line == PARSER_COMMAND_LINE;
}

// A line as printed beside a message or in a failure: 0 for a command's text.
inline int parser_line_shown(int line) {
  return line == PARSER_COMMAND_LINE ? 0 : line;
}

// Back to the value before any reading (start-up and tests).
void tessel_yylineno_reset();

// Saves tessel_yylineno, optionally sets it, and restores the saved value when
// the scope ends.
class ParserLineScope {
public:
  ParserLineScope() : saved_(tessel_yylineno) {}
  explicit ParserLineScope(int line) : saved_(tessel_yylineno) { tessel_yylineno = line; }
  ~ParserLineScope() { tessel_yylineno = saved_; }
  ParserLineScope(const ParserLineScope&) = delete;
  ParserLineScope& operator=(const ParserLineScope&) = delete;

private:
  const int saved_;
};
