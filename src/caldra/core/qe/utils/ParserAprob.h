// The reader of abstraction-problem files (".aprob"): variable declarations,
// predicates, mirrors and one formula after ABSTRACT.
//
//   node_ptr problem = Nil;
//   if (ParserAprob_parse_from_file(env, &problem, file) == 0) {
//     node_ptr vars = aprob_get_vars(problem);        // VAR sections, last first
//     node_ptr formula = aprob_get_problem(problem);
//   }
//
// The record is CONS(vars, CONS(preds, CONS(mirrors, formula))) of unshared
// nodes. A syntax error prints "file stdin: line N: at token "t": syntax
// error" on the error stream: the reader then answers 1 (interactively) or,
// in batch mode, the command ends. A lexical error (illegal character,
// unexpected directive, bad word constant) prints its message and ends the
// command with "Parser error". Lines are counted from 1 in every read.
#pragma once

#include "tessel/core/node/node.h"

#include <cstdio>

class TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;

// 0 with the record stored in *result; 1 when the parser failed. A null
// file reads the stream manager's input stream. The messages name the file
// with `name`, "stdin" when it is null.
int ParserAprob_parse_from_file(TesselEnv_ptr env, node_ptr* result, FILE* file,
                                const char* name = nullptr);
// The same on a text.
int ParserAProb_parse_from_string(TesselEnv_ptr env, node_ptr* result, const char* text);

node_ptr aprob_make_abstraction_problem(NodeMgr_ptr nodemgr, node_ptr vars, node_ptr preds,
                                        node_ptr mirrors, node_ptr formula);
node_ptr aprob_get_vars(node_ptr problem);
node_ptr aprob_get_preds(node_ptr problem);
node_ptr aprob_get_mirrors(node_ptr problem);
node_ptr aprob_get_problem(node_ptr problem);
