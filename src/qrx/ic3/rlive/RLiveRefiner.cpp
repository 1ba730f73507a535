// The refinement of candidate fair loops over implicit abstraction: the
// prover's chain of abstract traces flattened into one, every repeated
// abstract state proposing a lasso, each lasso refined by predicates of its
// prefix or by a ranking relation, and the bounded model checker deciding
// when no candidate is refined.
#include "qrx/ic3/rlive/RLiveRefiner.h"

#include "qrx/arr/LitListOutput.h"

namespace qrx::ic3 {

RLiveRefiner::AbstractLoopEnumerator::AbstractLoopEnumerator(RLiveRefiner* refiner,
                                                             std::size_t loop_start,
                                                             const Stack& stack)
    : refiner(refiner), loop_start(loop_start), stack(stack) {
  for (std::size_t i = 0; i < stack.size(); ++i) {
    trace.insert(trace.end(), stack[i].begin(), stack[i].end());
    if (i == loop_start) loop_index = trace.size() - 1;
  }
  if (!trace.empty() && loop_index == trace.size() - 1) trace.push_back(trace.back());
  TermManager* tm = refiner->model->get_term_manager();
  for (std::size_t j = 0; j < trace.size(); ++j) {
    const Term_* s = nullptr;
    for (TheoryLit l : trace[j]) {
      const Term_* t = l.negated() ? tm->make_not(l.atom()) : l.atom();
      s = s == nullptr ? t : tm->make_and(s, t);
    }
    states[s != nullptr ? s : tm->get_true_term()].insert(int(j));
  }
  for (auto it = states.begin(); it != states.end();)
    it = it->second.size() < 2 ? states.erase(it) : std::next(it);
}

bool RLiveRefiner::AbstractLoopEnumerator::next(Trace& out, std::size_t& loop) {
  if (states.empty()) return false;
  const auto it = states.begin();
  const int a = *it->second.rbegin();
  loop = std::size_t(*it->second.begin());
  out.assign(trace.begin(), trace.begin() + a);
  it->second.erase(a);
  if (it->second.size() <= 1) states.erase(it);
  return true;
}

RLiveRefiner::RLiveRefiner(Logger* logger, ModelManager* model, OptionsManager* options)
    : LiveRefinerImpl(logger, model, options, options->ic3ipa.abstract_bool_vars, true),
      abstractor(std::make_unique<SmtAbstractor>(model, options->ic3ipa.abstract_bool_vars)),
      minimizer(model, options, abstractor.get(), &unroller) {
  use_ranking = true;
}

void RLiveRefiner::initialize(const RLiveInfQuery& q) {
  query = &q;
  LiveRefinerImpl::initialize(q.target);
}

RLiveRefiner::RefineResult RLiveRefiner::refine(std::size_t loop_start, const Stack& stack) {
  RefineResult result;
  new_preds.clear();
  pred_set.clear();
  new_rankrels.clear();
  AbstractLoopEnumerator e(this, loop_start, stack);
  while (bmc->reached_k < int(e.trace.size())) {
    const int r = bmc_step();
    if (r == 1) {
      result.status = 1;
      return result;
    }
    if (r == 0) break;
  }
  TermManager* tm = model->get_term_manager();
  std::uint8_t status = 2;
  bool done = false;
  Trace cex;
  std::size_t loop = 0;
  while (!done && e.next(cex, loop)) {
    pred_set.clear();
    for (std::size_t k = 0; k < cex.size(); ++k)
      QRX_LOG(*logger, "IC3", 4) << "abstract cex " << k << (k == loop ? '*' : ' ') << ": "
                                 << outlitlist(*tm, cex[k]) << endlog;
    refine_prefix(cex, query->preds, loop);
    if (!pred_set.empty()) {
      new_preds.assign(pred_set.begin(), pred_set.end());
      status = 0;
      if (!eager_refine) break;
    } else {
      status = 2;
    }
    if (templates_pending) {
      templates_pending = false;
      init_ranking_templates();
    }
    const RankRel rel = refine_ranking(cex, query->preds, query->rankrels, loop);
    if (rel.rank != nullptr && rel.bound != nullptr) {
      TermSet atoms;
      gather_atoms(tm, tm->make_leq(rel.bound, rel.rank), atoms, abstract_bool_vars);
      new_preds.insert(new_preds.end(), atoms.begin(), atoms.end());
      new_rankrels.push_back(rel);
      status = 0;
      done = true;
    } else if (status == 0) {
      done = true;
    }
  }
  if (status != 0) {
    // No candidate refined: the bounded checker decides, up to its bound.
    // Its early end (no path of some length) says nothing about the loop,
    // and an empty refinement would only bring the same candidate back: not
    // refined.
    status = bmc_search() == 1 ? 1 : 2;
  }
  result.status = status;
  result.preds = new_preds;
  result.rankrels = new_rankrels;
  return result;
}

} // namespace qrx::ic3
