// Model values through the store's query side: the model is computed from
// a solved CDCL assignment and the theory double's values, then asked for
// values; classes that nothing constrains get values of their own.
#include "model_fixture.h"
#include "qrx/error_text.h"
#include "qrx/simplification/PolarityChecker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using qrx::Term_;
using qrx::Type;

struct ModelValuesTest : qrx_test::ModelTest {
  qrx_test::Assignment cdcl{config, tm};

  // A store of the solved assignment with the formulas registered, as the
  // environment hands it out after a satisfiable check.
  std::unique_ptr<qrx::ModelStore> solved(const std::vector<const Term_*>& formulas,
                                          qrx::PolarityChecker* polarity = nullptr) {
    EXPECT_TRUE(cdcl.dpll.solve());
    auto s = std::make_unique<qrx::ModelStore>(tm, &stack, &coder, &cdcl.dpll, &theory, polarity,
                                               nullptr);
    for (const Term_* f : formulas)
      s->add_formula(f);
    s->compute();
    return s;
  }
  const Term_* constant(const std::string& name, const Type* t) {
    return tm.make_constant(tm.make_symbol(name, t));
  }
};

TEST_F(ModelValuesTest, UnconstrainedClassesGetPairwiseDistinctValuesOfTheirSort) {
  const Type* U = tm.get_simple_type("U");
  const Type* B8 = tm.get_bv_type(8);
  const Type* E = tm.get_enum_type("Colour", {"red", "green", "blue"});
  struct Case {
    const Type* type;
    const Term_* first;
    const Term_* second;
  };
  std::vector<Case> cases{
      {U, constant("@0." + U->to_str(), U), constant("@1." + U->to_str(), U)},
      {Int, tm.make_number(0), tm.make_number(1)},
      {B8, tm.make_bv_number(0, 8), tm.make_bv_number(1, 8)},
      {E, tm.make_constant(tm.get_signature()->get_symbol("red")),
       tm.make_constant(tm.get_signature()->get_symbol("green"))},
  };
  for (const Case& c : cases) {
    const Term_* x = fresh(c.type);
    const Term_* y = fresh(c.type);
    auto store = solved({tm.make_not(tm.make_equal(x, y))});
    EXPECT_EQ(store->get_value(x), c.first) << c.type->to_str();
    EXPECT_EQ(store->get_value(y), c.second) << c.type->to_str();
    EXPECT_TRUE(store->debug_check());
  }
}

TEST_F(ModelValuesTest, ValuesInUseAreSkipped) {
  // 0 is the value of z: the unconstrained x and y get 1 and 2.
  const Term_* x = fresh(Int);
  const Term_* y = fresh(Int);
  const Term_* z = fresh(Int);
  const Term_* z_is_0 = tm.make_equal(z, tm.make_number(0));
  cdcl.set(z_is_0, true);
  theory.values[z] = tm.make_number(0);
  auto store = solved({z_is_0, tm.make_not(tm.make_equal(x, y))});
  EXPECT_EQ(store->get_value(z), tm.make_number(0));
  EXPECT_EQ(store->get_value(x), tm.make_number(1));
  EXPECT_EQ(store->get_value(y), tm.make_number(2));
}

TEST_F(ModelValuesTest, AnUnconstrainedArrayIsAConstantArray) {
  const Type* A = tm.get_array_type(Int, tm.get_bv_type(4));
  const Term_* a = fresh(A);
  const Term_* i = fresh(Int);
  const Term_* read = tm.make_array_read(a, i);
  const Term_* f = tm.make_equal(read, read);
  auto store = solved({tm.make_not(tm.make_equal(a, fresh(A))), f});
  const Term_* v = store->get_value(a);
  ASSERT_TRUE(tm.is_array_const(v->get_symbol())) << v->to_str();
  EXPECT_TRUE(store->is_good_model_value(v->get_child(0)));
  EXPECT_EQ(store->get_value(read), v->get_child(0));
}

TEST_F(ModelValuesTest, NoValueLeftAtWidthOne) {
  // p can join neither of the two values of its sort.
  const Type* B1 = tm.get_bv_type(1);
  const Term_* x = fresh(B1);
  const Term_* y = fresh(B1);
  const Term_* p = fresh(B1);
  std::vector<std::pair<const Term_*, bool>> atoms{
      {tm.make_equal(x, tm.make_bv_number(0, 1)), true},
      {tm.make_equal(y, tm.make_bv_number(1, 1)), true},
      {tm.make_equal(p, x), false},
      {tm.make_equal(p, y), false},
  };
  for (auto& [atom, value] : atoms)
    cdcl.set(atom, value);
  auto store = solved({});
  EXPECT_EQ(qrx_test::message_of([&] { store->get_value(p); }),
            "Impossible to assign a concrete model value to " + p->to_shallow_str());
}

TEST_F(ModelValuesTest, AnswersAreRememberedAndLaterQueriesAskForNoNewValue) {
  const Type* U = tm.get_simple_type("U");
  const Term_* x = fresh(U);
  const Term_* y = fresh(U);
  auto store = solved({tm.make_not(tm.make_equal(x, y))});
  const Term_* vy = store->get_value(y);
  EXPECT_EQ(store->get_value(y), vy);
  // A constant the formulas do not hold: the sort's first abstract value,
  // shared with x.
  EXPECT_EQ(store->get_value(fresh(U)), store->get_value(x));
}

TEST_F(ModelValuesTest, UnconstrainedBooleans) {
  // A Boolean constant the model E-graph never met gets the default,
  // false; one under an asserted atom belongs to a class, and an
  // unconstrained class of Booleans becomes true.
  tm.set_bool_args_restriction(false);
  const Term_* p = fresh(Bool);
  const Term_* q = fresh(Bool);
  const qrx::Symbol* g = tm.make_symbol("g", tm.get_function_type({Bool}, Int));
  const Term_* gq_is_0 = tm.make_equal(tm.make_uninterpreted_function(g, {q}), tm.make_number(0));
  cdcl.set(gq_is_0, true);
  auto store = solved({tm.make_or(p, gq_is_0)});
  EXPECT_EQ(store->get_value(p), tm.get_false_term());
  EXPECT_EQ(store->get_value(q), tm.get_true_term());
  EXPECT_TRUE(store->debug_check());
}

TEST_F(ModelValuesTest, TheAssignmentAndTheTheoryValuesMakeTheModel) {
  const Type* B8 = tm.get_bv_type(8);
  const Term_* x = fresh(B8);
  const Term_* y = fresh(B8);
  const Term_* p = fresh(Bool);
  const Term_* x_is_5 = tm.make_equal(x, tm.make_bv_number(5, 8));
  const Term_* sum_is_7 = tm.make_equal(tm.make_bv_add(x, y), tm.make_bv_number(7, 8));
  cdcl.set(x_is_5, true);
  cdcl.set(sum_is_7, true);
  cdcl.set(p, false);
  theory.values[x] = tm.make_bv_number(5, 8);
  theory.values[y] = tm.make_bv_number(2, 8);
  auto store = solved({tm.make_and(x_is_5, sum_is_7), tm.make_not(p)});
  EXPECT_EQ(store->get_value(y), tm.make_bv_number(2, 8));
  EXPECT_EQ(store->get_value(p), tm.get_false_term());
  EXPECT_EQ(store->get_value(tm.make_bv_add(y, y)), tm.make_bv_number(4, 8));
  EXPECT_TRUE(store->debug_check());
}

TEST_F(ModelValuesTest, AKeptAtomIndexReadsTheVariablesAsAFreshStoreDoes) {
  const Type* B8 = tm.get_bv_type(8);
  const Term_* x = fresh(B8);
  const Term_* y = fresh(B8);
  const Term_* z = fresh(B8);
  const Term_* p = fresh(Bool);
  const Term_* q = fresh(Bool);
  theory.values[x] = tm.make_bv_number(5, 8);
  theory.values[y] = tm.make_bv_number(2, 8);
  theory.values[z] = tm.make_bv_number(5, 8);
  qrx::ModelStore::AtomIndex index;
  // Each step changes the solver's variables, then a store reading through
  // the index must hold the model of a store reading them all.
  auto same = [&](const char* step) {
    ASSERT_TRUE(cdcl.dpll.solve()) << step;
    qrx::ModelStore all(tm, &stack, &coder, &cdcl.dpll, &theory, nullptr, nullptr);
    qrx::ModelStore kept(tm, &stack, &coder, &cdcl.dpll, &theory, nullptr, nullptr);
    kept.set_atom_index(&index);
    all.compute();
    kept.compute();
    EXPECT_EQ(kept.values(), all.values()) << step;
    for (const Term_* c : {x, y, z, p, q})
      EXPECT_EQ(kept.get_value(c), all.get_value(c)) << step << " " << c->to_str();
  };
  const Term_* z_is_5 = tm.make_equal(z, tm.make_bv_number(5, 8));
  const Term_* sum_is_7 = tm.make_equal(tm.make_bv_add(x, y), tm.make_bv_number(7, 8));
  cdcl.set(z_is_5, true);
  cdcl.set(p, false);
  same("first read");
  cdcl.set(sum_is_7, true);
  cdcl.set(q, true);
  same("variables added");
  // z is under no other atom: it leaves the terminals.
  cdcl.dpll.unproxy(cdcl.dpll.term_var(z_is_5));
  same("an atom taken from its variable");
  cdcl.dpll.set_problem_var(cdcl.dpll.term_var(sum_is_7), false);
  same("a problem mark cleared");
  cdcl.set(tm.make_equal(y, tm.make_bv_number(2, 8)), true);
  same("a variable added after a cut");
  int v = -1;
  cdcl.dpll.make_proxy(tm.make_equal(z, x), &v);
  cdcl.dpll.set_problem_var(v, true);
  same("a variable added without a clause");
  cdcl.dpll.pop_var();
  same("that variable popped");
}

TEST_F(ModelValuesTest, TheoryValuesThatContradictTheAssignmentAreAnInvalidModel) {
  const Type* B8 = tm.get_bv_type(8);
  const Term_* x = fresh(B8);
  const Term_* y = fresh(B8);
  struct Case {
    const char* what;
    const Term_* atom;
    const Term_* x_value;
  };
  for (const Case& c : std::vector<Case>{
           // The E-graph sees x = 5 and x = 6 at once.
           {"clash", tm.make_equal(x, tm.make_bv_number(5, 8)), tm.make_bv_number(6, 8)},
           // Only the evaluation of the formula sees 1 + 1 = 3.
           {"formula", tm.make_equal(tm.make_bv_add(x, y), tm.make_bv_number(3, 8)),
            tm.make_bv_number(1, 8)},
       }) {
    qrx_test::Assignment a{config, tm};
    a.set(c.atom, true);
    ASSERT_TRUE(a.dpll.solve());
    theory.values = {{x, c.x_value}, {y, tm.make_bv_number(1, 8)}};
    qrx::ModelStore store(tm, &stack, &coder, &a.dpll, &theory, nullptr, nullptr);
    store.set_check_formulas(true);
    store.add_formula(c.atom);
    store.compute();
    // x's theory value is in the table from the start; a term outside it
    // needs the full model.
    EXPECT_EQ(store.get_value(x), c.x_value);
    EXPECT_EQ(qrx_test::message_of([&] { store.get_value(tm.make_bv_add(x, x)); }), "Invalid model")
        << c.what;
  }
}

TEST_F(ModelValuesTest, AtomsThatCannotMatterAreLeftOut) {
  // x <= 3 occurs only positively and is false, y <= 3 only negatively and
  // true: neither is asserted, and they take the values the theory's x and
  // y give them.
  const Term_* x = fresh(Int);
  const Term_* y = fresh(Int);
  const Term_* x_atom = tm.make_leq(x, tm.make_number(3));
  const Term_* y_atom = tm.make_leq(y, tm.make_number(3));
  qrx::PolarityChecker polarity(tm);
  polarity.add_formula(tm.make_or(x_atom, tm.make_not(y_atom)));
  cdcl.set(x_atom, false);
  cdcl.set(y_atom, true);
  theory.values = {{x, tm.make_number(2)}, {y, tm.make_number(5)}};
  auto store = solved({}, &polarity);
  EXPECT_EQ(store->get_value(x_atom), tm.get_true_term());
  EXPECT_EQ(store->get_value(y_atom), tm.get_false_term());
  // Without the polarities both are asserted with their truth values.
  auto asserted = solved({});
  EXPECT_EQ(asserted->get_value(x_atom), tm.get_false_term());
  EXPECT_EQ(asserted->get_value(y_atom), tm.get_true_term());
}

TEST_F(ModelValuesTest, ABooleanOnlyModelHoldsTheTruthValuesOfTheAtoms) {
  const Term_* p = fresh(Bool);
  const Term_* x = fresh(Int);
  const Term_* atom = tm.make_leq(x, tm.make_number(3));
  cdcl.set(p, true);
  cdcl.set(atom, false);
  ASSERT_TRUE(cdcl.dpll.solve());
  qrx::ModelStore store(tm, &stack, &coder, &cdcl.dpll, nullptr, nullptr, nullptr);
  store.compute();
  EXPECT_EQ(store.get_value(p), tm.get_true_term());
  EXPECT_EQ(store.get_value(atom), tm.get_false_term());
  EXPECT_EQ(store.get_value(x), x);
  EXPECT_TRUE(store.terminals().empty());
  EXPECT_TRUE(store.debug_check());
  EXPECT_EQ(store.state(), 1);
}

TEST_F(ModelValuesTest, IterationListsEachConstantAndEachApplicationByArgumentValues) {
  const Term_* a = fresh(Int);
  const Term_* b = fresh(Int);
  const qrx::Symbol* f = tm.make_symbol("f", tm.get_function_type({Int}, Int));
  const Term_* fa = tm.make_uninterpreted_function(f, {a});
  const Term_* fb = tm.make_uninterpreted_function(f, {b});
  const Term_* a_is_1 = tm.make_equal(a, tm.make_number(1));
  const Term_* b_is_1 = tm.make_equal(b, tm.make_number(1));
  const Term_* same = tm.make_equal(fa, fb);
  for (const Term_* atom : {a_is_1, b_is_1, same})
    cdcl.set(atom, true);
  theory.values = {{a, tm.make_number(1)}, {b, tm.make_number(1)}, {fa, tm.make_number(7)}};
  auto store = solved({a_is_1, b_is_1, same});
  std::vector<std::pair<const Term_*, const Term_*>> listed;
  for (auto it = store->begin(); it != store->end(); ++it)
    listed.push_back(*it);
  const Term_* f1 = tm.make_uninterpreted_function(f, {tm.make_number(1)});
  std::vector<std::pair<const Term_*, const Term_*>> expected{
      {a, tm.make_number(1)}, {b, tm.make_number(1)}, {f1, tm.make_number(7)}};
  EXPECT_EQ(listed, expected);
  // Asked after the iteration, a value is the one the iteration showed.
  EXPECT_EQ(store->get_value(fb), tm.make_number(7));
}

TEST_F(ModelValuesTest, NoFormulasAreTriviallyTrue) {
  auto store = solved({});
  EXPECT_TRUE(store->debug_check());
  EXPECT_EQ(store->state(), 2);
}

} // namespace
