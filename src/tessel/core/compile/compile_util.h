// Identifier atoms made from text: the hash-consed ATOM node of a name, the
// same node for the same text, on the environment's node manager.
//
//   node_ptr main = sym_intern(env, "main");
//   assert(main == sym_intern(env, std::string("main").c_str()));
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/UStringMgr.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// The ATOM over the interned text, escaped for atoms
// (UStringMgr_escape_string_for_atom); the text is not kept.
node_ptr sym_intern(TesselEnv_ptr env, const char* s);
// The ATOM over an interned string.
node_ptr sym_intern_from_ustring(TesselEnv_ptr env, string_ptr s);
