// IC3 over a localisation abstraction: the visible latches of each frame,
// the abstract next-state form, the test of abstract counterexamples and
// the statistics. The refinements are in AbsIC3Refine.cpp.
#include "tenic3/ic3/AbsIC3.h"

#include "tenic3/utils/Utils.h"

#include <algorithm>
#include <cmath>

namespace tenic3 {

AbsIC3::AbsIC3(const Options& options, Model* model, std::uint64_t prop)
    : IC3(options, model, prop) {}

AbsIC3::~AbsIC3() = default;

// A new frame starts with a copy of the last frame's visible latches, and make_visible adds from a
// frame upwards, so both steps keep each set contained in the next.
void AbsIC3::new_frame() {
  IC3::new_frame();
  if (refinement_vars.empty()) {
    refinement_vars.emplace_back();
  } else {
    refinement_vars.push_back(refinement_vars.back());
  }
  refinement_vars.back().max_load_factor(1.0f);
}

void AbsIC3::get_next(const Cube& cube, Cube& out, int level) {
  // Levels are clamped to the existing sets: with three sets, level -1 reads set 0 and level 7
  // reads set 2. Without a set the subtraction would wrap, so new_frame has to run first.
  const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(std::max(level, 0)),
                                              refinement_vars.size() - 1);
  const std::unordered_set<unsigned long>& visible = refinement_vars[k];
  for (unsigned long l : cube) {
    const unsigned long v = l & ~1UL;
    if (!visible.count(v)) {
      // A hidden latch is left unconstrained whatever its sign; pushing true still gives out one
      // entry per literal of the cube.
      out.push_back(model->aig_mgr->aig_true());
      continue;
    }
    const unsigned long next = model->next_value(v);
    out.push_back((l & 1UL) ? AigManager::aig_not(next) : next);
  }
}

bool AbsIC3::is_cex(ProofObligationQueue& queue) {
  const ProofObligation* o = queue.top();
  if (o->level != 0 && !is_initial(*o->cube)) return false;
  // The refinement reads the obligation, so it runs before the queue is cleared. Only when it
  // answers false does the trace count as a counterexample; a chain longer than top_frame() + 1
  // restarts the search without asking it.
  if (static_cast<int>(o->length()) > top_frame() + 1 || refine_cex(*o)) {
    // The search at this depth starts over under the refined abstraction.
    queue.clear();
    return false;
  }
  return true;
}

bool AbsIC3::refine_cex(const ProofObligation& po) {
  return options.aic3_ref_bmc ? refine_cex_bmc(po) : refine_cex_ic3(po);
}

int AbsIC3::extend_k_liveness() {
  bmc_sink.reset();
  bmc_eq_lits.clear();
  return IC3::extend_k_liveness();
}

// The latch must be a positive literal, since get_next clears the sign before its lookup.
void AbsIC3::make_visible(unsigned long latch, int from) {
  for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < refinement_vars.size(); ++i)
    refinement_vars[i].insert(latch);
}

unsigned long AbsIC3::latch_eq(unsigned long latch) {
  AigManager* m = model->aig_mgr;
  const unsigned long n = model->next(latch);
  const unsigned long f = model->next_value(latch);
  const unsigned long both = m->aig_and(n, f);
  const unsigned long neither = m->aig_and(AigManager::aig_not(n), AigManager::aig_not(f));
  // Equality as both or neither: n = f = 1 makes the first product true, while n = 1 and f = 0
  // makes both products false and so the result.
  return AigManager::aig_not(m->aig_and(AigManager::aig_not(both), AigManager::aig_not(neither)));
}

unsigned long AbsIC3::get_frame_formula(const std::vector<Frame>& list, int level, bool primed) {
  AigManager* m = model->aig_mgr;
  unsigned long result = m->aig_true();
  if (level == 0) {
    for (unsigned long v : model->statevars())
      result = m->aig_and(result, model->init_formula(v));
    return result;
  }
  if (level < 0 || level >= static_cast<int>(list.size())) return result;
  for (std::size_t f = static_cast<std::size_t>(level); f < list.size(); ++f)
    for (const FrameCube& fc : list[f]) {
      if (!fc.active) continue;
      // The cube is negated literal by literal: {a, b} gives NOT a, then NOT a OR NOT b. An empty
      // cube leaves false, which makes the whole result false.
      unsigned long clause = m->aig_false();
      for (unsigned long l : fc.lits) {
        const unsigned long lit = primed ? (model->next(l & ~1UL) ^ (l & 1UL)) : l;
        // clause or not lit
        clause = AigManager::aig_not(m->aig_and(AigManager::aig_not(clause), lit));
      }
      result = m->aig_and(result, clause);
    }
  return result;
}

Stats AbsIC3::get_stats() {
  Stats s = IC3::get_stats();
  // The last two entries of the base statistics are set aside and put back at the end, so there
  // must be at least two.
  std::vector<std::pair<std::string, std::string>> tail(s.end() - 2, s.end());
  s.erase(s.end() - 2, s.end());
  std::size_t lowest = 0, highest = 0, total = 0;
  if (!refinement_vars.empty()) {
    lowest = refinement_vars.front().size();
    highest = refinement_vars.back().size();
    for (const auto& set : refinement_vars)
      total += set.size();
  }
  const std::size_t sets = std::max<std::size_t>(refinement_vars.size(), 1);
  add_stat(s, "num_refinements", num_refinements);
  add_stat(s, "refinement_time", refinement_time);
  add_stat(s, "min_refinement_vars", lowest);
  add_stat(s, "max_refinement_vars", highest);
  // The average is rounded up: 7 latches over 3 sets give (7 + 2) / 3 = 3.
  add_stat(s, "avg_refinement_vars", (total + sets - 1) / sets);
  s.insert(s.end(), tail.begin(), tail.end());
  return s;
}

} // namespace tenic3
