// The identifier-list reader: scans a text into tokens and reads it as a
// sequence of names with a plain loop. Identifiers are collected first and
// added only once the whole text has been read, from the last to the first,
// each put in front of the list unless already there, so the list ends in
// text order and a repeated identifier keeps the place of its last
// occurrence. Every syntax error and illegal character ends the read
// through the error manager.
#include "tessel/core/parser/idlist/ParserIdList.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/parser/ord/name_list_scanner.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"

#include <vector>

// Heap-only object: finalize ends in delete this, so an instance must come from new, as
// ParserIdList_create makes it. The list lives as long as the reader or until the next reset.
class ParserIdList : public EnvObject {
public:
  explicit ParserIdList(TesselEnv_ptr env) : EnvObject(env), ids(NodeList_create()) {}
  void finalize(void*) override {
    NodeList_destroy(ids);
    delete this;
  }

  NodeList_ptr ids; // owned
};

namespace {

ParserIdList_ptr current_reader = nullptr;

// The reader the running parse adds to; cleared on every way out.
struct CurrentReader {
  explicit CurrentReader(ParserIdList_ptr p) { current_reader = p; }
  ~CurrentReader() { current_reader = nullptr; }
  CurrentReader(const CurrentReader&) = delete;
  CurrentReader& operator=(const CurrentReader&) = delete;
};

// Prints the header, the line unless it is 0, then the token and message, and exits with status 1.
// Because it doesn't return, callers go on to use the token without a further check.
[[noreturn]] void fail(ParserIdList_ptr self, const NameToken& tok, int line, const char* message) {
  StreamMgr_ptr streams = TesselEnv_streams(self->environment);
  StreamMgr_print_error(streams, "\nIn id list file ");
  if (line != 0) StreamMgr_print_error(streams, "line %d: ", line);
  StreamMgr_print_error(streams, "at token \"%s\": %s\n", tok.text.c_str(), message);
  ErrorMgr_tessel_exit(TesselEnv_errors(self->environment), 1);
}

// Every token of parse_ids comes through here, so its loops never have to handle ILLEGAL.
NameToken next_token(ParserIdList_ptr self, NameListScanner& sc) {
  NameToken tok = sc.next();
  if (tok.kind == NameToken::ILLEGAL) fail(self, tok, sc.line(), "illegal character");
  return tok;
}

// Builds each name left to right, wrapping what has been read so far. For "m.sub[2] x", id goes
// from m to DOT(m, sub) to ARRAY(DOT(m, sub), 2); x is no suffix, so it closes that name and
// starts the next one.
void parse_ids(ParserIdList_ptr self, NameListScanner& sc, std::vector<node_ptr>& ids) {
  NameToken tok = next_token(self, sc);
  while (tok.kind != NameToken::END) {
    if (tok.kind != NameToken::IDENT) fail(self, tok, sc.line(), "syntax error");
    node_ptr id = parser_id_list_mk_atom(self, tok.text.c_str());
    // On the break, tok already holds the first token after the name. The outer loop tests that
    // token and must not read another, or it would lose the start of the next name.
    for (tok = next_token(self, sc);; tok = next_token(self, sc)) {
      if (tok.kind == NameToken::DOT) {
        tok = next_token(self, sc);
        if (tok.kind == NameToken::IDENT) {
          id = parser_id_list_mk_dot(self, id, parser_id_list_mk_atom(self, tok.text.c_str()));
        } else if (tok.kind == NameToken::NUMBER && tok.number_fits) {
          // tok.value is used only when number_fits is set; a number without it is reported as a
          // syntax error.
          id = parser_id_list_mk_dot(self, id, parser_id_list_mk_num(self, tok.value));
        } else {
          fail(self, tok, sc.line(), "syntax error");
        }
      } else if (tok.kind == NameToken::LBRACKET) {
        tok = next_token(self, sc);
        if (tok.kind != NameToken::NUMBER || !tok.number_fits)
          fail(self, tok, sc.line(), "syntax error");
        // The index is saved first because reading the closing bracket overwrites tok.
        const int index = tok.value;
        tok = next_token(self, sc);
        if (tok.kind != NameToken::RBRACKET) fail(self, tok, sc.line(), "syntax error");
        id = parser_id_list_mk_array(self, id, parser_id_list_mk_num(self, index));
      } else {
        break;
      }
    }
    // Duplicates stay in here; parser_id_list_add_id sorts them out later.
    ids.push_back(id);
  }
}

// The reader's list is untouched until parse_ids has returned, so a failed read adds nothing.
// Names from a second read land in front of those from the first.
void parse_text(ParserIdList_ptr self, std::string text) {
  CurrentReader current(self);
  NameListScanner sc(std::move(text), false);
  std::vector<node_ptr> ids;
  parse_ids(self, sc, ids);
  // Prepending from last to first restores text order. For "a b a" the list becomes (a), then (b
  // a), and the first a is found present and only warned about.
  for (auto it = ids.rbegin(); it != ids.rend(); ++it)
    parser_id_list_add_id(self, *it);
}

} // namespace

ParserIdList_ptr ParserIdList_create(TesselEnv_ptr env) {
  return new ParserIdList(env);
}

void ParserIdList_destroy(ParserIdList_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

void ParserIdList_parse_from_file(ParserIdList_ptr self, FILE* stream) {
  if (stream == nullptr) {
    stream = StreamMgr_get_input_stream(TesselEnv_streams(self->environment));
  }
  parse_text(self, name_list_read_stream(stream));
}

// The text must not be null, since std::string can't be built from a null pointer.
void ParserIdList_parse_from_string(ParserIdList_ptr self, const char* text) {
  parse_text(self, std::string(text));
}

// The pointer is the reader's own list, not a copy: later reads change it, and reset or destroy
// leaves it dangling.
NodeList_ptr ParserIdList_get_id_list(const ParserIdList* self) {
  return self->ids;
}

void ParserIdList_reset(ParserIdList_ptr self) {
  NodeList_destroy(self->ids);
  self->ids = NodeList_create();
}

// The text is interned first, so equal spellings give the same node, on which the duplicate check
// relies.
node_ptr parser_id_list_mk_atom(ParserIdList_ptr self, const char* text) {
  UStringMgr_ptr strings = TesselEnv_strings(self->environment);
  return NodeMgr_find_node(TesselEnv_nodes(self->environment), ATOM,
                           NODE_PTR(UStringMgr_find_string(strings, text)), Nil);
}

node_ptr parser_id_list_mk_num(ParserIdList_ptr self, int value) {
  return NodeMgr_find_node(TesselEnv_nodes(self->environment), NUMBER, NODE_FROM_INT(value), Nil);
}

node_ptr parser_id_list_mk_dot(ParserIdList_ptr self, node_ptr left, node_ptr right) {
  return NodeMgr_find_node(TesselEnv_nodes(self->environment), DOT, left, right);
}

node_ptr parser_id_list_mk_array(ParserIdList_ptr self, node_ptr left, node_ptr right) {
  return NodeMgr_find_node(TesselEnv_nodes(self->environment), ARRAY, left, right);
}

// The value goes straight into the right child as an int, while parse_ids hands mk_array a NUMBER
// node there.
node_ptr parser_id_list_mk_bit(ParserIdList_ptr self, node_ptr left, int value) {
  return NodeMgr_find_node(TesselEnv_nodes(self->environment), BIT, left, NODE_FROM_INT(value));
}

void parser_id_list_add_id(ParserIdList_ptr self, node_ptr id) {
  if (NodeList_belongs_to(self->ids, id)) {
    ErrorMgr_warning_id_appears_twice_in_idlist_file(TesselEnv_errors(self->environment), id);
  } else {
    NodeList_prepend(self->ids, id);
  }
}
