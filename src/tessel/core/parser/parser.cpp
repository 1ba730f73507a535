// The parser package's start-up and shut-down, the list of syntax errors the
// parsers collect (kept in the environment, newest first until it is first
// read back in order of occurrence), and the comment skippers shared by the
// scanners of the model language, PSL and the name lists. The model reader
// itself is in parserRead.cpp.
#include "tessel/core/parser/parser.h"

#include "tessel/core/parser/model_parser.h"

#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"

#include <unordered_set>
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/UStringMgr.h"
#include "libs/dd/util/util.h"

namespace {

// The car and cdr of an entry's second COLON hold plain C strings in node-pointer slots, so they
// must be cast back and never walked as nodes.
char* text_of(node_ptr n) {
  return reinterpret_cast<char*>(n);
}

} // namespace

// Can be called again in the same environment: old errors are dropped, and an option registered
// earlier is left alone.
void Parser_Init(TesselEnv_ptr env) {
  parser_free_parsed_syntax_errors(env);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (!OptsHandler_is_option_registered(opts, "parser_is_lax"))
    OptsHandler_register_bool_option(opts, "parser_is_lax", false, true);
}

void Parser_Quit(TesselEnv_ptr env) {
  parser_free_parsed_syntax_errors(env);
  // The tree's nodes go with the environment: a later environment must not
  // find the modules of this one.
  parsed_tree = Nil;
}

// Builds the entry from fresh nodes. The file name is interned and stays with the string manager,
// while token and message are private copies that parser_free_parsed_syntax_errors must free. A
// null token or message is stored as an empty text, so readers of an entry find a string there.
void parser_add_syntax_error(TesselEnv_ptr env, const char* filename, int lineno, const char* token,
                             const char* message) {
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  node_ptr file = Nil;
  if (filename != nullptr) {
    UStringMgr_ptr strings = TesselEnv_strings(env);
    file = NODE_PTR(UStringMgr_find_string(strings, filename));
  }
  node_ptr where = NodeMgr_new_node(nodes, COLON, file, NODE_FROM_INT(lineno));
  node_ptr what =
      NodeMgr_new_node(nodes, COLON, NODE_PTR(util_strsav(token != nullptr ? token : "")),
                       NODE_PTR(util_strsav(message != nullptr ? message : "")));
  node_ptr entry = NodeMgr_new_node(nodes, SYNTAX_ERROR, where, what);
  node_ptr list = NODE_PTR(TesselEnv_remove_value(env, PARSER_SYNTAX_ERRORS_KEY));
  TesselEnv_set_value(env, PARSER_SYNTAX_ERRORS_KEY, NodeMgr_cons(nodes, entry, list));
}

node_ptr Parser_get_syntax_errors_list(TesselEnv_ptr env) {
  node_ptr list = NODE_PTR(TesselEnv_get_value(env, PARSER_SYNTAX_ERRORS_KEY));
  if (list != Nil && !TesselEnv_get_flag(env, PARSER_SYNTAX_ERRORS_REVERSED)) {
    list = reverse(list);
    TesselEnv_set_or_replace_value(env, PARSER_SYNTAX_ERRORS_KEY, list);
    TesselEnv_set_flag(env, PARSER_SYNTAX_ERRORS_REVERSED, true);
  }
  return list;
}

// The texts handed out are not copies: token and message point into the entry and last only until
// the error list is freed.
void Parser_get_syntax_error(node_ptr entry, const char** filename, int* lineno, const char** token,
                             const char** message) {
  node_ptr where = car(entry);
  node_ptr what = cdr(entry);
  if (filename != nullptr) {
    *filename = car(where) != Nil
                    ? UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(where)))
                    : nullptr;
  }
  if (lineno != nullptr) *lineno = NODE_TO_INT(cdr(where));
  if (token != nullptr) *token = text_of(car(what));
  if (message != nullptr) *message = text_of(cdr(what));
}

void Parser_print_syntax_error(node_ptr entry, FILE* out) {
  const char* file;
  int line;
  const char* token;
  const char* message;
  Parser_get_syntax_error(entry, &file, &line, &token, &message);
  if (file != nullptr) {
    std::fprintf(out, "file %s: ", file);
  } else {
    std::fprintf(out, "file stdin: ");
  }
  std::fprintf(out, "line %d: ", line);
  std::fprintf(out, "at token \"%s\"", token);
  std::fprintf(out, ": %s\n", message);
}

void Parser_free_dropped_nodes(TesselEnv_ptr env, const std::vector<node_ptr>& left) {
  std::unordered_set<node_ptr> errors;
  for (node_ptr l = NODE_PTR(TesselEnv_get_value(env, PARSER_SYNTAX_ERRORS_KEY)); l != Nil;
       l = cdr(l)) {
    node_ptr entry = car(l);
    // Four nodes belong to each error: the list cell, the entry and its two COLON nodes. All must
    // be spared, or the recorded list would point at freed nodes. The file, token and message
    // slots hold strings, so they are not nodes to look for.
    errors.insert({l, entry, car(entry), cdr(entry)});
  }
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  for (node_ptr n : left)
    if (errors.count(n) == 0) NodeMgr_free_node(nodes, n);
}

void parser_free_parsed_syntax_errors(TesselEnv_ptr env) {
  node_ptr list = NODE_PTR(TesselEnv_remove_value(env, PARSER_SYNTAX_ERRORS_KEY));
  // Cleared even when there is no list, so that the next list, again built newest first, gets its
  // own reversal.
  TesselEnv_remove_flag(env, PARSER_SYNTAX_ERRORS_REVERSED);
  if (list == Nil) return;
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  for (node_ptr l = list; l != Nil; l = cdr(l)) {
    node_ptr entry = car(l);
    node_ptr what = cdr(entry);
    char* token = text_of(car(what));
    char* message = text_of(cdr(what));
    // The texts go before the node that holds their pointers, and the entry goes after both its
    // children have been read from it. The list cells stay until the loop ends, because the step
    // to the next one reads cdr(l). The file name is not freed here, being interned.
    FREE(token);
    FREE(message);
    NodeMgr_free_node(nodes, what);
    NodeMgr_free_node(nodes, car(entry));
    NodeMgr_free_node(nodes, entry);
  }
  free_list(nodes, list);
}

// The newline is consumed through the input function, so a caller that counts lines there counts
// this one too.
int Parser_skip_one_line_comment(Parser_input_fun input) {
  for (;;) {
    const int c = input();
    if (c == '\n' || c == 0 || c == -1) return 0;
  }
}

// Remembers the last two characters, so the terminator is found with no lookahead. In "---/" the
// window slides along the dashes and the "/" still closes the comment, while "-/" alone does not.
// Comments don't nest: the first "--/" ends the skip, however many "/--" came before it.
int Parser_skip_multiline_comment(Parser_input_fun input) {
  int before_last = 0;
  int last = 0;
  for (;;) {
    const int c = input();
    // An unfinished comment swallows the rest of the input and returns 0 like a finished one; the
    // printed warning is the only difference.
    if (c == 0 || c == -1) {
      std::fprintf(stdout, "\n Warning: There is no terminator for multiline comment!\n");
      return 0;
    }
    if (c == '/' && last == '-' && before_last == '-') return 0;
    before_last = last;
    last = c;
  }
}
