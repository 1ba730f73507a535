#include "qrx/opt/DpllOptimizer.h"

#include "qrx/bv/EngineFacade.h"
#include "qrx/bv/eager/EagerBVSolverInterface.h"
#include "qrx/dpll/DpllPreprocessor.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/fp/FpBvEagerSolver.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/laz/LaSolverInterface.h"
#include "qrx/opt/BvOptSearch.h"
#include "qrx/opt/FpOptSearch.h"
#include "qrx/opt/LaOptSearch.h"
#include "qrx/opt/ObvEngines.h"
#include "qrx/opt/OptEnvironment.h"
#include "qrx/opt/OptSearch.h"
#include "qrx/tmanager/TheoryManager.h"

#include <algorithm>

namespace qrx::opt {

namespace {

// The linear-arithmetic solver of the environment, or null.
LaSolverInterface* la_solver(OptEnvironment* env) {
  TheoryManager* tm = env->get_theory_manager();
  if (tm == nullptr || tm->num_solvers() <= TheoryManager::LA) return nullptr;
  return dynamic_cast<LaSolverInterface*>(tm->solver(TheoryManager::LA));
}

} // namespace

void DpllOptimizer::model_found(DpllSolver&) {
  lp_known_ = false;
  if (lp_search_ == nullptr) return;
  LaSolverInterface* la = la_solver(env_);
  if (la == nullptr) return;
  const Objective* o = lp_search_->get_objective();
  lp_known_ = la->optimize_term(o->cost, o->goal == Objective::MAXIMIZE, &lp_best_, &lp_current_);
}

bool DpllOptimizer::lp_target(LaOptSearch* s, const std::vector<dpll::Lit>& assumptions,
                              la::DNumber* target) {
  if (!lp_known_) return false;
  const Objective* o = s->get_objective();
  const bool maximize = o->goal == Objective::MAXIMIZE;
  const la::DNumber best = lp_best_, current = lp_current_;
  lp_search_ = nullptr;
  *target = best;
  TermManager* tm = env_->get_term_manager();
  std::vector<dpll::Lit> forced = assumptions;
  auto force = [&](const Term_* t) {
    const int lit = s->term_to_lit(t);
    if (lit < 0) return false;
    forced.resize(assumptions.size());
    forced.push_back(lit);
    if (env_->engine_solve(forced)) return true;
    // The simplex's bounds need not hold every constraint of the formula
    // (atoms of satisfied clauses stay out of it, disequalities are kept
    // apart), so its point may be out of reach; the search goes on from a
    // model of the step.
    if (!env_->engine_solve(assumptions))
      throw Exception("optimizer: a satisfiable step lost its model");
    return false;
  };
  // Unbounded: a model beyond the magnitude that stands for infinity
  // witnesses it.
  if (best.is_infinite()) {
    const QNumber& big = s->get_big_value();
    return force(s->make_not_worse_than(tm->make_number(maximize ? big : -big)));
  }
  // Integer objectives step through integers; the rational optimum only
  // tells them apart from unbounded ones.
  if (TermManager::type_of(o->term) == tm->get_int_type()) return false;
  if (best == current) return true;
  // Move to the best point of the current bounds: a model with the cost at
  // least (at most) the optimum, or within the tolerance of a strict one.
  QNumber r = best.rational();
  if (best.delta().sign() != 0) {
    const QNumber e = maximize ? s->get_scaled_model_eps(s->get_lower_bound(), best).rational()
                               : s->get_scaled_model_eps(best, s->get_upper_bound()).rational();
    r = maximize ? r - e : r + e;
  }
  return force(s->make_not_worse_than(tm->make_number(r)));
}

void DpllOptimizer::record_model(OptSearch* s, const std::vector<OptSearch*>& searches,
                                 const la::DNumber* target) {
  ModelStore* m = env_->build_model_store(true);
  ScopeExit release([m] { ModelStore::release(m); });
  if (s != nullptr && s->search_should_continue())
    if (const Term_* v = m->get_value(s->get_objective()->cost)) {
      s->candidate_optimum_store(v);
      if (target != nullptr) {
        QNumber mv(0);
        env_->get_term_manager()->is_number(v->get_symbol(), &mv);
        const bool maximize = s->get_objective()->goal == Objective::MAXIMIZE;
        // The simplex's value stands when the model agrees with it: an
        // unbounded objective, the exact optimum, or a strict optimum the
        // model approaches from its side.
        bool use = target->is_infinite();
        if (!use) {
          const int d = target->delta().sign();
          const QNumber& r = target->rational();
          use = d == 0 ? mv == r : (maximize ? mv < r : r < mv);
        }
        if (use) static_cast<LaOptSearch*>(s)->candidate_optimum_store(*target);
      }
      s->search_step_sat(false);
    }
  OptSearch* self = s != nullptr ? s : searches.front();
  self->distribute_modelstore_values(searches.data(), searches.data() + searches.size(), false,
                                     s != nullptr);
}

bool DpllOptimizer::bits_ordered(const OptSearch* s) const {
  return std::find(bits_ordered_.begin(), bits_ordered_.end(), s) != bits_ordered_.end();
}

bool DpllOptimizer::prefer_bits(DpllSolver& solver, OptSearch* s) {
  TheoryManager* tm = env_->get_theory_manager();
  const auto& theory = env_->get_config().theory;
  std::vector<bv::BvLit> bits;
  std::vector<bool> ideal;
  bool phases = false;
  bool branching = false;
  if (auto* b = dynamic_cast<BvOptSearch*>(s)) {
    phases = theory.bv.opt_bit_phases;
    branching = theory.bv.opt_bit_branching;
    if ((!phases && !branching) || tm == nullptr || tm->num_solvers() <= TheoryManager::BV)
      return false;
    // Only the eager engine's bits are variables of this engine.
    auto* facade = dynamic_cast<EngineFacade*>(tm->solver(TheoryManager::BV));
    auto* eager = facade != nullptr
                      ? dynamic_cast<bv::eager::EagerBVSolverInterface*>(facade->engine())
                      : nullptr;
    const auto* o = static_cast<const BvObjective*>(b->get_objective());
    if (eager == nullptr || !eager->clausifier()->has_bits(o->cost)) return false;
    eager->clausifier()->make_bits(o->cost, bits, eager->sink());
    if (bits.size() != o->width) return false;
    ideal = ideal_bits(*o);
  } else if (dynamic_cast<FpOptSearch*>(s) != nullptr) {
    phases = theory.fp.opt_bit_phases;
    branching = theory.fp.opt_bit_branching;
    if ((!phases && !branching) || tm == nullptr || tm->num_solvers() <= TheoryManager::FP)
      return false;
    // Only the bit-blasting engine has bits for the objective's pattern.
    auto* facade = dynamic_cast<EngineFacade*>(tm->solver(TheoryManager::FP));
    auto* eager =
        facade != nullptr ? dynamic_cast<fp::FpBvEagerSolver*>(facade->engine()) : nullptr;
    const auto* o = static_cast<const FpObjective*>(s->get_objective());
    if (eager == nullptr) return false;
    eager->fp_bv_comb_get_bits(o->cost, bits);
    if (bits.empty()) return false;
    ideal = pattern_bits(o->ideal, static_cast<unsigned>(bits.size()));
  } else {
    return false;
  }
  bool complete = true;
  std::vector<int> seen;
  for (std::size_t i = bits.size(); i-- > 0;) {
    const bv::BvLit l = bits[i];
    if (l == 1 || l == -1) continue;
    if (l == 0) {
      complete = false;
      continue;
    }
    const int lit = bv::bvlit_to_dpll(l);
    const int v = lit >> 1;
    // A variable shared by several bits keeps the phase of its most
    // significant one.
    if (std::find(seen.begin(), seen.end(), v) != seen.end()) continue;
    seen.push_back(v);
    const bool value = ideal[i] != ((lit & 1) != 0);
    if (phases) solver.set_polarity(v, value ? l_True : l_False);
    if (branching) {
      solver.add_preferred_for_branching(v);
      // Kept out of variable elimination, and brought back when already
      // eliminated, so that the search decides it.
      if (DpllPreprocessor* pp = solver.preprocessor()) pp->request_restore(v);
    }
  }
  return complete && phases && branching;
}

bool DpllOptimizer::optimize(DpllSolver& solver, const std::vector<OptSearch*>& searches,
                             const std::vector<dpll::Lit>& assumptions) {
  for (OptSearch* s : searches)
    if (s->search_should_start() && s->theory_solver_enabled()) s->search_start();
  bits_ordered_.clear();
  for (OptSearch* s : searches)
    if (s->search_should_continue() && prefer_bits(solver, s)) bits_ordered_.push_back(s);
  if (!env_->engine_solve(assumptions)) {
    for (OptSearch* s : searches)
      if (s->search_should_continue()) s->search_step_unsat();
    return false;
  }
  record_model(nullptr, searches, nullptr);
  std::vector<dpll::Lit> with_step = assumptions;
  for (OptSearch* s : searches) {
    for (std::uint64_t steps = 0; s->search_should_continue(); ++steps) {
      if (steps == kStepLimit) break;
      const int kind = s->search_propose_next_step();
      s->search_step_start(kind);
      const int lit = kind == OptSearch::BINARY ? s->search_get_binary_step_lit(false)
                                                : s->search_get_linear_step_lit(false);
      const Term_* term = kind == OptSearch::BINARY ? s->search_get_binary_step_term(false)
                                                    : s->search_get_linear_step_term(false);
      bool sat;
      if (lit == -2) {
        // A step that folded to a constant: false admits nothing better,
        // true gives no step to take.
        if (term != env_->get_term_manager()->get_false_term()) break;
        sat = false;
      } else {
        with_step.resize(assumptions.size());
        with_step.push_back(lit);
        lp_search_ = dynamic_cast<LaOptSearch*>(s);
        lp_known_ = false;
        sat = env_->engine_solve(with_step);
        lp_search_ = nullptr;
      }
      if (sat) {
        la::DNumber target;
        auto* ls = dynamic_cast<LaOptSearch*>(s);
        const bool has_target = ls != nullptr && lp_target(ls, with_step, &target);
        record_model(s, searches, has_target ? &target : nullptr);
      } else if (kind == OptSearch::BINARY) {
        s->search_step_unsat_pivot();
      } else {
        s->search_step_unsat();
      }
    }
  }
  return true;
}

} // namespace qrx::opt
