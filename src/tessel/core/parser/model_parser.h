// The model-language scanner and parser: their process-wide state and the
// generated buffer interface the reader drives. One parse runs at a time.
//
//   __tessel_parser_env__ = env;
//   parsed_tree = Nil;
//   parse_mode_flag = PARSE_COMMAND;
//   yy_buffer_state* b = tessel_yy_scan_buffer(text, len + 2);  // two NULs
//   int r = tessel_yyparse();        // 0 accepted, 1 rejected, 2 no memory
//   tessel_yy_delete_buffer(b);
//   if (r == 0) use(parsed_tree);
//
// Fatal errors of the scanner and of the grammar's checks (illegal
// characters and integers, bad word constants, preprocessor directives, an
// unknown time domain) leave through the error manager's exit path and end
// at the caller's recovery point. Syntax errors are recorded with
// parser_add_syntax_error; in lax mode the parser goes on after them.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/parser_lineno.h"

#include <cstddef>
#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// What one parse may accept (parse_mode_flag).
enum ParserParseMode {
  PARSE_MODULES = 0, // a model file: parsed_tree is the reversed module list
  PARSE_COMMAND = 1, // a command behind a parse-mode keyword
  PARSE_EXPR = 2,    // a bare LTL expression
};

// ---- Parser ---------------------------------------------------------------

// The result of the last parse; the reader sets it to nil before each one.
extern node_ptr parsed_tree;
// A ParserParseMode, set by the reader before each parse.
extern int parse_mode_flag;
// The environment of the running parse (node, string, word-number and error
// managers, options), set by the reader before each parse.
extern TesselEnv_ptr __tessel_parser_env__;
// Where the text the user wrote ends in the scanned buffer of a command's
// text (the reader appends the terminator after it), null for a file: a
// syntax error at a token past it is reported as at the end of the text.
extern const char* parser_command_text_end;

// Parses the current scanner input: 0 accepted, 1 rejected (after a syntax
// error, a failed check or a command error), 2 "memory exhausted".
int tessel_yyparse();
// Look-ahead token, and the number of syntax errors of the running parse.
extern int tessel_yychar;
extern int tessel_yynerrs;
// Reports a syntax error at the current token: recorded in the environment's
// list; unless lax, "at token \"T\": message" after the located header, and
// in batch mode the read ends there.
void tessel_yyerror(const char* message);
// As tessel_yyerror at the given line, printing the message alone.
void tessel_yyerror_lined(const char* message, int line);

// ---- Scanner ----------------------------------------------------------------

struct yy_buffer_state;

// The next token's code (0 at the end of the input).
int tessel_yylex();
// The next input character, bypassing the rules (0 at the end); counts
// newlines. The comment skippers read through it.
int tessel_yyinput();
// Always 1: the end of the input ends the scan. (C linkage, as the
// generated scanner declares it.)
extern "C" int tessel_yywrap();

extern FILE* tessel_yyin;
extern FILE* tessel_yyout;
extern char* tessel_yytext;
extern int tessel_yyleng;

// Buffers: tessel_yy_create_buffer reads a FILE (the reader uses 16384
// bytes); tessel_yy_scan_buffer scans caller memory whose last two bytes are
// NUL, in place.
yy_buffer_state* tessel_yy_create_buffer(FILE* file, int size);
void tessel_yy_delete_buffer(yy_buffer_state* buffer);
void tessel_yy_switch_to_buffer(yy_buffer_state* buffer);
void tessel_yy_flush_buffer(yy_buffer_state* buffer);
void tessel_yypush_buffer_state(yy_buffer_state* buffer);
void tessel_yypop_buffer_state();
yy_buffer_state* tessel_yy_scan_buffer(char* base, std::size_t size);
yy_buffer_state* tessel_yy_scan_string(const char* text);
yy_buffer_state* tessel_yy_scan_bytes(const char* bytes, int len);
// Drops what the current buffer holds and reads the FILE from its current
// position.
void tessel_yyrestart(FILE* file);
// Whether the scanner has a current buffer (none between two reads).
bool tessel_yy_has_buffer();
// Frees the buffer stack and every buffer on it.
int tessel_yylex_destroy();

int tessel_yyget_lineno();
void tessel_yyset_lineno(int line);
FILE* tessel_yyget_in();
void tessel_yyset_in(FILE* in);
FILE* tessel_yyget_out();
void tessel_yyset_out(FILE* out);
int tessel_yyget_leng();
char* tessel_yyget_text();
int tessel_yyget_debug();
void tessel_yyset_debug(int flag);
