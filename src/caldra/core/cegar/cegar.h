// Counterexample-guided abstraction refinement over the predicate
// abstraction: the invariant is checked on the abstract model; an abstract
// counterexample is checked on the concrete model (Refqrx); a genuine one
// refutes the invariant, a spurious one adds predicates and mirrors, and
// the abstraction is rebuilt.
//
//   CegarOpts o;
//   Cegar_get_opts(&o, TesselEnv_options(env));
//   Cegar_loop(Abstraction_get_mgr(env), prop_index, -1, o);
//
// The loop prints what the abstract checks print; the concrete property
// ends true, false (with its trace) or unchecked.
#pragma once

#include "caldra/core/abstraction/AbstractionMgr.h"

#include <unordered_map>

struct NodeList;
typedef NodeList* NodeList_ptr;

#define OPT_CEGAR_REFINEMENT "cegar.refinement"

struct CegarOpts {
  AbsOpts abstraction;
  int refinement; // 0 itp, 1 wp, 2 uc
};

CegarOpts* Cegar_get_opts(CegarOpts* opts, OptsHandler_ptr handler);
CegarOpts* Cegar_get_default(CegarOpts* opts, OptsHandler_ptr handler);

// 0 when the loop ran, 1 when the model's theory is not supported by the
// refinement (after the reason).
int Cegar_loop(AbstractionMgr_ptr mgr, int prop_index, int limit, CegarOpts opts);

// Appends the atoms of the expression (children first), each once.
void cegar_extract_predicates(SymbTable_ptr st, node_ptr expr, NodeList_ptr list);
// The concrete expression of an abstract one, memoised in the table.
node_ptr cegar_concretization(AbstractionMgr_ptr mgr, std::unordered_map<node_ptr, node_ptr>& memo,
                              node_ptr expr);

void Cegar_init(TesselEnv_ptr env);
void Cegar_quit(TesselEnv_ptr env);
