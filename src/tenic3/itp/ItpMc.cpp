/*
 * Searches for a proof or a counterexample at growing bounds k. Group A holds the current set of
 * states at frame 0, group T0 the first transition, and group B the rest of the path with the bad
 * states. A refuted query yields an interpolant over frame 1, expressed in the model's variables.
 * The plain solver tests whether it adds states to those already reached; if so, it is moved to
 * frame 0 and joined to group A for the next query.
 */
#include "tenic3/itp/ItpMc.h"

#include <ostream>

#include "tenic3/aig/AigManager.h"
#include "tenic3/cnf/CnfConv.h"
#include "tenic3/itp/ItpEngine.h"
#include "tenic3/itp/ItpManager.h"
#include "tenic3/itp/ItpUnroll.h"
#include "tenic3/model/Model.h"
#include "tenic3/utils/Utils.h"

namespace tenic3 {

ItpMc::ItpMc(const Options& options, Model* model, std::uint64_t prop_index)
    : ItpProver(options, model, prop_index), unroll_(std::make_unique<ItpUnroll>(model)) {}

ItpMc::~ItpMc() {
  // The groups' converters before the solver and the manager they write to.
  itp_.reset();
  proof_.reset();
  unroll_.reset();
}

Verdict ItpMc::prove() {
  if (model_->properties().at(prop_index_).kind != Property::SAFETY) return Verdict::UNDECIDED;
  ScopedTimer prove_timer(&prove_time_);
  trace_.clear();
  setup_init_trans();
  // This settles depth 0, which is why the bounds below start at 1.
  if (initial_violation(&clausify_time_, &solve_time_)) {
    result_ = Verdict::VIOLATED;
    return result_;
  }
  reset_itp();
  int threshold = options_.ic3_sat_reset;
  const int limit = options_.maxdepth;
  result_ = Verdict::UNDECIDED;
  for (int k = 1; limit <= 0 || k <= limit; ++k) {
    reached_depth_ = k;
    result_ = finite_run(k);
    if (result_ != Verdict::UNDECIDED) break;
    if (bound_callback_) bound_callback_->on_bound(static_cast<unsigned>(k));
    // Bounds and interpolants together measure how full the proof solver is. With a setting of
    // 100, k = 30 and 71 interpolants give 101 > 100, so it is rebuilt and the next threshold is
    // 71 + 100 + 30 = 201. A setting of 0 or less turns resets off.
    if (threshold > 0 && k + num_itps_ > threshold) {
      threshold = num_itps_ + options_.ic3_sat_reset + k;
      ++num_resets_;
      reset_itp();
    }
  }
  return result_;
}

void ItpMc::reset_itp() {
  itp_.reset();
  proof_.reset();
  proof_.reset(new_proof_solver(factory_, options_.sat_solver));
  itp_ = std::make_unique<ItpManager>(unroll_->target(), proof_.get(), options_.cnf_algo);
  group_t0_ = itp_->new_group();
  group_a_ = itp_->new_group();
  group_b_ = itp_->new_group();
  ScopedTimer timer(&clausify_time_);
  // The first transition belongs to every bound and is asserted for good, whereas the A and B
  // formulas take effect only through assumed literals.
  proof_->add_clause({itp_->clausify(unroll_->unroll(trans_, 0), group_t0_)});
}

unsigned long ItpMc::interpolant(std::uint64_t root, const std::vector<int>& b) {
  ScopedTimer timer(&itp_time_);
  ++num_itps_;
  return itp_->interpolant_base(root, b, unroll_.get());
}

Verdict ItpMc::finite_run(int k) {
  AigManager& um = *unroll_->target();
  auto aig_or = [&um](unsigned long x, unsigned long y) {
    return AigManager::aig_not(um.aig_and(AigManager::aig_not(x), AigManager::aig_not(y)));
  };
  const int window = options_.itp_bad_window;
  SatLit lb, act, i0;
  {
    ScopedTimer timer(&clausify_time_);
    unsigned long path = um.aig_true();
    for (int c = 1; c < k; ++c)
      path = um.aig_and(path, unroll_->unroll(trans_, c));
    // The bad states of frame k always count, earlier frames only within the window. For k = 5, a
    // window of 3 adds frames 3 and 4, a window of 1 adds none, and 0 adds frames 1 to 4.
    unsigned long bad = unroll_->unroll(bad_, k);
    for (int c = 1; c < k; ++c)
      if (window == 0 || k - c < window) bad = aig_or(bad, unroll_->unroll(bad_, c));
    // The literal is assumed, never asserted, so the path of one bound does not constrain the
    // next.
    lb = itp_->clausify(um.aig_and(path, bad), group_b_);
    act = proof_->new_var();
    itp_->set_group(act, group_a_);
    i0 = itp_->clausify(unroll_->unroll(init_, 0), group_a_);
  }
  std::vector<SatLit> reached;
  {
    ScopedTimer timer(&clausify_time_);
    reached.push_back(plain_conv_->clausify(init_));
  }
  std::vector<SatLit> clause{-act, i0};
  proof_->add_clause(clause);
  const std::vector<int> b{group_b_};
  Verdict result = Verdict::UNDECIDED;
  if (verbosity_ > 0) options_.logger().out() << k << ": " << std::flush;
  for (int j = 0;; ++j) {
    if (verbosity_ > 0) options_.logger().out() << "." << std::flush;
    bool sat;
    {
      ScopedTimer timer(&solve_time_);
      sat = itp_->solve({lb, act});
    }
    if (sat) {
      // From the real initial states a counterexample; from the widened
      // approximation only a sign that the bound must grow.
      if (j == 0) {
        extract_cex(k);
        result = Verdict::VIOLATED;
      }
      break;
    }
    const unsigned long image = interpolant(proof_->proof_root(), b);
    SatLit n;
    {
      ScopedTimer timer(&clausify_time_);
      n = plain_conv_->clausify(image);
    }
    // Asks for a state of the image outside every set reached so far. If there is none, the union
    // of these sets contains the initial states and is closed under the transition relation, so
    // the property holds.
    assumptions_.assign(1, n);
    for (SatLit r : reached)
      assumptions_.push_back(-r);
    bool grows;
    {
      ScopedTimer timer(&solve_time_);
      grows = plain_->solve(assumptions_);
    }
    if (!grows) {
      result = Verdict::HOLDS;
      break;
    }
    SatLit z;
    {
      ScopedTimer timer(&clausify_time_);
      z = itp_->clausify(unroll_->unroll(image, 0), group_a_);
    }
    // The clause collects all sets reached, matching the list in the plain solver: after two
    // rounds it reads -act, i0, z1, z2. Each round needs a fresh activation variable, because the
    // older, shorter clause stays in the solver and would still exclude the new states if its
    // variable were assumed.
    clause.push_back(z);
    act = proof_->new_var();
    itp_->set_group(act, group_a_);
    clause[0] = -act;
    proof_->add_clause(clause);
    reached.push_back(n);
  }
  if (verbosity_ > 0) options_.logger().out() << std::endl;
  return result;
}

// Reads the proof solver's current model, so it must run right after the satisfiable query, before
// any further clause or solve. Bound k gives k + 1 steps.
void ItpMc::extract_cex(int k) {
  trace_.clear();
  for (int t = 0; t <= k; ++t) {
    trace_.push_back(read_itp_step(*model_, *proof_, [&](unsigned long v) -> SatLit {
      const unsigned long u = unroll_->unroll(v, t);
      // Frame 0 lives in A (latches) and T0 (inputs); a latch without an
      // initial value is only in T0. Later frames live in B.
      if (t > 0) return itp_->lookup(u, group_b_);
      if (SatLit l = itp_->lookup(u, group_a_)) return l;
      return itp_->lookup(u, group_t0_);
    }));
  }
}

Stats ItpMc::get_stats() {
  Stats stats;
  add_stat(stats, "reached_depth", reached_depth_);
  add_stat(stats, "num_interpolants", num_itps_);
  add_stat(stats, "num_resets", num_resets_);
  add_stat(stats, "clausify_time", clausify_time_);
  add_stat(stats, "solve_time", solve_time_);
  add_stat(stats, "itp_time", itp_time_);
  add_stat(stats, "prove_time", prove_time_);
  // The shift turns bytes into whole mebibytes, rounding down.
  add_stat(stats, "memory_used_mb", get_mem_used_bytes() >> 20);
  return stats;
}

} // namespace tenic3
