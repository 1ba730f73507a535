// The process-wide state of the generated model-language scanner and parser
// that the readers drive: input, buffers, result and parse mode. Defined by
// the generated code; declared here for the readers (the PSL side is in
// psl/psl_parser.h).
//
//   tessel_yyin = f;
//   YY_BUFFER_STATE b = tessel_yy_create_buffer(f, 16384);
//   tessel_yy_switch_to_buffer(b);
//   int rc = tessel_yyparse();
//   tessel_yy_delete_buffer(b);
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/parser/parser_lineno.h"

#include <cstddef>
#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

#ifndef YY_TYPEDEF_YY_BUFFER_STATE
#define YY_TYPEDEF_YY_BUFFER_STATE
typedef struct yy_buffer_state* YY_BUFFER_STATE;
#endif

// What a model-language parse accepts (parse_mode_flag).
#define PARSER_MODE_MODEL 0
#define PARSER_MODE_COMMAND 1
#define PARSER_MODE_EXPRESSION 2

extern FILE* tessel_yyin;
extern node_ptr parsed_tree;
extern int parse_mode_flag;
extern TesselEnv_ptr __tessel_parser_env__;
int tessel_yyparse();
void tessel_yyrestart(FILE* input);
YY_BUFFER_STATE tessel_yy_create_buffer(FILE* file, int size);
void tessel_yy_switch_to_buffer(YY_BUFFER_STATE buffer);
void tessel_yy_delete_buffer(YY_BUFFER_STATE buffer);
YY_BUFFER_STATE tessel_yy_scan_buffer(char* base, size_t size);
