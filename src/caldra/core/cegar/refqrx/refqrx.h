// The SMT refinement of the CEGAR loop: whether an abstract counterexample
// is a path of the concrete model, and, when it is not, new predicates and
// mirrors that rule it out, by interpolation ("itp"), weakest
// preconditions ("wp") or unsatisfiable cores ("uc").
//
//   Refqrx_cfg cfg;
//   Refqrx_cfg_init(&cfg);
//   Refqrx_ptr r = Refqrx_create(cfg, mgr, prop_index);
//   Refqrx_make(r, abstract_trace_index);
//   if (!Refqrx_genuine(r)) { NodeList_ptr more = Refqrx_refinement(r); ... }
//   Refqrx_unmake(r);
//   Refqrx_destroy(r);
//
// A genuine counterexample is registered in the concrete trace manager as
// "REFQRX counterexample" when the option `counter_examples` is set.
#pragma once

#include "caldra/core/abstraction/AbstractionMgr.h"

enum RefqrxMethod : int { REFQRX_ITP = 0, REFQRX_WP = 1, REFQRX_UC = 2 };

struct Refqrx_cfg {
  int method;
};
void Refqrx_cfg_init(Refqrx_cfg* cfg);

struct Refqrx;
typedef Refqrx* Refqrx_ptr;

Refqrx_ptr Refqrx_create(Refqrx_cfg cfg, AbstractionMgr_ptr mgr, int prop_index);
void Refqrx_destroy(Refqrx_ptr self);
// Builds the formula of the abstract trace (index in the abstract trace
// manager) on the concrete unrolling. Its number of steps.
int Refqrx_make(Refqrx_ptr self, int trace_index);
bool Refqrx_genuine(Refqrx_ptr self);
// New expressions over the concrete model (predicates and variables); the
// caller destroys the list.
NodeList_ptr Refqrx_refinement(Refqrx_ptr self);
void Refqrx_unmake(Refqrx_ptr self);
// The pre-image of a formula over the concrete model through its next-value
// assignments, as the "wp" refinement takes it (a wp object between make and
// unmake); null when the formula has none.
node_ptr Refqrx_wp_preimage(Refqrx_ptr self, node_ptr formula);
