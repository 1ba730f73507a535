// Dual approximated reachability ("dar"): a forward sequence F_0 .. F_n
// over-approximating the states reachable in i steps and a backward
// sequence B_0 .. B_n over-approximating the states that reach a bad state
// in i steps, both refined by Craig interpolants. A refinement of one
// transition is a local strengthening; when none exists the model is
// unrolled from the initial states against the backward sets (global
// strengthening), which finds a counterexample or refines both sequences
// by an interpolation sequence. The property holds once either sequence
// stops growing.
//
//   tenic3::ItpDar dar(options, &model, 0);  // throws Prover::error without proofs
//   tenic3::Verdict r = dar.prove();         // VIOLATED: the trace is kept
//   dar.get_counterexample_trace(&trace);    // -1 finite, -2 none
//
// F elements are held at step 0 of the unroller, B elements at step 1.
// The engine needs a SAT back end that records resolution proofs; it has no
// depth or time limit of its own and offers no invariant. A liveness
// property is left undecided (2).
#pragma once

#include "tenic3/cnf/CnfConv.h"
#include "tenic3/itp/ItpManager.h"
#include "tenic3/itp/ItpUnroll.h"
#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"
#include "tenic3/sat/SatSolver.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tenic3 {

class ItpDar : public Prover {
public:
  ItpDar(const Options& options, Model* model, std::uint64_t prop);
  ~ItpDar() override;
  ItpDar(const ItpDar&) = delete;
  ItpDar& operator=(const ItpDar&) = delete;

  Verdict prove() override;
  Stats get_stats() override;
  bool set_search_bound_callback(const SearchBoundCallback* callback) override {
    bound_callback_ = callback;
    return true;
  }
  int get_counterexample_trace(Trace* out) override;
  bool get_final_invariant(Clauses* out) override {
    (void)out;
    return false;
  }

  // Fetches the initial and transition relations once; the bad states are
  // the negated property. Answers the bad-state formula.
  unsigned long setup_init_trans();
  // The largest k with F_k(0) & T(0) & B_(n-k)(1) unsatisfiable, trying
  // k = n first; -1 when there is none.
  int find_strengthen();
  // Refines F upwards from F_a (appending F_(n+1)) and, unless forward
  // only, B from B_(n-a) (appending B_(n+1)).
  void iter_ls(int a, bool forward_only);
  // find_strengthen, then iter_ls from its answer; false when there is none.
  bool loc_strengthen();
  // Unrolls from the initial states against the backward sets: false when
  // a counterexample was found (the trace holds it), else both sequences
  // are refined and extended.
  bool glb_strengthen();
  // True when F (forward) or B has an element inside the union of the
  // earlier ones.
  bool fixpoint(bool forward);
  // Fills the trace with steps 0 .. depth of the last satisfiable query.
  void extract_cex(int depth);
  // Fresh global solver and manager; fresh local ones with their groups.
  void reset_glb();
  void reset_loc();

  // Self-checks that the engine's own flow does not call; true when the
  // checked property holds. The interpolant of a local query F_i, B_(n-i)
  // (backward: B_i, F_(n-i)), of a global query of depth k at cut j, and
  // the invariants of the forward (backward) sequence.
  bool debug_check_loc_itp(int n, int i, unsigned long itp, bool backward);
  bool debug_check_glb_itp(int n, int j, int k, unsigned long itp);
  bool debug_check_rs(bool backward);

  // The sequences, as formulas of the unroller's manager.
  const std::vector<unsigned long>& forward() const { return F_; }
  const std::vector<unsigned long>& backward() const { return B_; }
  ItpUnroll& unroller() { return *unroller_; }

private:
  // The literal a held at step `from`, moved to step `to`.
  unsigned long retime(unsigned long a, int to);
  // Solves `assumptions_` with the manager, counted and timed.
  bool solve(ItpManager& manager);
  // The interpolant of the last refutation of the manager's solver, B side
  // `groups`, as a formula of the model; counted and timed.
  unsigned long interpolant(ItpManager& manager, SatSolver& solver, const std::vector<int>& groups);
  // Converted in a group of a manager, timed.
  SatLit clausify(ItpManager& manager, unsigned long a, int group);
  // Sets the three places of a local query: T(0), F_k, B_(n-k).
  void place_local(int k, int n);
  // A two-step trace from the model of the failed local query.
  void extract_local_cex();
  // A fresh plain solver with a simple converter over the unroller's
  // manager, for the self-checks; true when f is unsatisfiable.
  bool unsatisfiable(unsigned long f);

  Options options_;
  Model* model_;                            // not owned
  std::uint64_t prop_;                      // index of the property checked
  unsigned long init_ = 0;                  // I of the model, 0 until fetched
  unsigned long trans_ = 0;                 // T of the model, 0 until fetched
  unsigned long bad_ = 0;                   // negated property of the model
  unsigned long trans0_ = 0;                // T(0)
  SatSolverFactory* factory_;               // back end of "-sat-solver"
  std::unique_ptr<SatSolver> loc_solver_;   // proof solver of the local queries
  std::unique_ptr<SatSolver> plain_solver_; // initial check and fixpoints
  std::unique_ptr<ItpUnroll> unroller_;     // frame copies of the model
  std::unique_ptr<CnfConv> plain_conv_;     // unroller's manager -> plain solver
  std::unique_ptr<ItpManager> loc_mgr_;     // groups of the local queries
  std::unique_ptr<SatSolver> glb_solver_;   // proof solver of the global step
  std::unique_ptr<ItpManager> glb_mgr_;     // groups of the global step
  Verdict result_ = Verdict::UNDECIDED;
  std::vector<SatLit> assumptions_; // of the query being made
  const SearchBoundCallback* bound_callback_ = nullptr;
  std::vector<unsigned long> F_;                // forward sequence, at step 0
  std::vector<unsigned long> B_;                // backward sequence, at step 1
  int group_t_ = 0, group_f_ = 0, group_b_ = 0; // local groups
  std::vector<int> glb_groups_;                 // global groups, in opening order
  Trace trace_;                                 // the counterexample, one step per frame
  unsigned verbosity_;
  unsigned reached_depth_ = 0; // index of the main loop's iteration
  int num_sat_checks_ = 0, num_fixpoint_checks_ = 0, num_loc_strengthen_ = 0,
      num_glb_strengthen_ = 0, num_interpolants_ = 0;
  double prove_time_ = 0, clausify_time_ = 0, solve_time_ = 0, itp_time_ = 0, fixpoint_time_ = 0;
};

} // namespace tenic3
