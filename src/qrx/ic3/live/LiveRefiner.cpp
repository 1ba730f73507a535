// The refinement of abstract lassos of liveness to safety: the lasso
// projected onto the encoding's atoms, its loop start found, then
// predicates from its prefix, a ranking relation of its loop or a new
// k-liveness bound learnt, and bounded model checking deciding when nothing
// is learnt.
#include "qrx/ic3/live/LiveRefiner.h"

#include "qrx/arr/LitListOutput.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/terms/TermOutput.h"

#include <algorithm>

namespace qrx::ic3 {

namespace {

// The atom with its leading negations removed.
const Term_* strip_not(const TermManager& tm, const Term_* t) {
  while (t != nullptr && tm.get_tag(t->get_symbol()) == SymbolTag::NOT)
    t = t->get_child(0);
  return t;
}

bool lit_order(TheoryLit a, TheoryLit b) {
  if (a.atom() != b.atom()) return a.atom()->get_id() < b.atom()->get_id();
  return !a.negated() && b.negated();
}

// Every literal of small also occurs in big; both are sorted by lit_order.
bool contained(const std::vector<TheoryLit>& small, const std::vector<TheoryLit>& big) {
  std::size_t j = 0;
  for (TheoryLit l : small) {
    while (j < big.size() && lit_order(big[j], l))
      ++j;
    if (j == big.size() || big[j] != l) return false;
    ++j;
  }
  return true;
}

} // namespace

LiveRefiner::LiveRefiner(Logger* logger, ModelManager* model, OptionsManager* options,
                         SmtAbstractor* abstractor, LiveEncoder* encoder, const Term_* prop,
                         bool abstract_bool_vars)
    : LiveRefinerImpl(logger, model, options, abstract_bool_vars, options->live.l2s_use_bmc),
      abstractor(abstractor), encoder(encoder), use_klive(options->live.l2s_use_klive) {
  if (abstractor != nullptr)
    minimizer.reset(new_live_pred_minimizer(model, options, abstractor, &unroller));
  use_ranking = encoder->use_ranking;
  initialize(prop);
}

LiveOutcome LiveRefiner::refine(const Trace& cex, const TermSet& atoms,
                                const std::vector<RankRel>& rankrels) {
  const std::size_t n = cex.size();
  if (!bmc_check_until(int(n))) return LiveOutcome::COUNTEREXAMPLE;
  new_preds.clear();
  pred_set.clear();
  new_rankrels.clear();
  // Fewer than two states close no loop.
  if (n < 2) return LiveOutcome::FAILED;
  TermManager* tm = model->get_term_manager();
  const Term_* f = encoder->fairness;
  const Term_* a = strip_not(*tm, f);
  const Term_* s = encoder->saved;
  const Term_* r = encoder->ranked;
  Trace proj(n);
  // One entry per state, null where the state has no literal on it.
  std::vector<const Term_*> fair(n, nullptr), saved(n, nullptr), ranked(n, nullptr);
  for (std::size_t i = 0; i < n; ++i) {
    for (TheoryLit l : cex[i]) {
      const Term_* t = l.negated() ? tm->make_not(l.atom()) : l.atom();
      if (a != nullptr && l.atom() == a)
        fair[i] = t;
      else if (s != nullptr && l.atom() == s)
        saved[i] = t;
      else if (r != nullptr && l.atom() == r)
        ranked[i] = t;
      else if (atoms.count(l.atom()) != 0 ||
               (!abstract_bool_vars && bool_statevars.count(l.atom()) != 0))
        proj[i].push_back(l);
    }
    std::sort(proj[i].begin(), proj[i].end(), lit_order);
    QRX_LOG(*logger, "IC3", 4) << "abstract cex state " << i << ": " << outlitlist(*tm, cex[i])
                               << endlog;
    QRX_LOG(*logger, "IC3", 4) << "abstract live cex state " << i << ": "
                               << outlitlist(*tm, proj[i]) << endlog;
  }
  QRX_LOG(*logger, "IC3", 4) << "abstract fariness sequence: " << outtermlist(*tm, fair) << endlog;
  QRX_LOG(*logger, "IC3", 4) << "abstract saved sequence: " << outtermlist(*tm, saved) << endlog;
  QRX_LOG(*logger, "IC3", 4) << "abstract ranked sequence: " << outtermlist(*tm, ranked) << endlog;
  const auto is_fair = [&](std::size_t k) { return f != nullptr && fair[k] == f; };
  std::size_t loop = n;
  bool examined = false;
  for (std::size_t i = n - 1; i-- > 0;) {
    examined = examined || is_fair(i);
    if (examined && contained(proj[n - 1], proj[i])) {
      loop = i;
      break;
    }
  }
  proj.pop_back();
  std::size_t rank_viol = n, live_loop = n;
  if (use_ranking) {
    for (std::size_t k = n - 1; k-- > 0;)
      if (r != nullptr && ranked[k] == r) {
        rank_viol = k + 1;
        break;
      }
    for (std::size_t k = rank_viol; k-- > 0;)
      if (s != nullptr && saved[k] == s) {
        live_loop = k;
        break;
      }
  }
  for (std::size_t k = 0; k + 1 < n; ++k)
    if (fair[k] != nullptr) proj[k].push_back(literal_of(*tm, fair[k]));
  QRX_LOG(*logger, "IC3", 4) << "loopidx: " << loop << ", liveloop: " << live_loop
                             << ", rankviol: " << rank_viol << endlog;
  const std::uint8_t m = refine_prefix(proj, atoms, loop);
  LiveOutcome res = LiveOutcome::REFINED;
  bool ranked_found = false;
  if (!(m == 0 && !eager_refine) && use_ranking) {
    if (templates_pending) {
      templates_pending = false;
      init_ranking_templates();
    }
    RankRel rel = refine_ranking(proj, atoms, rankrels, live_loop);
    if (rel.rank == nullptr || rel.bound == nullptr) {
      proj.resize(rank_viol);
      rel = refine_ranking(proj, atoms, rankrels, live_loop);
    }
    if (rel.rank != nullptr && rel.bound != nullptr) {
      gather_atoms(tm, tm->make_leq(rel.bound, rel.rank), pred_set, abstract_bool_vars);
      new_rankrels.push_back(rel);
      ranked_found = true;
    }
  }
  if (!ranked_found && m == 2) {
    std::size_t count = 0;
    for (std::size_t k = 0; k < n; ++k)
      count += is_fair(k) ? 1 : 0;
    // The bound it has already would bring the same lasso back.
    if (use_ranking && use_klive && encoder->klive_bound != tm->make_number(int(count))) {
      encoder->set_klive_counter(count);
    } else {
      res = LiveOutcome::FAILED;
    }
  }
  if (res == LiveOutcome::REFINED) {
    new_preds.assign(pred_set.begin(), pred_set.end());
    return res;
  }
  // Nothing learnt: the bounded checker decides, up to its bound. Its early
  // end (no path of the new length) shows nothing about this lasso, and
  // reporting a refinement without anything learnt would only bring the
  // same lasso back, so that is no refinement either.
  if (res == LiveOutcome::FAILED && use_bmc && bmc_search() == 1) res = LiveOutcome::COUNTEREXAMPLE;
  return res;
}

} // namespace qrx::ic3
