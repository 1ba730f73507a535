// The IC3 core's shared record: the order and text of cubes, the signatures
// and subsumption of frame cubes, the queue of proof obligations, and the
// state's queries (a cube as a frame clause, a solver call with its
// statistics and its per-frame bound, the initial-state tests with the
// initial formula read as a cube, the assumptions of levels and steps).
#include "qrx/ic3/core/IC3State.h"

#include "qrx/ic3/prover/Prover.h"
#include "qrx/terms/TermOutput.h"

#include <algorithm>
#include <ostream>
#include <sstream>

namespace qrx::ic3 {

namespace {

std::uint64_t id_of(TheoryLit l) {
  return l.atom()->get_id();
}

// Heap order: a below b when b has the lower level, or the same level and
// the higher seqno.
bool below(const ProofObligation* a, const ProofObligation* b) {
  // The standard heap keeps the greatest element on top, so the lower level must compare as
  // greater. Obligations (level 2, seqno 9), (1, 4) and (1, 7) come off as (1, 7), (1, 4), (2, 9).
  if (a->level != b->level) return a->level > b->level;
  return a->seqno < b->seqno;
}

} // namespace

// With term ids 12 and 15, the cube of not x and y reads "[ ~12{x} 15{y} ]"; an empty cube reads
// "[ ]".
std::string cube2str(ModelManager* model, const Cube& cube) {
  std::ostringstream out;
  out << "[ ";
  for (TheoryLit l : cube) {
    if (l.negated()) out << '~';
    out << id_of(l) << '{' << outterm(*model->get_term_manager(), l.atom()) << "} ";
  }
  out << ']';
  return out.str();
}

std::ostream& operator<<(std::ostream& out, const outcube& c) {
  return out << cube2str(c.model, *c.cube);
}

std::ostream& operator<<(std::ostream& out, const outcubelist& l) {
  out << '[';
  for (const Cube& c : *l.cubes)
    out << "\n   " << cube2str(l.model, c);
  return out << "\n]";
}

// ---- frame cubes -------------------------------------------------------------

std::uint64_t FrameCube::signature(const Cube& c) {
  std::uint64_t bits = 0;
  // Different literals can share a bit: negated ids 5 and 37 give 11 and 75 % 64 = 11. A missing
  // bit therefore proves a literal absent, while a present one proves nothing.
  for (TheoryLit l : c)
    bits |= signature_bit(l);
  return bits;
}

bool FrameCube::subsumes(const FrameCube& other) const {
  // Both tests only reject early. The signatures must match the current cubes, so calc_abstraction
  // has to follow any change to a cube, or a true subsumption may be missed. The binary search
  // that settles the rest needs the other cube sorted by cube_lt.
  if (cube.size() > other.cube.size() || (abstraction & ~other.abstraction) != 0) return false;
  for (TheoryLit l : cube)
    if (!std::binary_search(other.cube.begin(), other.cube.end(), l, cube_lt)) return false;
  return true;
}

// Equal neighbours fail as well, so a cube with a duplicate literal is not good; empty and
// one-literal cubes pass.
bool FrameCube::debug_check_good() const {
  for (std::size_t i = 1; i < cube.size(); ++i)
    if (!cube_lt(cube[i - 1], cube[i])) return false;
  return true;
}

// ---- proof obligations ------------------------------------------------------------

std::size_t ProofObligation::length() const {
  // Counts 1 for a root and relies on the next chain ending in null.
  std::size_t n = 0;
  for (const ProofObligation* o = this; o != nullptr; o = o->next)
    ++n;
  return n;
}

// Level and seqno must not change while an obligation is queued, since the heap is ordered by them
// only at push and pop.
void ProofObligationQueue::push(ProofObligation* o) {
  heap_.push_back(o);
  std::push_heap(heap_.begin(), heap_.end(), below);
}

void ProofObligationQueue::pop() {
  // Moves the top pointer to the back, where pop_back drops it; the obligation itself is not
  // deleted. The queue must not be empty.
  std::pop_heap(heap_.begin(), heap_.end(), below);
  heap_.pop_back();
}

// ---- the state ---------------------------------------------------------------------

IC3State::~IC3State() {
  delete solver;
}

// With lit the negation of a frame label L, the cube {a, ~b} becomes (~L or ~a or b), which binds
// only while L is assumed. An empty cube leaves lit alone as a unit clause.
const void* IC3State::add_cube_as_clause(const Cube& cube, TheoryLit lit) {
  std::vector<TheoryLit> clause;
  clause.reserve(cube.size() + 1);
  clause.push_back(lit);
  for (TheoryLit l : cube)
    clause.push_back(~l);
  return solver->add_clause(clause);
}

bool IC3State::solve(const std::vector<TheoryLit>& as, bool approx_ok, bool model_wanted) {
  const int limit = opts->ic3core.solve_approx_limit;
  // Tested before the call is counted, so exactly max_frame_queries queries run per frame: with a
  // bound of 100 and frame_first_query 250, the calls that raise the counter to 251 through 350
  // run and the next one throws.
  if (max_frame_queries > 0 && num_solve_calls - frame_first_query >= max_frame_queries)
    throw Prover::error("IC3 stopped: the search at frame " +
                            std::to_string(frames.empty() ? 0 : frames.size() - 1) +
                            " reached ic3ipa.max_frame_queries solver queries" +
                            (max_frame_queries_reason != nullptr
                                 ? std::string(" ") + max_frame_queries_reason
                                 : std::string()),
                        QRX_IC3_NO_ANSWER);
  solver->enable_model(model_wanted);
  ++num_solve_calls;
  const double start = get_cpu_time_sec();
  bool sat;
  // Only the answer 1 counts as unsatisfiable, so false is a definite answer while true may just
  // mean that the approximate search did not decide. A limit of 0 selects the exact solver.
  if (approx_ok && limit != 0)
    sat = solver->solve_approx(as, static_cast<std::uint64_t>(limit)) != 1;
  else
    sat = solver->solve(as);
  const double elapsed = get_cpu_time_sec() - start;
  solve_time += elapsed;
  if (sat) {
    solve_sat_time += elapsed;
    ++num_solve_sat_calls;
  } else {
    solve_unsat_time += elapsed;
    ++num_solve_unsat_calls;
  }
  return sat;
}

bool IC3State::is_initial(const Cube& cube) {
  // A literal that the initial values make false settles the answer without a query. Otherwise the
  // shared assumptions are overwritten, so the cube passed in must not be that vector.
  if (init_values.excludes(*model->get_term_manager(), cube)) return false;
  assumptions.clear();
  assumptions.push_back(init_label);
  assumptions.push_back(~trans_label);
  assumptions.push_back(~bad_label);
  // Every frame is switched off, leaving the cube to be tested against what init_label activates.
  assume_labels_off(assumptions, labels.size());
  assumptions.insert(assumptions.end(), cube.begin(), cube.end());
  return solve(assumptions, false);
}

void IC3State::read_init_cube() {
  init_cube.clear();
  if (!init_as_cube) return;
  const TermManager& tm = *model->get_term_manager();
  std::vector<const Term_*> conjuncts;
  split_conjuncts(tm, model->get_init(), conjuncts);
  for (const Term_* t : conjuncts) {
    // The constant true restricts nothing, and it is no state variable, so the test below would
    // discard the whole cube. If it is the only conjunct, init_cube stays empty and
    // cube_meets_init answers 2.
    if (t == tm.get_true_term()) continue;
    const TheoryLit l = literal_of(tm, t);
    // insert keeps an earlier entry: a repeated conjunct is harmless, but x together with not x
    // finds the opposite sign stored and empties init_cube.
    auto [it, fresh] = init_cube.insert({l.atom(), l.negated()});
    if (!model->is_statevar(l.atom()) || (!fresh && it->second != l.negated())) {
      init_cube.clear();
      return;
    }
  }
}

std::uint8_t IC3State::cube_meets_init(const Cube& cube) const {
  if (init_cube.empty()) return 2;
  // A contradiction only clears this flag instead of returning 0, because a later literal over
  // another kind of atom must still give 2.
  bool meets = true;
  for (std::size_t i = 0; i < cube.size(); ++i) {
    const TheoryLit l = cube[i];
    if (!model->is_statevar(l.atom())) return 2;
    // A state variable absent from init_cube is unconstrained. If the initial formula is not x,
    // the cube {~x, y} meets it and {x, y} does not.
    auto it = init_cube.find(l.atom());
    if (it != init_cube.end() && it->second != l.negated()) meets = false;
    // Sorted by cube_lt: a variable and its negation are neighbours.
    if (i > 0 && cube[i - 1].atom() == l.atom() && !(cube[i - 1] == l)) meets = false;
  }
  return meets ? 1 : 0;
}

void IC3State::assume_labels_off(std::vector<TheoryLit>& as, std::size_t end) const {
  if (lower_labels_free) return;
  for (std::size_t i = 0; i < end; ++i)
    as.push_back(~labels[i]);
}

void IC3State::assume_levels_from(std::vector<TheoryLit>& as, std::size_t from) const {
  // With four labels and from = 2 this appends ~L0, ~L1, L2, L3; a from past the end switches all
  // four off.
  from = std::min(from, labels.size());
  assume_labels_off(as, from);
  for (std::size_t i = from; i < labels.size(); ++i)
    as.push_back(labels[i]);
}

void IC3State::assume_step_from(std::vector<TheoryLit>& as, bool initial, std::size_t from) const {
  // Appends without clearing, so callers empty the vector first and add their own literals, such
  // as the primed cube in admit_inductive_set, afterwards.
  as.push_back(~bad_label);
  as.push_back(initial ? init_label : ~init_label);
  as.push_back(trans_label);
  if (!shoal_label.is_null()) as.push_back(shoal_label);
  assume_levels_from(as, from);
}

// Asks whether a state of the level lies in the cube; unsatisfiable means excluded. The query may
// be approximate, so an undecided one answers false, which leaves the cube not known to be
// excluded.
bool IC3State::level_excludes(int level, const Cube& cube) {
  assumptions.clear();
  assumptions.push_back(~trans_label);
  assumptions.push_back(~bad_label);
  assumptions.push_back(level == 0 ? init_label : ~init_label);
  assume_levels_from(assumptions, static_cast<std::size_t>(std::max(level, 0)));
  assumptions.insert(assumptions.end(), cube.begin(), cube.end());
  // Only the answer is read: the query needs no model.
  return !solve(assumptions, true);
}

std::string IC3State::cube2str(const Cube& cube) const {
  return qrx::ic3::cube2str(model, cube);
}

void IC3State::update_stats(const IC3State& o) {
  // Sums counters and times only; frames, labels and the solver stay untouched. The added calls
  // also count towards this state's max_frame_queries, because solve compares this counter with
  // frame_first_query.
  num_solve_calls += o.num_solve_calls;
  num_solve_sat_calls += o.num_solve_sat_calls;
  num_solve_unsat_calls += o.num_solve_unsat_calls;
  num_added_cubes += o.num_added_cubes;
  num_subsumed_cubes += o.num_subsumed_cubes;
  num_added_ctgs += o.num_added_ctgs;
  num_reset_main += o.num_reset_main;
  num_gc_frame += o.num_gc_frame;
  num_try_blocking += o.num_try_blocking;
  solve_time += o.solve_time;
  solve_sat_time += o.solve_sat_time;
  solve_unsat_time += o.solve_unsat_time;
  rec_block_cube_time += o.rec_block_cube_time;
  generalize_model_time += o.generalize_model_time;
  generalize_and_push_time += o.generalize_and_push_time;
  ctg_time += o.ctg_time;
  propagate_forward_time += o.propagate_forward_time;
  try_blocking_time += o.try_blocking_time;
  gc_frame_time += o.gc_frame_time;
  prove_time += o.prove_time;
}

} // namespace qrx::ic3
