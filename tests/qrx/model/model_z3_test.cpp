// The model store against z3: a random formula is coded by the free coder,
// z3's model of the coded formula serves as the theory's values, the store
// replays the coder's steps, and the values it gives the original
// constants must satisfy the original formula (judged by z3).
#include "model_fixture.h"
#include "qrx/error_text.h"
#include "qrx/preprocessing/bv_formulas.h"
#include "qrx/preprocessing/z3_terms.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using qrx::Term_;

// The constants (not numerals or truth values) under t.
std::vector<const Term_*> constants_of(qrx::TermManager& tm, const Term_* t) {
  std::vector<const Term_*> out, todo{t};
  std::set<const Term_*> seen;
  while (!todo.empty()) {
    const Term_* c = todo.back();
    todo.pop_back();
    if (!seen.insert(c).second) continue;
    if (c->get_arity() == 0) {
      if (!tm.is_number(c->get_symbol()) && c != tm.get_true_term() && c != tm.get_false_term())
        out.push_back(c);
      continue;
    }
    for (unsigned long i = 0; i < c->get_arity(); ++i)
      todo.push_back(c->get_child(i));
  }
  return out;
}

struct ModelZ3Test : qrx_test::ModelTest {
  qrx_test::Z3Terms z3{tm};
  // c = v, as a Boolean equivalence for Booleans.
  const Term_* is(const Term_* c, const Term_* v) {
    return c->get_symbol()->get_output_type() == Bool ? tm.make_iff(c, v) : tm.make_equal(c, v);
  }
  // z3's values of the constants of f in a model of f; false when f is unsat.
  bool z3_values(const Term_* f, const std::vector<const Term_*>& cs,
                 std::vector<const Term_*>& out) {
    Z3_context ctx = z3.ctx();
    Z3_solver s = Z3_mk_simple_solver(ctx);
    Z3_solver_inc_ref(ctx, s);
    Z3_solver_assert(ctx, s, z3.ast(f));
    bool sat = Z3_solver_check(ctx, s) == Z3_L_TRUE;
    if (sat) {
      Z3_model m = Z3_solver_get_model(ctx, s);
      Z3_model_inc_ref(ctx, m);
      for (const Term_* c : cs) {
        Z3_ast v = nullptr;
        EXPECT_TRUE(Z3_model_eval(ctx, m, z3.ast(c), true, &v));
        const qrx::Type* t = c->get_symbol()->get_output_type();
        if (t == Bool) {
          out.push_back(Z3_get_bool_value(ctx, v) == Z3_L_TRUE ? tm.get_true_term()
                                                               : tm.get_false_term());
        } else {
          out.push_back(tm.make_bv_number(qrx::QNumber::from_str(Z3_get_numeral_string(ctx, v)),
                                          tm.get_width_from_type(t->get_components()[1])));
        }
      }
      Z3_model_dec_ref(ctx, m);
    }
    Z3_solver_dec_ref(ctx, s);
    return sat;
  }
};

TEST_F(ModelZ3Test, ReplayedValuesSatisfyTheOriginalFormula) {
  qrx_test::BvFormulaMaker maker(tm, 61);
  int checked = 0, calculated = 0;
  for (int n = 0; n < 1500; ++n) {
    tm.set_simplification(false);
    qrx::RewriteStack steps;
    qrx::FreeCoder coder(tm, &steps, true);
    const Term_* f = maker.formula();
    coder.open_session();
    const Term_* g = coder(f);
    const Term_* r = nullptr;
    coder.close_session(r);
    const Term_* coded = tm.make_and(g, r);
    std::vector<const Term_*> cs = constants_of(tm, coded), vs;
    if (!z3_values(coded, cs, vs)) continue;
    tm.set_simplification(true);
    auto owned = make_store(&coder);
    qrx::ModelStore& store = *owned;
    for (std::size_t i = 0; i < cs.size(); ++i)
      bind(store, cs[i], vs[i]);
    ASSERT_EQ(qrx_test::message_of([&] { store.replay(steps); }), "(no error)")
        << n << ": " << f->to_str() << "\ncoded " << coded->to_str();
    calculated += g != f;
    std::vector<const Term_*> from = constants_of(tm, f), to;
    for (const Term_* c : from)
      to.push_back(store.assign_free_constants(c, nullptr));
    std::string shown;
    for (std::size_t i = 0; i < from.size(); ++i)
      shown += " " + from[i]->to_str() + "=" + to[i]->to_str();
    ASSERT_TRUE(z3.holds_in_model_of(tm.get_true_term(), f, from, to))
        << n << ": " << f->to_str() << "\ncoded " << coded->to_str() << "\nvalues" << shown;
    ++checked;
  }
  EXPECT_GE(checked, 1000);
  EXPECT_GT(calculated, 500);
}

} // namespace
