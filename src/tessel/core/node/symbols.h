// Identifier atoms made from text (the same hash-consed ATOM for the same
// text) and the structural comparison of names, for every package that names
// symbols.
//
//   node_ptr main = sym_intern(env, "main");
//   assert(main == sym_intern(env, std::string("main").c_str()));
//   assert(sym_names_are_equal(env, dotted, same_path_built_apart));
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/UStringMgr.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class OptsHandler;
typedef OptsHandler* OptsHandler_ptr;

// The ATOM over the interned text, escaped for atoms
// (UStringMgr_escape_string_for_atom); the text is not kept.
node_ptr sym_intern(TesselEnv_ptr env, const char* s);
// The ATOM over an interned string.
node_ptr sym_intern_from_ustring(TesselEnv_ptr env, string_ptr s);

// Structural equality of names (ATOM, NUMBER, DOT, ARRAY, BIT); any other
// kind inside a name is an internal error.
bool sym_names_are_equal(TesselEnv_ptr env, node_ptr name1, node_ptr name2);

// The value names of an enumerated option of the registry as a cons list of
// ATOMs (sym_intern) in list order, and their number; an empty list for an
// option without values.
node_ptr OptsHandler_get_enum_option_values_as_node(OptsHandler_ptr self, TesselEnv_ptr env,
                                                    const char* name, int* num_values);
