// Reuse of the lemmas of the frame below a cube being generalised: lemma
// prediction from the counterexamples to propagation, adoption of parent
// lemmas (refer-skipping) and the activity reward of the good lemma orders.
#include "tenic3/ic3/IC3.h"

#include "tenic3/utils/Utils.h"

#include <algorithm>

namespace tenic3 {

namespace {

bool contains(const Cube& cube, unsigned long lit) {
  return std::find(cube.begin(), cube.end(), lit) != cube.end();
}

} // namespace

// Collects the lemmas of one frame that subsume the cube. With all unset, a lemma longer than the
// last one kept is passed over, so sizes 5, 3, 4 in frame order yield the 5 and the 3. The result
// is then ordered by activity, which lets parent() take the front one.
void IC3::parents(const Cube& cube, int frame, std::vector<Cube>& out, bool all) {
  if (!order_branching && !all && !order_refer_skipping) return;
  out.clear();
  if (frame < 0 || frame >= static_cast<int>(frames.size())) return;
  std::size_t last = 0;
  for (const FrameCube& d : frames[frame]) {
    if (!all && last != 0 && last < d.lits.size()) continue;
    if (!subsumes(d.lits, cube, false)) continue;
    out.push_back(d.lits);
    last = d.lits.size();
  }
  if (!all && !out.empty()) activity_sort_cubes(out, activity);
}

std::unordered_set<unsigned long> IC3::parent(const Cube& cube, int frame) {
  std::unordered_set<unsigned long> lits;
  if (!order_branching && !order_refer_skipping) return lits;
  std::vector<Cube> found;
  parents(cube, frame, found, false);
  if (!found.empty()) lits.insert(found.front().begin(), found.front().end());
  return lits;
}

void IC3::reward(const Cube& cube) {
  if (!order_branching && !order_refer_skipping) return;
  act_manager.decay();
  act_manager.count(cube);
}

// Folds the literals in the order given, so the same set in another order may give another key.
// The empty cube gives aig_true.
unsigned long IC3::cube2aig(const Cube& cube) {
  AigManager* m = model->aig_mgr;
  unsigned long result = m->aig_true();
  for (unsigned long l : cube)
    result = m->aig_and(result, l);
  return result;
}

// Keeps the literals of cube that state contradicts: {a, !b, c} against {a, b, !c} gives {!b, c}.
// A variable absent from state contributes nothing.
Cube IC3::diff_set(const Cube& cube, const Cube& state) {
  Cube out;
  for (unsigned long l : cube)
    if (contains(state, AigManager::aig_not(l))) out.push_back(l);
  return out;
}

void IC3::record_ctp(const Cube& cube, int level, const Cube& succ) {
  // Frame cubes are sorted; the key must come from the same literal order.
  Cube sorted = cube;
  std::sort(sorted.begin(), sorted.end(), cube_lt);
  ctp_succ[static_cast<std::size_t>(level)][cube2aig(sorted)] = succ;
}

bool IC3::generalize_predict(Cube& cube, int& level) {
  if (!predict_enabled) return false;
  ScopedTimer timer(&indgen_predict_time);
  ++num_indgen_predict_calls;
  set_sat_relevant(level - 1, cube);
  std::vector<Cube> candidates;
  parents(cube, level - 1, candidates, true);
  std::unordered_map<unsigned long, Cube>& ctps = ctp_succ[static_cast<std::size_t>(level - 1)];
  for (const Cube& p : candidates) {
    const unsigned long key = cube2aig(p);
    auto it = ctps.find(key);
    if (it == ctps.end()) continue;
    // Adding one literal of diff to p shuts out the recorded successor. When diff is empty the
    // cube has no such literal, so p is asked again as it stands.
    const Cube diff = diff_set(cube, it->second);
    Cube succ;
    int out_level = level;
    if (diff.empty()) {
      if (try_blocking(p, level, &succ, &out_level, true, nullptr, true)) {
        cube = p;
        ++num_indgen_predict_good;
        return true;
      }
      // The old successor offered no literal to add, so the fresh one replaces it for later cubes
      // that p subsumes.
      ctps[key] = succ;
      continue;
    }
    // A candidate that fails prunes the later ones its own successor satisfies.
    std::vector<bool> removed(diff.size(), false);
    for (std::size_t i = 0; i < diff.size(); ++i) {
      if (removed[i]) continue;
      Cube q = p;
      q.push_back(diff[i]);
      succ.clear();
      out_level = level;
      if (try_blocking(q, level, &succ, &out_level, true, nullptr, true)) {
        cube = q;
        ++num_indgen_predict_good;
        return true;
      }
      // With diff {a, b, c}, if p plus a fails with a successor that contradicts c but not b, then
      // b is struck out and c is tried next.
      const Cube still = diff_set(cube, succ);
      for (std::size_t j = i + 1; j < diff.size(); ++j)
        if (!contains(still, diff[j])) removed[j] = true;
    }
  }
  return false;
}

bool IC3::adopt_parent(const Cube& order, Cube& cube, int& level, bool mic) {
  if (!order_refer_skipping) return false;
  std::vector<Cube> candidates;
  parents(order, level - 1, candidates, false);
  for (const Cube& p : candidates) {
    // With mic set, the relevant variables are set for each parent before its query. Otherwise the
    // queries run with what the caller set, and the change waits until a parent is adopted.
    if (mic) set_sat_relevant(level - 1, p);
    Cube reduced;
    int out_level = level;
    if (!try_blocking(p, level, &reduced, &out_level, false, nullptr, false)) continue;
    // The parent itself, not the copy its core would shrink.
    cube = p;
    level = out_level;
    if (!mic) set_sat_relevant(level - 1, cube);
    reward(cube);
    return true;
  }
  return false;
}

} // namespace tenic3
