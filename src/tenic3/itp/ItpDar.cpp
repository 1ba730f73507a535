// Dual approximated reachability: local strengthening by one-transition
// queries F_k(0) & T(0) & B_(n-k)(1) in one incremental proof solver,
// global strengthening by an unrolling I(0), T(0) .. T(d-1), B_i(d) in a
// fresh one, interpolants from ItpManager, fixpoints in a plain solver.
#include "tenic3/itp/ItpDar.h"

#include "tenic3/itp/ItpEngine.h"

#include "tenic3/utils/Utils.h"

#include <algorithm>
#include <ostream>

namespace tenic3 {

// Three solvers share the work: the local proof solver and the plain one live as long as the
// engine unless reset_loc replaces the former, while the global one is made anew by each
// glb_strengthen. The plain solver needs no proofs, as only its answers and models are used.
ItpDar::ItpDar(const Options& options, Model* model, std::uint64_t prop)
    : options_(options), model_(model), prop_(prop), factory_(nullptr),
      verbosity_(static_cast<unsigned>(std::max(0, options.verbosity))) {
  factory_ = solver_factory(options_);
  loc_solver_.reset(new_proof_solver(factory_, options_.sat_solver));
  plain_solver_.reset(factory_->new_satsolver(false));
  unroller_ = std::make_unique<ItpUnroll>(model_);
  plain_conv_ = std::make_unique<CnfConv>(unroller_->target(), plain_solver_.get(),
                                          options_.cnf_algo, false, false);
  loc_mgr_ = std::make_unique<ItpManager>(model_->aig_mgr, loc_solver_.get(), options_.cnf_algo);
}

ItpDar::~ItpDar() = default;

unsigned long ItpDar::setup_init_trans() {
  if (init_ == 0) init_ = model_->init_relation();
  if (trans_ == 0) trans_ = model_->trans_relation();
  bad_ = AigManager::aig_not(model_->prop_formula(static_cast<int>(prop_)));
  return bad_;
}

// Brings a formula back to the model's variables first, so it does not matter at which step it was
// stated.
unsigned long ItpDar::retime(unsigned long a, int to) {
  return unroller_->unroll(unroller_->base(a), to);
}

SatLit ItpDar::clausify(ItpManager& manager, unsigned long a, int group) {
  ScopedTimer timer(&clausify_time_);
  return manager.clausify(a, group);
}

bool ItpDar::solve(ItpManager& manager) {
  ScopedTimer timer(&solve_time_);
  ++num_sat_checks_;
  return manager.solve(assumptions_);
}

// Reads the proof of the solver's latest refutation, so no other solve may come between. The
// result follows from the groups not listed, contradicts the listed ones, and is over the model's
// variables; callers move it to the step they need.
unsigned long ItpDar::interpolant(ItpManager& manager, SatSolver& solver,
                                  const std::vector<int>& groups) {
  ScopedTimer timer(&itp_time_);
  ++num_interpolants_;
  return manager.interpolant_base(solver.proof_root(), groups, unroller_.get());
}

// Fills slots 1 and 2 and keeps slot 0, where the caller has put T(0). Strengthening an element
// gives it a new literal here; the old one stays in the solver but is no longer assumed.
void ItpDar::place_local(int k, int n) {
  assumptions_.resize(3);
  assumptions_[1] = clausify(*loc_mgr_, F_[static_cast<std::size_t>(k)], group_f_);
  assumptions_[2] = clausify(*loc_mgr_, B_[static_cast<std::size_t>(n - k)], group_b_);
}

// F_[i] holds a superset of the states reached in i transitions, stated at step 0; B_[i] a
// superset of those that reach a bad state in i, stated at step 1. Round k starts with k+1
// elements in each, rules out paths of k+1 transitions and adds one element to both.
Verdict ItpDar::prove() {
  // Reading a liveness property's formula as a safety property would
  // answer a different question: liveness runs through liveness to safety.
  if (model_->properties().at(prop_).kind != Property::SAFETY) return Verdict::UNDECIDED;
  ScopedTimer timer(&prove_time_);
  setup_init_trans();
  const unsigned long i0 = unroller_->unroll(init_, 0);
  {
    SatLit a, b;
    {
      ScopedTimer t(&clausify_time_);
      a = plain_conv_->clausify(i0);
      b = plain_conv_->clausify(unroller_->unroll(bad_, 0));
    }
    ScopedTimer t(&solve_time_);
    ++num_sat_checks_;
    // Paths with no transition are settled here, because the shortest path the rounds look at has
    // one.
    if (plain_solver_->solve({a, b})) {
      extract_cex(0);
      result_ = Verdict::VIOLATED;
      return result_;
    }
  }
  F_.assign(1, i0);
  B_.assign(1, unroller_->unroll(bad_, 1));
  group_t_ = loc_mgr_->new_group();
  group_f_ = loc_mgr_->new_group();
  group_b_ = loc_mgr_->new_group();
  trans0_ = unroller_->unroll(trans_, 0);
  if (verbosity_ > 0) options_.logger().out() << "0: " << std::flush;
  for (unsigned k = 0;; ++k) {
    reached_depth_ = k;
    // The global step runs only when no local query is refuted. It either finds a real path or
    // strengthens both sequences, so false from both means a counterexample.
    if (!loc_strengthen() && !glb_strengthen()) {
      result_ = Verdict::VIOLATED;
      break;
    }
    if (bound_callback_) bound_callback_->on_bound(k);
    if (fixpoint(true) || fixpoint(false)) {
      result_ = Verdict::HOLDS;
      break;
    }
  }
  if (verbosity_ > 0) options_.logger().out() << std::endl;
  return result_;
}

bool ItpDar::loc_strengthen() {
  const int k = find_strengthen();
  if (k < 0) return false;
  ++num_loc_strengthen_;
  iter_ls(k, false);
  return true;
}

// Looks for a k where F_k, T and B_(n-k) contradict each other, from k = n down to 0. One such k
// excludes all paths of n+1 transitions, since k + 1 + (n-k) = n+1. The last answer stays in the
// solver: iter_ls takes the proof from it, extract_local_cex the model.
int ItpDar::find_strengthen() {
  const int n = static_cast<int>(F_.size()) - 1;
  assumptions_.assign(1, clausify(*loc_mgr_, trans0_, group_t_));
  for (int i = 0; i <= n; ++i) {
    place_local(n - i, n);
    if (!solve(*loc_mgr_)) return n - i;
  }
  return -1;
}

// Spreads one refutation at position a along both sequences. With n = 2 and a = 1, forward uses
// (F_1, B_1) for F_2 and (F_2, B_0) for a new F_3; backward uses (F_1, B_1) for B_2 and (F_0, B_2)
// for a new B_3.
void ItpDar::iter_ls(int a, bool forward_only) {
  AigManager& mgr = *unroller_->target();
  const int n = static_cast<int>(F_.size()) - 1;
  assumptions_.assign(1, clausify(*loc_mgr_, trans0_, group_t_));
  for (int k = a; k <= n; ++k) {
    // find_strengthen has just refuted the first query in this solver.
    if (k != a || forward_only) {
      place_local(k, n);
      // The answer needs no test. The last interpolant made F_k disjoint from B_(n-k+1), which
      // contains every predecessor of B_(n-k), so this query is unsatisfiable too.
      solve(*loc_mgr_);
    }
    const unsigned long itp =
        unroller_->unroll(interpolant(*loc_mgr_, *loc_solver_, {group_b_}), 0);
    if (k == n)
      F_.push_back(itp);
    else
      F_[static_cast<std::size_t>(k + 1)] = mgr.aig_and(F_[static_cast<std::size_t>(k + 1)], itp);
    if (verbosity_ > 0) options_.logger().out() << "+" << std::flush;
  }
  if (!forward_only)
    for (int m = 0; m <= a; ++m) {
      // Position a is solved again even though it was refuted before, because the forward pass may
      // have replaced the latest proof. F_a itself has not changed.
      const int k = a - m;
      place_local(k, n);
      solve(*loc_mgr_);
      const unsigned long itp =
          unroller_->unroll(interpolant(*loc_mgr_, *loc_solver_, {group_f_}), 1);
      if (k == 0)
        B_.push_back(itp);
      else
        B_[static_cast<std::size_t>(n - k + 1)] =
            mgr.aig_and(B_[static_cast<std::size_t>(n - k + 1)], itp);
      if (verbosity_ > 0) options_.logger().out() << "-" << std::flush;
    }
  if (verbosity_ > 0 && static_cast<int>(F_.size()) > n + 1)
    options_.logger().out() << std::endl << F_.size() << ": " << std::flush;
}

// Replaces the abstract prefix by exact steps from I. Each try pairs depth d with B_i so that d +
// i = n+1: for n = 3 that is B_2 at step 2, B_1 at step 3 and B_0 at step 4. Depth 1 is left out,
// as find_strengthen already found I, T and B_n satisfiable together.
bool ItpDar::glb_strengthen() {
  AigManager& mgr = *unroller_->target();
  const int n = static_cast<int>(F_.size()) - 1;
  reset_glb();
  ++num_glb_strengthen_;
  // Group positions are fixed by this order: 0 holds I(0), t+1 holds T(t), and d+1 the target at
  // step d. The interpolant cuts and extract_cex count on it.
  auto assert_in_new_group = [this](unsigned long f) {
    glb_groups_.push_back(glb_mgr_->new_group());
    glb_solver_->add_clause({clausify(*glb_mgr_, f, glb_groups_.back())});
  };
  assert_in_new_group(unroller_->unroll(init_, 0));
  assert_in_new_group(trans0_);
  assert_in_new_group(unroller_->unroll(trans_, 1));
  if (n == 0) {
    // F_0 & T(0) & B_0(1) was satisfiable: a path of one transition.
    extract_local_cex();
    return false;
  }
  int j = 0, d = 2;
  for (;; ++j) {
    const int i = n - 1 - j;
    d = j + 2;
    const int g = glb_mgr_->new_group();
    glb_groups_.push_back(g);
    // The target is only assumed. If it is satisfiable, the next depth needs it gone, and an
    // asserted clause could not be withdrawn.
    assumptions_.assign(1, clausify(*glb_mgr_, retime(B_[static_cast<std::size_t>(i)], d), g));
    if (!solve(*glb_mgr_)) break;
    // B_0 is the bad states themselves and not a superset, so this model is a real path of n+1
    // transitions.
    if (i == 0) {
      extract_cex(n + 1);
      return false;
    }
    // Reuses the dropped target's group, which keeps T(d) at position d+1.
    glb_solver_->add_clause({clausify(*glb_mgr_, unroller_->unroll(trans_, d), g)});
  }
  const int i = n - 1 - j;
  if (verbosity_ > 0) options_.logger().out() << "[" << d << "]" << std::flush;
  // Forward: the states at step t of the path, against the rest of it.
  std::vector<int> groups;
  std::vector<unsigned long> P(static_cast<std::size_t>(d) + 1, 0);
  for (int t = 1; t <= d; ++t) {
    groups.assign(glb_groups_.begin() + t + 1, glb_groups_.begin() + d + 2);
    P[static_cast<std::size_t>(t)] =
        unroller_->unroll(interpolant(*glb_mgr_, *glb_solver_, groups), 0);
  }
  for (int t = 1; t <= std::min(n, d); ++t)
    F_[static_cast<std::size_t>(t)] =
        mgr.aig_and(F_[static_cast<std::size_t>(t)], P[static_cast<std::size_t>(t)]);
  // A refutation at full depth already yields the new element. At a smaller depth F_ is extended
  // by iter_ls below.
  if (d == n + 1) F_.push_back(P[static_cast<std::size_t>(n + 1)]);
  // Backward: the states at step t that reach B_i at step d.
  std::vector<unsigned long> Q(static_cast<std::size_t>(d), 0);
  for (int t = d - 1; t >= 0; --t) {
    // Positions 0 to t, the part before step t. Q[t] contains the states that reach B_i in d-t
    // transitions, hence those that reach a bad state in i+d-t.
    groups.assign(glb_groups_.begin(), glb_groups_.begin() + t + 1);
    Q[static_cast<std::size_t>(t)] =
        unroller_->unroll(interpolant(*glb_mgr_, *glb_solver_, groups), 1);
  }
  for (int m = 0; m <= d - 2; ++m) {
    // With n = 3, d = 3 and i = 1, Q[2] goes to B_2, Q[1] to B_3, and Q[0] becomes the new B_4.
    unsigned long& b = B_[static_cast<std::size_t>(i + 1 + m)];
    b = mgr.aig_and(b, Q[static_cast<std::size_t>(d - 1 - m)]);
  }
  B_.push_back(Q[0]);
  // P has just cut F_(j+1) off from B_i, so position j+1 can be refuted locally and carried
  // forward to a new F_(n+1). B_ has its new element already, hence forward only.
  if (j + 1 != n) {
    reset_loc();
    iter_ls(j + 1, true);
  }
  return true;
}

// Asks whether some S_k lies inside the union of the elements before it. If so, that union is
// closed under T (backwards for B_), and no longer path can leave it. With two elements the single
// query is S_1 and not S_0.
bool ItpDar::fixpoint(bool forward) {
  ScopedTimer timer(&fixpoint_time_);
  ++num_fixpoint_checks_;
  const std::vector<unsigned long>& S = forward ? F_ : B_;
  if (S.size() <= 1) return false;
  auto convert = [this](unsigned long a) {
    ScopedTimer t(&clausify_time_);
    return plain_conv_->clausify(a);
  };
  assumptions_.assign(1, -convert(S[0]));
  for (std::size_t k = 1; k < S.size(); ++k) {
    const SatLit s = convert(S[k]);
    assumptions_.push_back(s);
    bool sat;
    {
      ScopedTimer t(&solve_time_);
      ++num_sat_checks_;
      sat = plain_solver_->solve(assumptions_);
    }
    if (!sat) return true;
    // S_k was not covered, so its negation joins the union that the next element is tested
    // against.
    assumptions_.back() = -s;
  }
  return false;
}

// Reads the model of the plain solver for depth 0 and of the global one otherwise, so it must run
// right after the satisfiable query.
void ItpDar::extract_cex(int depth) {
  trace_.clear();
  if (depth == 0) {
    trace_.push_back(read_itp_step(*model_, *plain_solver_, [this](unsigned long v) {
      return plain_conv_->lookup(unroller_->unroll(v, 0));
    }));
    return;
  }
  for (int t = 0; t <= depth; ++t)
    trace_.push_back(read_itp_step(*model_, *glb_solver_, [this, t](unsigned long v) {
      // Inputs of step t and state variables of steps t >= 1 are in the
      // group holding T(t) (the target formula at the last step).
      const bool own = model_->is_inputvar(v) || t > 0;
      const std::size_t g = own ? static_cast<std::size_t>(t) + 1 : 0;
      return glb_mgr_->lookup(unroller_->unroll(v, t), glb_groups_[g]);
    }));
}

// Used for n = 0 only, where F_0 and B_0 are exactly the initial and the bad states and the local
// model is a real path.
void ItpDar::extract_local_cex() {
  trace_.clear();
  for (int t = 0; t <= 1; ++t)
    trace_.push_back(read_itp_step(*model_, *loc_solver_, [this, t](unsigned long v) {
      // A leaf has one variable in all groups: the first group that
      // mentions it gives it.
      for (int g : {group_t_, group_f_, group_b_})
        if (const SatLit l = loc_mgr_->lookup(unroller_->unroll(v, t), g)) return l;
      return SatLit(0);
    }));
}

// The old manager points into the old solver and is dropped first. Group numbers belong to a
// manager, so the list starts again too.
void ItpDar::reset_glb() {
  glb_mgr_.reset();
  glb_solver_.reset(new_proof_solver(factory_, options_.sat_solver));
  glb_mgr_ = std::make_unique<ItpManager>(model_->aig_mgr, glb_solver_.get(), options_.cnf_algo);
  glb_groups_.clear();
}

// Literals and groups of the old manager mean nothing to the new one; iter_ls converts T(0) and
// the elements again before its first query.
void ItpDar::reset_loc() {
  loc_mgr_.reset();
  loc_solver_.reset(new_proof_solver(factory_, options_.sat_solver));
  loc_mgr_ = std::make_unique<ItpManager>(model_->aig_mgr, loc_solver_.get(), options_.cnf_algo);
  group_t_ = loc_mgr_->new_group();
  group_f_ = loc_mgr_->new_group();
  group_b_ = loc_mgr_->new_group();
}

bool ItpDar::unsatisfiable(unsigned long f) {
  std::unique_ptr<SatSolver> solver(factory_->new_satsolver(false));
  CnfConv conv(unroller_->target(), solver.get(), true, false, false);
  return !solver->solve({conv.clausify(f)});
}

// Puts both conditions on an interpolant into one query: the first side without it, or it together
// with the second side, must be impossible. Here i counts in F_ when forward and in B_ when
// backward.
bool ItpDar::debug_check_loc_itp(int n, int i, unsigned long itp, bool backward) {
  AigManager& mgr = *unroller_->target();
  unsigned long a, b, j;
  if (!backward) {
    a = mgr.aig_and(F_.at(static_cast<std::size_t>(i)), trans0_);
    b = B_.at(static_cast<std::size_t>(n - i));
    j = unroller_->unroll(itp, 1);
  } else {
    a = mgr.aig_and(B_.at(static_cast<std::size_t>(i)), trans0_);
    b = F_.at(static_cast<std::size_t>(n - i));
    j = unroller_->unroll(itp, 0);
  }
  const unsigned long left = mgr.aig_and(a, AigManager::aig_not(j));
  const unsigned long right = mgr.aig_and(j, b);
  return unsatisfiable(
      AigManager::aig_not(mgr.aig_and(AigManager::aig_not(left), AigManager::aig_not(right))));
}

// The cut at step j of an unrolling of depth k. The target index n-k+1 is the i of glb_strengthen:
// n = 3 and k = 3 give B_1. Here n is the value before that call extended the sequences.
bool ItpDar::debug_check_glb_itp(int n, int j, int k, unsigned long itp) {
  AigManager& mgr = *unroller_->target();
  unsigned long a = unroller_->unroll(init_, 0);
  for (int t = 0; t < j; ++t)
    a = mgr.aig_and(a, unroller_->unroll(trans_, t));
  unsigned long b = retime(B_.at(static_cast<std::size_t>(n - k + 1)), k);
  for (int t = j; t < k; ++t)
    b = mgr.aig_and(b, unroller_->unroll(trans_, t));
  const unsigned long x = unroller_->unroll(itp, j);
  const unsigned long left = mgr.aig_and(a, AigManager::aig_not(x));
  const unsigned long right = mgr.aig_and(x, b);
  return unsatisfiable(
      AigManager::aig_not(mgr.aig_and(AigManager::aig_not(left), AigManager::aig_not(right))));
}

// Checks a whole sequence between rounds. The first element is compared as a graph edge, not by a
// solver query, so it must still be the very formula prove stored.
bool ItpDar::debug_check_rs(bool backward) {
  AigManager& mgr = *unroller_->target();
  const std::vector<unsigned long>& S = backward ? B_ : F_;
  if (S.empty()) return true;
  const unsigned long t0 = unroller_->unroll(trans_, 0);
  std::unique_ptr<SatSolver> solver(factory_->new_satsolver(false));
  CnfConv conv(unroller_->target(), solver.get(), true, false, false);
  auto unsat = [&](unsigned long f) { return !solver->solve({conv.clausify(f)}); };
  if (!backward && S[0] != unroller_->unroll(init_, 0)) return false;
  if (backward && S[0] != unroller_->unroll(bad_, 1)) return false;
  for (std::size_t i = 1; i < S.size(); ++i) {
    // Each element contains the image (preimage) of the one before.
    const unsigned long next = backward ? retime(S[i], 0) : retime(S[i], 1);
    if (!unsat(mgr.aig_and(mgr.aig_and(S[i - 1], t0), AigManager::aig_not(next)))) return false;
    // And misses the bad (initial) states.
    const unsigned long other = backward ? unroller_->unroll(init_, 1) : unroller_->unroll(bad_, 0);
    if (!unsat(mgr.aig_and(S[i], other))) return false;
  }
  return true;
}

// Returns -2 and leaves out alone when no counterexample was found, otherwise -1.
int ItpDar::get_counterexample_trace(Trace* out) {
  if (trace_.empty()) return -2;
  if (out != &trace_) *out = trace_;
  return -1;
}

Stats ItpDar::get_stats() {
  Stats s;
  add_stat(s, "reached_depth", reached_depth_);
  add_stat(s, "num_sat_checks", num_sat_checks_);
  add_stat(s, "num_fixpoint_checks", num_fixpoint_checks_);
  add_stat(s, "num_loc_strengthen", num_loc_strengthen_);
  add_stat(s, "num_glb_strengthen", num_glb_strengthen_);
  add_stat(s, "num_interpolants", num_interpolants_);
  add_stat(s, "clausify_time", clausify_time_);
  add_stat(s, "solve_time", solve_time_);
  add_stat(s, "itp_time", itp_time_);
  add_stat(s, "fixpoint_time", fixpoint_time_);
  add_stat(s, "prove_time", prove_time_);
  add_stat(s, "memory_used_mb", static_cast<unsigned long>(get_mem_used_bytes() >> 20));
  return s;
}

} // namespace tenic3
