// Continued-fraction convergents.
#include "qrx/na/RationalApproximator.h"

namespace qrx::na {

QNumber split_integer_part(QNumber& q) {
  QNumber whole;
  if (q.is_small()) {
    whole = QNumber(q.small_num() / q.small_den());
  } else {
    whole = QNumber::floor(q);
  }
  q -= whole;
  return whole;
}

ContinuedFraction RationalApproximator::get_cf(const QNumber& x, unsigned n) {
  auto it = expansions.find(x);
  ContinuedFraction cf;
  if (it != expansions.end()) {
    cf = it->second;
  } else {
    cf.value = x;
    cf.rest = x;
  }
  while (cf.terms.size() < n && !cf.rest.is_zero()) {
    QNumber f = cf.rest;
    cf.terms.push_back(split_integer_part(f));
    cf.rest = f.is_zero() ? QNumber(0) : QNumber::inv(f);
  }
  if (it == expansions.end()) expansions.insert({x, cf});
  return cf;
}

QNumber RationalApproximator::do_approx(const QNumber& x, unsigned n) {
  if (x.is_integer()) return x;
  const std::pair<QNumber, unsigned> key(x, n);
  auto it = approximations.find(key);
  if (it != approximations.end()) return it->second;
  ContinuedFraction cf = get_cf(x, n);
  if (n == 0) n = 1;
  if (cf.terms.size() > n) cf.terms.resize(n);
  QNumber r = cf.terms.back();
  for (std::size_t i = cf.terms.size() - 1; i-- > 0;) {
    QNumber t = cf.terms[i];
    t += QNumber::inv(r);
    r = t;
  }
  approximations[key] = r;
  return r;
}

QNumber RationalApproximator::approx(const QNumber& x, unsigned n, int d) {
  QNumber r = do_approx(x, n);
  unsigned k = n + 1;
  if (d > 0)
    while (r < x)
      r = do_approx(x, k++);
  else if (d < 0)
    while (x < r)
      r = do_approx(x, k++);
  return r;
}

} // namespace qrx::na
