// The differential check of the bit-vector simplifications: random small
// bit-vector terms are made twice, plain and through the standard
// simplifier, and both are evaluated on every assignment of their two
// variables (widths 1 to 4, so the check is exhaustive). A functor or a rule
// that changed the meaning of a term shows up as an assignment on which the
// two disagree. The evaluator below is independent of the solver: machine
// words, with division by zero as hardware dividers do it.
#include "qrx/simplification/StdTermSimplifier.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

using qrx::SymbolTag;
using qrx::Term_;
using qrx::TermManager;
using Word = std::uint64_t;

// The w low bits set: 3 gives 7 and 0 gives 0. Shifting a 64-bit word by 64 is undefined in C++,
// so widths from 64 up take the first branch.
Word mask(unsigned long w) {
  return w >= 64 ? ~Word(0) : (Word(1) << w) - 1;
}

// A term compiled to a list of steps in post-order; each step reads the
// values of earlier steps.
class Evaluator {
public:
  // The variables are later recognised by address, so x and y must be the very terms that the
  // compiled term was built from.
  Evaluator(const TermManager& tm, const Term_* x, const Term_* y) : tm_(tm), x_(x), y_(y) {}

  // Fails (returns false) on an operator the evaluator does not know.
  bool compile(const Term_* t) {
    // Dropping the earlier steps lets one evaluator be compiled again for another term. After a
    // failed compile the steps are incomplete, so eval may follow only a call that returned true.
    steps_.clear();
    index_.clear();
    // An explicit stack replaces recursion. A term is first popped unexpanded, pushed back with
    // the flag set and covered by its children; when it comes up again, the children already have
    // their steps.
    std::vector<std::pair<const Term_*, bool>> stack = {{t, false}};
    while (!stack.empty()) {
      auto [s, expanded] = stack.back();
      stack.pop_back();
      // A subterm shared by several parents can wait on the stack more than once. Its first
      // completion files it and later copies are dropped here, so each distinct term gets one
      // step.
      if (index_.count(s)) continue;
      if (!expanded) {
        stack.push_back({s, true});
        // Pushing the children last to first makes the first child the next one popped, so
        // operands are compiled from left to right.
        for (std::size_t i = s->get_arity(); i-- > 0;)
          stack.push_back({s->get_child(i), false});
        continue;
      }
      Step st;
      if (!describe(s, st)) return false;
      // The size before the push is the position the new step is about to take; swapping these two
      // lines would make parents read the wrong value.
      index_[s] = steps_.size();
      steps_.push_back(st);
    }
    return true;
  }

  // Runs the steps in order, overwriting every slot before a later step reads it as an operand.
  // The compiled term itself finishes last in post-order, so its value is at the back. The inputs
  // are not masked here and must already fit the variables' width.
  Word eval(Word xv, Word yv) {
    values_.resize(steps_.size());
    for (std::size_t i = 0; i < steps_.size(); ++i)
      values_[i] = run(steps_[i], xv, yv);
    return values_.back();
  }

private:
  enum Op {
    CONST,
    VAR_X,
    VAR_Y,
    NOT,
    AND,
    OR,
    IFF,
    ITE,
    EQ,
    ULT,
    ULE,
    SLT,
    SLE,
    BNOT,
    NEG,
    ADD,
    SUB,
    MUL,
    UDIV,
    SDIV,
    UREM,
    SREM,
    SHL,
    LSHR,
    ASHR,
    BAND,
    BOR,
    BXOR,
    ROL,
    ROR,
    EXTRACT,
    CONCAT,
    ZEXT,
    SEXT,
    COMP
  };
  // The fields a, b and c are positions of earlier steps. Leaves keep them at 0 and ignore them,
  // and op stays CONST unless describe sets it.
  struct Step {
    Op op = CONST;
    unsigned long w = 0;  // width of the operands (of the result for extensions)
    unsigned long k = 0;  // parameter: amount, low bit, width of the low part
    unsigned long k2 = 0; // second parameter: high bit
    Word value = 0;
    std::size_t a = 0, b = 0, c = 0;
  };

  unsigned long width(const Term_* t) const {
    unsigned long w = 0;
    tm_.is_bv_type(TermManager::type_of(t), &w);
    return w;
  }

  bool describe(const Term_* s, Step& st) {
    const qrx::Symbol* sym = s->get_symbol();
    qrx::QNumber v;
    // Only st.value needs setting, as CONST is the default operator. Numerals fit a word easily:
    // the widest plain term comes from three nested extracts that add two bits each to width 4,
    // which makes 10 bits.
    if (tm_.is_number(sym, &v)) {
      st.value = static_cast<Word>(v.small_num());
      return true;
    }
    // Booleans are held as the words 0 and 1, so they share the value array with the bit-vectors.
    if (s == tm_.get_true_term() || s == tm_.get_false_term()) {
      st.value = s == tm_.get_true_term();
      return true;
    }
    if (s == x_ || s == y_) {
      st.op = s == x_ ? VAR_X : VAR_Y;
      return true;
    }
    const std::size_t n = s->get_arity();
    // Post-order guarantees that the children are filed by now; at() would throw if one were not.
    if (n > 0) st.a = index_.at(s->get_child(0));
    if (n > 1) st.b = index_.at(s->get_child(1));
    if (n > 2) st.c = index_.at(s->get_child(2));
    // The operand width is recorded, not the result width, because a signed comparison yields a
    // Boolean and yet has to find the sign bit of its operands.
    st.w = n > 0 ? width(s->get_child(0)) : 0;
    static const std::unordered_map<int, Op> ops = {{SymbolTag::NOT, NOT},
                                                    {SymbolTag::AND, AND},
                                                    {SymbolTag::OR, OR},
                                                    {SymbolTag::IFF, IFF},
                                                    {SymbolTag::ITE, ITE},
                                                    {SymbolTag::EQ, EQ},
                                                    {SymbolTag::BV_ULT, ULT},
                                                    {SymbolTag::BV_ULE, ULE},
                                                    {SymbolTag::BV_SLT, SLT},
                                                    {SymbolTag::BV_SLE, SLE},
                                                    {SymbolTag::BV_NOT, BNOT},
                                                    {SymbolTag::BV_NEG, NEG},
                                                    {SymbolTag::BV_ADD, ADD},
                                                    {SymbolTag::BV_SUB, SUB},
                                                    {SymbolTag::BV_MUL, MUL},
                                                    {SymbolTag::BV_UDIV, UDIV},
                                                    {SymbolTag::BV_SDIV, SDIV},
                                                    {SymbolTag::BV_UREM, UREM},
                                                    {SymbolTag::BV_SREM, SREM},
                                                    {SymbolTag::BV_LSHL, SHL},
                                                    {SymbolTag::BV_LSHR, LSHR},
                                                    {SymbolTag::BV_ASHR, ASHR},
                                                    {SymbolTag::BV_AND, BAND},
                                                    {SymbolTag::BV_OR, BOR},
                                                    {SymbolTag::BV_XOR, BXOR},
                                                    {SymbolTag::BV_ROL, ROL},
                                                    {SymbolTag::BV_ROR, ROR},
                                                    {SymbolTag::BV_EXTRACT, EXTRACT},
                                                    {SymbolTag::BV_CONCAT, CONCAT},
                                                    {SymbolTag::BV_ZEXT, ZEXT},
                                                    {SymbolTag::BV_SEXT, SEXT},
                                                    {SymbolTag::BV_COMP, COMP}};
    // An operator without an entry makes compile fail, and the test then stops with that term
    // printed instead of passing over it.
    auto it = ops.find(tm_.get_tag(sym));
    if (it == ops.end()) return false;
    st.op = it->second;
    switch (st.op) {
    case ROL:
      tm_.is_bv_rotate_left(sym, &st.k);
      break;
    case ROR:
      tm_.is_bv_rotate_right(sym, &st.k);
      break;
    // Parameters are part of the symbol, not children. The high bit comes out first and goes to
    // k2, the low bit to k.
    case EXTRACT:
      tm_.is_bv_extract(sym, &st.k2, &st.k);
      break;
    // The second operand forms the low part, so its width is the distance by which the first one
    // is shifted up.
    case CONCAT:
      st.k = width(s->get_child(1));
      break;
    case ZEXT:
    // Extensions replace the operand width set above: run needs the result width for its mask, and
    // the old width in k to find the sign bit.
    case SEXT:
      st.w = width(s);
      st.k = width(s->get_child(0));
      break;
    default:
      break;
    }
    return true;
  }

  // Needs w from 1 to 64; a width of 0 would wrap the shift amount.
  static Word sign(Word v, unsigned long w) { return (v >> (w - 1)) & 1; }
  // Division by zero gives all ones, so 7 / 0 in 4 bits is 15, and the remainder by zero is the
  // dividend. The signed cases build on both helpers.
  static Word udiv(Word a, Word b, unsigned long w) { return b == 0 ? mask(w) : a / b; }
  static Word urem(Word a, Word b) { return b == 0 ? a : a % b; }

  Word run(const Step& st, Word xv, Word yv) const {
    // For a leaf these read slot 0, which exists because eval has sized the array to at least one
    // step; the leaf's case does not use them.
    const Word a = values_[st.a], b = values_[st.b];
    const unsigned long w = st.w;
    const Word m = mask(w);
    switch (st.op) {
    case CONST:
      return st.value;
    case VAR_X:
      return xv;
    case VAR_Y:
      return yv;
    case NOT:
      return !a;
    case AND:
      return a && b;
    case OR:
      return a || b;
    case IFF:
    case EQ:
      return a == b;
    case ITE:
      return a ? b : values_[st.c];
    case ULT:
      return a < b;
    case ULE:
      return a <= b;
    case SLT:
    case SLE: {
      // With the sign bit set, subtracting m + 1 = 2^w gives the signed value: in 4 bits, 9
      // becomes 9 - 15 - 1 = -7.
      const std::int64_t sa = sign(a, w) ? std::int64_t(a) - std::int64_t(m) - 1 : std::int64_t(a);
      const std::int64_t sb = sign(b, w) ? std::int64_t(b) - std::int64_t(m) - 1 : std::int64_t(b);
      return st.op == SLT ? sa < sb : sa <= sb;
    }
    case COMP:
      return a == b;
    case BNOT:
      // Complementing also sets the bits above the width. Every result must leave here without
      // such bits, since comparisons, right shifts and concatenation take their operands as they
      // are.
      return ~a & m;
    case NEG:
      // Unsigned words wrap modulo 2^64, and masking the wrapped result gives the right value
      // modulo 2^w. The same holds for addition, subtraction and multiplication below.
      return (0 - a) & m;
    case ADD:
      return (a + b) & m;
    case SUB:
      return (a - b) & m;
    case MUL:
      return (a * b) & m;
    case UDIV:
      return udiv(a, b, w);
    case UREM:
      return urem(a, b);
    case SDIV:
    case SREM: {
      const bool na = sign(a, w), nb = sign(b, w);
      // Signed division works on magnitudes. In 4 bits, 9 is -7, so 9 by 2 divides 7 by 2: the
      // quotient 3 is negated to 13 and the remainder 1 to 15. The smallest value, 8, is its own
      // negation and counts as magnitude 8.
      const Word ua = na ? (0 - a) & m : a, ub = nb ? (0 - b) & m : b;
      if (st.op == SDIV) {
        const Word q = udiv(ua, ub, w);
        // A zero divisor counts as non-negative, so a negative dividend turns the all-ones
        // quotient into 1, while a non-negative one keeps all ones.
        return na != nb ? (0 - q) & m : q;
      }
      const Word r = urem(ua, ub);
      // The remainder takes the sign of the dividend; the divisor's sign plays no part.
      return na ? (0 - r) & m : r;
    }
    case SHL:
      // The amount is an operand value and can reach the width or beyond, where the result is 0.
      // Testing first also keeps the C++ shift within its defined range.
      return b >= w ? 0 : (a << b) & m;
    case LSHR:
      return b >= w ? 0 : a >> b;
    case ASHR: {
      const Word r = b >= w ? 0 : a >> b;
      // Capping the amount at w makes the sign fill cover the whole width for large shifts. For 8
      // shifted by 2 in 4 bits, r is 2, the fill is 15 & ~3 = 12, and the result is 14.
      const Word k = b >= w ? w : b;
      return sign(a, w) ? (r | (m & ~(m >> k))) : r;
    }
    case BAND:
      return a & b;
    case BOR:
      return a | b;
    case BXOR:
      return a ^ b;
    case ROL:
    case ROR: {
      // Amounts of the width or more wrap around. A right rotation becomes a left one by w - k,
      // and the second remainder turns w back into 0: rotating 11 right by 1 in 4 bits is rotating
      // it left by 3, giving 13.
      unsigned long k = st.k % w;
      if (st.op == ROR) k = (w - k) % w;
      return k == 0 ? a : ((a << k) | (a >> (w - k))) & m;
    }
    case EXTRACT:
      return (a >> st.k) & mask(st.k2 - st.k + 1);
    case CONCAT:
      return (a << st.k) | b;
    case ZEXT:
      return a;
    case SEXT:
      // The fill covers the bits from the old width up to the new one: 8 extended from 4 to 8 bits
      // is 8 | 240 = 248.
      return sign(a, st.k) ? (a | (m & ~mask(st.k))) : a;
    }
    return 0;
  }

  const TermManager& tm_;
  const Term_* x_;
  const Term_* y_;
  std::vector<Step> steps_;
  std::unordered_map<const Term_*, std::size_t> index_;
  std::vector<Word> values_;
};

// Makes random terms over two variables of width W; the same seed gives the
// same term whether the manager simplifies or not.
class TermMaker {
public:
  TermMaker(TermManager& tm, const Term_* x, const Term_* y, unsigned long W, std::uint64_t seed)
      : tm_(tm), x_(x), y_(y), W_(W), rng_(seed) {}

  // The two runs with one seed stay in step only while every choice depends on the random draws
  // and the requested widths. A choice that looked at a term already made would let the simplified
  // run drift away from the plain one.
  const Term_* root() {
    if (pick(2) == 0) return bv(W_, 3);
    return pred(2);
  }

private:
  unsigned long pick(unsigned long n) {
    // The bounds are inclusive and n must be at least 1, since n - 1 would wrap for 0.
    return std::uniform_int_distribution<unsigned long>(0, n - 1)(rng_);
  }

  const Term_* numeral(unsigned long w) {
    const Word m = mask(w);
    static const Word special[] = {0, 1, ~Word(0), 2};
    // Half of the numerals come from the special values, where rules tend to apply. The mask fits
    // them to the width, so in width 1 the all-ones word becomes 1 and the 2 becomes 0.
    const Word v = pick(2) ? special[pick(4)] & m : pick(m + 1);
    return tm_.make_bv_number(qrx::QNumber(static_cast<long>(v)), w);
  }

  // A leaf of width w: a variable, a piece or an extension of one, or a numeral.
  const Term_* leaf(unsigned long w) {
    if (pick(3) == 0) return numeral(w);
    const Term_* v = pick(2) ? x_ : y_;
    if (w == W_) return v;
    if (w < W_) {
      // The low bit stops at W_ - w so that the piece stays inside the variable: for 2 bits of 4,
      // lo is at most 2 and the high bit at most 3.
      const unsigned long lo = pick(W_ - w + 1);
      return tm_.make_bv_extract(lo + w - 1, lo, v);
    }
    return pick(2) ? tm_.make_bv_zero_extend(w - W_, v) : tm_.make_bv_sign_extend(w - W_, v);
  }

  const Term_* pred(int depth) {
    // At depth 0 the values 6 and 7 fall through to the comparisons as k % 5, so the recursion
    // ends there.
    const unsigned long k = pick(8);
    if (k == 6 && depth > 0) return tm_.make_not(pred(depth - 1));
    if (k == 7 && depth > 0) {
      const Term_* a = pred(depth - 1);
      return pick(2) ? tm_.make_and(a, pred(depth - 1)) : tm_.make_or(a, pred(depth - 1));
    }
    // One comparison in three takes a width from 1 to W_ + 1, which brings in pieces and
    // extensions of the variables.
    const unsigned long w = pick(3) == 0 ? 1 + pick(W_ + 1) : W_;
    const Term_* a = bv(w, 2);
    const Term_* b = bv(w, 2);
    switch (k % 5) {
    case 0:
      return tm_.make_bv_ult(a, b);
    case 1:
      return tm_.make_bv_ule(a, b);
    case 2:
      return tm_.make_bv_slt(a, b);
    case 3:
      return tm_.make_bv_sle(a, b);
    default:
      return tm_.make_equal(a, b);
    }
  }

  const Term_* bv(unsigned long w, int depth) {
    if (depth == 0 || pick(4) == 0) return leaf(w);
    using TM = TermManager;
    static const std::vector<const Term_* (TM::*)(const Term_*, const Term_*)> binary = {
        &TM::make_bv_add,  &TM::make_bv_sub,  &TM::make_bv_mul,  &TM::make_bv_udiv,
        &TM::make_bv_sdiv, &TM::make_bv_urem, &TM::make_bv_srem, &TM::make_bv_lshl,
        &TM::make_bv_lshr, &TM::make_bv_ashr, &TM::make_bv_and,  &TM::make_bv_or,
        &TM::make_bv_xor};
    const unsigned long k = pick(binary.size() + 8);
    if (k < binary.size()) {
      // The first operand gets its own statement because C++ leaves the order of argument
      // evaluation open, and that order decides which operand receives which draws.
      const Term_* a = bv(w, depth - 1);
      return (tm_.*binary[k])(a, bv(w, depth - 1));
    }
    switch (k - binary.size()) {
    case 0:
      return tm_.make_bv_neg(bv(w, depth - 1));
    case 1:
      return tm_.make_bv_not(bv(w, depth - 1));
    case 2: {
      // Amounts run from 0 to twice the width, so rotations by nothing, by a full turn and by more
      // than one turn all occur.
      const unsigned long amount = pick(2 * w + 1);
      return tm_.make_term(tm_.make_bv_rotate_left_symbol(amount, w), {bv(w, depth - 1)});
    }
    case 3: {
      const unsigned long amount = pick(2 * w + 1);
      return tm_.make_term(tm_.make_bv_rotate_right_symbol(amount, w), {bv(w, depth - 1)});
    }
    case 4: {
      // The operand is up to two bits wider and lo uses just that slack: for w = 3 and wider = 5,
      // lo = 2 gives the high bit 4, the operand's last.
      const unsigned long wider = w + pick(3);
      const unsigned long lo = pick(wider - w + 1);
      return tm_.make_bv_extract(lo + w - 1, lo, bv(wider, depth - 1));
    }
    case 5:
      // A single bit cannot be split into two non-empty parts, so width 1 falls back to a leaf.
      if (w >= 2) {
        const unsigned long hi = 1 + pick(w - 1);
        const Term_* a = bv(hi, depth - 1);
        return tm_.make_bv_concat(a, bv(w - hi, depth - 1));
      }
      return leaf(w);
    default: {
      // At most w - 1 bits are added, which leaves the operand at least one. Zero added bits are
      // possible too.
      const unsigned long added = pick(w);
      const Term_* a = bv(w - added, depth - 1);
      return k % 2 ? tm_.make_bv_zero_extend(added, a) : tm_.make_bv_sign_extend(added, a);
    }
    }
  }

  TermManager& tm_;
  const Term_* x_;
  const Term_* y_;
  unsigned long W_;
  std::mt19937_64 rng_;
};

TEST(BvDifferentialTest, SimplifiedTermsAgreeWithPlainOnesOnEveryAssignment) {
  constexpr int kTerms = 100000;
  constexpr int kBatch = 2000; // terms per manager, to bound memory
  int checked = 0, changed = 0;
  for (int start = 0; start < kTerms; start += kBatch) {
    TermManager tm;
    qrx::StdTermSimplifier simpl(tm);
    tm.set_simplifier(&simpl);
    std::vector<const Term_*> xs, ys; // the variables of each width 1..4
    for (unsigned long w = 1; w <= 4; ++w) {
      xs.push_back(tm.make_constant(tm.make_symbol("x" + std::to_string(w), tm.get_bv_type(w))));
      ys.push_back(tm.make_constant(tm.make_symbol("y" + std::to_string(w), tm.get_bv_type(w))));
    }
    for (int i = start; i < start + kBatch; ++i) {
      // The widths take turns with the seed, so each gets a quarter of the terms.
      const unsigned long W = 1 + i % 4;
      const Term_* x = xs[W - 1];
      const Term_* y = ys[W - 1];
      // The switch has to be turned off in every round, because the previous one left it on. Both
      // makers start from the same seed and the same two variables.
      tm.set_simplification(false);
      const Term_* plain = TermMaker(tm, x, y, W, i).root();
      tm.set_simplification(true);
      const Term_* simplified = TermMaker(tm, x, y, W, i).root();
      Evaluator ep(tm, x, y), es(tm, x, y);
      ASSERT_TRUE(ep.compile(plain)) << plain->to_str();
      ASSERT_TRUE(es.compile(simplified)) << simplified->to_str();
      // This compares addresses, so it counts the rounds in which simplification ended in a
      // different term object.
      changed += plain != simplified;
      // Both bounds are inclusive: width 4 gives 16 * 16 = 256 assignments, width 1 gives 4.
      for (Word xv = 0; xv <= mask(W); ++xv)
        for (Word yv = 0; yv <= mask(W); ++yv)
          ASSERT_EQ(ep.eval(xv, yv), es.eval(xv, yv))
              << "x=" << xv << " y=" << yv << "\n  plain:      " << plain->to_str()
              << "\n  simplified: " << simplified->to_str();
      ++checked;
    }
  }
  EXPECT_EQ(checked, kTerms);
  // Without this the test could pass emptily: with a simplifier that did nothing, the two sides
  // would agree trivially.
  EXPECT_GT(changed, kTerms / 2); // the simplifier did work on most of them
}

} // namespace
