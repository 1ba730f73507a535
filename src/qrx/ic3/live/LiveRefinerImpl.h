// What the two refiners of abstract lasso counterexamples share: a bounded
// model checker running beside them (a lasso it finds is a real
// counterexample), the prefix refinement (the lasso unrolled through its loop
// until it is refuted, new predicates taken from the interpolants and
// shrunk by a minimiser), and the ranking-relation refinement (monotone
// subterms of the transition relation as templates, then the simple lassos
// of the path given to the LassoRankFinder).
//
//   class MyRefiner : public qrx::ic3::LiveRefinerImpl { ... };   // supplies the minimiser
//   r.initialize(prop);
//   r.refine_prefix(trace, atoms, loop);    // 0 with pred_set grown, 2 nothing learnt
//   RankRel rel = r.refine_ranking(trace, atoms, rankrels, live_loop);
//
// Step results: 0 refined, 1 a real counterexample, 2 not refined.
#pragma once

#include "qrx/ic3/bmc/BmcProver.h"
#include "qrx/ic3/live/LassoRankFinder.h"
#include "qrx/ic3/live/RankRel.h"
#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/ic3/unroll/Unroller.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/terms/TheoryLit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qrx {
class Environment;
}

namespace qrx::ic3 {

class SmtAbstractor;

// The predicate minimiser of the prefix refinement over an abstraction:
// whether the candidates, with the known predicates, block the abstract
// path, shrinking them to a subset that still does.
class LivePredMinimizer {
public:
  using Cube = std::vector<TheoryLit>;
  using Trace = std::vector<Cube>;

  LivePredMinimizer() = default;
  virtual ~LivePredMinimizer() = default;
  LivePredMinimizer(const LivePredMinimizer&) = delete;
  LivePredMinimizer& operator=(const LivePredMinimizer&) = delete;

  virtual bool operator()(const Trace& path, const Term_* trans,
                          const hsh::HashSet<const Term_*>& known,
                          std::vector<const Term_*>& candidates) = 0;
};

// The maker of the minimisers over an abstraction, registered by the
// abstraction package (which owns the minimiser) before its first use.
using LivePredMinimizerMaker = LivePredMinimizer* (*)(ModelManager* model, OptionsManager* opts,
                                                      SmtAbstractor* abstractor,
                                                      Unroller* unroller);
void set_live_pred_minimizer_maker(LivePredMinimizerMaker maker);
// A new minimiser owned by the caller; throws Prover::error when no maker
// is registered.
LivePredMinimizer* new_live_pred_minimizer(ModelManager* model, OptionsManager* opts,
                                           SmtAbstractor* abstractor, Unroller* unroller);

class LiveRefinerImpl {
public:
  using Cube = std::vector<TheoryLit>;
  using Trace = std::vector<Cube>;
  using TermSet = hsh::HashSet<const Term_*>;

  LiveRefinerImpl(Logger* logger, ModelManager* model, OptionsManager* opts,
                  bool abstract_bool_vars, bool use_bmc);
  virtual ~LiveRefinerImpl();
  LiveRefinerImpl(const LiveRefinerImpl&) = delete;
  LiveRefinerImpl& operator=(const LiveRefinerImpl&) = delete;

  virtual SmtAbstractor* get_abstractor() = 0;
  // Null where there is no abstraction to minimise over: the predicates
  // are kept as learnt.
  virtual LivePredMinimizer* get_pred_minimizer() = 0;

  // Takes trans and the state variables; with use_bmc starts the bounded
  // model checker on prop in lasso mode.
  void initialize(const Term_* prop);
  // True without use_bmc; else steps the checker while its bound is below
  // k, false when it found a counterexample on the way.
  bool bmc_check_until(int k);
  // One step of the checker: 0 no path of the new length (and from then
  // on), 1 a counterexample, 2 none at that length.
  int bmc_step();
  // Steps the checker until a counterexample (1) or no path of a longer
  // length (0), polling the options between steps. Reaching the depth
  // bmc.max_k, else live.refine_bmc_max_k (neither set: no bound), ends the
  // proof without an answer (a Prover::error naming the bound).
  int bmc_search();
  // 0 when the lasso looping back to loop_index is refuted within
  // l2s_max_unroll passes (pred_set grown), else 2.
  std::uint8_t refine_prefix(const Trace& trace, const TermSet& atoms, std::size_t loop_index);
  void minimize_prefix_predicates(const Trace& trace, std::size_t loop_index, std::size_t last_time,
                                  const TermSet& atoms);
  // With use_bmc the checker's lasso and its loop index; else -2.
  int counterexample(Trace* out);

  void init_ranking_templates();
  // A new relation ruling out the loop from live_loop on, or an empty one.
  RankRel refine_ranking(const Trace& trace, const TermSet& atoms,
                         const std::vector<RankRel>& rankrels, std::size_t live_loop);
  RankRel refine_ranking_templates(Environment& env, const Trace& trace, std::size_t live_loop,
                                   const TermSet& atoms, const std::vector<RankRel>& rankrels);

  Logger* logger;
  ModelManager* model;
  OptionsManager* opts;
  std::vector<const Term_*> statevars;
  TermSet bool_statevars;
  int max_unroll;
  bool eager_refine;
  bool use_ranking = true;
  bool refine_ranktemplates;
  Unroller unroller;
  LassoRankFinder rankfinder;
  std::vector<const Term_*> new_preds;
  std::vector<RankRel> new_rankrels;
  TermSet pred_set;
  bool templates_pending = true;
  const Term_* trans = nullptr;
  std::vector<const Term_*> templates;
  bool use_bmc;
  BmcProver* bmc = nullptr; // owned; only with use_bmc
  bool bmc_no_path = false; // the checker ended early: no path of some length
  bool abstract_bool_vars;

protected:
  // The literals of a state at a step, as one conjunction.
  const Term_* state_at(const Cube& c, int time);
};

// f with every arithmetic equality a = b as (a <= b) and (b <= a), then
// without term-level if-then-else.
const Term_* split_equalities(TermManager* tm, const Term_* f);

} // namespace qrx::ic3
