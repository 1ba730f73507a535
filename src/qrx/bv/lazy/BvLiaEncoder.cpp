// The encoder's frame: fresh variables and constraint lists, the walk and
// its dispatch, leaves, comparisons, concatenation, extraction, addition,
// and the back translation.
#include "qrx/bv/lazy/BvLiaEncoder.h"

#include "qrx/terms/TermManager.h"

#include <algorithm>

namespace qrx::bv::lazy {

namespace {

// Restores the manager's simplification switch when it ends.
struct SimplificationSet {
  // The old setting is saved before the switch changes, so the destructor puts back whatever the
  // caller had instead of assuming simplification was on.
  SimplificationSet(TermManager* tm, bool on) : tm(tm), saved(tm->get_simplification()) {
    tm->set_simplification(on);
  }
  ~SimplificationSet() { tm->set_simplification(saved); }
  TermManager* tm;
  bool saved;
};

} // namespace

// The result is an exact rational-type number, not a machine word, so widths of 64 bits and more
// do not overflow.
QNumber BvLiaEncoder::pow2(unsigned long k) {
  QNumber r;
  BVNumber::pow2(k, r);
  return r;
}

// Constraints go to the main list unless a Refining guard redirects current_. The pointer aims
// into this very object, so a copied encoder would push into the list of the one it was copied
// from.
BvLiaEncoder::BvLiaEncoder(TermManager* bv_tm, TermManager* lia_tm)
    : bv_(bv_tm), lia_(lia_tm), current_(&main_) {}

const Term_* BvLiaEncoder::num(const QNumber& q) {
  return lia_->make_number(q);
}

const Term_* BvLiaEncoder::num(long v) {
  return lia_->make_number(QNumber(v));
}

// Width 0 doubles as the answer for a term that is not a bit-vector; encode_constant and make_bv
// branch on it. Callers that compute w - 1 must therefore pass a bit-vector term.
unsigned long BvLiaEncoder::get_width(const Term_* t) const {
  unsigned long w = 0;
  return bv_->is_bv_type(TermManager::type_of(t), &w) ? w : 0;
}

// The type test keeps out integer numerals, which matters when one manager serves both sides, as
// in get_lia_encoding.
bool BvLiaEncoder::is_bv_numeral(const Term_* t, QNumber* value) const {
  return t->get_arity() == 0 && bv_->is_number(t->get_symbol(), value) &&
         bv_->is_bv_type(TermManager::type_of(t));
}

// ---------------------------------------------------------------------------
// Fresh variables and constraints

const Term_* BvLiaEncoder::range(const Term_* v, const QNumber& bound) {
  return lia_->make_and(lia_->make_leq(num(0), v), lia_->make_leq(v, num(bound)));
}

// The variable starts with no bounds, so the caller has to push them. It also has no back
// translation until it is entered in reverse_, which is why make_bv gives up on a formula that
// mentions a wrap-around count.
const Term_* BvLiaEncoder::get_fresh_var(bool sigma) {
  return lia_->make_constant(
      lia_->make_unique_symbol(sigma ? ".sigma" : ".bv", lia_->get_int_type()));
}

const Term_* BvLiaEncoder::get_fresh_bool_var() {
  return lia_->make_constant(lia_->make_unique_symbol(".B", lia_->get_bool_type()));
}

// The bound is inclusive: a single bit passes 1, a w-bit value 2^w - 1.
const Term_* BvLiaEncoder::get_fresh_range_var(const QNumber& bound) {
  const Term_* v = get_fresh_var(true);
  push_constr(lia_->make_leq(num(0), v));
  push_constr(lia_->make_leq(v, num(bound)));
  return v;
}

void BvLiaEncoder::push_sigma_constr(const Term_* v, const QNumber& bound) {
  push_constr(range(v, bound));
}

// A slice of a numeral is computed at once: 1101 with hi = 2 and lo = 1 is shifted to 110 and
// reduced modulo 4, giving 2. Any other slice is looked up under its extraction term and gets one
// variable for all its uses. For the whole term the lookup may return a linear encoding instead of
// a variable.
const Term_* BvLiaEncoder::lia_variable(const Term_* t, unsigned long hi, unsigned long lo) {
  const unsigned long n = get_width(t);
  QNumber value;
  if (is_bv_numeral(t, &value)) {
    QNumber slice;
    BVNumber::lshr(value, lo, slice);
    QNumber q, r;
    QNumber::floor_divmod(slice, pow2(hi - lo + 1), q, r);
    return num(r);
  }
  // The full slice is filed under t itself, so it coincides with the encoding of t. A proper slice
  // is filed under the extraction term, so an extraction in the formula and a slice asked for by
  // an operator share one variable.
  const Term_* key = lo != 0 || hi + 1 < n ? bv_->make_bv_extract(hi, lo, t) : t;
  auto it = cache_.find(key);
  if (it != cache_.end()) return it->second;
  if (is_bv_numeral(key, &value)) return num(value);
  const Term_* v = get_fresh_var(false);
  cache_[key] = v;
  // The range joins whichever list is current at the first request. Operators that need it in the
  // main list call this before they open a Refining guard. A later hit in the cache does not push
  // it again.
  push_constr(range(v, pow2(hi - lo + 1) - QNumber(1)));
  reverse_[v] = key;
  return v;
}

// Ties the value of t to its single bits by t = b0 + 2*b1 + 4*b2 and so on. For the value 6 at
// width 3 that leaves b0 = 0 and b1 = b2 = 1. The set makes the equation appear once per term;
// without the equation the bit variables would be unrelated to t.
void BvLiaEncoder::bitblast(const Term_* t) {
  if (!bitblasted_.insert(t).second) return;
  const unsigned long n = get_width(t);
  const Term_* v = lia_variable(t, n - 1, 0);
  const Term_* sum = num(0);
  for (unsigned long i = 0; i < n; ++i)
    sum = lia_->make_plus(sum, lia_->make_times(num(pow2(i)), lia_variable(t, i, i)));
  push_constr(lia_->make_equal(v, sum));
}

const Term_* BvLiaEncoder::get_bit(const Term_* t, unsigned long i) {
  bitblast(t);
  return lia_->make_equal(num(1), lia_variable(t, i, i));
}

// Compares the whole value with 2^(w-1) and so needs no bit variables: at width 8 the sign is set
// exactly from 128 upwards.
const Term_* BvLiaEncoder::get_sign_bit(const Term_* t) {
  const unsigned long w = get_width(t);
  return lia_->make_leq(num(pow2(w - 1)), lia_variable(t, w - 1, 0));
}

// The runs come out from the least significant bit upwards and cover the width without gaps. 0110
// gives (lsb 0, size 1, false), (1, 2, true), (3, 1, false). When t is no numeral the answer is
// false and out is left alone.
bool BvLiaEncoder::get_bv_number_chunks(const Term_* t, std::vector<BvChunk>& out) const {
  QNumber value;
  if (!is_bv_numeral(t, &value)) return false;
  out.clear();
  const unsigned long w = get_width(t);
  auto bit = [&](unsigned long i) {
    QNumber s, q, r;
    BVNumber::lshr(value, i, s);
    QNumber::floor_divmod(s, QNumber(2), q, r);
    return !r.is_zero();
  };
  BvChunk run{0, 1, bit(0)};
  for (unsigned long i = 1; i < w; ++i) {
    const bool b = bit(i);
    if (b == run.value) {
      ++run.size;
      continue;
    }
    out.push_back(run);
    run = BvChunk{i, 1, b};
  }
  // The loop stores a run only when the next one begins, so the last run is still pending here.
  out.push_back(run);
  return true;
}

void BvLiaEncoder::add_ite_constr(const Term_* b, const Term_* c, const Term_* x, const Term_* y) {
  auto clause = [&](const Term_* p, const Term_* q, const Term_* r) {
    push_constr(lia_->make_or(lia_->make_or(p, q), r));
  };
  const Term_* nb = lia_->make_not(b);
  const Term_* nc = lia_->make_not(c);
  // With c true the first two clauses force b to equal x and the last two hold already; with c
  // false the roles are swapped.
  clause(nc, lia_->make_not(x), b);
  clause(nc, x, nb);
  clause(c, lia_->make_not(y), b);
  clause(c, y, nb);
}

// The width w must be at least that of t, since w - n is unsigned. Terms of equal width pass
// unchanged, among them Booleans, for which both widths are 0.
const Term_* BvLiaEncoder::extend(const Term_* t, unsigned long w) {
  const unsigned long n = get_width(t);
  return n == w ? t : bv_->make_bv_zero_extend(w - n, t);
}

// ---------------------------------------------------------------------------
// The walk

std::pair<const Term_*, const Term_*> BvLiaEncoder::operator()(const Term_* t) {
  // The walk has no case for the true constant and would encode it as a fresh Boolean leaf, so it
  // is answered before walking.
  if (t == bv_->get_true_term()) return {lia_->get_true_term(), lia_->get_true_term()};
  walk(t);
  const Term_* encoding = get(t);
  // The encoding is strengthened by everything on the main list, including constraints that arose
  // for subterms. The refinement list is kept apart for the caller to use when it needs it.
  for (const Term_* c : main_)
    encoding = lia_->make_and(encoding, c);
  const Term_* refinement = lia_->get_true_term();
  for (const Term_* c : refinement_)
    refinement = lia_->make_and(refinement, c);
  // Only the lists are emptied. A later call that meets a cached variable does not hand out its
  // range again, so a caller working across formulas has to keep the earlier constraints.
  main_.clear();
  refinement_.clear();
  return {encoding, refinement};
}

// An explicit stack replaces recursion, so deep terms do not exhaust the call stack. After the
// walk every term reached has an entry in cache_, which is what get relies on.
void BvLiaEncoder::walk(const Term_* root) {
  // Marks of this walk only: the term manager may be shared with other
  // walks in progress.
  hsh::HashSet<const Term_*> started, done;
  std::vector<const Term_*> stack{root};
  while (!stack.empty()) {
    const Term_* t = stack.back();
    // Several parents can push the same term before it is encoded; the later copies are dropped
    // here.
    if (done.count(t) != 0) {
      stack.pop_back();
      continue;
    }
    // On the first visit the arguments go on top and t stays below them. When t comes up again its
    // arguments are done, the insertion fails, and control falls through to post_visit.
    if (started.insert(t).second && pre_visit(t)) {
      // Pushed in argument order: the last argument is handled first.
      bool pushed = false;
      for (std::uint64_t i = 0; i < t->get_arity(); ++i)
        if (done.count(t->get_child(i)) == 0) {
          stack.push_back(t->get_child(i));
          pushed = true;
        }
      if (pushed) continue;
    }
    post_visit(t);
    done.insert(t);
    stack.pop_back();
  }
}

// Answering false only stops the descent; walk goes on to post_visit either way, and for leaves
// that does nothing. The cases listed here must match those of post_visit: a tag found only here
// would end up without an encoding, and get would read past the end of the cache.
bool BvLiaEncoder::pre_visit(const Term_* t) {
  if (cache_.find(t) != cache_.end()) return false;
  switch (bv_->get_tag(t->get_symbol())) {
  case SymbolTag::AND:
  case SymbolTag::OR:
  case SymbolTag::NOT:
  case SymbolTag::IFF:
  case SymbolTag::EQ:
  case SymbolTag::BV_CONCAT:
  case SymbolTag::BV_EXTRACT:
  case SymbolTag::BV_NOT:
  case SymbolTag::BV_AND:
  case SymbolTag::BV_OR:
  case SymbolTag::BV_XOR:
  case SymbolTag::BV_ULT:
  case SymbolTag::BV_SLT:
  case SymbolTag::BV_ULE:
  case SymbolTag::BV_SLE:
  case SymbolTag::BV_NEG:
  case SymbolTag::BV_ADD:
  case SymbolTag::BV_SUB:
  case SymbolTag::BV_MUL:
  case SymbolTag::BV_UDIV:
  case SymbolTag::BV_SDIV:
  case SymbolTag::BV_UREM:
  case SymbolTag::BV_SREM:
  case SymbolTag::BV_LSHL:
  case SymbolTag::BV_LSHR:
  case SymbolTag::BV_ASHR:
  case SymbolTag::BV_ZEXT:
  case SymbolTag::BV_SEXT:
    return true;
  default:
    break;
  }
  // An operator not listed above is treated as a leaf: its arguments are not visited and it
  // becomes one variable.
  if (is_bv_numeral(t, nullptr))
    encode_bv_number(t);
  else
    encode_constant(t);
  return false;
}

void BvLiaEncoder::post_visit(const Term_* t) {
  auto arg = [&](std::uint64_t i) { return get(t->get_child(i)); };
  switch (bv_->get_tag(t->get_symbol())) {
  case SymbolTag::AND:
    set(t, lia_->make_and(arg(0), arg(1)));
    break;
  case SymbolTag::OR:
    set(t, lia_->make_or(arg(0), arg(1)));
    break;
  case SymbolTag::IFF:
    set(t, lia_->make_iff(arg(0), arg(1)));
    break;
  case SymbolTag::NOT:
    set(t, lia_->make_not(arg(0)));
    break;
  case SymbolTag::EQ:
    encode_equal(t);
    break;
  case SymbolTag::BV_CONCAT:
    encode_bv_concat(t);
    break;
  case SymbolTag::BV_EXTRACT:
    encode_bv_extract(t);
    break;
  case SymbolTag::BV_ULT:
    encode_bv_leq(t, true, true);
    break;
  case SymbolTag::BV_SLT:
    encode_bv_leq(t, true, false);
    break;
  case SymbolTag::BV_ULE:
    encode_bv_leq(t, false, true);
    break;
  case SymbolTag::BV_SLE:
    encode_bv_leq(t, false, false);
    break;
  case SymbolTag::BV_NEG:
    encode_bv_neg(t);
    break;
  case SymbolTag::BV_ADD:
  case SymbolTag::BV_SUB:
    encode_bv_plus(t);
    break;
  case SymbolTag::BV_MUL:
    encode_bv_times(t);
    break;
  case SymbolTag::BV_UDIV:
  case SymbolTag::BV_SDIV:
    encode_bv_div(t);
    break;
  case SymbolTag::BV_UREM:
  case SymbolTag::BV_SREM:
    encode_bv_rem(t);
    break;
  case SymbolTag::BV_LSHL:
  case SymbolTag::BV_LSHR:
  case SymbolTag::BV_ASHR:
    encode_bv_shift(t);
    break;
  case SymbolTag::BV_NOT:
    encode_bv_not(t);
    break;
  case SymbolTag::BV_AND:
    encode_bv_and(t);
    break;
  case SymbolTag::BV_OR:
    encode_bv_or(t);
    break;
  case SymbolTag::BV_XOR:
    encode_bv_xor(t);
    break;
  case SymbolTag::BV_ZEXT:
    encode_bv_zext(t);
    break;
  case SymbolTag::BV_SEXT:
    encode_bv_sext(t);
    break;
  default:
    break;
  }
}

// ---------------------------------------------------------------------------
// Leaves, comparisons, concatenation, extraction

void BvLiaEncoder::encode_constant(const Term_* t) {
  // A Boolean leaf needs no range constraint, unlike the integer variable of a bit-vector leaf.
  if (TermManager::type_of(t) == bv_->get_bool_type()) {
    set(t, get_fresh_bool_var());
    return;
  }
  const unsigned long w = get_width(t);
  if (w != 0) {
    set(t, lia_variable(t, w - 1, 0));
    return;
  }
  // A term of another theory: a variable with the range of width 0.
  const Term_* v = get_fresh_var(false);
  set(t, v);
  push_constr(range(v, QNumber(0)));
  reverse_[v] = t;
}

void BvLiaEncoder::encode_bv_number(const Term_* t) {
  QNumber value;
  bv_->is_number(t->get_symbol(), &value);
  set(t, num(value));
}

// Equal bit patterns have equal unsigned values, so integer equality serves for both signed and
// unsigned readings.
void BvLiaEncoder::encode_equal(const Term_* t) {
  set(t, lia_->make_equal(get(t->get_child(0)), get(t->get_child(1))));
}

// Over the integers a < b is a + 1 <= b, which keeps every atom in the form of a non-strict
// inequality. The signed case works on the unsigned readings and splits on the signs.
void BvLiaEncoder::encode_bv_leq(const Term_* t, bool strict, bool is_unsigned) {
  const Term_* ea = get(t->get_child(0));
  const Term_* eb = get(t->get_child(1));
  if (is_unsigned) {
    set(t, lia_->make_leq(strict ? lia_->make_plus(ea, num(1)) : ea, eb));
    return;
  }
  const unsigned long w = get_width(t->get_child(0));
  const Term_* h = num(pow2(w - 1));
  const Term_* m = num(pow2(w - 1) - QNumber(1));
  // With equal signs, signed and unsigned order agree. With different signs a is smaller exactly
  // when it is the negative one, so h <= a decides. At width 4, a = 1111 reads 15 and b = 0001
  // reads 1: the signs differ and 8 <= 15 holds, matching -1 < 1.
  const Term_* same = lia_->make_or(lia_->make_and(lia_->make_leq(h, ea), lia_->make_leq(h, eb)),
                                    lia_->make_and(lia_->make_leq(ea, m), lia_->make_leq(eb, m)));
  const Term_* first = strict ? lia_->make_plus(ea, num(1)) : ea;
  set(t, lia_->make_and(lia_->make_or(lia_->make_not(same), lia_->make_leq(first, eb)),
                        lia_->make_or(same, lia_->make_leq(h, ea))));
}

// The first argument supplies the high bits: 10 and 011 give 2 * 8 + 3 = 19, which is 10011. The
// sum stays within the joint width, so no wrap-around variable is needed.
void BvLiaEncoder::encode_bv_concat(const Term_* t) {
  const Term_* a = t->get_child(0);
  const Term_* b = t->get_child(1);
  set(t, lia_->make_plus(lia_->make_times(num(pow2(get_width(b))), get(a)), get(b)));
}

// The operand is cut into the wanted slice and what lies below and above it, and one equation puts
// the pieces together again. The cases differ in which neighbours exist; asking for an empty
// neighbour would underflow lo - 1 or exceed the width.
void BvLiaEncoder::encode_bv_extract(const Term_* t) {
  unsigned long hi = 0, lo = 0;
  bv_->is_bv_extract(t->get_symbol(), &hi, &lo);
  const Term_* x = t->get_child(0);
  const unsigned long n = get_width(x);
  const Term_* e = get(x);
  auto scaled = [&](unsigned long k, const Term_* v) { return lia_->make_times(num(pow2(k)), v); };
  if (lo == 0 && hi + 1 == n) {
    set(t, e);
  } else if (lo == 0) {
    const Term_* l = lia_variable(x, hi, 0);
    const Term_* u = lia_variable(x, n - 1, hi + 1);
    push_constr(lia_->make_equal(e, lia_->make_plus(l, scaled(hi + 1, u))));
    set(t, l);
  } else if (hi + 1 == n) {
    const Term_* l = lia_variable(x, lo - 1, 0);
    const Term_* u = lia_variable(x, n - 1, lo);
    push_constr(lia_->make_equal(e, lia_->make_plus(l, scaled(lo, u))));
    set(t, u);
  } else {
    // For 10110110 (182) with hi = 5 and lo = 2 the pieces are l = 2, s = 13 and u = 2, and 2 + 4
    // * 13 + 64 * 2 = 182. The ranges of the pieces leave no other way to split the value.
    const Term_* l = lia_variable(x, lo - 1, 0);
    const Term_* s = lia_variable(x, hi, lo);
    const Term_* u = lia_variable(x, n - 1, hi + 1);
    push_constr(
        lia_->make_equal(e, lia_->make_plus(l, lia_->make_plus(scaled(lo, s), scaled(hi + 1, u)))));
    set(t, s);
  }
}

// ---------------------------------------------------------------------------
// Addition, subtraction, negation

const Term_* BvLiaEncoder::encode_bv_plus(const Term_* t) {
  const unsigned long w = get_width(t);
  // Nested additions and subtractions are flattened into signed summands, so the whole sum shares
  // one wrap-around variable. The term a - (b - c) gives +a, -b and +c.
  std::vector<std::pair<const Term_*, bool>> work{{t, true}}, summands;
  while (!work.empty()) {
    const auto [u, plus] = work.back();
    work.pop_back();
    const Symbol* s = u->get_symbol();
    if (bv_->is_bv_add(s)) {
      work.emplace_back(u->get_child(0), plus);
      work.emplace_back(u->get_child(1), plus);
    } else if (bv_->is_bv_sub(s)) {
      work.emplace_back(u->get_child(0), plus);
      // Only the right operand of a subtraction changes sign. The leftmost summand is thus always
      // an added one, and the upper bound added - 1 below is never negative.
      work.emplace_back(u->get_child(1), !plus);
    } else {
      summands.emplace_back(u, plus);
    }
  }
  // The wrap-around count lies between minus the number of subtracted
  // summands and the number of added ones less one.
  long added = 0, subtracted = 0;
  // For a + b the count lies in 0 to 1, for a - b in -1 to 0, and for a - b + c in -1 to 1.
  for (const auto& [u, plus] : summands)
    (plus ? added : subtracted) += 1;
  const Term_* sigma = get_fresh_var(true);
  if (subtracted == 0)
    push_sigma_constr(sigma, QNumber(added - 1));
  else
    push_constr(lia_->make_and(lia_->make_leq(num(-subtracted), sigma),
                               lia_->make_leq(sigma, num(added - 1))));
  const Term_* sum = num(0);
  for (const auto& [u, plus] : summands) {
    const Term_* e = get(u);
    if (!plus) e = lia_->make_times(num(-1), e);
    sum = lia_->make_plus(sum, e);
  }
  const Term_* enc = lia_->make_plus(sum, lia_->make_times(num(-pow2(w)), sigma));
  set(t, enc);
  return enc;
}

// Negation is encoded as 0 - x, so it shares the flattening and the wrap-around count of
// subtraction.
void BvLiaEncoder::encode_bv_neg(const Term_* t) {
  const Term_* x = t->get_child(0);
  const Term_* zero = bv_->make_bv_number(0, get_width(t));
  const Term_* s = nullptr;
  {
    // encode_bv_plus takes the term apart by its symbol, so the subtraction must be built exactly
    // as written.
    SimplificationSet off(bv_, false);
    s = bv_->make_bv_sub(zero, x);
  }
  // The zero was made here and never walked. It needs a cache entry before encode_bv_plus asks for
  // its encoding.
  encode_bv_number(zero);
  set(t, encode_bv_plus(s));
}

// Slice variables are dropped too, because their keys are extraction terms. reverse_ is left
// whole, so formulas over the older variables can still be translated back.
void BvLiaEncoder::clear_nonconst_cache() {
  TermMap kept;
  for (const auto& [t, e] : cache_)
    if (bv_->is_constant(t->get_symbol()) || is_bv_numeral(t, nullptr)) kept[t] = e;
  cache_ = std::move(kept);
  // The bit variables are gone from the cache, so the equations must be pushed again for the new
  // ones; a stale mark would suppress them.
  bitblasted_.clear();
}

// ---------------------------------------------------------------------------
// Back translation

const Term_* BvLiaEncoder::make_bv(const Term_* root) {
  // Translates bottom-up with an explicit stack. Numerals are left to their parent, since an
  // integer carries no width of its own. A single subterm without a translation makes the whole
  // result null, so callers must test for it.
  struct Floor {
    const Term_* term;
    QNumber divisor; // zero: none recorded yet
  };
  TermMap done;
  std::vector<Floor> floors; // the open floors, innermost last
  hsh::HashSet<const Term_*> started;
  std::vector<const Term_*> stack{root};
  auto is_numeral = [&](const Term_* u) {
    return u->get_arity() == 0 && lia_->is_number(u->get_symbol());
  };
  // A numeral among the arguments of parent, at the width of the first
  // argument translated to a bit-vector; null when there is none.
  auto numeral = [&](const Term_* u, const Term_* parent) -> const Term_* {
    unsigned long w = 0;
    for (std::uint64_t i = 0; i < parent->get_arity() && w == 0; ++i) {
      const Term_* c = parent->get_child(i);
      if (is_numeral(c)) continue;
      w = get_width(done.find(c)->second);
    }
    if (w == 0) return nullptr;
    QNumber v;
    lia_->is_number(u->get_symbol(), &v);
    // Fractions are accepted only under a floor, where they stand for a division. In floor(1/4 *
    // x) the numeral becomes its numerator 1 and the denominator 4 is left with the innermost open
    // floor, which later divides by it.
    if (!v.is_integer()) {
      if (floors.empty()) return nullptr;
      if (floors.back().divisor.is_zero()) floors.back().divisor = QNumber::den(v);
      v = QNumber::num(v);
    }
    // A negative numeral becomes 0 minus its magnitude at width w: -3 at width 4 is 0 - 3, the
    // pattern 1101.
    const bool negative = v.sign() < 0;
    v = QNumber::abs(v);
    QNumber q, r;
    QNumber::floor_divmod(v, pow2(w), q, r);
    const Term_* n = bv_->make_bv_number(r, w);
    return negative ? bv_->make_bv_sub(bv_->make_bv_number(0, w), n) : n;
  };
  while (!stack.empty()) {
    const Term_* u = stack.back();
    if (done.find(u) != done.end()) {
      stack.pop_back();
      continue;
    }
    const bool floor = lia_->get_tag(u->get_symbol()) == SymbolTag::FLOOR;
    if (started.insert(u).second) {
      // The floor is opened before its arguments are visited, so that a fraction found below it
      // has a place to leave its denominator.
      if (floor) floors.push_back({u, QNumber(0)});
      bool pushed = false;
      for (std::uint64_t i = 0; i < u->get_arity(); ++i) {
        const Term_* c = u->get_child(i);
        if (!is_numeral(c) && done.find(c) == done.end()) {
          stack.push_back(c);
          pushed = true;
        }
      }
      if (pushed) continue;
    }
    stack.pop_back();
    // Every translation below needs its arguments; a missing one ends all.
    std::vector<const Term_*> args;
    for (std::uint64_t i = 0; i < u->get_arity(); ++i) {
      const Term_* c = u->get_child(i);
      const Term_* a = is_numeral(c) ? numeral(c, u) : done.find(c)->second;
      if (a == nullptr) return nullptr;
      args.push_back(a);
    }
    const Term_* r = nullptr;
    auto both = [&](auto make) {
      // Integers have no width but bit-vector operators need equal ones, so the narrower operand
      // is zero-extended, which keeps its unsigned value. Sums and products are then taken modulo
      // 2 to the wider width.
      const unsigned long w = std::max(get_width(args[0]), get_width(args[1]));
      return (bv_->*make)(extend(args[0], w), extend(args[1], w));
    };
    QNumber modulus;
    if (u->get_arity() == 0) {
      if (is_numeral(u)) return nullptr; // a numeral alone has no width
      const SymbolTag::tag tag = lia_->get_tag(u->get_symbol());
      if (tag == SymbolTag::TRUE)
        r = bv_->get_true_term();
      else if (tag == SymbolTag::FALSE)
        r = bv_->get_false_term();
      else if (auto it = reverse_.find(u); it != reverse_.end())
        r = it->second;
    } else if (lia_->is_int_modular_congruence(u->get_symbol(), &modulus)) {
      const unsigned long w = std::max(get_width(args[0]), get_width(args[1]));
      const Term_* a = extend(args[0], w);
      const Term_* b = extend(args[1], w);
      r = modulus < pow2(w)
              ? bv_->make_equal(bv_->make_bv_urem(a, bv_->make_bv_number(modulus, w)), b)
              : bv_->make_equal(a, b);
    } else {
      switch (lia_->get_tag(u->get_symbol())) {
      case SymbolTag::AND:
        r = bv_->make_and(args[0], args[1]);
        break;
      case SymbolTag::OR:
        r = bv_->make_or(args[0], args[1]);
        break;
      case SymbolTag::IFF:
        r = bv_->make_iff(args[0], args[1]);
        break;
      case SymbolTag::NOT:
        r = bv_->make_not(args[0]);
        break;
      case SymbolTag::PLUS:
        r = both(&TermManager::make_bv_add);
        break;
      case SymbolTag::TIMES:
        r = both(&TermManager::make_bv_mul);
        break;
      case SymbolTag::LEQ:
        r = both(&TermManager::make_bv_ule);
        break;
      case SymbolTag::EQ:
        r = both(&TermManager::make_equal);
        break;
      case SymbolTag::ITE:
        r = bv_->make_term_ite(args[0], args[1], args[2]);
        break;
      case SymbolTag::FLOOR: {
        const unsigned long w = get_width(args[0]);
        // Floors close in the reverse order of opening, so the last entry belongs to u. It must be
        // removed, or an enclosing floor would read this divisor. A divisor still at zero means
        // that no fraction was met, and the translation fails.
        QNumber d = floors.back().divisor;
        floors.pop_back();
        if (w == 0 || d.is_zero()) return nullptr;
        if (!(d < pow2(w))) {
          QNumber q, rem;
          QNumber::floor_divmod(d, pow2(w), q, rem);
          d = rem;
        }
        r = bv_->make_bv_udiv(args[0], bv_->make_bv_number(d, w));
        break;
      }
      default:
        break;
      }
    }
    // Reached with null by variables missing from reverse_, such as wrap-around counts, and by
    // operators without a case above.
    if (r == nullptr) return nullptr;
    done[u] = r;
  }
  return done.find(root)->second;
}

// ---------------------------------------------------------------------------
// One formula at a time

const Term_* get_lia_encoding(TermManager* tm, const Term_* t, BvLiaEncoder::TermMap& map,
                              std::vector<const Term_*>& list) {
  BvLiaEncoder enc(tm, tm);
  // Only the encodings of variables are carried over. Slices and compound terms from earlier calls
  // get new variables, because their defining constraints belong to the earlier lists.
  for (const auto& [k, e] : map)
    if (tm->is_constant(k->get_symbol())) enc.cache()[k] = e;
  enc.walk(t);
  const Term_* result = enc.get(t);
  // Unlike operator(), the result is the bare encoding, and the caller must add the constraints in
  // list. A variable taken over from map gets no new range there.
  list = enc.main_constraints();
  list.insert(list.end(), enc.refinement_constraints().begin(), enc.refinement_constraints().end());
  map = enc.cache();
  return result;
}

} // namespace qrx::bv::lazy
