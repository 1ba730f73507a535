#include "qrx/bv/WordClausifier.h"

#include "qrx/bv/Rotate.h"

#include "qrx/infrastructure/Logger.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermOutput.h"

namespace qrx::bv {

namespace {
constexpr const char* kPrefix = "BV:Word clausifier - ";
} // namespace

WordClausifier::WordClausifier(TermManager* tm, const Configuration::Theory::Bv* config)
    : tm_(tm), config_(config), logger_(new Logger()) {
  register_hook(SymbolTag::BV_NOT, &WordClausifier::word_not);
  register_hook(SymbolTag::BV_OR, &WordClausifier::word_or);
  register_hook(SymbolTag::BV_AND, &WordClausifier::word_and);
  register_hook(SymbolTag::BV_XOR, &WordClausifier::word_xor);
  register_hook(SymbolTag::BV_LSHR, &WordClausifier::word_lsr);
  register_hook(SymbolTag::BV_ASHR, &WordClausifier::word_asr);
  register_hook(SymbolTag::BV_LSHL, &WordClausifier::word_lsl);
  register_hook(SymbolTag::BV_ROL, &WordClausifier::word_rol);
  register_hook(SymbolTag::BV_ROR, &WordClausifier::word_ror);
  register_hook(SymbolTag::BV_EXTRACT, &WordClausifier::word_sel);
  register_hook(SymbolTag::BV_CONCAT, &WordClausifier::word_concat);
  register_hook(SymbolTag::BV_ZEXT, &WordClausifier::word_zext);
  register_hook(SymbolTag::BV_SEXT, &WordClausifier::word_sext);
  register_hook(SymbolTag::BV_NEG, &WordClausifier::word_neg);
  register_hook(SymbolTag::BV_ADD, &WordClausifier::word_add);
  register_hook(SymbolTag::BV_SUB, &WordClausifier::word_sub);
  register_hook(SymbolTag::BV_MUL, &WordClausifier::word_mul);
  register_hook(SymbolTag::BV_SDIV, &WordClausifier::word_sdiv);
  register_hook(SymbolTag::BV_SREM, &WordClausifier::word_srem);
  register_hook(SymbolTag::BV_UDIV, &WordClausifier::word_udiv);
  register_hook(SymbolTag::BV_UREM, &WordClausifier::word_urem);
  register_hook(SymbolTag::BV_ULT, &WordClausifier::word_ult);
  register_hook(SymbolTag::BV_ULE, &WordClausifier::word_ule);
  register_hook(SymbolTag::BV_SLT, &WordClausifier::word_slt);
  register_hook(SymbolTag::BV_SLE, &WordClausifier::word_sle);
  register_hook(SymbolTag::BV_COMP, &WordClausifier::word_equal_noproxy);
  register_hook(SymbolTag::EQ, &WordClausifier::word_equal);
  register_hook(SymbolTag::NOT, &WordClausifier::bool_not);
  register_hook(SymbolTag::AND, &WordClausifier::bool_and);
  register_hook(SymbolTag::OR, &WordClausifier::bool_or);
  register_hook(SymbolTag::FALSE, &WordClausifier::bool_false);
  register_hook(SymbolTag::TRUE, &WordClausifier::bool_true);
  register_hook(SymbolTag::IFF, &WordClausifier::bool_iff);
}

WordClausifier::~WordClausifier() {
  if (owns_logger_) delete logger_;
}

void WordClausifier::register_hook(SymbolTag::tag tag, Handler h) {
  if (hooks_.size() <= static_cast<std::size_t>(tag)) hooks_.resize(tag + 1, nullptr);
  hooks_[tag] = h;
}

void WordClausifier::set_logger(Logger* logger) {
  if (owns_logger_) delete logger_;
  logger_ = logger;
  owns_logger_ = false;
}

Logger& WordClausifier::log(int level) {
  return (*logger_)("BV") << loglevel(level) << kPrefix;
}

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

const Bits& WordClausifier::arg_bits(const Term_* t, unsigned i) const {
  return bits_.at(t->get_child(i));
}

unsigned long WordClausifier::width_of(const Term_* t) const {
  unsigned long w = 1;
  tm_->is_bv_type(TermManager::type_of(t), &w);
  return w;
}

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
  trail_.push_back(t);
  const std::size_t m = trail_.size();
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    log(4) << "considering " << outshallowterm(*tm_, u) << " s:" << (has_bits(u) ? 1 : 0) << endlog;
    if (has_bits(u)) {
      stack.pop_back();
      continue;
    }
    const SymbolTag::tag tag = tm_->get_tag(u->get_symbol());
    const bool hooked = static_cast<std::size_t>(tag) < hooks_.size() && hooks_[tag];
    if (hooked && u->get_arity() > 0) {
      bool pushed = false;
      for (unsigned long i = 0; i < u->get_arity(); ++i)
        if (!has_bits(u->get_child(i))) {
          stack.push_back(u->get_child(i));
          pushed = true;
        }
      if (pushed) continue;
    }
    stack.pop_back();
    dispatch(sink, u);
  }
  if (trail_.size() > m) trail_.pop_back();
  return bits_.at(t)[0];
}

void WordClausifier::dispatch(ClauseSink* s, const Term_* u) {
  if (termination_) (*termination_)();
  log(3) << "calling a hook for " << outshallowterm(*tm_, u) << endlog;
  const SymbolTag::tag tag = tm_->get_tag(u->get_symbol());
  if (static_cast<std::size_t>(tag) < hooks_.size() && hooks_[tag]) {
    (this->*hooks_[tag])(s, u);
    return;
  }
  log(1) << "no hook for " << outshallowterm(*tm_, u) << endlog;
  if (tm_->is_number(u->get_symbol())) {
    word_constant(s, u);
    return;
  }
  if (generic_variable(s, u)) return;
  log(1) << "Trying to bitblast the unsuported term " << outshallowterm(*tm_, u) << endlog;
  fail(u);
}

void WordClausifier::word_constant(ClauseSink*, const Term_* t) {
  QNumber value(0);
  tm_->is_number(t->get_symbol(), &value);
  const Type* type = TermManager::type_of(t);
  unsigned long w = 1, e = 0, m = 0;
  if (!tm_->is_bv_type(type, &w)) w = tm_->is_fp_type(type, &e, &m) ? e + m + 1 : 1;
  Bits bits(w);
  const QNumber two(2);
  for (unsigned long i = 0; i < w; ++i) {
    QNumber q, r;
    QNumber::floor_divmod(value, two, q, r);
    bits[i] = r.is_zero() ? -1 : 1;
    value = q;
  }
  log(3) << "word_constant " << outshallowterm(*tm_, t) << endlog;
  record(t, std::move(bits));
}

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
  // Floating-point and rounding-mode leaves are not encoded by this
  // bit-blaster yet: they fail like any other unsupported type.
  return false;
}

Bits WordClausifier::fresh(ClauseSink* s, std::size_t n) {
  Bits b(n);
  for (auto& l : b)
    l = s->new_atom();
  return b;
}

bool WordClausifier::is_terminal(const Term_* t) const {
  if (t->get_arity() == 0) return true;
  switch (tm_->get_tag(t->get_symbol())) {
  case SymbolTag::ITE:
  case SymbolTag::ARRAY_READ:
  case SymbolTag::ARRAY_WRITE:
    return true;
  case SymbolTag::UNKNOWN:
    return tm_->is_uninterpreted_function(t->get_symbol());
  default:
    return false;
  }
}

void WordClausifier::notify_interface_term(const Term_* t, ClauseSink* sink) {
  if (!has_bits(t)) bit_blast(t, sink);
}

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

bool WordClausifier::make_bits(const Term_* t, std::vector<BvLit>& out, ClauseSink* sink) {
  const Bits b = bits_.at(t);
  out.resize(b.size());
  for (std::size_t i = 0; i < b.size(); ++i) {
    const BvLit c = sink->new_atom();
    out[i] = c;
    emit(sink, {-c, b[i]});
    emit(sink, {c, -b[i]});
  }
  return true;
}

bool WordClausifier::get_new_fp_terms(std::vector<const Term_*>& out) {
  if (new_fp_terms_.empty()) return false;
  out = std::move(new_fp_terms_);
  new_fp_terms_.clear();
  return true;
}

// ---- backtracking ----------------------------------------------------------

void WordClausifier::retract_upto(const Term_* x) {
  while (!trail_.empty()) {
    const Term_* e = trail_.back();
    trail_.pop_back();
    if (e) bits_.erase(e);
    if (e == x) break;
  }
}

void WordClausifier::push_backtrack_point() {
  trail_.push_back(nullptr);
  ++backtrack_points_;
}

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

bool WordClausifier::bit_blast_theory_eq(BvLit lit, const Term_* a, const Term_* b,
                                         ClauseSink* sink) {
  if (!has_bits(a)) bit_blast(a, sink);
  if (!has_bits(b)) bit_blast(b, sink);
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
  if (!s->get_proxy(t, &p)) p = 0;
  const BvLit e = word_equal(s, arg_bits(t, 0), arg_bits(t, 1), p);
  if (p != 0 && e != p) {
    emit(s, {-e, p});
    emit(s, {-p, e});
    record(t, {p});
    return;
  }
  record(t, {e});
}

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
  record(t, Bits(x.begin() + lsb, x.begin() + msb + 1));
}

void WordClausifier::word_concat(ClauseSink*, const Term_* t) {
  Bits r = arg_bits(t, 1); // the low part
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

// Barrel shifter: one stage per amount bit below the width; any set amount
// bit at or above the width shifts everything out.
Bits WordClausifier::shift(ClauseSink* s, const Bits& x, const Bits& y, bool left, BvLit fill) {
  const std::size_t w = x.size();
  Bits r = x;
  BvLit out = -1;
  for (std::size_t k = 0; k < y.size(); ++k) {
    const std::size_t step = k < 63 ? std::size_t(1) << k : w;
    if (step >= w) {
      out = bit_or(s, out, y[k]);
      continue;
    }
    Bits next(w);
    for (std::size_t i = 0; i < w; ++i) {
      BvLit moved;
      if (left)
        moved = i >= step ? r[i - step] : fill;
      else
        moved = i + step < w ? r[i + step] : fill;
      next[i] = bit_ite(s, y[k], moved, r[i]);
    }
    r = std::move(next);
  }
  for (auto& l : r)
    l = bit_ite(s, out, fill, l);
  return r;
}

void WordClausifier::word_lsl(ClauseSink* s, const Term_* t) {
  record(t, shift(s, arg_bits(t, 0), arg_bits(t, 1), true, -1));
}
void WordClausifier::word_lsr(ClauseSink* s, const Term_* t) {
  record(t, shift(s, arg_bits(t, 0), arg_bits(t, 1), false, -1));
}
void WordClausifier::word_asr(ClauseSink* s, const Term_* t) {
  const Bits& x = arg_bits(t, 0);
  record(t, shift(s, x, arg_bits(t, 1), false, x.back()));
}

// ---- comparisons -----------------------------------------------------------

// From bit 0 up: where the bits differ, x < y exactly when y's bit is set;
// a higher difference overrides a lower one.
BvLit WordClausifier::ult(ClauseSink* s, const Bits& x, const Bits& y) {
  BvLit lt = -1;
  for (std::size_t i = 0; i < x.size(); ++i)
    lt = bit_ite(s, bit_xor(s, x[i], y[i]), y[i], lt);
  return lt;
}

namespace {
// The signed order is the unsigned order with both sign bits flipped.
Bits flip_sign(Bits x) {
  x.back() = -x.back();
  return x;
}
} // namespace

void WordClausifier::word_ult(ClauseSink* s, const Term_* t) {
  record(t, {ult(s, arg_bits(t, 0), arg_bits(t, 1))});
}
void WordClausifier::word_ule(ClauseSink* s, const Term_* t) {
  record(t, {-ult(s, arg_bits(t, 1), arg_bits(t, 0))});
}
void WordClausifier::word_slt(ClauseSink* s, const Term_* t) {
  record(t, {ult(s, flip_sign(arg_bits(t, 0)), flip_sign(arg_bits(t, 1)))});
}
void WordClausifier::word_sle(ClauseSink* s, const Term_* t) {
  record(t, {-ult(s, flip_sign(arg_bits(t, 1)), flip_sign(arg_bits(t, 0)))});
}

// ---- arithmetic ------------------------------------------------------------

// Ripple-carry sum of x and y plus the carry-in, modulo 2^width.
Bits WordClausifier::add(ClauseSink* s, const Bits& x, const Bits& y, BvLit carry) {
  Bits r(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    const BvLit h = bit_xor(s, x[i], y[i]);
    r[i] = bit_xor(s, h, carry);
    if (i + 1 < x.size()) carry = bit_or(s, bit_and(s, x[i], y[i]), bit_and(s, carry, h));
  }
  return r;
}

Bits WordClausifier::neg(ClauseSink* s, const Bits& x) {
  Bits n(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    n[i] = -x[i];
  return add(s, n, Bits(x.size(), -1), 1);
}

Bits WordClausifier::ite(ClauseSink* s, BvLit c, const Bits& x, const Bits& y) {
  Bits r(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    r[i] = bit_ite(s, c, x[i], y[i]);
  return r;
}

// Shift and add, modulo 2^width.
Bits WordClausifier::mul(ClauseSink* s, const Bits& x, const Bits& y) {
  const std::size_t w = x.size();
  Bits acc(w);
  for (std::size_t i = 0; i < w; ++i)
    acc[i] = bit_and(s, x[i], y[0]);
  for (std::size_t k = 1; k < w; ++k) {
    if (y[k] == -1) continue;
    Bits part(w, -1);
    for (std::size_t i = k; i < w; ++i)
      part[i] = bit_and(s, x[i - k], y[k]);
    acc = add(s, acc, part, -1);
  }
  return acc;
}

void WordClausifier::word_neg(ClauseSink* s, const Term_* t) {
  record(t, neg(s, arg_bits(t, 0)));
}
void WordClausifier::word_add(ClauseSink* s, const Term_* t) {
  record(t, add(s, arg_bits(t, 0), arg_bits(t, 1), -1));
}
void WordClausifier::word_sub(ClauseSink* s, const Term_* t) {
  Bits ny = arg_bits(t, 1);
  for (auto& l : ny)
    l = -l;
  record(t, add(s, arg_bits(t, 0), ny, 1));
}
void WordClausifier::word_mul(ClauseSink* s, const Term_* t) {
  record(t, mul(s, arg_bits(t, 0), arg_bits(t, 1)));
}

// Quotient and remainder as fresh bits constrained, for a non-zero divisor,
// by x = q * y + r (computed at double width, so nothing wraps) and r < y.
// A zero divisor gives q = all ones and r = x under division-by-zero mode
// 0, and leaves both unconstrained under mode 1.
void WordClausifier::udivrem(ClauseSink* s, const Bits& x, const Bits& y, Bits& q, Bits& r) {
  const std::size_t w = x.size();
  q = fresh(s, w);
  r = fresh(s, w);
  BvLit nonzero = -1;
  for (BvLit l : y)
    nonzero = bit_or(s, nonzero, l);
  auto wide = [w](Bits b) {
    b.resize(2 * w, -1);
    return b;
  };
  const Bits sum = add(s, mul(s, wide(q), wide(y)), wide(r), -1);
  const BvLit exact = word_equal(s, sum, wide(x), 0);
  const BvLit below = ult(s, r, y);
  emit(s, {-nonzero, exact});
  emit(s, {-nonzero, below});
  const int mode = config_ ? config_->div_by_zero_mode : 0;
  if (mode == 0)
    for (std::size_t i = 0; i < w; ++i) {
      emit(s, {nonzero, q[i]});
      emit(s, {nonzero, -r[i], x[i]});
      emit(s, {nonzero, r[i], -x[i]});
    }
}

// Signed division on magnitudes: the quotient is negated when the signs
// differ, the remainder takes the dividend's sign.
void WordClausifier::sdivrem(ClauseSink* s, const Bits& x, const Bits& y, Bits& q, Bits& r) {
  const BvLit sx = x.back(), sy = y.back();
  Bits uq, ur;
  udivrem(s, ite(s, sx, neg(s, x), x), ite(s, sy, neg(s, y), y), uq, ur);
  q = ite(s, bit_xor(s, sx, sy), neg(s, uq), uq);
  r = ite(s, sx, neg(s, ur), ur);
}

void WordClausifier::divide(ClauseSink* s, const Term_* t, bool is_signed, bool remainder) {
  Bits q, r;
  if (is_signed)
    sdivrem(s, arg_bits(t, 0), arg_bits(t, 1), q, r);
  else
    udivrem(s, arg_bits(t, 0), arg_bits(t, 1), q, r);
  record(t, remainder ? std::move(r) : std::move(q));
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

} // namespace qrx::bv
