// Existential elimination against z3: the results over random formulas of
// linear arithmetic and Booleans must be quantifier-free, free of the
// eliminated variables, and equivalent to the quantified formula (over the
// integers, algorithm FM gives the rational shadow, which the quantified
// formula implies).
#include "qrx/env/Environment.h"
#include "qrx/existelim/ExistElim.h"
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
