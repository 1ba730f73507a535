// The model parser's package: reading model files (through an optional chain
// of preprocessors), commands and single expressions, PSL properties, the
// list of syntax errors collected by the parsers, and the comment skippers
// shared by the scanners.
//
//   Parser_Init(env);                              // start-up and reset
//   Parser_read_model(env, "m.smv");               // errors end the command
//   node_ptr e;
//   if (Parser_ReadSimpExprFromString(env, "x = 1", &e) == 0)
//     use(car(e));                                 // CONTEXT(nil, x = 1)
//   for (node_ptr l = Parser_get_syntax_errors_list(env); l != Nil; l = cdr(l))
//     Parser_print_syntax_error(car(l), stderr);   // lax mode
//   Parser_Quit(env);
//
// One read at a time: the scanners, the parsers and the preprocessing state
// are process-wide.
#pragma once

#include "tessel/core/node/node.h"

#include <cstdio>
#include <functional>
#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// Where the syntax-error list is kept in the environment, and the flag that
// says whether it has been put in order of occurrence.
#define PARSER_SYNTAX_ERRORS_KEY "parsUtilParsErr"
#define PARSER_SYNTAX_ERRORS_REVERSED "parsUtilErrRev"

// Frees the syntax errors and registers the option parser_is_lax (false).
void Parser_Init(TesselEnv_ptr env);
// Frees the syntax errors.
void Parser_Quit(TesselEnv_ptr env);

// Reads the model named by the option input_file (first set to filename when
// it is given), prints the collected syntax errors and tells the model-read
// hook. Returns 0; a failed read ends through the error manager (status 1).
int Parser_read_model(TesselEnv_ptr env, const char* filename);
// Reads a model held in memory as Parser_read_model reads a file, with no
// preprocessor: the option input_file is set to name, which messages show as
// the file, and lines count from the text's first. Returns 0; a failed read
// ends through the error manager (status 1).
int Parser_read_model_from_string(TesselEnv_ptr env, const char* name, const char* text);
// Told by Parser_read_model after a successful read: the compiler registers
// it at its start to mark the phase, and withdraws it (null) at its end.
typedef void (*Parser_model_read_hook)(TesselEnv_ptr env);
void Parser_set_model_read_hook(TesselEnv_ptr env, Parser_model_read_hook hook);
// Parses a model file (null: the standard input) through the preprocessors
// of pp_list into parsed_tree. 0 on success, 1 when the parser rejected it;
// fatal errors end at the caller's recovery point.
int Parser_ReadSMVFromFile(TesselEnv_ptr env, const char* filename);

// Opens the file (null: the standard input) as the model and PSL scanners'
// input with a fresh scanner buffer; Parser_CloseInput releases it.
void Parser_OpenInput(TesselEnv_ptr env, const char* filename);
void Parser_CloseInput();

// Hand the shared input over between the scanners: after "PSLSPEC" the model
// scanner calls Parser_switch_to_psl; the PSL parser gives it back with
// Parser_switch_to_smv when the property ends.
void Parser_switch_to_psl();
void Parser_switch_to_smv();

// Parses, in command mode, prefix + words[1..count-1] (each followed by a
// blank) + suffix; input_file reads "<command-line>" during the parse and is
// restored on every way out. The tree goes to *result; 1 when the parser
// rejected the text. Sets no recovery point of its own.
int Parser_ReadCmdFromString(TesselEnv_ptr env, int count, const char** words, const char* prefix,
                             const char* suffix, node_ptr* result);
// The same on a file (null: the standard input, shown as "<stdin>").
int Parser_ReadCmdFromFile(TesselEnv_ptr env, const char* filename, node_ptr* result);
int Parser_ReadNextExprFromFile(TesselEnv_ptr env, const char* filename, node_ptr* result);
// Expression mode on a file; the expression is left in parsed_tree.
int Parser_ReadLtlExprFromFile(TesselEnv_ptr env, const char* filename);

// Single expressions: the text with a parse-mode prefix and ";\n" after it.
// For the WFF prefixes the expression is car(*result), a CONTEXT node.
int Parser_ReadSimpExprFromString(TesselEnv_ptr env, const char* text, node_ptr* result);
int Parser_ReadNextExprFromString(TesselEnv_ptr env, const char* text, node_ptr* result);
int Parser_ReadTypeFromString(TesselEnv_ptr env, const char* text, node_ptr* result);
int Parser_ReadIdentifierExprFromString(TesselEnv_ptr env, const char* text, node_ptr* result);

// The expression of a read in a WFF mode, or the name of an identifier read
// (car of what the read gave), as the shared (hash-consed) expression of
// the same tree, the parsed tree itself handed back to the node manager:
// what reads an expression to use it once (an observation, a constraint, a
// command's property name) then leaves nothing behind, and what is
// computed and memoised per expression is found again the next time the
// same text is read. Null for null.
node_ptr Parser_share_and_release(TesselEnv_ptr env, node_ptr parsed);
// The same for a conjunction of comparisons (or their negations): each
// conjunct shared on its own, in order, the conjunction itself never, so
// that passing conjunctions (the observations of a monitor) leave only
// their atoms in the node manager. Any other expression gives the one
// shared node of Parser_share_and_release. Empty for Nil.
std::vector<node_ptr> Parser_share_conjuncts_and_release(TesselEnv_ptr env, node_ptr parsed);
// One step of a Boolean combination in postfix order: an atom (op 0) or
// a connective (NOT, AND, OR, XOR, XNOR, IMPLIES, IFF) of the one or two
// values before it.
struct ParserBooleanStep {
  int op;
  node_ptr atom; // op 0: the shared atom; else Nil
};
// The same for any Boolean combination of comparisons, truth constants and
// the names for which boolean_variable (given the shared name and the
// read's shared context) is true: the connectives in postfix order over the
// atoms, each atom shared on its own, the connectives never, so that
// passing observations of any shape leave only their comparisons and
// variables in the node manager. Any other expression is one atom, the
// shared node of Parser_share_and_release. Empty for Nil.
std::vector<ParserBooleanStep> Parser_share_comparisons_and_release(
    TesselEnv_ptr env, node_ptr parsed,
    const std::function<bool(node_ptr name, node_ptr context)>& boolean_variable = {});
// Hands every unshared node of a tree the parser made back to the node
// manager, with the shared nodes the parser made above them (the other
// shared ones stay, as always).
void Parser_release_tree(TesselEnv_ptr env, node_ptr tree);

// PSL properties: words[0..count-1] (null entries skipped) joined with blanks
// and ";" appended; or a whole file holding one property. 1 when rejected.
int Parser_read_psl_from_string(TesselEnv_ptr env, int count, const char** words, node_ptr* result);
int Parser_read_psl_from_file(TesselEnv_ptr env, const char* filename, node_ptr* result);

// ---- Syntax errors -------------------------------------------------------
// Entries are SYNTAX_ERROR(COLON(file, line), COLON(token, message)): the file
// an interned string (nil without input file), the line an int, token and
// message texts owned by the list.

// Records an error in front of the list (the parsers call it).
void parser_add_syntax_error(TesselEnv_ptr env, const char* filename, int lineno, const char* token,
                             const char* message);
// The list in order of occurrence (nil when empty).
node_ptr Parser_get_syntax_errors_list(TesselEnv_ptr env);
// The parts of an entry; each output may be null.
void Parser_get_syntax_error(node_ptr entry, const char** filename, int* lineno, const char** token,
                             const char** message);
// "file F: line N: at token \"T\": M\n" ("file stdin: " without a file).
void Parser_print_syntax_error(node_ptr entry, FILE* out);
void parser_free_parsed_syntax_errors(TesselEnv_ptr env);
// Frees the unshared nodes a dropped reading left behind (what a capture of
// the node manager around it found alive), but for the recorded syntax
// errors, which parser_free_parsed_syntax_errors frees.
void Parser_free_dropped_nodes(TesselEnv_ptr env, const std::vector<node_ptr>& left);

// ---- Comment skippers ----------------------------------------------------
// The input function returns the next character, 0 or -1 at the end.
typedef int (*Parser_input_fun)();
// Reads up to and including the next newline (or the end). Returns 0.
int Parser_skip_one_line_comment(Parser_input_fun input);
// Reads up to and including "--/"; at the end of the input warns on the
// standard output. Returns 0.
int Parser_skip_multiline_comment(Parser_input_fun input);
