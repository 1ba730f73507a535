// Stand-in for the PSL parser until the PSL node layer it builds on is part
// of this build: the PSL parser's state exists, and every PSL parse is
// refused with a message, so that model files without PSL properties read
// normally.
#include "tessel/core/parser/parser.h"
#include "tessel/core/parser/psl/psl_parser.h"

#include <cstdio>

TesselEnv_ptr __psl_parser_env__ = nullptr;
node_ptr psl_parsed_tree = Nil;
node_ptr psl_property_name = Nil;
FILE* psl_yyin = nullptr;
int psl_yylineno = 1;

int psl_yyparse() {
  std::fprintf(stderr, "PSL properties cannot be read by this build.\n");
  return 1;
}

void psl_yyrestart(FILE* input_file) {
  psl_yyin = input_file;
}

int Parser_read_psl_from_string(TesselEnv_ptr, int, const char**, node_ptr* result) {
  *result = Nil;
  return psl_yyparse();
}

int Parser_read_psl_from_file(TesselEnv_ptr, const char*, node_ptr* result) {
  *result = Nil;
  return psl_yyparse();
}
