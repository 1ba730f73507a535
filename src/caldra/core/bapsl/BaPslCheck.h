// PSL checking through the prime implicants of the Boolean abstraction:
// each prime implicant of the abstraction becomes a PSL formula over the
// subformulas its atoms stand for and is decided on the model, with BDDs
// (the staged LTL check) or by incremental SBMC in rounds of growing
// bounds, until one is satisfiable or every cube is ruled out.
//
//   BaPslCheckPslSpecBaOpts opts;
//   BaPslCheckPslSpecBaOpts_init(&opts);
//   opts.use_bdd = true;
//   BaPsl_check_pslspec_ba(env, prop, &opts);   // verdict logged
#pragma once

#include "caldra/core/bapsl/BaPsl.h"
#include "tessel/core/dd/ddOps.h"

#include <utility>
#include <vector>

struct BaPslCheckPslSpecBaOpts {
  int construction_timeout;
  int search_timeout;
  bool universal;
  bool no_boolean_abstraction;
  bool use_bdd;
  bool feedback;
  bool tacas07_encoding;
  bool ltl2smv4psl;
  bool automata_library;
  bool monolithic;
};

void BaPslCheckPslSpecBaOpts_init(BaPslCheckPslSpecBaOpts* opts);

// 0 when a verdict was printed; 1 after the bounded model checker failed
// (its failure printed, no verdict).
int BaPsl_check_pslspec_ba(TesselEnv_ptr env, Prop_ptr prop, const BaPslCheckPslSpecBaOpts* opts);

// The answer of a decision of one formula.
enum BaPslAnswer { BAPSL_DECIDED = 0, BAPSL_UNDECIDED = 1, BAPSL_ERROR = 2 };

// A prime implicant as (atom, value) pairs.
typedef std::vector<std::pair<node_ptr, bool>> BaPslPairs;

// The BDD decision of the formula CONTEXT(c, f): the framework's staged LTL
// check with the observer translator of the options; the initial states of
// the model from which a fair path satisfying the formula starts, without
// tableau variables. The caller owns the result.
bdd_ptr bapsl_ba_compute_fair_states_pi_bdds(BaPsl_Ba_ptr ba, node_ptr formula, bool tacas07,
                                             bool not_monolithic, bool ltl2smv4psl,
                                             bool automata_library);

// The SAT decision: the formula's tableau module (ltl_spec_<n>) flattened
// into the layer "__BAPSL_BA_TABLEAU_LAYER", its machine in synchronous
// product with the model's, and incremental SBMC up to the bound. Decided:
// *out true when a path exists, false when none does, or with feedback the
// negation of the conflict over the pairs' atoms; undecided: *out null. With
// add_atoms the pairs' atoms are variables of the product. Both layers are
// gone on every way out.
BaPslAnswer bapsl_ba_compute_fair_states_pi_sat(BaPsl_Ba_ptr ba, node_ptr formula, bdd_ptr* out,
                                                bool add_atoms, const BaPslPairs& pairs,
                                                bool feedback, bool tacas07, bool not_monolithic,
                                                bool ltl2smv4psl, bool automata_library, int bound);
