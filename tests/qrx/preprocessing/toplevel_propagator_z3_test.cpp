// Top-level propagation against z3: random conjunctions of equalities,
// linear sums, equivalences, Boolean constants, bit-vector extensions,
// extractions and width-1 disequalities are propagated, and z3 must give
// the propagated formula the answer of the original; for a satisfiable one,
// z3's model of the propagated formula, extended by the recorded
// substitutions, must satisfy the original.
#include "qrx/preprocessing/ToplevelPropagator.h"
#include "qrx/terms/TermWalk.h"

#include "qrx/preprocessing/random_formulas.h"
#include "qrx/preprocessing/z3_terms.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using qrx::Term_;

// Generates random formulas, and the test below propagates each one and compares the answers of z3
// before and after. formula() joins atoms by conjunction, and atom() picks a kind and fills it
// with integer, rational or bit-vector terms, which can in turn contain atoms through
// if-then-else. The variables come from small pools, so the same one tends to turn up in several
// atoms and its definitions chain, compete or form cycles. The generator, the propagator and the
// z3 translation have to share one term manager, since terms are identified by pointer.
class FormulaMaker : qrx_test::RandomTerms {
public:
  FormulaMaker(qrx::TermManager& tm, unsigned seed) : RandomTerms(tm, seed) {
    for (int k = 0; k < 4; ++k)
      ints_.push_back(var("i" + std::to_string(k), tm.get_int_type()));
    for (int k = 0; k < 2; ++k)
      reals_.push_back(var("r" + std::to_string(k), tm.get_real_type()));
    for (int k = 0; k < 3; ++k)
      bools_.push_back(var("p" + std::to_string(k), tm.get_bool_type()));
    for (int k = 0; k < 2; ++k)
      bv8_.push_back(var("b" + std::to_string(k), tm.get_bv_type(8)));
    c4_ = var("c", tm.get_bv_type(4));
    w1_ = var("w", tm.get_bv_type(1));
    f_ = tm.make_symbol("f", tm.get_function_type({tm.get_int_type()}, tm.get_int_type()));
  }

  const Term_* formula() {
    const Term_* f = atom(2);
    // Adds up to four atoms to the first, so a formula has one to five.
    for (int k = pick(5); k > 0; --k)
      f = tm_.make_and(f, atom(2));
    return f;
  }

private:
  template <class V> const Term_* any(const V& v) { return v[pick(static_cast<int>(v.size()))]; }
  // From -3 to 3. Zero is included, so zero coefficients and literal zero divisors occur.
  const Term_* num() { return tm_.make_number(pick(7) - 3); }

  // The depth limits a term only up to an if-then-else: its condition is an atom, and atoms start
  // their integer terms at depth 2 again. Giving that case a larger share makes formulas grow
  // quickly.
  const Term_* int_term(int depth) {
    if (depth <= 0 || pick(3) == 0) return pick(3) == 0 ? num() : any(ints_);
    switch (pick(6)) {
    case 0:
    case 1:
      return tm_.make_plus(int_term(depth - 1), int_term(depth - 1));
    case 2:
      return tm_.make_times(pick(2) == 0 ? tm_.make_number(-1) : num(), any(ints_));
    case 3:
      return tm_.make_term_ite(atom(depth - 1), int_term(depth - 1), int_term(depth - 1));
    case 4:
      return tm_.make_uninterpreted_function(f_, {int_term(depth - 1)});
    default:
      return any(ints_);
    }
  }
  const Term_* real_term(int depth) {
    // An integer variable can stand in for a rational leaf, which gives the mixed equations where
    // only the rational side may be replaced.
    if (depth <= 0 || pick(3) == 0) return pick(4) == 0 ? any(ints_) : any(reals_);
    switch (pick(3)) {
    case 0:
      return tm_.make_plus(real_term(depth - 1), real_term(depth - 1));
    case 1:
      return tm_.make_divide(real_term(depth - 1), pick(2) == 0 ? any(reals_) : num());
    default:
      return tm_.make_times(tm_.make_number(-1), real_term(depth - 1));
    }
  }
  // Every branch has to be 8 bits wide, as with the 4 bits of c4_ joined to the 4 bits of
  // extract[3:0].
  const Term_* bv8_term(int depth) {
    if (depth <= 0 || pick(3) == 0)
      return pick(3) == 0 ? tm_.make_bv_number(pick(256), 8) : any(bv8_);
    switch (pick(4)) {
    case 0:
      return tm_.make_bv_add(bv8_term(depth - 1), bv8_term(depth - 1));
    case 1:
      return tm_.make_bv_zero_extend(4, c4_);
    case 2:
      return tm_.make_bv_concat(c4_, tm_.make_bv_extract(3, 0, bv8_term(depth - 1)));
    default:
      return tm_.make_bv_sign_extend(4, c4_);
    }
  }
  // A linear sum over the integer variables, some with coefficient -1 or
  // repeated, so that the linear rule has something to solve.
  const Term_* linear() {
    const Term_* s = any(ints_);
    // Runs down to 0 inclusive, so one to three summands join the first variable.
    for (int k = pick(3); k >= 0; --k) {
      const Term_* v = any(ints_);
      const Term_* summand = pick(3) == 0   ? tm_.make_times(tm_.make_number(-1), v)
                             : pick(2) == 0 ? tm_.make_times(tm_.make_number(2), v)
                                            : v;
      // Adding on either side nests the sum to the left or the right, so the variable to solve for
      // can sit at different depths.
      s = pick(2) == 0 ? tm_.make_plus(s, summand) : tm_.make_plus(summand, s);
    }
    return s;
  }
  const Term_* eq_either_way(const Term_* a, const Term_* b) {
    return pick(2) == 0 ? tm_.make_equal(a, b) : tm_.make_equal(b, a);
  }

  const Term_* atom(int depth) {
    // The last three kinds contain further atoms and are left out at depth 0.
    switch (pick(depth > 0 ? 12 : 9)) {
    case 0:
      return eq_either_way(any(ints_), int_term(2));
    case 1:
      return eq_either_way(linear(), pick(2) == 0 ? num() : any(ints_));
    case 2:
      return tm_.make_leq(int_term(2), int_term(1));
    case 3:
      return eq_either_way(any(reals_), real_term(2));
    case 4:
      return pick(2) == 0 ? any(bools_) : tm_.make_not(any(bools_));
    case 5: {
      // hi lies in 4 to 7 and lo in 0 to hi. With hi = 5 and lo = 2 the slice is 4 bits wide and
      // the constant is drawn from 0 to 15.
      const unsigned long hi = 7 - static_cast<unsigned long>(pick(4));
      const unsigned long lo = static_cast<unsigned long>(pick(static_cast<int>(hi) + 1));
      return eq_either_way(tm_.make_bv_extract(hi, lo, any(bv8_)),
                           tm_.make_bv_number(pick(1 << (hi - lo + 1)), hi - lo + 1));
    }
    case 6: {
      const Term_* ext =
          pick(2) == 0 ? tm_.make_bv_zero_extend(4, c4_) : tm_.make_bv_sign_extend(4, c4_);
      // The constant need not be an extension of 4 bits: zext(c) = 0x53 has no solution, and
      // propagation must not lose that.
      return eq_either_way(ext, tm_.make_bv_number(pick(256), 8));
    }
    case 7:
      return tm_.make_not(eq_either_way(w1_, tm_.make_bv_number(pick(2), 1)));
    case 8:
      return pick(2) == 0 ? eq_either_way(any(bv8_), bv8_term(2))
                          : tm_.make_bv_ult(bv8_term(1), bv8_term(1));
    case 9: {
      const Term_* e = tm_.make_iff(any(bools_), atom(depth - 1));
      return pick(2) == 0 ? e : tm_.make_not(e);
    }
    case 10:
      return tm_.make_or(atom(depth - 1), atom(depth - 1));
    default:
      return tm_.make_and(atom(depth - 1), atom(depth - 1));
    }
  }

  std::vector<const Term_*> ints_, reals_, bools_, bv8_;
  const Term_* c4_;
  const Term_* w1_;
  const qrx::Symbol* f_;
};

std::vector<const Term_*> constants_of(qrx::TermManager& tm, const Term_* t) {
  // Belongs to this call, so no marks carry over from one formula to the next.
  std::vector<bool> marks;
  std::vector<const Term_*> out;
  qrx::TermWalk walk(marks);
  walk.run(
      t,
      [&](const Term_* s) {
        if (tm.is_constant(s->get_symbol())) out.push_back(s);
        return true;
      },
      [](const Term_*) {});
  return out;
}

TEST(ToplevelPropagatorZ3, PropagatedFormulasAreEquisatisfiableAndModelsExtend) {
  qrx::TermManager tm;
  qrx_test::Z3Terms z3(tm);
  FormulaMaker maker(tm, 20261218);
  int sat = 0, unsat = 0, changed = 0;
  for (int n = 0; n < 1500; ++n) {
    const Term_* f = maker.formula();
    // The three settings repeat every 3, 2 and 5 formulas, so any 30 in a row cover all their
    // combinations.
    const bool model_generation = n % 3 == 0;
    // The stack and the propagator are new for each formula; an earlier substitution for a shared
    // variable would otherwise leak into this one.
    qrx::RewriteStack stack;
    qrx::ToplevelPropagator prop(tm, &stack, model_generation, true, n % 2 == 0);
    const Term_* g = prop(f, n % 5 == 0 ? 1 : 0);
    changed += g != f;
    const Z3_lbool before = z3.check(f);
    const Z3_lbool after = z3.check(g);
    // z3 gave up on one of them, so there is nothing to compare, and the formula counts as neither
    // sat nor unsat.
    if (before == Z3_L_UNDEF || after == Z3_L_UNDEF) continue;
    ASSERT_EQ(before, after) << "formula " << n << ": " << f->to_str() << "\npropagated "
                             << g->to_str();
    if (before == Z3_L_FALSE) {
      ++unsat;
      continue;
    }
    ++sat;
    std::vector<const Term_*> from, to;
    // z3 replaces all constants at once, so each definition has to be fully rewritten already.
    // From x = y and y = 3, a recorded x := y would leave y to a model that no longer restricts
    // it. Constants without a substitution take their value from the model of g.
    for (const Term_* c : constants_of(tm, f))
      if (const Term_* d = prop.get_substitution(c)) {
        from.push_back(c);
        to.push_back(d);
      }
    ASSERT_TRUE(z3.holds_in_model_of(g, f, from, to))
        << "formula " << n << ": " << f->to_str() << "\npropagated " << g->to_str();
  }
  // Lower bounds on the mix: if the generator drifted to formulas of one answer, or to ones that
  // propagation leaves alone, the checks above would pass while testing little.
  EXPECT_GT(sat, 100);
  EXPECT_GT(unsat, 100);
  EXPECT_GT(changed, 1000);
}

} // namespace
