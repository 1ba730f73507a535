// Trace labels name one state of one registered trace: the hash-consed node
// DOT(NUMBER t, NUMBER s) with t the 0-based trace index and s the 0-based
// state number; a negative s = -k - 1 is the k-th state from the end (-2 the
// last). The user writes them "T.S" with T and S from 1 ("2.-1": the last
// state of trace 2).
//
//   TraceLabel l = TraceLabel_create_from_string(nodes, "2.3");  // null if malformed
//   if (l != Nil && TraceMgr_is_label_valid(mgr, l))
//     TraceIter s = TraceMgr_get_iterator_from_label(mgr, l);
#pragma once

#include "tessel/core/node/node.h"

class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;

typedef node_ptr TraceLabel;

TraceLabel TraceLabel_create(NodeMgr_ptr nodes, int trace, int state);
// "T.S" with blanks allowed around the numbers; null for any other text or a
// number that does not fit.
TraceLabel TraceLabel_create_from_string(NodeMgr_ptr nodes, const char* text);
int TraceLabel_get_trace(TraceLabel self);
int TraceLabel_get_state(TraceLabel self);
