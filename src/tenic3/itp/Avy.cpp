// The hybrid engine's main loop: the labelled unrolling over all frames in
// one proof solver (frame j: label b_j, T(j), the clauses of the cubes
// blocked at j or above; frame 0 also I(0); a fresh bad label per
// iteration), the sequence interpolant of the shortest refuted suffix, and
// AvyIC3's mksafe that turns it into frames (AvyIC3.cpp).
#include "tenic3/itp/Avy.h"

#include "tenic3/cnf/CnfConv.h"
#include "tenic3/itp/ItpEngine.h"
#include "tenic3/utils/Utils.h"

#include <algorithm>
#include <ostream>
#include <unordered_set>

namespace tenic3 {

// The unroller, the proof solver and the manager are made once and serve every iteration of prove,
// so converted formulas and clauses accumulate. The manager takes the unroller's target and the
// raw solver pointer, so both must exist before it.
Avy::Avy(const Options& options, Model* model, std::uint64_t prop)
    : options_(options), model_(model), prop_(prop), factory_(nullptr),
      verbosity_(static_cast<unsigned>(std::max(0, options.verbosity))) {
  factory_ = solver_factory(options_);
  unroller_ = std::make_unique<ItpUnroll>(model_);
  solver_.reset(new_proof_solver(factory_, options_.sat_solver));
  manager_ = std::make_unique<ItpManager>(unroller_->target(), solver_.get(), options_.cnf_algo);
}

Avy::~Avy() {
  // The manager was given the solver as a raw pointer, so it has to go first.
  manager_.reset();
  solver_.reset();
}

bool Avy::init_has_inputs() {
  std::vector<unsigned long> stack{AigManager::aig_positive(init_)};
  std::unordered_set<unsigned long> visited;
  while (!stack.empty()) {
    const unsigned long n = stack.back();
    stack.pop_back();
    // Nodes are shared in the graph; without this test a shared subgraph would be walked once per
    // path to it.
    if (!visited.insert(n).second) continue;
    if (model_->is_inputvar(n)) return true;
    if (AigManager::aig_is_and(n)) {
      const AigManager::Aig_* node = AigManager::aig_node(n);
      stack.push_back(AigManager::aig_positive(node->right));
      stack.push_back(AigManager::aig_positive(node->left));
    }
  }
  return false;
}

bool Avy::setup_init_trans() {
  if (init_ == 0) {
    init_ = model_->init_relation();
    if (init_has_inputs()) {
      if (verbosity_ > 0)
        options_.logger().out() << "Avy does not support inputs in init" << std::endl;
      return false;
    }
  }
  if (trans_ == 0) trans_ = model_->trans_relation();
  property_ = model_->prop_formula(static_cast<int>(prop_));
  return true;
}

bool Avy::check_init() {
  ScopedTimer whole(&clausify_time_);
  std::unique_ptr<SatSolver> solver(factory_->new_satsolver(false));
  CnfConv conv(model_->aig_mgr, solver.get(), options_.cnf_algo, false, false);
  solver->add_clause({conv.clausify(init_)});
  solver->add_clause({-conv.clausify(property_)});
  ScopedTimer query(&solve_time_);
  if (!solver->solve({})) return true;
  trace_.assign(
      1, read_itp_step(*model_, *solver, [&conv](unsigned long v) { return conv.lookup(v); }));
  return false;
}

SatLit Avy::clausify(unsigned long a, int frame) {
  ScopedTimer timer(&clausify_time_);
  return manager_->clausify(unroller_->unroll(a, frame), groups_[static_cast<std::size_t>(frame)]);
}

// frames_, sent_, groups_ and labels_ grow together, so index j means the same frame in all four.
// The group must be stored before clausify runs, because clausify looks it up by frame number.
void Avy::new_frame() {
  frames_.emplace_back();
  sent_.emplace_back();
  const int g = manager_->new_group();
  groups_.push_back(g);
  const SatLit b = solver_->new_var();
  manager_->set_group(b, g);
  labels_.push_back(b);
  const int j = static_cast<int>(frames_.size()) - 1;
  // T(j) counts only while b_j is assumed. That lets get_interpolants switch whole frames on one
  // at a time without removing clauses.
  solver_->add_clause({-b, clausify(trans_, j)});
  // The first frame also starts in the initial states.
  if (j == 0) solver_->add_clause({-b, clausify(init_, 0)});
}

bool Avy::seen(const Cube& cube, int frame) const {
  const std::vector<Cube>& s = sent_[static_cast<std::size_t>(frame)];
  return std::find(s.begin(), s.end(), cube) != s.end();
}

// A cube stored at level m is blocked at steps 1 to m, so it yields one clause per step. A cube
// {x, y} at level 2 gives (-b_1, -x@1, -y@1) and (-b_2, -x@2, -y@2). Step 0 gets none, as I(0)
// describes it already.
void Avy::unroll_frames() {
  ScopedTimer timer(&clausify_time_);
  for (int m = static_cast<int>(frames_.size()) - 1; m >= 1; --m)
    for (const Cube& c : frames_[static_cast<std::size_t>(m)]) {
      // The record is kept per level: a cube sent at level 2 that later appears at level 3 is sent
      // again, which adds the clause for step 3 and repeats the ones for steps 1 and 2.
      if (seen(c, m)) continue;
      sent_[static_cast<std::size_t>(m)].push_back(c);
      for (int j = 1; j <= m; ++j) {
        clause_.assign(1, -labels_[static_cast<std::size_t>(j)]);
        for (unsigned long l : c)
          clause_.push_back(-clausify(l, j));
        solver_->add_clause(clause_);
      }
    }
}

// Assumes the bad label, then b_K, b_(K-1) and so on, until the query is refuted. With K = 3 and a
// refutation after b_3, b_2 and b_1, j0 is 1 and the result is true, the cut before step 2, and
// the cut before step 3. The vector has K entries whatever j0 is.
int Avy::get_interpolants() {
  unroll_frames();
  const int K = static_cast<int>(frames_.size()) - 1;
  const SatLit p = clausify(property_, K);
  // The property has to fail at step K only in this iteration. A fresh label leaves the clauses of
  // earlier iterations idle, since their labels are no longer assumed.
  const SatLit e = solver_->new_var();
  manager_->set_group(e, groups_[static_cast<std::size_t>(K)]);
  solver_->add_clause({-e, -p});
  assumptions_.assign(1, e);
  int i = 0;
  for (;; ++i) {
    // All labels down to b_0 were assumed and the query was still satisfiable, so the model is a
    // real path from I. It must be read before another solve.
    if (i > K) {
      extract_cex();
      return -1;
    }
    assumptions_.push_back(labels_[static_cast<std::size_t>(K - i)]);
    ScopedTimer timer(&solve_time_);
    if (!manager_->solve(assumptions_)) break;
  }
  const int j0 = K - i;
  if (verbosity_ > 0) options_.logger().out() << "[" << j0 << "] " << std::flush;
  // Frames j0 to K refute the bad state with no help from earlier ones, so true is a valid
  // interpolant for each cut before step j0 or at it.
  interpolants_.assign(static_cast<std::size_t>(j0), model_->aig_mgr->aig_true());
  // All cuts are taken from this one refutation. Interpolants from separate proofs need not follow
  // from each other through T, and then they would not form a sequence.
  const std::uint64_t root = solver_->proof_root();
  std::vector<int> side;
  for (int m = j0; m < K; ++m) {
    ScopedTimer timer(&itp_time_);
    ++num_interpolants_;
    // The later side of cut m: groups m+1 to K. The interpolant follows from the groups up to m
    // and contradicts these.
    side.assign(groups_.begin() + m + 1, groups_.end());
    interpolants_.push_back(manager_->interpolant_base(root, side, unroller_.get()));
  }
  return j0;
}

void Avy::extract_cex() {
  trace_.clear();
  for (std::size_t t = 0; t < frames_.size(); ++t)
    trace_.push_back(read_itp_step(*model_, *solver_, [this, t](unsigned long v) {
      return manager_->lookup(unroller_->unroll(v, static_cast<int>(t)), groups_[t]);
    }));
}

void Avy::print_frames() const {
  for (std::size_t k = 0; k < frames_.size(); ++k)
    options_.logger().out() << frames_[k].size() << " ";
  options_.logger().out() << std::flush;
}

Verdict Avy::prove() {
  ScopedTimer timer(&prove_time_);
  if (model_->properties().at(prop_).kind == Property::LIVENESS) {
    if (verbosity_ > 0)
      options_.logger().out() << "Avy does not support liveness properties yet" << std::endl;
    return Verdict::UNDECIDED;
  }
  if (!setup_init_trans()) return Verdict::UNDECIDED;
  if (!check_init()) {
    result_ = Verdict::VIOLATED;
    return result_;
  }
  // Frame 0 stands for the initial states and frame 1 is the first that can hold cubes, so the
  // first query has K = 1.
  new_frame();
  new_frame();
  result_ = Verdict::UNDECIDED;
  reached_depth_ = 0;
  AvyIC3 ic3(options_, model_, prop_);
  ic3.init();
  while (result_ == Verdict::UNDECIDED) {
    if (verbosity_ > 0) options_.logger().out() << reached_depth_ << ": " << std::flush;
    // At this point paths of up to reached_depth_ steps are excluded: 0 by check_init, and d by
    // the iteration that ran with K = d.
    if (bound_callback_) bound_callback_->on_bound(reached_depth_);
    ++reached_depth_;
    const int j0 = get_interpolants();
    if (j0 < 0) {
      if (verbosity_ > 0) options_.logger().out() << "*" << std::endl;
      result_ = Verdict::VIOLATED;
      break;
    }
    {
      ScopedTimer t(&ic3_time_);
      ic3.mksafe(frames_, j0, interpolants_);
    }
    if (verbosity_ > 0) {
      print_frames();
      options_.logger().out() << std::endl;
    }
    // A frame stores only the cubes whose highest level it is. An empty frame k therefore means
    // that levels k and k+1 describe the same states, which is a fixpoint.
    for (std::size_t k = 1; k < frames_.size(); ++k)
      if (frames_[k].empty()) result_ = Verdict::HOLDS;
    // This has to come after the test above: the new frame starts empty and would pass for a
    // fixpoint.
    new_frame();
  }
  return result_;
}

// Returns -2 and leaves out untouched when there is no counterexample, and -1 when one was copied.
int Avy::get_counterexample_trace(Trace* out) {
  if (trace_.empty()) return -2;
  if (out != &trace_) *out = trace_;
  return -1;
}

bool Avy::get_final_invariant(Clauses* out) {
  // Only a proof has an invariant; the frames of an unfinished run are none.
  if (result_ != Verdict::HOLDS || !trace_.empty()) return false;
  bool passed_empty = false;
  for (std::size_t k = 1; k < frames_.size(); ++k) {
    if (!passed_empty) {
      // Only cubes above the first empty frame count. Frame sizes 0 3 0 2 1 give the three clauses
      // of frames 3 and 4; the cubes of frame 1 hold for a bounded number of steps only.
      passed_empty = frames_[k].empty();
      continue;
    }
    for (const Cube& c : frames_[k]) {
      out->emplace_back();
      for (unsigned long l : c)
        out->back().push_back(AigManager::aig_not(l));
    }
  }
  return true;
}

Stats Avy::get_stats() {
  Stats s;
  add_stat(s, "reached_depth", reached_depth_);
  add_stat(s, "num_interpolants", num_interpolants_);
  add_stat(s, "clausify_time", clausify_time_);
  add_stat(s, "solve_time", solve_time_);
  add_stat(s, "itp_time", itp_time_);
  add_stat(s, "ic3_time", ic3_time_);
  add_stat(s, "prove_time", prove_time_);
  add_stat(s, "memory_used_mb", static_cast<unsigned long>(get_mem_used_bytes() >> 20));
  return s;
}

// Cubes of higher frames are blocked at level k too, hence the run from k to the end. With no
// cubes the result is true, the set of all states.
unsigned long Avy::frame_formula(const Frames& frames, std::size_t k) {
  AigManager& mgr = *model_->aig_mgr;
  unsigned long result = mgr.aig_true();
  for (std::size_t j = k; j < frames.size(); ++j)
    for (const Cube& c : frames[j]) {
      unsigned long cube = mgr.aig_true();
      for (unsigned long l : c)
        cube = mgr.aig_and(cube, l);
      result = mgr.aig_and(result, AigManager::aig_not(cube));
    }
  return result;
}

bool Avy::debug_check_safe(const std::vector<unsigned long>& sequence) {
  if (sequence.empty()) return true;
  std::unique_ptr<SatSolver> solver(factory_->new_satsolver(false));
  ItpUnroll unroller(model_);
  AigManager& mgr = *unroller.target();
  CnfConv conv(&mgr, solver.get(), options_.cnf_algo, false, false);
  // The formula is assumed and not asserted, so one solver can answer all the queries without one
  // affecting the next.
  auto unsat = [&](unsigned long f) { return !solver->solve({conv.clausify(f)}); };
  auto at = [&](unsigned long f, int k) { return unroller.unroll(f, k); };
  const unsigned long t0 = at(trans_, 0);
  if (!unsat(mgr.aig_and(at(init_, 0), AigManager::aig_not(at(sequence[0], 0))))) return false;
  for (std::size_t i = 1; i < sequence.size(); ++i)
    if (!unsat(mgr.aig_and(mgr.aig_and(at(sequence[i - 1], 0), t0),
                           AigManager::aig_not(at(sequence[i], 1)))))
      return false;
  return unsat(mgr.aig_and(at(sequence.back(), 0), AigManager::aig_not(at(property_, 0))));
}

bool Avy::debug_check_trace(const Frames& frames) {
  if (frames.empty()) return true;
  if (!frames[0].empty()) return false;
  std::vector<unsigned long> sequence{init_};
  for (std::size_t k = 1; k < frames.size(); ++k)
    sequence.push_back(frame_formula(frames, k));
  return debug_check_safe(sequence);
}

// Rebuilds the labelled unrolling in a plain solver from frames_. It fits the interpolants only
// while frames_ is as get_interpolants saw it, so before mksafe rewrites the cubes or new_frame
// raises K.
bool Avy::debug_check_interpolants(const std::vector<unsigned long>& interpolants) {
  std::unique_ptr<SatSolver> solver(factory_->new_satsolver(false));
  ItpUnroll unroller(model_);
  AigManager& mgr = *unroller.target();
  CnfConv conv(&mgr, solver.get(), options_.cnf_algo, false, false);
  const int K = static_cast<int>(frames_.size()) - 1;
  std::vector<SatLit> label(static_cast<std::size_t>(K) + 1);
  label[0] = conv.clausify(unroller.unroll(init_, 0));
  for (int j = 1; j <= K; ++j)
    label[static_cast<std::size_t>(j)] = solver->new_var();
  std::vector<SatLit> clause;
  for (int m = 1; m <= K; ++m)
    for (const Cube& c : frames_[static_cast<std::size_t>(m)])
      for (int j = 1; j <= m; ++j) {
        clause.assign(1, -label[static_cast<std::size_t>(j)]);
        for (unsigned long l : c)
          clause.push_back(-conv.clausify(unroller.unroll(l, j)));
        solver->add_clause(clause);
      }
  for (int j = 0; j < K; ++j)
    solver->add_clause(
        {-label[static_cast<std::size_t>(j)], conv.clausify(unroller.unroll(trans_, j))});
  solver->add_clause(
      {-label[static_cast<std::size_t>(K)], -conv.clausify(unroller.unroll(property_, K))});
  std::vector<SatLit> assumptions;
  for (std::size_t m = 0; m < interpolants.size(); ++m) {
    const SatLit x = conv.clausify(unroller.unroll(interpolants[m], static_cast<int>(m) + 1));
    // Labels 0 to m must imply the interpolant, and labels m+1 to K must contradict it. Both
    // halves are needed: true passes the first alone and false the second.
    assumptions.assign(label.begin(), label.begin() + static_cast<long>(m) + 1);
    assumptions.push_back(-x);
    if (solver->solve(assumptions)) return false;
    assumptions.assign(label.begin() + static_cast<long>(m) + 1, label.end());
    assumptions.push_back(x);
    if (solver->solve(assumptions)) return false;
  }
  return true;
}

} // namespace tenic3
