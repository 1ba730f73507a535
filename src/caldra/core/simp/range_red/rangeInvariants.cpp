// Invariant properties from variable domains: for each variable with a
// known domain, in the order of the names, an invariant "re<k>" that the
// variable stays in the domain's values and intervals, appended to the
// hierarchy's invariants and to the property database, and checked when
// asked.
#include "caldra/core/simp/range_red/rangeInvariants.h"

#include "caldra/core/simp/range_red/VarDomain.h"
#include "caldra/core/simp/range_red/range.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdio>
#include <vector>

int simp_range_add_invariants(TesselEnv_ptr env, SexpFsm_ptr fsm, hash_ptr ranges, bool verify) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  FlatHierarchy_ptr fh = SexpFsm_get_hierarchy(fsm);

  node_ptr created = Nil;
  int count = 0;
  // In the order of the variables' names, so that the numbering repeats
  // from run to run.
  for (const RangeEntry& entry : range_sorted_entries(env, ranges)) {
    node_ptr v = entry.var;
    VarDomain_ptr d = entry.domain;
    if (node_get_type(v) == NEXT || d == nullptr || VarDomain_is_undef(d)) continue;
    node_ptr disj = ExprMgr_false(em);
    VDIter it;
    for (VarDomain_first(d, &it); VDIter_is_valid_interval(&it); VDIter_next_interval(&it)) {
      RRInterval_ptr i = nullptr;
      node_ptr single = Nil;
      VDIter_interval(&it, &i, &single);
      node_ptr part = Nil;
      if (i == nullptr) {
        part = NodeMgr_find_node(nm, EQUAL, v, single);
      } else if (i->low == i->high) {
        part = NodeMgr_find_node(nm, EQUAL, v, i->low);
      } else {
        part = NodeMgr_find_node(nm, AND, NodeMgr_find_node(nm, GE, v, i->low),
                                 NodeMgr_find_node(nm, LE, v, i->high));
      }
      disj = NodeMgr_find_node(nm, OR, part, disj);
    }
    char name[10];
    const int chars = std::snprintf(name, sizeof(name), "re%d", count++);
    snprintf_check_at(chars, sizeof(name), "caldra/core/simp/range_red/rangeInvariants", __LINE__,
                      __func__);
    node_ptr atom = NodeMgr_find_node(
        nm, ATOM, NODE_PTR(UStringMgr_find_string(TesselEnv_strings(env), name)), Nil);
    node_ptr spec =
        NodeMgr_find_node(nm, INVARSPEC, NodeMgr_find_node(nm, CONTEXT, Nil, disj), atom);
    created = NodeMgr_cons(nm, spec, created);
  }

  // Appended to the hierarchy's invariant properties.
  node_ptr list = FlatHierarchy_get_invarspec(fh);
  std::vector<node_ptr> kept;
  for (node_ptr l = list; l != Nil; l = cdr(l))
    kept.push_back(car(l));
  node_ptr appended = created;
  for (auto k = kept.rbegin(); k != kept.rend(); ++k)
    appended = NodeMgr_cons(nm, *k, appended);
  FlatHierarchy_set_invarspec(fh, appended);

  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  const int first = PropDbAccessor_get_size(dba);
  const int result = PropDbAccessor_fill(dba, st, Nil, Nil, Nil, Nil, created);
  if (verify) {
    for (int i = first; i < PropDbAccessor_get_size(dba); ++i) {
      PropDbAccessor_verify_prop_at_index(dba, i);
    }
  }
  return result;
}
