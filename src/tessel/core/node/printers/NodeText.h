// A node as text, for messages and names: what sprint_node writes, as a
// string the caller need not free.
//
//   std::string s = Node_wff_text(env, expr);   // "x + 1 < y", "" for none
#pragma once

#include "tessel/core/node/node.h"

#include <string>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// The node as the environment's expression printer writes it.
std::string Node_wff_text(TesselEnv_ptr env, node_ptr n);
