// At most k of a list of literals as one term: the literals (negated when
// asked) sorted by an odd-even merge network of comparators (a disjunction
// and a conjunction each), and the k-th output of the sorted list negated.
#include "qrx/ic3/card/CardinalityEncoder.h"

namespace qrx::ic3 {

const Term_* CardinalityEncoder::counted(const TheoryLit& l) const {
  // A negative entry counts as its atom's negation; negate flips that once more.
  return l.negated() != negate ? model->get_term_manager()->make_not(l.atom()) : l.atom();
}

void CardinalityEncoder::comparator(const Term_* x, const Term_* y,
                                    std::vector<const Term_*>& out) const {
  TermManager* tm = model->get_term_manager();
  out.push_back(tm->make_or(x, y));
  out.push_back(tm->make_and(x, y));
}

const Term_* CardinalityEncoder::at_most(unsigned k) const {
  TermManager* tm = model->get_term_manager();
  const std::vector<TheoryLit>& lits = *literals;
  if (k == 0) {
    const Term_* none = tm->get_true_term();
    for (const TheoryLit& l : lits)
      none = tm->make_and(none, tm->make_not(counted(l)));
    return none;
  }
  if (k >= lits.size()) return tm->get_true_term();
  std::vector<const Term_*> in;
  in.reserve(lits.size());
  for (const TheoryLit& l : lits)
    in.push_back(counted(l));
  std::vector<const Term_*> out;
  sort(in, out);
  return tm->make_not(out[k]);
}

void CardinalityEncoder::sort(const std::vector<const Term_*>& in,
                              std::vector<const Term_*>& out) const {
  if (in.size() == 1) {
    if (&in != &out) out = in;
    return;
  }
  if (in.size() == 2) {
    std::vector<const Term_*> pair;
    comparator(in[0], in[1], pair);
    out = std::move(pair);
    return;
  }
  // The depth of the recursion is the logarithm of the size.
  const auto half = static_cast<std::ptrdiff_t>(in.size() / 2);
  std::vector<const Term_*> s1(in.begin(), in.begin() + half);
  std::vector<const Term_*> s2(in.begin() + half, in.end());
  sort(s1, s1);
  sort(s2, s2);
  merge(s1, s2, out);
}

void CardinalityEncoder::merge(const std::vector<const Term_*>& a,
                               const std::vector<const Term_*>& b,
                               std::vector<const Term_*>& out) const {
  std::vector<const Term_*> res;
  if (a.size() == 1 && b.size() == 1) {
    comparator(a[0], b[0], res);
    out = std::move(res);
    return;
  }
  if (a.empty() || b.empty()) {
    res = a.empty() ? b : a;
    out = std::move(res);
    return;
  }
  const bool swap = a.size() % 2 == 1 && b.size() % 2 == 0;
  const std::vector<const Term_*>& x = swap ? b : a;
  const std::vector<const Term_*>& y = swap ? a : b;
  std::vector<const Term_*> xe, xo, ye, yo;
  for (std::size_t i = 0; i < x.size(); ++i)
    (i % 2 == 0 ? xe : xo).push_back(x[i]);
  for (std::size_t i = 0; i < y.size(); ++i)
    (i % 2 == 0 ? ye : yo).push_back(y[i]);
  std::vector<const Term_*> v, w;
  merge(xe, ye, v);
  merge(xo, yo, w);

  const bool x_odd = x.size() % 2 == 1, y_odd = y.size() % 2 == 1;
  res.reserve(a.size() + b.size());
  res.push_back(v[0]);
  const std::size_t m = x_odd && y_odd ? v.size() - 1 : v.size();
  for (std::size_t i = 0; i + 1 < m; ++i)
    comparator(w[i], v[i + 1], res);
  if (!x_odd && !y_odd) res.push_back(w.back());
  if (x_odd && y_odd) res.push_back(v.back());
  out = std::move(res);
}

} // namespace qrx::ic3
