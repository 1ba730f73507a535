// Existential elimination against z3: the results over random formulas of
// linear arithmetic and Booleans must be quantifier-free, free of the
// eliminated variables, and equivalent to the quantified formula (over the
// integers, algorithm FM gives the rational shadow, which the quantified
// formula implies).
#include "qrx/env/Environment.h"
#include "qrx/existelim/ExistElim.h"
#include "qrx/existelim/FormulaSimplifier.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/existelim/qe_oracle.h"

#include <gtest/gtest.h>

namespace {

using qrx::Term_;
using qrx::existelim::ExistElimAlgorithm;
using qrx::existelim::ExistElimOptions;
using qrx_test::QeOracle;

bool mentions(const Term_* f, const std::vector<const Term_*>& vars) {
  bool found = false;
  qrx::walk_subterms({f}, [&](const Term_* u) {
    for (const Term_* v : vars)
      if (u == v) found = true;
    return !found;
  });
  return found;
}

TEST(ExistElimZ3, SmokeLinearBound) {
  qrx::Configuration config;
  qrx::Environment env(&config, false);
  qrx::TermManager& tm = *env.get_term_manager();
  qrx::Logger logger;
  const Term_* x = tm.make_constant(tm.make_symbol("x", tm.get_real_type()));
  const Term_* y = tm.make_constant(tm.make_symbol("y", tm.get_real_type()));
  const Term_* f = tm.make_and(tm.make_and(tm.make_leq(tm.make_number(0), x), tm.make_leq(x, y)),
                               tm.make_leq(y, tm.make_number(3)));
  for (int alg : {0, 1}) {
    const Term_* r =
        qrx::existelim::exist_elim(tm, logger, f, {x}, ExistElimAlgorithm(alg), ExistElimOptions());
    QeOracle z3(tm);
    EXPECT_FALSE(mentions(r, {x}));
    EXPECT_EQ(z3.valid(z3.equiv(z3.exists({x}, f), z3.text(r))), 1) << alg << " " << r->to_str();
  }
}

} // namespace

namespace {

enum class Check { equivalent, implied };

// Random formulas over two or three eliminated variables (a Boolean among
// them), each result judged by z3.
void run_random(qrx_test::Logic logic, int alg, Check check, bool simplify, std::uint64_t seed,
                int count, int clauses = 3, int eliminated = 2, bool skip_ite = false) {
  qrx::Configuration config;
  qrx::Environment env(&config, false);
  qrx::TermManager& tm = *env.get_term_manager();
  qrx::Logger logger;
  qrx_test::FormulaGenerator gen(logic, seed);
  gen.set_clauses(clauses);
  const Term_* b = tm.make_constant(tm.make_symbol("qb", tm.get_bool_type()));
  for (int i = 0; i < count; ++i) {
    const qrx_test::RandomFormula f1 = gen.next(tm);
    const qrx_test::RandomFormula f2 = gen.next(tm);
    const Term_* f = tm.make_and(tm.make_or(f1.term, b), tm.make_or(f2.term, tm.make_not(b)));
    // Integer if-then-else terms become fresh constants with side
    // constraints, which multiply the models to enumerate: left out here.
    if (skip_ite && f->to_str().find("`ite_") != std::string::npos) continue;
    std::vector<const Term_*> vars = {b};
    for (int k = 0; k < eliminated; ++k)
      vars.push_back(f1.constants[k]);
    ExistElimOptions opts;
    opts.aig_simplify = simplify;
    opts.simplify_result = simplify;
    const Term_* r = qrx::existelim::exist_elim(tm, logger, f, vars, ExistElimAlgorithm(alg), opts);
    EXPECT_FALSE(mentions(r, vars)) << r->to_str();
    QeOracle z3(tm);
    const std::string q = z3.exists(vars, f), rt = z3.text(r);
    const std::string claim = check == Check::equivalent ? z3.equiv(q, rt) : z3.implies(q, rt);
    EXPECT_EQ(z3.valid(claim), 1) << "formula " << i << " algorithm " << alg << "\n"
                                  << f->to_str() << "\ngives " << r->to_str();
  }
}

TEST(ExistElimZ3, RationalFormulasBothAlgorithms) {
  for (int alg : {0, 1})
    run_random(qrx_test::Logic::QF_LRA, alg, Check::equivalent, false, 11, 12);
}

TEST(ExistElimZ3, IntegerFormulasExactAndShadow) {
  run_random(qrx_test::Logic::QF_LIA, 1, Check::equivalent, false, 23, 16, 2, 1, true);
  run_random(qrx_test::Logic::QF_LIA, 0, Check::implied, false, 23, 16, 2, 1, true);
}

TEST(ExistElimZ3, SimplifiedResultsStayEquivalent) {
  for (int alg : {0, 1})
    run_random(qrx_test::Logic::QF_LRA, alg, Check::equivalent, true, 37, 6);
}

// The arithmetic atoms of a formula.
qrx::hsh::HashSet<const Term_*> atoms_of(qrx::TermManager& tm, const Term_* f) {
  qrx::hsh::HashSet<const Term_*> atoms;
  qrx::walk_subterms({f}, [&](const Term_* u) {
    if (qrx::existelim::FormulaSimplifier::is_arith_atom(tm, u)) atoms.insert(u);
    return true;
  });
  return atoms;
}

// Redundancy removal on elimination results keeps them equivalent and
// brings in no atom they do not have.
TEST(ExistElimZ3, RedundancyRemovalAddsNoAtom) {
  qrx::Configuration config;
  qrx::Environment env(&config, false);
  qrx::TermManager& tm = *env.get_term_manager();
  qrx::Logger logger;
  qrx_test::FormulaGenerator gen(qrx_test::Logic::QF_LRA, 41);
  gen.set_clauses(3);
  for (int i = 0; i < 6; ++i) {
    const qrx_test::RandomFormula f = gen.next(tm);
    const Term_* r = qrx::existelim::exist_elim(tm, logger, f.term, {f.constants[0]},
                                                ExistElimAlgorithm(i % 2), ExistElimOptions());
    qrx::existelim::AigBoolSimplifier aig(tm);
    const Term_* s = qrx::existelim::FormulaSimplifier(tm, logger, &aig)(r);
    QeOracle z3(tm);
    EXPECT_EQ(z3.valid(z3.equiv(z3.text(r), z3.text(s))), 1) << i;
    const auto before = atoms_of(tm, r);
    for (const Term_* a : atoms_of(tm, s))
      EXPECT_EQ(before.count(a), 1u) << i << ": " << a->to_str();
  }
}

} // namespace
