/*
 * Translates bit-vector, Boolean and some floating-point terms into clauses over literals, where 1
 * is true, -1 is false and other values stand for solver atoms. bit_blast walks a term arguments
 * first, and dispatch runs the handler stored in hooks_ under the symbol's tag, or else treats the
 * term as a numeral or an opaque variable. Handlers read their arguments' bits from bits_, lowest
 * bit first, and store their own through record, which also logs the term on trail_ for
 * backtracking. The gates fold constant and repeated inputs first, so that atoms and clauses are
 * spent only on what is really unknown.
 */
#include "qrx/bv/WordClausifier.h"

#include "qrx/bv/BlastFrame.h"
#include "qrx/bv/FpBvCombination.h"
#include "qrx/bv/Rotate.h"

#include "qrx/infrastructure/Logger.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermOutput.h"

namespace qrx::bv {

namespace {
constexpr const char* kPrefix = "BV:Word clausifier - ";
} // namespace

// Fills the dispatch table, indexed by symbol tag. Naming Handler explicitly also selects the
// overload of word_equal that takes a term, not the one that takes two bit vectors.
WordClausifier::WordClausifier(TermManager* tm, const Configuration::Theory::Bv* config)
    : tm_(tm), config_(config) {
  register_in<Handler>(hooks_, SymbolTag::BV_NOT, &WordClausifier::word_not);
  register_in<Handler>(hooks_, SymbolTag::BV_OR, &WordClausifier::word_or);
  register_in<Handler>(hooks_, SymbolTag::BV_AND, &WordClausifier::word_and);
  register_in<Handler>(hooks_, SymbolTag::BV_XOR, &WordClausifier::word_xor);
  register_in<Handler>(hooks_, SymbolTag::BV_LSHR, &WordClausifier::word_lsr);
  register_in<Handler>(hooks_, SymbolTag::BV_ASHR, &WordClausifier::word_asr);
  register_in<Handler>(hooks_, SymbolTag::BV_LSHL, &WordClausifier::word_lsl);
  register_in<Handler>(hooks_, SymbolTag::BV_ROL, &WordClausifier::word_rol);
  register_in<Handler>(hooks_, SymbolTag::BV_ROR, &WordClausifier::word_ror);
  register_in<Handler>(hooks_, SymbolTag::BV_EXTRACT, &WordClausifier::word_sel);
  register_in<Handler>(hooks_, SymbolTag::BV_CONCAT, &WordClausifier::word_concat);
  register_in<Handler>(hooks_, SymbolTag::BV_ZEXT, &WordClausifier::word_zext);
  register_in<Handler>(hooks_, SymbolTag::BV_SEXT, &WordClausifier::word_sext);
  register_in<Handler>(hooks_, SymbolTag::BV_NEG, &WordClausifier::word_neg);
  register_in<Handler>(hooks_, SymbolTag::BV_ADD, &WordClausifier::word_add);
  register_in<Handler>(hooks_, SymbolTag::BV_SUB, &WordClausifier::word_sub);
  register_in<Handler>(hooks_, SymbolTag::BV_MUL, &WordClausifier::word_mul);
  register_in<Handler>(hooks_, SymbolTag::BV_SDIV, &WordClausifier::word_sdiv);
  register_in<Handler>(hooks_, SymbolTag::BV_SREM, &WordClausifier::word_srem);
  register_in<Handler>(hooks_, SymbolTag::BV_UDIV, &WordClausifier::word_udiv);
  register_in<Handler>(hooks_, SymbolTag::BV_UREM, &WordClausifier::word_urem);
  register_in<Handler>(hooks_, SymbolTag::BV_ULT, &WordClausifier::word_ult);
  register_in<Handler>(hooks_, SymbolTag::BV_ULE, &WordClausifier::word_ule);
  register_in<Handler>(hooks_, SymbolTag::BV_SLT, &WordClausifier::word_slt);
  register_in<Handler>(hooks_, SymbolTag::BV_SLE, &WordClausifier::word_sle);
  register_in<Handler>(hooks_, SymbolTag::BV_COMP, &WordClausifier::word_equal_noproxy);
  register_in<Handler>(hooks_, SymbolTag::EQ, &WordClausifier::word_equal);
  register_in<Handler>(hooks_, SymbolTag::NOT, &WordClausifier::bool_not);
  register_in<Handler>(hooks_, SymbolTag::AND, &WordClausifier::bool_and);
  register_in<Handler>(hooks_, SymbolTag::OR, &WordClausifier::bool_or);
  register_in<Handler>(hooks_, SymbolTag::FALSE, &WordClausifier::bool_false);
  register_in<Handler>(hooks_, SymbolTag::TRUE, &WordClausifier::bool_true);
  register_in<Handler>(hooks_, SymbolTag::IFF, &WordClausifier::bool_iff);
  register_in<Handler>(hooks_, SymbolTag::FP_AS_IEEEBV, &WordClausifier::fp_as_ieeebv);
  register_in<Handler>(hooks_, SymbolTag::FP_TO_SBV, &WordClausifier::fp_to_sbv);
  register_in<Handler>(hooks_, SymbolTag::FP_TO_UBV, &WordClausifier::fp_to_ubv);
}

Logger& WordClausifier::log(int level) {
  return (*logger_)("BV") << loglevel(level) << kPrefix;
}

// Hands out a copy of the bits; out is left as it was when t has none.
bool WordClausifier::get_bits(const Term_* t, std::vector<BvLit>& out) {
  const Bits* b = lookup(t);
  if (!b) return false;
  out = *b;
  return true;
}

const Bits* WordClausifier::lookup(const Term_* t) const {
  auto it = bits_.find(t);
  return it == bits_.end() ? nullptr : &it->second;
}

void WordClausifier::record(const Term_* t, Bits bits) {
  bits_[t] = std::move(bits);
  trail_.push_back(t);
}

// Relies on the arguments-first walk: at throws when the argument has no bits yet.
const Bits& WordClausifier::arg_bits(const Term_* t, unsigned i) const {
  return bits_.at(t->get_child(i));
}

unsigned long WordClausifier::width_of(const Term_* t) const {
  unsigned long w = 1;
  tm_->is_bv_type(TermManager::type_of(t), &w);
  return w;
}

// The sink's clause buffer is reused, so it is cleared before each clause. Constants 1 and -1 can
// turn up among the literals, for instance from set_bits or from a bit_ite with one constant
// branch.
void WordClausifier::emit(ClauseSink* s, std::initializer_list<BvLit> lits) {
  s->clause.clear();
  s->clause.insert(s->clause.end(), lits.begin(), lits.end());
  s->add_clause();
}

void WordClausifier::fail(const Term_* t) {
  error e("not supported: ");
  e.append(t->to_shallow_str());
  throw Exception(e);
}

// ---- driver ----------------------------------------------------------------

BvLit WordClausifier::bit_blast(const Term_* t, ClauseSink* sink) {
  // The root is logged ahead of its subterms. Its own handler logs it once more at the end of the
  // walk, and the pop below removes that duplicate: for t = a & b over new a and b, the trail
  // keeps t, a, b rather than t, a, b, t. If t already had bits, nothing is recorded and the size
  // is still m, so nothing is popped.
  trail_.push_back(t);
  const std::size_t m = trail_.size();
  encode_bottom_up(
      t,
      [&](const Term_* u) {
        log(4) << "considering " << outshallowterm(*tm_, u) << " s:" << (has_bits(u) ? 1 : 0)
               << endlog;
        return has_bits(u);
      },
      [&](const Term_* u) { return hooked(u); },
      [&](const Term_* u, const auto& f) { for_each_arg(*tm_, u, f); },
      [&](const Term_* u) { dispatch(sink, u); });
  if (trail_.size() > m) trail_.pop_back();
  // Only the lowest bit is returned, which is the whole value for a Boolean term; for a wider term
  // the rest is read with get_bits.
  return bits_.at(t)[0];
}

// The range test comes first because a tag may lie beyond the end of the table.
bool WordClausifier::hooked(const Term_* u) const {
  const SymbolTag::tag tag = tm_->get_tag(u->get_symbol());
  return static_cast<std::size_t>(tag) < hooks_.size() && hooks_[tag];
}

void WordClausifier::dispatch(ClauseSink* s, const Term_* u) {
  if (termination_) (*termination_)();
  log(3) << "calling a hook for " << outshallowterm(*tm_, u) << endlog;
  if (hooked(u)) {
    (this->*hooks_[tm_->get_tag(u->get_symbol())])(s, u);
    return;
  }
  log(1) << "no hook for " << outshallowterm(*tm_, u) << endlog;
  // Numerals must be caught before generic_variable: they have a bit-vector sort too, and would
  // otherwise get fresh atoms that may take any value.
  if (tm_->is_number(u->get_symbol())) {
    word_constant(s, u);
    return;
  }
  if (generic_variable(s, u)) return;
  log(1) << "Trying to bitblast the unsuported term " << outshallowterm(*tm_, u) << endlog;
  fail(u);
}

// Needs no clause, since each bit is a constant literal: 5 in width 3 becomes {1, -1, 1}.
void WordClausifier::word_constant(ClauseSink*, const Term_* t) {
  Bits bits;
  for (bool b : numeral_bits(*tm_, t))
    bits.push_back(b ? 1 : -1);
  log(3) << "word_constant " << outshallowterm(*tm_, t) << endlog;
  record(t, std::move(bits));
}

// Gives a term without a handler unconstrained bits according to its sort, whatever its symbol is.
// False means that the sort has no bit representation here, and dispatch then fails.
bool WordClausifier::generic_variable(ClauseSink* s, const Term_* t) {
  const Type* type = TermManager::type_of(t);
  unsigned long w = 0;
  if (tm_->is_bv_type(type, &w)) {
    record(t, fresh(s, w));
    return true;
  }
  if (type == tm_->get_bool_type()) {
    record(t, fresh(s, 1));
    return true;
  }
  if (tm_->is_fp_type(type)) {
    fp_variable(s, t);
    return true;
  }
  if (type == tm_->get_fprounding_type()) {
    fp_rounding_variable(s, t);
    return true;
  }
  return false;
}

Bits WordClausifier::fresh(ClauseSink* s, std::size_t n) {
  Bits b(n);
  for (auto& l : b)
    l = s->new_atom();
  return b;
}

bool WordClausifier::is_terminal(const Term_* t) const {
  return is_terminal_term(*tm_, t);
}

void WordClausifier::notify_interface_term(const Term_* t, ClauseSink* sink) {
  if (!has_bits(t)) bit_blast(t, sink);
}

// Makes bits stand for t. If t already has bits, other clauses may mention them, so they are kept
// and each is made equivalent to its new counterpart by two clauses; otherwise the given bits are
// adopted without a clause. In the first case bits must not be longer than the vector t already
// has.
void WordClausifier::set_bits(const Term_* t, ClauseSink* sink, const std::vector<BvLit>& bits) {
  if (const Bits* b = lookup(t)) {
    const Bits old = *b;
    for (std::size_t i = 0; i < bits.size(); ++i) {
      emit(sink, {-old[i], bits[i]});
      emit(sink, {old[i], -bits[i]});
    }
    return;
  }
  record(t, bits);
}

// Makes nothing itself: t must have been blasted before, or at throws.
bool WordClausifier::make_bits(const Term_* t, std::vector<BvLit>& out, ClauseSink*) {
  out = bits_.at(t);
  return true;
}

// ---- backtracking ----------------------------------------------------------

void WordClausifier::push_backtrack_point() {
  trail_.push_back(nullptr);
  ++backtrack_points_;
}

// Undoes what was recorded since the matching push_backtrack_point, whose null entry marks the
// place on the trail.
void WordClausifier::pop_backtrack_point() {
  retract_upto(nullptr);
  --backtrack_points_;
}

// ---- gates -----------------------------------------------------------------

BvLit WordClausifier::bit_and(ClauseSink* s, BvLit a, BvLit b) {
  if (a == b) return a;
  if (b == -1 || a == -1 || a == -b) return -1;
  if (a == 1) return b;
  if (b == 1) return a;
  const BvLit g = s->new_atom();
  emit(s, {-a, -b, g});
  emit(s, {a, -g});
  emit(s, {b, -g});
  return g;
}

BvLit WordClausifier::bit_or(ClauseSink* s, BvLit a, BvLit b) {
  if (a == 1 || b == 1) return 1;
  if (a == -1) return b;
  if (a == b || b == -1) return a;
  if (a == -b) return 1;
  const BvLit g = s->new_atom();
  emit(s, {-a, g});
  emit(s, {-b, g});
  emit(s, {a, b, -g});
  return g;
}

// Past the tests neither input is constant and they are different variables, so all four input
// combinations have to be covered by a clause.
BvLit WordClausifier::bit_xor(ClauseSink* s, BvLit a, BvLit b) {
  if (a == -1) return b;
  if (a == 1) return -b;
  if (b == -1) return a;
  if (b == 1) return -a;
  if (a == b) return -1;
  if (a == -b) return 1;
  const BvLit g = s->new_atom();
  emit(s, {-a, -b, -g});
  emit(s, {a, b, -g});
  emit(s, {-a, b, g});
  emit(s, {a, -b, g});
  return g;
}

// Selects t when c holds and e otherwise. A constant in only one branch is not folded; it goes
// into the clauses as a literal.
BvLit WordClausifier::bit_ite(ClauseSink* s, BvLit c, BvLit t, BvLit e) {
  if (c == -1) return e;
  if (c == 1 || t == e) return t;
  if (t == -1 && e == 1) return -c;
  if (t == 1 && e == -1) return c;
  const BvLit g = s->new_atom();
  emit(s, {-c, -t, g});
  emit(s, {-c, t, -g});
  emit(s, {c, -e, g});
  emit(s, {c, e, -g});
  return g;
}

// Adds three bits. Constant ones are counted in k, constant zeros are dropped, and the m remaining
// literals are gathered in var, so that each case below pays only for its unknown inputs.
void WordClausifier::full_adder(ClauseSink* s, BvLit a, BvLit b, BvLit cin, BvLit& sum,
                                BvLit& carry) {
  int k = 0;
  BvLit var[3];
  int m = 0;
  for (BvLit l : {a, b, cin}) {
    if (l == 1)
      ++k;
    else if (l != -1)
      var[m++] = l;
  }
  switch (m) {
  case 0:
    carry = k >= 2 ? 1 : -1;
    sum = k % 2 ? 1 : -1;
    return;
  case 1:
    // One unknown v plus k ones: k = 1 gives 1 + v, so the sum is -v and the carry is v; k = 2
    // gives 2 + v, so the sum is v and the carry is 1.
    sum = k == 1 ? -var[0] : var[0];
    carry = k == 2 ? 1 : k == 1 ? var[0] : -1;
    return;
  case 2: {
    const BvLit e = var[0], f = var[1];
    // Twice the same literal adds 2e, which is all carry, and leaves k as the sum. Complementary
    // literals need no case here, since the gates below fold them.
    if (e == f) {
      sum = k == 1 ? 1 : -1;
      carry = e;
      return;
    }
    const BvLit x = bit_xor(s, e, f);
    sum = k == 1 ? -x : x;
    // With a constant one among the inputs a single further one is enough to carry; without it
    // both are needed.
    carry = k == 1 ? bit_or(s, e, f) : bit_and(s, e, f);
    return;
  }
  default:
    break;
  }
  // v is the parity of the inputs, with one clause for each of the eight input rows: a = b = 1 and
  // cin = 0, for example, forces v to 0.
  const BvLit v = s->new_atom();
  emit(s, {-a, -b, -cin, v});
  emit(s, {-a, -b, cin, -v});
  emit(s, {-a, b, -cin, -v});
  emit(s, {a, -b, -cin, -v});
  emit(s, {-a, b, cin, v});
  emit(s, {a, -b, cin, v});
  emit(s, {a, b, -cin, v});
  emit(s, {a, b, cin, -v});
  // c is the majority: any two true inputs force it true, any two false ones force it false.
  const BvLit c = s->new_atom();
  emit(s, {-a, -b, c});
  emit(s, {-a, -cin, c});
  emit(s, {-b, -cin, c});
  emit(s, {a, b, -c});
  emit(s, {a, cin, -c});
  emit(s, {cin, b, -c});
  sum = v;
  carry = c;
}

// Builds the equality as a chain in which r says that all bits so far agree. p, when not 0, is a
// literal the caller wants as the result; it is used only if the last position needs an atom of
// its own, so the caller must be ready for a different literal. For x = {3, 4} and y = {1, -1}, r
// starts as 3 and ends as the gate for -4 and 3, with p unused. y must be at least as long as x,
// and empty vectors are equal.
BvLit WordClausifier::word_equal(ClauseSink* s, const Bits& x, const Bits& y, BvLit p) {
  const std::size_t n = x.size();
  if (n == 0) return 1;
  BvLit r;
  {
    const BvLit a = x[0], b = y[0];
    if (a == 1)
      r = bit_and(s, b, 1);
    else if (a == -1)
      r = bit_and(s, -b, 1);
    else if (b == 1)
      r = bit_and(s, a, 1);
    else if (b == -1)
      r = bit_and(s, -a, 1);
    else if (a == b)
      r = 1;
    else if (a == -b)
      r = -1;
    else {
      // p may define the first bit only if that is also the last one; otherwise it would stand for
      // a partial result.
      const BvLit g = (p != 0 && n == 1) ? p : s->new_atom();
      emit(s, {-a, b, -g});
      emit(s, {a, -b, -g});
      emit(s, {-a, -b, g});
      emit(s, {a, b, g});
      r = g;
    }
    if (n == 1) return r;
  }
  for (std::size_t i = 1; i < n; ++i) {
    const bool last = i == n - 1;
    const BvLit a = x[i], b = y[i];
    if (a == -1)
      r = bit_and(s, -b, r);
    else if (a == 1)
      r = bit_and(s, b, r);
    else if (b == -1)
      r = bit_and(s, -a, r);
    else if (b == 1)
      r = bit_and(s, a, r);
    else if (a == b)
      continue;
    else if (a == -b)
      r = -1;
    else {
      // h holds exactly when r holds and a equals b, which merges the comparison and the
      // conjunction into one atom instead of two.
      const BvLit h = (last && p != 0) ? p : s->new_atom();
      emit(s, {-a, b, -h});
      emit(s, {a, -b, -h});
      emit(s, {r, -h});
      emit(s, {-a, -b, -r, h});
      emit(s, {a, b, -r, h});
      r = h;
    }
  }
  return r;
}

// Ties lit to the equality of a and b in both directions. False means that some position holds
// complementary literals, so the two can never be equal; in that case no equality clause is added
// and lit is left unconstrained, which the caller has to deal with.
bool WordClausifier::bit_blast_theory_eq(BvLit lit, const Term_* a, const Term_* b,
                                         ClauseSink* sink) {
  if (!has_bits(a)) bit_blast(a, sink);
  if (!has_bits(b)) bit_blast(b, sink);
  // The references are taken only after both terms are blasted, because blasting adds entries to
  // bits_.
  const Bits& x = bits_.at(a);
  const Bits& y = bits_.at(b);
  for (std::size_t i = 0; i < x.size(); ++i)
    if (x[i] == -y[i]) return false;
  const BvLit e = word_equal(sink, x, y, 0);
  emit(sink, {e, -lit});
  emit(sink, {-e, lit});
  return true;
}

// ---- Boolean handlers ------------------------------------------------------

void WordClausifier::word_equal(ClauseSink* s, const Term_* t) {
  log(3) << "word equal B.." << outshallowterm(*tm_, t) << endlog;
  BvLit p = 0;
  // p is reset on failure so that 0 reliably means that there is no proxy.
  if (!s->get_proxy(t, &p)) p = 0;
  const BvLit e = word_equal(s, arg_bits(t, 0), arg_bits(t, 1), p);
  // The chain folded before it could use the proxy. The proxy is then linked to e and recorded, so
  // that the term keeps the literal the sink knows it by.
  if (p != 0 && e != p) {
    emit(s, {-e, p});
    emit(s, {-p, e});
    record(t, {p});
    return;
  }
  record(t, {e});
}

// Serves BV_COMP, whose result is a one-bit vector rather than a Boolean, so no proxy is asked
// for.
void WordClausifier::word_equal_noproxy(ClauseSink* s, const Term_* t) {
  log(3) << "word equal B.." << outshallowterm(*tm_, t) << endlog;
  record(t, {word_equal(s, arg_bits(t, 0), arg_bits(t, 1), 0)});
}

void WordClausifier::bool_not(ClauseSink*, const Term_* t) {
  record(t, {bit_not(arg_bits(t, 0)[0])});
}
void WordClausifier::bool_and(ClauseSink* s, const Term_* t) {
  record(t, {bit_and(s, arg_bits(t, 0)[0], arg_bits(t, 1)[0])});
}
void WordClausifier::bool_or(ClauseSink* s, const Term_* t) {
  record(t, {bit_or(s, arg_bits(t, 0)[0], arg_bits(t, 1)[0])});
}
void WordClausifier::bool_iff(ClauseSink* s, const Term_* t) {
  record(t, {-bit_xor(s, arg_bits(t, 0)[0], arg_bits(t, 1)[0])});
}
void WordClausifier::bool_true(ClauseSink*, const Term_* t) {
  record(t, {1});
}
void WordClausifier::bool_false(ClauseSink*, const Term_* t) {
  record(t, {-1});
}

// ---- bitwise and structural ------------------------------------------------

void WordClausifier::word_not(ClauseSink*, const Term_* t) {
  Bits r = arg_bits(t, 0);
  for (auto& l : r)
    l = -l;
  record(t, std::move(r));
}

// Applies one gate to each bit position on its own; both arguments must have the same width.
void WordClausifier::bitwise(ClauseSink* s, const Term_* t, Gate gate) {
  const Bits &x = arg_bits(t, 0), &y = arg_bits(t, 1);
  Bits r(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    r[i] = (this->*gate)(s, x[i], y[i]);
  record(t, std::move(r));
}

void WordClausifier::word_and(ClauseSink* s, const Term_* t) {
  bitwise(s, t, &WordClausifier::bit_and);
}
void WordClausifier::word_or(ClauseSink* s, const Term_* t) {
  bitwise(s, t, &WordClausifier::bit_or);
}
void WordClausifier::word_xor(ClauseSink* s, const Term_* t) {
  bitwise(s, t, &WordClausifier::bit_xor);
}

void WordClausifier::word_sel(ClauseSink*, const Term_* t) {
  unsigned long msb = 0, lsb = 0;
  tm_->is_bv_extract(t->get_symbol(), &msb, &lsb);
  const Bits& x = arg_bits(t, 0);
  // Both ends are inclusive, hence the + 1: extracting 5 down to 2 copies four literals, x[2] to
  // x[5].
  record(t, Bits(x.begin() + lsb, x.begin() + msb + 1));
}

void WordClausifier::word_concat(ClauseSink*, const Term_* t) {
  Bits r = arg_bits(t, 1); // the low part
  // Argument 0 is the high part and so goes last: 10 joined with 1 appends {-1, 1} to {1}, giving
  // {1, -1, 1}, which is 101.
  const Bits& high = arg_bits(t, 0);
  r.insert(r.end(), high.begin(), high.end());
  record(t, std::move(r));
}

void WordClausifier::word_zext(ClauseSink*, const Term_* t) {
  Bits r = arg_bits(t, 0);
  r.resize(width_of(t), -1);
  record(t, std::move(r));
}

void WordClausifier::word_sext(ClauseSink*, const Term_* t) {
  Bits r = arg_bits(t, 0);
  // The new positions repeat the sign literal itself, so they follow it without any clause. The
  // argument must have at least one bit.
  r.resize(width_of(t), r.back());
  record(t, std::move(r));
}

void WordClausifier::word_rol(ClauseSink*, const Term_* t) {
  unsigned long amount = 0;
  tm_->is_bv_rotate_left(t->get_symbol(), &amount);
  record(t, rotate_left(arg_bits(t, 0), amount));
}

void WordClausifier::word_ror(ClauseSink*, const Term_* t) {
  unsigned long amount = 0;
  tm_->is_bv_rotate_right(t->get_symbol(), &amount);
  record(t, rotate_right(arg_bits(t, 0), amount));
}

void WordClausifier::word_lsl(ClauseSink* s, const Term_* t) {
  if (!word_sum(s, t)) record(t, circuits(s).shift(arg_bits(t, 0), arg_bits(t, 1), true, -1));
}
void WordClausifier::word_lsr(ClauseSink* s, const Term_* t) {
  record(t, circuits(s).shift(arg_bits(t, 0), arg_bits(t, 1), false, -1));
}
// The vacated positions are filled with the sign bit, where word_lsr fills them with zeros.
void WordClausifier::word_asr(ClauseSink* s, const Term_* t) {
  const Bits& x = arg_bits(t, 0);
  record(t, circuits(s).shift(x, arg_bits(t, 1), false, x.back()));
}

// ---- comparisons -----------------------------------------------------------

void WordClausifier::word_ult(ClauseSink* s, const Term_* t) {
  record(t, {circuits(s).ult(arg_bits(t, 0), arg_bits(t, 1))});
}
// a <= b is computed as the negation of b < a, hence the swapped arguments; word_sle does the same
// with the signed comparison.
void WordClausifier::word_ule(ClauseSink* s, const Term_* t) {
  record(t, {-circuits(s).ult(arg_bits(t, 1), arg_bits(t, 0))});
}
void WordClausifier::word_slt(ClauseSink* s, const Term_* t) {
  record(t, {circuits(s).slt(arg_bits(t, 0), arg_bits(t, 1))});
}
void WordClausifier::word_sle(ClauseSink* s, const Term_* t) {
  record(t, {-circuits(s).slt(arg_bits(t, 1), arg_bits(t, 0))});
}

// ---- arithmetic ------------------------------------------------------------

bool WordClausifier::word_sum(ClauseSink* s, const Term_* t) {
  auto c = circuits(s);
  return record_sum(
      *tm_, t, c, [this](const Term_* u) -> const Bits& { return bits_.at(u); },
      [this](const Term_* u, Bits bits) { record(u, std::move(bits)); });
}
void WordClausifier::word_neg(ClauseSink* s, const Term_* t) {
  if (!word_sum(s, t)) record(t, circuits(s).negate(arg_bits(t, 0)));
}
void WordClausifier::word_add(ClauseSink* s, const Term_* t) {
  if (!word_sum(s, t)) record(t, circuits(s).add(arg_bits(t, 0), arg_bits(t, 1), -1));
}
void WordClausifier::word_sub(ClauseSink* s, const Term_* t) {
  if (!word_sum(s, t)) record(t, circuits(s).sub(arg_bits(t, 0), arg_bits(t, 1)));
}
void WordClausifier::word_mul(ClauseSink* s, const Term_* t) {
  if (word_sum(s, t)) return;
  unsigned a = 0, b = 1;
  // A term returned by same_product lends its bits, which saves a whole multiplier; otherwise one
  // is built from the arguments at positions a and b.
  if (const Term_* same = same_product(t, a, b))
    record(t, bits_.at(same));
  else
    record(t, circuits(s).mul(arg_bits(t, a), arg_bits(t, b)));
}

// One circuit yields both quotient and remainder, so the pair is cached by signedness and
// canonical operands: a udiv and a urem over the same operands share a single divider.
void WordClausifier::divide(ClauseSink* s, const Term_* t, bool is_signed, bool remainder) {
  static const char* const entry[2][2] = {{"word_udiv ", "word_urem "},
                                          {"word_sdiv B..", "word_srem B.."}};
  log(3) << entry[is_signed][remainder] << outshallowterm(*tm_, t) << endlog;
  const Bits& y = arg_bits(t, 1);
  auto c = circuits(s);
  Division& d = divisions_[{is_signed, canonical(t->get_child(0)), canonical(t->get_child(1))}];
  // The cached circuit is used only while the term it was built for still has bits. A new entry,
  // one whose builder lost its bits, or one built for t itself, which is being blasted again, is
  // built anew.
  if (d.built == nullptr || d.built == t || !has_bits(d.built)) {
    d = Division{t, {}, {}};
    if (is_signed)
      c.sdivrem(arg_bits(t, 0), y, d.q, d.r);
    else
      c.udivrem(arg_bits(t, 0), y, d.q, d.r);
  }
  // Works on a copy, because the next call adapts the result to the chosen meaning of division by
  // zero, while the cached q and r must stay raw for the sister term. Without a config, mode 0
  // applies.
  Bits v = remainder ? d.r : d.q;
  c.div_complete_semantics(y, v, config_ ? config_->div_by_zero_mode : 0);
  record(t, std::move(v));
}

void WordClausifier::word_udiv(ClauseSink* s, const Term_* t) {
  divide(s, t, false, false);
}
void WordClausifier::word_urem(ClauseSink* s, const Term_* t) {
  divide(s, t, false, true);
}
void WordClausifier::word_sdiv(ClauseSink* s, const Term_* t) {
  divide(s, t, true, false);
}
void WordClausifier::word_srem(ClauseSink* s, const Term_* t) {
  divide(s, t, true, true);
}

// ---- floating point ----------------------------------------------------------

void WordClausifier::fp_variable(ClauseSink* s, const Term_* t) {
  log(3) << "fp_variable " << outshallowterm(*tm_, t) << endlog;
  if (fp_hub_) {
    fp_hub_->tell_term(t);
    Bits bits;
    fp_hub_->get_bits(t, bits);
    record(t, std::move(bits));
    return;
  }
  unsigned long e = 0, m = 0;
  tm_->is_fp_type(TermManager::type_of(t), &e, &m);
  record(t, fresh(s, 1 + e + m));
  new_fp_terms_.push_back(t);
}

// Encodes a rounding mode in two bits, low bit first: mode 2 becomes {-1, 1}. Above 3 both
// literals are 0, which is neither true nor false.
Bits WordClausifier::fp_rounding(unsigned mode) {
  if (mode > 3) return {0, 0};
  return {(mode & 1) ? 1 : -1, (mode & 2) ? 1 : -1};
}

void WordClausifier::fp_rounding_variable(ClauseSink* s, const Term_* t) {
  log(3) << "fp_rounding_variable " << outshallowterm(*tm_, t) << endlog;
  // A negative code means that the mode is not fixed, so two fresh bits let the solver choose
  // among all four.
  const int code = rounding_code(*tm_, t);
  record(t, code >= 0 ? fp_rounding(unsigned(code)) : fresh(s, 2));
}

void WordClausifier::fp_as_ieeebv(ClauseSink*, const Term_* t) {
  record(t, arg_bits(t, 0));
}

// Child 0 is the rounding mode, passed both as bits and as a code, and child 1 the number, whose
// sort gives the format; w is the width of the result.
Bits WordClausifier::fp_to_bv(ClauseSink* s, const Term_* t, unsigned long w) {
  unsigned long e = 0, m = 0;
  tm_->is_fp_type(TermManager::type_of(t->get_child(1)), &e, &m);
  return circuits(s).fp_to_bv(arg_bits(t, 0), rounding_code(*tm_, t->get_child(0)), arg_bits(t, 1),
                              e, m, w);
}

void WordClausifier::fp_to_sbv(ClauseSink* s, const Term_* t) {
  unsigned long w = 0;
  tm_->is_bv_type(TermManager::type_of(t), &w);
  record(t, fp_to_bv(s, t, w));
}

void WordClausifier::fp_to_ubv(ClauseSink* s, const Term_* t) {
  unsigned long w = 0;
  tm_->is_bv_type(TermManager::type_of(t), &w);
  // Converts with one bit more and drops the top one, so that the upper half of the unsigned range
  // fits the signed conversion: for w = 8, the value 200 exceeds the signed maximum 127 but fits
  // in 9 bits.
  Bits r = fp_to_bv(s, t, w + 1);
  r.pop_back();
  record(t, std::move(r));
}

} // namespace qrx::bv
