/*
 * Keeps the bounds known for floating-point terms and takes them back in reverse order. A push on
 * the trail tightens the interval of one term and records whether it did; the matching pop removes
 * exactly that level, so pushes and pops must pair up last in, first out. The trail stores plain
 * pointers to bound records, so a record must not go back to the domain's pool while the trail
 * holds it; constraints hold copies instead. Comparisons and packed midpoints work on bit
 * patterns, which gives NaN and both zeros fixed places in the order.
 */
#include "qrx/fp/FpInterval.h"

#include "qrx/fp/FpTerms.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>

namespace qrx::fp {

namespace {

// The packed bit pattern split into sign and magnitude.
struct SignMag {
  bool neg;
  QNumber mag;
};

// The sign sits just above exponent and mantissa, so its weight is 2^w with w the sum of both
// widths, built by doubling 1 w times. Widths 5 and 10 give 32768.
QNumber sign_bit(IEEEFloat::format f) {
  QNumber p(1);
  for (unsigned long i = 0; i < f.exponent_width + f.mantissa_width; ++i)
    p += p;
  return p;
}

SignMag split(const IEEEFloat& v) {
  SignMag r{v.get_sign(), v.get_bits()};
  // get_bits includes the sign, so without the subtraction each negative magnitude would be too
  // large by 2^w.
  if (r.neg) r.mag -= sign_bit(v.get_format());
  return r;
}

// The value d steps above v in the domain order, by bit arithmetic.
IEEEFloat move_up(const SignMag& v, const QNumber& d, IEEEFloat::format f) {
  // Going up, negative magnitudes shrink to -0 and then start again at +0. The two zeros are
  // separate positions, hence the extra 1: from negative magnitude 2, five steps pass -1, -0, +0
  // and +1 and end at +2, and 5 - 2 - 1 = 2. The result is not range checked, so d must not lead
  // past +inf.
  QNumber bits;
  if (!v.neg)
    bits = v.mag + d;
  else if (d <= v.mag)
    bits = sign_bit(f) + (v.mag - d);
  else
    bits = d - v.mag - 1;
  return IEEEFloat::from_bits(bits, f);
}

QNumber half_floor(const QNumber& x) {
  QNumber q, r;
  QNumber::floor_divmod(x, QNumber(2), q, r);
  return q;
}

bool is_fp_leaf(const TermManager& tm, const Term_* t) {
  const Symbol* s = t->get_symbol();
  // Interpreted constants are not leaves here, so a dump of terminals leaves them out.
  if (s->get_arity() == 0) return !tm.is_interpreted(s);
  return is_terminal(tm, t);
}

} // namespace

namespace {

// The bit pattern of a format of at most 62 bits, or -1.
long small_bits(const IEEEFloat& v) {
  // With at most 62 bits the pattern is nonnegative as a long, which leaves -1 free to send the
  // caller down the general path.
  std::uint64_t b = 0;
  return v.small_bits(b) ? static_cast<long>(b) : -1;
}

} // namespace

bool packed_lt(const IEEEFloat& a, const IEEEFloat& b) {
  // Small formats by integer arithmetic on the patterns: the value's own
  // queries unpack it.
  const long pa = small_bits(a), pb = a.get_format() == b.get_format() ? small_bits(b) : -1;
  if (pa >= 0 && pb >= 0) {
    const IEEEFloat::format f = a.get_format();
    const unsigned long w = f.exponent_width + f.mantissa_width;
    // Infinity has an all-ones exponent and a zero mantissa, so a greater magnitude is a NaN. For
    // widths 5 and 10, w is 15, mag_mask is 32767 and inf is 31 << 10 = 31744.
    const long mag_mask = (1l << w) - 1, inf = ((1l << f.exponent_width) - 1) << f.mantissa_width;
    const long ma = pa & mag_mask, mb = pb & mag_mask;
    const bool an = ma > inf, bn = mb > inf;
    // NaN goes first whatever its sign, so this test must come before the sign test. Two NaNs with
    // different patterns fall through and are ordered by sign and magnitude, which keeps the order
    // total.
    if (an != bn) return an;
    const bool sa = (pa >> w) != 0, sb = (pb >> w) != 0;
    // This also separates the zeros: -0 has the sign set and so comes before +0, although both
    // magnitudes are 0.
    if (sa != sb) return sa;
    return sa ? mb < ma : ma < mb;
  }
  // Wide or differing formats get the same three tests in the same order; both paths must agree,
  // or the order would depend on the width.
  const bool an = a.is_nan(), bn = b.is_nan();
  if (an != bn) return an;
  const bool sa = a.get_sign(), sb = b.get_sign();
  if (sa != sb) return sa;
  return sa ? b.get_bits() < a.get_bits() : a.get_bits() < b.get_bits();
}

bool identical(const IEEEFloat& a, const IEEEFloat& b) {
  // Equal patterns in two formats mean different values, so the formats are compared first. Unlike
  // IEEE equality, the test below tells -0 from +0 and finds a NaN equal to itself.
  if (!(a.get_format() == b.get_format())) return false;
  std::uint64_t pa = 0, pb = 0;
  if (a.small_bits(pa) && b.small_bits(pb)) return pa == pb;
  return a.get_bits() == b.get_bits();
}

// ---- bound elements and intervals -----------------------------------------------------------

std::ostream& FpBoundElement::print(std::ostream& os) const {
  os << "MI(" << (term() ? term()->to_shallow_str() : std::string("<NULL>"))
     << (is_lower() ? " >= " : " <= ") << value.to_str() << ")";
  return os;
}

std::string FpBoundElement::to_str() const {
  std::ostringstream os;
  print(os);
  return os.str();
}

void FpValueInterval::init_from_type(const TermManager* mgr, const Term_* t) {
  unsigned long e = 0, s = 0;
  mgr->is_fp_type(TermManager::type_of(t), &e, &s);
  const IEEEFloat::format f(e, s);
  IEEEFloat nan(f, IEEEFloat::ROUND_NEAREST_EVEN);
  nan.self_nan();
  IEEEFloat inf(f, IEEEFloat::ROUND_NEAREST_EVEN);
  inf.self_inf(false);
  lower.push_back(nan);
  upper.push_back(inf);
  // Both stacks receive an entry but info receives one, so the two stack sizes add up to info plus
  // 1. Popping this first level would leave its lower entry behind; callers pop only the levels
  // they pushed.
  info.push_back(INFO_UPPER);
  QNumber bits;
  if (mgr->is_number(t->get_symbol(), &bits)) {
    // A numeral has one possible value. Both ends are overwritten in place instead of pushed, so
    // no pop can widen it again.
    lower.back() = IEEEFloat::from_bits(bits, f);
    upper.back() = lower.back();
  }
}

void FpValueInterval::pop_level() {
  const bool was_lower = info.back();
  info.pop_back();
  if (was_lower == INFO_LOWER)
    lower.pop_back();
  else
    upper.pop_back();
}

std::string FpValueInterval::to_str() const {
  if (!has_levels()) return "[EMPTY]";
  return "[" + lo().to_str() + ":" + hi().to_str() + "]" + std::to_string(levels());
}

std::ostream& operator<<(std::ostream& os, const FpValueInterval& i) {
  return os << i.to_str();
}

std::string FpValueElement::to_str() const {
  std::string out;
  for (const auto& [t, i] : *this)
    out += t->to_shallow_str() + "{" + std::to_string(t->get_id()) + "} := " + i.to_str() + "\n";
  return out;
}

std::ostream& operator<<(std::ostream& os, const FpValueElement& e) {
  return os << e.to_str();
}

// ---- trail ----------------------------------------------------------------------------------

FpBoundsTrail::FpBoundsTrail(FpIntervalDomain& d) : domain(d), mgr(d.mgr) {}

FpValueInterval& FpBoundsTrail::interval(const Term_* t) {
  FpValueInterval& i = values[t];
  // The first level is not recorded in changes, so pops never remove it, and a term stays in
  // values after its bounds are gone.
  if (!i.has_levels()) i.init_from_type(mgr, t);
  return i;
}

void FpBoundsTrail::push_bound(const FpBoundElement* e) {
  // The mark is taken even if the bound tightens nothing, so that each push has one matching pop.
  // From the full range, x >= 2 moves lo to 2, x >= 1 then changes nothing, and x <= 1 moves hi to
  // 1; as 1 lies before 2, the interval is empty and x becomes the conflict.
  marks.push_back(changes.size());
  bounds.push_back(e);
  const Term_* t = e->term();
  FpValueInterval& i = interval(t);
  if (e->is_lower()) {
    if (packed_lt(i.lo(), e->value)) {
      i.push_lower(e->value);
      changes.push_back(t);
    }
  } else if (packed_lt(e->value, i.hi())) {
    i.push_upper(e->value);
    changes.push_back(t);
  }
  if (i.is_empty()) conflict = t;
}

const FpBoundElement* FpBoundsTrail::pop_bound() {
  // The trail must not be empty. The newest push recorded one term or none, and one level is
  // popped for each; the conflict is then cleared without testing the intervals again.
  const std::uint64_t m = marks.back();
  marks.pop_back();
  while (changes.size() > m) {
    const Term_* u = changes.back();
    changes.pop_back();
    values[u].pop_level();
  }
  const FpBoundElement* e = bounds.back();
  bounds.pop_back();
  conflict = nullptr;
  return e;
}

void FpBoundsTrail::debug_dump(bool terminals_only) const {
  std::vector<const Term_*> terms;
  for (const auto& [t, i] : values)
    if (!terminals_only || is_fp_leaf(*mgr, t)) terms.push_back(t);
  // Hash map order is not meaningful, so the terms are sorted by id to make dumps comparable.
  std::sort(terms.begin(), terms.end(),
            [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); });
  std::cout << "BEGIN VALUE DOMAIN\n";
  for (const Term_* t : terms)
    std::cout << " " << t->to_shallow_str() << " := " << values.find(t)->second.to_str() << "\n";
  std::cout << "END VALUE DOMAIN\n";
}

// ---- constraints ----------------------------------------------------------------------------

std::string FpConstraint::to_str() const {
  std::ostringstream os;
  print(os);
  return os.str();
}

std::ostream& FpBoundsConstraint::print(std::ostream& os) const {
  os << "C[";
  for (const FpBoundElement& e : *this) {
    os << " ";
    e.print(os);
  }
  return os << " ]";
}

std::ostream& FpTLitConstraint::print(std::ostream& os) const {
  os << "C[ " << (lit.negated() ? "!" : "") << lit.atom()->to_str() << "{" << lit.atom()->get_id()
     << "} ]";
  return os;
}

// ---- domain ---------------------------------------------------------------------------------

FpIntervalDomain::FpIntervalDomain(TermManager* m) : mgr(m) {}

FpIntervalDomain::~FpIntervalDomain() {
  // Records still handed out are destroyed with the blocks; their values may
  // own memory, so destroy every live record first.
  std::vector<void*> freed(free_.begin(), free_.end());
  // Sorted for the binary search below. A slot on the free list has already had its destructor run
  // and must not be destroyed a second time.
  std::sort(freed.begin(), freed.end());
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    // Blocks before the last are full, because a new block is begun only when used_in_last_
    // reaches BLOCK.
    const std::size_t n = b + 1 == blocks_.size() ? used_in_last_ : BLOCK;
    for (std::size_t k = 0; k < n; ++k) {
      void* p = blocks_[b][k].bytes;
      if (!std::binary_search(freed.begin(), freed.end(), p))
        static_cast<FpBoundElement*>(p)->~FpBoundElement();
    }
  }
}

FpBoundElement* FpIntervalDomain::new_element(FpBoundElement::Kind k, const Term_* t,
                                              const IEEEFloat& v) {
  void* p;
  if (!free_.empty()) {
    p = free_.back();
    free_.pop_back();
  } else {
    // used_in_last_ starts at BLOCK, so the first request allocates the first block. Blocks are
    // separate arrays that never grow, so records keep their addresses when blocks_ does.
    if (used_in_last_ == BLOCK) {
      blocks_.push_back(std::make_unique<Slot[]>(BLOCK));
      used_in_last_ = 0;
    }
    p = blocks_.back()[used_in_last_++].bytes;
  }
  return new (p) FpBoundElement(k, t, v);
}

void FpIntervalDomain::release_element(const FpBoundElement* e) {
  // The sentinels are members of the domain, not pool slots; on the free list they would be handed
  // out as new records. Releasing any other record twice would likewise give one slot to two
  // users.
  if (e == &top || e == &bottom) return;
  FpBoundElement* m = const_cast<FpBoundElement*>(e);
  m->~FpBoundElement();
  free_.push_back(m);
}

bool FpIntervalDomain::leq(const FpBoundElement* a, const FpBoundElement* b) const {
  if (a == &bottom) return true;
  if (b == &top) return true;
  // var holds both term and side, so bounds on different terms or opposite sides never imply each
  // other. On one side, x >= 3 implies x >= 2 because 3 is not before 2, and x <= 1 implies x <= 2
  // because 2 is not before 1.
  if (a->var != b->var) return false;
  if (a->is_lower()) return !packed_lt(a->value, b->value);
  return !packed_lt(b->value, a->value);
}

void FpIntervalDomain::remove_redundant(std::vector<const FpBoundElement*>& v,
                                        const RedundantHook* notify) const {
  struct Weakest {
    std::optional<IEEEFloat> lower, upper;
  };
  // The first pass finds the weakest value for each term and side, the second erases the bounds
  // that differ from it. For x >= 5, x >= 3, x >= 2 the hook sees 5 dropped for 3, then 3 for 2,
  // so a bound named as kept can itself be dropped later.
  hsh::HashMap<const Term_*, Weakest> weakest;
  for (const FpBoundElement* e : v) {
    Weakest& w = weakest[e->term()];
    std::optional<IEEEFloat>& rec = e->is_lower() ? w.lower : w.upper;
    if (!rec) {
      rec = e->value;
      continue;
    }
    // A copy, because rec may be overwritten below. It lives for one iteration, so the hook must
    // not hold on to the reference.
    const FpBoundElement kept(e->kind(), e->term(), *rec);
    const bool weaker = e->is_lower() ? packed_lt(e->value, *rec) : packed_lt(*rec, e->value);
    if (weaker) {
      if (notify) (*notify)(kept, *e);
      rec = e->value;
    } else if (notify) {
      (*notify)(*e, kept);
    }
  }
  std::erase_if(v, [&](const FpBoundElement* e) {
    const Weakest& w = weakest.find(e->term())->second;
    return !identical(e->is_lower() ? *w.lower : *w.upper, e->value);
  });
}

FpBoundsConstraint*
FpIntervalDomain::get_constraint(const std::vector<const FpBoundElement*>& v) const {
  // The caller owns the result. Its bounds are copies, so it stays valid after the records in v
  // are released.
  auto* c = new FpBoundsConstraint();
  for (const FpBoundElement* e : v)
    c->push_back(*e);
  return c;
}

// ---- bound literals -------------------------------------------------------------------------

TheoryLit FpBoundLit::to_lit(TermManager* mgr) const {
  const TheoryLit l = TheoryLit::from_word(lit);
  if (var == nullptr) return l;
  const Term_* c = l.atom();
  unsigned long e = 0, s = 0;
  mgr->is_fp_type(TermManager::type_of(c), &e, &s);
  QNumber bits;
  mgr->is_number(c->get_symbol(), &bits);
  const IEEEFloat v = IEEEFloat::from_bits(bits, IEEEFloat::format(e, s));
  const Term_* atom;
  // NaN is the least element of the order, so var >= NaN holds for every value.
  if (v.is_nan()) {
    atom = mgr->get_true_term();
  } else if (v.is_zero()) {
    // Floating-point <= takes the zeros as equal, so +0 <= var also admits -0. That fits the bound
    // -0; for the bound +0, -0 lies below it and needs the extra conjunct.
    const Term_* pz = mgr->make_fp_bits_number(QNumber(0), e, s);
    atom = mgr->make_fp_le(pz, var);
    if (!v.get_sign()) {
      IEEEFloat nz = v;
      nz.self_zero(true);
      const Term_* mz = mgr->make_fp_bits_number(nz.get_bits(), e, s);
      atom = mgr->make_and(atom, mgr->make_not(mgr->make_equal(var, mz)));
    }
  } else {
    // For other values <= agrees with the domain order, even when var is NaN: the comparison is
    // false, and NaN lies before the bound.
    atom = mgr->make_fp_le(mgr->make_fp_bits_number(bits, e, s), var);
  }
  return TheoryLit(atom, l.negated());
}

std::string FpBoundLit::to_str() const {
  if (lit == 0) return "tlit_Undef";
  const TheoryLit l = TheoryLit::from_word(lit);
  const std::string neg = l.negated() ? "~" : "";
  if (var == nullptr) return neg + std::to_string(l.atom()->get_id());
  return neg + "[" + std::to_string(var->get_id()) + " >= " + std::to_string(l.atom()->get_id()) +
         "]";
}

std::string FpBoundLit::to_term_str() const {
  if (lit == 0) return "tlit_Undef";
  const TheoryLit l = TheoryLit::from_word(lit);
  if (var == nullptr) return (l.negated() ? "~" : "") + l.atom()->to_str();
  return "[" + var->to_str() + (l.negated() ? " < " : " >= ") + l.atom()->to_str() + "]";
}

// ---- midpoints ------------------------------------------------------------------------------

namespace utils {

IEEEFloat pick_mid_packed(const IEEEFloat& a, const IEEEFloat& b) {
  const IEEEFloat::format f = a.get_format();
  const SignMag sa = split(a), sb = split(b);
  if (sa.neg != sb.neg && sa.mag == sb.mag) return IEEEFloat(f, IEEEFloat::ROUND_NEAREST_EVEN);
  if (sa.neg == sb.neg) {
    // Half the distance is added to whichever end comes first: magnitudes 4 and 9 give 4 + 2 = 6
    // in either argument order. For neighbours d is 0, so starting from a it is raised to 1;
    // either way the result is then b.
    QNumber d = half_floor(sa.mag < sb.mag ? sb.mag - sa.mag : sa.mag - sb.mag);
    if (packed_lt(b, a)) return move_up(sb, d, f);
    if (d.is_zero()) d = QNumber(1);
    return move_up(sa, d, f);
  }
  // Across the zeros the distance in steps is the sum of the magnitudes plus one. From negative
  // magnitude 3 to positive magnitude 6, d is 4, which lands on +0.
  QNumber d = half_floor(sa.mag + sb.mag);
  if (sa.neg) {
    if (d.is_zero()) d = QNumber(1);
    return move_up(sa, d, f);
  }
  return move_up(sb, d, f);
}

IEEEFloat pick_mid_avg(IEEEFloat a, IEEEFloat b) {
  // Arithmetic with NaN would only yield NaN, so the bit pattern decides.
  if (a.is_nan() || b.is_nan()) return pick_mid_packed(a, b);
  IEEEFloat h = a, l = b;
  if (a < b) std::swap(h, l);
  if (h.is_inf() && l.is_inf()) return IEEEFloat(a.get_format(), IEEEFloat::ROUND_NEAREST_EVEN);
  const IEEEFloat::format f = h.get_format();
  // An infinite end is replaced by the largest finite value of its sign, since halving an infinite
  // distance would not give a point inside.
  if (h.is_inf()) h = IEEEFloat::largest_finite(f.exponent_width, f.mantissa_width);
  h.set_rounding_mode(IEEEFloat::ROUND_MINUS_INF);
  if (l.is_inf()) {
    l = IEEEFloat::largest_finite(f.exponent_width, f.mantissa_width);
    l.self_neg();
  }
  // Computes l + (h - l) / 2: ends 2 and 6 give 2 + 4 / 2 = 4. Rounding down can return l itself
  // when the ends are close, so a caller that needs progress must compare the result with its
  // starting point.
  h -= l;
  if (h.is_inf()) return IEEEFloat(f, IEEEFloat::ROUND_NEAREST_EVEN);
  h /= IEEEFloat::from_number(QNumber(2), f, IEEEFloat::ROUND_NEAREST_EVEN);
  h += l;
  return h;
}

void abort_segfault() {
  std::abort();
}

} // namespace utils

} // namespace qrx::fp
