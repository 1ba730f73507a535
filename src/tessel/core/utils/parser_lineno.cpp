// The model parser's current line number (see parser_lineno.h); the parser
// advances it while reading, the rest of the framework saves and restores it.
#include "tessel/core/utils/parser_lineno.h"

int tessel_yylineno = 1;

void tessel_yylineno_reset() {
  tessel_yylineno = 1;
}
