/*
 * Checks a safety property bound by bound in one proof-logging solver, whose clauses are split
 * into one group per time frame, and turns each refuted bound into a sequence of interpolants.
 * prove() puts the initial states and the first transition into group 0, then alternates between
 * update_reachable, which strengthens and extends reach_, and fixpoint, which looks for an element
 * covered by its predecessors. The groups, the unrolling and reach_ grow together, so bounds must
 * be taken in increasing order without gaps. Fixpoint queries go to a separate plain solver.
 */
#include "tenic3/itp/ItpSeq.h"

#include <ostream>

#include "tenic3/aig/AigManager.h"
#include "tenic3/cnf/CnfConv.h"
#include "tenic3/itp/ItpEngine.h"
#include "tenic3/itp/ItpManager.h"
#include "tenic3/itp/ItpUnroll.h"
#include "tenic3/model/Model.h"
#include "tenic3/unroll/ModelUnroll.h"
#include "tenic3/utils/Utils.h"

namespace tenic3 {

ItpSeq::ItpSeq(const Options& options, Model* model, std::uint64_t prop_index)
    : ItpProver(options, model, prop_index), proof_(new_proof_solver(factory_, options.sat_solver)),
      unroll_(std::make_unique<ItpUnroll>(model)) {
  // The groups convert the unroller's formulas, so they live in its manager.
  itp_ = std::make_unique<ItpManager>(unroll_->target(), proof_.get(), options.cnf_algo);
}

// The group manager was built on the unroller's manager and the proof solver, so it goes before
// either of them.
ItpSeq::~ItpSeq() {
  itp_.reset();
  unroll_.reset();
  proof_.reset();
}

Verdict ItpSeq::prove() {
  if (model_->properties().at(prop_index_).kind != Property::SAFETY) return Verdict::UNDECIDED;
  ScopedTimer prove_timer(&prove_time_);
  trace_.clear();
  setup_init_trans();
  ++num_sat_checks_;
  result_ = Verdict::UNDECIDED;
  if (initial_violation(&clausify_time_, &solve_time_)) {
    result_ = Verdict::VIOLATED;
    return result_;
  }
  reach_.clear();
  {
    groups_.assign(1, itp_->new_group());
    ScopedTimer timer(&clausify_time_);
    proof_->add_clause({itp_->clausify(unroll_->unroll(init_, 0), groups_[0])});
    proof_->add_clause({itp_->clausify(unroll_->unroll(trans_, 0), groups_[0])});
  }
  if (verbosity_ > 0) options_.logger().out() << "." << std::flush;
  // A maxdepth of zero or less means no limit; with 3, bounds 1, 2 and 3 are tried and the verdict
  // stays UNDECIDED if none settles it.
  for (int k = 1; options_.maxdepth <= 0 || k <= options_.maxdepth; ++k) {
    if (verbosity_ > 0) options_.logger().out() << "." << std::flush;
    if (!update_reachable(k)) {
      result_ = Verdict::VIOLATED;
      break;
    }
    reached_depth_ = k;
    if (bound_callback_) bound_callback_->on_bound(static_cast<unsigned>(k));
    if (fixpoint()) {
      result_ = Verdict::HOLDS;
      break;
    }
  }
  if (verbosity_ > 0) options_.logger().out() << std::endl;
  return result_;
}

bool ItpSeq::update_reachable(int k) {
  const std::size_t frames = static_cast<std::size_t>(k);
  SatLit b;
  {
    ScopedTimer timer(&clausify_time_);
    while (groups_.size() < frames) {
      const int n = static_cast<int>(groups_.size());
      groups_.push_back(itp_->new_group());
      proof_->add_clause({itp_->clausify(unroll_->unroll(trans_, n), groups_.back())});
    }
    // The list now runs from G_0 to G_k, and the bad states of frame k are encoded in the last
    // group. They are assumed in the solve, not asserted, so they do not constrain the next bound.
    groups_.push_back(itp_->new_group());
    b = itp_->clausify(unroll_->unroll(bad_, k), groups_[frames]);
  }
  ++num_sat_checks_;
  bool sat;
  {
    ScopedTimer timer(&solve_time_);
    sat = itp_->solve({b});
  }
  if (sat) {
    extract_cex(k);
    return false;
  }
  const std::uint64_t root = proof_->proof_root();
  std::vector<unsigned long> itps;
  for (int j = 1; j <= k; ++j) {
    ScopedTimer timer(&itp_time_);
    ++num_itps_;
    // Cut j leaves G_0 to G_(j-1) on the A side: for k = 3 and j = 2, B is G_2 and G_3, and the
    // interpolant describes frame 2.
    const std::vector<int> b_side(groups_.begin() + j, groups_.end());
    itps.push_back(itp_->interpolant_base(root, b_side, unroll_.get()));
  }
  AigManager& m = *model_->aig_mgr;
  // reach_ still has k - 1 elements here. At k = 3, I_1 and I_2 strengthen R_1 and R_2, and I_3 is
  // left to become R_3.
  for (std::size_t j = 0; j + 1 < itps.size() && j < reach_.size(); ++j)
    reach_[j] = m.aig_and(reach_[j], itps[j]);
  reach_.push_back(itps.back());
  ScopedTimer timer(&clausify_time_);
  // The step out of frame k joins G_k only after the refutation, so the query of bound k covers
  // exactly k transitions.
  proof_->add_clause({itp_->clausify(unroll_->unroll(trans_, k), groups_[frames])});
  return true;
}

bool ItpSeq::fixpoint() {
  ++num_fixpoint_checks_;
  ScopedTimer fixpoint_timer(&fixpoint_time_);
  if (reach_.size() < 2) return false;
  {
    ScopedTimer timer(&clausify_time_);
    // Elements change from bound to bound, so the assumptions are rebuilt from scratch. The round
    // for R_3 assumes !R_1, !R_2 and R_3; unsatisfiable means R_3 adds no state to the union.
    assumptions_.assign(1, -plain_conv_->clausify(reach_[0]));
  }
  for (std::size_t i = 1; i < reach_.size(); ++i) {
    SatLit r;
    {
      ScopedTimer timer(&clausify_time_);
      r = plain_conv_->clausify(reach_[i]);
    }
    assumptions_.push_back(r);
    ++num_sat_checks_;
    bool sat;
    {
      ScopedTimer timer(&solve_time_);
      sat = plain_->solve(assumptions_);
    }
    if (!sat) return true;
    assumptions_.back() = -r;
  }
  return false;
}

void ItpSeq::extract_cex(int k) {
  trace_.clear();
  for (int t = 0; t <= k; ++t) {
    trace_.push_back(read_itp_step(*model_, *proof_, [&](unsigned long v) {
      return itp_->lookup(unroll_->unroll(v, t), groups_[static_cast<std::size_t>(t)]);
    }));
  }
}

bool ItpSeq::debug_check_invar(std::size_t position) {
  const unsigned long r = reach_.at(position);
  AigManager& m = *model_->aig_mgr;
  std::unique_ptr<SatSolver> solver(factory_->new_satsolver(false));
  CnfConv conv(model_->aig_mgr, solver.get(), options_.cnf_algo, false, false);
  ModelUnroll next(model_, false);
  const unsigned long r0 = next.unroll(r, 0), r1 = next.unroll(r, 1);
  // Each query is passed as an assumption, so it does not constrain the ones after it.
  for (unsigned long query : {m.aig_and(init_, AigManager::aig_not(r0)), m.aig_and(r0, bad_),
                              m.aig_and(r0, AigManager::aig_not(r1))})
    if (solver->solve({conv.clausify(query)})) return false;
  return true;
}

Stats ItpSeq::get_stats() {
  Stats stats;
  add_stat(stats, "reached_depth", reached_depth_);
  add_stat(stats, "num_sat_checks", num_sat_checks_);
  add_stat(stats, "num_fixpoint_checks", num_fixpoint_checks_);
  add_stat(stats, "num_interpolants", num_itps_);
  add_stat(stats, "clausify_time", clausify_time_);
  add_stat(stats, "solve_time", solve_time_);
  add_stat(stats, "itp_time", itp_time_);
  add_stat(stats, "fixpoint_time", fixpoint_time_);
  add_stat(stats, "prove_time", prove_time_);
  add_stat(stats, "memory_used_mb", get_mem_used_bytes() >> 20);
  return stats;
}

} // namespace tenic3
