// The base of every IC3 prover: one IC3Core, run with the modules of the
// prover, and the prover's operations forwarded to it once for all of them.
// A prover keeps its modules in a record that is its first base, so that
// they are made before the core and outlive it, and hands the core their
// addresses as one IC3Modules:
//
//   struct MyModuleSet {
//     explicit MyModuleSet(OptionsManager* opts)
//         : initializer(opts), model_extractor(&initializer), ... {}
//     MyInitializer initializer;           // one member per module, named
//     MyModelExtractor model_extractor;    // as in IC3Modules and made with
//     ...                                  // the modules it works with
//   };
//   class MyProver : public MyModuleSet, public IC3CoreProver {
//   public:
//     MyProver(Logger* l, ModelManager* m, OptionsManager* o)
//         : MyModuleSet(o), IC3CoreProver(l, m, o, modules_of<MyModuleSet>(*this)) {}
//   };
//
// A prover overrides what its modules add: figures, learnt information
// beyond the core's clauses, an invariant in another vocabulary.
#pragma once

#include "qrx/ic3/core/IC3Core.h"
#include "qrx/ic3/core/IC3Module.h"
#include "qrx/ic3/prover/AnswerCheck.h"
#include "qrx/ic3/prover/Prover.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qrx::ic3 {

// The record of a module set's members, found by the names of IC3Modules;
// an optional module the set does not have stays null.
template <class Set> IC3Modules modules_of(Set& s) {
  IC3Modules m;
  m.initializer = &s.initializer;
  m.model_extractor = &s.model_extractor;
  m.model_generalizer = &s.model_generalizer;
  m.cube_generalizer = &s.cube_generalizer;
  m.cex_handler = &s.cex_handler;
  m.cube_blocker = &s.cube_blocker;
  if constexpr (requires { s.live_handler; }) m.live_handler = &s.live_handler;
  if constexpr (requires { s.po_manager; }) m.po_manager = &s.po_manager;
  if constexpr (requires { s.progress_printer; }) m.progress_printer = &s.progress_printer;
  if constexpr (requires { s.debugger; }) m.debugger = &s.debugger;
  return m;
}

class IC3CoreProver : public Prover {
public:
  // The core's answer; a liveness property holds only once
  // klive_invariant_passes accepts the invariant of the safety question it
  // became, and a failed or undecided check ends the proof with unknown.
  Verdict prove(int prop_idx) override;
  // The certificate of the core's invariant of the last proof on the system
  // the core proved (the working model with the k-liveness or k-zeno
  // encoding the live handler added to it, and the constraints of the
  // handler's reduction: a liveness-to-safety product, retired k-zeno
  // conditions): it holds in the initial states, is kept by the transition
  // relation and implies the property the core proved. False (out left
  // as it was) when the core has no invariant.
  bool klive_certificate_of(InvariantCertificate* out);
  // Whether a fresh solver accepts that certificate: PASSED, FAILED when a
  // check finds a state against it or there is none, UNDECIDED when the
  // solver leaves a check undecided.
  CheckOutcome klive_invariant_passes();
  const InvariantCertificate* checked_certificate() const override {
    return certified ? &certificate : nullptr;
  }
  // The reduction of the live handler, the default one without a handler.
  IC3LiveHandler::Reduction reduction();
  // The invariant klive_invariant_passes checks: the core's, over the
  // working model's vocabulary.
  virtual bool klive_certificate(Cubes* out) { return core.get_final_invariant(out); }
  // The liveness handler's diverging variables, when there is one.
  void get_counterexample_diverging_vars(std::vector<const Term_*>& vars) override {
    core.get_counterexample_diverging_vars(vars);
  }
  // The core's trace in place of out's contents; out stays as it was when
  // no trace could be made (-2).
  int get_counterexample_trace(Cubes* out) override {
    Cubes trace;
    const int loop = core.get_counterexample_trace(&trace);
    if (loop != -2) *out = std::move(trace);
    return loop;
  }
  bool get_final_invariant(Cubes* out) override { return core.get_final_invariant(out); }
  Stats get_stats() override { return core.get_stats(); }
  void set_search_bound_callback(const SearchBoundCallback* cb) override {
    core.set_search_bound_callback(cb);
  }
  // Takes the info's clauses for frame 1 of the next proof.
  void set_learnt_info(LearntInfo* info) override;
  // The invariant, else the clauses of the last frame; owned by the caller.
  LearntInfo* get_learnt_info() override;

  // Recurrence mode: the query for the next prove, set before the first
  // one, and a shoal for the running search.
  void set_rlive_query(const RLiveQuery* q) { core.set_rlive_query(q); }
  void add_rlive_shoal(const Term_* shoal) { core.add_rlive_shoal(shoal); }

  IC3Core core;

protected:
  IC3CoreProver(Logger* logger, ModelManager* model, OptionsManager* opts,
                const IC3Modules& modules)
      : core(logger, model, opts, modules) {}
  // qrx::ic3::all_refuted with the core's options and logger; the solver's
  // reason for a query it left undecided goes to undecided_reason unless
  // that holds one already.
  CheckOutcome all_refuted(std::span<const Term_* const> queries, const char* what, int level = 2);
  // The property term the core proves: the replacing one, else the
  // working model's property at the core's index.
  const Term_* proved_property() const {
    return core.state.prop != nullptr ? core.state.prop
                                      : core.state.model->properties()
                                            .at(static_cast<std::size_t>(core.state.prop_idx))
                                            .term;
  }
  // Why the solver left a check undecided, for the unknown it makes: cleared
  // before each check of an answer.
  std::string undecided_reason;
  // The certificate of the last "holds", once checked.
  InvariantCertificate certificate;
  bool certified = false;
};

// The learnt information of a core (its invariant, else the clauses of its
// last frame; owned by the caller), and the clauses of one handed to a core
// for frame 1 of its next proof.
Prover::LearntInfo* core_learnt_info(IC3Core& core);
void set_core_learnt_info(IC3Core& core, Prover::LearntInfo* info);

} // namespace qrx::ic3
