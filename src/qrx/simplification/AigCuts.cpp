// Cut mapping of AIG cones: cut dominance, support minimisation, merging
// and truth tables of cuts with at most four leaves, the choice of one cut
// per gate priced by the covers of the sum-of-products table, and the table
// itself: an irredundant prime cover of every 4-input function, computed
// (for the whole process, each function's cover at its first use).
#include "qrx/simplification/AigManager.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

namespace qrx {

namespace {

using Lit = AigManager::Lit;
using Cut = AigManager::Cut;

// One bit per leaf, by identifier modulo 32. Nodes 3 and 35 share bit 3, so signatures can rule
// out that one cut lies within another but cannot prove it; leaves_within settles the rest.
std::uint32_t leaf_bit(std::uint64_t leaf) {
  return 1U << (AigManager::node(leaf)->id % 32);
}

// Every leaf of small is a leaf of big.
bool leaves_within(const Cut& small, const Cut& big) {
  for (int i = 0; i < small.size; ++i)
    if (std::find(big.leaves, big.leaves + big.size, small.leaves[i]) == big.leaves + big.size)
      return false;
  return true;
}

// Bit m of a truth table is the value at minterm m, where bit k of m is variable k. kLow[k]
// selects the minterms with variable k at 0, kHigh[k] those with it at 1.
const std::uint16_t kLow[4] = {0x5555, 0x3333, 0x0F0F, 0x00FF};
const std::uint16_t kHigh[4] = {0xAAAA, 0xCCCC, 0xF0F0, 0xFF00};

// The table t of a function of n variables with its variable j moved to
// position pos[j]; the result depends on no other variable.
std::uint16_t stretch(std::uint16_t t, int n, const int* pos) {
  // Each minterm of the result reads the old one its moved variables spell out. Variable 0
  // (0xAAAA) moved to position 2 gives 0xF0F0.
  std::uint16_t out = 0;
  for (unsigned m = 0; m < 16; ++m) {
    unsigned src = 0;
    for (int j = 0; j < n; ++j)
      if ((m >> pos[j]) & 1U) src |= 1U << j;
    if ((t >> src) & 1U) out = static_cast<std::uint16_t>(out | (1U << m));
  }
  return out;
}

// The minterms of a cube code: digit of weight 3^(3-k) for variable k,
// 1 positive, 0 negative, 2 absent.
std::uint16_t cube_minterms(int code) {
  // The last digit is split off first, hence the downward loop. Code 35 has digits 1, 0, 2, 2:
  // variable 0 without variable 1, 0xAAAA & 0x3333 = 0x2222. Code 80 has no literal and gives
  // 0xFFFF.
  int digits[4];
  for (int k = 3; k >= 0; --k) {
    digits[k] = code % 3;
    code /= 3;
  }
  std::uint16_t mask = 0xFFFF;
  for (int k = 0; k < 4; ++k) {
    if (digits[k] == 1) mask &= kHigh[k];
    if (digits[k] == 0) mask &= kLow[k];
  }
  return mask;
}

} // namespace

// Answers true when a cut in the list has no leaf outside c, an equal cut included, so that c is
// redundant. Otherwise the larger cuts that contain c are removed; adding c is left to the caller.
bool AigManager::filter_cut(const Cut& c, std::vector<Cut>& cuts) {
  for (std::size_t i = 0; i < cuts.size();) {
    const Cut& l = cuts[i];
    if (c.size < l.size) {
      if ((c.signature & ~l.signature) == 0 && leaves_within(c, l)) {
        // The last cut fills the gap, so i stays put to examine it, and the list's order changes.
        cuts[i] = cuts.back();
        cuts.pop_back();
        continue;
      }
    } else if ((l.signature & ~c.signature) == 0 && leaves_within(l, c)) {
      return true;
    }
    ++i;
  }
  return false;
}

bool AigManager::cut_minimize_support(Cut& c, bool allow_empty) {
  if (c.size == 0) return false;
  int kept[4];
  int d = 0;
  for (int k = 0; k < c.size; ++k) {
    // A variable is free when both halves of the table agree; the shift lays the upper half on the
    // lower one, by 2 for variable 1.
    const bool free = ((c.truth & kHigh[k]) >> (1 << k)) == (c.truth & kLow[k]);
    if (!free) kept[d++] = k;
  }
  // False means c is unchanged: either every leaf matters, or the function is constant and the
  // caller wants no empty cut.
  if (d == c.size || (d == 0 && !allow_empty)) return false;
  // Variable kept[j] becomes variable j: the inverse of stretching by kept.
  std::uint16_t t = 0;
  // With leaves {a, b} and table 0xCCCC only b matters: kept = {1}, and the table becomes 0xAAAA
  // over {b}. Filling all 16 minterms keeps it independent of unused variables.
  for (unsigned m = 0; m < 16; ++m) {
    unsigned src = 0;
    for (int j = 0; j < d; ++j)
      if ((m >> j) & 1U) src |= 1U << kept[j];
    if ((c.truth >> src) & 1U) t = static_cast<std::uint16_t>(t | (1U << m));
  }
  c.truth = t;
  c.signature = 0;
  for (int j = 0; j < d; ++j) {
    // kept[j] is at least j, so copying in place overwrites no leaf still to be read.
    c.leaves[j] = c.leaves[kept[j]];
    c.signature |= leaf_bit(c.leaves[j]);
  }
  c.size = static_cast<std::int16_t>(d);
  return true;
}

bool AigManager::merge_cuts(const Cut& c1, const Cut& c2, Cut& out) {
  const Cut& big = c1.size >= c2.size ? c1 : c2;
  const Cut& small = c1.size >= c2.size ? c2 : c1;
  // A full cut leaves no room for another leaf, so the other cut must lie within it.
  if (big.size == 4) {
    if (small.size == 4) {
      if (small.signature != big.signature || !std::equal(big.leaves, big.leaves + 4, small.leaves))
        return false;
    } else if ((small.signature & ~big.signature) != 0 || !leaves_within(small, big)) {
      return false;
    }
    std::copy(big.leaves, big.leaves + 4, out.leaves);
    out.size = 4;
    out.signature = big.signature | small.signature;
    return true;
  }
  // Both leaf lists run by falling identifier and so does the result: {9, 5} and {7, 5} give {9,
  // 7, 5}. The truth table is not set here.
  int i = 0, j = 0, n = 0;
  while (i < big.size || j < small.size) {
    // A fifth leaf is needed. out is partly written by now, so it counts only when the answer is
    // true.
    if (n == 4) return false;
    std::uint64_t next;
    if (j == small.size || (i < big.size && node(big.leaves[i])->id > node(small.leaves[j])->id)) {
      next = big.leaves[i++];
    } else if (i == big.size || node(small.leaves[j])->id > node(big.leaves[i])->id) {
      next = small.leaves[j++];
    } else {
      next = big.leaves[i++];
      ++j;
    }
    out.leaves[n++] = next;
  }
  out.size = static_cast<std::int16_t>(n);
  out.signature = big.signature | small.signature;
  return true;
}

std::uint16_t AigManager::cut_compute_truth_table(const Cut& merged, const Cut& c1, bool s1,
                                                  const Cut& c2, bool s2) {
  std::uint16_t result = 0xFFFF;
  for (const auto& [c, complemented] : {std::pair<const Cut&, bool>{c1, s1}, {c2, s2}}) {
    int pos[4];
    int at = 0;
    for (int j = 0; j < c.size; ++j) {
      // The search has no end test and does not restart: merged must hold every leaf of c, in the
      // same order, as merge_cuts arranges.
      while (merged.leaves[at] != c.leaves[j])
        ++at;
      pos[j] = at;
    }
    const std::uint16_t t = complemented ? static_cast<std::uint16_t>(~c.truth) : c.truth;
    // The gate is the conjunction of its inputs. For {a} and a complemented {b}, both 0xAAAA, the
    // stretched tables 0xAAAA and 0x3333 give 0x2222.
    result &= stretch(t, c.size, pos);
  }
  return result;
}

void AigManager::sop_cover(std::uint16_t f, std::vector<char>& out) {
  static const std::array<std::uint16_t, 81> minterms = [] {
    std::array<std::uint16_t, 81> m;
    for (int code = 0; code < 81; ++code)
      m[code] = cube_minterms(code);
    return m;
  }();
  // A cube's expansions: the cubes with one of its literals dropped.
  auto expansions = [](int code, int* up) {
    int n = 0;
    // Adding (2 - digit) * weight turns a digit into 2, absent: code 35 expands to 62 and 53.
    for (int k = 0, weight = 27; k < 4; ++k, weight /= 3)
      if ((code / weight) % 3 != 2) up[n++] = code + (2 - (code / weight) % 3) * weight;
    return n;
  };
  out.clear();
  if (f == 0) return;
  std::vector<int> primes;
  for (int code = 0; code < 81; ++code) {
    if ((minterms[code] & ~f) != 0) continue;
    int up[4];
    const int n = expansions(code, up);
    // Trying one dropped literal at a time is enough: if a larger cube fits in f, so does one of
    // the steps towards it.
    bool prime = true;
    for (int e = 0; e < n && prime; ++e)
      prime = (minterms[up[e]] & ~f) != 0;
    if (prime) primes.push_back(code);
  }
  // Essential primes first, then the prime covering most of what is left;
  // then drop every cube the others cover.
  std::vector<int> cover;
  unsigned covered = 0;
  for (unsigned m = 0; m < 16; ++m) {
    if (!((f >> m) & 1U)) continue;
    int only = -1, count = 0;
    for (int p : primes)
      if ((minterms[p] >> m) & 1U) only = p, ++count;
    // A minterm in just one prime forces that prime; the search keeps it from entering twice when
    // it is forced by several minterms.
    if (count == 1 && std::find(cover.begin(), cover.end(), only) == cover.end()) {
      cover.push_back(only);
      covered |= minterms[only];
    }
  }
  // This ends because every minterm of f lies in some prime, so each round gains at least one, and
  // primes never reach outside f. Ties go to the lowest code.
  while (covered != f) {
    int best = -1, gain = -1;
    for (int p : primes) {
      const int g = __builtin_popcount(minterms[p] & ~covered);
      if (g > gain) best = p, gain = g;
    }
    cover.push_back(best);
    covered |= minterms[best];
  }
  // Going backwards tries the latest choices first and keeps the remaining indices valid after an
  // erase. A lone cube stays, since nothing else covers f.
  for (std::size_t i = cover.size(); i-- > 0;) {
    unsigned others = 0;
    for (std::size_t k = 0; k < cover.size(); ++k)
      if (k != i) others |= minterms[cover[k]];
    if (others == f) cover.erase(cover.begin() + static_cast<long>(i));
  }
  out.assign(cover.begin(), cover.end());
}

void AigManager::cnf_init_sop_data(SopTable& table) {
  table.resize(65536);
  // The counter is wider than 16 bits because a 16-bit one would wrap to 0 and never reach 65536.
  for (unsigned f = 0; f < 65536; ++f)
    sop_cover(static_cast<std::uint16_t>(f), table[f]);
}

const std::vector<char>& AigManager::shared_sop_cover(std::uint16_t f) {
  static std::vector<std::vector<char>> covers(65536);
  static std::array<std::atomic<bool>, 65536> ready{};
  static std::mutex filling;
  // The acquire load pairs with the release store, so whoever sees the flag sees the finished
  // cover without locking. The second test under the lock stops a waiting thread from rewriting a
  // cover already in use. The outer vector never grows, so returned references stay valid.
  if (!ready[f].load(std::memory_order_acquire)) {
    const std::lock_guard<std::mutex> lock(filling);
    if (!ready[f].load(std::memory_order_relaxed)) {
      sop_cover(f, covers[f]);
      ready[f].store(true, std::memory_order_release);
    }
  }
  return covers[f];
}

void AigManager::compute_best_cuts(std::vector<Lit>& stack, Lit root, CutMap& cuts,
                                   const RefMap& refs, const SopCovers& table) {
  hsh::HashMap<const Aig_*, std::uint32_t> area;
  auto area_of = [&](std::uint64_t leaf) -> std::uint32_t {
    auto it = area.find(node(leaf));
    return it == area.end() ? 0 : it->second;
  };
  auto refs_of = [&](std::uint64_t leaf) -> int {
    auto it = refs.find(leaf);
    return it == refs.end() ? 0 : it->second;
  };
  stack.assign({lit(node(root))});
  while (!stack.empty()) {
    const Lit l = stack.back();
    const Aig_* n = node(l);
    if (area.find(n) != area.end()) {
      stack.pop_back();
      continue;
    }
    std::vector<Cut>* list = n->child1 == 0 ? nullptr : &cuts.find(l)->second;
    // With no list or a single cut there is nothing to choose, and the node costs nothing to the
    // cuts above it.
    if (list == nullptr || list->size() == 1) {
      area[n] = 0;
      stack.pop_back();
      continue;
    }
    const bool has0 = area.find(node(n->child0)) != area.end();
    const bool has1 = area.find(node(n->child1)) != area.end();
    // The node stays on the stack until both children are priced, so the costs of the cone below
    // are known when its cuts are compared.
    if (!has0 || !has1) {
      if (!has0) stack.push_back(lit(node(n->child0)));
      if (!has1) stack.push_back(lit(node(n->child1)));
      continue;
    }
    std::size_t best = 0;
    std::uint32_t best_cost = 0;
    long best_weight = 0;
    // Entry 0 is no candidate, so best == 0 can mean that nothing is chosen yet.
    for (std::size_t k = 1; k < list->size(); ++k) {
      const Cut& c = (*list)[k];
      // Ten per cube in the covers of the function and its complement: a two-input conjunction has
      // 1 + 2 cubes and costs 30.
      std::uint32_t cost = static_cast<std::uint32_t>(
          10 *
          (table[c.truth].size() + table[static_cast<std::uint16_t>(c.truth ^ 0xFFFF)].size()));
      long weight = 0;
      for (int j = 0; j < c.size; ++j) {
        const int r = refs_of(c.leaves[j]);
        // A leaf's cost is shared among its references: area 30 with 3 references adds 10. The
        // lower bound of 1 avoids dividing by zero for leaves without an entry.
        cost += area_of(c.leaves[j]) / static_cast<std::uint32_t>(std::max(r, 1));
        weight += r;
      }
      // At equal cost the cut whose leaves are referenced more often wins.
      if (best == 0 || cost < best_cost || (cost == best_cost && weight > best_weight)) {
        best = k;
        best_cost = cost;
        best_weight = weight;
      }
    }
    // The choice is passed on by position: get_nodes_in_mapping reads the front cut.
    std::swap((*list)[0], (*list)[best]);
    area[n] = best_cost;
    stack.pop_back();
  }
}

void AigManager::get_nodes_in_mapping(std::vector<Lit>& stack, Lit root, const CutMap& cuts,
                                      const RefMap& /*refs*/, std::vector<Lit>& out) {
  hsh::HashSet<const Aig_*> seen;
  stack.assign({lit(node(root))});
  while (!stack.empty()) {
    const Lit l = stack.back();
    stack.pop_back();
    // Non-gates end the walk, and a gate reached through several cuts is listed once.
    if (!is_gate(l) || !seen.insert(node(l)).second) continue;
    out.push_back(l);
    // Needs compute_best_cuts to have run. The walk jumps to the leaves of the chosen cut, so
    // gates inside it are not listed unless another chosen cut has them as leaves.
    const Cut& c = cuts.find(l)->second.front();
    for (int j = 0; j < c.size; ++j)
      stack.push_back(c.leaves[j]);
  }
  std::sort(out.begin(), out.end(), [](Lit a, Lit b) { return node(a)->id > node(b)->id; });
}

} // namespace qrx
