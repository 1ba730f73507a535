// The expression manager's constructors of fixed-width word expressions:
// shifts and rotations, bit selection, extension, resizing, concatenation,
// the casts between words and booleans or between signed and unsigned
// words, the uwconst/swconst constants and the size of a word. Constant
// operands are folded with the word-number manager; amounts and bounds given
// as expressions are resolved to numbers through the flattener first.
#include "tessel/core/compile/ExprMgrPrivate.h"

#include "tessel/core/node/IntegerConstant.h"

#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"

#include <climits>
#include <cstdint>
#include <vector>

using namespace expr_mgr;

namespace {

// Valid only for a word constant, whose WordNumber carries the width itself. The callers here test
// is_word_constant before they ask.
int word_width(node_ptr e) {
  return WordNumber_get_width(word_value(e));
}

// The amount of a shift or rotation as a 64-bit integer, when it is a
// NUMBER or a word constant.
bool amount_of(node_ptr k, std::int64_t& amount) {
  // Returns false, with the amount untouched, when k is neither a NUMBER nor a word constant; the
  // caller then builds a symbolic node.
  if (is_number(k)) {
    amount = number_value(k);
    return true;
  }
  if (is_unsigned_word_constant(k)) {
    // A 64-bit word with its top bit set would turn negative if it were cast straight to int64_t,
    // and would then pass for a negative amount. Clamped to 2147483648 it stays positive and
    // larger than a width held in an int.
    const std::uint64_t v = WordNumber_get_unsigned_value(word_value(k));
    // An amount beyond any int is beyond every width: keep it out of range.
    amount = v > static_cast<std::uint64_t>(INT_MAX) ? std::int64_t{INT_MAX} + 1
                                                     : static_cast<std::int64_t>(v);
    return true;
  }
  if (is_signed_word_constant(k)) {
    // A negative amount is passed on as it is; shift_or_rotate decides what to do with it.
    amount = WordNumber_get_signed_value(word_value(k));
    return true;
  }
  return false;
}

// The enumerators index the types table in shift_or_rotate, so the order of the two must stay the
// same.
enum class ShiftOp { Left, Right, LeftRotate, RightRotate };

// Common body of the four public shift and rotate functions. It folds only when both the word and
// the amount are constants; otherwise it builds a node of the matching type over the operands as
// given.
node_ptr shift_or_rotate(ExprMgr_ptr self, ShiftOp op, node_ptr w, node_ptr k) {
  static const int types[] = {LSHIFT, RSHIFT, LROTATE, RROTATE};
  const int type = types[static_cast<int>(op)];
  std::int64_t amount = 0;
  if (!is_word_constant(w) || !amount_of(k, amount)) return make(self, type, w, k);
  // Shifting or rotating by zero changes nothing, so the operand node itself is the result and no
  // new word is made.
  if (amount == 0) return w;
  // A constant negative amount is not folded and not reported here: the expression stays symbolic.
  if (amount < 0) return make(self, type, w, k);
  // The width itself is still accepted: for an 8-bit word, amounts 1 to 8 reach the word-number
  // manager and 9 is reported. The comparison runs on the 64-bit amount, before it is narrowed to
  // int below.
  if (amount > word_width(w)) {
    const bool shift = op == ShiftOp::Left || op == ShiftOp::Right;
    ErrorMgr_error_wrong_word_operand(self->errors,
                                      shift ? "Right operand of shift is out of range"
                                            : "Right operand of rotate is out of range",
                                      k);
  }
  const int bits = static_cast<int>(amount);
  WordNumber_ptr v = word_value(w);
  WordNumber_ptr r = nullptr;
  switch (op) {
  case ShiftOp::Left:
    r = WordNumberMgr_left_shift(self->words, v, bits);
    break;
  case ShiftOp::Right:
    // The signedness of the word picks the manager's function, since a signed right shift has to
    // respect the sign bit and an unsigned one does not.
    r = is_unsigned_word_constant(w) ? WordNumberMgr_unsigned_right_shift(self->words, v, bits)
                                     : WordNumberMgr_signed_right_shift(self->words, v, bits);
    break;
  case ShiftOp::LeftRotate:
    r = WordNumberMgr_left_rotate(self->words, v, bits);
    break;
  case ShiftOp::RightRotate:
    r = WordNumberMgr_right_rotate(self->words, v, bits);
    break;
  }
  // The result keeps the node type of w, so a signed word stays signed after a shift or a
  // rotation.
  return make_word(self, node_get_type(w), r);
}

// The width of a bit-blasted word (UNSIGNED_WORD or SIGNED_WORD over its list
// of bits, most significant first, and its NUMBER width).
int bitblasted_width(node_ptr w) {
  // A missing width node gives 0, which ExprMgr_word_bit_select reads as not being a bit-blasted
  // word.
  return cdr(w) != Nil ? node_get_int(cdr(w)) : 0;
}

// The bits hi down to lo of a bit-blasted word, as a new unsigned
// bit-blasted word.
node_ptr bitblasted_selection(ExprMgr_ptr self, node_ptr w, int hi, int lo) {
  // The caller must have checked 0 <= lo <= hi < width, as the vector is indexed without a test.
  // With width 8, hi 5 and lo 2, the loop reads positions 5, 4, 3 and 2, and the result has width
  // 4.
  const int width = bitblasted_width(w);
  std::vector<node_ptr> bits;
  // The bits are copied to a vector first because the list can only be walked from its most
  // significant end, while the loop below starts from the lowest selected bit.
  for (node_ptr l = car(w); l != Nil; l = cdr(l))
    bits.push_back(car(l));
  // Each bit is put in front of the ones before it, so going from lo up to hi leaves bit hi at the
  // head, the order a bit-blasted word needs.
  node_ptr list = Nil;
  // Bit i sits at position width - 1 - i of the list.
  for (int i = lo; i <= hi; ++i)
    list = NodeMgr_find_node(self->nodes, CONS, bits[width - 1 - i], list);
  return make(self, UNSIGNED_WORD, list, ExprMgr_number(self, hi - lo + 1));
}

// Without a symbol table nothing can be resolved, and the expression comes back unchanged. Callers
// with a table must also be ready for Nil, which they replace by the original node.
node_ptr resolve_number(SymbTable_ptr st, node_ptr n) {
  return st != nullptr ? CompileFlatten_resolve_number(st, n, Nil) : n;
}

SymbType_ptr st_type(SymbTable_ptr st, node_ptr e) {
  return type_of(st, e);
}

} // namespace

node_ptr ExprMgr_word_left_shift(ExprMgr_ptr self, node_ptr w, node_ptr n) {
  return shift_or_rotate(self, ShiftOp::Left, w, n);
}

node_ptr ExprMgr_word_right_shift(ExprMgr_ptr self, node_ptr w, node_ptr n) {
  return shift_or_rotate(self, ShiftOp::Right, w, n);
}

node_ptr ExprMgr_word_left_rotate(ExprMgr_ptr self, node_ptr w, node_ptr n) {
  return shift_or_rotate(self, ShiftOp::LeftRotate, w, n);
}

node_ptr ExprMgr_word_right_rotate(ExprMgr_ptr self, node_ptr w, node_ptr n) {
  return shift_or_rotate(self, ShiftOp::RightRotate, w, n);
}

// Takes the range as a pair of high and low bound and folds only bounds that are NUMBER nodes
// already; nothing is resolved here. ExprMgr_simplify_word_bit_select is the variant that resolves
// bounds through a symbol table.
node_ptr ExprMgr_word_bit_select(ExprMgr_ptr self, node_ptr w, node_ptr range) {
  node_ptr hi = car(range);
  node_ptr lo = cdr(range);
  if (is_number(hi) && is_number(lo) && w != Nil) {
    const int h = number_value(hi);
    const int l = number_value(lo);
    // Besides the node type, a nonzero width is required, so a word node without its width falls
    // through to a plain BIT_SELECTION.
    const bool blasted = (node_get_type(w) == UNSIGNED_WORD || node_get_type(w) == SIGNED_WORD) &&
                         bitblasted_width(w) != 0;
    if (blasted || is_word_constant(w)) {
      const int width = blasted ? bitblasted_width(w) : word_width(w);
      // Bounds outside the word are left to the type checker to report.
      if (0 <= l && l <= h && h < width) {
        if (blasted) return bitblasted_selection(self, w, h, l);
        // The selection is unsigned even when w is a signed constant. ExprMgr_simplify_word_resize
        // relies on this and casts back to signed at its end.
        return make_word(self, NUMBER_UNSIGNED_WORD,
                         WordNumberMgr_bit_select(self->words, word_value(w), h, l));
      }
    }
  }
  return make(self, BIT_SELECTION, w, range);
}

// Resolves the bounds and then pushes the selection through EXTEND nodes, so that it reaches the
// narrower word below them. Each turn of the loop strips one EXTEND from w; the exits return the
// word itself, zeros, an extension of a smaller selection, or a plain selection.
node_ptr ExprMgr_simplify_word_bit_select(ExprMgr_ptr self, SymbTable_ptr st, node_ptr w,
                                          node_ptr range) {
  if (st == nullptr) return ExprMgr_word_bit_select(self, w, range);
  for (;;) {
    node_ptr hi = CompileFlatten_resolve_number(st, car(range), Nil);
    node_ptr lo = CompileFlatten_resolve_number(st, cdr(range), Nil);
    // A bound that does not resolve to a NUMBER ends the simplification, and the range is used in
    // its latest form.
    if (!is_number(hi) || !is_number(lo)) return ExprMgr_word_bit_select(self, w, range);
    range = make(self, COLON, hi, lo);
    SymbType_ptr type = st_type(st, w);
    // Only unsigned words go further: the steps below take the added bits of an EXTEND to be
    // zeros, which does not hold for a signed word, where they copy the sign.
    if (!SymbType_is_unsigned_word(type)) return ExprMgr_word_bit_select(self, w, range);
    const int h = number_value(hi);
    const int l = number_value(lo);
    // A selection of the full width of an unsigned word is the word itself, for instance bits 7
    // down to 0 of an 8-bit word. The sum is made in 64 bits so that the largest int does not
    // overflow.
    if (l == 0 && std::int64_t{h} + 1 == SymbType_get_word_width(type)) return w;
    if (node_get_type(w) != EXTEND) return ExprMgr_word_bit_select(self, w, range);
    node_ptr x = car(w);
    const int width = SymbType_get_word_width(st_type(st, x));
    // The whole range lies in the bits added by the extension, so the result is a zero constant of
    // h - l + 1 bits, whatever the word is.
    if (l >= width) {
      return make_word(self, NUMBER_UNSIGNED_WORD,
                       WordNumberMgr_integer_to_word_number(self->words, 0, h - l + 1));
    }
    // The range straddles the end of the inner word: its part inside is selected and the rest is
    // added back as an extension. For an 8-bit x extended to 16 bits, bits 11 down to 4 become
    // bits 7 down to 4 of x, extended by 11 - 8 + 1 = 4, which makes 8 bits again.
    if (h >= width) {
      node_ptr low = ExprMgr_simplify_word_bit_select(
          self, st, x, make(self, COLON, ExprMgr_number(self, width - 1), lo));
      return ExprMgr_simplify_word_extend(self, st, low, ExprMgr_number(self, h - width + 1));
    }
    // The range lies entirely inside the inner word, where the bits have the same positions, so
    // the loop goes on with x and the same bounds.
    w = x;
  }
}

// Here n is the number of bits to add, not the final width. The symbol table may be null, in which
// case n must be a NUMBER already for the constant to be folded.
node_ptr ExprMgr_word_extend(ExprMgr_ptr self, node_ptr w, node_ptr n, SymbTable_ptr st) {
  node_ptr k = resolve_number(st, n);
  // An amount that cannot be resolved is kept as written, so that the EXTEND node still has its
  // second operand.
  if (k == Nil) k = n;
  if (is_word_constant(w) && is_number(k)) {
    const int amount = number_value(k);
    // Only amounts the word-number manager accepts are folded; others are
    // left for the type checker to report.
    if (amount >= 0 && std::int64_t{word_width(w)} + amount <= WordNumberMgr_max_width()) {
      // The signedness of the constant selects between copying the sign bit and filling with
      // zeros; the node type is kept, so the value stays the same.
      WordNumber_ptr r = is_signed_word_constant(w)
                             ? WordNumberMgr_signed_extend(self->words, word_value(w), amount)
                             : WordNumberMgr_unsigned_extend(self->words, word_value(w), amount);
      return make_word(self, node_get_type(w), r);
    }
  }
  return make(self, EXTEND, w, k);
}

node_ptr ExprMgr_simplify_word_extend(ExprMgr_ptr self, SymbTable_ptr st, node_ptr w, node_ptr n) {
  return ExprMgr_word_extend(self, w, n, st);
}

// Here n is the final width. A constant word is extended, cut or returned as it is; anything else
// becomes a WRESIZE node over the resolved size.
node_ptr ExprMgr_simplify_word_resize(ExprMgr_ptr self, SymbTable_ptr st, node_ptr w, node_ptr n) {
  node_ptr k = resolve_number(st, n);
  if (k == Nil) k = n;
  if (!is_number(k) || !is_word_constant(w)) return make(self, WRESIZE, w, k);
  const int m = number_value(k);
  const int width = word_width(w);
  // A size below 1 is no word: left for the type checker to report.
  if (m < 1) return make(self, WRESIZE, w, k);
  if (m == width) return w;
  // Growing is an extension by the difference: from 8 to 12 bits, the amount passed on is 4.
  // Signed words keep their value this way.
  if (m > width) return ExprMgr_simplify_word_extend(self, st, w, ExprMgr_number(self, m - width));
  // An unsigned word is cut to its m low bits, so 200 in 8 bits, 11001000, becomes 1000, or 8, in
  // 4 bits.
  if (is_unsigned_word_constant(w)) {
    return ExprMgr_word_bit_select(
        self, w, make(self, COLON, ExprMgr_number(self, m - 1), ExprMgr_number(self, 0)));
  }
  // Signed: keep the sign bit and the m - 1 low bits. At width 1 the sign
  // bit is the whole result.
  node_ptr sign = ExprMgr_word_bit_select(
      self, w, make(self, COLON, ExprMgr_number(self, width - 1), ExprMgr_number(self, width - 1)));
  // For a signed 8-bit -3, 11111101, cut to 4 bits, the sign is 1 and the low bits 2 down to 0 are
  // 101, giving 1101, which is -3 again. For 100, 01100100, they are 0 and 100, giving 4: the sign
  // survives but the value need not.
  node_ptr bits = sign;
  // With m equal to 1 the low range would run from -1 to 0, so it must not be built.
  if (m > 1) {
    node_ptr low = ExprMgr_word_bit_select(
        self, w, make(self, COLON, ExprMgr_number(self, m - 2), ExprMgr_number(self, 0)));
    bits = ExprMgr_word_concatenate(self, sign, low);
  }
  // Selection and concatenation both give unsigned words, so the signed type has to be put back
  // here.
  return ExprMgr_unsigned_word_to_signed(self, bits);
}

// The first operand supplies the most significant bits. Two constants fold to an unsigned constant
// even when they are signed.
node_ptr ExprMgr_word_concatenate(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  if (is_word_constant(a) && is_word_constant(b))
    return make_word(self, NUMBER_UNSIGNED_WORD,
                     WordNumberMgr_concatenate(self->words, word_value(a), word_value(b)));
  return make(self, CONCATENATION, a, b);
}

// A constant is judged only by being zero or not; its width is not checked here.
node_ptr ExprMgr_word1_to_bool(ExprMgr_ptr self, node_ptr a) {
  if (is_word_constant(a))
    return WordNumber_is_zero(word_value(a)) ? self->false_node : self->true_node;
  return make(self, CAST_BOOL, a, Nil);
}

// Only the two boolean constants fold, to a word of value 1 or 0 and width 1; other expressions
// become a CAST_WORD1 node.
node_ptr ExprMgr_bool_to_word1(ExprMgr_ptr self, node_ptr a) {
  if (ExprMgr_is_true(self, a))
    return make_word(self, NUMBER_UNSIGNED_WORD,
                     WordNumberMgr_integer_to_word_number(self->words, 1, 1));
  if (ExprMgr_is_false(self, a))
    return make_word(self, NUMBER_UNSIGNED_WORD,
                     WordNumberMgr_integer_to_word_number(self->words, 0, 1));
  return make(self, CAST_WORD1, a, Nil);
}

// The cast reuses the same WordNumber under another node type, since only the reading of the bits
// changes: 1101 is 13 as an unsigned word and -3 as a signed one.
node_ptr ExprMgr_unsigned_word_to_signed(ExprMgr_ptr self, node_ptr a) {
  if (is_unsigned_word_constant(a)) return make_word(self, NUMBER_SIGNED_WORD, word_value(a));
  return make(self, CAST_SIGNED, a, Nil);
}

node_ptr ExprMgr_signed_word_to_unsigned(ExprMgr_ptr self, node_ptr a) {
  if (is_signed_word_constant(a)) return make_word(self, NUMBER_UNSIGNED_WORD, word_value(a));
  return make(self, CAST_UNSIGNED, a, Nil);
}

// Evaluates a uwconst or swconst, named by type, to a word constant. Without a symbol table, or
// while the value or the size does not resolve to a constant, the operator stays as a node over
// its original operands, so that it can be evaluated later.
node_ptr ExprMgr_word_constant(ExprMgr_ptr self, SymbTable_ptr st, int type, node_ptr value,
                               node_ptr size) {
  if (st == nullptr) return make(self, type, value, size);
  node_ptr v = CompileFlatten_resolve_integer(st, value, Nil);
  node_ptr s = CompileFlatten_resolve_number(st, size, Nil);
  const auto constant = [](node_ptr e) {
    return is_number(e) || Node_is_big_integer(e) || is_word_constant(e);
  };
  if (!constant(v) || !constant(s)) return make(self, type, value, size);

  std::int64_t width;
  if (is_number(s)) {
    width = number_value(s);
  } else {
    WordNumber_ptr sw = word_value(s);
    if (is_signed_word_constant(s)) {
      width = WordNumber_get_signed_value(sw);
    } else {
      const std::uint64_t u = WordNumber_get_unsigned_value(sw);
      // As with shift amounts, a size too large for an int is clamped just past INT_MAX, so it
      // cannot wrap to a negative number and is caught by the test that follows.
      width = u > static_cast<std::uint64_t>(INT_MAX) ? std::int64_t{INT_MAX} + 1
                                                      : static_cast<std::int64_t>(u);
    }
    if (width < INT_MIN || width > INT_MAX)
      ErrorMgr_rpterr(self->errors,
                      "size specifier of swconst/uwconst operator is not representable as int");
  }
  if (width < 1 || width > WordNumberMgr_max_width())
    ErrorMgr_rpterr(self->errors, "size specifier is out of range [0, %i]",
                    WordNumberMgr_max_width());
  if (!Node_is_integer_constant(v))
    ErrorMgr_rpterr(self->errors,
                    "value specifier of swconst/uwconst operator is not an integer constant");
  WordNumber_ptr w = ExprMgr_word_number_of_integer(self, type, v, static_cast<int>(width));
  if (w == nullptr)
    ErrorMgr_rpterr(
        self->errors,
        "value specifier of swconst/uwconst operator is not representable with provided width");
  return make_word(self, type == UWCONST ? NUMBER_UNSIGNED_WORD : NUMBER_SIGNED_WORD, w);
}

// Returns null instead of reporting an error when the width is outside 1 to 64, the node has no
// integer value, or the value does not fit; ExprMgr_word_constant turns that null into a message.
WordNumber_ptr ExprMgr_word_number_of_integer(ExprMgr_ptr self, int type, node_ptr value,
                                              int width) {
  mpz_class v;
  if (width < 1 || width > 64 || !Node_integer_value(value, &v)) return nullptr;
  // The bounds are big integers because at width 64 the unsigned limit, 2 to the power 64, does
  // not fit a machine word. At width 8, half is 128: UWCONST takes -128 to 255, and any other type
  // takes -128 to 127.
  const mpz_class half = mpz_class(1) << (width - 1);
  const mpz_class top = type == UWCONST ? mpz_class(half * 2) : half;
  if (v < -half || v >= top) return nullptr;
  // Within 64 bits now: unsigned long and long are 64-bit words here.
  static_assert(sizeof(unsigned long) == 8, "64-bit long");
  // Non-negative values go through the unsigned conversion, since with UWCONST at width 64 they
  // can exceed the largest signed long.
  if (v >= 0) return WordNumberMgr_integer_to_word_number(self->words, v.get_ui(), width);
  return WordNumberMgr_signed_integer_to_word_number(self->words, v.get_si(), width);
}

// The width of a constant is known at once; for other operands a WSIZEOF node is left to be
// evaluated elsewhere.
node_ptr ExprMgr_wsizeof(ExprMgr_ptr self, node_ptr w) {
  if (is_word_constant(w)) return ExprMgr_number(self, word_width(w));
  return make(self, WSIZEOF, w, Nil);
}
