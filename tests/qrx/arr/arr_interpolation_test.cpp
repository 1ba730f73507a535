// Interpolants of array problems through the solver environment, judged by
// z3 in each mode of the array theory: random A/B pairs without array
// equalities whose conjunction is unsatisfiable; A implies the interpolant,
// the interpolant contradicts B and it names only symbols A and B share.
#include "arr_z3.h"

#include "qrx/env/Environment.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

using qrx::Symbol;
using qrx::Term_;
using qrx::TermManager;

// The uninterpreted constants and functions under t.
std::set<const Symbol*> symbols_of(TermManager& tm, const Term_* t) {
  std::set<const Symbol*> out;
  std::set<const Term_*> seen;
  std::vector<const Term_*> todo{t};
  while (!todo.empty()) {
    const Term_* u = todo.back();
    todo.pop_back();
    if (!seen.insert(u).second) continue;
    const Symbol* s = u->get_symbol();
    if (tm.is_constant(s) || tm.is_uninterpreted_function(s)) out.insert(s);
    for (std::uint64_t i = 0; i < u->get_arity(); ++i)
      todo.push_back(u->get_child(i));
  }
  return out;
}

// f with the constants `from` renamed to fresh constants named by prefix.
const Term_* localise(TermManager& tm, const Term_* f, const std::vector<const Term_*>& from,
                      const std::string& prefix) {
  std::vector<const Term_*> to;
  for (const Term_* c : from)
    to.push_back(tm.make_constant(
        tm.make_symbol(prefix + c->get_symbol()->get_name(), TermManager::type_of(c))));
  return tm.substitute(f, from, to);
}

struct PairRun {
  int unsat = 0, checked = 0;
};

// One family of pairs: A owns a0 and i0, B owns a1 and e1 (and, with
// more_locals, A e0 and B i1 as well); the rest is shared.
struct PairFamily {
  bool more_locals;
  int pairs;
  std::vector<int> modes;
};

PairRun craig_pairs(const PairFamily& family, int mode) {
  PairRun run;
  for (int n = 0; n < family.pairs; ++n) {
    SCOPED_TRACE("mode " + std::to_string(mode) + " pair " + std::to_string(n));
    qrx::Configuration config;
    config.interpolation = true;
    config.proof_generation = true;
    config.model_generation = false;
    config.preprocessor.toplevel_propagation = false;
    config.theory.arr.mode = mode;
    qrx::Environment env(&config, false);
    TermManager& tm = *env.get_term_manager();
    ArrProblemGenerator gen(tm, ArrLogic::AX, 500 + static_cast<std::uint64_t>(n), false);
    const std::vector<const Term_*> scalars = gen.scalars();
    const std::vector<const Term_*>& arrays = gen.arrays();
    std::vector<const Term_*> a_own{arrays[0], scalars[0]}, b_own{arrays[1], scalars[4]};
    if (family.more_locals) {
      a_own.push_back(scalars[3]);
      b_own.push_back(scalars[1]);
    }
    const Term_* a = localise(tm, gen.formula(gen.next(5 + n % 5)), a_own, "A_");
    const Term_* b = localise(tm, gen.formula(gen.next(5 + n % 5)), b_own, "B_");
    const int ga = env.new_interpolation_group();
    const int gb = env.new_interpolation_group();
    env.set_interpolation_group(ga);
    env.assert_formula(a);
    env.set_interpolation_group(gb);
    env.assert_formula(b);
    ArrZ3 z3(tm);
    const Z3_lbool want = z3.check({z3.ast(a), z3.ast(b)});
    int got = -1;
    const Term_* itp = nullptr;
    try {
      got = env.check();
      if (got == 0) itp = env.get_interpolant({ga});
    } catch (const qrx::Exception& e) {
      ADD_FAILURE() << e.what() << "\nA: " << a->to_str() << "\nB: " << b->to_str();
      continue;
    }
    if (want != Z3_L_UNDEF) {
      EXPECT_EQ(got, want == Z3_L_TRUE ? 1 : 0) << "A: " << a->to_str() << "\nB: " << b->to_str();
    }
    if (got != 0) continue;
    ++run.unsat;
    if (itp == nullptr) {
      ADD_FAILURE() << "no interpolant";
      continue;
    }
    const std::string text = itp->to_str() + "\nA: " + a->to_str() + "\nB: " + b->to_str();
    EXPECT_EQ(z3.check({z3.ast(a), Z3_mk_not(z3.ctx(), z3.ast(itp))}), Z3_L_FALSE)
        << "A does not imply " << text;
    EXPECT_EQ(z3.check({z3.ast(itp), z3.ast(b)}), Z3_L_FALSE) << "B is consistent with " << text;
    const std::set<const Symbol*> in_a = symbols_of(tm, a), in_b = symbols_of(tm, b);
    for (const Symbol* s : symbols_of(tm, itp))
      EXPECT_TRUE(in_a.count(s) != 0 && in_b.count(s) != 0)
          << s->get_name() << " is not shared, in " << text;
    ++run.checked;
  }
  return run;
}

// Pairs whose refutations need read-over-write lemmas mixing the two
// sides' terms, where a local lemma exists.
TEST(ArrInterpolation, RandomPairsWithoutArrayEqualitiesPassTheCraigCheck) {
  const PairFamily families[] = {{false, 400, {0, 1, 2}}, {true, 300, {0, 1, 2}}};
  for (const PairFamily& f : families)
    for (int mode : f.modes) {
      const PairRun run = craig_pairs(f, mode);
      EXPECT_EQ(run.checked, run.unsat) << "mode " << mode;
      EXPECT_GT(run.unsat, f.pairs / 5) << "mode " << mode;
    }
}

} // namespace
} // namespace qrx_test
