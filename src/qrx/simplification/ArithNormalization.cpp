/*
 * Rewrites products, counting constraints and conjunctions into simpler or canonical terms. Each
 * rule returns true with its result in out, or false with out untouched. Distribution passes each
 * product it forms through the product-chain rule, so that equal monomials meet under one key and
 * their coefficients add up. The chain rule keeps a map of finished terms between calls, and both
 * rules work in member buffers, so a call must not be entered again while it runs. Counting
 * constraints become sorting networks over the conditions, and the conjunction rules walk nested
 * conjunctions with a stack, looking for opposite literals or opposite inequalities.
 */
#include "qrx/simplification/ArithNormalization.h"

#include "qrx/terms/TermOrder.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace qrx::norm {

namespace {

bool has_tag(const TermManager& mgr, const Term_* t, SymbolTag::tag tag) {
  return mgr.get_tag(t->get_symbol()) == tag;
}

bool is_numeral(const TermManager& mgr, const Term_* t, QNumber* value = nullptr) {
  return mgr.is_number(t->get_symbol(), value);
}

// A product of a numeral and a term that is not a product.
bool is_scaled(const TermManager& mgr, const Term_* t) {
  return is_numeral(mgr, t->get_child(0)) && !has_tag(mgr, t->get_child(1), SymbolTag::TIMES);
}

// The integer value of n when it fits a signed 64-bit integer.
bool small_integer(const QNumber& n, std::int64_t& k) {
  if (!n.is_integer()) return false;
  // The range test has to precede the conversion, because std::stoll throws on a value that does
  // not fit.
  if (n < QNumber(std::numeric_limits<long>::min()) ||
      QNumber(std::numeric_limits<long>::max()) < n)
    return false;
  k = n.is_small() ? n.small_num() : std::stoll(n.to_str());
  return true;
}

using Terms = std::vector<const Term_*>;

// An odd-even merge sort of Boolean terms: out[j] is true exactly when at
// least j + 1 of the inputs are.
Terms merge(TermManager& mgr, Terms a, Terms b) {
  // This case also ends the recursion: two one-element lists have only even positions and would
  // otherwise be passed on unchanged.
  if (a.size() == 1 && b.size() == 1) return {mgr.make_or(a[0], b[0]), mgr.make_and(a[0], b[0])};
  if (a.empty()) return b;
  if (b.empty()) return a;
  if (a.size() % 2 == 1 && b.size() % 2 == 0) std::swap(a, b);
  Terms a_even, a_odd, b_even, b_odd;
  for (std::size_t i = 0; i < a.size(); ++i)
    (i % 2 == 0 ? a_even : a_odd).push_back(a[i]);
  for (std::size_t i = 0; i < b.size(); ++i)
    (i % 2 == 0 ? b_even : b_odd).push_back(b[i]);
  const Terms v = merge(mgr, a_even, b_even);
  const Terms w = merge(mgr, a_odd, b_odd);
  const bool both_odd = a.size() % 2 == 1 && b.size() % 2 == 1;
  const bool both_even = a.size() % 2 == 0 && b.size() % 2 == 0;
  // Two odd lengths leave v two longer than w, so v's last element stays out of the pairing and is
  // appended at the end. For lengths 3 and 3, v has 4 elements and w has 2: v[0], two pairs and
  // v[3] make 6 outputs. With two even lengths it is w's last element that is left over.
  const std::size_t e = both_odd ? v.size() - 1 : v.size();
  Terms out{v[0]};
  for (std::size_t i = 0; i + 1 < e; ++i) {
    out.push_back(mgr.make_or(w[i], v[i + 1]));
    out.push_back(mgr.make_and(w[i], v[i + 1]));
  }
  if (both_even) out.push_back(w.back());
  if (both_odd) out.push_back(v.back());
  return out;
}

Terms sort_network(TermManager& mgr, const Terms& in) {
  if (in.size() <= 1) return in;
  if (in.size() == 2) return {mgr.make_or(in[0], in[1]), mgr.make_and(in[0], in[1])};
  const std::size_t half = in.size() / 2;
  return merge(mgr, sort_network(mgr, Terms(in.begin(), in.begin() + half)),
               sort_network(mgr, Terms(in.begin() + half, in.end())));
}

// At most k of conds are true.
const Term_* at_most(TermManager& mgr, const Terms& conds, std::int64_t k) {
  if (k == 0) {
    const Term_* r = mgr.get_true_term();
    for (const Term_* c : conds)
      r = mgr.make_and(r, mgr.make_not(c));
    return r;
  }
  // Besides being trivially true, this case keeps the index k below inside the network's outputs.
  if (static_cast<std::uint64_t>(k) >= conds.size()) return mgr.get_true_term();
  // Output k means that at least k + 1 conditions hold. For three conditions and k = 1, the result
  // negates output 1, "at least two".
  return mgr.make_not(sort_network(mgr, conds)[k]);
}

// Restores the type-checking and simplification switches on every exit.
class SwitchesOff {
public:
  // The initialisers read both settings before the body clears them, so the destructor puts back
  // the caller's values and not the defaults.
  explicit SwitchesOff(TermManager& mgr)
      : mgr_(mgr), typecheck_(mgr.get_typecheck()), simplification_(mgr.get_simplification()) {
    mgr.set_typecheck(false);
    mgr.set_simplification(false);
  }
  ~SwitchesOff() {
    mgr_.set_typecheck(typecheck_);
    mgr_.set_simplification(simplification_);
  }
  SwitchesOff(const SwitchesOff&) = delete;
  SwitchesOff& operator=(const SwitchesOff&) = delete;

private:
  TermManager& mgr_;
  bool typecheck_;
  bool simplification_;
};

} // namespace

// Flattens nested products without recursion. product itself must be a TIMES term, since its two
// children are read unchecked. Repeated factors are kept as often as they occur, because x*x must
// yield x twice. The order found depends on the stack, so canonical_product sorts afterwards.
void RewriteRule_mult_chain::get_ntimes_args(TermManager& mgr, const Term_* product,
                                             std::vector<const Term_*>& factors,
                                             std::vector<const Term_*>& stack) {
  factors.clear();
  stack.assign({product});
  while (!stack.empty()) {
    const Term_* x = stack.back();
    stack.pop_back();
    for (std::uint64_t k = 0; k < 2; ++k) {
      const Term_* a = x->get_child(k);
      if (has_tag(mgr, a, SymbolTag::TIMES))
        stack.push_back(a);
      else
        factors.push_back(a);
    }
  }
}

// Builds the same term for products that differ only in the order or nesting of their factors:
// numerals go into one coefficient, equal factors are squared together, and the rest is paired in
// term order. It overwrites state_->work and factor_stack.
const Term_* RewriteRule_mult_chain::canonical_product(TermManager& mgr, const Term_* root) const {
  std::vector<const Term_*>& f = state_->work;
  get_ntimes_args(mgr, root, f, state_->factor_stack);
  QNumber coeff(1);
  QNumber value;
  std::size_t kept = 0;
  for (const Term_* x : f) {
    // Compacts the list in place: kept never passes the read position, so unread factors are not
    // overwritten.
    if (is_numeral(mgr, x, &value))
      coeff *= value;
    else
      f[kept++] = x;
  }
  f.resize(kept);
  std::sort(f.begin(), f.end(), term_lt);
  // Sorting has made equal factors adjacent, and each pass multiplies equal neighbours. Four
  // copies of x become x*x, x*x and then (x*x)*(x*x); three copies stop at x*x, x.
  for (bool combined = true; combined && f.size() >= 2;) {
    combined = false;
    kept = 0;
    for (const Term_* x : f) {
      if (kept > 0 && f[kept - 1] == x) {
        f[kept - 1] = mgr.make_times(f[kept - 1], x);
        combined = true;
      } else {
        f[kept++] = x;
      }
    }
    f.resize(kept);
  }
  // Multiplies neighbours round by round, giving a balanced tree. The new products need sorting
  // again before the next round, and with an odd count the last term is carried over.
  while (f.size() >= 2) {
    std::sort(f.begin(), f.end(), term_lt);
    kept = 0;
    for (std::size_t i = 0; i < f.size(); i += 2)
      f[kept++] = i + 1 < f.size() ? mgr.make_times(f[i], f[i + 1]) : f[i];
    f.resize(kept);
  }
  if (f.empty()) return mgr.make_number(coeff);
  if (coeff == QNumber(1)) return f[0];
  return mgr.make_times(mgr.make_number(coeff), f[0]);
}

// Finds the topmost products under t that are not yet in scaled form, computes a canonical term
// for each, and substitutes them all at once. The products map outlives the call and holds
// unchanged terms mapped to themselves.
bool RewriteRule_mult_chain::operator()(TermManager& mgr, const Term_* t, const Term_*& out) const {
  if (t->get_arity() == 0) return false;
  MultChainState& s = *state_;
  // The search stops at the terms the session has already rewritten (their
  // results are in the map, and the substitution takes them from there), so
  // that a run over nested terms visits each subterm once.
  bool rewritten_below = false;
  s.work.assign({t});
  s.roots.clear();
  // Only the entries left by the previous call are erased, so the cost follows that search and not
  // the size of the table.
  for (const Term_* x : s.searched)
    s.visited.erase(x);
  s.searched.clear();
  while (!s.work.empty()) {
    const Term_* x = s.work.back();
    s.work.pop_back();
    auto known = s.products.find(x);
    if (known != s.products.end()) {
      // A known subterm with a different result means t must go through the substitution even if
      // no new root turns up.
      rewritten_below |= known->second != x;
      continue;
    }
    // The search does not go below a root: its nested products are flattened as part of the chain,
    // and products inside its other factors are left alone here.
    if (has_tag(mgr, x, SymbolTag::TIMES) && !is_scaled(mgr, x)) {
      s.roots.push_back(x);
      continue;
    }
    for (std::uint64_t k = 0; k < x->get_arity(); ++k) {
      const Term_* a = x->get_child(k);
      if (s.visited.insert(a).second) {
        s.searched.push_back(a);
        s.work.push_back(a);
      }
    }
  }
  // Recording these terms as their own results lets later calls on enclosing terms stop at them.
  if (s.roots.empty() && !rewritten_below) {
    // Nothing below t changes: t and what was searched stay as they are.
    s.products[t] = t;
    for (const Term_* x : s.searched)
      s.products.insert({x, x});
    return false;
  }
  // Runs only after the search, because canonical_product uses s.work, the search stack, for its
  // factors.
  for (const Term_* r : s.roots) {
    if (s.products.find(r) != s.products.end()) continue;
    const Term_* canonical = canonical_product(mgr, r);
    s.products[r] = canonical;
  }
  const Term_* result = mgr.substitute(t, s.products, s.marks, false);
  if (result == t) return false;
  out = result;
  return true;
}

std::string RewriteRule_mult_chain::rule_text() const {
  return "(* (* (* c a) d) b) >> (* (* a b) (* c d))";
}

void RewriteRule_mult_distributivity::add_mul(TermManager& mgr, const Term_* m) const {
  // The chain rule leaves canonical alone when it returns false, so m is the default.
  const Term_* canonical = m;
  chain_(mgr, m, canonical);
  QNumber coeff(1);
  const Term_* monomial = canonical;
  // The canonical form has its numeral first, so the coefficient can be split off there. x*2 and
  // 3*x both reach the key x and sum to 5. A product of numerals has collapsed to one numeral,
  // which serves as its own monomial with coefficient 1.
  if (has_tag(mgr, canonical, SymbolTag::TIMES) && is_numeral(mgr, canonical->get_child(0), &coeff))
    monomial = canonical->get_child(1);
  // Coefficients are summed as numbers: a sum term of numerals is folded
  // only by the simplifier, and without it the rule would rebuild one.
  auto [it, fresh] = monomials_.insert({monomial, coeff});
  if (!fresh) it->second += coeff;
}

void RewriteRule_mult_distributivity::summands(TermManager& mgr, const Term_* t,
                                               std::vector<const Term_*>& out) const {
  out.clear();
  scratch_.assign({t});
  while (!scratch_.empty()) {
    const Term_* s = scratch_.back();
    scratch_.pop_back();
    if (has_tag(mgr, s, SymbolTag::PLUS)) {
      // Pushing the right child first makes the summands come out from left to right: (a + b) + c
      // gives a, b, c.
      scratch_.push_back(s->get_child(1));
      scratch_.push_back(s->get_child(0));
    } else {
      out.push_back(s);
    }
  }
}

// Expects a binary product. Multiplies each summand of one side with each of the other, collects
// like monomials in monomials_, then rebuilds a sum.
bool RewriteRule_mult_distributivity::operator()(TermManager& mgr, const Term_* t,
                                                 const Term_*& out) const {
  const Term_* x = t->get_child(0);
  const Term_* y = t->get_child(1);
  if (!has_tag(mgr, x, SymbolTag::PLUS) && !has_tag(mgr, y, SymbolTag::PLUS)) return false;
  summands(mgr, x, xs_);
  summands(mgr, y, ys_);
  // The limit applies to the number of pairs, before like monomials merge: 3 and 4 summands count
  // as 12. Testing it here avoids building terms for a product that is then refused.
  if (xs_.size() * ys_.size() > kMaxDistributedMonomials) return false;
  monomials_.clear();
  for (const Term_* a : xs_)
    for (const Term_* b : ys_)
      add_mul(mgr, mgr.make_times(a, b));
  // scratch_ served as the stack of summands and now takes the finished monomials.
  scratch_.clear();
  for (const auto& [monomial, coeff] : monomials_)
    scratch_.push_back(mgr.make_times(monomial, mgr.make_number(coeff)));
  monomials_.clear();
  // Sorting makes the sum independent of the order in which the hash map lists its entries.
  std::sort(scratch_.begin(), scratch_.end(), term_lt);
  const Term_* sum = mgr.make_number(0);
  for (const Term_* p : scratch_)
    sum = mgr.make_plus(sum, p);
  out = sum;
  return true;
}

std::string RewriteRule_mult_distributivity::rule_text() const {
  return "(* (+ a b) (+ c d)) >> (+ (* a c) (* b c) (* a d) (* b d))";
}

// Accepts a lone (ite c 1 0) or nested sums of them. A condition occurring twice is listed twice,
// as the sum counts it twice. When it returns false, conds may hold a partial list and must not be
// used.
bool RewriteRule_pb_ite_sum::is_pb_true_count(TermManager& mgr, const Term_* t,
                                              std::vector<const Term_*>& conds) {
  conds.clear();
  std::vector<const Term_*> stack{t};
  QNumber value;
  while (!stack.empty()) {
    const Term_* x = stack.back();
    stack.pop_back();
    if (has_tag(mgr, x, SymbolTag::PLUS)) {
      stack.push_back(x->get_child(0));
      stack.push_back(x->get_child(1));
      continue;
    }
    if (!mgr.is_term_ite(x->get_symbol())) return false;
    if (!is_numeral(mgr, x->get_child(1), &value) || value != QNumber(1)) return false;
    if (!is_numeral(mgr, x->get_child(2), &value) || !value.is_zero()) return false;
    conds.push_back(x->get_child(0));
  }
  return true;
}

// Handles a bound on either side of <=. "count <= k" becomes at_most k; "k <= count" is the
// negation of at_most k - 1, so 2 <= c1 + c2 + c3 is "not at most one". If k exceeds the number of
// conditions, at_most gives true and the negation makes the constraint false.
bool RewriteRule_pb_ite_sum::operator()(TermManager& mgr, const Term_* t, const Term_*& out) const {
  const Term_* l = t->get_child(0);
  const Term_* r = t->get_child(1);
  std::vector<const Term_*> conds;
  QNumber value;
  std::int64_t k = 0;
  // A fractional bound falls through to the second form, which fails because l is no numeral, and
  // the term stays as it is.
  if (is_pb_true_count(mgr, l, conds) && is_numeral(mgr, r, &value) && value.is_integer()) {
    if (!small_integer(value, k)) return false;
    out = k < 0 ? mgr.get_false_term() : at_most(mgr, conds, k);
    return true;
  }
  if (!is_numeral(mgr, l, &value) || !is_pb_true_count(mgr, r, conds)) return false;
  if (!small_integer(value, k)) return false;
  out = k <= 0 ? mgr.get_true_term() : mgr.make_not(at_most(mgr, conds, k - 1));
  return true;
}

std::string RewriteRule_pb_ite_sum::rule_text() const {
  return "(<= (+ (ite t1 1 0) ... (ite tn 1 0)) k) >> (at_most_k t1 ... tn)";
}

// Walks the flattened conjunction, remembering each conjunct with its polarity, and stops as soon
// as the opposite key is present. A term with identifier 7 has key 14, its negation 15.
bool GlobalRewriteRule_contradiction_and::operator()(TermManager& mgr, const Term_* t,
                                                     const Term_*& out) const {
  // Literal keys: a term with its polarity in the lowest bit of the identifier.
  hsh::HashSet<std::uint64_t> seen;
  auto key = [](const Term_* a, bool negative) { return a->get_id() * 2 + (negative ? 1 : 0); };
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* x = stack.back();
    stack.pop_back();
    if (has_tag(mgr, x, SymbolTag::AND)) {
      // A conjunction met after its negation contradicts it too.
      if (seen.find(key(x, true)) != seen.end()) {
        out = mgr.get_false_term();
        return true;
      }
      // A nested conjunction is recorded as a whole too, so that a later negation of it is
      // recognised; one met before is not expanded again.
      if (!seen.insert(key(x, false)).second) continue;
      for (std::uint64_t k = 0; k < x->get_arity(); ++k)
        stack.push_back(x->get_child(k));
      continue;
    }
    bool negative = false;
    // Double negations cancel here, so (not (not t)) gets the same key as t.
    while (has_tag(mgr, x, SymbolTag::NOT)) {
      x = x->get_child(0);
      negative = !negative;
    }
    if (seen.find(key(x, !negative)) != seen.end()) {
      out = mgr.get_false_term();
      return true;
    }
    seen.insert(key(x, negative));
  }
  return false;
}

std::string GlobalRewriteRule_contradiction_and::rule_text() const {
  return "(and ... t ... (not t)) >> false";
}

// Replaces pairs a <= b and b <= a by an equality. Inequalities wait in above until a partner
// arrives, while other conjuncts go straight into acc; if no pair is found, acc is dropped and the
// term stays unchanged.
bool GlobalRewriteRule_leq_geq_eq::operator()(TermManager& mgr, const Term_* t,
                                              const Term_*& out) const {
  const Term_* acc = mgr.get_true_term();
  hsh::HashSet<const Term_*> visited;
  hsh::HashMap<const Term_*, std::vector<const Term_*>> above; // a -> the b of a <= b
  std::vector<const Term_*> order;                             // keys of above, first met first
  bool changed = false;
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* x = stack.back();
    stack.pop_back();
    if (!visited.insert(x).second) continue;
    if (has_tag(mgr, x, SymbolTag::AND)) {
      for (std::uint64_t k = 0; k < x->get_arity(); ++k)
        stack.push_back(x->get_child(k));
    } else if (has_tag(mgr, x, SymbolTag::LEQ)) {
      const Term_* a = x->get_child(0);
      const Term_* b = x->get_child(1);
      auto it = above.find(b);
      // Looks for the reverse inequality. After x <= y, the atom y <= x has b = x and finds y in
      // that list. The empty iterator is not compared, since the next test checks the map lookup
      // first.
      auto hit = it == above.end() ? std::vector<const Term_*>::iterator{}
                                   : std::find(it->second.begin(), it->second.end(), a);
      if (it != above.end() && hit != it->second.end()) {
        // Removing the partner keeps it from being added back below or matched a second time.
        it->second.erase(hit);
        acc = mgr.make_and(acc, mgr.make_equal(a, b));
        changed = true;
      } else {
        auto [slot, fresh] = above.insert({a, {}});
        if (fresh) order.push_back(a);
        slot->second.push_back(b);
      }
    } else {
      acc = mgr.make_and(acc, x);
    }
  }
  if (!changed) return false;
  // Only the unpaired inequalities are put back with the switches off; the equalities and other
  // conjuncts were added above under the caller's settings.
  SwitchesOff off(mgr);
  // Going through order instead of the map fixes the order of the rebuilt atoms. Lists emptied by
  // matching add nothing.
  for (const Term_* a : order)
    for (const Term_* b : above.find(a)->second)
      acc = mgr.make_and(acc, mgr.make_leq(a, b));
  out = acc;
  return true;
}

std::string GlobalRewriteRule_leq_geq_eq::rule_text() const {
  return "(and (>= t) (<= t)) >> (= t)";
}

} // namespace qrx::norm
