// Simplified models keep every verdict: random models with Boolean,
// enumeration and word variables, inputs, frozen variables, INVAR and TRANS
// equalities and assignments (some nondeterministic) are simplified by both
// simplifiers, the combinations of their switches rotating over the models;
// each written model is read afresh and its CTL, LTL and invariant
// properties, matched by name, get the verdicts of the original. The machine
// the expression-based simplifier builds gives them the same verdicts through
// the BDD checkers, on encoders of its own. The invariants it learns hold on
// the original.
#include "simp_fsm_fixture.h"
#include "simp_model_generator.h"

#include "caldra/core/simp/fsm/simpFsmNodes.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/ltl/ltl.h"
#include "tessel/core/mc/mcCheck.h"
#include "tessel/core/mc/mcInvar.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

class SimplifiedVerdictsTest : public SimpFsmTest {
public:
  // Reads the model afresh and checks its properties; name -> verdict.
  std::map<std::string, std::string> verdicts(const std::string& model, std::string* error) {
    Cmd_CommandExecute(env, "reset");
    if (run(model, "go") != 0) {
      *error = printed();
      return {};
    }
    Cmd_CommandExecute(env, "check_ctlspec; check_ltlspec; check_invar");
    printed();
    std::map<std::string, std::string> r;
    PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
    for (int i = 0; i < PropDbAccessor_get_size(dba); ++i) {
      Prop_ptr p = PropDbAccessor_get_prop_at_index(dba, i);
      if (Prop_get_name(p) == Nil) continue;
      r[wff(Prop_get_name(p))] = Prop_get_status_as_string(p);
    }
    return r;
  }
  // The verdicts of the properties of the database, by name, on the machine
  // of ModelSimplifierExpr_SimplifyModel: a Boolean and a BDD encoder over
  // its symbol table with "model" committed, the BDD machine built by the
  // machine builder, and each property added afresh over that table with the
  // two machines set before its checker runs.
  std::map<std::string, std::string> machine_verdicts() {
    PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
    std::vector<Prop_ptr> props;
    for (int i = 0; i < PropDbAccessor_get_size(dba); ++i) {
      Prop_ptr p = PropDbAccessor_get_prop_at_index(dba, i);
      if (Prop_get_name(p) != Nil) props.push_back(p);
    }
    SexpFsm_ptr simple = ModelSimplifierExpr_SimplifyModel(fsm());
    SymbTable_ptr nst = SexpFsm_get_symb_table(simple);
    BoolEnc_ptr benc = BoolEnc_create(nst);
    BaseEnc_commit_layer(BASE_ENC(benc), "model");
    BddEnc_ptr enc = BddEnc_create(nst, benc, TesselEnv_dd_vars(env), nullptr);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    const auto method = static_cast<TransType>(get_partition_method(OptsHandler_get_instance(env)));
    BddFsm_ptr bdd = FsmBuilder_create_bdd_fsm(TesselEnv_fsm_builder(env), enc, simple, method);
    std::map<std::string, std::string> r;
    for (Prop_ptr p : props) {
      const int index =
          PropDbAccessor_prop_create_and_add(dba, nst, Prop_get_expr_core(p), Prop_get_type(p));
      if (index < 0) {
        r[wff(Prop_get_name(p))] = "not added";
        continue;
      }
      Prop_ptr q = PropDbAccessor_get_prop_at_index(dba, index);
      Prop_set_scalar_sexp_fsm(q, simple);
      Prop_set_bdd_fsm(q, bdd);
      switch (Prop_get_type(q)) {
      case Prop_Ctl:
        Mc_CheckCTLSpec(env, q);
        break;
      case Prop_Ltl:
        Ltl_CheckLtlSpec(env, q);
        break;
      default:
        Mc_CheckInvar(env, q);
      }
      r[wff(Prop_get_name(p))] = Prop_get_status_as_string(q);
      Prop_set_scalar_sexp_fsm(q, nullptr);
      Prop_set_bdd_fsm(q, nullptr);
    }
    printed();
    BddFsm_destroy(bdd);
    BaseEnc_remove_layer(BASE_ENC(enc), "model");
    BaseEnc_remove_layer(BASE_ENC(benc), "model");
    BddEnc_destroy(enc);
    BoolEnc_destroy(benc);
    SexpFsm_destroy(simple);
    SymbTable_destroy(nst);
    return r;
  }
  // The written text without its first line (it names a temporary file).
  static std::string body(const std::string& text) {
    const std::size_t nl = text.find('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
  }
};

// Whether next() occurs in the expression.
bool has_next(node_ptr e) {
  std::vector<node_ptr> stack{e};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == Nil) continue;
    if (node_get_type(n) == NEXT) return true;
    if (node_get_type(n) == ATOM || simp_is_constant_leaf(node_get_type(n))) continue;
    stack.push_back(car(n));
    stack.push_back(cdr(n));
  }
  return false;
}

TEST_F(SimplifiedVerdictsTest, EverySimplifiedModelKeepsTheVerdicts) {
  ModelGenerator gen(20261228);
  int models = 0;
  int checked = 0;
  int learned = 0;
  int machined = 0;
  for (int k = 0; k < 300; ++k) {
    const std::string model = gen.model();
    std::string error;
    const auto original = verdicts(model, &error);
    ASSERT_TRUE(error.empty()) << model << "\n" << error;
    ASSERT_EQ(original.size(), 4u) << model;
    ++models;

    // Each learned invariant holds on the original (those over next states
    // are facts of transitions, not of states).
    ModelSimplifierExpr_ptr ms = ModelSimplifierExpr_create(fsm());
    ModelSimplifierExpr_prepare(ms);
    PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
    st_generator* g = nullptr;
    void* key = nullptr;
    void* value = nullptr;
    std::vector<node_ptr> formulas;
    st_foreach_item(ModelSimplifierExpr_get_invariants(ms), g, &key, &value) {
      formulas.push_back(static_cast<node_ptr>(value));
    }
    ModelSimplifierExpr_destroy(ms);
    for (node_ptr f : formulas) {
      if (has_next(f)) continue;
      node_ptr fact =
          node_get_type(f) == EQDEF ? NodeMgr_find_node(nm(), EQUAL, car(f), cdr(f)) : f;
      const int index = PropDbAccessor_prop_create_and_add(dba, st(), fact, Prop_Invar);
      ASSERT_GE(index, 0) << wff(fact) << "\n" << model << printed();
      PropDbAccessor_verify_prop_at_index(dba, index);
      EXPECT_EQ(Prop_get_status(PropDbAccessor_get_prop_at_index(dba, index)), Prop_True)
          << wff(fact) << "\n"
          << model;
      ++learned;
    }

    for (const auto& [name, verdict] : machine_verdicts()) {
      EXPECT_EQ(verdict, original.at(name)) << name << " on the simplified machine\n" << model;
      ++machined;
    }

    // One switch combination of each simplifier per model, rotating so that
    // every combination meets dozens of models; each distinct text once.
    std::set<std::string> texts;
    const int e = k % 8;
    const int a = (k / 8) % 4;
    texts.insert(body(simplify_expr({(e & 1) != 0, (e & 2) != 0, (e & 4) != 0})));
    texts.insert(body(simplify_assign((a & 1) != 0, (a & 2) != 0)));
    printed();
    for (const std::string& text : texts) {
      const auto got = verdicts(text, &error);
      ASSERT_TRUE(error.empty()) << model << "\n--- simplified:\n" << text << "\n" << error;
      for (const auto& [name, verdict] : original) {
        auto hit = got.find(name);
        ASSERT_NE(hit, got.end()) << name << "\n" << model << "\n--- simplified:\n" << text;
        EXPECT_EQ(hit->second, verdict) << name << "\n" << model << "\n--- simplified:\n" << text;
        ++checked;
      }
    }
    if (HasFailure()) break;
  }
  EXPECT_EQ(models, 300);
  EXPECT_GT(checked, 300 * 4);
  EXPECT_GT(learned, 100);
  EXPECT_EQ(machined, 300 * 4);
}

} // namespace
