// The variable-ordering reader: scans a text into tokens and reads it as a
// sequence of names with a plain loop, so lists of any length read without a
// parser stack. Names are collected first and added only once the whole text
// has been read, from the last to the first, each put in front of the list
// unless already there: the list ends in text order, and a repeated name keeps
// the place of its last occurrence.
#include "tessel/core/parser/ord/ParserOrd.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/ord/name_list_scanner.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"

#include <vector>

class ParserOrd : public EnvObject {
public:
  explicit ParserOrd(TesselEnv_ptr env) : EnvObject(env), vars(NodeList_create()) {}
  void finalize(void*) override {
    NodeList_destroy(vars);
    delete this;
  }

  NodeList_ptr vars; // owned
};

namespace {

ParserOrd_ptr current_reader = nullptr;

// The reader the running parse adds to; cleared on every way out.
struct CurrentReader {
  explicit CurrentReader(ParserOrd_ptr p) { current_reader = p; }
  ~CurrentReader() { current_reader = nullptr; }
  CurrentReader(const CurrentReader&) = delete;
  CurrentReader& operator=(const CurrentReader&) = delete;
};

// Reports a syntax error at the token; in batch mode the read ends through
// the error manager.
void syntax_error(ParserOrd_ptr self, const NameToken& tok, int line, const char* message) {
  TesselEnv_ptr env = self->environment;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  const char* file = get_output_order_file(opts);
  StreamMgr_print_error(streams, "\n");
  if (file != nullptr) {
    StreamMgr_print_error(streams, "file %s: ", file);
  } else {
    StreamMgr_print_error(streams, "file stdin: ");
  }
  if (line != 0) StreamMgr_print_error(streams, "line %d: ", line);
  StreamMgr_print_error(streams, "at token \"%s\": %s\n", tok.text.c_str(), message);
  if (opt_batch(opts)) {
    StreamMgr_print_error(streams, "\n");
    ErrorMgr_print_io_atom_stack(TesselEnv_errors(self->environment));
    ErrorMgr_tessel_exit(TesselEnv_errors(self->environment), 1);
  }
}

// The next token; an illegal character ends the read.
NameToken next_token(ParserOrd_ptr self, NameListScanner& sc) {
  NameToken tok = sc.next();
  if (tok.kind == NameToken::ILLEGAL) {
    StreamMgr_ptr streams = TesselEnv_streams(self->environment);
    StreamMgr_flush_streams(streams);
    std::fprintf(stdout, "While parsing variable ordering: illegal character\n");
    std::fflush(stdout);
    ErrorMgr_tessel_exit(TesselEnv_errors(self->environment), 1);
  }
  return tok;
}

// Reads every name of the text into `names`; false after a syntax error.
bool parse_names(ParserOrd_ptr self, NameListScanner& sc, std::vector<node_ptr>& names) {
  NameToken tok = next_token(self, sc);
  auto fail = [&](const NameToken& at) {
    syntax_error(self, at, sc.line(), "syntax error");
    return false;
  };
  while (tok.kind != NameToken::END) {
    if (tok.kind != NameToken::IDENT && tok.kind != NameToken::QUOTED) return fail(tok);
    node_ptr name = parser_ord_mk_dot(self, Nil, parser_ord_mk_atom(self, tok.text.c_str()));
    for (tok = next_token(self, sc);; tok = next_token(self, sc)) {
      if (tok.kind == NameToken::DOT) {
        tok = next_token(self, sc);
        if (tok.kind == NameToken::IDENT || tok.kind == NameToken::QUOTED) {
          name = parser_ord_mk_dot(self, name, parser_ord_mk_atom(self, tok.text.c_str()));
        } else if (tok.kind == NameToken::NUMBER && tok.number_fits) {
          name = parser_ord_mk_bit(self, name, tok.value);
        } else {
          return fail(tok);
        }
      } else if (tok.kind == NameToken::LBRACKET) {
        tok = next_token(self, sc);
        bool negative = false;
        if (tok.kind == NameToken::MINUS) {
          negative = true;
          tok = next_token(self, sc);
        }
        if (tok.kind != NameToken::NUMBER || !tok.number_fits) return fail(tok);
        const int index = negative ? -tok.value : tok.value;
        tok = next_token(self, sc);
        if (tok.kind != NameToken::RBRACKET) return fail(tok);
        name = parser_ord_mk_array(self, name, parser_ord_mk_num(self, index));
      } else {
        break;
      }
    }
    names.push_back(name);
  }
  return true;
}

int parse_text(ParserOrd_ptr self, std::string text) {
  CurrentReader current(self);
  NameListScanner sc(std::move(text), true);
  std::vector<node_ptr> names;
  if (!parse_names(self, sc, names)) return 1;
  for (auto it = names.rbegin(); it != names.rend(); ++it)
    parser_ord_add_var(self, *it);
  return 0;
}

} // namespace

ParserOrd_ptr ParserOrd_create(TesselEnv_ptr env) {
  return new ParserOrd(env);
}

void ParserOrd_destroy(ParserOrd_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

int ParserOrd_parse_from_file(ParserOrd_ptr self, FILE* stream) {
  if (stream == nullptr) {
    stream = StreamMgr_get_input_stream(TesselEnv_streams(self->environment));
  }
  return parse_text(self, name_list_read_stream(stream));
}

int ParserOrd_parse_from_string(ParserOrd_ptr self, const char* text) {
  return parse_text(self, std::string(text));
}

NodeList_ptr ParserOrd_get_vars_list(const ParserOrd* self) {
  return self->vars;
}

void ParserOrd_reset(ParserOrd_ptr self) {
  NodeList_destroy(self->vars);
  self->vars = NodeList_create();
}

node_ptr parser_ord_mk_atom(ParserOrd_ptr self, const char* text) {
  UStringMgr_ptr strings = TesselEnv_strings(self->environment);
  return NodeMgr_find_node(TesselEnv_nodes(self->environment), ATOM,
                           NODE_PTR(UStringMgr_find_string(strings, text)), Nil);
}

node_ptr parser_ord_mk_num(ParserOrd_ptr self, int value) {
  return NodeMgr_find_node(TesselEnv_nodes(self->environment), NUMBER, NODE_FROM_INT(value), Nil);
}

node_ptr parser_ord_mk_dot(ParserOrd_ptr self, node_ptr left, node_ptr right) {
  return NodeMgr_find_node(TesselEnv_nodes(self->environment), DOT, left, right);
}

node_ptr parser_ord_mk_array(ParserOrd_ptr self, node_ptr left, node_ptr right) {
  return NodeMgr_find_node(TesselEnv_nodes(self->environment), ARRAY, left, right);
}

node_ptr parser_ord_mk_bit(ParserOrd_ptr self, node_ptr left, int value) {
  return NodeMgr_find_node(TesselEnv_nodes(self->environment), BIT, left, NODE_FROM_INT(value));
}

void parser_ord_add_var(ParserOrd_ptr self, node_ptr name) {
  if (NodeList_belongs_to(self->vars, name)) {
    ErrorMgr_warning_var_appear_twice_in_order_file(TesselEnv_errors(self->environment), name);
  } else {
    NodeList_prepend(self->vars, name);
  }
}
