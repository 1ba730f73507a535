// The lazy floating-point engine with terms it shares with the E-graph:
// random conjunctions over uninterpreted functions of floating-point (and
// rounding-mode) arguments and values, decided by the environment in mode
// 0 and by z3; every model, the values of the applications included, is
// one z3 accepts, and with proofs on every refutation exports.
#include "fp_random_literals.h"

#include "qrx/env/Environment.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/proof/ProofManager.h"
#include "qrx/preprocessing/z3_terms.h"
#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

// The applications of uninterpreted functions and the constants in t.
std::vector<const Term_*> open_terms(TermManager& tm, const Term_* t) {
  std::vector<const Term_*> out, stack{t};
  qrx::hsh::HashSet<const Term_*> seen;
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (!seen.insert(u).second) continue;
    const qrx::Symbol* s = u->get_symbol();
    if (u->get_arity() == 0 ? !tm.is_interpreted(s) : tm.is_uninterpreted_function(s))
      out.push_back(u);
    for (unsigned long i = 0; i < u->get_arity(); ++i)
      stack.push_back(u->get_child(i));
  }
  return out;
}

struct SharedTerms {
  TermManager& tm;
  std::mt19937& rng;
  const qrx::Type* fp;
  const qrx::Type* rm = tm.get_fprounding_type();
  const qrx::Symbol* f = tm.make_symbol("f", tm.get_function_type({fp}, fp));
  const qrx::Symbol* g = tm.make_symbol("g", tm.get_function_type({fp, fp}, fp));
  const qrx::Symbol* p = tm.make_symbol("p", tm.get_function_type({fp}, tm.get_bool_type()));
  const qrx::Symbol* h = tm.make_symbol("h", tm.get_function_type({fp}, rm));
  std::vector<const Term_*> xs;
  const Term_* r = tm.make_constant(tm.make_symbol("r", rm));

  SharedTerms(TermManager& m, std::mt19937& g0, const qrx::Type* t) : tm(m), rng(g0), fp(t) {
    for (int i = 0; i < 3; ++i)
      xs.push_back(tm.make_constant(tm.make_symbol("x" + std::to_string(i), fp)));
  }
  const Term_* x() { return xs[rng() % xs.size()]; }
  // Leaves for the floating-point terms: the constants and applications
  // of f and g to constants, numerals and to one another.
  std::vector<const Term_*> leaves(FpGen& gen) {
    std::vector<const Term_*> out = xs;
    out.push_back(tm.make_term(f, {x()}));
    out.push_back(tm.make_term(f, {x()}));
    out.push_back(tm.make_term(g, {x(), x()}));
    out.push_back(tm.make_term(f, {gen.number()}));
    out.push_back(tm.make_term(f, {tm.make_term(f, {x()})}));
    out.push_back(tm.make_term(g, {tm.make_term(f, {x()}), x()}));
    return out;
  }
  // An atom the E-graph takes part in: an equality of two leaves or of a
  // leaf and a numeral, an equality of rounding modes through h, p of a
  // term, or an atom of the floating-point theory over the leaves.
  const Term_* atom(FpGen& gen) {
    switch (rng() % 8) {
    case 0:
    case 1:
      return tm.make_equal(gen.term(0), gen.term(rng() % 2));
    case 2:
      return tm.make_equal(gen.term(0), gen.number());
    case 3:
      return tm.make_equal(tm.make_term(h, {gen.term(0)}), rng() % 2 ? r : gen.rounding());
    case 4:
      return tm.make_term(p, {gen.term(rng() % 2)});
    default:
      return gen.atom();
    }
  }
};

// Conjunctions of two to five literals over the shared terms: the verdicts
// agree with z3's, the model is one of the formula (z3 finds the formula
// satisfiable with every constant and application fixed to its value),
// and in the lazy mode 0 with proofs on (every other problem) each
// refutation exports. The eager mode 1 runs the same problems without
// proofs; its models too give rounding-mode applications of h values apart
// from the modes they are disequal to.
class SharedFp : public ::testing::TestWithParam<int> {};

TEST_P(SharedFp, ConjunctionsOverTermsSharedWithTheEGraphAgreeWithZ3AndModelsHold) {
  const int mode = GetParam();
  Tally tally;
  int checked_models = 0, exported = 0;
  for (std::uint32_t seed = 1; seed <= 160; ++seed) {
    std::mt19937 rng(seed);
    qrx::Configuration config;
    config.model_generation = true;
    config.proof_generation = mode == 0 && seed % 2 == 1;
    config.theory.fp.mode = mode;
    config.theory.fp.bv_combination_enabled = false;
    qrx::Environment env(&config, false);
    TermManager& tm = *env.get_term_manager();
    const auto [e, s] = seed % 3 == 0 ? std::pair(5ul, 10ul) : std::pair(3ul, 5ul);
    SharedTerms shared(tm, rng, tm.get_fp_type(e, s));
    FpGen gen{tm, rng, e, s, {}, shared.r, false, 1};
    gen.vars = shared.leaves(gen);
    const Term_* all = tm.get_true_term();
    for (int i = 0, n = 2 + int(rng() % 4); i < n; ++i) {
      const Term_* a = shared.atom(gen);
      all = tm.make_and(all, rng() % 3 != 0 ? a : tm.make_not(a));
    }
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + all->to_str());
    Z3Terms z3(tm);
    z3.full_solver = true;
    const Z3_lbool theirs = z3.check(all);
    env.assert_formula(all);
    int ours = -1;
    ASSERT_NO_THROW(ours = env.check());
    ASSERT_TRUE(tally.agree(theirs, ours == 1 ? Z3_L_TRUE : Z3_L_FALSE)) << "we answer " << ours;
    if (ours == 0 && config.proof_generation && all != tm.get_false_term()) {
      qrx::proof::Proof* root = env.get_dpll_solver()->get_unsat_proof();
      ASSERT_NE(root, nullptr);
      qrx::ProofManager pm(&tm, env.get_dpll_solver(), env.get_theory_manager(), root);
      EXPECT_NO_THROW(pm.get());
      ++exported;
    }
    if (ours != 1) continue;
    const std::vector<const Term_*> open = open_terms(tm, all);
    const Term_* pinned = all;
    for (const Term_* t : open) {
      const Term_* v = nullptr;
      ASSERT_NO_THROW(v = env.get_model_value(t)) << t->to_str();
      ASSERT_NE(v, nullptr) << t->to_str();
      pinned = tm.make_and(pinned, qrx::TermManager::type_of(t) == tm.get_bool_type()
                                       ? tm.make_iff(t, v)
                                       : tm.make_equal(t, v));
    }
    EXPECT_EQ(z3.check(pinned), Z3_L_TRUE) << pinned->to_str();
    ++checked_models;
  }
  EXPECT_GT(tally.sat, 40);
  EXPECT_GT(tally.unsat, 30);
  EXPECT_GT(checked_models, tally.sat / 2);
  if (mode == 0) {
    EXPECT_GE(exported, 4);
  }
  RecordProperty("models", checked_models);
  RecordProperty("exported", exported);
  RecordProperty("sat", tally.sat);
  RecordProperty("unsat", tally.unsat);
}

INSTANTIATE_TEST_SUITE_P(Modes, SharedFp, ::testing::Values(0, 1));

} // namespace
} // namespace qrx_test
