// The record the IC3 core shares with its modules: the frames of blocked
// cubes under their activation labels in the main solver, the labels of the
// initial, transition and bad-state formulas, the counterexample trace and
// the statistics; with it the frame cubes, the proof obligations and their
// queue, the order of literals in a cube and the text of cubes.
//
//   qrx::ic3::IC3State st;                  // empty; prop_idx -1
//   st.solver = factory->new_satsolver(...); // owned from now on
//   st.frames.emplace_back();                // frame 0
//   st.labels.push_back(st.solver->new_var());
//   st.add_cube_as_clause(cube, ~st.labels[0]);
//   if (st.solve(st.assumptions, false)) ...
//
// Frame k holds the cubes blocked at exactly level k; the states of level k
// satisfy the clauses of every active cube of frames k and above (level 0
// is further limited to the initial states). A cube is a vector of literals
// sorted by cube_lt, read as their conjunction; its clause is the
// disjunction of the negated literals.
#pragma once

#include "qrx/ic3/core/InitValues.h"
#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/ic3/solver/IC3SatSolver.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/infrastructure/os.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TheoryLit.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace qrx::ic3 {

class RLiveQuery;

using Cube = std::vector<TheoryLit>;

// Literal order of cubes: term id ascending, the positive literal first.
inline bool cube_lt(TheoryLit a, TheoryLit b) {
  const std::uint64_t ia = a.atom()->get_id(), ib = b.atom()->get_id();
  if (ia != ib) return ia < ib;
  return !a.negated() && b.negated();
}
// "[ " then, per literal, an optional "~", the term id, "{", the term and
// "} ", then "]".
std::string cube2str(ModelManager* model, const Cube& cube);

struct outcube {
  ModelManager* model;
  const Cube* cube;
};
struct outcubelist {
  ModelManager* model;
  const std::vector<Cube>* cubes;
};
std::ostream& operator<<(std::ostream& out, const outcube& c);
std::ostream& operator<<(std::ostream& out, const outcubelist& l);

// Adds the CPU seconds of its own lifetime to a time statistic.
class CpuTimer {
public:
  explicit CpuTimer(double& total) : total_(total), start_(get_cpu_time_sec()) {}
  ~CpuTimer() { total_ += get_cpu_time_sec() - start_; }
  CpuTimer(const CpuTimer&) = delete;
  CpuTimer& operator=(const CpuTimer&) = delete;

private:
  double& total_;
  double start_;
};

struct FrameCube {
  FrameCube() = default;
  explicit FrameCube(const Cube& c) : cube(c) { calc_abstraction(); }

  void calc_abstraction() { abstraction = signature(cube); }
  // The literal's bit in a signature: 1 << ((2 * term id + negated) % 64).
  static std::uint64_t signature_bit(TheoryLit l) {
    return std::uint64_t(1) << ((2 * std::uint64_t(l.atom()->get_id()) + (l.negated() ? 1 : 0)) %
                                64);
  }
  // OR of signature_bit over the literals of c.
  static std::uint64_t signature(const Cube& c);
  // Every literal of this cube is in the other one: this clause implies the
  // other's.
  bool subsumes(const FrameCube& other) const;
  // Strictly increasing in cube_lt.
  bool debug_check_good() const;

  Cube cube;
  // OR of 1 << ((2 * term id + negated) % 64) over the literals: a cube
  // whose literal lacks its bit in another's cannot be part of it.
  std::uint64_t abstraction = 0;
  const void* clause = nullptr; // the clause's handle in the main solver; null until added
  bool active = true;           // false once a stronger cube of this level or above subsumes it
  // With IC3Core::skip_known_pushes: the value of IC3State::frame_changes
  // when pushing this cube to the next level last failed; 0 never.
  std::uint64_t push_failed = 0;
  // With IC3Core::push_witnesses: the state of that failed query's model
  // (a state of the level, outside the cube, with a successor in it), its
  // literals in the order of their words (TheoryLit::word).
  Cube push_witness;
  // The signature of push_witness (as abstraction), and whether it is over
  // the state variables and gives each a value.
  std::uint64_t push_witness_bits = 0;
  bool push_witness_complete = false;
  // With a step store that keeps them: the values of the state variables in
  // that state (in the order of the model's state variables; null where the
  // model gave none), which decide the atoms the witness does not hold.
  std::vector<const Term_*> push_witness_values;
  // With IC3Core::push_inductive_sets: the set this cube belongs to, whose
  // clauses with the transition relation imply themselves at the next
  // state (the set's number; 0 none). It holds while the number is
  // IC3Core's current one.
  std::uint64_t inductive_set = 0;
};

class ProofObligation {
public:
  ProofObligation(const Cube* c, int lvl, int seq) : cube(c), level(lvl), seqno(seq) {}
  virtual ~ProofObligation() = default;
  ProofObligation(const ProofObligation&) = delete;
  ProofObligation& operator=(const ProofObligation&) = delete;

  // The obligations of the chain from this one along next, this one included.
  std::size_t length() const;

  const Cube* cube;                // the cube to block; not owned
  std::int32_t level;              // 0: the cube holds initial states
  std::int32_t seqno;              // creation number within one blocking call; 0 the root
  ProofObligation* next = nullptr; // the obligation this cube reaches in one step; null the root
};

// A heap of obligations, the lowest level on top and, among equal levels,
// the newest (highest seqno). It does not own them.
class ProofObligationQueue {
public:
  void push(ProofObligation* o);
  void pop();
  ProofObligation* top() const { return heap_.front(); }
  bool empty() const { return heap_.empty(); }
  std::size_t size() const { return heap_.size(); }

private:
  std::vector<ProofObligation*> heap_;
};

class IC3State {
public:
  IC3State() = default;
  ~IC3State();
  IC3State(const IC3State&) = delete;
  IC3State& operator=(const IC3State&) = delete;

  // lit followed by the negated literals of the cube, as one clause of the
  // main solver; answers its handle.
  const void* add_cube_as_clause(const Cube& cube, TheoryLit lit);
  // The main solver's answer to the assumptions; with approx_ok and a
  // positive ic3core.solve_approx_limit the approximate solver, whose every
  // answer but unsatisfiable counts as satisfiable. Throws Prover::error
  // (no answer) once the newest frame has had max_frame_queries queries.
  // A query that may be approximate leaves the theories' model unbuilt.
  bool solve(const std::vector<TheoryLit>& assumptions, bool approx_ok) {
    return solve(assumptions, approx_ok, !approx_ok);
  }
  // As above, with the theories' model built on a satisfiable answer only
  // when model_wanted (an exact query whose answer alone is read wants none).
  bool solve(const std::vector<TheoryLit>& assumptions, bool approx_ok, bool model_wanted);
  // Whether the cube holds an initial state (init_values first).
  bool is_initial(const Cube& cube);
  // With init_as_cube: reads the initial formula as a conjunction of state
  // variables and their negations into init_cube, or leaves init_cube
  // empty when it is none (or contradicts itself).
  void read_init_cube();
  // The answer of the level-0 query for a cube (no trans, no frames):
  // 1 it meets the initial states, 0 it does not, 2 init_cube cannot tell
  // (a literal over an atom that is not a state variable).
  std::uint8_t cube_meets_init(const Cube& cube) const;
  // Appends the negated labels of frames 0 to end - 1, which switch their
  // clauses off; nothing with lower_labels_free.
  void assume_labels_off(std::vector<TheoryLit>& as, std::size_t end) const;
  // Appends the labels of the levels from `from` on, the frames below
  // switched off as by assume_labels_off: the frames of level `from`.
  void assume_levels_from(std::vector<TheoryLit>& as, std::size_t from) const;
  // Appends the assumptions of a step out of the frames of level `from`:
  // the bad states off, the initial states on (initial) or off, the
  // transition relation, the shoal, then those frames as by
  // assume_levels_from.
  void assume_step_from(std::vector<TheoryLit>& as, bool initial, std::size_t from) const;
  // Whether the states of the level (the clauses of its frame and those
  // above) already keep out every state of the cube.
  bool level_excludes(int level, const Cube& cube);
  std::string cube2str(const Cube& cube) const;
  // Adds the other state's counters and times to this one's.
  void update_stats(const IC3State& other);

  Logger* logger = nullptr;                   // shared
  ModelManager* model = nullptr;              // shared
  OptionsManager* opts = nullptr;             // shared
  std::int32_t prop_idx = -1;                 // -1 until initialised
  const Term_* prop = nullptr;                // a replacing property term, or null
  IC3SatSolver* solver = nullptr;             // owned; made by the initialiser
  std::vector<std::vector<FrameCube>> frames; // the cubes blocked at exactly level k
  std::vector<TheoryLit> labels;              // activation label of each frame
  std::vector<std::uint64_t> num_inactive;    // per frame, cubes inactive since its collection
  TheoryLit init_label;                       // of the initial formula
  TheoryLit trans_label;                      // of the transition formula
  TheoryLit bad_label;                        // of the bad-state formula
  const RLiveQuery* rlive_query = nullptr;    // the recurrence query, or null
  // Queries leave the labels of the frames they switch off unassumed: a
  // free label can be false, and the clauses under it hold only when it is
  // true, so every answer and unsat core is that of the query assuming its
  // negation (each label occurs negated only in the solver's clauses).
  bool lower_labels_free = false;
  // The initial formula is asserted alone under init_label: a cube meets it
  // exactly when no literal contradicts init_cube, which answers the
  // level-0 queries without the solver (set by the prover).
  bool init_as_cube = false;
  hsh::HashMap<const Term_*, bool> init_cube; // state variable: negated
  TheoryLit shoal_label;                      // recurrence mode: keeps states out of the shoals
  TheoryLit shoal_next_label;                 // recurrence mode: keeps successors out of them
  std::vector<TheoryLit> assumptions;         // scratch of every query
  std::uint64_t relind_since_reset = 0;       // relative-induction clauses since the last reset
  std::uint64_t blocking_iterations = 0;      // since the last progress line
  std::uint64_t reset_frequency = 0;          // 0: the heuristics are never reset
  std::vector<Cube> cex_trace;                // one cube per step, step 0 first
  // The initial formula's conjuncts fix state variables (x = 0, y = x,
  // not b): a cube with a literal they make false holds no initial state,
  // which answers a level-0 query without the solver (set by the prover;
  // the core and the liveness handler add the formulas they assert under
  // init_label).
  bool use_init_values = false;
  InitValues init_values;
  // Queries since the newest frame was opened beyond which solve ends the
  // proof without an answer (0: no bound); set by the initialiser.
  std::int32_t max_frame_queries = 0;
  std::int32_t frame_first_query = 0; // num_solve_calls when the newest frame was opened
  // Why the bound applies, when not by the initialiser: said after the
  // bound's name when it ends the proof (null: nothing).
  const char* max_frame_queries_reason = nullptr;
  // With IC3Core::skip_known_pushes: per frame k, the value of frame_changes
  // when the states of level k (the clauses of frames k and above) last
  // became fewer; frame_changes counts such changes from 1.
  std::vector<std::uint64_t> frame_changed;
  std::uint64_t frame_changes = 1;

  std::int32_t num_solve_calls = 0;
  std::int32_t num_solve_sat_calls = 0;
  std::int32_t num_solve_unsat_calls = 0;
  std::int32_t num_added_cubes = 0;
  std::int32_t num_subsumed_cubes = 0;
  std::int32_t num_added_ctgs = 0;
  std::int32_t num_reset_main = 0;
  std::int32_t num_gc_frame = 0;
  std::int32_t num_try_blocking = 0;
  double solve_time = 0;
  double solve_sat_time = 0;
  double solve_unsat_time = 0;
  double rec_block_cube_time = 0;
  double generalize_model_time = 0;
  double generalize_and_push_time = 0;
  double ctg_time = 0;
  double propagate_forward_time = 0;
  double try_blocking_time = 0;
  double gc_frame_time = 0;
  double prove_time = 0;
};

} // namespace qrx::ic3
