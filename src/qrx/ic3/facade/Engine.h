// The one object through which a client drives the SMT IC3 engine: build a
// transition system over the terms of a solver environment, set options,
// fix an operating mode, prove one property at a time and read back the
// witness, the loop-back step, the diverging variables and statistics.
//
//   qrx::ic3::Engine e(&solver_env);                // solver_env outlives e
//   e.add_state_var(x, x_next);
//   e.set_init(tm->make_equal(x, zero));
//   e.set_trans(tm->make_equal(x_next, tm->make_plus(x, one)));
//   std::size_t p = e.add_property(tm->make_leq(zero, x), qrx::ic3::Engine::PROP_INVAR);
//   e.initialize(qrx::ic3::ProverMode::CONCRETE_IC3);
//   qrx::ic3::Verdict v = e.prove(p);                 // HOLDS or VIOLATED
//   std::vector<const qrx::Term_*> w = e.witness();   // steps, each ended by a null
//
// Every failure the facade detects is a Prover::error with a code of
// qrx_ic3_failure: QRX_IC3_INVALID_INDEX (-2) an index out of range in
// prove, QRX_IC3_NOT_INITIALIZED (-3) prove before initialize,
// QRX_IC3_NO_ANSWER (-4) the prover gave no answer (with an empty message
// when it stopped at its search bound without a reason of its own),
// QRX_IC3_REFINEMENT_FAILURE
// (-5, from the provers) a failed refinement, QRX_IC3_NO_TRACE (-6, from
// witness) a violated answer without a counterexample trace, QRX_IC3_ERROR
// (-1) everything else. One thread at a time.
#pragma once

#include "qrx/ic3/model/qrxic3_codes.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/terms/TermManager.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qrx {
class Environment;
}

namespace qrx::ic3 {

struct ProverState;

class Engine {
public:
  // The numbers of the C interface (qrx/ic3/model/qrxic3_codes.h).
  enum PropKind { PROP_INVAR = QRX_IC3_INVARIANT, PROP_LIVE = QRX_IC3_LIVENESS };
  using Stats = std::vector<std::pair<std::string, std::string>>;

  // Over the term manager of env, which must outlive the facade. The
  // termination test (not owned, null for none), polled by every proof at
  // its outer and refinement loops and handed to every solver environment
  // the engine makes, is usually env's own: a test that asks to stop ends
  // the proof with a -1 error "user-requested termination".
  explicit Engine(qrx::Environment* env, const TerminationTest* termination_test = nullptr);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- model building (after initialize only the system changes, except
  // ---- that a new property reaches the loaded model too)
  void add_state_var(const Term_* var, const Term_* next);
  void set_init(const Term_* f);
  void set_trans(const Term_* f);
  // The index of the new property; kind 2 is liveness, any other non-zero
  // kind an invariant.
  std::size_t add_property(const Term_* f, int kind);
  void add_param(const Term_* var);
  // An atom: Boolean, and not a constant, conjunction, disjunction,
  // negation or equivalence.
  void add_predicate(const Term_* pred);
  void set_kzeno_time_var(const Term_* var);
  void set_kzeno_bound(std::size_t prop_idx, const Term_* bound);
  void add_diverging_var_predicate(const Term_* var, const Term_* pred);

  // ---- constraints after initialize (they reach the loaded model)
  void add_init_constraint(const Term_* f);
  void add_step_constraint(const Term_* f, int step);
  void add_trans_constraint(const Term_* f);

  // ---- options
  // 0 silent, 1 to 3 the logger's levels 3 to 5.
  void set_verbosity(std::uint64_t level);
  // "section.name" = value.
  void set_option(const std::string& name, const std::string& value);
  void parse_options(const std::string& text);
  std::string options_help();

  // ---- running
  void initialize(int mode);
  // The callbacks stay the caller's; each prover made afterwards gets them,
  // and so does the current prover (one kept between proofs keeps using it).
  void set_search_bound_callback(const Prover::SearchBoundCallback* cb);
  void set_param_region_callback(Prover::ParamRegionCallback* cb);
  // HOLDS or VIOLATED; a proof without an answer is a QRX_IC3_NO_ANSWER
  // error.
  Verdict prove(std::size_t prop_idx);

  // ---- results
  // The literals of each step followed by a null, then one more null: the
  // states of a counterexample (conjunctions) or the clauses of an
  // inductive invariant.
  std::vector<const Term_*> witness();
  int witness_loopback();
  std::vector<const Term_*> witness_diverging_vars();
  Stats stats();

  // ---- accessors
  std::size_t num_state_vars();
  std::pair<const Term_*, const Term_*> get_state_var(std::size_t i);
  const Term_* get_init();
  const Term_* get_trans();
  std::size_t num_properties();
  std::size_t num_params();
  std::size_t num_predicates();
  const Term_* get_property(std::size_t i);
  const Term_* get_param(std::size_t i);
  const Term_* get_predicate(std::size_t i);
  int get_property_kind(std::size_t i);

  // ---- learnt information
  // Null, or a new object owned by the caller.
  Prover::LearntInfo* get_learnt_info();
  // Before initialize only; a copy is kept for the next prover.
  void set_learnt_info(const Prover::LearntInfo* info);

  // ---- VMT-LIB input and output
  // Replaces the model by the one the stream holds (a VMT-LIB script, or
  // Horn clauses of logic "HORN"); refused once initialised. A failure
  // leaves the model as it was.
  void from_vmt(std::istream& in);
  // Writes the model as VMT-LIB; a failure writes nothing.
  void to_vmt(std::ostream& out);

  // ---- Horn clauses
  // The model with its one invariant property as three Horn clauses of a
  // relation ".inv" over the state variables, in SMT-LIB 2 (logic HORN).
  void to_horn(std::ostream& out);

  // The record behind the facade (its model, options and prover).
  ProverState* get_state() const { return state_; }

private:
  ProverState* state_;
};

} // namespace qrx::ic3
