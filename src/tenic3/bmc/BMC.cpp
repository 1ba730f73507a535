/*
 * Looks for a counterexample to one property by unrolling the model into a SAT solver and asking,
 * depth by depth, whether the negated property can be reached. The drivers call do_prove_step with
 * bounds rising from 0; it asserts the initial states once, solves under assumptions and then
 * appends the next step. For liveness the assumptions describe a closed lasso, whose encoding
 * grows by one step per bound. When the solver finds a path, extract_cex must read it before the
 * solver changes again. The solver and unroller belong together and are replaced as a pair.
 */
#include "tenic3/bmc/BMC.h"

#include <algorithm>
#include <ostream>
#include <unordered_set>

#include "tenic3/aig/AigManager.h"
#include "tenic3/model/Model.h"
#include "tenic3/unroll/BmcCnfUnroll.h"
#include "tenic3/utils/Utils.h"

namespace tenic3 {

BMC::BMC(const Options& options, Model* model, uint64_t prop_index)
    : min_depth(options.bmc_mindepth), max_depth(options.maxdepth), options_(options),
      model_(model), prop_index_(prop_index), factory_(nullptr), status_(Verdict::UNDECIDED),
      bound_callback_(nullptr), cex_loop_(-2), verbosity_(options.verbosity), started_(0),
      fair_seen_(0), bound_(0), prove_time_(0), clausify_time_(0), preprocess_time_(0) {
  factory_ = options_.sat_factory();
  if (!factory_) throw Prover::error("unknown solver `" + options_.sat_solver + "'");
  reset_search();
}

BMC::~BMC() {
  // The unroller was given the solver's raw pointer, so it goes first. The destructor is defined
  // here because the header only forward-declares BmcCnfUnroll, and unique_ptr needs the whole
  // type to delete it.
  unroller_.reset();
  solver_.reset();
}

// A new solver and unroller, with the lasso encoding forgotten.
void BMC::reset_search() {
  unroller_.reset();
  solver_.reset(factory_->new_satsolver(false));
  if (!solver_) throw Prover::error("solver " + options_.sat_solver + " made no solver");
  unroller_ = std::make_unique<BmcCnfUnroll>(model_, solver_.get(), options_.bmc_incr_unroll,
                                             options_.cnf_algo);
  loop_state_.clear();
  loop_start_.clear();
  started_ = fair_seen_ = 0;
  init_sent_ = false;
}

Verdict BMC::prove() {
  const Property& p = model_->properties().at(prop_index_);
  unsigned long target = AigManager::aig_not(model_->prop_formula(static_cast<int>(prop_index_)));
  bool live = p.kind == Property::LIVENESS;
  // The option is both switch and pass size: below 1 one solver serves all bounds, otherwise each
  // pass adds that many bounds.
  if (options_.bmc_non_incremental < 1)
    do_prove(target, live);
  else
    do_prove_noninc(target, live, options_.bmc_non_incremental);
  return status_;
}

Verdict BMC::do_prove(unsigned long target, bool live) {
  ScopedTimer timer(&prove_time_);
  bound_ = 0;
  while (status_ == Verdict::UNDECIDED) {
    if (bound_ >= min_depth && verbosity_ > 0)
      options_.logger().out() << "checking bound " << bound_ << std::endl;
    if (do_prove_step(target, bound_, live) == Verdict::VIOLATED) extract_cex(bound_, live);
    ++bound_;
    // The limit is inclusive: with max_depth 2, bounds 0, 1 and 2 are tried and the loop ends with
    // bound_ at 3.
    if (max_depth > 0 && bound_ > max_depth) break;
  }
  return status_;
}

Verdict BMC::do_prove_noninc(unsigned long target, bool live, int n) {
  ScopedTimer timer(&prove_time_);
  bound_ = 0;
  status_ = Verdict::UNDECIDED;
  while (status_ == Verdict::UNDECIDED) {
    // The first bound this pass targets. With n = 5 the passes target 0 to 5, then 5 to 10, so the
    // shared bound is asked again; targets[j] always belongs to bound c + j.
    const int c = bound_;
    bound_ = c + n;
    if (verbosity_ > 0) options_.logger().out() << "checking until bound " << bound_ << std::endl;
    reset_search();
    std::vector<SatLit> targets;
    for (int i = 0; i <= bound_; ++i) {
      // Unrolls without solving, but leaves the assumptions of bound i in assumptions_ for the
      // code below.
      do_prove_step(target, i, live, false);
      if (i < c) {
        if (!live) solver_->add_clause({-assumptions_[0]});
      } else if (!live) {
        targets.push_back(assumptions_[0]);
      } else {
        // A fresh variable stands for both lasso conditions of this bound. Implication in one
        // direction is enough: v occurs only positively in the clause over the targets, so a true
        // v forces both.
        SatLit v = solver_->new_var();
        solver_->add_clause({-v, assumptions_[0]});
        solver_->add_clause({-v, assumptions_[1]});
        targets.push_back(v);
      }
    }
    solver_->add_clause(targets);
    if (solver_->solve({})) {
      status_ = Verdict::VIOLATED;
      for (size_t j = 0; j < targets.size(); ++j)
        if (solver_->get_model_value(targets[j]) == SAT_TRUE) {
          extract_cex(c + static_cast<int>(j), live);
          break;
        }
    }
    if (max_depth > 0 && bound_ > max_depth) break;
  }
  return status_;
}

Verdict BMC::do_prove_step(unsigned long target, int k, bool live, bool check) {
  // A decided search does no more work; a caller that wants to go on must first set status_ back
  // to UNDECIDED.
  if (status_ != Verdict::UNDECIDED) return status_;
  {
    ScopedTimer timer(&clausify_time_);
    // Bound 0 may be checked again after a counterexample was blocked: the
    // initial states go in once per search.
    if (k == 0 && !init_sent_) {
      init_sent_ = true;
      solver_->add_clause({unroller_->get_init()});
      // Creates the first loop_start_ entry and fair_seen_, which the liveness assumptions read
      // just below. A search therefore has to begin at k = 0.
      if (live) init_liveness();
    }
    assumptions_.clear();
    if (!live)
      assumptions_.push_back(unroller_->get_target(target));
    else
      assumptions_ = {loop_start_.back(), fair_seen_};
  }
  if (check) {
    // A hit returns before the transition is added, so the solver still holds the path and the
    // same k can be solved again after more clauses. It also means the last state needs no
    // successor.
    if (solver_->solve(assumptions_)) {
      status_ = Verdict::VIOLATED;
      return status_;
    }
    if (bound_callback_) bound_callback_->on_bound(static_cast<unsigned>(k));
    // The target is now known to be unreachable at this step, so stating it as a fact spares later
    // bounds the work.
    if (!live) solver_->add_clause({-assumptions_[0]});
  }
  if (SatLit t = unroller_->get_trans()) solver_->add_clause({t});
  if (!live)
    unroller_->next();
  else
    step_liveness(target, k);
  if (check && options_.sat_preproc && options_.bmc_incr_unroll) {
    ScopedTimer timer(&preprocess_time_);
    solver_->preprocess();
  }
  status_ = Verdict::UNDECIDED;
  return status_;
}

Verdict BMC::prove_step() {
  if (status_ != Verdict::UNDECIDED) return status_;
  const Property& p = model_->properties().at(prop_index_);
  unsigned long target = AigManager::aig_not(p.formula);
  bool live = p.kind == Property::LIVENESS;
  // The counter moves on before the step runs, so bound_ - 1 below is the bound just checked.
  int k = bound_++;
  const Verdict r = do_prove_step(target, k, live);
  if (r == Verdict::VIOLATED) extract_cex(bound_ - 1, live);
  return r;
}

// loop_state_ holds a guessed copy of the latches at the loop's start, and l0 says that step 0 is
// that start. Both running flags begin as the constant false. The variables are frozen because
// later steps add clauses over them, and preprocessing must not eliminate them.
void BMC::init_liveness() {
  const std::vector<unsigned long>& latches = unroller_->latches();
  for (size_t j = 0; j < latches.size(); ++j)
    loop_state_.push_back(solver_->new_var());
  for (SatLit s : loop_state_)
    solver_->set_frozen(s, true);
  SatLit l0 = solver_->new_var();
  solver_->set_frozen(l0, true);
  loop_start_.push_back(l0);
  SatLit f = unroller_->get_target(model_->aig_mgr->aig_false());
  solver_->set_frozen(std::abs(f), true);
  started_ = fair_seen_ = f;
  for (size_t j = 0; j < latches.size(); ++j) {
    SatLit h = unroller_->lit(latches[j], 0, true);
    solver_->set_frozen(std::abs(h), true);
    solver_->add_clause({-l0, -h, loop_state_[j]});
    solver_->add_clause({-l0, h, -loop_state_[j]});
  }
}

// The target is read at step k, before next(), and the latches at k + 1, after it. c ties step k +
// 1 to the guessed loop state, d records that the loop has started, f that the target was seen
// after its start. Example: with the loop starting at 0 and the target true at step 1, started_
// holds after k = 0 and fair_seen_ after k = 1, so bound 2 is the first that can close the lasso.
void BMC::step_liveness(unsigned long target, int k) {
  ScopedTimer timer(&clausify_time_);
  SatLit b = unroller_->get_target(target);
  unroller_->next();
  SatLit c = solver_->new_var(), d = solver_->new_var(), f = solver_->new_var();
  for (SatLit x : {c, d, f})
    solver_->set_frozen(x, true);
  const std::vector<unsigned long>& latches = unroller_->latches();
  for (size_t j = 0; j < latches.size(); ++j) {
    SatLit h = unroller_->lit(latches[j], k + 1, true);
    solver_->set_frozen(std::abs(h), true);
    solver_->add_clause({-c, -h, loop_state_[j]});
    solver_->add_clause({-c, h, -loop_state_[j]});
  }
  const SatLit s = started_, l = loop_start_.back(), g = fair_seen_;
  // d <-> s \/ l
  solver_->add_clause({-s, d});
  solver_->add_clause({-l, d});
  solver_->add_clause({-d, s, l});
  // f <-> g \/ (s /\ b)
  solver_->add_clause({-f, g, s});
  solver_->add_clause({-f, g, b});
  solver_->add_clause({f, -g});
  solver_->add_clause({f, -s, -b});
  loop_start_.push_back(c);
  started_ = d;
  fair_seen_ = f;
}

void BMC::extract_cex(int k, bool live) {
  cex_loop_ = live ? -2 : -1;
  if (live ? k <= 0 : k < 0) return;
  // The last step of a lasso repeats the loop's first state and is left out: with k = 3 and a loop
  // start at 1, steps 0 to 2 are stored and step 2 returns to 1.
  const int last = live ? k - 1 : k;
  for (int i = 0; i <= last; ++i) {
    if (live && cex_loop_ == -2 && solver_->get_model_value(loop_start_[i]) == SAT_TRUE)
      cex_loop_ = i;
    trace_.push_back(
        read_trace_step(*unroller_, *solver_, unroller_->latches(), model_->inputs(), i));
  }
}

bool BMC::set_search_bound_callback(const SearchBoundCallback* cb) {
  // Only the pointer is kept, so the callback must outlive its use here; null turns the reports
  // off.
  bound_callback_ = cb;
  return true;
}

int BMC::get_counterexample_trace(Trace* out) {
  return get_counterexample_trace(out, nullptr);
}

int BMC::get_counterexample_trace(Trace* out, const std::vector<unsigned long>* hide) {
  if (trace_.empty()) return -2;
  *out = trace_;
  if (hide && !hide->empty()) {
    std::unordered_set<unsigned long> drop;
    for (unsigned long h : *hide)
      drop.insert(AigManager::aig_positive(h));
    // A step that loses all its literals stays as an empty one, so step numbers still match the
    // returned loop index.
    for (auto& step : *out)
      step.erase(std::remove_if(step.begin(), step.end(),
                                [&drop](unsigned long x) {
                                  return drop.count(AigManager::aig_positive(x)) != 0;
                                }),
                 step.end());
  }
  return cex_loop_;
}

bool BMC::get_final_invariant(Clauses*) {
  return false;
}

Stats BMC::get_stats() {
  Stats stats;
  // In do_prove and prove_step the counter has already moved on: a counterexample at bound 3 is
  // reported as 4.
  add_stat(stats, "reached_depth", bound_);
  add_stat(stats, "clausify_time", clausify_time_);
  if (options_.sat_preproc && options_.bmc_incr_unroll)
    add_stat(stats, "preprocess_time", preprocess_time_);
  add_stat(stats, "prove_time", prove_time_);
  add_stat(stats, "memory_used_mb", get_mem_used_bytes() >> 20);
  return stats;
}

} // namespace tenic3
