// The PSL scanner and parser: process-wide state of the one PSL parse that
// may run at a time. The readers (Parser_read_psl_from_string and
// Parser_read_psl_from_file in parser.h) set the environment and the input,
// run psl_yyparse and take the result from psl_parsed_tree:
//
//   __psl_parser_env__ = env;
//   psl_parsed_tree = Nil;
//   psl_property_name = Nil;
//   psl_yy_buffer_state* b = psl_yy_scan_string("always a;");
//   if (psl_yyparse() == 0) use(psl_parsed_tree);   // PSL_ALWAYS(a, nil)
//   psl_yy_delete_buffer(b);
//
// Inside a model file the model scanner calls Parser_switch_to_psl after
// "PSLSPEC" (which restarts this scanner on psl_yyin), the model parser runs
// psl_yyparse, and the PSL parser hands the file back with
// Parser_switch_to_smv once the property's ";" has been read.
//
// psl_yyparse returns 0 when a property was accepted, 1 after a syntax error
// or a property ended at the end of the input without ";", 2 when its stacks
// are exhausted. Class errors of the expression makers and illegal integers
// leave through the error manager instead of returning.
#pragma once

#include "tessel/core/node/node.h"

#include <cstddef>
#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// The generated scanner's buffer type.
struct yy_buffer_state;
typedef yy_buffer_state psl_yy_buffer_state;

// The environment of the running parse; the expression makers take their
// managers from it.
extern TesselEnv_ptr __psl_parser_env__;
// Result of the last successful parse (a PSL node tree).
extern node_ptr psl_parsed_tree;
// The name given with "NAME id :=", else nil.
extern node_ptr psl_property_name;
// Set by the scanner when a character starts no token; the parse that met
// it fails once it has read the property.
extern bool psl_invalid_character;

// Scanner state. psl_yylineno starts at 1.
extern FILE* psl_yyin;
extern FILE* psl_yyout;
extern int psl_yylineno;
extern char* psl_yytext;
extern int psl_yyleng;
// Parser state: look-ahead token and count of "syntax error" reports.
extern int psl_yychar;
extern int psl_yynerrs;

// The next token's code; 258 at the end of the input.
int psl_yylex();
int psl_yyparse();
// "PSL parse error line N: " + message + "\n" on the error stream, N being
// tessel_yylineno + psl_yylineno - 1.
void psl_yyerror(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The bare "PSL parse error line N: \n"; returns 1.
int psl_error();

// Heap copies of token texts (identifiers, strings, real numbers, word
// constants): the scanner makes them, the grammar's actions give them back
// once used. Each parse first releases what an earlier parse, ended by an
// error, left behind.
char* psl_token_text_copy(const char* text);
void psl_token_text_free(char* text);
void psl_token_texts_release();

// Whether the scanner's current buffer reads that file (a property inside a
// model file reads the model scanner's input).
bool psl_yy_reads_file(FILE* file);

// Buffer interface of the generated scanner.
void psl_yyrestart(FILE* input_file);
psl_yy_buffer_state* psl_yy_create_buffer(FILE* file, int size);
void psl_yy_delete_buffer(psl_yy_buffer_state* b);
void psl_yy_switch_to_buffer(psl_yy_buffer_state* b);
void psl_yy_flush_buffer(psl_yy_buffer_state* b);
void psl_yypush_buffer_state(psl_yy_buffer_state* b);
void psl_yypop_buffer_state();
psl_yy_buffer_state* psl_yy_scan_string(const char* text);
psl_yy_buffer_state* psl_yy_scan_buffer(char* base, std::size_t size);
psl_yy_buffer_state* psl_yy_scan_bytes(const char* bytes, int len);
int psl_yylex_destroy();
