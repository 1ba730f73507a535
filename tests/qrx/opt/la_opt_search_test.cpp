// The linear-arithmetic optimum search's steps driven by hand: where its
// binary steps put the pivot, which models witness a strict candidate (the
// tolerance shrinks with a narrow interval), and when a step must be
// linear.
#include "qrx/opt/LaOptSearch.h"
#include "qrx/opt/OptEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qrx_test {
namespace {

using qrx::Configuration;
using qrx::QNumber;
using qrx::Term_;
using qrx::la::DNumber;
using qrx::opt::LaOptSearch;
using qrx::opt::OptSearch;

struct Search {
  Configuration config;
  std::unique_ptr<qrx::opt::OptEnvironment> env;
  qrx::TermManager* tm = nullptr;
  const Term_* x = nullptr;
  LaOptSearch* s = nullptr;
  // An objective over x, minimised or maximised; limit: unsatisfiable
  // binary steps before a linear one is required.
  Search(bool integer, bool minimise, int limit = 1, int mode = 1) {
    config.model_generation = true;
    config.optimization.dpll.opt_dpll_bin_unsat_limit = limit;
    config.optimization.dpll.opt_dpll_mode = mode;
    env = std::make_unique<qrx::opt::OptEnvironment>(&config);
    tm = env->get_term_manager();
    x = tm->make_constant(
        env->declare_function("x", integer ? tm->get_int_type() : tm->get_real_type()));
    OptSearch* o = minimise ? env->make_minimize(x, "", false) : env->make_maximize(x, "", false);
    s = dynamic_cast<LaOptSearch*>(o);
    s->search_start();
  }
  ~Search() { env->destroy_optsearch(s); }
  // A satisfiable step of the given kind whose model has x = value and
  // whose candidate is c.
  void sat(int kind, const QNumber& value, const DNumber& c) {
    env->push_backtrack_point();
    env->assert_formula(tm->make_equal(x, tm->make_number(value)));
    EXPECT_EQ(env->check(), 1);
    s->search_step_start(kind);
    s->candidate_optimum_store(c);
    s->search_step_sat(false);
    env->pop_backtrack_point();
  }
  void unsat_pivot() {
    s->search_step_start(OptSearch::BINARY);
    s->search_step_unsat_pivot();
  }
};

DNumber num(long n, int delta = 0) {
  return DNumber(QNumber(n), delta);
}

TEST(LaOptSearch, PivotsOfTheBinarySteps) {
  {
    // Integer, minimised: the first pivot is 0 between -oo and 5; refuted,
    // the interval [0, 5] gives h = 2.5, rounded up to 3.
    Search t(true, true, 10);
    t.sat(OptSearch::LINEAR, QNumber(5), num(5));
    ASSERT_EQ(t.s->search_propose_next_step(), OptSearch::BINARY);
    EXPECT_EQ(t.s->get_pivot(), num(0));
    t.unsat_pivot();
    EXPECT_EQ(t.s->get_lower_bound(), num(0));
    ASSERT_EQ(t.s->search_propose_next_step(), OptSearch::BINARY);
    EXPECT_EQ(t.s->get_pivot(), num(3));
  }
  // Maximised with only a lower bound: 0 gives 1, 4 gives 40, -4 gives 0.
  for (const auto& [lower, pivot] : {std::pair{0L, 1L}, {4L, 40L}, {-4L, 0L}}) {
    Search t(true, false, 10);
    t.sat(OptSearch::LINEAR, QNumber(lower), num(lower));
    ASSERT_EQ(t.s->search_propose_next_step(), OptSearch::BINARY) << lower;
    EXPECT_EQ(t.s->get_pivot(), num(pivot)) << lower;
  }
  {
    // A pivot on a bound is refused: [0, 1] rounds 0.5 up to 1.
    Search t(true, true, 10);
    t.sat(OptSearch::LINEAR, QNumber(1), num(1));
    t.s->search_propose_next_step();
    t.unsat_pivot();
    EXPECT_EQ(t.s->search_propose_next_step(), OptSearch::LINEAR);
  }
  {
    // Default limit 1: one refuted pivot makes the next step linear.
    Search t(true, true);
    t.sat(OptSearch::LINEAR, QNumber(5), num(5));
    ASSERT_EQ(t.s->search_propose_next_step(), OptSearch::BINARY);
    t.unsat_pivot();
    EXPECT_EQ(t.s->search_propose_next_step(), OptSearch::LINEAR);
  }
  {
    // Linear mode never takes a binary step.
    Search t(true, true, 10, 0);
    t.sat(OptSearch::LINEAR, QNumber(5), num(5));
    EXPECT_EQ(t.s->search_propose_next_step(), OptSearch::LINEAR);
  }
}

TEST(LaOptSearch, ToleranceOfAStrictCandidate) {
  const QNumber million(1000000);
  const QNumber ten_million(10000000);
  {
    // Unbounded interval: tolerance 10^-6 above 3 + delta.
    Search t(false, true);
    t.sat(OptSearch::LINEAR, QNumber(31) / QNumber(10), num(3, 1));
    EXPECT_EQ(t.s->get_upper_bound(), DNumber::plus_inf);
    t.sat(OptSearch::LINEAR, QNumber(3) + QNumber(5) / ten_million, num(3, 1));
    EXPECT_EQ(t.s->get_upper_bound(), num(3, 1));
  }
  for (const auto& [tenths_of_millionth, good] : {std::pair{4L, true}, {6L, false}}) {
    // Upper bound 3.5: the distance 0.5 scales the tolerance to 0.5 * 10^-6.
    Search t(false, true);
    t.sat(OptSearch::LINEAR, QNumber(7) / QNumber(2), DNumber(QNumber(7) / QNumber(2), 0));
    const QNumber v = QNumber(3) + QNumber(tenths_of_millionth) / ten_million;
    t.sat(OptSearch::LINEAR, v, num(3, 1));
    EXPECT_EQ(t.s->get_upper_bound() == num(3, 1), good) << tenths_of_millionth;
  }
  for (const auto& [tenths_of_millionth, good] : {std::pair{4L, true}, {6L, false}}) {
    // Maximised with lower bound 2.5: at least 3 - 0.5 * 10^-6.
    Search t(false, false);
    t.sat(OptSearch::LINEAR, QNumber(5) / QNumber(2), DNumber(QNumber(5) / QNumber(2), 0));
    const QNumber v = QNumber(3) - QNumber(tenths_of_millionth) / ten_million;
    t.sat(OptSearch::LINEAR, v, num(3, -1));
    EXPECT_EQ(t.s->get_lower_bound() == num(3, -1), good) << tenths_of_millionth;
  }
  {
    // Minus infinity is witnessed only by a model at -10^9 or below.
    Search t(false, true);
    t.sat(OptSearch::LINEAR, -QNumber(1000) * million + QNumber(1), DNumber::minus_inf);
    EXPECT_EQ(t.s->get_upper_bound(), DNumber::plus_inf);
    t.sat(OptSearch::LINEAR, -QNumber(1000) * million, DNumber::minus_inf);
    EXPECT_EQ(t.s->get_upper_bound(), DNumber::minus_inf);
  }
}

} // namespace
} // namespace qrx_test
