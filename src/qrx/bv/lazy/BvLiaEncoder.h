// The bit-vector to LA(Z) encoder: every bit-vector term of width w reads
// as the integer of its unsigned value (0 to 2^w - 1), the Boolean
// connectives stay, predicates become linear constraints, linear operators
// linear terms with an explicit wrap-around variable, and the other
// operators either fresh variables or the encodings of multiplication,
// division, remainder, shifts, bitwise operators and extensions. Facts the
// integer reading needs (ranges, slice definitions, wrap-around bounds) go
// to the main constraint list; the bit-level definitions of operators
// without a constant operand go to the refinement list, handed out apart.
// make_bv translates an LA(Z) formula (an interpolant) back.
//
//   qrx::bv::lazy::BvLiaEncoder enc(&bv_tm, &lia_tm);
//   auto [encoding, refinement] = enc(formula);
//   const qrx::Term_* back = enc.make_bv(lia_interpolant);   // null: none
//
// Fresh symbols: ".bv" (slice variables, standing for a term or a slice
// of it), ".sigma" (wrap-around counts and auxiliary integers), ".B"
// (Booleans), made unique by the arithmetic manager.
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/terms/TermBank.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace qrx {
class TermManager;

namespace bv::lazy {

class BvLiaEncoder {
public:
  using TermMap = hsh::HashMap<const Term_*, const Term_*>;

  // One run of equal bits of a numeral.
  struct BvChunk {
    std::uint64_t lsb;
    std::uint64_t size;
    bool value;
  };

  BvLiaEncoder(TermManager* bv_tm, TermManager* lia_tm);
  BvLiaEncoder(const BvLiaEncoder&) = delete;
  BvLiaEncoder& operator=(const BvLiaEncoder&) = delete;

  // (encoding with the main constraints, refinement constraints); both
  // lists are empty again afterwards, the caches stay.
  std::pair<const Term_*, const Term_*> operator()(const Term_* t);
  // Forgets every encoding but those of variables and numerals.
  void clear_nonconst_cache();
  const Term_* make_bv(const Term_* lia);

  // ---- services of the operator encodings ------------------------------------
  const Term_* get(const Term_* t) const { return cache_.find(t)->second; }
  unsigned long get_width(const Term_* t) const;
  // The integer of t[hi:lo].
  const Term_* lia_variable(const Term_* t, unsigned long hi, unsigned long lo);
  const Term_* get_fresh_var(bool sigma);
  const Term_* get_fresh_bool_var();
  const Term_* get_fresh_range_var(const QNumber& bound);
  void push_constr(const Term_* c) { current_->push_back(c); }
  void push_sigma_constr(const Term_* v, const QNumber& bound);
  void bitblast(const Term_* t);
  // (1 = b_i), after bitblast(t).
  const Term_* get_bit(const Term_* t, unsigned long i);
  const Term_* get_sign_bit(const Term_* t);
  bool get_bv_number_chunks(const Term_* t, std::vector<BvChunk>& out) const;
  // b <-> ite(c, x, y) as four clauses.
  void add_ite_constr(const Term_* b, const Term_* c, const Term_* x, const Term_* y);
  const Term_* extend(const Term_* t, unsigned long w);

  // ---- the encodings ---------------------------------------------------------------
  void encode_constant(const Term_* t);
  void encode_bv_number(const Term_* t);
  void encode_bv_concat(const Term_* t);
  void encode_bv_extract(const Term_* t);
  void encode_equal(const Term_* t);
  void encode_bv_leq(const Term_* t, bool strict, bool is_unsigned);
  const Term_* encode_bv_plus(const Term_* t);
  void encode_bv_neg(const Term_* t);
  void encode_bv_times(const Term_* t);
  void encode_bv_div(const Term_* t);
  void encode_bv_rem(const Term_* t);
  const Term_* do_encode_bv_times(const Term_* x, const Term_* y, unsigned long n);
  void do_encode_bv_udiv_rem(const Term_* x, const Term_* y, unsigned long n, const Term_** q,
                             const Term_** r);
  const Term_* do_get_bv_neg(const Term_* v, unsigned long n);
  void encode_bv_shift(const Term_* t);
  void encode_bv_and(const Term_* t);
  void encode_bv_or(const Term_* t);
  void encode_bv_xor(const Term_* t);
  void encode_bv_not(const Term_* t);
  void encode_bv_zext(const Term_* t);
  void encode_bv_sext(const Term_* t);

  // The walk's callbacks: pre answers whether to descend.
  bool pre_visit(const Term_* t);
  void post_visit(const Term_* t);
  // Encodes t and what it needs into the caches (no lists are taken).
  void walk(const Term_* t);

  const TermMap& cache() const { return cache_; }
  TermMap& cache() { return cache_; }
  TermMap& reverse_map() { return reverse_; }
  const std::vector<const Term_*>& main_constraints() const { return main_; }
  const std::vector<const Term_*>& refinement_constraints() const { return refinement_; }

private:
  // Makes the refinement list current until the guard ends.
  struct Refining {
    explicit Refining(BvLiaEncoder& e) : enc(e), saved(e.current_) { e.current_ = &e.refinement_; }
    ~Refining() { enc.current_ = saved; }
    BvLiaEncoder& enc;
    std::vector<const Term_*>* saved;
  };
  void set(const Term_* t, const Term_* e) { cache_[t] = e; }
  const Term_* num(const QNumber& q);
  const Term_* num(long v);
  const Term_* range(const Term_* v, const QNumber& bound);
  static QNumber pow2(unsigned long k);
  // (not cond or yes) and (cond or no), as two entries.
  void either(const Term_* cond, const Term_* yes, const Term_* no);
  // The signed quotient (or remainder) t by a non-constant divisor, its
  // slice variable v, sx the dividend's sign atom.
  void encode_signed_by_term(const Term_* t, const Term_* v, const Term_* sx, bool quotient);
  // op: 0 and, 1 or, 2 exclusive or.
  void bitwise(const Term_* t, int op);
  bool is_bv_numeral(const Term_* t, QNumber* value) const;

  TermManager* bv_;
  TermManager* lia_;
  TermMap cache_;
  TermMap reverse_;
  std::vector<const Term_*> main_;
  std::vector<const Term_*> refinement_;
  std::vector<const Term_*>* current_;
  hsh::HashSet<const Term_*> bitblasted_;
};

// The LA(Z) encoding of t in tm itself; map keeps the encodings of
// variables between calls (and receives the whole cache), list receives
// the main constraints followed by the refinement ones.
const Term_* get_lia_encoding(TermManager* tm, const Term_* t, BvLiaEncoder::TermMap& map,
                              std::vector<const Term_*>& list);

} // namespace bv::lazy
} // namespace qrx
