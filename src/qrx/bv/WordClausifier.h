// The bit-blaster that writes clauses straight into the sink: every gate
// folds constants and trivially related inputs, otherwise it makes one
// fresh variable with its defining clauses.
//
//   qrx::bv::WordClausifier bb(&tm, &config.theory.bv);
//   qrx::bv::BvLit l = bb.bit_blast(atom, &sink);   // the atom's literal
//   std::vector<qrx::bv::BvLit> bits;
//   bb.get_bits(x, bits);                           // x's bits, bit 0 first
#pragma once

#include "qrx/bv/BlastFrame.h"
#include "qrx/bv/Circuits.h"
#include "qrx/bv/WordClausifierInterface.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/terms/Signature.h"

#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace qrx {
class TermManager;
namespace bv {

using Bits = std::vector<BvLit>;

class WordClausifier : public BitBlasterBase {
public:
  WordClausifier(TermManager* tm, const Configuration::Theory::Bv* config);

  bool has_bits(const Term_* t) const override { return bits_.count(t) != 0; }
  bool get_bits(const Term_* t, std::vector<BvLit>& out) override;
  BvLit bit_blast(const Term_* t, ClauseSink* sink) override;
  void set_bits(const Term_* t, ClauseSink* sink, const std::vector<BvLit>& bits) override;
  void retract_upto(const Term_* t) override { retract_trail(trail_, bits_, t); }
  bool bit_blast_theory_eq(BvLit lit, const Term_* a, const Term_* b, ClauseSink* sink) override;
  void notify_interface_term(const Term_* t, ClauseSink* sink) override;
  bool is_terminal(const Term_* t) const override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;
  unsigned num_backtrack_points() const override { return backtrack_points_; }
  bool make_bits(const Term_* t, std::vector<BvLit>& out, ClauseSink* sink) override;

  // The term's bits, or null.
  const Bits* lookup(const Term_* t) const;

  // Gates.
  static BvLit bit_not(BvLit a) { return -a; }
  BvLit bit_and(ClauseSink* s, BvLit a, BvLit b);
  BvLit bit_or(ClauseSink* s, BvLit a, BvLit b);
  BvLit bit_xor(ClauseSink* s, BvLit a, BvLit b);
  BvLit bit_ite(ClauseSink* s, BvLit c, BvLit t, BvLit e);
  // sum = a xor b xor cin, carry = majority(a, b, cin); constants fold,
  // three variables get one sum and one carry variable.
  void full_adder(ClauseSink* s, BvLit a, BvLit b, BvLit cin, BvLit& sum, BvLit& carry);
  // The literal of x = y over x's width; the last fresh variable is the
  // proxy p when p is not 0.
  BvLit word_equal(ClauseSink* s, const Bits& x, const Bits& y, BvLit p);

private:
  using Handler = void (WordClausifier::*)(ClauseSink*, const Term_*);
  using Gate = BvLit (WordClausifier::*)(ClauseSink*, BvLit, BvLit);

  void dispatch(ClauseSink* s, const Term_* t);
  bool hooked(const Term_* t) const;
  void record(const Term_* t, Bits bits);
  const Bits& arg_bits(const Term_* t, unsigned i) const;
  unsigned long width_of(const Term_* t) const;
  [[noreturn]] void fail(const Term_* t);
  void emit(ClauseSink* s, std::initializer_list<BvLit> lits);
  Logger& log(int level);

  // Leaves.
  void word_constant(ClauseSink* s, const Term_* t);
  bool generic_variable(ClauseSink* s, const Term_* t);

  // The gate applied position by position to the two arguments.
  void bitwise(ClauseSink* s, const Term_* t, Gate gate);
  // The word circuits over this bit-blaster's gates, writing into s.
  struct CnfGates {
    using Lit = BvLit;
    WordClausifier* w;
    ClauseSink* s;
    static BvLit t() { return 1; }
    static BvLit f() { return -1; }
    static BvLit not_(BvLit a) { return -a; }
    BvLit and_(BvLit a, BvLit b) { return w->bit_and(s, a, b); }
    BvLit or_(BvLit a, BvLit b) { return w->bit_or(s, a, b); }
    BvLit xor_(BvLit a, BvLit b) { return w->bit_xor(s, a, b); }
    BvLit ite(BvLit c, BvLit a, BvLit b) { return w->bit_ite(s, c, a, b); }
    BvLit eq(const Bits& x, const Bits& y) { return w->word_equal(s, x, y, 0); }
    void full_adder(BvLit a, BvLit b, BvLit cin, BvLit& sum, BvLit& carry) {
      w->full_adder(s, a, b, cin, sum, carry);
    }
    BvLit fresh() { return s->new_atom(); }
  };
  Circuits<CnfGates> circuits(ClauseSink* s) { return {CnfGates{this, s}}; }
  Bits fresh(ClauseSink* s, std::size_t n);
  // Records t's quotient or remainder, signed or unsigned.
  void divide(ClauseSink* s, const Term_* t, bool is_signed, bool remainder);

public:
  // Floating-point leaves and conversions. A floating-point value is laid
  // out fraction first, then exponent, sign last; a rounding mode is two
  // bits whose code is the IEEEFloat rounding mode.
  void fp_variable(ClauseSink* s, const Term_* t);
  void fp_rounding_variable(ClauseSink* s, const Term_* t);
  // The constant bits of a rounding mode; two undefined bits above 3.
  static Bits fp_rounding(unsigned mode);
  void fp_as_ieeebv(ClauseSink* s, const Term_* t);
  // The rounding-mode argument of t and its floating-point argument
  // rounded to an integral value, truncated to w bits; t's bits are not
  // recorded.
  Bits fp_to_bv(ClauseSink* s, const Term_* t, unsigned long w);
  void fp_to_sbv(ClauseSink* s, const Term_* t);
  void fp_to_ubv(ClauseSink* s, const Term_* t);

private:
  // Handlers.
  void word_not(ClauseSink* s, const Term_* t);
  void word_and(ClauseSink* s, const Term_* t);
  void word_or(ClauseSink* s, const Term_* t);
  void word_xor(ClauseSink* s, const Term_* t);
  void word_lsr(ClauseSink* s, const Term_* t);
  void word_asr(ClauseSink* s, const Term_* t);
  void word_lsl(ClauseSink* s, const Term_* t);
  void word_rol(ClauseSink* s, const Term_* t);
  void word_ror(ClauseSink* s, const Term_* t);
  void word_sel(ClauseSink* s, const Term_* t);
  void word_concat(ClauseSink* s, const Term_* t);
  void word_zext(ClauseSink* s, const Term_* t);
  void word_sext(ClauseSink* s, const Term_* t);
  // Records t from its normal form when t is a sum built so; whether it
  // was.
  bool word_sum(ClauseSink* s, const Term_* t);
  void word_neg(ClauseSink* s, const Term_* t);
  void word_add(ClauseSink* s, const Term_* t);
  void word_sub(ClauseSink* s, const Term_* t);
  void word_mul(ClauseSink* s, const Term_* t);
  void word_sdiv(ClauseSink* s, const Term_* t);
  void word_srem(ClauseSink* s, const Term_* t);
  void word_udiv(ClauseSink* s, const Term_* t);
  void word_urem(ClauseSink* s, const Term_* t);
  void word_ult(ClauseSink* s, const Term_* t);
  void word_ule(ClauseSink* s, const Term_* t);
  void word_slt(ClauseSink* s, const Term_* t);
  void word_sle(ClauseSink* s, const Term_* t);
  void word_equal_noproxy(ClauseSink* s, const Term_* t);
  void word_equal(ClauseSink* s, const Term_* t);
  void bool_not(ClauseSink* s, const Term_* t);
  void bool_and(ClauseSink* s, const Term_* t);
  void bool_or(ClauseSink* s, const Term_* t);
  void bool_iff(ClauseSink* s, const Term_* t);
  void bool_true(ClauseSink* s, const Term_* t);
  void bool_false(ClauseSink* s, const Term_* t);

  TermManager* tm_;
  const Configuration::Theory::Bv* config_; // may be null: defaults
  std::unordered_map<const Term_*, Bits> bits_;
  std::vector<const Term_*> trail_; // recorded terms; null marks a backtrack point
  unsigned backtrack_points_ = 0;
  std::vector<Handler> hooks_; // indexed by SymbolTag
  // The quotient and remainder circuits of each signedness and pair of
  // operands, valid while the term whose encoding built them has bits:
  // a quotient and a remainder of the same operands share one divider.
  struct Division {
    const Term_* built = nullptr;
    Bits q, r;
  };
  std::map<std::tuple<bool, const Term_*, const Term_*>, Division> divisions_;
};

} // namespace bv
} // namespace qrx
