// Interpolants from refutations: the three systems on a small example and
// on random propositional A/B splits, each interpolant re-checked in a fresh
// engine (A and not I unsatisfiable, I and B unsatisfiable, I over shared
// atoms only); the colour table, projections and the errors.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/cnf.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/Interpolator.h"
#include "qrx/dpll/Proof.h"
#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using qrx::dpll::Lit;
using qrx::dpll::mk_lit;
using Itp = qrx::itp::Interpolator;

// Clauses over atoms p0 .. p(n-1), filed in group 0 (A) or 1 (B).
struct Problem {
  // The number of atoms. A literal d names atom |d| - 1, so 1 is p0 and -3 is the negation of p2;
  // d must be nonzero and |d| at most this count.
  int vars = 0;
  std::vector<std::vector<int>> a, b; // DIMACS-style literals
  bool simplify = false;              // the refutation is simplified first
};

// Builds the engine and classifier for one Problem, in the state just before solving. Engine
// variable i must be the proxy of atoms[i], because clauses are added by index and interpolants
// are read back by term.
struct Rig {
  qrx::Configuration config;
  // Exists for its initializer, which turns proof generation on. Members are initialised in
  // declaration order, so this has to stay between config and engine for the engine to be
  // constructed with the option set.
  bool proofs;
  qrx::TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  qrx::itp::AtomClassifier c;
  std::vector<const qrx::Term_*> atoms;

  explicit Rig(const Problem& p) : proofs(config.proof_generation = true) {
    c.engine = &engine;
    config.dpll.proof_simplification = p.simplify;
    for (int i = 0; i < p.vars; ++i) {
      atoms.push_back(
          tm.make_constant(tm.make_symbol("p" + std::to_string(i), tm.get_bool_type())));
      int v = -1;
      // The variable written to v is not used: the atoms are proxied first, in order, and add()
      // relies on p0 having variable 0, p1 variable 1 and so on.
      engine.make_proxy(atoms.back(), &v);
    }
    const int ga = c.new_group_index(), gb = c.new_group_index();
    add(p.a, ga);
    add(p.b, gb);
  }
  void add(const std::vector<std::vector<int>>& cs, int g) {
    for (const auto& cl : cs) {
      std::vector<Lit> lits;
      for (int d : cl) {
        lits.push_back(qrx_test::to_lit(d));
        // An atom is registered with the group of each clause it occurs in, so one that occurs in
        // both a and b ends up in both groups. This happens even when the engine returns no clause
        // below.
        c.add_atom(std::abs(d) - 1, g);
      }
      if (qrx::dpll::Clause* k = engine.add_clause_inplace(lits, false, false)) c.add_clause(k, g);
    }
  }
};

// Satisfiability of a formula over the atoms with extra clauses, in a
// fresh engine, through a Tseitin encoding of and/or/not.
bool satisfiable(Rig& r, const qrx::Term_* f, const std::vector<std::vector<int>>& clauses) {
  qrx::Configuration config;
  qrx::DpllSolver s(&config.dpll, nullptr);
  const int n = static_cast<int>(r.atoms.size());
  // Variables 0 to n - 1 are reserved for the atoms, so the extra clauses can use the same
  // numbering as the formula. Tseitin variables must come after them.
  while (s.next_var() < n)
    s.new_var();
  std::map<const qrx::Term_*, Lit> lit_of;
  for (int i = 0; i < n; ++i)
    lit_of[r.atoms[static_cast<std::size_t>(i)]] = mk_lit(i, false);
  auto add = [&](std::vector<Lit> c) { s.add_clause_inplace(c, false, false); };
  // A variable forced true by a unit clause stands for the constant true, and its complement for
  // false. Flipping the lowest bit of a literal negates it.
  const Lit t = mk_lit(s.new_var(), false);
  add({t});
  lit_of[r.tm.get_true_term()] = t;
  lit_of[r.tm.get_false_term()] = t ^ 1;
  std::vector<const qrx::Term_*> stack{f};
  while (!stack.empty()) {
    const qrx::Term_* x = stack.back();
    // A subterm shared by several parents can be pushed more than once; later copies are dropped
    // here, since its literal is already known.
    if (lit_of.count(x) != 0) {
      stack.pop_back();
      continue;
    }
    bool ready = true;
    // The term stays on the stack below its missing children and is looked at again once they have
    // literals. For not(p0 or p1) the order of encoding is the disjunction, then the negation.
    for (std::uint64_t i = 0; i < x->get_arity(); ++i)
      if (lit_of.count(x->get_child(i)) == 0) {
        stack.push_back(x->get_child(i));
        ready = false;
      }
    if (!ready) continue;
    stack.pop_back();
    const qrx::SymbolTag::tag tag = r.tm.get_tag(x->get_symbol());
    if (tag == qrx::SymbolTag::NOT) {
      lit_of[x] = lit_of[x->get_child(0)] ^ 1;
      continue;
    }
    const Lit o = mk_lit(s.new_var(), false);
    // Only the first two children are read, so conjunctions and disjunctions are expected to be
    // binary.
    const Lit l = lit_of[x->get_child(0)], m = lit_of[x->get_child(1)];
    if (tag == qrx::SymbolTag::AND) {
      // The three clauses state o -> l, o -> m and (l and m) -> o, which makes o equivalent to the
      // conjunction. The disjunction below is the dual.
      add({o ^ 1, l});
      add({o ^ 1, m});
      add({o, l ^ 1, m ^ 1});
    } else if (tag == qrx::SymbolTag::OR) {
      add({o, l ^ 1});
      add({o, m ^ 1});
      add({o ^ 1, l, m});
    } else {
      // This failure does not stop the function: x still receives the unconstrained literal o, so
      // the loop ends and the test is reported as failed.
      ADD_FAILURE() << "unexpected connective " << x->get_symbol()->get_name();
    }
    lit_of[x] = o;
  }
  add({lit_of[f]});
  for (const auto& cl : clauses) {
    std::vector<Lit> lits;
    for (int d : cl)
      lits.push_back(qrx_test::to_lit(d));
    add(lits);
  }
  // Adding clauses may already have produced a contradiction; a nonnegative unsat_level_ then
  // counts as unsatisfiable and solve() is not called.
  return s.unsat_level_ < 0 && s.solve();
}

// Indices of the atoms that occur in f, found by comparing term pointers. Shared subterms are
// walked again for each occurrence, which the result set absorbs.
std::set<int> atoms_of(Rig& r, const qrx::Term_* f) {
  std::set<int> out;
  std::vector<const qrx::Term_*> stack{f};
  while (!stack.empty()) {
    const qrx::Term_* x = stack.back();
    stack.pop_back();
    for (std::size_t i = 0; i < r.atoms.size(); ++i)
      if (r.atoms[i] == x) out.insert(static_cast<int>(i));
    for (std::uint64_t i = 0; i < x->get_arity(); ++i)
      stack.push_back(x->get_child(i));
  }
  return out;
}

std::set<int> vars_of(const std::vector<std::vector<int>>& cs) {
  std::set<int> out;
  for (const auto& c : cs)
    for (int d : c)
      out.insert(std::abs(d) - 1);
  return out;
}

// Solves, interpolates with the system and re-checks the interpolant.
void check_interpolant(const Problem& p, Itp::Algorithm alg, const std::string& what) {
  Rig r(p);
  // The problem must be unsatisfiable, or there is no refutation to interpolate. A failed ASSERT
  // leaves only this helper; the caller continues with its next case.
  ASSERT_FALSE(r.engine.solve()) << what;
  r.c.set_A_groups({0});
  Itp itp(&r.engine, nullptr, &r.c);
  const qrx::Term_* i = itp.get_interpolant(r.engine.get_unsat_proof(), alg);
  ASSERT_NE(i, nullptr) << what;
  EXPECT_FALSE(satisfiable(r, r.tm.make_not(i), p.a)) << what << ": A and not I";
  EXPECT_FALSE(satisfiable(r, i, p.b)) << what << ": I and B";
  std::set<int> shared, a = vars_of(p.a), b = vars_of(p.b);
  // set_intersection needs sorted ranges, which std::set provides.
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(),
                        std::inserter(shared, shared.end()));
  // Only inclusion is required: an interpolant may use fewer atoms than are shared, or none when
  // it is constant.
  for (int v : atoms_of(r, i))
    EXPECT_EQ(shared.count(v), 1u) << what << ": p" << v << " is not shared";
}

const Itp::Algorithm algorithms[] = {Itp::MCMILLAN, Itp::SYMMETRIC, Itp::MCMILLAN_PRIME};

TEST(Interpolator, SmallExampleGivesAnInterpolantOverQ) {
  // A = {p, ~p | q}, B = {~q}.
  Problem p{2, {{1}, {-1, 2}}, {{-2}}};
  for (Itp::Algorithm alg : algorithms)
    check_interpolant(p, alg, "algorithm " + std::to_string(alg));
}

TEST(Interpolator, RandomSplitsAreReChecked) {
  int checked = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    qrx_test::Cnf cnf = qrx_test::random_ksat(12, 70 + static_cast<int>(seed % 20), 3, seed);
    std::mt19937 rng(seed);
    Problem p;
    p.vars = cnf.vars;
    // A mostly over the low atoms, B over the high ones, some crossing.
    for (const auto& c : cnf.clauses) {
      int low = 0;
      for (int d : c)
        low += std::abs(d) <= 6;
      ((low >= 2) != (rng() % 5 == 0) ? p.a : p.b).push_back(c);
    }
    {
      // Satisfiable problems are skipped. The probe is thrown away because check_interpolant
      // builds and solves a rig of its own for each system.
      Rig probe(p);
      if (probe.engine.solve()) continue;
    }
    ++checked;
    for (Itp::Algorithm alg : algorithms)
      check_interpolant(p, alg,
                        "seed " + std::to_string(seed) + " algorithm " + std::to_string(alg));
  }
  // Keeps the test from passing emptily if too few seeds give a refutation.
  EXPECT_GE(checked, 15);
}

TEST(Interpolator, ColoursAndLattice) {
  // Nothing is solved here: the clauses only place atoms 0 and 1 in A and 1 and 2 in B, while atom
  // 3 occurs in none.
  Problem p{4, {{1, 2}}, {{2, 3}}};
  Rig r(p);
  r.c.add_btpoint_atom(3);
  r.c.set_A_groups({0});
  Itp itp(&r.engine, nullptr, &r.c);
  // Atom 0 A only, 1 both, 2 B only, 3 neither but a backtrack-point atom.
  EXPECT_EQ(itp.color_mcmillan(0), Itp::COLOR_A);
  // The systems differ only on shared atoms: McMillan's gives them B, the symmetric one AB, the
  // primed one A.
  EXPECT_EQ(itp.color_mcmillan(1), Itp::COLOR_B);
  EXPECT_EQ(itp.color_symmetric(1), Itp::COLOR_AB);
  EXPECT_EQ(itp.color_mcmillan_prime(1), Itp::COLOR_A);
  EXPECT_EQ(itp.color_symmetric(3), Itp::COLOR_A);
  EXPECT_EQ(itp.color_mcmillan_prime(2), Itp::COLOR_B);
  // Colours are ordered by inclusion: NONE lies below A and B, which are incomparable, and AB is
  // their join.
  EXPECT_EQ(itp.join(Itp::COLOR_A, Itp::COLOR_B), Itp::COLOR_AB);
  EXPECT_EQ(itp.meet(Itp::COLOR_A, Itp::COLOR_B), Itp::COLOR_NONE);
  EXPECT_EQ(itp.meet(Itp::COLOR_AB, Itp::COLOR_B), Itp::COLOR_B);
  EXPECT_TRUE(itp.leq(Itp::COLOR_NONE, Itp::COLOR_A));
  EXPECT_FALSE(itp.leq(Itp::COLOR_A, Itp::COLOR_B));
}

TEST(Interpolator, LeafErrorsAndLitSets) {
  Problem p{3, {{1}}, {{-1}}};
  Rig r(p);
  r.c.set_A_groups({0});
  Itp itp(&r.engine, nullptr, &r.c);
  // A clause of no group that is no assumption.
  qrx::dpll::Clause* stray = qrx::dpll::Clause::create(false, 90, {mk_lit(2, false)}, false, false);
  auto* leaf = new qrx::dpll::proof::ClauseHyp(stray);
  try {
    itp.get_interpolant(leaf, Itp::MCMILLAN);
    FAIL();
  } catch (const Itp::error& e) {
    EXPECT_STREQ(e.what(), "Hypothesis belongs neither to A nor to B");
  }
  qrx::proof::release(leaf);
  // The symmetric system refuses an assumption on an atom of both sides.
  r.c.add_atom(2, 0);
  r.c.add_atom(2, 1);
  r.c.set_A_groups({0});
  stray = qrx::dpll::Clause::create(false, 91, {mk_lit(2, false)}, false, false);
  auto* hyp = new qrx::dpll::proof::AssumptionHyp(stray);
  EXPECT_THROW(itp.get_interpolant(hyp, Itp::SYMMETRIC), Itp::error);
  // McMillan's system colours the shared atom B, so the assumption contributes true, spelled as
  // the negation of false. The interpolator is still usable after the throw above.
  EXPECT_EQ(itp.get_interpolant(hyp, Itp::MCMILLAN), r.tm.make_not(r.tm.get_false_term()));
  Itp::LitSet s = itp.get_lit_set(*stray);
  EXPECT_EQ(s.size(), 1u);
  qrx::proof::release(hyp);
  testing::internal::CaptureStdout();
  // The literals are given in reverse to show that output follows the set's order, with ~ marking
  // a negative literal.
  itp.dump_lit_set(Itp::LitSet{mk_lit(3, true), mk_lit(1, false)});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1 ~3 \n");
}

} // namespace
