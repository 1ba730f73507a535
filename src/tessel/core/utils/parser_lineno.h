// The model parser's current line number, process-wide. Nodes made without an
// explicit line are stamped with it and located errors print it when it is
// above 0. Code that works on an existing expression sets it to that
// expression's line and restores the previous value afterwards:
//
//   int saved = tessel_yylineno;
//   tessel_yylineno = node_get_lineno(expr);
//   ... work that may build nodes or report errors ...
//   tessel_yylineno = saved;
#pragma once

// 1 before any reading.
extern int tessel_yylineno;

// Back to the value before any reading (start-up and tests).
void tessel_yylineno_reset();
