// The bookkeeping of the CNF conversions: the per-conversion record, 4-input
// cuts with their 16-bit truth tables (merge, dominance filter, support
// reduction, area-flow cost) and the sum-of-products table that gives the
// clauses of a cut's function. Truth tables are kept independent of the
// positions beyond a cut's size, so a table names the same function whatever
// the number of leaves. The covers are irredundant sums of products computed
// once per process (the Minato-Morreale procedure) and stored in a compact form.
#include "tenic3/aig/AigManager.h"

#include <algorithm>

namespace tenic3 {

namespace aigsopdata {

namespace {

constexpr std::uint16_t var_mask[4] = {0xAAAA, 0xCCCC, 0xF0F0, 0xFF00};
constexpr int var_shift[4] = {1, 2, 4, 8};

std::uint16_t cofactor(std::uint16_t t, int k, bool value) {
  const std::uint16_t m = value ? var_mask[k] : static_cast<std::uint16_t>(~var_mask[k]);
  const std::uint16_t half = t & m;
  return value ? static_cast<std::uint16_t>(half | (half >> var_shift[k]))
               : static_cast<std::uint16_t>(half | (half << var_shift[k]));
}

bool depends(std::uint16_t t, int k) {
  return cofactor(t, k, false) != cofactor(t, k, true);
}

std::uint8_t encode(const int digits[4]) {
  return static_cast<std::uint8_t>(27 * digits[0] + 9 * digits[1] + 3 * digits[2] + digits[3]);
}

// Appends an irredundant cover of some function between lower and upper
// (lower implies upper) over the variables below k; answers the function covered.
std::uint16_t isop(std::uint16_t lower, std::uint16_t upper, int k, int digits[4],
                   std::vector<std::uint8_t>& cubes) {
  if (lower == 0) return 0;
  if (upper == 0xFFFF) {
    cubes.push_back(encode(digits));
    return 0xFFFF;
  }
  do
    --k;
  while (k > 0 && !depends(lower, k) && !depends(upper, k));
  const std::uint16_t l0 = cofactor(lower, k, false), l1 = cofactor(lower, k, true);
  const std::uint16_t u0 = cofactor(upper, k, false), u1 = cofactor(upper, k, true);
  digits[k] = 0;
  const std::uint16_t r0 = isop(l0 & ~u1, u0, k, digits, cubes);
  digits[k] = 1;
  const std::uint16_t r1 = isop(l1 & ~u0, u1, k, digits, cubes);
  digits[k] = 2;
  const std::uint16_t rest = (l0 & ~r0) | (l1 & ~r1);
  const std::uint16_t rs = isop(rest, u0 & u1, k, digits, cubes);
  return (r0 & ~var_mask[k]) | (r1 & var_mask[k]) | rs;
}

} // namespace

// The covers of all truth tables, in truth-table order: for each table the
// number of cubes, then the cubes.
const std::vector<std::uint8_t>& data() {
  static const std::vector<std::uint8_t> table = [] {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> cubes;
    for (unsigned t = 0; t < 0x10000; ++t) {
      cubes.clear();
      int digits[4] = {2, 2, 2, 2};
      isop(static_cast<std::uint16_t>(t), static_cast<std::uint16_t>(t), 4, digits, cubes);
      out.push_back(static_cast<std::uint8_t>(cubes.size()));
      out.insert(out.end(), cubes.begin(), cubes.end());
    }
    return out;
  }();
  return table;
}

} // namespace aigsopdata

void AigManager::CnfData_::reset(std::size_t, bool) {
  stack.clear();
  stack2.clear();
  inputs.clear();
  for (unsigned long id : marked)
    marks[id] = 0;
  marked.clear();
}

void AigManager::CnfData_::set_mark(const Aig_* n, unsigned char value) {
  unsigned char& m = marks[n->id];
  if (m == 0) marked.push_back(n->id);
  m = value;
}

AigManager::CnfData AigManager::new_CnfData() {
  return new CnfData_();
}

void AigManager::delete_CnfData(CnfData data) {
  delete data;
}

namespace {

// Every leaf of small is a leaf of big.
bool contains(const AigManager::Cut& big, const AigManager::Cut& small) {
  if ((small.signature & ~big.signature) != 0) return false;
  for (int i = 0; i < small.size; ++i)
    if (std::find(big.leaves, big.leaves + big.size, small.leaves[i]) == big.leaves + big.size)
      return false;
  return true;
}

std::uint32_t signature_bit(const AigManager::Aig_* leaf) {
  return 1U << (reinterpret_cast<unsigned long>(leaf) % 32);
}

} // namespace

bool AigManager::filter_cut(const Cut& cut, std::vector<Cut>& cuts) {
  for (std::size_t i = 0; i < cuts.size();) {
    const Cut& c = cuts[i];
    if (c.size > cut.size && contains(c, cut)) {
      cuts[i] = cuts.back();
      cuts.pop_back();
      continue;
    }
    if (c.size <= cut.size && contains(cut, c)) return true;
    ++i;
  }
  return false;
}

bool AigManager::merge_cuts(const Cut& c1, const Cut& c2, Cut& result) {
  int i = 0, j = 0, n = 0;
  while (i < c1.size || j < c2.size) {
    Aig_* next;
    if (j >= c2.size || (i < c1.size && c1.leaves[i]->id > c2.leaves[j]->id)) {
      next = c1.leaves[i++];
    } else if (i >= c1.size || c2.leaves[j]->id > c1.leaves[i]->id) {
      next = c2.leaves[j++];
    } else {
      next = c1.leaves[i++];
      ++j;
    }
    if (n == 4) return false;
    result.leaves[n++] = next;
  }
  result.size = static_cast<std::int16_t>(n);
  result.signature = c1.signature | c2.signature;
  return true;
}

namespace {

// The child's truth table over the merged cut's leaves.
std::uint16_t stretch(const AigManager::Cut& merged, const AigManager::Cut& child) {
  int pos[4] = {0, 0, 0, 0};
  for (int j = 0, p = 0; j < child.size; ++j) {
    while (merged.leaves[p] != child.leaves[j])
      ++p;
    pos[j] = p;
  }
  std::uint16_t out = 0;
  for (unsigned row = 0; row < 16; ++row) {
    unsigned child_row = 0;
    for (int j = 0; j < child.size; ++j)
      child_row |= ((row >> pos[j]) & 1U) << j;
    if ((child.truth >> child_row) & 1U) out |= static_cast<std::uint16_t>(1U << row);
  }
  return out;
}

} // namespace

std::uint16_t AigManager::cut_compute_truth_table(const Cut& merged, const Cut& c1, bool neg1,
                                                  const Cut& c2, bool neg2) {
  std::uint16_t t1 = stretch(merged, c1), t2 = stretch(merged, c2);
  if (neg1) t1 = static_cast<std::uint16_t>(~t1);
  if (neg2) t2 = static_cast<std::uint16_t>(~t2);
  return t1 & t2;
}

bool AigManager::cut_minimize_support(Cut& cut, bool allow_empty) {
  int keep[4], kept = 0;
  for (int k = 0; k < cut.size; ++k)
    if (aigsopdata::depends(cut.truth, k)) keep[kept++] = k;
  if (kept == cut.size || (kept == 0 && !allow_empty)) return false;
  std::uint16_t truth = 0;
  for (unsigned row = 0; row < 16; ++row) {
    unsigned old_row = 0;
    for (int j = 0; j < kept; ++j)
      old_row |= ((row >> j) & 1U) << keep[j];
    if ((cut.truth >> old_row) & 1U) truth |= static_cast<std::uint16_t>(1U << row);
  }
  cut.truth = truth;
  cut.signature = 0;
  for (int j = 0; j < kept; ++j) {
    cut.leaves[j] = cut.leaves[keep[j]];
    cut.signature |= signature_bit(cut.leaves[j]);
  }
  cut.size = static_cast<std::int16_t>(kept);
  return true;
}

std::uint32_t AigManager::get_area_flow_cost(const Cut& cut, AigIdMap<int>& counts,
                                             AigIdMap<int>& flows, const SopTable& table,
                                             int& leaf_ref_sum) {
  std::uint32_t cost =
      10 * static_cast<std::uint32_t>(table[cut.truth].size() +
                                      table[static_cast<std::uint16_t>(~cut.truth)].size());
  leaf_ref_sum = 0;
  for (int i = 0; i < cut.size; ++i) {
    const unsigned long id = cut.leaves[i]->id;
    const int count = counts[id];
    cost += static_cast<std::uint32_t>(flows[id] / std::max(count, 1));
    leaf_ref_sum += count;
  }
  return cost;
}

void AigManager::cnf_init_sop_data(SopTable& table) {
  const std::vector<std::uint8_t>& data = aigsopdata::data();
  table.resize(0x10000);
  std::size_t at = 0;
  for (auto& entry : table) {
    const std::size_t n = data[at++];
    entry.assign(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
    at += n;
  }
}

const AigManager::SopTable& AigManager::sop_table() {
  if (!sop_) {
    sop_ = std::make_unique<SopTable>();
    cnf_init_sop_data(*sop_);
  }
  return *sop_;
}

} // namespace tenic3
