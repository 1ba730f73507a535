// The counterexamples of parameter synthesis: a counterexample found by
// the IC3 core shows that some parameter valuations are bad. The handler
// derives the region of bad valuations from it, reports it, blocks it for
// good in every solver of the proof, and lets the core go on; the
// counterexample stands only when no admissible initial state is left.
//
//   IC3SmtParamCexHandler      concrete SMT IC3 with a ParamCexHandler
//   IC3SmtAbsParamCexHandler   implicit abstraction: refinement first, then
//                              a concrete counterexample's region
//   IC3SmtParamInitializer     the SMT set-up, then the pending regions
//   IC3SmtAbsParamInitializer  the abstraction's set-up, then the pending regions
//   IC3SmtParamCubeGeneralizer interpolation that sees the blocked regions
//   IC3SmtParamProgressPrinter " [regions/traces<bound>]" on the progress line
#pragma once

#include "qrx/ic3/abs/IC3SmtAbs.h"
#include "qrx/ic3/param/ParamRegionExtractor.h"
#include "qrx/ic3/smt/IC3SmtModules.h"
#include "qrx/ic3/smt/SmtGeneralizer.h"

#include <cstdint>
#include <vector>

namespace qrx::ic3 {

class SmtParamGeneralizer : public SmtGeneralizer {
public:
  SmtParamGeneralizer(ModelManager* model, OptionsManager* opts)
      : SmtGeneralizer(model, opts), tm(model->get_term_manager()) {}

  // The blocking constraint joins the transition relation's side of every
  // later query.
  void block_param_region(const Term_* t) { add_constraints(tm->get_true_term(), t); }

private:
  TermManager* tm;
};

class IC3SmtParamCubeGeneralizer : public IC3SmtCubeGeneralizer {
public:
  // Parameter regions come from the obligations that reach the initial
  // states; the widened cubes keep the rule of dropping an interpolant that
  // holds initial states (joining a separation from them kept the search
  // over a rational guard from ending).
  IC3SmtParamCubeGeneralizer(bool itp, IC3SmtInitializer* init) : IC3SmtCubeGeneralizer(itp, init) {
    join_init_separation = false;
  }
  ~IC3SmtParamCubeGeneralizer() override;

  // With interpolation on, the SMT generaliser is a SmtParamGeneralizer.
  void init(IC3State* st) override;
  void block_param_region(const Term_* t);

private:
  void drop_generalizer();
};

class ParamCexHandler : public IC3Module {
public:
  // Raised, with an empty message, when the callback refuses a region.
  class interrupted : public Exception {
  public:
    interrupted() : Exception("", true) {}
  };

  // The generaliser and initialiser of concrete SMT IC3; null with implicit
  // abstraction.
  explicit ParamCexHandler(IC3SmtParamCubeGeneralizer* cg = nullptr,
                           IC3SmtInitializer* init = nullptr)
      : cube_generalizer(cg), initializer(init) {}
  ~ParamCexHandler() override;

  // Keeps the state and makes the extractor for the property proved.
  void init(IC3State* st) override;
  // True: the counterexample at the top of the queue stands; false: its
  // region was blocked and the core goes on.
  bool operator()(ProofObligationQueue& queue);
  // Each true while an initial state with an admissible valuation is left.
  bool block_bad_parameter_region(const ProofObligation* o);
  bool block_bad_parameter_trace(const ProofObligation* o);
  // The blocking constraint holds in every later query of the proof.
  void do_add_region(const Term_* t);
  void add_pending_blocked_regions();
  // The cubes of the obligation and of those it leads to, toward the bad
  // states. Appends.
  static void get_trace(const ProofObligation* o, std::vector<Cube>& out);
  // The extractor's final region; its time goes to minimization_time.
  const Term_* get_param_region();

  std::uint32_t num_regions = 0;
  std::uint32_t num_traces = 0;
  double region_time = 0;
  double trace_time = 0;
  double minimization_time = 0;
  ParamRegionExtractor* extractor = nullptr; // owned
  IC3SmtParamCubeGeneralizer* cube_generalizer = nullptr;
  IC3SmtInitializer* initializer = nullptr;
  Prover::ParamRegionCallback* region_callback = nullptr;
  std::vector<const Term_*> blocked_regions;

private:
  const Term_* extract(const ProofObligation* o, bool first_state_only);
  // Reports (logs), installs and records t; then whether an initial state
  // is left.
  bool block(const Term_* t, bool log);
  bool has_initial_state();
};

class IC3SmtParamCexHandler : public IC3SmtCexHandler {
public:
  IC3SmtParamCexHandler(IC3SolverFactory* f, IC3SmtParamCubeGeneralizer* cg,
                        IC3SmtInitializer* init)
      : IC3SmtCexHandler(f), param_handler(cg, init) {}

  void init(IC3State* st) override;
  bool operator()(ProofObligationQueue& queue) override;
  using IC3SmtCexHandler::operator();

  const Term_* region = nullptr; // the final region of a layered proof
  ParamCexHandler param_handler;
};

class IC3SmtAbsParamCexHandler : public IC3SmtAbsCexHandler {
public:
  IC3SmtAbsParamCexHandler(IC3SolverFactory* f, IC3SmtAbsInitializer* init)
      : IC3SmtAbsCexHandler(f, init) {}

  // Throws "Only Boolean parameters allowed with implicit abstraction".
  void init(IC3State* st) override;
  bool operator()(ProofObligationQueue& queue) override;
  using IC3SmtAbsCexHandler::operator();

  const Term_* region = nullptr;
  ParamCexHandler param_handler;
};

class IC3SmtParamInitializer : public IC3SmtInitializer {
public:
  IC3SmtParamInitializer(IC3SolverFactory* f, IC3SmtParamCexHandler* cex)
      : IC3SmtInitializer(f, false), cex_handler(cex) {}

  void operator()() override;

  IC3SmtParamCexHandler* cex_handler = nullptr;
};

class IC3SmtAbsParamInitializer : public IC3SmtAbsInitializer {
public:
  IC3SmtAbsParamInitializer(IC3SolverFactory* f, IC3SmtAbsParamCexHandler* cex)
      : IC3SmtAbsInitializer(f), cex_handler(cex) {}

  // Turns off the initial predicates, the initial reset and the simple
  // property in the shared options (the change outlives the proof).
  void init(IC3State* st) override;
  void operator()() override;

  IC3SmtAbsParamCexHandler* cex_handler = nullptr;
};

// After the set-up of the main solver: the parameters preferred as positive
// branching literals when monotonic, then the constraints handed over.
void install_param_setup(IC3State* st, ParamCexHandler& handler);

template <class H> class IC3SmtParamProgressPrinter : public IC3ProgressPrinter {
public:
  explicit IC3SmtParamProgressPrinter(H* cex) : cex_handler(cex) {}
  void print(Logger* logger) override {
    if (cex_handler == nullptr) return;
    const ParamCexHandler& p = cex_handler->param_handler;
    *logger << " [" << p.num_regions;
    if (state != nullptr && state->opts->ic3param.param_blk_ptrace) *logger << "/" << p.num_traces;
    if (bound >= 0) *logger << "<" << bound << ">";
    *logger << "]" << flushlog;
  }

  H* cex_handler = nullptr;
  std::int32_t bound = -1;
};

} // namespace qrx::ic3
