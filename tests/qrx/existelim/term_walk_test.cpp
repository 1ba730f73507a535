// The term DAG walk, and every visitor of quantifier elimination over a
// formula 10^5 levels deep (no recursion may run out of stack).
#include "qrx/env/Environment.h"
#include "qrx/existelim/ExistElim.h"
#include "qrx/existelim/FMElim.h"
#include "qrx/existelim/FormulaSimplifier.h"
#include "qrx/existelim/TermDagWalk.h"
#include "qrx/existelim/VtsExistElim.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/terms/SubtermWalk.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using qrx::Term_;
using qrx::existelim::TermDagWalk;

// Visitor that counts the calls before and after the arguments of each term, and keeps the order
// in which terms are finished.
struct Recorder {
  const Term_* skip = nullptr;
  std::map<const Term_*, int> pre, post;
  std::vector<const Term_*> order;
  TermDagWalk::Answer visit(const Term_* t, bool is_pre) {
    (is_pre ? pre : post)[t]++;
    if (!is_pre) order.push_back(t);
    // SKIP is answered only on the first call for the chosen term; the call after its arguments
    // gets PROCESS like any other.
    return is_pre && t == skip ? TermDagWalk::SKIP : TermDagWalk::PROCESS;
  }
};

TEST(TermDagWalk, VisitsEachSubtermOnceAroundItsArguments) {
  qrx::TermManager tm;
  const Term_* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
  const Term_* q = tm.make_constant(tm.make_symbol("q", tm.get_bool_type()));
  const Term_* shared = tm.make_and(p, q);
  // shared is reached twice, directly and under the negation, so a walk without marks would count
  // it and its arguments twice.
  const Term_* f = tm.make_or(shared, tm.make_not(shared));
  Recorder all;
  TermDagWalk(tm.get_visit_marks()).run(all, f);
  for (const Term_* t : {f, shared, p, q}) {
    EXPECT_EQ(all.pre[t], 1);
    EXPECT_EQ(all.post[t], 1);
  }
  // The root finishes last because its arguments are finished before it.
  EXPECT_EQ(all.order.back(), f);
  // Every bit of the shared marks is clear again.
  for (bool bit : tm.get_visit_marks())
    EXPECT_FALSE(bit);

  Recorder skipping;
  skipping.skip = shared;
  std::vector<bool> mine;
  TermDagWalk(mine).run(skipping, f);
  // A skipped term still gets its closing call, but its arguments are not entered: p occurs only
  // below shared, so it is never seen. count() is used for p because operator[] would insert an
  // entry.
  EXPECT_EQ(skipping.post[shared], 1);
  EXPECT_EQ(skipping.pre.count(p), 0u);
}

TEST(TermDagWalk, DeepFormulasPassEveryVisitor) {
  qrx::Configuration config;
  qrx::Environment env(&config, false);
  qrx::TermManager& tm = *env.get_term_manager();
  qrx::Logger logger;
  const Term_* x = tm.make_constant(tm.make_symbol("x", tm.get_real_type()));
  const Term_* y = tm.make_constant(tm.make_symbol("y", tm.get_real_type()));
  const int depth = 100000;
  const Term_* f = tm.make_and(tm.make_leq(x, y), tm.make_equal(x, tm.make_number(-1)));
  const Term_* sum = x;
  for (int i = 0; i < depth; ++i) {
    const Term_* a = tm.make_leq(y, tm.make_number(i));
    // Each round adds one connective above f, "or" on even i and "and" on odd i, so the nesting
    // grows with depth.
    f = i % 2 == 0 ? tm.make_or(f, tm.make_not(a)) : tm.make_and(a, f);
    // x enters sum only as its starting value; each round adds another y.
    sum = tm.make_plus(sum, y);
  }
  qrx::hsh::HashSet<const Term_*> vars;
  qrx::existelim::VarsCollector collector(tm, vars);
  TermDagWalk(tm.get_visit_marks()).run(collector, f);
  EXPECT_EQ(vars.size(), 2u);

  std::vector<bool> marks;
  qrx::existelim::EqSplitter splitter(tm, nullptr);
  TermDagWalk(marks).run(splitter, f);
  EXPECT_EQ(splitter.get_result().size(), 1u);

  qrx::existelim::FormulaSimplifier::TermMap primes;
  qrx::existelim::FormulaSimplifier::AtomPairs atoms;
  std::vector<bool> marks2;
  qrx::existelim::FormulaSimplifier::Visitor prime(tm, &primes, &atoms);
  TermDagWalk(marks2).run(prime, f);
  // One atom y <= i per round, plus x <= y and x = -1 from the start: 100000 + 2.
  EXPECT_EQ(atoms.size(), static_cast<std::size_t>(depth + 2));
  qrx::hsh::HashSet<const Term_*> known;
  std::vector<bool> marks3;
  qrx::existelim::FormulaSimplifier::ExtraConstrVisitor extra(tm, &known, &primes, &atoms);
  TermDagWalk(marks3).run(extra, f);
  // The second visitor works on the primes and atoms the first one filled, so it must run after
  // it; it doubles the list, 2 * 100002 = 200004.
  EXPECT_EQ(atoms.size(), static_cast<std::size_t>(2 * depth + 4));

  std::vector<const Term_*> elim = {x};
  qrx::existelim::FMElim fm(tm, logger, f, elim, false, true);
  EXPECT_TRUE(fm.has_vars_to_eliminate(qrx::TheoryLit(tm.make_leq(sum, y), false)));

  qrx::existelim::VtsExistElim vts(env, logger, f, elim, nullptr);
  qrx::existelim::VtsExistElim::Model model;
  // With x = y = -1 the formula holds: x <= y and x = -1 are true, every y <= i is true since i >=
  // 0, and each "or" holds through its nested f, not through the negated atom.
  model[x] = tm.make_number(-1);
  model[y] = tm.make_number(-1);
  std::vector<const Term_*> order = elim;
  const Term_* p = vts.mb_elim(order, vts.to_nnf(f), model);
  bool has_x = false;
  qrx::walk_subterms({p}, [&](const Term_* u) {
    // Once x is found has_x stays true, so later subterms cannot reset it.
    has_x = has_x || u == x;
    return !has_x;
  });
  EXPECT_FALSE(has_x);
}

} // namespace
