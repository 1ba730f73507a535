// Every environment owns the services of its run: two environments made in
// one process and driven in interleaved order (checks of the differential
// fixtures' random formulas under backtrack points, optimisation with
// generated cost constants, soft formulas, interpolation, statistics) give
// the same answers, models, interpolants, statistics texts and generated
// names as each driven alone; and the names one environment generates do
// not depend on what another one generated before it.
#include "qrx/env/Environment.h"
#include "qrx/env/random_formulas.h"
#include "qrx/opt/OptEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qrx::Configuration;
using qrx::Term_;
using qrx::TermManager;
using qrx::opt::OptEnvironment;
using qrx_test::Logic;

// The generated names an environment may have declared so far.
const char* const kGeneratedPrefixes[] = {".cost", ".pb_w_", ".pb_b_"};

// One run: an optimising environment over a random-formula logic, and an
// interpolating environment over the same kind of atoms; every step
// appends what a user sees of it to the transcript.
class ServicesRun {
public:
  ServicesRun(Logic logic, std::uint64_t seed, bool toplevel_propagation)
      : logic_(logic), gen_(logic, seed) {
    config_.model_generation = true;
    config_.preprocessor.toplevel_propagation = toplevel_propagation;
    env_ = std::make_unique<OptEnvironment>(&config_);
    itp_config_.interpolation = true;
    itp_config_.proof_generation = true;
    itp_config_.preprocessor.toplevel_propagation = false;
    itp_config_.dpll.interpolation_mode = toplevel_propagation ? 0 : 1;
    itp_config_.theory.bv.eager = false;
    itp_config_.theory.bv.interpolation_mode = toplevel_propagation ? 0 : 1;
    itp_env_ = std::make_unique<qrx::Environment>(&itp_config_, false);
  }

  void step(int k) {
    out_ << "-- step " << k << "\n";
    switch (k % 4) {
    case 0:
      check_random_formula();
      break;
    case 1:
      optimise(k);
      break;
    case 2:
      soft_formula(k);
      break;
    default:
      interpolate(k);
      break;
    }
    TermManager& tm = *env_->get_term_manager();
    for (const char* prefix : kGeneratedPrefixes)
      for (int i = 0; i < 8; ++i) {
        const std::string name = prefix + std::to_string(i);
        if (tm.get_signature()->get_symbol(name.c_str()) != nullptr) out_ << name << " ";
      }
    out_ << "\n";
    // The statistics texts but the times.
    for (const auto& [name, value] : env_->get_stats())
      if (name.find("time") == std::string::npos) out_ << name << " " << value << "\n";
  }

  std::string transcript() const { return out_.str(); }

private:
  void check_random_formula() {
    TermManager& tm = *env_->get_term_manager();
    env_->push_backtrack_point();
    const qrx_test::RandomFormula f = gen_.next(tm);
    env_->assert_formula(f.term);
    const int r = env_->check();
    out_ << "check " << r << "\n";
    if (r == 1)
      for (const Term_* c : f.constants)
        out_ << env_->to_smt2_string(c) << " = " << env_->to_smt2_string(env_->get_model_value(c))
             << "\n";
    env_->pop_backtrack_point();
  }

  // The largest integer below a bound that grows with the step, through an
  // unnamed cost constant.
  void optimise(int k) {
    TermManager& tm = *env_->get_term_manager();
    const Term_* x = tm.make_constant(env_->declare_function("opt_x", tm.get_int_type()));
    env_->push_backtrack_point();
    env_->assert_formula(tm.make_leq(x, tm.make_number(k + 3)));
    qrx::opt::OptSearch* s = env_->make_maximize(tm.make_plus(x, tm.make_number(-1)), "", false);
    env_->assert_optsearch(s);
    out_ << "optimise " << env_->check() << "\n";
    env_->get_objectives(out_);
    env_->destroy_optsearch(s);
    env_->pop_backtrack_point();
  }

  void soft_formula(int k) {
    TermManager& tm = *env_->get_term_manager();
    const Term_* p =
        tm.make_constant(env_->declare_function("soft_p" + std::to_string(k), tm.get_bool_type()));
    const Term_* q = tm.make_constant(env_->declare_function("soft_q", tm.get_bool_type()));
    env_->push_backtrack_point();
    env_->assert_formula(tm.make_or(p, q));
    env_->assert_soft_formula(tm.make_not(p), tm.make_number(2), "w");
    env_->assert_soft_formula(tm.make_not(q), tm.make_number(1), "w");
    const int r = env_->check();
    out_ << "soft " << r;
    if (r == 1) out_ << " p=" << env_->to_smt2_string(env_->get_model_value(p));
    out_ << "\n";
    env_->pop_backtrack_point();
  }

  // a < b, b < c against c < a: an interpolant over a and c.
  void interpolate(int k) {
    qrx::Environment& e = *itp_env_;
    TermManager& tm = *e.get_term_manager();
    const bool bv = logic_ == Logic::QF_BV;
    const qrx::Type* type = bv ? tm.get_bv_type(8) : tm.get_real_type();
    auto var = [&](const std::string& name) {
      return tm.make_constant(e.declare_function(name + std::to_string(k), type));
    };
    auto less = [&](const Term_* x, const Term_* y) {
      return bv ? tm.make_bv_ult(x, y) : tm.make_not(tm.make_leq(y, x));
    };
    const Term_ *a = var("a"), *b = var("b"), *c = var("c");
    e.push_backtrack_point();
    const int ga = e.new_interpolation_group();
    const int gb = e.new_interpolation_group();
    e.set_interpolation_group(ga);
    e.assert_formula(tm.make_and(less(a, b), less(b, c)));
    e.set_interpolation_group(gb);
    e.assert_formula(less(c, a));
    const int r = e.check();
    out_ << "interpolate " << r;
    if (r == 0) out_ << " " << e.to_smt2_string(e.get_interpolant({ga}));
    out_ << "\n";
    e.pop_backtrack_point();
  }

  Logic logic_;
  qrx_test::FormulaGenerator gen_;
  Configuration config_, itp_config_; // of the optimising and the interpolating environment
  std::unique_ptr<OptEnvironment> env_;
  std::unique_ptr<qrx::Environment> itp_env_;
  std::ostringstream out_; // the transcript
};

constexpr int kSteps = 12;

std::string alone(Logic logic, std::uint64_t seed, bool toplevel) {
  ServicesRun r(logic, seed, toplevel);
  for (int k = 0; k < kSteps; ++k)
    r.step(k);
  return r.transcript();
}

// Interleaved runs see exactly what each run alone sees. The second run
// alone comes after the first in the process and still starts its names
// afresh.
TEST(EnvironmentServices, InterleavedEnvironmentsBehaveAsEachAlone) {
  const std::string a_alone = alone(Logic::QF_LIA, 7, true);
  const std::string b_alone = alone(Logic::QF_BV, 11, false);
  ServicesRun a(Logic::QF_LIA, 7, true), b(Logic::QF_BV, 11, false);
  // B runs ahead, every third round by two steps: no lock-step.
  int ka = 0, kb = 0;
  while (ka < kSteps || kb < kSteps) {
    if (kb < kSteps) b.step(kb++);
    if (kb < kSteps && kb % 3 == 0) b.step(kb++);
    if (ka < kSteps) a.step(ka++);
  }
  EXPECT_EQ(a.transcript(), a_alone);
  EXPECT_EQ(b.transcript(), b_alone);
  for (const std::string& t : {a_alone, b_alone})
    EXPECT_NE(t.find("-- step 2\nsoft 1 p=false\n.cost0 .pb_w_0 .pb_w_1 \n"), std::string::npos)
        << t;
}

// A fresh environment's first generated names are the first of the series
// whatever another environment generated before.
TEST(EnvironmentServices, FreshNamesDoNotDependOnAnotherEnvironment) {
  auto first_names = [](int earlier_objectives) {
    Configuration config;
    OptEnvironment busy(&config);
    TermManager& btm = *busy.get_term_manager();
    const Term_* y = btm.make_constant(busy.declare_function("y", btm.get_int_type()));
    busy.assert_formula(btm.make_leq(y, btm.make_number(5)));
    for (int i = 0; i < earlier_objectives; ++i) {
      qrx::opt::OptSearch* s = busy.make_maximize(btm.make_plus(y, btm.make_number(i)), "", false);
      busy.assert_optsearch(s);
      busy.check();
      busy.destroy_optsearch(s);
    }
    busy.assert_soft_formula(btm.make_leq(y, btm.make_number(1)), nullptr, "w");
    busy.check();
    OptEnvironment fresh(&config);
    TermManager& tm = *fresh.get_term_manager();
    const Term_* x = tm.make_constant(fresh.declare_function("x", tm.get_int_type()));
    qrx::opt::OptSearch* s = fresh.make_minimize(tm.make_plus(x, x), "", false);
    fresh.destroy_optsearch(s);
    fresh.assert_soft_formula(tm.make_leq(x, tm.make_number(1)), nullptr, "w");
    std::string names;
    for (const char* name : {".cost0", ".cost1", ".pb_w_0", ".pb_w_1"})
      if (tm.get_signature()->get_symbol(name) != nullptr) names += std::string(name) + " ";
    const qrx::NameCounters& n = fresh.get_services().names;
    return names + std::to_string(n.cost) + " " + std::to_string(n.pb_soft);
  };
  EXPECT_EQ(first_names(0), ".cost0 .pb_w_0 1 1");
  EXPECT_EQ(first_names(3), ".cost0 .pb_w_0 1 1");
}

} // namespace
