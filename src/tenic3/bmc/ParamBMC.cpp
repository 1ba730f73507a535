// Parametric BMC: regions of counterexamples blocked at step 0, bound by
// bound (generic mode) or for all depths at once in cardinality layers.
#include "tenic3/bmc/ParamBMC.h"

#include "tenic3/cnf/CnfConv.h"
#include "tenic3/model/Cardinality.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/Params.h"
#include "tenic3/unroll/BmcCnfUnroll.h"
#include "tenic3/utils/Utils.h"

#include <algorithm>
#include <ostream>
#include <sstream>

namespace tenic3 {

ParamBMC::ParamBMC(const Options& options, Model* model, std::uint64_t prop_index, bool layering)
    : BMC(options, model, prop_index), layering_(layering) {
  // The smaller limit wins, and a maxdepth of 0 counts as none: with parambmc_maxdepth 20,
  // maxdepth 0 gives 20 and maxdepth 10 gives 10.
  if (max_depth <= 0 || options_.parambmc_maxdepth < max_depth)
    max_depth = options_.parambmc_maxdepth;
  if (!options_.paramic3_params_list.empty())
    params_ = read_parameters(model_, options_.paramic3_params_list, true);
  param_set_.insert(params_.begin(), params_.end());
  std::sort(params_.begin(), params_.end(), aig_lt);
}

Verdict ParamBMC::prove() {
  const Property& p = model_->properties().at(prop_index_);
  if (layering_ && p.kind == Property::SAFETY && max_depth >= 0 && options_.paramic3_monotonic &&
      options_.paramic3_monotonic_layering != 0) {
    do_prove_layering_invar();
    // Layering only collects regions and stores no trace, so the verdict stays open even when bad
    // regions were found.
    return Verdict::UNDECIDED;
  }
  return do_prove_generic();
}

std::vector<unsigned long> ParamBMC::negated_params() const {
  std::vector<unsigned long> negated;
  for (unsigned long x : params_)
    negated.push_back(AigManager::aig_not(x));
  return negated;
}

void ParamBMC::prefer_params() {
  // A preference only steers the solver's choices and excludes no solution. Leaning towards true
  // keeps few parameters false, which makes for small regions in monotonic mode.
  for (unsigned long x : params_)
    solver_->add_preferred(std::abs(unroller_->lit(x, 0, true)), SAT_TRUE);
}

void ParamBMC::monotonic_setup() {
  prefer_params();
  const int a = options_.paramic3_monotonic_atmost;
  if (a <= 0) return;
  // Counting over the negated parameters limits how many are false: a value of 2 allows at most
  // two. The labels tie the counting circuit to the parameters' literals at step 0, so they must
  // be set before clausify runs.
  const unsigned long c = make_atmost(model_, negated_params(), static_cast<unsigned>(a), false);
  CnfConv conv(model_->aig_mgr, solver_.get(), options_.cnf_algo, false, false);
  for (unsigned long x : params_)
    conv.set_label(x, unroller_->lit(x, 0, true));
  solver_->add_clause({conv.clausify(c)});
}

Verdict ParamBMC::do_prove_generic() {
  ScopedTimer timer(&prove_time_);
  const Property& p = model_->properties().at(prop_index_);
  const unsigned long bad = AigManager::aig_not(p.formula);
  const bool live = p.kind == Property::LIVENESS;
  // A reference, so the statistics see the current bound.
  int& k = bound_;
  k = 0;
  bool setup_pending = options_.paramic3_monotonic;
  bool print = true;
  int in_a_row = 0;
  for (;;) {
    if ((max_depth > 0 && k > max_depth) || status_ != Verdict::UNDECIDED) break;
    if (k >= min_depth && verbosity_ > 0 && print) {
      options_.logger().out() << "checking bound " << k << " [" << num_regions_ << "]" << std::endl;
      print = false;
    }
    if (do_prove_step(bad, k, live) != Verdict::VIOLATED) {
      ++k;
      print = true;
      if (setup_pending) {
        monotonic_setup();
        setup_pending = false;
      }
      continue;
    }
    // The first answer came before the monotonic setup, so it is discarded: the status is reopened
    // and the same bound is solved again before any region is read.
    if (setup_pending) {
      status_ = Verdict::UNDECIDED;
      monotonic_setup();
      setup_pending = false;
      continue;
    }
    // After a blocked region k stays put and the bound is solved again, until no counterexample is
    // left there. A false answer means an empty region or a stop from the callback, and the
    // current path becomes the counterexample.
    if (block_param_region()) {
      if (++in_a_row == 100) {
        in_a_row = 0;
        print = true;
      }
      continue;
    }
    extract_cex(k, live);
    break;
  }
  return status_;
}

Verdict ParamBMC::do_prove_layering_invar() {
  ScopedTimer timer(&prove_time_);
  const unsigned long bad = AigManager::aig_not(model_->properties().at(prop_index_).formula);
  solver_->add_clause({unroller_->get_init()});
  std::vector<SatLit> any_bad;
  for (int i = 0; i <= max_depth; ++i) {
    any_bad.push_back(unroller_->get_target(bad));
    if (SatLit t = unroller_->get_trans()) solver_->add_clause({t});
    unroller_->next();
  }
  // One clause over all depths lets each solve below look for a bad state anywhere from step 0 to
  // max_depth.
  solver_->add_clause(any_bad);
  prefer_params();
  CnfConv conv(model_->aig_mgr, solver_.get(), options_.cnf_algo, false, false);
  for (unsigned long x : params_)
    conv.set_label(x, unroller_->lit(x, 0, true));
  assumptions_.assign(1, 0);
  const int a = options_.paramic3_monotonic_atmost;
  const unsigned layers = a > 0 ? static_cast<unsigned>(a) : static_cast<unsigned>(params_.size());
  const std::vector<unsigned long> negated = negated_params();
  for (unsigned i = 1; i <= layers; ++i) {
    // The layer's bound is an assumption, so the next, looser one can replace it. The blocking
    // clauses do stay: once a set of false parameters is blocked, no later layer reports a
    // superset of it. With 3 parameters and no at-most option the layers are 1, 2 and 3.
    assumptions_[0] = conv.clausify(make_atmost(model_, negated, i, false));
    while (solver_->solve(assumptions_))
      if (!block_param_region()) return Verdict::UNDECIDED;
  }
  return Verdict::UNDECIDED;
}

// Reads the parameter values of the current solution and forbids them. With p and r false and q
// true, monotonic mode takes the region "p false, r false", shows it to the callback and adds the
// clause "p or r"; otherwise q joins the region too. A parameter without a literal at step 0 is
// left out, so the region covers both its values.
bool ParamBMC::block_param_region() {
  regions_.emplace_back();
  std::vector<unsigned long>& region = regions_.back();
  for (unsigned long x : params_) {
    const SatLit l = unroller_->lit(x, 0, false);
    const SatValue v = l == 0 ? SAT_UNDEF : solver_->get_model_value(l);
    if (v == SAT_FALSE) region.push_back(AigManager::aig_not(x));
    if (v == SAT_TRUE && !options_.paramic3_monotonic) region.push_back(x);
  }
  if (verbosity_ > 1) options_.logger().out() << "R: " << aiglist2str(region) << std::endl;
  if (region_callback_ && !region_callback_->on_region(region)) return false;
  if (region.empty()) return false;
  std::vector<SatLit> clause;
  for (unsigned long& l : region) {
    // A blocked region is negated in place, so what stays in regions_ is the clause that excludes
    // it. The callback has already seen the region itself.
    l = AigManager::aig_not(l);
    clause.push_back(AigManager::aig_is_negated(l)
                         ? -unroller_->lit(AigManager::aig_positive(l), 0, true)
                         : unroller_->lit(l, 0, true));
  }
  // Without this do_prove_step would return the old verdict at once instead of solving again.
  status_ = Verdict::UNDECIDED;
  ++num_regions_;
  ++cardinalities_[static_cast<std::uint32_t>(region.size())];
  solver_->add_clause(clause);
  return true;
}

// Hands out clauses over the parameters in the order they were found, and answers true even when
// no region was blocked.
bool ParamBMC::get_final_invariant(Clauses* out) {
  *out = regions_;
  return true;
}

Stats ParamBMC::get_stats() {
  Stats s = BMC::get_stats();
  add_stat(s, "num_bad_regions", static_cast<unsigned long>(num_regions_));
  // Written as size:count pairs: two regions of one literal and one of three give "1:2" and "3:1",
  // separated by a space.
  std::ostringstream card;
  for (const auto& [size, count] : cardinalities_)
    card << (card.tellp() > 0 ? " " : "") << size << ":" << count;
  s.emplace_back("regions_cardinalities", card.str());
  return s;
}

} // namespace tenic3
