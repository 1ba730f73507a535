// The core extractor: finds which parts of an LTL formula matter for its
// verdict by replacing subformulas, one at a time, by constants and keeping
// each replacement that leaves the verdict unchanged. In satisfiability mode
// (the model must have only variables) an unsatisfiable formula is weakened
// (true at positive polarity, false at negative) while it stays
// unsatisfiable, a satisfiable one strengthened while it stays satisfiable;
// in model-checking mode (option 0x40) a false property is weakened while it
// stays false and a true one strengthened while it stays true. The oracle is
// the framework's BDD tableau LTL check.
//
//   Cores_CoreExtractor_ptr x = Cores_CoreExtractor_create(env);
//   Cores_CoreExtractor_set_pick_policy(x, 2);           // FIRST
//   int r = Cores_CoreExtractor_extract_core(x, prop);   // 0 error, 1 skipped
//   node_ptr core = Cores_CoreExtractor_get_extracted_formula(x);
//   Cores_CoreExtractor_reset(x);                          // before the next one
//   Cores_CoreExtractor_destroy(x);
#pragma once

#include "caldra/core/cores/Cnode.h"
#include "caldra/core/cores/WorkingList.h"

#include "tessel/core/dd/ddOps.h"
#include "tessel/core/utils/object.h"

#include <memory>
#include <unordered_map>
#include <vector>

class Prop;
typedef Prop* Prop_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;

// Check results of the oracle.
enum {
  CORES_CHECK_ERROR = 0,
  CORES_CHECK_SAT = 2,
  CORES_CHECK_UNSAT = 3,
  CORES_CHECK_TRUE = 4,
  CORES_CHECK_FALSE = 5,
};

// Option bits.
enum {
  CORES_OPT_PURE_LITERALS = 0x01,
  CORES_OPT_CHECK_MIN = 0x02,
  CORES_OPT_SIMPLIFY = 0x04,
  CORES_OPT_AUTO_ALGORITHM = 0x08,
  CORES_OPT_NO_PRECHECK = 0x10,
  CORES_OPT_ENTAILMENT = 0x20,
  CORES_OPT_MODEL_CHECKING = 0x40,
};

class Cores_CoreExtractor : public EnvObject {
public:
  explicit Cores_CoreExtractor(TesselEnv_ptr env) : EnvObject(env) {}
  ~Cores_CoreExtractor() override;

  PolarityMap_ptr polarity_map = nullptr; // while an extraction with 0x01 runs
  WorkingList_ptr working_list = nullptr; // while an extraction runs
  Cnode_ptr last_constant = nullptr;      // most recently put in
  int algorithm_type = 1;                 // 1 weakening, 0 strengthening
  int pick_policy = 0;                    // 1 LAST, 2 FIRST, 3 SMALL, 4 BIG
  Prop_ptr prop = nullptr;                // not owned
  // Replaced subformula to its constant and back, in the order recorded.
  std::vector<std::pair<Cnode_ptr, Cnode_ptr>> substitutions;
  std::unordered_map<Cnode_ptr, Cnode_ptr> reverse; // constant to replaced subformula
  Cnode_ptr formula = nullptr;                      // owned
  std::vector<Cnode_ptr> detached;                  // owned subtrees out of the formula
  SymbTable_ptr symb_table = nullptr;
  bool rewrite_implications = false;
  bool rewrite_equivalences = true;
  int indent = -1;
  int indent_increment = 0;
  int options = 0;
};
typedef Cores_CoreExtractor* Cores_CoreExtractor_ptr;

Cores_CoreExtractor_ptr Cores_CoreExtractor_create(TesselEnv_ptr env);
void Cores_CoreExtractor_destroy(Cores_CoreExtractor_ptr self);
void Cores_CoreExtractor_set_pick_policy(Cores_CoreExtractor_ptr self, int policy);
void Cores_CoreExtractor_set_algorithm_type(Cores_CoreExtractor_ptr self, int type);
// 1 neither, 2 implications, 3 equivalences, 4 both; others neither.
void Cores_CoreExtractor_set_rewrite_policy(Cores_CoreExtractor_ptr self, int policy);
void Cores_CoreExtractor_set_indent(Cores_CoreExtractor_ptr self, int indent);
void Cores_CoreExtractor_set_indent_increment(Cores_CoreExtractor_ptr self, int increment);
void Cores_CoreExtractor_set_options(Cores_CoreExtractor_ptr self, int options);
// 0 on error, 1 when skipped, 2 or more when an extraction was carried out.
int Cores_CoreExtractor_extract_core(Cores_CoreExtractor_ptr self, Prop_ptr prop);
node_ptr Cores_CoreExtractor_get_extracted_formula(Cores_CoreExtractor_ptr self);
void Cores_CoreExtractor_reset(Cores_CoreExtractor_ptr self);
node_ptr Cores_CoreExtractor_ExtractCore(TesselEnv_ptr env, Prop_ptr prop, int options,
                                         int pick_policy, int algorithm_type, int rewrite_policy,
                                         int indent);

// The oracle: 2 when the property holds (no fair initial state of the
// tableau product), 3 otherwise; s0_out, when given, gets a copy of the set.
int cores_ltl_utils_check_ltlspec(TesselEnv_ptr env, Prop_ptr prop, bdd_ptr* s0_out);
// 3 when the formula is unsatisfiable, 2 otherwise; 0 on error.
int cores_ltl_utils_sat_check(TesselEnv_ptr env, node_ptr formula, bdd_ptr* s0_out);
// 4 when the formula holds on the model, 5 otherwise; 0 on error.
int cores_ltl_utils_mc_check(TesselEnv_ptr env, node_ptr formula, bdd_ptr* s0_out);
