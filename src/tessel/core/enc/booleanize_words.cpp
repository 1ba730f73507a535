// The booleaniser's word rules: bitwise connectives, arithmetic and
// comparisons of words bit by bit on bit vectors (UNSIGNED_WORD nodes over
// bit lists), conditionals of words, shifts and rotations by known or
// booleanised amounts. The walk that calls them is in booleanize.cpp.
#include "tessel/core/enc/booleanize_private.h"

namespace booleanize_internal {

// Turns word expressions into bit vectors, one Boolean expression per bit, and folds many
// operations on constants straight to a word constant or a truth value. Operands are booleanised
// through recur first. A bit vector carries no sign, so signedness is read from the operand types
// and selects the signed or unsigned variant. Conditionals, and shifts or rotations by an unknown
// amount, become one ITE chain per bit. For these amounts, amount_of classifies the operand,
// known_amount tries to reduce it to an integer, and bit_chains builds the bits with amount_is as
// the test.
node_ptr Booleanizer::word_binary(node_ptr expr, SymbType_ptr lt, SymbType_ptr rt, node_ptr ctx,
                                  bool next) {
  const int op = node_get_type(expr);
  if (op != OR && op != AND && op != EQDEF && !is_binary_operator(op))
    ErrorMgr_internal_error(err, "expr2bexpr_recur_binary: illegal expression");
  node_ptr left = car(expr);
  node_ptr right = cdr(expr);
  // The left type decides between signed and unsigned operators, except when the left operand is
  // Boolean and is cast to a one-bit word: then the right type decides.
  SymbType_ptr sign = lt;
  if (SymbType_is_boolean(rt)) {
    // The cast is only built here; the recur below reaches word_op with it, where a constant
    // Boolean becomes a one-bit constant that can still be folded.
    right = find(CAST_WORD1, right);
  } else if (SymbType_is_boolean(lt)) {
    left = find(CAST_WORD1, left);
    sign = rt;
  }
  const bool is_unsigned = SymbType_is_unsigned_word(sign);
  node_ptr l = recur(left, ctx, next);
  node_ptr r = recur(right, ctx, next);
  // Folding needs two constants. A constant paired with a bit vector skips this block and is
  // turned into a vector by as_vector below.
  if (is_word_const(l) && is_word_const(r)) {
    WordNumber_ptr a = wnum(l);
    WordNumber_ptr b = wnum(r);
    const int t = node_get_type(l);
    switch (op) {
    case EQDEF:
    case EQUAL:
      return truth(WordNumber_equal(a, b));
    case NOTEQUAL:
      return truth(WordNumber_not_equal(a, b));
    case LT:
      return truth(is_unsigned ? WordNumber_unsigned_less(a, b) : WordNumber_signed_less(a, b));
    case GT:
      return truth(is_unsigned ? WordNumber_unsigned_greater(a, b)
                               : WordNumber_signed_greater(a, b));
    case LE:
      return truth(is_unsigned ? WordNumber_unsigned_less_or_equal(a, b)
                               : WordNumber_signed_less_or_equal(a, b));
    case GE:
      return truth(is_unsigned ? WordNumber_unsigned_greater_or_equal(a, b)
                               : WordNumber_signed_greater_or_equal(a, b));
    case IMPLIES:
      return word_const(t, WordNumberMgr_implies(words, a, b));
    case IFF:
      return word_const(t, WordNumberMgr_iff(words, a, b));
    case OR:
      return word_const(t, WordNumberMgr_or(words, a, b));
    case XOR:
      return word_const(t, WordNumberMgr_xor(words, a, b));
    case XNOR:
      return word_const(t, WordNumberMgr_xnor(words, a, b));
    case AND:
      return word_const(t, WordNumberMgr_and(words, a, b));
    case PLUS:
      return word_const(t, WordNumberMgr_plus(words, a, b));
    case MINUS:
      return word_const(t, WordNumberMgr_minus(words, a, b));
    case TIMES:
      return word_const(t, WordNumberMgr_times(words, a, b));
    case MOD:
      return word_const(t, is_unsigned ? WordNumberMgr_unsigned_mod(words, a, b)
                                       : WordNumberMgr_signed_mod(words, a, b));
    case DIVIDE:
      return word_const(t, is_unsigned ? WordNumberMgr_unsigned_divide(words, a, b)
                                       : WordNumberMgr_signed_divide(words, a, b));
    case CONCATENATION:
      // A concatenation is unsigned whatever its operands are, while the other word results take
      // the kind of the left constant.
      return word_const(NUMBER_UNSIGNED_WORD, WordNumberMgr_concatenate(words, a, b));
    default:
      ErrorMgr_internal_error(err, "expr2bexpr_recur_binary: illegal word expression");
    }
  }
  l = as_vector(l);
  r = as_vector(r);
  // Set after both operands are booleanised, because nested calls record their own nodes; an error
  // met while combining the vectors is then reported against this expression.
  ErrorMgr_set_the_node(err, expr);
  switch (op) {
  case EQDEF:
  case EQUAL:
    return node_word_equal(l, r, env);
  case NOTEQUAL:
    return node_word_notequal(l, r, env);
  case IMPLIES:
    return node_word_implies(l, r, env);
  case IFF:
    return node_word_iff(l, r, env);
  case OR:
    return node_word_or(l, r, env);
  case XOR:
    return node_word_xor(l, r, env);
  case XNOR:
    return node_word_xnor(l, r, env);
  case AND:
    return node_word_and(l, r, env);
  case LT:
    return is_unsigned ? node_word_unsigned_less(l, r, env) : node_word_signed_less(l, r, env);
  case GT:
    return is_unsigned ? node_word_unsigned_greater(l, r, env)
                       : node_word_signed_greater(l, r, env);
  case LE:
    return is_unsigned ? node_word_unsigned_less_equal(l, r, env)
                       : node_word_signed_less_equal(l, r, env);
  case GE:
    return is_unsigned ? node_word_unsigned_greater_equal(l, r, env)
                       : node_word_signed_greater_equal(l, r, env);
  case MOD:
    return is_unsigned ? node_word_unsigned_mod(l, r, env) : node_word_signed_mod(l, r, env);
  case DIVIDE:
    return is_unsigned ? node_word_unsigned_divide(l, r, env) : node_word_signed_divide(l, r, env);
  case PLUS:
    return node_word_plus(l, r, env);
  case MINUS:
    return node_word_minus(l, r, env);
  case TIMES:
    return node_word_times(l, r, env);
  default: // CONCATENATION
    return node_word_concat(l, r, env);
  }
}

// Expects w to be booleanised already. NOT and UMINUS on a constant keep its signed or unsigned
// kind, whereas CAST_BOOL leaves the word domain and gives a truth value.
node_ptr Booleanizer::word_unary(int op, node_ptr w) {
  if (is_word_const(w)) {
    switch (op) {
    case NOT:
      return word_const(node_get_type(w), WordNumberMgr_not(words, wnum(w)));
    case UMINUS:
      return word_const(node_get_type(w), WordNumberMgr_unary_minus(words, wnum(w)));
    case CAST_BOOL:
      // Reading the constant as unsigned makes this a test for at least one set bit: the four-bit
      // pattern 1000 reads as 8 and gives true, whatever the sign of the word.
      return truth(WordNumber_get_unsigned_value(wnum(w)) != 0);
    default:
      ErrorMgr_internal_error(err, "expr2bexpr_recur_unary: illegal expression");
    }
  }
  switch (op) {
  case NOT:
    return node_word_not(w, env);
  case UMINUS:
    return node_word_uminus(w, env);
  case CAST_BOOL:
    return node_word_cast_bool(w, env);
  default:
    ErrorMgr_internal_error(err, "expr2bexpr_recur_unary: illegal expression");
  }
}

node_ptr Booleanizer::word_op(node_ptr expr, node_ptr ctx, bool next) {
  switch (node_get_type(expr)) {
  case CAST_WORD1: {
    node_ptr b = recur(car(expr), ctx, next);
    // A constant condition gives a one-bit constant rather than a vector, so an enclosing operator
    // can still fold. Otherwise b itself becomes the single bit.
    if (ExprMgr_is_false(em, b))
      return word_const(NUMBER_UNSIGNED_WORD, WordNumberMgr_integer_to_word_number(words, 0, 1));
    if (ExprMgr_is_true(em, b))
      return word_const(NUMBER_UNSIGNED_WORD, WordNumberMgr_integer_to_word_number(words, 1, 1));
    return node_word_create(b, 1, env);
  }
  case CAST_SIGNED:
  case CAST_UNSIGNED: {
    node_ptr w = recur(car(expr), ctx, next);
    // A cast changes no bits. Only constants record their kind in the node type and must be
    // relabelled; a bit vector is returned as it is, and later operators learn the sign from the
    // type of the cast expression.
    if (node_get_type(expr) == CAST_SIGNED && is_type(w, NUMBER_UNSIGNED_WORD))
      return word_const(NUMBER_SIGNED_WORD, wnum(w));
    if (node_get_type(expr) == CAST_UNSIGNED && is_type(w, NUMBER_SIGNED_WORD))
      return word_const(NUMBER_UNSIGNED_WORD, wnum(w));
    return w;
  }
  case EXTEND: {
    const int k = resolve_int(cdr(expr), ctx);
    node_ptr w = recur(car(expr), ctx, next);
    if (is_type(w, NUMBER_SIGNED_WORD))
      return word_const(NUMBER_SIGNED_WORD, WordNumberMgr_signed_extend(words, wnum(w), k));
    if (is_type(w, NUMBER_UNSIGNED_WORD))
      return word_const(NUMBER_UNSIGNED_WORD, WordNumberMgr_unsigned_extend(words, wnum(w), k));
    // The vector w no longer tells whether it was signed, so the type comes from the operand as
    // written and decides how the k new bits are filled.
    SymbType_ptr t = type_of(car(expr), ctx, "expr2bexpr: operand has invalid type");
    return node_word_extend(w, number(k), SymbType_is_signed_word(t), env);
  }
  case WRESIZE: {
    node_ptr w = car(expr);
    const int m = resolve_int(cdr(expr), ctx);
    SymbType_ptr t = type_of(w, ctx, "expr2bexpr: operand has invalid type");
    const int n = SymbType_get_word_width(t);
    // Resizing is expressed through other word operators on the operand as written, and recur then
    // booleanises the rewritten expression. Equal widths need no rewriting.
    if (m == n) return recur(w, ctx, next);
    node_ptr rewritten;
    if (m > n) {
      rewritten = find(EXTEND, w, number(m - n));
    } else if (SymbType_is_signed_word(t)) {
      // Signed narrowing keeps the sign bit and the low m - 1 bits. From n = 8 to m = 4 it takes
      // bit 7 and bits 2 to 0, four bits in all. The concatenation is unsigned, hence the cast
      // back to signed.
      node_ptr sign = find(BIT_SELECTION, w, find(COLON, number(n - 1), number(n - 1)));
      node_ptr low = find(BIT_SELECTION, w, find(COLON, number(m - 2), number(0)));
      rewritten = find(CAST_SIGNED, find(CONCATENATION, sign, low));
    } else {
      rewritten = find(BIT_SELECTION, w, find(COLON, number(m - 1), number(0)));
    }
    return recur(rewritten, ctx, next);
  }
  case BIT_SELECTION: {
    node_ptr w = recur(car(expr), ctx, next);
    // The bounds may be constant expressions; they are resolved to plain numbers before the
    // selection is made.
    const int hi = resolve_int(car(cdr(expr)), ctx);
    const int lo = resolve_int(cdr(cdr(expr)), ctx);
    return node_word_selection(w, find(COLON, number(hi), number(lo)), env);
  }
  default: // UWCONST, SWCONST
    return Compile_FlattenSexp(st, expr, ctx);
  }
}

// Walks the chain of condition and value pairs once, dropping branches that cannot be taken, then
// builds each result bit from the branches kept. The values must all have the width of the first
// one booleanised, since that many bits are read from each.
node_ptr Booleanizer::word_conditional(node_ptr expr, node_ptr ctx, bool next) {
  int width = -1;
  std::vector<std::pair<node_ptr, array_t*>> kept;
  node_ptr dflt = Nil;
  node_ptr n = expr;
  auto value = [&](node_ptr v) {
    node_ptr b = as_vector(recur(v, ctx, next));
    if (width < 0) width = node_word_get_width(b);
    return b;
  };
  for (;;) {
    if (!is_conditional(n)) {
      // A FAILURE at the end of the chain has no bits, so it is kept as a node and used as the
      // last alternative of each bit.
      dflt = is_type(n, FAILURE) ? n : value(n);
      break;
    }
    node_ptr c = recur(car(car(n)), ctx, next);
    // The value of a branch whose condition is false is never booleanised.
    if (!ExprMgr_is_false(em, c)) {
      node_ptr v = value(cdr(car(n)));
      // A true condition ends the chain: its value takes the place of the default and the branches
      // after it are not visited.
      if (ExprMgr_is_true(em, c)) {
        dflt = v;
        break;
      }
      kept.emplace_back(c, node_word_to_array(v));
    }
    n = cdr(n);
  }
  struct Free {
    std::vector<std::pair<node_ptr, array_t*>>& k;
    // Releases the bit arrays of the kept branches on each way out from here, including the early
    // return below.
    ~Free() {
      for (auto& p : k)
        array_free(p.second);
    }
  } free_arrays{kept};
  if (kept.empty()) {
    // With no branch kept the default alone is the result, so a FAILURE here means that no
    // condition can hold, which is reported at once.
    if (is_type(dflt, FAILURE))
      ErrorMgr_rpterr_node(err, expr,
                           "Error: in conditional expression all conditions are false and there "
                           "is no default case :  ");
    return dflt;
  }
  array_t* d = is_type(dflt, FAILURE) ? nullptr : node_word_to_array(dflt);
  array_t* bits = array_alloc(node_ptr, std::max(width, 0));
  for (int i = 0; i < width; ++i) {
    node_ptr acc = d != nullptr ? array_fetch(node_ptr, d, i) : dflt;
    // Going from the last branch to the first puts the first condition outermost, which preserves
    // its priority. For branches (c1, v1) and (c2, v2), bit i is ITE(c1, v1[i], ITE(c2, v2[i],
    // default)).
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
      acc = ExprMgr_ite(em, it->first, array_fetch(node_ptr, it->second, i), acc, st);
    array_insert_last(node_ptr, bits, acc);
  }
  node_ptr r = width > 0 ? node_word_create_from_array(bits, env)
                         : node_word_create_from_list(Nil, std::max(width, 0), env);
  array_free(bits);
  if (d != nullptr) array_free(d);
  return r;
}

// The amount of a shift or rotation: booleanised when of a word type the
// operator takes (a constant becomes a NUMBER, a bit vector is a word
// amount); any other amount stays as written and counts as an integer.
Booleanizer::Amount Booleanizer::amount_of(node_ptr s, node_ptr ctx, bool next, bool any_word) {
  SymbType_ptr t = TypeChecker_get_expression_type(tc, s, ctx);
  // Shifts accept only unsigned word amounts and rotations accept signed ones too. An amount of
  // another type is returned unbooleanised, to be placed later inside comparisons that recur
  // booleanises as a whole.
  if (t == nullptr || !(any_word ? SymbType_is_word(t) : SymbType_is_unsigned_word(t)))
    return {s, false, 0};
  node_ptr b = recur(s, ctx, next);
  if (is_type(b, NUMBER_SIGNED_WORD))
    return {number(static_cast<int>(WordNumber_get_signed_value(wnum(b)))), false, 0};
  if (is_type(b, NUMBER_UNSIGNED_WORD))
    return {number(static_cast<int>(WordNumber_get_unsigned_value(wnum(b)))), false, 0};
  return {b, true, node_word_get_width(b)};
}

// The amount as a known integer (FALSE 0, TRUE 1), or -1 when not known.
int Booleanizer::known_amount(const Amount& a, node_ptr ctx) {
  // Constant words were already turned into numbers by amount_of, so a remaining word amount is a
  // bit vector with no known value.
  if (a.word) return -1;
  if (ExprMgr_is_false(em, a.s)) return 0;
  if (ExprMgr_is_true(em, a.s)) return 1;
  node_ptr n = CompileFlatten_resolve_number(st, a.s, ctx);
  if (n == Nil || !is_type(n, NUMBER)) return -1;
  // A negative constant such as -5 is reported like an unknown amount. The callers then skip
  // folding and build the chains, where no test from 0 upwards matches it.
  return std::max(node_get_int(n), -1);
}

// Whether the amount is j: B(s = j), or the bit-vector equality.
node_ptr Booleanizer::amount_is(const Amount& a, int j, node_ptr ctx, bool next) {
  // The number j is encoded in a.width bits, so callers must not ask for a j above the largest
  // amount that width can hold.
  if (a.word)
    return node_word_equal(
        a.s, node_word_create_from_integer(static_cast<unsigned>(j), a.width, env), env);
  return recur(find(EQUAL, a.s, number(j)), ctx, next);
}

// Bits of a result made of one ITE chain per bit: bit i is
// ITE(test(top), w[src(i, top)], ... ITE(test(0), ..., last)) built from j = top down.
node_ptr Booleanizer::bit_chains(array_t* wb, int n, const std::function<int(int)>& top,
                                 const std::function<int(int, int)>& src, node_ptr last,
                                 const Amount& a, node_ptr ctx, bool next) {
  // wb is only read and stays with the caller. The src function must return an index within wb for
  // each j from 0 to top(i); when top(i) is negative, the bit is simply last.
  array_t* bits = array_alloc(node_ptr, n);
  for (int i = 0; i < n; ++i) {
    node_ptr acc = last;
    for (int j = top(i); j >= 0; --j)
      acc = ExprMgr_ite(em, amount_is(a, j, ctx, next), array_fetch(node_ptr, wb, src(i, j)), acc,
                        st);
    array_insert_last(node_ptr, bits, acc);
  }
  node_ptr r = node_word_create_from_array(bits, env);
  array_free(bits);
  return r;
}

node_ptr Booleanizer::shift(node_ptr expr, node_ptr ctx, bool next) {
  const bool left_shift = node_get_type(expr) == LSHIFT;
  // The type is taken from the operand as written because the sign is needed for the fill, and a
  // bit vector does not show it.
  SymbType_ptr wt = TypeChecker_get_expression_type(tc, car(expr), ctx);
  if (wt == nullptr || SymbType_is_error(wt))
    ErrorMgr_internal_error(err, "expr2bexpr_shift: operand has invalid type");
  node_ptr w = recur(car(expr), ctx, next);
  const Amount a = amount_of(cdr(expr), ctx, next, false);
  if (is_word_const(w)) {
    const int e = known_amount(a, ctx);
    if (e == 0) return w;
    if (e > 0) {
      // Shifting by the full width is allowed: for an 8-bit word, 8 is accepted and 9 is an error.
      if (e > WordNumber_get_width(wnum(w)))
        ErrorMgr_error_wrong_word_operand(err, "Right operand of shift is out of range", expr);
      WordNumber_ptr r = left_shift ? WordNumberMgr_left_shift(words, wnum(w), e)
                         : is_type(w, NUMBER_UNSIGNED_WORD)
                             ? WordNumberMgr_unsigned_right_shift(words, wnum(w), e)
                             : WordNumberMgr_signed_right_shift(words, wnum(w), e);
      return word_const(node_get_type(w), r);
    }
    w = as_vector(w);
  }
  ErrorMgr_set_the_node(err, expr);
  array_t* wb = node_word_to_array(w);
  const int n = array_n(wb);
  // Index 0 is the least significant bit, so n - 1 is the sign bit. A signed right shift copies it
  // into the vacated places; the other shifts bring in zeros.
  node_ptr fill = (!left_shift && SymbType_is_signed_word(wt) && n > 0)
                      ? array_fetch(node_ptr, wb, n - 1)
                      : ExprMgr_false(em);
  node_ptr F = ErrorMgr_failure_make(err, "Right operand of shift operator is out of range",
                                     FAILURE_UNSPECIFIED, node_get_lineno(expr));
  // M is the largest value the word amount can take, capped at widths of 62 and more so that the
  // 64-bit shift cannot overflow. It stays 0, unused, for integer amounts.
  const long long M = a.word ? (a.width >= 62 ? (1LL << 62) : (1LL << a.width) - 1) : 0;
  node_ptr g;
  if (a.word) {
    // Amounts up to M cannot exceed n when n >= M: no failure to guard.
    g = fill;
    // For n = 8, a 3-bit amount reaches only 7 and needs no guard, but a 4-bit amount reaches 15
    // and must be tested against 8. Since n is below M here, it fits in a.width bits.
    if (n < M) {
      node_ptr in_range = node_word_unsigned_less_equal(
          a.s, node_word_create_from_integer(static_cast<unsigned>(n), a.width, env), env);
      g = ExprMgr_ite(em, in_range, fill, F, st);
    }
  } else {
    // An integer amount may also be negative, so both ends of 0..n are tested; outside them each
    // bit falls to the failure node.
    node_ptr in_range = ExprMgr_and(em, recur(find(GE, a.s, number(0)), ctx, next),
                                    recur(find(LE, a.s, number(n)), ctx, next));
    g = ExprMgr_ite(em, in_range, fill, F, st);
  }
  auto top = [&](int k) {
    // Only amounts that still select an original bit are tested; larger ones reach g. For a 4-bit
    // left shift, bit 1 is ITE(s = 0, w[1], ITE(s = 1, w[0], g)). The cap at M keeps amount_is
    // from encoding a j that does not fit.
    const int last = left_shift ? k : n - 1 - k;
    return a.word ? static_cast<int>(std::min<long long>(last, M)) : last;
  };
  auto src = [&](int k, int j) { return left_shift ? k - j : k + j; };
  node_ptr r = bit_chains(wb, n, top, src, g, a, ctx, next);
  array_free(wb);
  return r;
}

node_ptr Booleanizer::rotate(node_ptr expr, node_ptr ctx, bool next) {
  const bool left_rot = node_get_type(expr) == LROTATE;
  SymbType_ptr wt = TypeChecker_get_expression_type(tc, car(expr), ctx);
  if (wt == nullptr || SymbType_is_error(wt))
    ErrorMgr_internal_error(err, "expr2bexpr_rotate: operand has invalid type");
  node_ptr w = recur(car(expr), ctx, next);
  const Amount a = amount_of(cdr(expr), ctx, next, true);
  if (is_word_const(w)) {
    const int e = known_amount(a, ctx);
    if (e == 0) return w;
    if (e > 0)
      return word_const(node_get_type(w), left_rot ? WordNumberMgr_left_rotate(words, wnum(w), e)
                                                   : WordNumberMgr_right_rotate(words, wnum(w), e));
    w = as_vector(w);
  }
  array_t* wb = node_word_to_array(w);
  const int n = array_n(wb);
  // An empty word is returned unchanged; the index computation below would otherwise divide by
  // zero.
  if (n < 1) {
    array_free(wb);
    return w;
  }
  node_ptr F = ErrorMgr_failure_make(err, "Right operand of rotate operation is out of range",
                                     FAILURE_UNSPECIFIED, node_get_lineno(expr));
  // Tests run up to n, since a rotation by the full width is accepted, or up to the largest value
  // of a narrower amount. With n = 8, a 3-bit amount gives 7 and a 5-bit amount gives 8. The limit
  // of 30 keeps the int shift from overflowing.
  const int M = a.word && a.width < 30 ? std::min((1 << a.width) - 1, n) : n;
  // In C++ the remainder of a negative number is negative, so the left rotation adds n before
  // reducing again: with n = 8, i = 2 and j = 5, -3 becomes 5.
  auto src = [&](int i, int j) { return left_rot ? ((i - j) % n + n) % n : (i + j) % n; };
  node_ptr r = bit_chains(
      wb, n, [&](int) { return M; }, src, F, a, ctx, next);
  array_free(wb);
  return r;
}

} // namespace booleanize_internal
