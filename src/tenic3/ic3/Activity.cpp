/*
 * Maintains the activity scores and turns them into orders of literals and cubes. Literal sorts
 * work on a snapshot: each score is copied next to its literal, only the scores are compared, and
 * the literals are written back in place. Cubes are ranked through an index permutation, so no
 * cube moves until the order is settled.
 */
#include "tenic3/ic3/Activity.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>

namespace tenic3 {

void ActivityCounter::count(const Cube& cube) const {
  for (unsigned long lit : cube)
    act->of(lit) += 1.0f;
}

void ActivityCounter::decay() const {
  // Older bumps fade against newer ones: a 1.0 decayed twice is about 0.98 and ranks below a fresh
  // 1.0.
  for (auto& entry : *act)
    entry.second *= 0.99f;
}

namespace {

// The cube's literals paired with their activities, read in literal order.
std::vector<std::pair<float, unsigned long>> scored(const Cube& cube, ActivityMap& act) {
  std::vector<std::pair<float, unsigned long>> out;
  out.reserve(cube.size());
  for (unsigned long lit : cube)
    out.emplace_back(act.of(lit), lit);
  return out;
}

bool lower_activity(const std::pair<float, unsigned long>& a,
                    const std::pair<float, unsigned long>& b) {
  return a.first < b.first;
}

void store(Cube& cube, const std::vector<std::pair<float, unsigned long>>& sorted) {
  for (std::size_t i = 0; i < sorted.size(); ++i)
    cube[i] = sorted[i].second;
}

} // namespace

void activity_sort_unstable(Cube& cube, ActivityMap& act) {
  auto s = scored(cube, act);
  std::sort(s.begin(), s.end(), lower_activity);
  store(cube, s);
}

void activity_sort_stable(Cube& cube, ActivityMap& act, bool reverse) {
  auto s = scored(cube, act);
  std::stable_sort(s.begin(), s.end(), lower_activity);
  // Reversing flips ties too: scores a=1, b=1, c=2 give c, b, a, where a stable descending sort
  // would give c, a, b.
  if (reverse) std::reverse(s.begin(), s.end());
  store(cube, s);
}

void activity_sort_cubes(std::vector<Cube>& cubes, ActivityMap& act) {
  std::vector<float> avg(cubes.size());
  for (std::size_t i = 0; i < cubes.size(); ++i) {
    float sum = 0.0f;
    for (unsigned long lit : cubes[i])
      sum += act.of(lit);
    avg[i] = sum / static_cast<float>(cubes[i].size());
  }
  // A stable insertion sort: it only ever compares neighbours, so the
  // non-comparable averages of empty cubes stay well defined.
  std::vector<std::size_t> order(cubes.size());
  std::iota(order.begin(), order.end(), 0);
  for (std::size_t i = 1; i < order.size(); ++i) {
    std::size_t k = order[i], j = i;
    // The strict comparison keeps equal averages in input order. An empty cube also stops the
    // walk: averages 1, NaN, 5 stay as they are.
    for (; j > 0 && avg[k] > avg[order[j - 1]]; --j)
      order[j] = order[j - 1];
    order[j] = k;
  }
  std::vector<Cube> out;
  out.reserve(cubes.size());
  for (std::size_t k : order)
    out.push_back(std::move(cubes[k]));
  cubes = std::move(out);
}

} // namespace tenic3
