// Random formulas over 4-bit vectors and Booleans, with the operators the
// free coder replaces: shared by the free coder's and the model store's
// differential tests against z3.
#pragma once

#include "qrx/preprocessing/random_formulas.h"

#include <string>
#include <vector>

namespace qrx_test {

// Builds random formulas by mutual recursion: an atom compares two terms, and a term may choose
// between two others by means of an atom. The depth drops on the way from a term to its operands
// but not from an atom to its terms, so the recursion ends in numerals and named constants. The
// twelve constants are made once and shared by successive formulas, and the generator's state
// carries on from call to call.
class BvFormulaMaker : qrx_test::RandomTerms {
public:
  BvFormulaMaker(qrx::TermManager& tm, unsigned seed) : RandomTerms(tm, seed) {
    for (int k = 0; k < 8; ++k)
      bvs_.push_back(
          tm.make_constant(tm.make_symbol("v" + std::to_string(k), tm.get_bv_type(kWidth))));
    for (int k = 0; k < 4; ++k)
      bools_.push_back(
          tm.make_constant(tm.make_symbol("p" + std::to_string(k), tm.get_bool_type())));
  }

  const qrx::Term_* formula() {
    const qrx::Term_* f = atom(2);
    // pick(3) gives 0 to 2 further conjuncts, so a formula has one to three atoms at its top
    // level.
    for (int k = pick(3); k > 0; --k)
      f = tm_.make_and(f, atom(2));
    return f;
  }

private:
  static constexpr unsigned long kWidth = 4;
  const qrx::Term_* numeral() {
    // The ends of the unsigned range (0, 15) and of the signed one (7 is 0111, 8 is 1000 or -8),
    // where comparisons may become constant.
    static const int extremes[] = {0, 15, 7, 8};
    return tm_.make_bv_number(pick(2) == 0 ? extremes[pick(4)] : pick(16), kWidth);
  }
  const qrx::Term_* term(int depth) {
    if (depth <= 0 || pick(4) == 0) return pick(4) == 0 ? numeral() : bvs_[pick(8)];
    const qrx::Term_* a = term(depth - 1);
    // One time in five both operands are the same term, a case that independent draws would seldom
    // give.
    const qrx::Term_* b = pick(5) == 0 ? a : term(depth - 1);
    switch (pick(11)) {
    case 0:
      return tm_.make_bv_add(a, b);
    case 1:
      return tm_.make_bv_mul(a, pick(2) == 0 ? numeral() : b);
    case 2:
      return tm_.make_bv_and(a, b);
    case 3:
      return tm_.make_bv_xor(a, b);
    case 4:
      return tm_.make_bv_neg(a);
    case 5:
      return tm_.make_bv_not(a);
    case 6:
      return tm_.make_bv_sub(a, b);
    case 7:
      return tm_.make_bv_udiv(a, b);
    case 8:
      return tm_.make_bv_lshl(a, b);
    case 9:
      // Two high bits of a and two low bits of b make four again, so the result still has width
      // kWidth.
      return tm_.make_bv_concat(tm_.make_bv_extract(3, 2, a), tm_.make_bv_extract(1, 0, b));
    default:
      return tm_.make_term_ite(atom(depth - 1), a, b);
    }
  }
  const qrx::Term_* atom(int depth) {
    const qrx::Term_* a = term(depth);
    const qrx::Term_* b = pick(3) == 0 ? numeral() : pick(6) == 0 ? a : term(depth);
    // The numeral or repeated term is drawn for b alone; the swap lets it stand on the left as
    // well.
    if (pick(2) == 0) std::swap(a, b);
    switch (pick(9)) {
    case 0:
      return tm_.make_bv_ult(a, b);
    case 1:
      return tm_.make_bv_ule(a, b);
    case 2:
      return tm_.make_bv_slt(a, b);
    case 3:
      return tm_.make_bv_sle(a, b);
    case 4:
      return tm_.make_equal(a, b);
    case 5:
      return tm_.make_not(tm_.make_equal(a, b));
    case 6:
      return pick(2) == 0 ? bools_[pick(4)] : tm_.make_not(bools_[pick(4)]);
    case 7:
      // At depth 0 a plain Boolean ends the recursion.
      return depth > 0 ? tm_.make_or(atom(depth - 1), atom(depth - 1)) : bools_[pick(4)];
    default:
      return tm_.make_and(bools_[pick(4)], depth > 0 ? atom(depth - 1) : bools_[pick(4)]);
    }
  }

  std::vector<const qrx::Term_*> bvs_, bools_;
};

} // namespace qrx_test
