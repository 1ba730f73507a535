// Parameter synthesis with IC3: for which valuations of the model's
// parameters does an invariant property hold? Every counterexample the core
// finds yields a region of bad valuations, which is reported, blocked, and
// the proof goes on; what is left when the proof succeeds is the answer,
// handed out as the single literal of the final invariant.
//
//   qrx::ic3::IC3SmtParam p(&logger, &model, &options, qrx::l_Undef, -1);
//   p.set_param_region_callback(&cb);   // each bad region as it is found
//   if (p.prove(0) == qrx::ic3::Verdict::HOLDS) p.get_final_invariant(&clauses); // {{region}}
//
// IC3SmtParam runs concrete SMT IC3, IC3SmtAbsParam IC3 with implicit
// predicate abstraction (Boolean parameters only). With monotone Boolean
// parameters (a false parameter never removes behaviour) a prover may work
// in layers: valuations with at most L false parameters for L = 0, 1, ...,
// each layer a fresh inner prover seeded with what the previous one learnt.
// The constructor's lbool undefined takes layering and the bound from the
// options; true or false sets layering with the int as the bound.
#pragma once

#include "qrx/ic3/abs/IC3SmtAbs.h"
#include "qrx/ic3/core/IC3Core.h"
#include "qrx/ic3/param/ParamCexHandler.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/ic3/core/IC3CoreProver.h"
#include "qrx/ic3/sat/IC3SatLiveHandler.h"
#include "qrx/ic3/smt/IC3Smt.h"
#include "qrx/ic3/smt/IC3SmtModules.h"

#include <cstdint>
#include <vector>

namespace qrx::ic3 {

class IC3SmtParamLearntInfo : public IC3SmtAbsLearntInfo {
public:
  IC3SmtParamLearntInfo* clone() const override { return new IC3SmtParamLearntInfo(*this); }

  std::vector<const Term_*> blocked; // the blocking constraints, in order
};

// The operations both provers share, over the prover's modules. The learnt
// information of the Prover interface stays empty: the clauses hold under
// the blocked regions only (layers hand on get_param_learnt_info instead).
template <class Self> class ParamProverOps : public IC3CoreProver {
public:
  Verdict prove(int prop_idx) override;
  int get_counterexample_trace(Cubes* out) override;
  // One clause holding the region of good valuations; false without one.
  bool get_final_invariant(Cubes* out) override;
  bool set_param_region_callback(ParamRegionCallback* cb) override;
  // Owned by the caller.
  IC3SmtParamLearntInfo* get_param_learnt_info();
  // Takes the clauses (the list is emptied) and copies the rest.
  void set_param_learnt_info(IC3SmtParamLearntInfo* info);
  void set_learnt_info(LearntInfo* info) override { (void)info; }
  LearntInfo* get_learnt_info() override { return nullptr; }

protected:
  ParamProverOps(Logger* logger, ModelManager* model, OptionsManager* opts,
                 const IC3Modules& modules)
      : IC3CoreProver(logger, model, opts, modules) {}

  Verdict prove_plain(int prop_idx);
  // The certificate of a "holds": the region handed out, with the core's
  // invariant (of a liveness property, that of its reduction) within it,
  // checked. A failed or undecided check ends the proof with unknown.
  void certify_region();
  Verdict prove_layered(int prop_idx);
  // Whether a layer beyond the learnt one can still find a bad region.
  bool further_layer(const IC3SmtParamLearntInfo& info, const Term_* prop);
  void update_param_stats(const Self& other);
  // The links to the counterexample handler, layering and the bound.
  void link_param_modules(lbool layering, int bound);

private:
  Self& self() { return static_cast<Self&>(*this); }
};

// The modules of IC3SmtParam, linked to the initialiser's atom set and to
// the counterexample handler.
struct IC3SmtParamModuleSet {
  explicit IC3SmtParamModuleSet(OptionsManager* opts);

  IC3SolverFactory* factory;
  IC3SmtParamInitializer initializer;
  IC3SmtModelExtractor model_extractor;
  IC3SmtModelGeneralizer model_generalizer;
  IC3SmtParamCubeGeneralizer cube_generalizer;
  IC3SmtParamCexHandler cex_handler;
  IC3SmtCubeBlocker cube_blocker;
  IC3SmtParamProgressPrinter<IC3SmtParamCexHandler> progress_printer;
};

class IC3SmtParam : public IC3SmtParamModuleSet, public ParamProverOps<IC3SmtParam> {
public:
  IC3SmtParam(Logger* logger, ModelManager* model, OptionsManager* opts, lbool layering, int bound);

  // The core's figures, the SMT generalisation and preimage figures, then
  // the five figures of the parameter regions.
  Stats get_stats() override;
  // Adds the other prover's figures to this one's.
  void update_stats(const IC3SmtParam& other);

  bool layered;
  std::int32_t bound;
  Logger* logger;
  ModelManager* model;
  OptionsManager* opts;
};

// The modules of IC3SmtAbsParam, linked to the initialiser's predicates and
// to the counterexample handler.
struct IC3SmtAbsParamModuleSet {
  explicit IC3SmtAbsParamModuleSet(OptionsManager* opts);

  IC3SolverFactory* factory;
  IC3SmtAbsParamInitializer initializer;
  IC3SmtAbsModelExtractor model_extractor;
  IC3SmtAbsModelGeneralizer model_generalizer;
  IC3SatCubeGeneralizer cube_generalizer;
  IC3SmtAbsParamCexHandler cex_handler;
  IC3SmtCubeBlocker cube_blocker;
  IC3SmtAbsLiveHandler live_handler;
  IC3SmtParamProgressPrinter<IC3SmtAbsParamCexHandler> progress_printer;
};

class IC3SmtAbsParam : public IC3SmtAbsParamModuleSet, public ParamProverOps<IC3SmtAbsParam> {
public:
  IC3SmtAbsParam(Logger* logger, ModelManager* model, OptionsManager* opts, lbool layering,
                 int bound);

  // The core's figures, the abstraction's figures, then the five figures of
  // the parameter regions.
  Stats get_stats() override;
  void update_stats(const IC3SmtAbsParam& other);

  bool layered;
  std::int32_t bound;
  Logger* logger;
  ModelManager* model;
  OptionsManager* opts;
};

} // namespace qrx::ic3
