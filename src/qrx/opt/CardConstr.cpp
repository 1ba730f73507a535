// The sorting-network circuit: an odd-even merge network of
// two-comparators over the inputs, rebuilt with fresh comparator constants
// whenever the inputs change and asked for. The recursion of the network
// halves the lists at each level, so its depth is the logarithm of the
// number of inputs.
#include "qrx/opt/Circuit.h"

#include "qrx/opt/OptEnvironment.h"

#include <algorithm>
#include <utility>

namespace qrx::opt {

void CardConstr::push_clause(const Term_* x) {
  inputs_.push_back(x);
  cache_ = nullptr;
}

void CardConstr::pop_clause() {
  if (!inputs_.empty()) inputs_.pop_back();
  cache_ = nullptr;
}

// The definition starts from the range of K, gains the comparator clauses and ends with the
// connector to K. With weight 2 and two of three inputs true, the sorted outputs are true, true,
// false and K is 4. With no inputs, out is left untouched.
bool CardConstr::has_pending_push(const Term_*& out) {
  if (inputs_.empty()) return false;
  if (cache_ == nullptr) {
    const Term_* def = make_circuit_bounded(inputs_.size());
    std::vector<const Term_*> sorted;
    sorting_network(inputs_, sorted, def);
    cache_ = circuit_connector(sorted, def);
  }
  out = cache_;
  return true;
}

// out must not be the same vector as in, because it is cleared first. Five inputs split into two
// and three.
void CardConstr::sorting_network(const std::vector<const Term_*>& in,
                                 std::vector<const Term_*>& out, const Term_*& def) {
  out.clear();
  const std::size_t n = in.size();
  if (n == 0) return;
  if (n == 1) {
    out.push_back(in[0]);
    return;
  }
  if (n == 2) {
    merge_network({in[0]}, {in[1]}, out, def);
    return;
  }
  const auto half = static_cast<std::ptrdiff_t>(n / 2);
  std::vector<const Term_*> a, b;
  sorting_network({in.begin(), in.begin() + half}, a, def);
  sorting_network({in.begin() + half, in.end()}, b, def);
  merge_network(std::move(a), std::move(b), out, def);
}

void CardConstr::merge_network(std::vector<const Term_*> a, std::vector<const Term_*> b,
                               std::vector<const Term_*>& out, const Term_*& def) {
  out.clear();
  for (;;) {
    if (a.size() == 1 && b.size() == 1) {
      two_comparator(a[0], b[0], out, def);
      return;
    }
    if (a.empty()) {
      out = std::move(b);
      return;
    }
    // Swapping leaves three cases below: both sizes even, both odd, or a even with b odd. An empty
    // b becomes an empty a, which the next round returns.
    if (b.empty() || (a.size() % 2 == 1 && b.size() % 2 == 0)) {
      std::swap(a, b);
      continue;
    }
    break;
  }
  std::vector<const Term_*> ea, eb, oa, ob;
  for (std::size_t i = 0; i < a.size(); ++i)
    (i % 2 == 0 ? ea : oa).push_back(a[i]);
  for (std::size_t i = 0; i < b.size(); ++i)
    (i % 2 == 0 ? eb : ob).push_back(b[i]);
  std::vector<const Term_*> v, w;
  merge_network(std::move(ea), std::move(eb), v, def);
  merge_network(std::move(oa), std::move(ob), w, def);
  // The first even-position output is already the overall maximum, so it needs no comparator.
  out.push_back(v[0]);
  // Sizes 2 and 3 give v three entries and w two: one output plus two pairs makes five, with
  // nothing left over. Two even lists leave the last of w, two odd lists the last of v, which is
  // appended below.
  const std::size_t pairs = std::min(v.size() - 1, w.size());
  for (std::size_t i = 0; i < pairs; ++i)
    two_comparator(w[i], v[i + 1], out, def);
  const bool a_odd = a.size() % 2 == 1, b_odd = b.size() % 2 == 1;
  if (a_odd && b_odd) out.push_back(v.back());
  if (!a_odd && !b_odd) out.push_back(w.back());
}

// The clauses go in both directions, so x and y fix both outputs: x true and y false force y1 true
// and y2 false. The connector needs this, since it draws conclusions from false outputs as well as
// true ones.
void CardConstr::two_comparator(const Term_* x, const Term_* y, std::vector<const Term_*>& out,
                                const Term_*& def) {
  const Type* b = tm_->get_bool_type();
  const Term_* y1 = tm_->make_constant(tm_->make_unique_symbol(".cc_y_1", b));
  const Term_* y2 = tm_->make_constant(tm_->make_unique_symbol(".cc_y_2", b));
  auto add = [&](const Term_* c) { def = tm_->make_and(def, c); };
  auto no = [&](const Term_* t) { return tm_->make_not(t); };
  // y1 is x or y, y2 is x and y.
  add(tm_->make_or(no(x), y1));
  add(tm_->make_or(no(y), y1));
  add(tm_->make_or(no(tm_->make_and(x, y)), y2));
  add(tm_->make_or(x, no(y2)));
  add(tm_->make_or(y, no(y2)));
  add(tm_->make_or(tm_->make_or(x, y), no(y1)));
  out.push_back(y1);
  out.push_back(y2);
}

} // namespace qrx::opt
