// Top-level propagation: the substitution rules on single atoms, and whole
// propagation calls with their iterations, cycles, kept definitions,
// rewrite steps, re-asserted definitions and backtracking.
#include "qrx/preprocessing/ToplevelPropagator.h"
#include "qrx/preprocessing/ToplevelSubstitutions.h"
#include "qrx/terms/term_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qrx::Term_;

// Checks the propagator at two levels: is_substitution on one atom at a time, and the call
// operator on whole formulas, where the resulting formula, the recorded substitutions, the rewrite
// steps and the log are compared. Terms are compared by pointer, so an expected term has to be
// built through the same manager tm and in exactly the shape the propagator gives it. Propagators
// from make() write their steps to the fixture's stack and their log to log_text, which the tests
// search as text. A test that looks at the log of a second run therefore empties log_text first.
struct ToplevelPropagatorTest : qrx_test::TermManagerTest {
  std::ostringstream log_text;
  qrx::Logger logger;
  qrx::RewriteStack stack;
  const Term_* x = var("x", Int);
  const Term_* y = var("y", Int);
  const qrx::Symbol* f = tm.make_symbol("f", tm.get_function_type({Int}, Int));

  ToplevelPropagatorTest() {
    logger.out = &log_text;
    // The tests read the log, so this section has to be on: iterations() counts "iter: " in it and
    // the cycle test looks for "erased: ".
    logger.verbosity = 2;
    logger.enable_section("TOPLEVELPROP");
  }
  // The fourth constructor argument stays true; the tests vary only model generation and partial
  // division. The propagator keeps the address of the fixture's stack, which outlives it because
  // the result is held by a local of the test.
  std::unique_ptr<qrx::ToplevelPropagator> make(bool model_generation = false,
                                                bool divide_is_partial = false) {
    auto p = std::make_unique<qrx::ToplevelPropagator>(tm, &stack, model_generation, true,
                                                       divide_is_partial);
    p->set_logger(&logger);
    return p;
  }
  const Term_* num(int n) { return tm.make_number(n); }
  const Term_* bv(int n, unsigned long w) { return tm.make_bv_number(n, w); }
  const Term_* eq(const Term_* a, const Term_* b) { return tm.make_equal(a, b); }
  const Term_* conj(const Term_* a, const Term_* b) { return tm.make_and(a, b); }
  const Term_* fx(const Term_* a) { return tm.make_uninterpreted_function(f, {a}); }
  // Counts over the whole log since it was last emptied, not over the latest call alone.
  int iterations() const {
    int n = 0;
    for (std::size_t p = log_text.str().find("iter: "); p != std::string::npos;
         p = log_text.str().find("iter: ", p + 1))
      ++n;
    return n;
  }
};

TEST_F(ToplevelPropagatorTest, RulesOnSingleAtoms) {
  const Term_* r = var("r", Real);
  const Term_* s = var("s", Real);
  const Term_* p = var("p", Bool);
  const Term_* q = var("q", Bool);
  const Term_* w = var("w", tm.get_bv_type(1));
  const Term_* b8 = var("b8", tm.get_bv_type(8));
  const Term_* b32 = var("b32", tm.get_bv_type(32));
  const Term_* y4 = var("y4", tm.get_bv_type(4));
  const qrx::Type* E = tm.get_enum_type("E", {"e1", "e2"});
  const Term_* v = var("v", E);
  const Term_* e1 = tm.make_constant(tm.get_signature()->get_symbol("e1"));
  const Term_* e2 = tm.make_constant(tm.get_signature()->get_symbol("e2"));
  const Term_* minus = num(-1);
  const Term_* two_x = tm.make_times(num(2), x);
  const Term_* c8 = bv(0xF3, 8);
  const Term_* hi4 = tm.make_bv_extract(7, 4, b8);
  const Term_* mid = tm.make_bv_extract(15, 8, b32);
  // Rebuilds the constant that the extraction rule introduces for the bits an atom leaves open.
  // The name joins the id of the extraction term with the high and low bit: for hi4, which fixes
  // bits 7 to 4, the rest is named by that id, 3 and 0, and is 4 bits wide. A change to the naming
  // in the rule has to be repeated here.
  auto fresh = [&](const Term_* e, int a, int b, unsigned long width) {
    const std::string name =
        ".ruw" + std::to_string(e->get_id()) + "_" + std::to_string(a) + "_" + std::to_string(b);
    return tm.make_constant(tm.make_symbol(name, tm.get_bv_type(width)));
  };
  struct Case {
    const char* what;
    const Term_* atom;
    std::vector<const Term_*> protect;
    const Term_* var;   // null: no substitution
    const Term_* value; // as the rule builds it
  };
  // Values are compared as built, without arithmetic: x + (-1)*y = 0 gives y the value x + (-1)*0.
  // In sums, the variable solved for has coefficient 1 or -1 and occurs once, so x + x = 3 gives
  // nothing. An integer x is not replaced by a rational r, which may have no integer value; only r
  // := x is allowed. For zext(y4) = 0xF3 the value is the low four bits, 3, although the high bits
  // do not fit; putting it back gives 0x03 = 0xF3, so the equation itself still carries the
  // contradiction.
  const Case cases[] = {
      {"x = y", eq(x, y), {}, x, y},
      {"x = y, x protected", eq(x, y), {x}, y, x},
      {"3 = x", eq(num(3), x), {}, x, num(3)},
      {"f(x) = x", eq(fx(x), x), {}, nullptr, nullptr},
      {"x = r, integer and rational", eq(x, r), {}, r, x},
      {"x = r, r protected", eq(x, r), {r}, nullptr, nullptr},
      {"r = x, r protected", eq(r, x), {r}, nullptr, nullptr},
      {"r = s", eq(r, s), {}, r, s},
      {"v = e1", eq(v, e1), {}, v, e1},
      {"e1 = e2", eq(e1, e2), {}, nullptr, nullptr},
      {"2*x + y = 5",
       eq(tm.make_plus(two_x, y), num(5)),
       {},
       y,
       tm.make_plus(tm.make_times(minus, two_x), num(5))},
      {"x + (-1)*y = 0",
       eq(tm.make_plus(x, tm.make_times(minus, y)), num(0)),
       {},
       y,
       tm.make_plus(x, tm.make_times(minus, num(0)))},
      {"x + 2*x = 3", eq(tm.make_plus(x, two_x), num(3)), {}, nullptr, nullptr},
      {"x + x = 3", eq(tm.make_plus(x, x), num(3)), {}, nullptr, nullptr},
      {"(-1)*x + (-1)*x = 3",
       eq(tm.make_plus(tm.make_times(minus, x), tm.make_times(minus, x)), num(3)),
       {},
       nullptr,
       nullptr},
      {"x + y = 3, y protected",
       eq(tm.make_plus(x, y), num(3)),
       {y},
       x,
       tm.make_plus(tm.make_times(minus, y), num(3))},
      {"not (w = 0)", tm.make_not(eq(w, bv(0, 1))), {}, w, bv(1, 1)},
      {"not (1 = w)", tm.make_not(eq(bv(1, 1), w)), {}, w, bv(0, 1)},
      {"not (w = 0), w protected", tm.make_not(eq(w, bv(0, 1))), {w}, nullptr, nullptr},
      {"extract[7:0](b8) = c", eq(tm.make_bv_extract(7, 0, b8), c8), {}, b8, c8},
      {"extract[7:4](b8) = c",
       eq(hi4, bv(5, 4)),
       {},
       b8,
       tm.make_bv_concat(bv(5, 4), fresh(hi4, 3, 0, 4))},
      {"extract[15:8](b32) = c",
       eq(mid, c8),
       {},
       b32,
       tm.make_bv_concat(tm.make_bv_concat(fresh(mid, 31, 16, 16), c8), fresh(mid, 7, 0, 8))},
      {"zext(y4) = c", eq(tm.make_bv_zero_extend(4, y4), c8), {}, y4, tm.make_bv_extract(3, 0, c8)},
      {"c = sext(y4)", eq(c8, tm.make_bv_sign_extend(4, y4)), {}, y4, tm.make_bv_extract(3, 0, c8)},
      {"zext(y4) = c, y4 protected", eq(tm.make_bv_zero_extend(4, y4), c8), {y4}, nullptr, nullptr},
      {"p", p, {}, p, tm.get_true_term()},
      {"not p", tm.make_not(p), {}, p, tm.get_false_term()},
      {"p, protected", p, {p}, nullptr, nullptr},
      {"p <-> q", tm.make_iff(p, q), {}, p, q},
      {"p <-> q, p protected", tm.make_iff(p, q), {p}, q, p},
      {"not (p <-> q)", tm.make_not(tm.make_iff(p, q)), {}, p, tm.make_not(q)},
  };
  for (const Case& c : cases) {
    // A new propagator per case, so that terms protected for one case do not block the next.
    auto prop = make();
    for (const Term_* t : c.protect)
      prop->set_protected(t);
    const Term_* got_var = nullptr;
    const Term_* got_value = nullptr;
    // Starts at true, so the check below fails if a found substitution leaves it unwritten.
    bool keep = true;
    const bool found = prop->is_substitution(c.atom, &got_var, &got_value, &keep);
    EXPECT_EQ(found, c.var != nullptr) << c.what;
    // EXPECT_EQ does not end the test, so a mismatch also gets here. Going on would print got_var
    // through a null pointer when nothing was found.
    if (!found || c.var == nullptr) continue;
    EXPECT_EQ(got_var, c.var) << c.what << ": " << got_var->to_str();
    EXPECT_EQ(got_value, c.value) << c.what << ": " << got_value->to_str();
    EXPECT_FALSE(keep) << c.what;
  }
}

TEST_F(ToplevelPropagatorTest, RulesRestoreTheSimplificationSwitch) {
  // The manager is shared with all other code that builds terms, so a switch left off by a rule
  // would change terms built later. A sum is used because its rule has to build a new value.
  tm.set_simplification(true);
  auto prop = make();
  const Term_* v = nullptr;
  const Term_* d = nullptr;
  bool keep = false;
  EXPECT_TRUE(
      prop->is_substitution(eq(tm.make_plus(tm.make_times(num(2), x), y), num(5)), &v, &d, &keep));
  EXPECT_TRUE(tm.get_simplification());
}

TEST_F(ToplevelPropagatorTest, ChainOfEqualitiesIsEliminatedInOneIteration) {
  // The candidates are x := y and y := 3. Applying one to the other gives x := 3, so both
  // equations become 3 = 3 in a single pass.
  const Term_* formula = conj(eq(x, y), eq(y, num(3)));
  // 0 and -1 both mean no limit, while 1 stops after the first pass.
  for (int limit : {0, -1, 1}) {
    log_text.str("");
    // A stack of its own for each limit, because the steps on it are compared as a complete list.
    qrx::RewriteStack own;
    qrx::ToplevelPropagator prop(tm, &own, false, true, false);
    prop.set_logger(&logger);
    const Term_* g = prop(formula, limit);
    EXPECT_EQ(g, conj(eq(num(3), num(3)), eq(num(3), num(3)))) << limit;
    EXPECT_EQ(prop.get_substitution(x), num(3)) << limit;
    EXPECT_EQ(prop.get_substitution(y), num(3)) << limit;
    // Without a limit a second iteration is logged, which finds nothing left to replace in 3 = 3.
    EXPECT_EQ(iterations(), limit == 1 ? 1 : 2) << limit << "\n" << log_text.str();
    // y's step first: x's definition uses y.
    std::vector<const Term_*> order;
    for (const qrx::RewriteStep* s : own) {
      order.push_back(s->get_term());
      EXPECT_EQ(s->get_definition(), num(3));
      EXPECT_FALSE(s->is_free_input());
    }
    EXPECT_EQ(order, (std::vector<const Term_*>{y, x})) << limit;
  }
}

TEST_F(ToplevelPropagatorTest, CyclicCandidatesAreErased) {
  auto prop = make();
  // x = 5 is not used either: the very same formula comes back after one iteration and x stays
  // without a substitution.
  const Term_* self = conj(eq(x, fx(x)), eq(x, num(5)));
  EXPECT_EQ((*prop)(self, 0), self);
  EXPECT_EQ(iterations(), 1);
  EXPECT_FALSE(prop->is_substituted(x));

  log_text.str("");
  const Term_* a = var("a", Int);
  const Term_* b = var("b", Int);
  const Term_* a_def = tm.make_plus(b, num(1));
  // a := b + 1 and b := a + (-1) need each other, so only one can stay. b is dropped and a kept,
  // and b's equation remains in the result with a replaced: b = (b + 1) + (-1).
  const Term_* g = (*prop)(conj(eq(a, a_def), eq(b, tm.make_plus(a, num(-1)))), 0);
  EXPECT_EQ(prop->get_substitution(a), a_def);
  EXPECT_FALSE(prop->is_substituted(b));
  EXPECT_NE(log_text.str().find("TOPLEVELPROP - erased: b\n"), std::string::npos) << log_text.str();
  EXPECT_EQ(log_text.str().find("erased: a"), std::string::npos) << log_text.str();
  EXPECT_EQ(g, conj(eq(a_def, a_def), eq(b, tm.make_plus(a_def, num(-1)))));
}

TEST_F(ToplevelPropagatorTest, DivisionDefinitionIsKeptUnderModelGeneration) {
  const Term_* r = var("r", Real);
  const Term_* a = var("a", Real);
  const Term_* b = var("b", Real);
  const Term_* quotient = tm.make_divide(a, b);
  const Term_* formula = conj(eq(r, quotient), tm.make_leq(r, num(1)));
  // With both flags on, the quotient still replaces r, but r = a / b is conjoined again at the
  // end, so a model of the result still gives r its value.
  auto prop = make(true, true);
  const Term_* g = (*prop)(formula, 0);
  EXPECT_EQ(g, conj(conj(eq(quotient, quotient), tm.make_leq(quotient, num(1))), eq(r, quotient)));
  // The definition of r is still part of the formula, so r is protected from later elimination and
  // has neither a recorded substitution nor a rewrite step.
  EXPECT_TRUE(prop->is_protected(r));
  EXPECT_FALSE(prop->is_substituted(r));
  EXPECT_EQ(stack.size(), 0U);

  // Without model generation the same definition is an ordinary substitution and nothing is
  // conjoined.
  auto plain = make(false, true);
  EXPECT_EQ((*plain)(formula, 0), conj(eq(quotient, quotient), tm.make_leq(quotient, num(1))));
  EXPECT_EQ(plain->get_substitution(r), quotient);
}

TEST_F(ToplevelPropagatorTest, EarlierFormulasGetTheDefinitionAndPopForgetsIt) {
  auto prop = make();
  const std::string before = prop->dump();
  // The stack and the propagator each keep their own backtrack points, so they are pushed and
  // popped in pairs.
  stack.push_backtrack_point();
  prop->push_backtrack_point();
  const Term_* bound = tm.make_leq(x, num(7));
  // Nothing can be replaced here, but the call makes x known as a constant of a formula already
  // handed out.
  EXPECT_EQ((*prop)(bound, 0), bound);
  const Term_* z = var("z", Int);
  // x := z + 1 and z := 4 combine to x := 4 + 1, which stays a sum. Without the extra x = 4 + 1,
  // the earlier x <= 7 would lose its link to this formula. z is new here, so its definition is
  // not repeated.
  EXPECT_EQ(
      (*prop)(conj(eq(x, tm.make_plus(z, num(1))), eq(z, num(4))), 0),
      conj(conj(eq(tm.make_plus(num(4), num(1)), tm.make_plus(num(4), num(1))), eq(num(4), num(4))),
           eq(x, tm.make_plus(num(4), num(1)))))
      << "x occurred in an earlier formula: its fully rewritten definition is conjoined";
  EXPECT_EQ(prop->get_substitution(x), tm.make_plus(num(4), num(1)));
  EXPECT_NE(prop->dump(), before);
  stack.pop_backtrack_point();
  prop->pop_backtrack_point();
  EXPECT_EQ(prop->dump(), before);
  EXPECT_EQ(prop->get_substitution(x), nullptr);
  EXPECT_EQ(prop->get_substitution(z), nullptr);
  // The pop also forgets that x occurred in the bound, so x = 5 is not conjoined this time.
  EXPECT_EQ((*prop)(eq(x, num(5)), 0), eq(num(5), num(5))) << "x is no longer known";
}

TEST_F(ToplevelPropagatorTest, ProtectedTermsStay) {
  auto prop = make();
  prop->set_protected(x);
  const Term_* formula = eq(x, num(3));
  EXPECT_EQ((*prop)(formula, 0), formula);
  EXPECT_EQ(prop->get_substitution(y), nullptr);
  EXPECT_EQ((*prop)(eq(y, num(2)), 0), eq(num(2), num(2)));
  // Protection only affects later choices; the substitution made by the previous call stays.
  prop->set_protected(y);
  EXPECT_EQ(prop->get_substitution(y), num(2)) << "protection does not bring y back";
}

// Lets n calls pass and throws on each one after that: with n = 0 the first call throws, with n =
// 2 the third.
class StopAfter : public qrx::TerminationTest {
public:
  explicit StopAfter(int n) : left_(n) {}
  void operator()() const override {
    if (--left_ < 0) throw terminated();
  }

private:
  // Mutable because the overridden call operator is const.
  mutable int left_;
};

TEST_F(ToplevelPropagatorTest, TerminationPassesThroughAndRestoresTypeChecking) {
  auto prop = make();
  StopAfter stop(0);
  prop->set_termination_test(&stop);
  ASSERT_TRUE(tm.get_typecheck());
  EXPECT_THROW((*prop)(conj(eq(x, num(3)), tm.make_leq(x, y)), 0),
               qrx::TerminationTest::terminated);
  EXPECT_TRUE(tm.get_typecheck());
  // The counter in stop is already below zero, so another query of it would throw again.
  prop->set_termination_test(nullptr);
  EXPECT_FALSE(prop->occurs(y, x)) << "the occurrence test works again after the exception";
  EXPECT_TRUE(prop->occurs(x, tm.make_leq(x, y)));
}

} // namespace
