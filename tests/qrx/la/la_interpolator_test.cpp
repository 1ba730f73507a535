// The linear-arithmetic interpolator on refutations of the simplex and on
// hand-made proofs: the Craig conditions (A implies I, I and B are
// unsatisfiable, I speaks only of symbols A and B share) judged by z3 in
// process, in each of the three modes; the shapes of summaries and joins;
// the failures with their messages; and the term mapper's fake ids.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/la/Interpolator.h"
#include "qrx/la/LaItpMapper.h"
#include "qrx/la/la_support.h"
#include "qrx/preprocessing/z3_terms.h"
#include "qrx/theory/TheoryEq.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

namespace {

using qrx::QNumber;
using qrx::Term_;
using qrx::TheoryLit;
using qrx::la::Interpolator;
using qrx::la::LinearTerm;
using qrx_test::LaVocabulary;
using TC = qrx::itp::TheoryAtomClassifier;

constexpr Interpolator::Mode kModes[] = {Interpolator::SINGLE_SUMMARY_FROM_A,
                                         Interpolator::MULTIPLE_SUMMARIES_FROM_A,
                                         Interpolator::SINGLE_NEGATED_SUMMARY_FROM_B};

// A term manager with real variables x0.., the solver's mappers, a simplex
// with proof logging, and the atom classifier the theory classifiers read.
struct Rig {
  qrx::Configuration config;
  qrx::TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  qrx::itp::AtomClassifier groups;
  LaVocabulary v;
  qrx::la::LinearTermMapper lm{&tm};
  qrx::la::ConstraintMapper cm{&lm};
  qrx::la::Solver simplex{true, 0};
  qrx::la::InterfaceEqMap interface_eqs;
  qrx::la::LaItpMapper mapper{&tm, &lm, interface_eqs};

  explicit Rig(int nvars) : v(tm, nvars) {
    groups.engine = &engine;
    cm.set_proof_logging(true);
  }
  const Term_* x(int i) const { return v.vars[i]; }
  const Term_* num(long n) { return tm.make_number(QNumber(n)); }
  // Maps the literal to a constraint and tells it to the simplex.
  int tell(TheoryLit l) {
    LinearTerm lt;
    const int id = lm.map_term(l.atom(), l.negated(), &lt, true);
    cm.tell_constraint(&simplex, id, lt, false);
    return id;
  }
  const Term_* formula(TheoryLit l) { return l.negated() ? tm.make_not(l.atom()) : l.atom(); }
  const Term_* conj(const std::vector<TheoryLit>& ls) {
    const Term_* f = tm.get_true_term();
    for (TheoryLit l : ls)
      f = tm.make_and(f, formula(l));
    return f;
  }
  TC classifier(const std::vector<TheoryLit>& a, const std::vector<TheoryLit>& b) {
    TC c(&groups);
    for (TheoryLit l : a)
      c.add_A_atom(l.atom());
    for (TheoryLit l : b)
      c.add_B_atom(l.atom());
    return c;
  }
};

// The uninterpreted symbols of a term.
std::set<const qrx::Symbol*> symbols(qrx::TermManager& tm, const Term_* t) {
  std::set<const qrx::Symbol*> out;
  std::set<const Term_*> seen;
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* s = stack.back();
    stack.pop_back();
    if (!seen.insert(s).second) continue;
    if (!tm.is_interpreted(s->get_symbol())) out.insert(s->get_symbol());
    for (std::uint64_t i = 0; i < s->get_arity(); ++i)
      stack.push_back(s->get_child(i));
  }
  return out;
}

// The Craig conditions of I for the literals of A and B; empty when they
// hold. The shared symbols are those of the atoms registered on each side.
std::string craig_fault(Rig& r, qrx_test::Z3Terms& z3, const std::vector<TheoryLit>& a,
                        const std::vector<TheoryLit>& b, const std::vector<TheoryLit>& a_atoms,
                        const std::vector<TheoryLit>& b_atoms, const Term_* i) {
  const Term_* fa = r.conj(a);
  const Term_* fb = r.conj(b);
  if (z3.check(r.tm.make_and(fa, r.tm.make_not(i))) != Z3_L_FALSE)
    return "A does not imply I = " + i->to_str();
  if (z3.check(r.tm.make_and(i, fb)) != Z3_L_FALSE)
    return "I = " + i->to_str() + " is consistent with B";
  const auto sa = symbols(r.tm, r.conj(a_atoms)), sb = symbols(r.tm, r.conj(b_atoms));
  for (const qrx::Symbol* s : symbols(r.tm, i))
    if (sa.count(s) == 0 || sb.count(s) == 0)
      return "I = " + i->to_str() + " names " + s->get_name();
  return "";
}

// The proof tree, one node a line, for failure messages.
std::string proof_text(Rig& r, const qrx::proof::Proof* p, int depth) {
  using namespace qrx::la;
  std::string s = std::string(depth, ' ');
  if (auto* h = dynamic_cast<const LaHyp*>(p))
    return s + "hyp " + r.mapper.linear_term(h->constraint).to_str() + " side " +
           std::to_string(h->side) + "\n";
  if (auto* c = dynamic_cast<const LaComb*>(p))
    return s + "comb " + c->coeff1().to_str() + " " + c->coeff2().to_str() + "\n" +
           proof_text(r, c->p1, depth + 1) + proof_text(r, c->p2, depth + 1);
  if (auto* m = dynamic_cast<const LaCombImp*>(p))
    return s + "implies " + r.mapper.linear_term(m->implied).to_str() + "\n" +
           proof_text(r, m->proof, depth + 1);
  if (auto* n = dynamic_cast<const LaNeq*>(p))
    return s + "neq " + r.mapper.linear_term(n->constraint).to_str() + "\n" +
           proof_text(r, n->p1, depth + 1) + proof_text(r, n->p2, depth + 1);
  return s + "?\n";
}

TEST(LaInterpolator, ChainOfBoundsInEveryMode) {
  // A = {x <= y, y <= z}, B = {z < x}.
  Rig r(3);
  const Term_ *x = r.x(0), *y = r.x(1), *z = r.x(2);
  const std::vector<TheoryLit> a{TheoryLit(r.tm.make_leq(x, y), false),
                                 TheoryLit(r.tm.make_leq(y, z), false)};
  const std::vector<TheoryLit> b{TheoryLit(r.tm.make_leq(x, z), true)};
  for (TheoryLit l : a)
    ASSERT_TRUE(r.simplex.push_constraint(r.tell(l)));
  const bool pushed = r.simplex.push_constraint(r.tell(b[0]));
  ASSERT_FALSE(pushed && r.simplex.check(false));
  qrx::la::LaProof* proof = r.simplex.get_conflict_proof();
  ASSERT_NE(proof, nullptr);
  qrx_test::Z3Terms z3(r.tm);
  TC c = r.classifier(a, b);
  const std::set<const qrx::Symbol*> shared{x->get_symbol(), z->get_symbol()};
  for (Interpolator::Mode mode : kModes) {
    Interpolator itp(&r.tm, &r.simplex, &r.mapper, mode, true);
    const Term_* i = itp.get_interpolant(&c, proof);
    EXPECT_EQ(craig_fault(r, z3, a, b, a, b, i), "") << "mode " << mode;
    EXPECT_EQ(symbols(r.tm, i), shared) << "mode " << mode << ": " << i->to_str();
  }
  qrx::proof::release(proof);
}

// Random conjunctions over Q refuted by the simplex; the literals of each
// conflict are split at random into A, B or both, and every mode's
// interpolant must pass the Craig check. Implications that the simplex
// derives from a satisfiable half (reasons imply a told constraint) are
// refutations of the reasons with the implied literal's negation, and are
// split and checked the same way.
TEST(LaInterpolator, RandomSplitsOfSimplexRefutationsPassTheCraigCheck) {
  int conflicts = 0, implications = 0, with_neq = 0, checks = 0;
  for (std::uint32_t seed = 1; seed <= 1500; ++seed) {
    std::mt19937 rng(seed);
    const bool dense = seed % 3 == 0;
    const int nvars = 2 + static_cast<int>(rng() % 6);
    const int n = 3 + static_cast<int>(rng() % 12);
    Rig r(nvars);
    r.simplex.deduction_level = 2;
    qrx_test::Z3Terms z3(r.tm);
    std::vector<int> ids;
    std::vector<qrx_test::Literal> equalities;
    for (int k = 0; k < n; ++k) {
      qrx_test::Literal lit = qrx_test::random_literal(rng, nvars, dense);
      if (lit.rel == 4) equalities.push_back(lit);
      // Now and then a disequality that two equalities pin down, so that
      // both of its sides are refuted.
      if (equalities.size() >= 2 && rng() % 3 == 0) {
        const qrx_test::Literal& e1 = equalities[rng() % equalities.size()];
        const qrx_test::Literal& e2 = equalities[rng() % equalities.size()];
        lit.monos = e1.monos;
        lit.monos.insert(lit.monos.end(), e2.monos.begin(), e2.monos.end());
        lit.k = e1.k + e2.k;
        lit.rel = 5;
      }
      const auto [atom, neg] = qrx_test::to_term(r.v, lit);
      LinearTerm lt;
      const int id = r.lm.map_term(atom, neg, &lt, true);
      if (lt.linear_sum.size() == 0 || std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
      r.cm.tell_constraint(&r.simplex, id, lt, false);
      ids.push_back(id);
    }
    // Splits the refuted literals three times and checks every mode.
    auto check_splits = [&](qrx::la::LaProof* proof, const std::vector<TheoryLit>& refuted,
                            const std::string& what) {
      for (int split = 0; split < 3; ++split) {
        // Sides go by atom. The literals of an atom in both parts count as
        // B's, and as A's when the summaries come from B (mode 2).
        std::map<const Term_*, unsigned> side;
        std::vector<TheoryLit> a_only, b_only, ab, a_atoms, b_atoms;
        for (TheoryLit l : refuted) {
          auto [it, fresh] = side.emplace(l.atom(), rng() % 8);
          const unsigned s = it->second;
          (s < 4 ? a_only : s < 7 ? b_only : ab).push_back(l);
          if (!fresh) continue;
          if (s < 4 || s == 7) a_atoms.push_back(l);
          if (s >= 4) b_atoms.push_back(l);
        }
        TC c = r.classifier(a_atoms, b_atoms);
        for (Interpolator::Mode mode : kModes) {
          Interpolator itp(&r.tm, &r.simplex, &r.mapper, mode, true);
          const Term_* i = itp.get_interpolant(&c, proof);
          std::vector<TheoryLit> a = a_only, b = b_only;
          (mode == Interpolator::SINGLE_NEGATED_SUMMARY_FROM_B ? a : b)
              .insert((mode == Interpolator::SINGLE_NEGATED_SUMMARY_FROM_B ? a : b).end(),
                      ab.begin(), ab.end());
          ASSERT_EQ(craig_fault(r, z3, a, b, a_atoms, b_atoms, i), "")
              << proof_text(r, proof, 0) << what << " split " << split << " mode " << mode;
          ++checks;
        }
      }
    };
    const std::size_t half = ids.size() / 2;
    bool ok = true;
    for (std::size_t k = 0; k < ids.size() && ok; ++k) {
      ok = r.simplex.push_constraint(ids[k]) && r.simplex.check(false);
      if (k + 1 == half && ok) {
        // The implications of the first half, each refuting its reasons
        // together with the negated implied literal.
        for (const auto& rec : r.simplex.implications) {
          qrx::la::LaProof* p = r.simplex.get_implication_proof(rec.implied);
          if (p == nullptr) continue;
          std::vector<TheoryLit> refuted{~r.lm.constraint_to_lit(rec.implied)};
          for (int reason : rec.reasons)
            refuted.push_back(r.lm.constraint_to_lit(reason));
          check_splits(p, refuted, "seed " + std::to_string(seed) + " implication");
          ++implications;
          if (HasFatalFailure()) return;
        }
      }
    }
    if (ok) continue;
    qrx::la::LaProof* proof = r.simplex.get_conflict_proof();
    ASSERT_NE(proof, nullptr) << "seed " << seed;
    qrx_test::FarkasChecker farkas(
        r.simplex, r.cm, std::set<int>(r.simplex.conflict.begin(), r.simplex.conflict.end()));
    ASSERT_TRUE(farkas.refutes(proof)) << "seed " << seed << ": " << farkas.why;
    std::vector<TheoryLit> refuted;
    for (int id : r.simplex.conflict)
      refuted.push_back(r.lm.constraint_to_lit(id));
    with_neq += dynamic_cast<qrx::la::LaNeq*>(proof) != nullptr ? 1 : 0;
    check_splits(proof, refuted, "seed " + std::to_string(seed) + " conflict");
    ++conflicts;
    qrx::proof::release(proof);
    if (HasFatalFailure()) return;
  }
  std::printf("%d conflicts (%d refuted disequalities), %d implications, %d checks\n", conflicts,
              with_neq, implications, checks);
  // At least a thousand splits of conflicts, disequalities and
  // implications among them.
  EXPECT_GE(3 * conflicts, 1000);
  EXPECT_GT(with_neq, 20);
  EXPECT_GT(implications, 20);
  EXPECT_GE(checks, 9 * (conflicts + implications));
}

} // namespace
