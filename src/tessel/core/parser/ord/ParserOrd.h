// The reader of variable-ordering texts: names such as x, y.0, a[2], a[-1],
// m.sub.v or "quoted name", separated by white space and comments, read into
// a list of hash-consed name nodes in text order (a repeated name is warned
// about and keeps the place of its last occurrence).
//
//   ParserOrd_ptr p = ParserOrd_create(env);
//   ParserOrd_parse_from_file(p, f);        // or ParserOrd_parse_from_string
//   NodeList_ptr names = ParserOrd_get_vars_list(p);   // owned by p
//   ParserOrd_destroy(p);
//
// A name's first identifier is DOT(nil, ATOM); ".id" gives DOT, ".k" BIT,
// "[k]" and "[-k]" ARRAY(name, NUMBER). A syntax error is reported on the
// error stream; in batch mode it ends the read through the error manager,
// otherwise the read returns non-zero and the list stays as before it.
#pragma once

#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/node.h"
#include "tessel/core/utils/object.h"

#include <cstdio>

class ParserOrd;
typedef ParserOrd* ParserOrd_ptr;

#define PARSER_ORD(x) (static_cast<ParserOrd_ptr>(x))

ParserOrd_ptr ParserOrd_create(TesselEnv_ptr env);
void ParserOrd_destroy(ParserOrd_ptr self);

// Reads the whole stream (null: the stream manager's input stream) and adds
// the names read; the stream is not closed. 0 on success, 1 after a syntax
// error outside batch mode (nothing added then).
int ParserOrd_parse_from_file(ParserOrd_ptr self, FILE* stream);
// The same on a NUL-terminated text.
int ParserOrd_parse_from_string(ParserOrd_ptr self, const char* text);

// The names read so far, owned by the reader.
NodeList_ptr ParserOrd_get_vars_list(const ParserOrd* self);
// Forgets the names read.
void ParserOrd_reset(ParserOrd_ptr self);

// Node builders (hash-consed on the environment's node manager).
node_ptr parser_ord_mk_atom(ParserOrd_ptr self, const char* text);
node_ptr parser_ord_mk_num(ParserOrd_ptr self, int value);
node_ptr parser_ord_mk_dot(ParserOrd_ptr self, node_ptr left, node_ptr right);
node_ptr parser_ord_mk_array(ParserOrd_ptr self, node_ptr left, node_ptr right);
node_ptr parser_ord_mk_bit(ParserOrd_ptr self, node_ptr left, int value);
// Puts the name in front of the list unless present (then warns).
void parser_ord_add_var(ParserOrd_ptr self, node_ptr name);
