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

// Whether some fair path of the model satisfies the formula CONTEXT(c, f):
// with BDDs (always decided) or by incremental SBMC up to the bound.
BaPslAnswer bapsl_ba_decide(BaPsl_Ba_ptr ba, node_ptr formula, bool use_bdd, int bound,
                            bool* satisfiable);
