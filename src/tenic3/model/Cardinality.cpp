/*
 * Builds a single AIG literal that compares the number of true inputs with a bound. One encoding
 * sums the inputs into a binary accumulator and compares it bit by bit. The other sorts the inputs
 * with true values first, so that output i is true exactly when at least i + 1 inputs are true,
 * and one output answers the question. The public functions settle trivial bounds with constants
 * or plain conjunctions first, which also keeps the network's indices in range.
 */
#include "tenic3/model/Cardinality.h"

#include <algorithm>

#include "tenic3/aig/AigManager.h"
#include "tenic3/model/Model.h"

namespace tenic3 {

namespace {

typedef std::vector<unsigned long> Lits;

class Builder {
public:
  explicit Builder(AigManager& m) : m_(m) {}

  unsigned long land(unsigned long a, unsigned long b) { return m_.aig_and(a, b); }
  unsigned long lor(unsigned long a, unsigned long b) {
    return AigManager::aig_not(m_.aig_and(AigManager::aig_not(a), AigManager::aig_not(b)));
  }
  unsigned long lxor(unsigned long a, unsigned long b) {
    return m_.aig_and(
        AigManager::aig_not(m_.aig_and(a, b)),
        AigManager::aig_not(m_.aig_and(AigManager::aig_not(a), AigManager::aig_not(b))));
  }

  // count(lits) <= bound, by a ripple-carry adder and a comparator.
  unsigned long adder_atmost(const Lits& lits, const Lits& bound) {
    const std::size_t w = bound.size();
    Lits acc(w, m_.aig_false());
    if (!lits.empty() && w > 0) acc[0] = lits[0];
    // Adds one literal per round. The carry out of the top bit is dropped, which is why the count
    // wraps at 2^w.
    for (std::size_t j = 1; j < lits.size(); ++j) {
      unsigned long carry = m_.aig_false();
      for (std::size_t i = 0; i < w; ++i) {
        const unsigned long a = acc[i], b = i == 0 ? lits[j] : m_.aig_false();
        const unsigned long s = lxor(a, b);
        acc[i] = lxor(s, carry);
        carry = lor(land(a, b), land(s, carry));
      }
    }
    unsigned long r = m_.aig_true();
    // Goes from the lowest bit up, so the highest differing bit decides, and equal numbers keep
    // the initial true. For a count of 01 and a bound of 10, bit 0 makes r false, then bit 1 makes
    // it true: 1 <= 2.
    for (std::size_t i = 0; i < w; ++i) {
      const unsigned long e = AigManager::aig_not(lxor(acc[i], bound[i]));
      r = lor(land(e, r), land(AigManager::aig_not(e), bound[i]));
    }
    return r;
  }

  // The larger value goes first; the merges rely on this true-first order.
  void comparator(unsigned long a, unsigned long b, Lits& out) {
    out.push_back(lor(a, b));
    out.push_back(land(a, b));
  }

  static void split(const Lits& x, Lits& even, Lits& odd) {
    for (std::size_t i = 0; i < x.size(); ++i)
      (i % 2 == 0 ? even : odd).push_back(x[i]);
  }

  // Batcher's odd-even merge of two sorted vectors of any lengths.
  Lits merge(const Lits& a, const Lits& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    Lits out;
    if (a.size() == 1 && b.size() == 1) {
      comparator(a[0], b[0], out);
      return out;
    }
    Lits ae, ao, be, bo;
    split(a, ae, ao);
    split(b, be, bo);
    // Both inputs must already be sorted. The even and odd positions are merged separately, after
    // which e[0] is the overall maximum and only neighbours e[i + 1] and o[i] can be out of order.
    const Lits e = merge(ae, be), o = merge(ao, bo);
    out.push_back(e[0]);
    std::size_t i = 0;
    for (; i + 1 < e.size() && i < o.size(); ++i)
      comparator(e[i + 1], o[i], out);
    // At most one of these two loops has work: lengths 3 and 3 leave e[3], lengths 2 and 2 leave
    // o[1].
    for (std::size_t j = i + 1; j < e.size(); ++j)
      out.push_back(e[j]);
    for (std::size_t j = i; j < o.size(); ++j)
      out.push_back(o[j]);
    return out;
  }

  Lits sort(const Lits& x) {
    if (x.size() <= 1) return x;
    if (x.size() == 2) {
      Lits out;
      comparator(x[0], x[1], out);
      return out;
    }
    const std::size_t h = x.size() / 2;
    return merge(sort(Lits(x.begin(), x.begin() + h)), sort(Lits(x.begin() + h, x.end())));
  }

  // The first c outputs of the merge of a and b.
  Lits smerge(std::size_t c, Lits a, Lits b) {
    for (;;) {
      if (a.empty()) return b;
      if (b.empty()) return a;
      if (c == 1 && a.size() == 1 && b.size() == 1) return {lor(a[0], b[0])};
      if (c >= a.size() + b.size()) return merge(a, b);
      // In a sorted input, entries past position c cannot be among the first c outputs, so they
      // are cut and the simple cases are tested again.
      if (c < a.size() || c < b.size()) {
        if (a.size() > c) a.resize(c);
        if (b.size() > c) b.resize(c);
        continue;
      }
      break;
    }
    Lits ae, ao, be, bo;
    split(a, ae, ao);
    split(b, be, bo);
    // Here c is at least 2, since c = 1 has already returned, so both halves are asked for at
    // least one output. For c = 3 they give 2 and 1 outputs, for c = 4 they give 3 and 2.
    const bool odd = c % 2 == 1;
    const Lits e = smerge(odd ? (c + 1) / 2 : c / 2 + 1, ae, be);
    const Lits o = smerge(c / 2, ao, bo);
    Lits out;
    out.push_back(e[0]);
    const std::size_t last = odd ? e.size() - 1 : (e.size() >= 2 ? e.size() - 2 : 0);
    for (std::size_t i = 0; i < last && i < o.size(); ++i)
      comparator(e[i + 1], o[i], out);
    // For even c the last pair would yield outputs c and c + 1; only the first is wanted, so an or
    // replaces the full comparator.
    if (!odd && e.size() >= 1 && !o.empty()) out.push_back(lor(e.back(), o.back()));
    return out;
  }

  // Returns the first c sorted outputs, or all of them when x has no more than c. c must be at
  // least 1.
  Lits card(std::size_t c, const Lits& x) {
    if (c >= x.size()) return sort(x);
    const std::size_t h = x.size() / 2;
    return smerge(c, card(c, Lits(x.begin(), x.begin() + h)),
                  card(c, Lits(x.begin() + h, x.end())));
  }

private:
  AigManager& m_;
};

unsigned floor_log2_plus_one(std::size_t n) {
  unsigned w = 0;
  while (n != 0) {
    ++w;
    n >>= 1;
  }
  return w;
}

} // namespace

void make_number(AigManager* mgr, std::uint64_t value, std::vector<unsigned long>& bits) {
  // Shifting a 64-bit value by 64 or more is undefined, so higher positions are set to false
  // directly. Value bits beyond the vector's size are lost.
  for (std::size_t i = 0; i < bits.size(); ++i)
    bits[i] = i < 64 && ((value >> i) & 1u) ? mgr->aig_true() : mgr->aig_false();
}

unsigned get_atmost_num_bits(const std::vector<unsigned long>& lits) {
  // Four literals need 3 bits: with 2, a count of 4 would wrap to 0 and satisfy any bound.
  return lits.size() < 2 ? 1 : floor_log2_plus_one(lits.size());
}

unsigned long make_atmost(Model* model, const std::vector<unsigned long>& lits,
                          const std::vector<unsigned long>& bound) {
  return Builder(*model->aig_mgr).adder_atmost(lits, bound);
}

unsigned long make_atmost(Model* model, const std::vector<unsigned long>& lits, unsigned k,
                          bool adder) {
  AigManager& m = *model->aig_mgr;
  Builder b(m);
  const std::size_t n = lits.size();
  if (k >= n) return m.aig_true();
  if (k == 0) {
    unsigned long r = m.aig_true();
    for (unsigned long l : lits)
      r = m.aig_and(r, AigManager::aig_not(l));
    return r;
  }
  if (adder) {
    Lits bound(get_atmost_num_bits(lits));
    make_number(&m, k, bound);
    return b.adder_atmost(lits, bound);
  }
  // k < n holds here, so out[k] exists. It is true when at least k + 1 literals are; for k = 2 of
  // 5 literals, out[2] means three or more, and its negation means at most two.
  const Lits out = b.card(k + 1, lits);
  return AigManager::aig_not(out[k]);
}

unsigned long make_atleast(Model* model, const std::vector<unsigned long>& lits, unsigned k,
                           bool adder) {
  AigManager& m = *model->aig_mgr;
  Builder b(m);
  const std::size_t n = lits.size();
  // Tested before n < k and k == n, so k is at least 1 below and k - 1 cannot wrap around.
  if (k == 0) return m.aig_true();
  if (n < k) return m.aig_false();
  if (k == n) {
    unsigned long r = m.aig_true();
    for (unsigned long l : lits)
      r = m.aig_and(r, l);
    return r;
  }
  if (adder) {
    Lits bound(get_atmost_num_bits(lits));
    make_number(&m, k - 1, bound);
    return AigManager::aig_not(b.adder_atmost(lits, bound));
  }
  // One output fewer than in make_atmost: for k = 2, out[1] already says that two literals are
  // true.
  const Lits out = b.card(k, lits);
  return out[k - 1];
}

} // namespace tenic3
