// The independent witness check: for an invariant three queries (initiation,
// consecution, the property), for a counterexample one query over the
// unrolled run with each step's values; each in a fresh solver environment
// of the default configuration. Also the engine's version text.
#include "qrx/ic3/witness/WitnessChecker.h"

#include "qrx/api/quorix.h"
#include "qrx/env/Environment.h"
#include "qrx/ic3/unroll/Unroller.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/os.h"
#include "qrx/laz/Solver.h"
#include "qrx/na/NaSolverInterface.h"

#include <string>

namespace qrx::ic3 {

namespace {

const Term_* literal_term(TermManager* tm, TheoryLit l) {
  return l.negated() ? tm->make_not(l.atom()) : l.atom();
}

} // namespace

WitnessChecker::WitnessChecker(ModelManager* model, IC3SolverFactory* factory)
    : model_(model), factory_(factory) {
  (void)factory_;
}

bool WitnessChecker::check(int index) {
  return judge(index) == CheckOutcome::PASSED;
}

CheckOutcome WitnessChecker::judge(int index, std::string* why) {
  const Property& p = model_->properties().at(index);
  if (p.get_witness() == nullptr) return CheckOutcome::FAILED;
  if (p.prop_status == Verdict::HOLDS) return judge_safe(index, *p.get_witness(), why);
  return judge_unsafe(index, *p.get_witness(), why);
}

CheckOutcome WitnessChecker::judge_safe(int index, const Witness& clauses, std::string* why) {
  TermManager* tm = model_->get_term_manager();
  const Configuration config;
  Unroller un(model_);
  const Term_* inv = clauses_term(*tm, clauses);
  const Term_* inv0 = un.at_time(inv, 0);
  const Term_* queries[] = {
      tm->make_and(un.at_time(model_->get_init(), 0), tm->make_not(inv0)),
      tm->make_and(tm->make_and(inv0, un.at_time(model_->get_trans(), 0)),
                   tm->make_not(un.at_time(inv, 1))),
      tm->make_and(inv0, tm->make_not(un.at_time(model_->properties().at(index).term, 0)))};
  CheckOutcome result = CheckOutcome::PASSED;
  for (const Term_* q : queries) {
    std::string reason;
    const CheckOutcome r = refutes(config, tm, q, nullptr, &reason);
    if (r == CheckOutcome::FAILED) return r;
    if (r == CheckOutcome::UNDECIDED && result == CheckOutcome::PASSED && why != nullptr)
      *why = reason;
    result = both(result, r);
  }
  return result;
}

CheckOutcome WitnessChecker::judge_unsafe(int index, const Witness& steps, std::string* why) {
  // Without a step there is no state for the property to fail in.
  if (steps.empty()) return CheckOutcome::FAILED;
  TermManager* tm = model_->get_term_manager();
  const Configuration config;
  Environment env(&config, tm, true);
  Unroller un(model_);
  const Property& p = model_->properties().at(index);
  const int n = static_cast<int>(steps.size());
  env.assert_formula(un.at_time(model_->get_init(), 0));
  for (int i = 1; i < n; ++i)
    env.assert_formula(un.at_time(model_->get_trans(), i - 1));
  if (p.prop_kind == Property::LIVENESS) {
    // A lasso: the last state is the state the loop starts at, and the
    // property fails in some state of the loop (eventually always p is
    // violated by a run that leaves p infinitely often). Variables that
    // may diverge, and the time of a timed model, are not compared.
    const int loop = p.loop_index;
    if (loop < 0 || loop >= n) return CheckOutcome::FAILED;
    const Term_* time = model_->get_kzeno_time_var();
    for (const Term_* v : model_->statevars()) {
      if (v == time || model_->get_diverging_var_predicates().count(v) != 0) continue;
      const Term_* a = un.at_time(v, loop);
      const Term_* b = un.at_time(v, n - 1);
      env.assert_formula(TermManager::type_of(v) == tm->get_bool_type() ? tm->make_iff(a, b)
                                                                        : tm->make_equal(a, b));
    }
    const Term_* fails = tm->get_false_term();
    for (int i = loop; i < n; ++i)
      fails = tm->make_or(fails, un.at_time(tm->make_not(p.term), i));
    env.assert_formula(fails);
  } else {
    env.assert_formula(un.at_time(tm->make_not(p.term), n - 1));
  }
  for (int i = 0; i < n; ++i) {
    const Term_* s = tm->get_true_term();
    for (TheoryLit l : steps[i])
      s = tm->make_and(s, literal_term(tm, l));
    env.assert_formula(un.at_time(s, i));
  }
  try {
    const int answer = env.check();
    if (answer == 1) return CheckOutcome::PASSED;
    if (answer == 0) return CheckOutcome::FAILED;
  } catch (const NaSolverInterface::undecided& e) {
    if (why != nullptr) *why = e.what();
  } catch (const laz::Solver::limit_reached& e) {
    if (why != nullptr) *why = e.what();
  }
  return CheckOutcome::UNDECIDED;
}

std::string get_version_id() {
  return qrx_get_version_id();
}

std::string get_version() {
  // The solver's banner gives the build date and time, GMP and the compiler:
  // "<name> version <revision> (<date> <time>, gmp <x.y.z>, <compiler>, 64-bit)".
  const std::string banner = program_version();
  const std::size_t open = banner.find(" (");
  const std::size_t gmp = banner.find(", gmp ");
  return "qrxic3 version " + get_version_id() + banner.substr(open, gmp - open) + ", Quorix " +
         qrx_get_version_id() + banner.substr(gmp);
}

} // namespace qrx::ic3
