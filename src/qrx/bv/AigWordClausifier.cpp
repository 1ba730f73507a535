/*
 * Turns terms into vectors of graph literals, bit 0 first, and turns graph literals into clause
 * literals on demand. bit_blast_term walks a term bottom-up and lets a handler from hooks_ read
 * the argument bits and record the result in bits_; convert then writes the clauses of one cone
 * and leaves its literals in lits_. The two maps are undone separately: retract_upto forgets bits
 * by means of trail_, while pop_backtrack_point forgets literals by means of frames_. Clause
 * literals 1 and -1 stand for true and false, and get_bits uses 0 for a bit without a literal.
 */
#include "qrx/bv/AigWordClausifier.h"

#include "qrx/bv/BlastFrame.h"
#include "qrx/bv/FpBvCombination.h"
#include "qrx/bv/Rotate.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermOutput.h"

namespace qrx::bv {

namespace {
constexpr const char* kPrefix = "BV:AIG Word clausifier - ";

// Clears the complement bit, so that a node and its negation share one key in lits_.
unsigned long node_of(AigManager::Lit l) {
  return AigManager::lit(AigManager::node(l));
}
} // namespace

// A null config is accepted: conversion is then by Tseitin gates and division uses mode 0.
AigWordClausifier::AigWordClausifier(TermManager* tm, const Configuration::Theory::Bv* config,
                                     bool ite_hook)
    : config_(config), mapped_(config && config->bit_blast_mode == 2), tm_(tm) {
  using A = AigWordClausifier;
  // A tag without an entry in this table is encoded as a numeral or a free leaf, or ends in fail.
  register_in<Handler>(hooks_, SymbolTag::BV_NOT, &A::word_not);
  register_in<Handler>(hooks_, SymbolTag::BV_OR, &A::word_or);
  register_in<Handler>(hooks_, SymbolTag::BV_AND, &A::word_and);
  register_in<Handler>(hooks_, SymbolTag::BV_XOR, &A::word_xor);
  register_in<Handler>(hooks_, SymbolTag::BV_LSHR, &A::word_lsr);
  register_in<Handler>(hooks_, SymbolTag::BV_ASHR, &A::word_asr);
  register_in<Handler>(hooks_, SymbolTag::BV_LSHL, &A::word_lsl);
  register_in<Handler>(hooks_, SymbolTag::BV_ROL, &A::word_rol);
  register_in<Handler>(hooks_, SymbolTag::BV_ROR, &A::word_ror);
  register_in<Handler>(hooks_, SymbolTag::BV_EXTRACT, &A::word_sel);
  register_in<Handler>(hooks_, SymbolTag::BV_CONCAT, &A::word_concat);
  register_in<Handler>(hooks_, SymbolTag::BV_ZEXT, &A::word_zext);
  register_in<Handler>(hooks_, SymbolTag::BV_SEXT, &A::word_sext);
  register_in<Handler>(hooks_, SymbolTag::BV_NEG, &A::word_neg);
  register_in<Handler>(hooks_, SymbolTag::BV_ADD, &A::word_add);
  register_in<Handler>(hooks_, SymbolTag::BV_SUB, &A::word_sub);
  register_in<Handler>(hooks_, SymbolTag::BV_MUL, &A::word_mul);
  register_in<Handler>(hooks_, SymbolTag::BV_SDIV, &A::word_sdiv);
  register_in<Handler>(hooks_, SymbolTag::BV_SREM, &A::word_srem);
  register_in<Handler>(hooks_, SymbolTag::BV_UDIV, &A::word_udiv);
  register_in<Handler>(hooks_, SymbolTag::BV_UREM, &A::word_urem);
  register_in<Handler>(hooks_, SymbolTag::BV_ULT, &A::word_ult);
  register_in<Handler>(hooks_, SymbolTag::BV_ULE, &A::word_ule);
  register_in<Handler>(hooks_, SymbolTag::BV_SLT, &A::word_slt);
  register_in<Handler>(hooks_, SymbolTag::BV_SLE, &A::word_sle);
  register_in<Handler>(hooks_, SymbolTag::BV_COMP, &A::word_equal);
  register_in<Handler>(hooks_, SymbolTag::EQ, &A::word_equal);
  register_in<Handler>(hooks_, SymbolTag::NOT, &A::bool_not);
  register_in<Handler>(hooks_, SymbolTag::AND, &A::bool_and);
  register_in<Handler>(hooks_, SymbolTag::OR, &A::bool_or);
  register_in<Handler>(hooks_, SymbolTag::FALSE, &A::bool_false);
  register_in<Handler>(hooks_, SymbolTag::TRUE, &A::bool_true);
  register_in<Handler>(hooks_, SymbolTag::IFF, &A::bool_iff);
  register_in<Handler>(hooks_, SymbolTag::FP_AS_IEEEBV, &A::fp_as_ieeebv);
  register_in<Handler>(hooks_, SymbolTag::FP_TO_SBV, &A::fp_to_sbv);
  register_in<Handler>(hooks_, SymbolTag::FP_TO_UBV, &A::fp_to_ubv);
  // Without this hook an if-then-else gets fresh inputs like a variable, and its condition and
  // branches are not visited.
  if (ite_hook) register_in<Handler>(hooks_, SymbolTag::ITE, &A::word_ite);
}

AigWordClausifier::~AigWordClausifier() = default;

// The handlers all end here. The trail entry is what lets retract_upto erase the bits later; bits
// stored without one would outlive the retraction.
void AigWordClausifier::record(const Term_* t, AigBits bits) {
  bits_[t] = std::move(bits);
  trail_.push_back(t);
}

// Throws std::out_of_range when the argument has no bits. The traversal rules that out for
// ordinary operators, but for a normalised sum it encodes the leaves of the normal form, so an
// inner sum may have none.
const AigWordClausifier::AigBits& AigWordClausifier::arg_bits(const Term_* t, unsigned i) const {
  return bits_.at(t->get_child(i));
}

void AigWordClausifier::fail(const Term_* t) {
  error e("not supported! ");
  e.append(t->to_shallow_str());
  throw Exception(e);
}

void AigWordClausifier::emit(ClauseSink* s, std::initializer_list<BvLit> lits) {
  s->clause.assign(lits.begin(), lits.end());
  s->add_clause();
}

// The counter is shared with the circuits through AigGates and is not wound back on retraction, so
// new inputs do not collide with old ones.
AigWordClausifier::AigBits AigWordClausifier::fresh(std::size_t n) {
  AigBits b(n);
  for (auto& l : b)
    l = aig_.aig_var(int(counter_++));
  return b;
}

// ---- driver ----------------------------------------------------------------

const AigWordClausifier::AigBits& AigWordClausifier::bit_blast_term(const Term_* t) {
  // The table reaches only as far as the highest registered tag, hence the bounds test before the
  // lookup.
  const auto hooked = [this](const Term_* u) {
    const SymbolTag::tag tag = tm_->get_tag(u->get_symbol());
    return static_cast<std::size_t>(tag) < hooks_.size() && hooks_[tag];
  };
  // Marks where the encoding of t begins, below the entries of the sub-terms encoded for it. For a
  // new t = f(a, b) with new arguments the trail grows by t, a, b, t; dropping the last entry
  // leaves t, a, b, so retract_upto(t) pops b and a before it stops at t. Without the marker it
  // would stop at once and keep the bits of a and b.
  trail_.push_back(t);
  const std::size_t m = trail_.size();
  encode_bottom_up(
      t, known(), hooked, [&](const Term_* u, const auto& f) { for_each_arg(*tm_, u, f); },
      [&](const Term_* u) {
        if (termination_) (*termination_)();
        (*logger_)("BV") << loglevel(3) << kPrefix << "calling a hook for "
                         << outshallowterm(*tm_, u) << endlog;
        // The order matters: true and false have Boolean type and numerals may have a vector type,
        // so generic_variable would turn them into free inputs if it were asked first.
        if (hooked(u))
          (this->*hooks_[tm_->get_tag(u->get_symbol())])(u);
        else if (tm_->is_number(u->get_symbol()))
          word_constant(u);
        else if (!generic_variable(u))
          fail(u);
      });
  // When t already had bits nothing was recorded, and the marker is the one new entry; it stays.
  if (trail_.size() > m) trail_.pop_back();
  return bits_.at(t);
}

// Numerals become constant graph literals, which need no clause variable: get_bits and make_bits
// map them straight to 1 and -1.
void AigWordClausifier::word_constant(const Term_* t) {
  AigBits bits;
  for (bool b : numeral_bits(*tm_, t))
    bits.push_back(b ? aig_.aig_true() : aig_.aig_false());
  record(t, std::move(bits));
}

// Gives t inputs according to its type, or returns false with nothing recorded when the type has
// no bits here. Floating-point and rounding-mode terms go to functions of their own, which may
// also have to report them.
bool AigWordClausifier::generic_variable(const Term_* t) {
  const Type* type = TermManager::type_of(t);
  unsigned long w = 0;
  if (tm_->is_bv_type(type, &w)) {
    record(t, fresh(w));
    return true;
  }
  if (type == tm_->get_bool_type()) {
    record(t, fresh(1));
    return true;
  }
  if (tm_->is_fp_type(type)) {
    fp_variable(t);
    return true;
  }
  if (type == tm_->get_fprounding_type()) {
    fp_rounding_variable(t);
    return true;
  }
  return false;
}

bool AigWordClausifier::is_terminal(const Term_* t) const {
  return is_terminal_term(*tm_, t);
}

// ---- conversion ------------------------------------------------------------

BvLit AigWordClausifier::convert(Lit q, ClauseSink* sink, unsigned long proxy_node,
                                 BvLit proxy_lit) {
  AigCnfContext ctx;
  ctx.tm = tm_;
  ctx.sink = sink;
  ctx.lits = &lits_;
  // New literals belong to the innermost frame. With no frame open they are not tracked, and no
  // later pop erases them.
  ctx.trail = frames_.empty() ? nullptr : &frames_.back();
  ctx.proxy_node = proxy_node;
  ctx.proxy_lit = proxy_lit;
  if (mapped_)
    aig_to_cnf_mapped(aig_, q, ctx);
  else
    aig_to_cnf_tseitin(aig_, q, ctx);
  return ctx.result;
}

// The map holds the literal of the uncomplemented node, so the sign moves onto l: giving a
// complemented node the literal 7 stores -7, and reading it back through the complement yields 7
// again. No clause is written, and an earlier entry is overwritten.
void AigWordClausifier::set_literal(Lit node, BvLit l) {
  lits_[node_of(node)] = AigManager::is_complemented(node) ? -l : l;
  if (!frames_.empty()) frames_.back().push_back(node_of(node));
}

// Reads bit 0 alone, so t should be Boolean or one bit wide. A constant returns at once, before
// the sink is asked for a proxy.
BvLit AigWordClausifier::bit_blast(const Term_* t, ClauseSink* sink) {
  const Lit q = bit_blast_term(t)[0];
  if (q == aig_.aig_true()) return 1;
  if (q == aig_.aig_false()) return -1;
  BvLit p = 0;
  unsigned long proxy_node = 0;
  BvLit proxy_lit = 0;
  // When the root has no literal yet, the proxy itself becomes that literal and no linking clauses
  // are needed; p is cleared to say so. For a complemented root the node takes -p, so that the
  // root still reads as p. If the node already has a literal, p stays set and the two clauses
  // below make it equal to r.
  if (sink->get_proxy(t, &p) && lits_.find(node_of(q)) == lits_.end()) {
    proxy_node = node_of(q);
    proxy_lit = AigManager::is_complemented(q) ? -p : p;
    p = 0;
  }
  const BvLit r = convert(q, sink, proxy_node, proxy_lit);
  if (p != 0) {
    emit(sink, {-r, p});
    emit(sink, {-p, r});
    return p;
  }
  return r;
}

// False means that the value cannot be read from the bits; out may then be partly overwritten.
bool AigWordClausifier::get_bits(const Term_* t, std::vector<BvLit>& out) {
  const SymbolTag::tag tag = tm_->get_tag(t->get_symbol());
  if (!has_bits(t)) return false;
  // An operator's value is computed from its arguments' values, except a
  // quotient or remainder whose result by zero is free (div_by_zero_mode
  // 1): it is read off its bits, when each has a clause variable.
  const bool free_division = (tag == SymbolTag::BV_UDIV || tag == SymbolTag::BV_UREM ||
                              tag == SymbolTag::BV_SDIV || tag == SymbolTag::BV_SREM) &&
                             config_ != nullptr && config_->div_by_zero_mode == 1;
  const bool hooked = static_cast<std::size_t>(tag) < hooks_.size() && hooks_[tag];
  if (hooked && !free_division) return false;
  const AigBits& b = bits_.at(t);
  out.resize(b.size());
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (b[i] == aig_.aig_true() || b[i] == aig_.aig_false()) {
      out[i] = b[i] == aig_.aig_true() ? 1 : -1;
      continue;
    }
    auto it = lits_.find(node_of(b[i]));
    // A leaf bit that has no literal is reported as 0, but a free division is refused unless its
    // bits are all known.
    if (it == lits_.end() && hooked) return false;
    out[i] = it == lits_.end() ? 0 : (AigManager::is_complemented(b[i]) ? -it->second : it->second);
  }
  return true;
}

void AigWordClausifier::set_bits(const Term_* t, ClauseSink* sink, const std::vector<BvLit>& bits) {
  if (has_bits(t)) {
    std::vector<BvLit> cur;
    // Operators that get_bits refuses are left alone: no clause is written for them.
    if (!get_bits(t, cur)) return;
    for (std::size_t i = 0; i < cur.size() && i < bits.size(); ++i) {
      // A bit that already has a literal is tied to the given one by two clauses; if it is the
      // constant 1, they force bits[i] to be true. A bit without a literal takes the given one
      // directly, which needs no clause.
      if (cur[i] != 0) {
        emit(sink, {-cur[i], bits[i]});
        emit(sink, {cur[i], -bits[i]});
      } else {
        set_literal(bits_.at(t)[i], bits[i]);
      }
    }
    return;
  }
  if (!generic_variable(t)) fail(t);
  // The loop is bounded by bits alone, so bits must not be longer than t is wide.
  for (std::size_t i = 0; i < bits.size(); ++i)
    set_literal(bits_.at(t)[i], bits[i]);
}

// A conjunction over the width of x, so y must be at least as wide; two empty vectors count as
// equal.
AigWordClausifier::Lit AigWordClausifier::equal(const AigBits& x, const AigBits& y) {
  return AigGates{&aig_, &counter_}.eq(x, y);
}

// Makes lit equivalent to a = b. False means that the graph of the equality is constantly false;
// no clause is written then, and lit is left to the caller.
bool AigWordClausifier::bit_blast_theory_eq(BvLit lit, const Term_* a, const Term_* b,
                                            ClauseSink* sink) {
  if (!has_bits(a)) bit_blast_term(a);
  if (!has_bits(b)) bit_blast_term(b);
  const Lit acc = equal(bits_.at(a), bits_.at(b));
  if (acc == aig_.aig_false()) return false;
  if (acc == aig_.aig_true()) {
    emit(sink, {lit});
    return true;
  }
  // As in bit_blast, a root without a literal takes lit as its own, with the sign adjusted;
  // otherwise two clauses link lit to the literal it has.
  if (lits_.find(node_of(acc)) == lits_.end()) {
    convert(acc, sink, node_of(acc), AigManager::is_complemented(acc) ? -lit : lit);
    return true;
  }
  const BvLit r = convert(acc, sink, 0, 0);
  emit(sink, {-r, lit});
  emit(sink, {-lit, r});
  return true;
}

// Builds the graph only; clauses wait until an equality, an atom or make_bits converts the bits.
void AigWordClausifier::notify_interface_term(const Term_* t, ClauseSink*) {
  if (!has_bits(t)) bit_blast_term(t);
}

// t must have bits already. Each bit that is not constant is converted as a root of its own, so a
// leaf bit gets a literal here where get_bits would report 0.
bool AigWordClausifier::make_bits(const Term_* t, std::vector<BvLit>& out, ClauseSink* sink) {
  const AigBits r = bits_.at(t);
  out.resize(r.size());
  for (std::size_t i = 0; i < r.size(); ++i)
    out[i] = r[i] == aig_.aig_true()    ? 1
             : r[i] == aig_.aig_false() ? -1
                                        : convert(r[i], sink, 0, 0);
  return true;
}

// ---- backtracking ----------------------------------------------------------

void AigWordClausifier::pop_backtrack_point() {
  // An erased node is converted anew, clauses included, when it is next needed; the graph and
  // bits_ stay as they are. At least one frame must be open.
  for (unsigned long n : frames_.back())
    lits_.erase(n);
  frames_.pop_back();
}

// ---- handlers --------------------------------------------------------------

void AigWordClausifier::binary(const Term_* t, Lit (AigGates::*gate)(Lit, Lit)) {
  // Works over the width of argument 0, so argument 1 must be at least as wide, and further
  // arguments are not read. The Boolean operators come here too, as vectors of one bit.
  AigGates g{&aig_, &counter_};
  const AigBits &x = arg_bits(t, 0), &y = arg_bits(t, 1);
  AigBits r(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    r[i] = (g.*gate)(x[i], y[i]);
  record(t, std::move(r));
}

void AigWordClausifier::word_not(const Term_* t) {
  record(t, circuits().complement(arg_bits(t, 0)));
}
void AigWordClausifier::word_and(const Term_* t) {
  binary(t, &AigGates::and_);
}
void AigWordClausifier::word_or(const Term_* t) {
  binary(t, &AigGates::or_);
}
void AigWordClausifier::word_xor(const Term_* t) {
  binary(t, &AigGates::xor_);
}
// A left shift may be built as a normalised sum, so word_sum is tried first; otherwise zeros fill
// the low end.
void AigWordClausifier::word_lsl(const Term_* t) {
  if (!word_sum(t))
    record(t, circuits().shift(arg_bits(t, 0), arg_bits(t, 1), true, aig_.aig_false()));
}
void AigWordClausifier::word_lsr(const Term_* t) {
  record(t, circuits().shift(arg_bits(t, 0), arg_bits(t, 1), false, aig_.aig_false()));
}
void AigWordClausifier::word_asr(const Term_* t) {
  const AigBits& x = arg_bits(t, 0);
  // With bit 0 first, the last bit is the sign, and it fills the vacated high places.
  record(t, circuits().shift(x, arg_bits(t, 1), false, x.back()));
}
void AigWordClausifier::word_rol(const Term_* t) {
  unsigned long amount = 0;
  tm_->is_bv_rotate_left(t->get_symbol(), &amount);
  record(t, rotate_left(arg_bits(t, 0), amount));
}
void AigWordClausifier::word_ror(const Term_* t) {
  unsigned long amount = 0;
  tm_->is_bv_rotate_right(t->get_symbol(), &amount);
  record(t, rotate_right(arg_bits(t, 0), amount));
}
void AigWordClausifier::word_sel(const Term_* t) {
  unsigned long msb = 0, lsb = 0;
  tm_->is_bv_extract(t->get_symbol(), &msb, &lsb);
  const AigBits& x = arg_bits(t, 0);
  // Both ends are included: msb 7 and lsb 4 take x[4] to x[7], four bits, without a gate.
  record(t, AigBits(x.begin() + lsb, x.begin() + msb + 1));
}
// Argument 0 holds the high bits, so argument 1 has to come first in the vector.
void AigWordClausifier::word_concat(const Term_* t) {
  AigBits r = arg_bits(t, 1);
  const AigBits& high = arg_bits(t, 0);
  r.insert(r.end(), high.begin(), high.end());
  record(t, std::move(r));
}
void AigWordClausifier::extend(const Term_* t, bool sign) {
  unsigned long w = 0;
  tm_->is_bv_type(TermManager::type_of(t), &w);
  AigBits r = arg_bits(t, 0);
  // New places are added at the high end: 1010 widened to six bits becomes 111010 by sign and
  // 001010 by zeros.
  r.resize(w, sign ? r.back() : aig_.aig_false());
  record(t, std::move(r));
}
void AigWordClausifier::word_zext(const Term_* t) {
  extend(t, false);
}
void AigWordClausifier::word_sext(const Term_* t) {
  extend(t, true);
}
// Two sums of the same normal form can end up with the same bits. Callers try this before they
// touch arg_bits, because an inner sum need not have been encoded.
bool AigWordClausifier::word_sum(const Term_* t) {
  auto c = circuits();
  return record_sum(
      *tm_, t, c, [this](const Term_* u) -> const AigBits& { return bits_.at(u); },
      [this](const Term_* u, AigBits bits) { record(u, std::move(bits)); });
}
void AigWordClausifier::word_neg(const Term_* t) {
  if (!word_sum(t)) record(t, circuits().negate(arg_bits(t, 0)));
}
void AigWordClausifier::word_add(const Term_* t) {
  if (!word_sum(t)) record(t, circuits().add(arg_bits(t, 0), arg_bits(t, 1), aig_.aig_false()));
}
void AigWordClausifier::word_sub(const Term_* t) {
  if (!word_sum(t)) record(t, circuits().sub(arg_bits(t, 0), arg_bits(t, 1)));
}
// same_product puts the factors in term order, so x * y and y * x share one circuit: the second
// takes over the bits of the first while those exist. Without normalisation the written order is
// kept.
void AigWordClausifier::word_mul(const Term_* t) {
  if (word_sum(t)) return;
  unsigned a = 0, b = 1;
  if (const Term_* same = same_product(t, a, b))
    record(t, bits_.at(same));
  else
    record(t, circuits().mul(arg_bits(t, a), arg_bits(t, b)));
}
// One circuit call yields both quotient and remainder; the requested one alone is adjusted for a
// zero divisor and recorded.
void AigWordClausifier::divide(const Term_* t, bool is_signed, bool remainder) {
  static const char* const entry[2][2] = {{"word_udiv ", "word_urem "},
                                          {"word_sdiv B..", "word_srem B.."}};
  (*logger_)("BV") << loglevel(3) << kPrefix << entry[is_signed][remainder]
                   << outshallowterm(*tm_, t) << endlog;
  AigBits q, r;
  const AigBits& y = arg_bits(t, 1);
  auto c = circuits();
  if (is_signed)
    c.sdivrem(arg_bits(t, 0), y, q, r);
  else
    c.udivrem(arg_bits(t, 0), y, q, r);
  AigBits& v = remainder ? r : q;
  // The divisor is passed along because the result depends on whether it is zero. Mode 1 leaves
  // that result free, which is why get_bits reads such terms from their bits.
  c.div_complete_semantics(y, v, config_ ? config_->div_by_zero_mode : 0);
  record(t, std::move(v));
}
void AigWordClausifier::word_udiv(const Term_* t) {
  divide(t, false, false);
}
void AigWordClausifier::word_urem(const Term_* t) {
  divide(t, false, true);
}
void AigWordClausifier::word_sdiv(const Term_* t) {
  divide(t, true, false);
}
void AigWordClausifier::word_srem(const Term_* t) {
  divide(t, true, true);
}
void AigWordClausifier::word_ult(const Term_* t) {
  record(t, {circuits().ult(arg_bits(t, 0), arg_bits(t, 1))});
}
// x <= y is built as the negation of y < x, hence the swapped arguments; word_sle does the same.
void AigWordClausifier::word_ule(const Term_* t) {
  record(t, {AigManager::aig_not(circuits().ult(arg_bits(t, 1), arg_bits(t, 0)))});
}
void AigWordClausifier::word_slt(const Term_* t) {
  record(t, {circuits().slt(arg_bits(t, 0), arg_bits(t, 1))});
}
void AigWordClausifier::word_sle(const Term_* t) {
  record(t, {AigManager::aig_not(circuits().slt(arg_bits(t, 1), arg_bits(t, 0)))});
}
void AigWordClausifier::word_equal(const Term_* t) {
  record(t, {equal(arg_bits(t, 0), arg_bits(t, 1))});
}
void AigWordClausifier::word_ite(const Term_* t) {
  record(t, circuits().ite(arg_bits(t, 0)[0], arg_bits(t, 1), arg_bits(t, 2)));
}
void AigWordClausifier::bool_not(const Term_* t) {
  record(t, {AigManager::aig_not(arg_bits(t, 0)[0])});
}
void AigWordClausifier::bool_and(const Term_* t) {
  binary(t, &AigGates::and_);
}
void AigWordClausifier::bool_or(const Term_* t) {
  binary(t, &AigGates::or_);
}
void AigWordClausifier::bool_iff(const Term_* t) {
  AigGates g{&aig_, &counter_};
  record(t, {AigGates::not_(g.xor_(arg_bits(t, 0)[0], arg_bits(t, 1)[0]))});
}
void AigWordClausifier::bool_true(const Term_* t) {
  record(t, {aig_.aig_true()});
}
void AigWordClausifier::bool_false(const Term_* t) {
  record(t, {aig_.aig_false()});
}

// ---- floating point ----------------------------------------------------------

void AigWordClausifier::fp_variable(const Term_* t) {
  (*logger_)("BV") << loglevel(3) << kPrefix << "fp_variable " << outshallowterm(*tm_, t) << endlog;
  unsigned long e = 0, m = 0;
  tm_->is_fp_type(TermManager::type_of(t), &e, &m);
  // The same width as numeral_bits gives a floating-point numeral, so constants and variables line
  // up.
  AigBits inputs = fresh(1 + e + m);
  // With a hub the term is announced before its literals are fetched, and the inputs take those
  // literals directly, with no linking clauses. Without one the term is listed for
  // get_new_fp_terms.
  if (fp_hub_) {
    fp_hub_->tell_term(t);
    std::vector<BvLit> shared;
    fp_hub_->get_bits(t, shared);
    for (std::size_t i = 0; i < inputs.size() && i < shared.size(); ++i)
      set_literal(inputs[i], shared[i]);
  } else {
    new_fp_terms_.push_back(t);
  }
  record(t, std::move(inputs));
}

// The lower bit comes first: mode 2 gives false, true.
AigWordClausifier::AigBits AigWordClausifier::fp_rounding(unsigned mode) const {
  if (mode > 3) return {0, 0};
  const auto bit = [this](bool b) { return b ? aig_.aig_true() : aig_.aig_false(); };
  return {bit(mode & 1), bit(mode & 2)};
}

void AigWordClausifier::fp_rounding_variable(const Term_* t) {
  (*logger_)("BV") << loglevel(3) << kPrefix << "fp_rounding_variable " << outshallowterm(*tm_, t)
                   << endlog;
  const int code = rounding_code(*tm_, t);
  // A constant mode gets fixed bits. Any other gets two inputs and is listed for get_new_fp_terms,
  // with or without a hub.
  if (code >= 0) {
    record(t, fp_rounding(unsigned(code)));
    return;
  }
  new_fp_terms_.push_back(t);
  record(t, fresh(2));
}

void AigWordClausifier::fp_as_ieeebv(const Term_* t) {
  record(t, arg_bits(t, 0));
}

// Argument 0 is the rounding mode and argument 1 the number. The mode is passed twice, as bits and
// as a code, which is -1 when it is not a constant.
AigWordClausifier::AigBits AigWordClausifier::fp_to_bv(const Term_* t, unsigned long w) {
  unsigned long e = 0, m = 0;
  tm_->is_fp_type(TermManager::type_of(t->get_child(1)), &e, &m);
  return circuits().fp_to_bv(arg_bits(t, 0), rounding_code(*tm_, t->get_child(0)), arg_bits(t, 1),
                             e, m, w);
}

void AigWordClausifier::fp_to_sbv(const Term_* t) {
  unsigned long w = 0;
  tm_->is_bv_type(TermManager::type_of(t), &w);
  record(t, fp_to_bv(t, w));
}

void AigWordClausifier::fp_to_ubv(const Term_* t) {
  unsigned long w = 0;
  tm_->is_bv_type(TermManager::type_of(t), &w);
  // The shared conversion is signed, so it takes one more bit to hold the unsigned range: for w =
  // 8 nine signed bits reach 255, where eight stop at 127. The extra top bit is then dropped.
  AigBits r = fp_to_bv(t, w + 1);
  r.pop_back();
  record(t, std::move(r));
}

} // namespace qrx::bv
