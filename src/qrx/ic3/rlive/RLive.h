// The liveness prover that decides a liveness property by chains of
// reachability queries: from the initial states to a fair state (one where
// the property's term is false), from there to the next fair state, and so
// on. An unreachable query gives a shoal, a region from which no fair state
// can be reached, excluded from every later query; a chain whose fair state
// repeats an earlier one closes a fair loop. With Boolean IC3 (mode 0, purely
// Boolean models) that loop is a counterexample; with IC3 over implicit
// abstraction (mode 1) it goes to the abstract-loop refiner, which confirms
// it or rules it out by predicates and ranking relations, the latter built
// into the model by a well-founded-relation encoding.
//
//   qrx::ic3::RLive p(&logger, &model, &options, qrx::ic3::ProverMode::CONCRETE_IC3);
//   qrx::ic3::Verdict r = p.prove(0);
//   int loop = p.get_counterexample_trace(&trace);
//
// The logger, the model and the options are borrowed and outlive the
// prover; the model keeps the variables the encoding adds.
#pragma once

#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/ic3/prover/AnswerCheck.h"
#include "qrx/ic3/prover/InvariantCertificate.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/ic3/prover/ProverMode.h"
#include "qrx/ic3/reduce/RLiveInvarChecker.h"
#include "qrx/ic3/core/RLiveInfQuery.h"
#include "qrx/ic3/solver/IC3SatSolver.h"
#include "qrx/infrastructure/Logger.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qrx::ic3 {

class RLiveRefiner;
class SmtAbstractor;

class RLive : public Prover {
public:
  using Cube = std::vector<TheoryLit>;
  using Trace = std::vector<Cube>;
  using Stack = std::vector<Trace>;

  // Mode 0 needs a purely Boolean model ("rlive (live.mode 4) in mode 0
  // takes Boolean models only: ..." otherwise); other modes than 0 and 1
  // are refused with "rlive invar checker not available for the selected
  // mode: " and the mode.
  RLive(Logger* logger, ModelManager* model, OptionsManager* opts, ProverMode::Mode mode);
  ~RLive() override;

  // A "holds" is given only once certificate_passes accepts the main
  // check's invariant with the shoals; a failed or undecided check ends the
  // proof with unknown (QRX_IC3_NO_ANSWER).
  Verdict prove(int prop_idx) override;
  // Whether a fresh solver shows, over the model's transition relation
  // (with the well-founded-relation encoding), that every path meets a
  // state outside the query's target only finitely often: each shoal, in
  // the order found, is left only for an earlier one and all successors of
  // its states outside the target lie in earlier ones; the invariant holds
  // in the initial states outside the shoals, is kept until a shoal is
  // entered, and all successors of its states outside the target lie in
  // the shoals. PASSED, FAILED when a query finds a state against it,
  // UNDECIDED when the solver leaves one undecided.
  CheckOutcome certificate_passes(const Term_* inv, const RLiveQuery& query);
  // The invariant of the main check's proof.
  virtual const Term_* main_invariant(RLiveInvarChecker& main);
  // -2 (out untouched) without a counterexample; otherwise its loop index.
  int get_counterexample_trace(Cubes* out) override;
  // The invariant of the last "holds": every reachable state lies in the
  // main invariant or in a shoal. False (out untouched) without one.
  bool get_final_invariant(Cubes* out) override;
  // The certificate certificate_passes accepted for the last "holds": that
  // invariant with the recurrence queries; null after any other answer.
  const InvariantCertificate* checked_certificate() const override {
    return certified ? &certificate : nullptr;
  }
  // "rlive_num_sequences" ... "rlive_prove_time", counters added up over
  // the prove calls of the object.
  Stats get_stats() override;
  void set_search_bound_callback(const SearchBoundCallback* cb) override { search_bound_cb = cb; }

  // Pushes the checker's trace; false in mode 1 when it mentions an atom
  // that is neither a predicate nor (unabstracted) a Boolean state variable.
  bool add_reached(RLiveInvarChecker* checker, Stack& stack, const RLiveInfQuery& query);
  // 1 the loop closing at trace f is real (cex set), 0 refined, 2 failure.
  std::uint8_t refine_abstraction(std::size_t f, Stack& stack, RLiveInfQuery& query,
                                  RLiveRefiner* refiner);
  void add_predicate(RLiveInfQuery& query, const Term_* p);

  // The well-founded-relation encoding of the relations just added to
  // query.rankrels: ".wf_saved", the ".saved." copies and their constraints.
  void install_wfr_encoding(RLiveInfQuery& query, const std::vector<RankRel>& added);
  // Null before the encoding exists; else (no learnt relation decreased
  // since the saved state) and wf_saved.
  const Term_* get_prop_premise(const RLiveInfQuery& query);

  // Dead-state pruning: a fresh one-step solver over the transition
  // relation (through the abstraction in mode 1), with empty label maps.
  void init_dead_pruning(RLiveInfQuery& query);
  void dead_pruning_add_predicate(const Term_* p);
  TheoryLit dead_pruning_lit(TheoryLit lit, bool next);
  // True when every successor of cur lies in a shoal; shoals gets the
  // shoals found on the way, in order.
  bool prune_dead(const Cube& cur, std::vector<const Term_*>& shoals, RLiveInfQuery& query);

  Logger* logger;
  ModelManager* model;
  OptionsManager* options;
  ProverMode::Mode mode;
  // The factory of the reachability checkers; static, not owned.
  RLiveInvarCheckerFactory* checker_factory;
  int prop_index = -1;
  const Term_* prop = nullptr;
  Cubes cex;
  int cex_loop = -2;
  std::vector<const Term_*> shoals; // of the running proof, in the order found
  std::string undecided_reason;     // why the solver left the last check undecided
  InvariantCertificate certificate; // of the last check of a "holds"
  bool certified = false;           // whether that check passed for this proof
  const SearchBoundCallback* search_bound_cb = nullptr;
  SmtAbstractor* dp_abstractor = nullptr;                  // owned, mode 1 only
  IC3SatSolver* dp_solver = nullptr;                       // owned
  hsh::HashMap<const Term_*, const Term_*> dp_cur_labels;  // predicate to its label
  hsh::HashMap<const Term_*, const Term_*> dp_next_labels; // label to its next-state label
  std::uint64_t num_sequences = 0;
  std::uint64_t num_queries = 0;
  std::uint64_t num_shoals = 0;
  std::uint64_t max_sequence_length = 0;
  std::uint64_t num_liveness_refinements = 0;
  std::uint64_t num_liveness_predicates = 0;
  std::uint64_t num_liveness_rankrels = 0;
  std::uint64_t num_dead_pruning_calls = 0;
  std::uint64_t num_dead_pruning_shoals = 0;
  std::uint64_t num_dead_pruning_blocked = 0;
  double dead_pruning_time = 0;
  double prove_time = 0;

private:
  Verdict search(RLiveInfQuery& query, RLiveRefiner* refiner);
  const Term_* dp_abstract(const Term_* t);
  TheoryLit dp_map(TheoryLit l);
  // The conjunction, in cube order, of the literals whose mapped literal
  // is in the core.
  const Term_* core_shoal(const Cube& c, const hsh::HashSet<TheoryLit>& core);
  void marker(const char* m);
  void end_progress_line();
  int progress_level = 1000;
};

} // namespace qrx::ic3
