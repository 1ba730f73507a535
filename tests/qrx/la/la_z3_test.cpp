// The simplex against z3 in process on random conjunctions of linear
// literals over Q (dense and sparse sums, strict and non-strict bounds,
// equalities and disequalities), decided incrementally: a first half is
// pushed and checked, the rest pushed and checked, then popped and
// retracted and the first half checked again. z3 confirms every answer,
// every conflict is unsat on its own, every model satisfies every active
// literal exactly, and with proof logging every conflict proof is a valid
// Farkas certificate over the conflict's constraints.
#include "qrx/la/la_support.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <random>

namespace {

using qrx::QNumber;
using qrx::la::LinearTerm;
using qrx_test::FarkasChecker;
using qrx_test::LaVocabulary;
using qrx_test::Literal;
using qrx_test::random_literal;
using qrx_test::to_term;

bool holds(const Literal& l, const std::vector<QNumber>& x) {
  QNumber s;
  for (const auto& [c, i] : l.monos)
    s += c * x[i];
  switch (l.rel) {
  case 0:
    return s <= l.k;
  case 1:
    return s < l.k;
  case 2:
    return s >= l.k;
  case 3:
    return s > l.k;
  case 4:
    return s == l.k;
  default:
    return s != l.k;
  }
}

class Z3 {
public:
  explicit Z3(int nvars) {
    Z3_config cfg = Z3_mk_config();
    ctx_ = Z3_mk_context(cfg);
    Z3_del_config(cfg);
    solver_ = Z3_mk_solver(ctx_);
    Z3_solver_inc_ref(ctx_, solver_);
    for (int i = 0; i < nvars; ++i)
      vars_.push_back(Z3_mk_const(ctx_, Z3_mk_int_symbol(ctx_, i), Z3_mk_real_sort(ctx_)));
  }
  ~Z3() {
    Z3_solver_dec_ref(ctx_, solver_);
    Z3_del_context(ctx_);
  }
  // Whether the conjunction of the literals is satisfiable.
  bool sat(const std::vector<const Literal*>& lits) {
    Z3_solver_push(ctx_, solver_);
    for (const Literal* l : lits)
      Z3_solver_assert(ctx_, solver_, expr(*l));
    const Z3_lbool r = Z3_solver_check(ctx_, solver_);
    Z3_solver_pop(ctx_, solver_, 1);
    EXPECT_NE(r, Z3_L_UNDEF);
    return r == Z3_L_TRUE;
  }

private:
  Z3_ast num(const QNumber& q) {
    return Z3_mk_numeral(ctx_, q.to_str().c_str(), Z3_mk_real_sort(ctx_));
  }
  Z3_ast expr(const Literal& l) {
    std::vector<Z3_ast> terms;
    for (const auto& [c, i] : l.monos) {
      Z3_ast f[2] = {num(c), vars_[i]};
      terms.push_back(Z3_mk_mul(ctx_, 2, f));
    }
    Z3_ast s = Z3_mk_add(ctx_, static_cast<unsigned>(terms.size()), terms.data());
    Z3_ast k = num(l.k);
    switch (l.rel) {
    case 0:
      return Z3_mk_le(ctx_, s, k);
    case 1:
      return Z3_mk_lt(ctx_, s, k);
    case 2:
      return Z3_mk_ge(ctx_, s, k);
    case 3:
      return Z3_mk_gt(ctx_, s, k);
    case 4:
      return Z3_mk_eq(ctx_, s, k);
    default:
      return Z3_mk_not(ctx_, Z3_mk_eq(ctx_, s, k));
    }
  }

  Z3_context ctx_;
  Z3_solver solver_;
  std::vector<Z3_ast> vars_;
};

constexpr int kMaxVars = 10;

struct Counts {
  int sat = 0, unsat = 0, proofs = 0;
};

// Runs one check of the active literals and compares it with z3.
void check_against_z3(qrx::la::Solver& s, qrx::la::ConstraintMapper& cm,
                      qrx::la::LinearTermMapper& lm, LaVocabulary& v, Z3& z3,
                      const std::vector<Literal>& lits, const std::vector<int>& ids,
                      std::size_t active, bool pushed_ok, bool proofs, Counts& counts,
                      const std::string& what) {
  std::vector<const Literal*> on;
  for (std::size_t i = 0; i < active; ++i)
    on.push_back(&lits[i]);
  const bool ok = pushed_ok && s.check(false);
  ASSERT_EQ(ok, z3.sat(on)) << what;
  if (ok) {
    ++counts.sat;
    s.build_model({});
    // Every variable of an active literal has a value.
    std::vector<QNumber> x(v.vars.size());
    std::vector<bool> used(v.vars.size());
    for (std::size_t i = 0; i < active; ++i)
      for (const auto& m : lits[i].monos)
        used[m.second] = true;
    for (std::size_t i = 0; i < v.vars.size(); ++i) {
      if (!used[i]) continue;
      ASSERT_TRUE(s.get_value(lm.variable(v.vars[i], true), &x[i])) << what << " x" << i;
    }
    for (std::size_t i = 0; i < active; ++i)
      ASSERT_TRUE(holds(lits[i], x)) << what << ": literal " << i << " fails in the model";
    return;
  }
  ++counts.unsat;
  std::set<int> conflict(s.conflict.begin(), s.conflict.end());
  std::vector<const Literal*> core;
  for (std::size_t i = 0; i < active; ++i)
    if (conflict.count(ids[i]) != 0) core.push_back(&lits[i]);
  for (int id : conflict) {
    bool known = false;
    for (std::size_t i = 0; i < active; ++i)
      known = known || ids[i] == id;
    ASSERT_TRUE(known) << what << ": conflict names inactive id " << id;
  }
  ASSERT_FALSE(z3.sat(core)) << what << ": conflict is satisfiable";
  if (!proofs) return;
  qrx::la::LaProof* p = s.get_conflict_proof();
  FarkasChecker checker(s, cm, conflict);
  EXPECT_TRUE(checker.refutes(p)) << what << ": " << checker.why;
  qrx::proof::release(p);
  ++counts.proofs;
}

TEST(LaDifferential, ConjunctionsAgreeWithZ3) {
  Z3 z3(kMaxVars);
  Counts counts;
  for (std::uint32_t seed = 1; seed <= 5000; ++seed) {
    std::mt19937 rng(seed);
    const bool proofs = seed % 2 == 0;
    const bool dense = seed % 3 == 0;
    // Mostly small problems; every eleventh a larger one that pivots more.
    const bool large = seed % 11 == 0;
    const int nvars = 2 + static_cast<int>(rng() % (large ? kMaxVars - 1 : 5));
    const int n = 2 + static_cast<int>(rng() % (large ? 30 : dense ? 6 : 12));
    const std::string what = "seed " + std::to_string(seed);

    qrx::TermManager tm;
    LaVocabulary v(tm, nvars);
    qrx::la::LinearTermMapper lm(&tm);
    qrx::la::ConstraintMapper cm(&lm);
    cm.set_proof_logging(proofs);
    qrx::la::Solver s(proofs, 0);
    s.deduction_level = seed % 5 == 0 ? 0 : 2;
    s.pivoting_greedy_threshold = seed % 7 == 0 ? 1 : 0;

    std::vector<Literal> lits;
    std::vector<int> ids;
    std::vector<LinearTerm> terms;
    for (int i = 0; i < n; ++i) {
      lits.push_back(random_literal(rng, nvars, dense));
      auto [atom, neg] = to_term(v, lits.back());
      LinearTerm lt;
      const int id = lm.map_term(atom, neg, &lt, true);
      if (lt.linear_sum.size() == 0 || std::find(ids.begin(), ids.end(), id) != ids.end()) {
        lits.pop_back(); // constant or repeated literal
        continue;
      }
      ids.push_back(id);
      terms.push_back(lt);
    }
    for (std::size_t i = 0; i < ids.size(); ++i)
      ASSERT_TRUE(cm.tell_constraint(&s, ids[i], terms[i], false));

    const std::size_t half = ids.size() / 2;
    bool ok = true;
    for (std::size_t i = 0; i < half; ++i)
      ok = s.push_constraint(ids[i]) && ok;
    check_against_z3(s, cm, lm, v, z3, lits, ids, half, ok, proofs, counts, what + " first");
    if (HasFatalFailure()) return;
    for (std::size_t i = half; i < ids.size(); ++i)
      ok = s.push_constraint(ids[i]) && ok;
    check_against_z3(s, cm, lm, v, z3, lits, ids, ids.size(), ok, proofs, counts, what + " all");
    if (HasFatalFailure()) return;
    // Back to nothing, the second half forgotten, the first half again.
    for (std::size_t i = ids.size(); i-- > 0;)
      ASSERT_EQ(s.pop_constraint(), ids[i]) << what;
    for (std::size_t i = ids.size(); i-- > half;)
      cm.retract_constraint(&s, ids[i]);
    ok = true;
    for (std::size_t i = 0; i < half; ++i)
      ok = s.push_constraint(ids[i]) && ok;
    check_against_z3(s, cm, lm, v, z3, lits, ids, half, ok, proofs, counts, what + " again");
    if (HasFatalFailure()) return;
  }
  // At least 10^4 conjunctions, with both answers well represented.
  EXPECT_GE(counts.sat + counts.unsat, 10000);
  EXPECT_GT(counts.sat, 2000);
  EXPECT_GT(counts.unsat, 2000);
  EXPECT_GT(counts.proofs, 1000);
}

} // namespace
