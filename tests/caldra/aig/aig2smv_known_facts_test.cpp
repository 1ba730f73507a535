// What the AIGER reader tells the later stages about the model it builds
// (the variables of each section constraint, the Boolean types of the
// defines, the defines the booleanizer reads from their bodies, the
// booleanisations of the gates) agrees
// with what those stages compute themselves, on random circuits with
// negated and constant operands, constraints, uninitialised latches and
// both representations; machines over any order of the variables take the
// same parts from what the reader knows as from the walked variables.
#include "tessel/bmc/bmc_env_fixture.h"

#include "caldra/core/aig/aig.h"
#include "libs/aiger/aiger.h"
#include "support/random_aiger.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileCone.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// A random circuit: AND gates over recent signals (negated or constant
// operands now and then), latches with resets 0, 1 or none, constraints
// and one output.
aiger* random_circuit(unsigned seed, unsigned inputs, unsigned latches, unsigned ands) {
  test_support::RandomAigerShape shape;
  shape.inputs = inputs;
  shape.latches = latches;
  shape.ands = ands;
  shape.constraints = 2;
  shape.window = 40;
  shape.constant_operand_in = 16;
  shape.constant_next_in = 8;
  return test_support::random_aiger(shape, seed);
}

// Whether two expressions have the same conjuncts in the same order, the
// equations of assignments (each machine's own nodes) by their operands.
bool same_conjuncts(node_ptr a, node_ptr b) {
  std::vector<node_ptr> x{a}, y{b};
  while (!x.empty() && !y.empty()) {
    node_ptr m = x.back(), n = y.back();
    x.pop_back();
    y.pop_back();
    const bool ma = m != Nil && node_get_type(m) == AND, na = n != Nil && node_get_type(n) == AND;
    if (ma && na) {
      x.push_back(cdr(m));
      x.push_back(car(m));
      y.push_back(cdr(n));
      y.push_back(car(n));
      continue;
    }
    if (m == n) continue;
    if (ma || na || m == Nil || n == Nil || node_get_type(m) != EQDEF ||
        node_get_type(n) != EQDEF || car(m) != car(n) || cdr(m) != cdr(n))
      return false;
  }
  return x.empty() && y.empty();
}

class Aig2SmvKnownFactsTest : public BmcEnvTest<testing::TestWithParam<bool>> {
protected:
  void SetUp() override {
    BmcEnvTest<testing::TestWithParam<bool>>::SetUp();
    Aig_init(env);
  }
  void TearDown() override {
    Aig_quit(env);
    BmcEnvTest<testing::TestWithParam<bool>>::TearDown();
  }

  // Reads the circuit (relational when asked) and builds the Boolean model.
  bool read_and_build(aiger* aig, bool relational) {
    FILE* f = std::tmpfile();
    const bool written = aiger_write_to_file(aig, aiger_ascii_mode, f) != 0;
    aiger_reset(aig);
    std::rewind(f);
    const bool read = written && Aig_read_aig(env, f, "random.aag", relational, false) == 0;
    std::fclose(f);
    return read && Cmd_CommandExecute(env, "encode_variables; build_boolean_model") == 0;
  }

  // The variables of the model layer, in the layer's order.
  std::vector<node_ptr> model_vars() {
    SymbLayer_ptr model = SymbTable_get_layer(TesselEnv_symb_table(env), "model");
    SymbLayerIter iter;
    std::vector<node_ptr> vars;
    SYMB_LAYER_FOREACH(model, iter, STT_VAR) {
      vars.push_back(SymbLayer_iter_get_symbol(model, &iter));
    }
    return vars;
  }
};

TEST_P(Aig2SmvKnownFactsTest, AgreeWithWhatTheStagesCompute) {
  const bool relational = GetParam();
  struct Circuit {
    unsigned seed, inputs, latches, ands;
  };
  // The last one's rows span several words.
  const Circuit circuits[] = {
      {1, 6, 6, 300}, {2, 6, 6, 300}, {3, 6, 6, 300}, {4, 6, 6, 300}, {5, 80, 120, 1200}};
  for (const Circuit& circuit : circuits) {
    const unsigned seed = circuit.seed;
    SCOPED_TRACE("seed " + std::to_string(seed));
    ASSERT_TRUE(read_and_build(random_circuit(seed, circuit.inputs, circuit.latches, circuit.ands),
                               relational));
    SymbTable_ptr st = TesselEnv_symb_table(env);
    NodeMgr_ptr nm = TesselEnv_nodes(env);
    auto* fh = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
    ASSERT_NE(fh->known_dependencies, nullptr);

    // The constraints of each variable, as the dependency walker finds them.
    FlatHierarchy_ptr walked = FlatHierarchy_create_from_members(
        st, FlatHierarchy_get_init(fh), FlatHierarchy_get_invar(fh), FlatHierarchy_get_trans(fh),
        Nil, Nil, Nil);
    SymbLayer_ptr model = SymbTable_get_layer(st, "model");
    SymbLayerIter iter;
    SYMB_LAYER_FOREACH(model, iter, STT_VAR) {
      node_ptr v = SymbLayer_iter_get_symbol(model, &iter);
      for (node_ptr key :
           {v, NodeMgr_find_node(nm, SMALLINIT, v, Nil), NodeMgr_find_node(nm, NEXT, v, Nil)})
        EXPECT_EQ(FlatHierarchy_lookup_constraints(fh, key),
                  FlatHierarchy_lookup_constraints(walked, key));
    }
    for (int kind : {INIT, INVAR, TRANS})
      EXPECT_EQ(FlatHierarchy_lookup_constant_constraints(fh, kind),
                FlatHierarchy_lookup_constant_constraints(walked, kind));

    // Machines over the variables in the layer's order, reversed and over
    // a random part of them take the same parts from the known rows as
    // from the walked variables.
    std::vector<node_ptr> all;
    SYMB_LAYER_FOREACH(model, iter, STT_VAR) {
      all.push_back(SymbLayer_iter_get_symbol(model, &iter));
    }
    FlatHierarchy_ptr unknown = FlatHierarchy_copy(fh);
    unknown->known_dependencies = nullptr;
    unknown->constraints = nullptr;
    unknown->vars_constraints_built = false;
    std::mt19937 rng(seed);
    for (int order = 0; order < 3; ++order) {
      std::vector<node_ptr> vars = all;
      if (order == 1) std::reverse(vars.begin(), vars.end());
      if (order == 2) {
        std::shuffle(vars.begin(), vars.end(), rng);
        vars.resize(vars.size() / 2);
      }
      Set_t set = Set_MakeEmpty();
      for (node_ptr v : vars)
        set = Set_AddMember(set, v);
      SexpFsm_ptr known = SexpFsm_create(fh, set);
      SexpFsm_ptr walk = SexpFsm_create(unknown, set);
      for (node_ptr v : vars) {
        EXPECT_TRUE(same_conjuncts(SexpFsm_get_var_init(known, v), SexpFsm_get_var_init(walk, v)));
        EXPECT_TRUE(
            same_conjuncts(SexpFsm_get_var_invar(known, v), SexpFsm_get_var_invar(walk, v)));
        EXPECT_TRUE(
            same_conjuncts(SexpFsm_get_var_trans(known, v), SexpFsm_get_var_trans(walk, v)));
      }
      SexpFsm_destroy(walk);
      SexpFsm_destroy(known);
      Set_ReleaseSet(set);
    }
    FlatHierarchy_destroy(unknown);
    FlatHierarchy_destroy(walked);

    // Each define: Boolean for a checker of its own, booleanized from its
    // body as from its flattened body, and the Boolean model's booleanizer
    // (given a determinisation layer, whose memo holds what the reader
    // noted for the gates) agrees with one that walks the circuit.
    TypeChecker_ptr fresh = TypeChecker_create_with_default_checkers(st);
    BddEnc_ptr enc = TesselEnv_bdd_enc(env);
    SymbLayer_ptr det = SymbTable_create_layer(st, "det_check", SYMB_LAYER_POS_DEFAULT);
    int defines = 0;
    SYMB_LAYER_FOREACH(model, iter, STT_DEFINE) {
      node_ptr d = SymbLayer_iter_get_symbol(model, &iter);
      ++defines;
      SymbType_ptr t = TypeChecker_get_expression_type(fresh, d, Nil);
      ASSERT_TRUE(t != nullptr && SymbType_is_boolean(t));
      node_ptr walked_bool = Compile_expr2bexpr(enc, nullptr, d);
      EXPECT_EQ(walked_bool,
                Compile_expr2bexpr(enc, nullptr, SymbTable_get_define_flatten_body(st, d)));
      EXPECT_EQ(Compile_expr2bexpr(enc, det, d), walked_bool);
    }
    EXPECT_EQ(SymbLayer_get_symbols_num(det), 0);
    SymbTable_remove_layer(st, det);
    EXPECT_GT(defines, 300);
    TypeChecker_destroy(fresh);
    ASSERT_EQ(Cmd_CommandExecute(env, "reset"), 0);
  }
}

// The cone of a set of variables is the union of its members' cones, in
// that order (each cone in its breadth-first order).
TEST_P(Aig2SmvKnownFactsTest, ConeOfASetIsTheUnionOfItsMembersCones) {
  const bool relational = GetParam();
  for (unsigned seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ASSERT_TRUE(read_and_build(random_circuit(seed, 6, 12, 400), relational));
    SymbTable_ptr st = TesselEnv_symb_table(env);
    auto* fh = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
    std::vector<node_ptr> vars = model_vars();
    std::mt19937 rng(seed);
    std::shuffle(vars.begin(), vars.end(), rng);
    vars.resize(vars.size() / 2);
    Set_t set = Set_MakeEmpty();
    Set_t united = Set_MakeEmpty();
    for (node_ptr v : vars)
      set = Set_AddMember(set, v);
    united = Set_Union(united, set);
    for (node_ptr v : vars) {
      Set_t one = Set_MakeSingleton(v);
      Set_t cone = ComputeCOI(st, fh, one);
      united = Set_Union(united, cone);
      Set_ReleaseSet(cone);
      Set_ReleaseSet(one);
    }
    Set_t cone = ComputeCOI(st, fh, set);
    std::vector<node_ptr> got, want;
    for (Set_Iterator_t it = Set_GetFirstIter(cone); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      got.push_back(Set_GetMember(cone, it));
    for (Set_Iterator_t it = Set_GetFirstIter(united); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      want.push_back(Set_GetMember(united, it));
    EXPECT_EQ(got, want);
    EXPECT_GT(got.size(), vars.size());
    Set_ReleaseSet(cone);
    Set_ReleaseSet(united);
    Set_ReleaseSet(set);
    ASSERT_EQ(Cmd_CommandExecute(env, "reset"), 0);
  }
}

// Cones searched over the reader's rows (no one-step set made) hold the
// variables of the cones the dependency walker finds on the same record
// without them, for each variable alone and for a set; also over a circuit
// of some hundred inputs and latches, whose rows span several words, most
// of them zero (the rows keep only the others).
TEST_P(Aig2SmvKnownFactsTest, ConesFromTheKnownRowsHoldWhatTheWalkerFinds) {
  const bool relational = GetParam();
  struct Circuit {
    unsigned seed, inputs, latches, ands;
  };
  const Circuit circuits[] = {
      {4, 6, 12, 400}, {5, 6, 12, 400}, {6, 6, 12, 400}, {7, 90, 150, 1500}};
  for (const Circuit& circuit : circuits) {
    const unsigned seed = circuit.seed;
    SCOPED_TRACE("seed " + std::to_string(seed));
    ASSERT_TRUE(read_and_build(random_circuit(seed, circuit.inputs, circuit.latches, circuit.ands),
                               relational));
    SymbTable_ptr st = TesselEnv_symb_table(env);
    auto* fh = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
    ASSERT_NE(fh->known_dependencies, nullptr);
    std::vector<Set_t> questions;
    Set_t half = Set_MakeEmpty();
    for (node_ptr v : model_vars()) {
      questions.push_back(Set_MakeSingleton(v));
      if (questions.size() % 2 == 0) half = Set_AddMember(half, v);
    }
    questions.push_back(half);
    // The rows first: the one-step memo is the symbol table's, and the
    // walker's sets stored there would answer the rows' questions.
    std::vector<std::vector<node_ptr>> from_rows;
    auto members = [](Set_t s) {
      std::vector<node_ptr> out;
      for (Set_Iterator_t it = Set_GetFirstIter(s); !Set_IsEndIter(it); it = Set_GetNextIter(it))
        out.push_back(Set_GetMember(s, it));
      std::sort(out.begin(), out.end());
      return out;
    };
    for (Set_t q : questions) {
      Set_t cone = ComputeCOI(st, fh, q);
      from_rows.push_back(members(cone));
      Set_ReleaseSet(cone);
    }
    FlatHierarchy_ptr unknown = FlatHierarchy_copy(fh);
    unknown->known_dependencies = nullptr;
    unknown->constraints = nullptr;
    unknown->vars_constraints_built = false;
    std::size_t grown = 0;
    for (std::size_t i = 0; i < questions.size(); ++i) {
      Set_t cone = ComputeCOI(st, unknown, questions[i]);
      EXPECT_EQ(members(cone), from_rows[i]) << "question " << i;
      grown += from_rows[i].size() > std::size_t(Set_GiveCardinality(questions[i])) ? 1 : 0;
      Set_ReleaseSet(cone);
      Set_ReleaseSet(questions[i]);
    }
    EXPECT_GT(grown, questions.size() / 4);
    FlatHierarchy_destroy(unknown);
    ASSERT_EQ(Cmd_CommandExecute(env, "reset"), 0);
  }
}

// The variables a property over the reader's defines depends on, its cone
// and whether it reads an input (so is rewritten for the bounded checks)
// are the same from the rows as from walking the expanded defines: for the
// file's property and for formulas over its output, latches and inputs. A
// formula with a next is left to the walker.
TEST_P(Aig2SmvKnownFactsTest, PropertiesOverTheKnownDefinesAsTheWalkerFindsThem) {
  const bool relational = GetParam();
  auto members = [](Set_t s) {
    std::vector<node_ptr> out;
    for (Set_Iterator_t it = Set_GetFirstIter(s); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      out.push_back(Set_GetMember(s, it));
    std::sort(out.begin(), out.end());
    return out;
  };
  for (unsigned seed = 7; seed <= 9; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ASSERT_TRUE(read_and_build(random_circuit(seed, 6, 12, 400), relational));
    SymbTable_ptr st = TesselEnv_symb_table(env);
    ExprMgr_ptr em = TesselEnv_exprs(env);
    auto* fh = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
    ASSERT_NE(fh->known_dependencies, nullptr);
    PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
    ASSERT_EQ(PropDbAccessor_get_size(dba), 1);
    Prop_ptr prop = PropDbAccessor_get_prop_at_index(dba, 0);
    node_ptr output = Prop_get_expr_core(prop);
    node_ptr latch = Nil, input = Nil;
    for (node_ptr v : model_vars()) {
      if (latch == Nil && SymbTable_is_symbol_state_var(st, v)) latch = v;
      if (input == Nil && SymbTable_is_symbol_input_var(st, v)) input = v;
    }
    ASSERT_TRUE(latch != Nil && input != Nil);
    const std::vector<node_ptr> formulas{
        output,
        ExprMgr_and(em, output, ExprMgr_not(em, latch)),
        latch,
        ExprMgr_not(em, input),
        ExprMgr_or(em, latch, ExprMgr_true(em)),
    };
    FlatHierarchy_ptr unknown = FlatHierarchy_copy(fh);
    unknown->known_dependencies = nullptr;
    std::vector<bool> rewritten;
    for (node_ptr f : formulas) {
      Set_t known = nullptr;
      ASSERT_TRUE(ComputeCOI_known_dependencies(st, fh, f, &known));
      Set_t walked = Formulae_GetDependenciesByType(st, f, Nil, Nil, VFT_ALL_VARS_FUNS, false);
      EXPECT_EQ(members(known), members(walked));
      Set_ReleaseSet(walked);
      Set_ReleaseSet(known);
      Prop_ptr p = Prop_create_partial(env, f, Prop_Invar);
      const bool from_rows = Prop_needs_rewriting(st, p);
      Set_t cone = Prop_compute_cone(p, fh, st);
      Set_t walked_cone = Prop_compute_cone(p, unknown, st);
      EXPECT_EQ(members(cone), members(walked_cone));
      Set_ReleaseSet(walked_cone);
      Set_ReleaseSet(cone);
      TesselEnv_set_value(env, ENV_FLAT_HIERARCHY, unknown);
      EXPECT_EQ(Prop_needs_rewriting(st, p), from_rows);
      TesselEnv_set_value(env, ENV_FLAT_HIERARCHY, fh);
      rewritten.push_back(from_rows);
      Prop_destroy(p);
    }
    EXPECT_FALSE(rewritten[2]);
    EXPECT_TRUE(rewritten[3]);
    Set_t unused = nullptr;
    EXPECT_FALSE(ComputeCOI_known_dependencies(st, fh, ExprMgr_next(em, latch, st), &unused));
    FlatHierarchy_destroy(unknown);
    ASSERT_EQ(Cmd_CommandExecute(env, "reset"), 0);
  }
}

// A record merged with the reader's takes its constraints as filed: each
// variable's constraints are the same conjuncts, its cone is the same, and
// a machine over the merged record takes the same parts.
TEST_P(Aig2SmvKnownFactsTest, AMergedRecordKeepsTheConstraintsAsFiled) {
  const bool relational = GetParam();
  auto conjuncts = [](node_ptr e) {
    std::vector<node_ptr> out, todo{e};
    while (!todo.empty()) {
      node_ptr n = todo.back();
      todo.pop_back();
      if (n == Nil) continue;
      if (node_get_type(n) == AND) {
        todo.push_back(cdr(n));
        todo.push_back(car(n));
        continue;
      }
      out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  };
  for (unsigned seed = 10; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ASSERT_TRUE(read_and_build(random_circuit(seed, 6, 12, 300), relational));
    SymbTable_ptr st = TesselEnv_symb_table(env);
    NodeMgr_ptr nm = TesselEnv_nodes(env);
    auto* fh = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
    FlatHierarchy_ptr merged = FlatHierarchy_create(st);
    FlatHierarchy_get_filed_constraints(merged);
    FlatHierarchy_mergeinto(merged, fh);
    Set_t all = Set_MakeEmpty();
    for (node_ptr v : model_vars()) {
      all = Set_AddMember(all, v);
      for (node_ptr key :
           {v, NodeMgr_find_node(nm, SMALLINIT, v, Nil), NodeMgr_find_node(nm, NEXT, v, Nil)})
        EXPECT_EQ(conjuncts(FlatHierarchy_lookup_constraints(merged, key)),
                  conjuncts(FlatHierarchy_lookup_constraints(fh, key)));
      Set_t one = Set_MakeSingleton(v);
      Set_t a = ComputeCOI(st, merged, one);
      Set_t b = ComputeCOI(st, fh, one);
      EXPECT_EQ(Set_GiveCardinality(a), Set_GiveCardinality(b));
      Set_ReleaseSet(b);
      Set_ReleaseSet(a);
      Set_ReleaseSet(one);
    }
    SexpFsm_ptr from_merged = SexpFsm_create(merged, all);
    SexpFsm_ptr from_model = SexpFsm_create(fh, all);
    for (Set_Iterator_t it = Set_GetFirstIter(all); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      node_ptr v = Set_GetMember(all, it);
      EXPECT_TRUE(same_conjuncts(SexpFsm_get_var_init(from_merged, v),
                                 SexpFsm_get_var_init(from_model, v)));
      EXPECT_TRUE(same_conjuncts(SexpFsm_get_var_invar(from_merged, v),
                                 SexpFsm_get_var_invar(from_model, v)));
      EXPECT_TRUE(same_conjuncts(SexpFsm_get_var_trans(from_merged, v),
                                 SexpFsm_get_var_trans(from_model, v)));
    }
    SexpFsm_destroy(from_model);
    SexpFsm_destroy(from_merged);
    Set_ReleaseSet(all);
    FlatHierarchy_destroy(merged);
    ASSERT_EQ(Cmd_CommandExecute(env, "reset"), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Representations, Aig2SmvKnownFactsTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Relational" : "Functional";
                         });

} // namespace
