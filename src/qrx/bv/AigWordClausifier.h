// The bit-blaster that builds every operator as an and-inverter graph and
// writes clauses only for the cones that atoms, theory equalities and
// make_bits need, by Tseitin conversion or, when the configured
// bit-blast mode is 2, by cut mapping.
//
//   qrx::bv::AigWordClausifier bb(&tm, &config.theory.bv, false);
//   qrx::bv::BvLit l = bb.bit_blast(atom, &sink);   // converts the atom's cone
#pragma once

#include "qrx/bv/AigCnf.h"
#include "qrx/bv/BlastFrame.h"
#include "qrx/bv/Circuits.h"
#include "qrx/bv/WordClausifierInterface.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/simplification/AigManager.h"
#include "qrx/terms/Signature.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace qrx {
class TermManager;
namespace bv {

class AigWordClausifier : public BitBlasterBase {
public:
  using Lit = AigManager::Lit;
  using AigBits = std::vector<Lit>;

  AigWordClausifier(TermManager* tm, const Configuration::Theory::Bv* config, bool ite_hook);
  ~AigWordClausifier() override;

  bool has_bits(const Term_* t) const override { return bits_.count(t) != 0; }
  bool get_bits(const Term_* t, std::vector<BvLit>& out) override;
  BvLit bit_blast(const Term_* t, ClauseSink* sink) override;
  void set_bits(const Term_* t, ClauseSink* sink, const std::vector<BvLit>& bits) override;
  void retract_upto(const Term_* t) override { retract_trail(trail_, bits_, t); }
  bool bit_blast_theory_eq(BvLit lit, const Term_* a, const Term_* b, ClauseSink* sink) override;
  void notify_interface_term(const Term_* t, ClauseSink* sink) override;
  bool is_terminal(const Term_* t) const override;
  void push_backtrack_point() override { frames_.emplace_back(); }
  void pop_backtrack_point() override;
  unsigned num_backtrack_points() const override { return unsigned(frames_.size()); }
  bool make_bits(const Term_* t, std::vector<BvLit>& out, ClauseSink* sink) override;

  // The term's graph bits, encoding the term first when needed.
  const AigBits& bit_blast_term(const Term_* t);
  AigManager& get_aig_manager() { return aig_; }
  std::string aig2str(Lit l) const { return aig_.aig2str(l); }

private:
  using Handler = void (AigWordClausifier::*)(const Term_*);

  struct AigGates {
    using Lit = AigManager::Lit;
    AigManager* m;
    std::uint32_t* counter;
    Lit t() const { return m->aig_true(); }
    Lit f() const { return m->aig_false(); }
    static Lit not_(Lit a) { return AigManager::aig_not(a); }
    Lit and_(Lit a, Lit b) { return m->aig_and(a, b); }
    Lit or_(Lit a, Lit b) { return not_(m->aig_and(not_(a), not_(b))); }
    Lit xor_(Lit a, Lit b) {
      const Lit both = m->aig_and(a, b);
      const Lit neither = m->aig_and(not_(a), not_(b));
      return m->aig_and(not_(both), not_(neither));
    }
    Lit ite(Lit c, Lit a, Lit b) {
      const Lit then = m->aig_and(c, a);
      const Lit other = m->aig_and(not_(c), b);
      return not_(m->aig_and(not_(then), not_(other)));
    }
    // The exclusive or of a and b first, then the carry, then the sum.
    void full_adder(Lit a, Lit b, Lit cin, Lit& sum, Lit& carry) {
      const Lit t = xor_(a, b);
      const Lit both = m->aig_and(a, b);
      const Lit through = m->aig_and(t, cin);
      const Lit c = not_(m->aig_and(not_(both), not_(through)));
      const Lit neither = m->aig_and(not_(t), not_(cin));
      sum = m->aig_and(not_(through), not_(neither));
      carry = c;
    }
    Lit eq(const std::vector<Lit>& x, const std::vector<Lit>& y) {
      Lit acc = t();
      for (std::size_t i = 0; i < x.size(); ++i)
        acc = m->aig_and(acc, not_(xor_(x[i], y[i])));
      return acc;
    }
    Lit fresh() { return m->aig_var(int((*counter)++)); }
  };
  Circuits<AigGates> circuits() { return {AigGates{&aig_, &counter_}}; }

  void dispatch(const Term_* t);
  void record(const Term_* t, AigBits bits);
  const AigBits& arg_bits(const Term_* t, unsigned i) const;
  [[noreturn]] void fail(const Term_* t);
  AigBits fresh(std::size_t n);
  bool generic_variable(const Term_* t);
  void word_constant(const Term_* t);
  Lit equal(const AigBits& x, const AigBits& y);
  // The clause-level literal of q, converted as configured.
  BvLit convert(Lit q, ClauseSink* sink, unsigned long proxy_node, BvLit proxy_lit);
  void set_literal(Lit node, BvLit l);
  void emit(ClauseSink* s, std::initializer_list<BvLit> lits);
  void binary(const Term_* t, Lit (AigGates::*gate)(Lit, Lit));
  void divide(const Term_* t, bool is_signed, bool remainder);
  // Records t's argument widened by zeros or by its sign bit.
  void extend(const Term_* t, bool sign);

  void word_not(const Term_* t);
  void word_and(const Term_* t);
  void word_or(const Term_* t);
  void word_xor(const Term_* t);
  void word_lsr(const Term_* t);
  void word_asr(const Term_* t);
  void word_lsl(const Term_* t);
  void word_rol(const Term_* t);
  void word_ror(const Term_* t);
  void word_sel(const Term_* t);
  void word_concat(const Term_* t);
  void word_zext(const Term_* t);
  void word_sext(const Term_* t);
  // Records t from its normal form when t is a sum built so; whether it
  // was.
  bool word_sum(const Term_* t);
  void word_neg(const Term_* t);
  void word_add(const Term_* t);
  void word_sub(const Term_* t);
  void word_mul(const Term_* t);
  void word_sdiv(const Term_* t);
  void word_srem(const Term_* t);
  void word_udiv(const Term_* t);
  void word_urem(const Term_* t);
  void word_ult(const Term_* t);
  void word_ule(const Term_* t);
  void word_slt(const Term_* t);
  void word_sle(const Term_* t);
  void word_equal(const Term_* t);
  void word_ite(const Term_* t);
  void bool_not(const Term_* t);
  void bool_and(const Term_* t);
  void bool_or(const Term_* t);
  void bool_iff(const Term_* t);
  void bool_true(const Term_* t);
  void bool_false(const Term_* t);

public:
  // Floating-point leaves and conversions, laid out as in the CNF
  // bit-blaster. A floating-point leaf always gets graph inputs; with a
  // hub they convert to the hub's literals.
  void fp_variable(const Term_* t);
  void fp_rounding_variable(const Term_* t);
  // The constant bits of a rounding mode; two null handles above 3.
  AigBits fp_rounding(unsigned mode) const;
  void fp_as_ieeebv(const Term_* t);
  AigBits fp_to_bv(const Term_* t, unsigned long w);
  void fp_to_sbv(const Term_* t);
  void fp_to_ubv(const Term_* t);

private:
  AigManager aig_;
  const Configuration::Theory::Bv* config_;
  bool mapped_;
  std::uint32_t counter_ = 2;
  TermManager* tm_;
  std::unordered_map<const Term_*, AigBits> bits_;
  AigLitMap lits_;
  std::vector<const Term_*> trail_;
  std::vector<std::vector<unsigned long>> frames_;
  std::vector<Handler> hooks_;
};

} // namespace bv
} // namespace qrx
