// The reader of identifier lists: names such as x, m.sub.v, a[2] or b.0,
// separated by white space and comments, read into a list of hash-consed
// name nodes in text order (a repeated name is warned about and keeps the
// place of its last occurrence).
//
//   ParserIdList_ptr p = ParserIdList_create(env);
//   ParserIdList_parse_from_file(p, f);      // or ParserIdList_parse_from_string
//   NodeList_ptr ids = ParserIdList_get_id_list(p);    // owned by p
//   ParserIdList_destroy(p);
//
// A name's first identifier is a plain ATOM; ".id" gives DOT(name, ATOM),
// ".k" DOT(name, NUMBER k), "[k]" ARRAY(name, NUMBER k). Every syntax error
// and illegal character is reported on the error stream and ends the read
// through the error manager (status 1) at the caller's recovery point.
#pragma once

#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/node.h"
#include "tessel/core/utils/object.h"

#include <cstdio>

class ParserIdList;
typedef ParserIdList* ParserIdList_ptr;

#define PARSER_ID_LIST(x) (static_cast<ParserIdList_ptr>(x))

ParserIdList_ptr ParserIdList_create(TesselEnv_ptr env);
void ParserIdList_destroy(ParserIdList_ptr self);

// Reads the whole stream (null: the stream manager's input stream) and adds
// the identifiers read; the stream is not closed.
void ParserIdList_parse_from_file(ParserIdList_ptr self, FILE* stream);
// The same on a NUL-terminated text.
void ParserIdList_parse_from_string(ParserIdList_ptr self, const char* text);

// The identifiers read so far, owned by the reader.
NodeList_ptr ParserIdList_get_id_list(const ParserIdList* self);
// Forgets the identifiers read.
void ParserIdList_reset(ParserIdList_ptr self);

// Node builders (hash-consed on the environment's node manager).
node_ptr parser_id_list_mk_atom(ParserIdList_ptr self, const char* text);
node_ptr parser_id_list_mk_num(ParserIdList_ptr self, int value);
node_ptr parser_id_list_mk_dot(ParserIdList_ptr self, node_ptr left, node_ptr right);
node_ptr parser_id_list_mk_array(ParserIdList_ptr self, node_ptr left, node_ptr right);
node_ptr parser_id_list_mk_bit(ParserIdList_ptr self, node_ptr left, int value);
// Puts the identifier in front of the list unless present (then warns).
void parser_id_list_add_id(ParserIdList_ptr self, node_ptr id);
