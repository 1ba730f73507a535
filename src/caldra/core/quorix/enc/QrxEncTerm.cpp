// Solver terms back to expressions, timed or untimed, with the signedness
// of words chosen by the operators; model values, theory lemmas, variable
// masks, SMT-LIB dumps and reads, and the normal form of an expression.
// The decoder walks a term with an explicit stack, so deep terms never grow
// the call stack.
#include "caldra/core/quorix/enc/QrxEnc.h"

#include "caldra/core/quorix/enc/QrxEncInternal.h"
#include "caldra/core/quorix/enc/qrx_compat.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/symb_table/NFunction.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/IntegerConstant.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"

#include <climits>
#include <cstdlib>
#include <gmp.h>
#include <string>
#include <vector>

namespace {

// Rebuilds model-language expressions from solver terms and builds the encoder's other services on
// that. A term goes through decode to Decoder::run, which classifies it with kind_of, gives each
// operand a wanted signedness from operand_sign, and joins the finished operands in combine.
// Results stay in the encoder's term_memo under term, signedness and time mode, so shared subterms
// are built once and later calls reuse them. Dec supplies the literal builders and word casts that
// these steps share. The public functions choose signedness and time mode, and normalization also
// repairs array and real results.
struct Dec : QrxEncContext {
  using QrxEncContext::QrxEncContext;

  node_ptr real(const std::string& text) const {
    return NodeMgr_find_numeral(nm, NUMBER_REAL, text.c_str());
  }
  node_ptr frac(const std::string& text) const {
    return NodeMgr_find_numeral(nm, NUMBER_FRAC, text.c_str());
  }
  // The value goes into the left child and the signedness into the node type alone. The
  // zero-divisor test in combine reads the value back with car.
  node_ptr word(WordNumber_ptr w, bool sign) const {
    return NodeMgr_find_node(nm, sign ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD, NODE_PTR(w),
                             Nil);
  }
  // The solver's string is copied before qrx_free releases it. A null answer becomes an empty
  // text, which still fits into the error messages.
  std::string repr(qrx_term t) const {
    char* s = qrx_term_repr(t);
    std::string r = s == nullptr ? "" : s;
    qrx_free(s);
    return r;
  }
  // Literals answer from their node type, which spares a type lookup. A node for which no type is
  // found counts as not signed.
  bool is_signed_word(node_ptr e) const {
    const int t = node_get_type(e);
    if (t == NUMBER_SIGNED_WORD) return true;
    if (t == NUMBER_UNSIGNED_WORD) return false;
    SymbType_ptr ty = qrx_enc_type_of(self, e);
    return ty != nullptr && SymbType_is_signed_word(ty);
  }
  bool is_word(node_ptr e) const {
    const int t = node_get_type(e);
    if (t == NUMBER_SIGNED_WORD || t == NUMBER_UNSIGNED_WORD) return true;
    SymbType_ptr ty = qrx_enc_type_of(self, e);
    return ty != nullptr && SymbType_is_word(ty);
  }
  // Other expressions than words come back unchanged, so callers may pass operands without
  // checking them first. No cast node is added when the signedness already agrees.
  node_ptr coerce(node_ptr e, bool sign) const {
    if (!is_word(e)) return e;
    const bool s = is_signed_word(e);
    if (sign && !s) return ExprMgr_unsigned_word_to_signed(em, e);
    if (!sign && s) return ExprMgr_signed_word_to_unsigned(em, e);
    return e;
  }
  // Two operands of one word operator with the same signedness.
  void unify(node_ptr& a, node_ptr& b) const {
    // A mixed pair is brought to signed: with a signed and b unsigned, b gets the cast and a
    // stays. Both flags are read before either operand changes, so at most one cast is made.
    if (!is_word(a) || !is_word(b)) return;
    const bool sa = is_signed_word(a), sb = is_signed_word(b);
    if (sa && !sb) b = ExprMgr_unsigned_word_to_signed(em, b);
    if (sb && !sa) a = ExprMgr_unsigned_word_to_signed(em, a);
  }
};

// What a term kind is, and the signedness its operands are decoded with
// (-1: the term's own).
enum class Kind {
  True,
  False,
  Number,
  ArrayWrite,
  ArrayRead,
  ArrayConst,
  And,
  Or,
  Not,
  Iff,
  BvAnd,
  BvOr,
  BvXor,
  BvNot,
  Ite,
  Var,
  Sin,
  Exp,
  Log,
  Asin,
  Pi,
  Pow,
  Uf,
  Equal,
  Leq,
  BvUlt,
  BvUleq,
  BvSlt,
  BvSleq,
  Plus,
  Times,
  Divide,
  BvPlus,
  BvMinus,
  BvTimes,
  BvNeg,
  Concat,
  Extract,
  Lshl,
  Lshr,
  Ashr,
  Zext,
  Sext,
  Udiv,
  Sdiv,
  Urem,
  Srem,
  Floor,
  IntToBv,
  IntFromUbv,
  IntFromSbv,
  Congruence,
  Unknown
};

// Whether the term says that two integers are congruent modulo a constant
// (the divisibility constraints of integer elimination); the modulus is
// stored when asked for.
bool is_congruence(qrx_env env, qrx_term t, int* modulus) {
  mpz_t m;
  mpz_init(m);
  bool yes = qrx_term_is_int_modular_congruence(env, t, m) == 1;
  if (yes && modulus != nullptr) {
    // A modulus that is not positive or does not fit an int turns the answer to false, but just
    // when the caller asked for the number. kind_of does not ask, so a term with modulus
    // 5000000000 is classed as Congruence and then refused in combine.
    yes = mpz_fits_sint_p(m) != 0 && mpz_sgn(m) > 0;
    if (yes) *modulus = static_cast<int>(mpz_get_si(m));
  }
  mpz_clear(m);
  return yes;
}

// The first test that succeeds decides, so the order is part of the result. qrx_term_is_constant
// comes before qrx_term_is_uf, so a plain symbol becomes Var and goes to variable instead of
// function.
Kind kind_of(qrx_env env, qrx_term t) {
  if (qrx_term_is_true(env, t)) return Kind::True;
  if (qrx_term_is_false(env, t)) return Kind::False;
  if (qrx_term_is_number(env, t)) return Kind::Number;
  if (qrx_term_is_array_write(env, t)) return Kind::ArrayWrite;
  if (qrx_term_is_array_read(env, t)) return Kind::ArrayRead;
  if (qrx_term_is_array_const(env, t)) return Kind::ArrayConst;
  if (qrx_term_is_and(env, t)) return Kind::And;
  if (qrx_term_is_or(env, t)) return Kind::Or;
  if (qrx_term_is_not(env, t)) return Kind::Not;
  if (qrx_term_is_iff(env, t)) return Kind::Iff;
  if (qrx_term_is_bv_and(env, t)) return Kind::BvAnd;
  if (qrx_term_is_bv_or(env, t)) return Kind::BvOr;
  if (qrx_term_is_bv_xor(env, t)) return Kind::BvXor;
  if (qrx_term_is_bv_not(env, t)) return Kind::BvNot;
  if (qrx_term_is_term_ite(env, t)) return Kind::Ite;
  if (qrx_term_is_constant(env, t)) return Kind::Var;
  if (qrx_term_is_sin(env, t)) return Kind::Sin;
  if (qrx_term_is_exp(env, t)) return Kind::Exp;
  if (qrx_term_is_log(env, t)) return Kind::Log;
  if (qrx_term_is_asin(env, t)) return Kind::Asin;
  if (qrx_term_is_pi(env, t)) return Kind::Pi;
  if (qrx_term_is_pow(env, t)) return Kind::Pow;
  if (qrx_term_is_uf(env, t)) return Kind::Uf;
  if (qrx_term_is_equal(env, t)) return Kind::Equal;
  if (qrx_term_is_leq(env, t)) return Kind::Leq;
  if (qrx_term_is_bv_ult(env, t)) return Kind::BvUlt;
  if (qrx_term_is_bv_uleq(env, t)) return Kind::BvUleq;
  if (qrx_term_is_bv_slt(env, t)) return Kind::BvSlt;
  if (qrx_term_is_bv_sleq(env, t)) return Kind::BvSleq;
  if (qrx_term_is_plus(env, t)) return Kind::Plus;
  if (qrx_term_is_times(env, t)) return Kind::Times;
  if (qrx_term_is_divide(env, t)) return Kind::Divide;
  if (qrx_term_is_bv_plus(env, t)) return Kind::BvPlus;
  if (qrx_term_is_bv_minus(env, t)) return Kind::BvMinus;
  if (qrx_term_is_bv_times(env, t)) return Kind::BvTimes;
  if (qrx_term_is_bv_neg(env, t)) return Kind::BvNeg;
  if (qrx_term_is_bv_concat(env, t)) return Kind::Concat;
  // The bit bounds are not wanted yet; combine repeats the call with real pointers to get them.
  // Zext and Sext are handled the same way.
  if (qrx_term_is_bv_extract(env, t, nullptr, nullptr)) return Kind::Extract;
  if (qrx_term_is_bv_lshl(env, t)) return Kind::Lshl;
  if (qrx_term_is_bv_lshr(env, t)) return Kind::Lshr;
  if (qrx_term_is_bv_ashr(env, t)) return Kind::Ashr;
  if (qrx_term_is_bv_zext(env, t, nullptr)) return Kind::Zext;
  if (qrx_term_is_bv_sext(env, t, nullptr)) return Kind::Sext;
  if (qrx_term_is_bv_udiv(env, t)) return Kind::Udiv;
  if (qrx_term_is_bv_sdiv(env, t)) return Kind::Sdiv;
  if (qrx_term_is_bv_urem(env, t)) return Kind::Urem;
  if (qrx_term_is_bv_srem(env, t)) return Kind::Srem;
  if (qrx_term_is_floor(env, t)) return Kind::Floor;
  if (qrx_term_is_int_to_bv(env, t)) return Kind::IntToBv;
  if (qrx_term_is_int_from_ubv(env, t)) return Kind::IntFromUbv;
  if (qrx_term_is_int_from_sbv(env, t)) return Kind::IntFromSbv;
  if (is_congruence(env, t, nullptr)) return Kind::Congruence;
  return Kind::Unknown;
}

// The signedness of operand i of a kind, or the parent's.
bool operand_sign(Kind k, size_t i, bool sign) {
  switch (k) {
  // Operand 1 is the index, which is read as unsigned. The array and the written value follow the
  // parent.
  case Kind::ArrayWrite:
    return i == 1 ? false : sign;
  case Kind::ArrayRead:
    return i == 1 ? false : sign;
  // These operators fix the reading themselves, unsigned in this group and signed in the next,
  // whatever the parent wanted. The 4-bit literal 1111 is thus 15 under BvUlt and -1 under BvSlt.
  case Kind::BvUlt:
  case Kind::BvUleq:
  case Kind::Udiv:
  case Kind::Urem:
  case Kind::Zext:
  case Kind::IntFromUbv:
  case Kind::Lshr:
    return false;
  case Kind::BvSlt:
  case Kind::BvSleq:
  case Kind::Sdiv:
  case Kind::Srem:
  case Kind::Sext:
  case Kind::IntFromSbv:
    return true;
  // The shifted value is signed so that the shift copies the sign bit; the amount, operand 1, is
  // unsigned.
  case Kind::Ashr:
    return i == 0;
  // A left shift gives the same bits under both readings, so the value can follow the parent.
  case Kind::Lshl:
    return i == 0 ? sign : false;
  // For operands that are not words the sign does not change the literal, yet it is still part of
  // the memo key.
  default:
    return sign;
  }
}

// The type node of an array constant's type.
node_ptr type_node(Dec& d, qrx_type type, bool sign) {
  qrx_type index = nullptr, element = nullptr;
  size_t width = 0;
  if (qrx_is_array_type(d.env, type, &index, &element)) {
    // The signedness is handed down, so in an array of arrays it reaches the innermost word type.
    node_ptr el = type_node(d, element, sign);
    if (qrx_is_bv_type(d.env, index, &width))
      return NodeMgr_find_node(d.nm, WORDARRAY_TYPE, ExprMgr_number(d.em, static_cast<int>(width)),
                               el);
    // An index that is not a word leaves no trace in the node; the element type then sits on the
    // left, not on the right as in WORDARRAY_TYPE.
    return NodeMgr_find_node(d.nm, INTARRAY_TYPE, el, Nil);
  }
  if (qrx_is_integer_type(d.env, type)) return NodeMgr_find_node(d.nm, INTEGER, Nil, Nil);
  if (qrx_is_rational_type(d.env, type)) return NodeMgr_find_node(d.nm, REAL, Nil, Nil);
  if (qrx_is_bool_type(d.env, type)) return NodeMgr_find_node(d.nm, BOOLEAN, Nil, Nil);
  if (qrx_is_bv_type(d.env, type, &width))
    return NodeMgr_find_node(d.nm, sign ? SIGNED_WORD : UNSIGNED_WORD,
                             ExprMgr_number(d.em, static_cast<int>(width)), Nil);
  ErrorMgr_internal_error(d.errors, "Wrong type, or not supported type");
}

// The solver type picks the form: a word, an integer, or a rational written as decimal or
// fraction. The sign argument matters for words alone; negative rationals get their minus from the
// value.
node_ptr decode_number(Dec& d, qrx_term t, bool sign) {
  qrx_type type = qrx_term_get_type(t);
  if (qrx_is_bool_type(d.env, type))
    ErrorMgr_internal_error(d.errors, "unexpected boolean constant");
  mpq_t q;
  mpq_init(q);
  // q is cleared before the error is raised, because ErrorMgr_internal_error does not come back to
  // the cleanup at the end.
  if (qrx_term_to_number(d.env, t, q) != 0) {
    mpq_clear(q);
    ErrorMgr_internal_error(d.errors, "%s:%d:%s unsupported term (%s)\n", QRX_ENC_SOURCE, __LINE__,
                            "qrx_enc_term_to_expr_recur", d.repr(t).c_str());
  }
  node_ptr res = Nil;
  size_t width = 0;
  char* num = mpz_get_str(nullptr, 10, mpq_numref(q));
  if (qrx_is_bv_type(d.env, type, &width)) {
    // Value and width travel in one text, so 5 of an 8-bit type is passed as 5_8.
    const std::string text = std::string(num) + "_" + std::to_string(width);
    WordNumber_ptr w = qrx_term_repr_bv(d.tenv, text.c_str());
    if (w == nullptr)
      ErrorMgr_internal_error(d.errors, "failed conversion from term: %s", d.repr(t).c_str());
    res = MasterNormalizer_normalize_node(TesselEnv_normalizer(d.tenv), d.word(w, sign));
  } else if (qrx_is_integer_type(d.env, type)) {
    res = NodeMgr_find_integer(d.nm, mpz_class(mpq_numref(q)));
  } else {
    // The sign is noted before mpq_abs overwrites q. The literal is built from the absolute value
    // and wrapped in UMINUS afterwards, so -3/4 becomes UMINUS of f'3/4.
    const bool negative = mpq_sgn(q) < 0;
    mpq_abs(q, q);
    if (opt_qrx_dump_frac_as_float(TesselEnv_options(d.tenv))) {
      char buf[512];
      // Ten decimals are kept, so 1/3 becomes 0.3333333333 and the exact value is lost. The
      // largest double has 309 digits before the point, so 512 bytes are enough.
      std::snprintf(buf, sizeof buf, "%.10f", mpq_get_d(q));
      res = d.real(buf);
    } else {
      // This form is exact, and whole values get a denominator too: 2 is written f'2/1. With a
      // null buffer mpz_get_str allocates the string, so both are freed below.
      char* n = mpz_get_str(nullptr, 10, mpq_numref(q));
      char* den = mpz_get_str(nullptr, 10, mpq_denref(q));
      res = d.frac(std::string("f'") + n + "/" + den);
      std::free(n);
      std::free(den);
    }
    if (negative) res = NodeMgr_find_node(d.nm, UMINUS, res, Nil);
  }
  std::free(num);
  mpq_clear(q);
  return res;
}

// Common exit for a symbol without a model variable and for one at a time that the untimed form
// cannot express. Without a variable the term itself is printed.
[[noreturn]] void invalid_time(Dec& d, node_ptr var, qrx_term t, int time) {
  const std::string text = var != Nil ? qrx_enc_print(d.self, var) : d.repr(t);
  ErrorMgr_internal_error(
      d.errors, "%s:%d:%s: Invalid time variable (%s)\nFound %d, expected 0 or 1", QRX_ENC_SOURCE,
      __LINE__, "qrx_enc_term_to_expr_recur", text.c_str(), time);
}

class Decoder {
public:
  Decoder(QrxEnc_ptr self, bool timed) : d(self), timed(timed) {}

  node_ptr run(qrx_term root, bool sign) {
    push(root, sign);
    while (!todo.empty()) {
      Item it = todo.back();
      todo.pop_back();
      if (!it.expanded) {
        // The memo is asked on the first visit. When a term occurs twice among the operands, the
        // second occurrence finds the result of the first.
        auto hit = d.self->term_memo.find({it.term, it.sign, timed});
        if (hit != d.self->term_memo.end()) {
          values.push_back(hit->second);
          continue;
        }
        it.kind = kind_of(d.env, it.term);
        // Leaves get arity 0 whatever the solver reports, so the second visit does not take values
        // that belong to other terms.
        const size_t n = leaf_kind(it.kind) ? 0 : qrx_term_arity(it.term);
        it.expanded = true;
        it.arity = n;
        // The item goes back below its operands, so it comes up again once they are done.
        todo.push_back(it);
        // Pushing from last to first leaves operand 0 on top, to be decoded first. The values of
        // operands a and b then lie in the order a, b that combine expects.
        for (size_t i = n; i-- > 0;)
          push(qrx_term_get_arg(it.term, i), operand_sign(it.kind, i, it.sign));
        continue;
      }
      // Each finished subterm leaves exactly one value, so the operands are the topmost entries.
      // With arity 2 and values x, a, b this takes a and b and leaves x for a term further up.
      std::vector<node_ptr> args(values.end() - static_cast<long>(it.arity), values.end());
      values.resize(values.size() - it.arity);
      node_ptr r = combine(it, args);
      // A decoded node that comes out null: the term has no expression.
      if (r == Nil) qrx_enc_translation_failure(d, d.repr(it.term));
      // Besides saving work, this entry is needed by floor_of_integer_quotient, which fetches the
      // operands of its operand from the memo.
      d.self->term_memo[{it.term, it.sign, timed}] = r;
      values.push_back(r);
    }
    return values.back();
  }

private:
  struct Item {
    qrx_term term;
    bool sign;
    // Tells the two visits apart. Until it is set, kind and arity hold placeholders.
    bool expanded;
    Kind kind;
    size_t arity;
  };
  Dec d;
  bool timed;
  std::vector<Item> todo;
  std::vector<node_ptr> values;

  void push(qrx_term t, bool sign) { todo.push_back({t, sign, false, Kind::Unknown, 0}); }
  // Kinds whose operands are not visited. Unknown is among them so that the error names the
  // unknown term itself and not something below it.
  static bool leaf_kind(Kind k) {
    return k == Kind::True || k == Kind::False || k == Kind::Number || k == Kind::Var ||
           k == Kind::Pi || k == Kind::Unknown;
  }

  // Joins operands from the left, so a, b, c gives op(op(a, b), c). There must be at least one
  // operand, since a[0] is read at once.
  node_ptr fold(node_ptr (*op)(ExprMgr_ptr, node_ptr, node_ptr), const std::vector<node_ptr>& a) {
    node_ptr r = a[0];
    for (size_t i = 1; i < a.size(); ++i)
      r = op(d.em, r, a[i]);
    return r;
  }

  node_ptr variable(qrx_term t) {
    node_ptr var = Nil;
    int time = -1;
    QrxEnc_timed_var_from_term(d.self, t, &var, &time);
    // var still Nil means that the encoder knows no model variable for this symbol, and no
    // expression can be built.
    if (var == Nil) invalid_time(d, var, t, -1);
    if (timed) return ExprMgr_attime(d.em, var, time, d.st);
    // The untimed form has two steps: time 0 is the variable itself and time 1 its next. A symbol
    // at time 2 ends in an internal error.
    if (time == 0) return var;
    if (time == 1) return ExprMgr_next(d.em, var, d.st);
    invalid_time(d, var, t, time);
  }

  // The name comes from the encoder's table of declarations and the argument types from the symbol
  // table. A declaration without a name there is reported as unsupported.
  node_ptr function(qrx_term t, std::vector<node_ptr>& a) {
    qrx_decl decl = qrx_term_get_decl(t);
    node_ptr name = QrxEnc_function_term_to_function_name(d.self, t);
    if (name == Nil) return unsupported(t);
    NFunction_ptr f = SymbTable_get_function(d.st, name);
    if (f != nullptr) {
      const bool word_main = SymbType_is_word(NFunction_get_main_type(f));
      NodeList_ptr types = NFunction_get_args(f);
      size_t i = 0;
      for (ListIter_ptr it = NodeList_get_first_iter(types); !ListIter_is_end(it) && i < a.size();
           it = ListIter_get_next(it), ++i) {
        SymbType_ptr at = reinterpret_cast<SymbType_ptr>(NodeList_get_elem_at(types, it));
        // Where the language declares a boolean argument, the decoded operand is compared with
        // zero: zero becomes FALSE and other values TRUE. The function's main type decides whether
        // that zero is a word or an integer.
        if (!SymbType_is_boolean(at)) continue;
        node_ptr zero =
            word_main
                ? d.word(WordNumberMgr_integer_to_word_number(TesselEnv_words(d.tenv), 0, 2), false)
                : ExprMgr_number(d.em, 0);
        a[i] = ExprMgr_ite(d.em, ExprMgr_equal(d.em, a[i], zero, d.st), ExprMgr_false(d.em),
                           ExprMgr_true(d.em), d.st);
      }
    }
    (void)decl;
    // CONS adds at the front, so the list is built from the last argument backwards to keep the
    // argument order.
    node_ptr list = Nil;
    for (auto it = a.rbegin(); it != a.rend(); ++it)
      list = NodeMgr_find_node(d.nm, CONS, *it, list);
    return ExprMgr_function(d.em, name, list);
  }

  // Does not return; the node_ptr result type just lets callers write it after return. A term
  // without a declaration is reported with tag -1.
  [[noreturn]] node_ptr unsupported(qrx_term t) {
    qrx_decl decl = qrx_term_get_decl(t);
    ErrorMgr_internal_error(
        d.errors, "%s:%d:%s unsupported term (%s)\nThe TAG for the term is: %d\n", QRX_ENC_SOURCE,
        __LINE__, "qrx_enc_term_to_expr_recur", d.repr(t).c_str(),
        decl == nullptr ? -1 : qrx_decl_get_tag(d.env, decl));
  }

  // The floor of a quotient of two integers, n / m in the solver's exact
  // division, written in the model language, whose integer division rounds
  // toward zero: the quotient as the language gives it, one less when the
  // division is inexact and the signs of n and m differ. Null when the
  // floor's argument is not such a quotient.
  node_ptr floor_of_integer_quotient(const Item& it) {
    qrx_term q = qrx_term_get_arg(it.term, 0);
    if (kind_of(d.env, q) != Kind::Divide) return Nil;
    node_ptr ops[2];
    for (size_t i = 0; i < 2; ++i) {
      qrx_term x = qrx_term_get_arg(q, i);
      // With a rational operand the rule for truncating integer division does not apply, so the
      // caller has to use the general floor.
      if (!qrx_is_integer_type(d.env, qrx_term_get_type(x))) return Nil;
      // The operands were decoded on the way up.
      const bool sign = operand_sign(Kind::Divide, i, operand_sign(Kind::Floor, 0, it.sign));
      // The key must equal the one run used on the way down, so the sign is derived through Floor
      // and then through Divide.
      auto hit = d.self->term_memo.find({x, sign, timed});
      if (hit == d.self->term_memo.end()) return Nil;
      ops[i] = hit->second;
    }
    ExprMgr_ptr em = d.em;
    node_ptr n = ops[0], m = ops[1];
    node_ptr zero = ExprMgr_number(em, 0);
    // With n = -7 and m = 2, trunc is -3, -3 * 2 is not n and the signs differ, so the result is
    // -4. With n = 7 the signs agree and 3 stays; with n = -6 the division is exact and -3 stays.
    node_ptr trunc = ExprMgr_divide(em, n, m);
    node_ptr exact = ExprMgr_equal(em, ExprMgr_times(em, trunc, m), n, d.st);
    node_ptr same_sign = ExprMgr_iff(em, ExprMgr_lt(em, n, zero), ExprMgr_lt(em, m, zero));
    return ExprMgr_ite(em, ExprMgr_or(em, exact, same_sign), trunc,
                       ExprMgr_minus(em, trunc, ExprMgr_number(em, 1)), d.st);
  }

  // Builds one node from operands already decoded in order; unify and function may change them in
  // place. Kinds that fix a signedness still cast with coerce, because an operand can differ from
  // the sign it was asked for: a variable keeps its declared type.
  node_ptr combine(Item& it, std::vector<node_ptr>& a) {
    ExprMgr_ptr em = d.em;
    SymbTable_ptr st = d.st;
    qrx_term t = it.term;
    switch (it.kind) {
    case Kind::True:
      return ExprMgr_true(em);
    case Kind::False:
      return ExprMgr_false(em);
    case Kind::Number:
      return decode_number(d, t, it.sign);
    case Kind::Var:
      return variable(t);
    case Kind::ArrayWrite:
      // A node has two children but a write has three operands, so index and value sit in an inner
      // WAWRITE on the right. QrxEnc_normalize_expr relies on this shape.
      return NodeMgr_find_node(d.nm, WAWRITE, a[0], NodeMgr_find_node(d.nm, WAWRITE, a[1], a[2]));
    case Kind::ArrayRead:
      return ExprMgr_array_read(em, a[0], a[1]);
    case Kind::ArrayConst: {
      // In a nested constant array the element is itself a CONST_ARRAY. Just the innermost value
      // is kept, since the type node built below describes the whole nesting.
      node_ptr v = a[0];
      while (v != Nil && node_get_type(v) == CONST_ARRAY)
        v = cdr(v);
      node_ptr tn =
          NodeMgr_find_node(d.nm, ITYPE, type_node(d, qrx_term_get_type(t), it.sign), Nil);
      return NodeMgr_find_node(d.nm, CONST_ARRAY, tn, v);
    }
    case Kind::And:
      return fold(ExprMgr_and, a);
    case Kind::Or:
      return fold(ExprMgr_or, a);
    case Kind::Not:
    case Kind::BvNot:
      return ExprMgr_not(em, a[0]);
    case Kind::Iff:
      return ExprMgr_iff(em, a[0], a[1]);
    case Kind::BvAnd:
    case Kind::BvOr:
    case Kind::BvXor:
    case Kind::BvPlus:
    case Kind::BvMinus:
    case Kind::BvTimes:
    case Kind::Concat:
    case Kind::Equal: {
      // Variables come with their declared signedness, so the pair can be mixed. Operands that are
      // not words, such as integers under Equal, pass unchanged.
      d.unify(a[0], a[1]);
      switch (it.kind) {
      case Kind::BvAnd:
        return ExprMgr_and(em, a[0], a[1]);
      case Kind::BvOr:
        return ExprMgr_or(em, a[0], a[1]);
      case Kind::BvXor:
        return ExprMgr_xor(em, a[0], a[1]);
      case Kind::BvPlus:
        return ExprMgr_plus(em, a[0], a[1]);
      case Kind::BvMinus:
        return ExprMgr_minus(em, a[0], a[1]);
      case Kind::BvTimes:
        return ExprMgr_times(em, a[0], a[1]);
      case Kind::Concat:
        return ExprMgr_word_concatenate(em, a[0], a[1]);
      default:
        return ExprMgr_equal(em, a[0], a[1], st);
      }
    }
    case Kind::Ite:
      // Both branches must agree because either can be the result; the condition a[0] is left
      // alone.
      d.unify(a[1], a[2]);
      return ExprMgr_ite(em, a[0], a[1], a[2], st);
    case Kind::Sin:
      return NodeMgr_find_node(d.nm, SIN_FUN, a[0], Nil);
    case Kind::Exp:
      return NodeMgr_find_node(d.nm, EXP_FUN, a[0], Nil);
    case Kind::Log:
      return NodeMgr_find_node(d.nm, LN_FUN, a[0], Nil);
    case Kind::Asin:
      return NodeMgr_find_node(d.nm, ASIN_FUN, a[0], Nil);
    case Kind::Pi:
      return NodeMgr_find_node(d.nm, PI_CONST, Nil, Nil);
    case Kind::Pow:
      return NodeMgr_find_node(d.nm, POW_FUN, a[0], a[1]);
    case Kind::Uf:
      return function(t, a);
    case Kind::Leq:
      return ExprMgr_le(em, a[0], a[1], st);
    case Kind::BvUlt:
    case Kind::BvSlt:
      // Signed and unsigned comparison share one operator of the language, so the operand types
      // have to carry the difference. In 4 bits 1111 < 0001 is false unsigned (15 < 1) and true
      // signed (-1 < 1).
      return ExprMgr_lt(em, d.coerce(a[0], it.kind == Kind::BvSlt),
                        d.coerce(a[1], it.kind == Kind::BvSlt));
    case Kind::BvUleq:
    case Kind::BvSleq:
      return ExprMgr_le(em, d.coerce(a[0], it.kind == Kind::BvSleq),
                        d.coerce(a[1], it.kind == Kind::BvSleq), st);
    case Kind::Plus:
      return fold(ExprMgr_plus, a);
    case Kind::Times:
      return fold(ExprMgr_times, a);
    case Kind::Divide:
      return ExprMgr_divide(em, a[0], a[1]);
    // Negation is written as zero minus the operand, with the zero given the term's width and the
    // operand's signedness so that no cast is needed. In 4 bits 0 - 3 gives 1101, which is 13 or
    // -3.
    case Kind::BvNeg: {
      size_t w = 0;
      qrx_is_bv_type(d.env, qrx_term_get_type(t), &w);
      const bool s = d.is_signed_word(a[0]);
      WordNumberMgr_ptr wm = TesselEnv_words(d.tenv);
      node_ptr zero = d.word(WordNumberMgr_integer_to_word_number(wm, 0, static_cast<int>(w)), s);
      return ExprMgr_minus(em, zero, a[0]);
    }
    case Kind::Extract: {
      size_t h = 0, l = 0;
      qrx_term_is_bv_extract(d.env, t, &h, &l);
      return ExprMgr_word_bit_select(em, a[0],
                                     NodeMgr_find_node(d.nm, COLON,
                                                       ExprMgr_number(em, static_cast<int>(h)),
                                                       ExprMgr_number(em, static_cast<int>(l))));
    }
    case Kind::Lshl:
      return ExprMgr_word_left_shift(em, a[0], d.coerce(a[1], false));
    case Kind::Lshr:
      return ExprMgr_word_right_shift(em, d.coerce(a[0], false), d.coerce(a[1], false));
    // Both right shifts use the same operator, and the signedness of the shifted value tells them
    // apart: 1000 shifted by one gives 0100 unsigned and 1100 signed.
    case Kind::Ashr:
      return ExprMgr_word_right_shift(em, d.coerce(a[0], true), d.coerce(a[1], false));
    case Kind::Zext:
    case Kind::Sext: {
      size_t n = 0;
      if (it.kind == Kind::Zext)
        qrx_term_is_bv_zext(d.env, t, &n);
      else
        qrx_term_is_bv_sext(d.env, t, &n);
      // The extension operator is shared too, so this cast decides whether the new bits are zeros
      // or copies of the sign bit.
      return ExprMgr_word_extend(em, d.coerce(a[0], it.kind == Kind::Sext),
                                 ExprMgr_number(em, static_cast<int>(n)), st);
    }
    case Kind::Udiv:
    case Kind::Sdiv: {
      const bool s = it.kind == Kind::Sdiv;
      node_ptr y = d.coerce(a[1], s);
      const int yt = node_get_type(y);
      // A literal zero divisor is not written as a division. For the unsigned kind its complement,
      // all ones, is what SMT-LIB defines for division by zero: 15 in 4 bits. A divisor that is
      // not a literal stays in the division.
      if ((yt == NUMBER_UNSIGNED_WORD || yt == NUMBER_SIGNED_WORD) &&
          WordNumber_is_zero(reinterpret_cast<WordNumber_ptr>(car(y))))
        return ExprMgr_not(em, y);
      return ExprMgr_divide(em, d.coerce(a[0], s), y);
    }
    case Kind::Urem:
    case Kind::Srem: {
      const bool s = it.kind == Kind::Srem;
      return ExprMgr_mod(em, d.coerce(a[0], s), d.coerce(a[1], s));
    }
    case Kind::Floor:
      // Tried first because a quotient of integers in a[0] has already become a division that
      // rounds toward zero. A floor over it would come too late: -7 / 2 would give -3 instead of
      // -4.
      if (node_ptr f = floor_of_integer_quotient(it)) return f;
      return ExprMgr_simplify_floor(em, st, a[0]);
    case Kind::Congruence: {
      // m divides a - b, written (a - b) / m * m = a - b: integer division
      // is exact exactly on the multiples of m, whatever its rounding.
      int m = 0;
      // Asking with a pointer adds the range test that kind_of left out.
      if (!is_congruence(d.env, t, &m)) return unsupported(t);
      node_ptr diff = ExprMgr_minus(em, a[0], a[1]);
      // Integers are congruent modulo 1 whatever their values, so no division is needed.
      if (m == 1) return ExprMgr_true(em);
      node_ptr mod = ExprMgr_number(em, m);
      return ExprMgr_equal(em, ExprMgr_times(em, ExprMgr_divide(em, diff, mod), mod), diff, st);
    }
    case Kind::IntToBv: {
      size_t w = 0;
      // The operand is an integer and has no width, so the width is read from the term's own type.
      qrx_is_bv_type(d.env, qrx_term_get_type(t), &w);
      return ExprMgr_cast_to_unsigned_word(em, ExprMgr_number(em, static_cast<int>(w)), a[0]);
    }
    case Kind::IntFromUbv:
    case Kind::IntFromSbv:
      return ExprMgr_cast_toint(em, d.coerce(a[0], it.kind == Kind::IntFromSbv));
    case Kind::Unknown:
      break;
    }
    // Reached for Unknown, the one kind whose case breaks out of the switch. The call does not
    // return, so no value is needed after it.
    unsupported(t);
  }
};

node_ptr decode(QrxEnc_ptr self, qrx_term term, bool sign, bool timed) {
  // The error term is caught here, before the walk would ask the solver about its kind and arity.
  if (term == QRX_ERROR_TERM)
    ErrorMgr_internal_error(TesselEnv_errors(self->environment), "QrxEnc: no term to decode");
  node_ptr r = Decoder(self, timed).run(term, sign);
  if (opt_verbose_level_ge(TesselEnv_options(self->environment), 6)) {
    Logger_nlog(TesselEnv_logger(self->environment), TesselEnv_wff_printer(self->environment),
                "\nFormula from term \n%N\n", r);
  }
  return r;
}

} // namespace

// Words whose operators do not fix a signedness are read as unsigned; the variant below lets the
// caller choose.
node_ptr QrxEnc_term_to_timed_expr(QrxEnc_ptr self, qrx_term term) {
  return decode(self, term, false, true);
}
node_ptr QrxEnc_term_to_timed_expr_with_sign(QrxEnc_ptr self, qrx_term term, bool sign) {
  return decode(self, term, sign, true);
}
// Decodes with the times in place and leaves their removal to QrxEnc_expr_to_untimed_expr.
node_ptr QrxEnc_term_to_untimed_expr(QrxEnc_ptr self, qrx_term term) {
  return QrxEnc_expr_to_untimed_expr(self, decode(self, term, false, true));
}
// Skips the timed expression and writes current and next directly, so symbols must lie at time 0
// or 1; another time is an internal error in Decoder::variable.
node_ptr QrxEnc_term_to_untimed_expr_optimized(QrxEnc_ptr self, qrx_term term) {
  return decode(self, term, false, false);
}
node_ptr QrxEnc_term_to_untimed_expr_with_sign_optimized(QrxEnc_ptr self, qrx_term term,
                                                         bool sign) {
  return decode(self, term, sign, false);
}

// Nil covers the error term, terms that are not function applications, plain constants, and
// declarations missing from function_names. The error term is tested first so that the solver is
// not asked about it.
node_ptr QrxEnc_function_term_to_function_name(QrxEnc_ptr self, qrx_term term) {
  if (term == QRX_ERROR_TERM || !qrx_term_is_uf(self->env, term) ||
      qrx_term_is_constant(self->env, term))
    return Nil;
  auto found = self->function_names.find(qrx_term_get_decl(term));
  return found == self->function_names.end() ? Nil : found->second;
}

// ---- model values ------------------------------------------------------------

qrx_term QrxEnc_expr_get_value_at_time(QrxEnc_ptr self, node_ptr e, int t) {
  return QrxEnc_expr_get_value(self, QrxEnc_expr_to_timed_expr(self, e, t));
}

// The solver must hold a model when this is called. On failure the solver's message is printed, to
// stderr if there is no error stream, and the error term is returned, so callers have to test for
// it.
qrx_term QrxEnc_expr_get_value(QrxEnc_ptr self, node_ptr e) {
  qrx_term v = qrx_get_model_value(self->env, QrxEnc_expr_to_term(self, e));
  if (v == QRX_ERROR_TERM) {
    FILE* err = StreamMgr_get_error_stream(TesselEnv_streams(self->environment));
    qrx_print_last_error(err != nullptr ? err : stderr, self->env);
  }
  return v;
}

node_ptr Qrx_model_extract_predicate_value(QrxEnc_ptr self, node_ptr e, int t) {
  qrx_term v = QrxEnc_expr_get_value_at_time(self, e, t);
  if (v == QRX_ERROR_TERM) return Nil;
  ExprMgr_ptr em = TesselEnv_exprs(self->environment);
  // The value of a predicate may come back as a number: 0 is FALSE and another integer is TRUE. A
  // fraction or a failed conversion is an internal error.
  if (qrx_term_is_number(self->env, v)) {
    mpq_t q;
    mpq_init(q);
    const bool integral =
        qrx_term_to_number(self->env, v, q) == 0 && mpz_cmp_ui(mpq_denref(q), 1) == 0;
    const bool zero = mpq_sgn(q) == 0;
    mpq_clear(q);
    if (!integral)
      ErrorMgr_internal_error(TesselEnv_errors(self->environment),
                              "Unexpected error in model conversion");
    return zero ? ExprMgr_false(em) : ExprMgr_true(em);
  }
  if (qrx_term_is_true(self->env, v)) return ExprMgr_true(em);
  if (qrx_term_is_false(self->env, v)) return ExprMgr_false(em);
  // A value that is neither a number nor a boolean constant gives Nil, just as a missing value
  // does.
  return Nil;
}

// ---- lemmas, masks, dumps ------------------------------------------------------

node_ptr QrxEnc_get_theory_lemmas(QrxEnc_ptr self) {
  qrx_term* lemmas = nullptr;
  const int n = qrx_retrieve_theory_lemmas(self->env, &lemmas);
  node_ptr res = Nil;
  NodeMgr_ptr nm = TesselEnv_nodes(self->environment);
  // Consing at the front reverses the order, so lemmas l0, l1, l2 end up as l2, l1, l0. A count of
  // zero or below gives Nil.
  for (int i = 0; i < n; ++i)
    res = NodeMgr_cons(nm, QrxEnc_term_to_timed_expr(self, lemmas[i]), res);
  qrx_free(lemmas);
  return res;
}

node_ptr QrxEnc_get_expr_with_mask(QrxEnc_ptr self, node_ptr e) {
  TesselEnv_ptr env = self->environment;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  Set_t deps = Formula_GetDependenciesByType(self->symb_table, e, Nil,
                                             VFT_CURRENT | VFT_NEXT | VFT_INPUT | VFT_FROZEN, true);
  // Starting from TRUE lets an expression without variables pass through the same conjunctions.
  node_ptr masks = ExprMgr_true(em);
  for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(deps, it);
    node_ptr m = Nil;
    // The mask is fetched for the plain variable and then moved to the time of the occurrence:
    // next(x) gets the next of x's mask, and x at time 3 gets the mask at time 3.
    switch (node_get_type(v)) {
    case NEXT:
      m = ExprMgr_next(em, BoolEnc_get_var_mask(self->bool_enc, car(v)), self->symb_table);
      break;
    case ATTIME:
      m = NodeMgr_find_node(nm, ATTIME, BoolEnc_get_var_mask(self->bool_enc, car(v)), cdr(v));
      break;
    default:
      m = BoolEnc_get_var_mask(self->bool_enc, v);
      break;
    }
    masks = ExprMgr_and(em, masks, m);
  }
  Set_ReleaseSet(deps);
  return ExprMgr_and(em, e, masks);
}

// Names and expressions are matched by position, so both arrays need n entries. The solver's own
// result code is returned.
int QrxEnc_write_smt_formulas(QrxEnc_ptr self, int n, node_ptr* exprs, const char** names,
                              FILE* file) {
  std::vector<qrx_term> terms;
  for (int i = 0; i < n; ++i)
    terms.push_back(QrxEnc_expr_to_term(self, exprs[i]));
  return qrx_named_list_to_smtlib2_file(self->env, static_cast<size_t>(n), names, terms.data(),
                                        file);
}

// A file that the solver cannot read gives Nil after its message is printed, so callers must tell
// that from a formula.
node_ptr QrxEnc_read_smt_formula(QrxEnc_ptr self, FILE* file, bool smtlib2) {
  qrx_term f =
      smtlib2 ? qrx_from_smtlib2_file(self->env, file) : qrx_from_smtlib1_file(self->env, file);
  if (f == QRX_ERROR_TERM) {
    StreamMgr_print_error(TesselEnv_streams(self->environment), "Quorix error: %s\n",
                          qrx_last_error_message(self->env));
    return Nil;
  }
  return QrxEnc_term_to_untimed_expr(self, f);
}

// ---- normal form ---------------------------------------------------------------

node_ptr QrxEnc_normalize_expr(QrxEnc_ptr self, node_ptr e) {
  TesselEnv_ptr env = self->environment;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  SymbType_ptr type = qrx_enc_type_of(self, e);
  const bool timed = ExprMgr_is_timed(em, e, nullptr);
  // Off for this translation only, whatever way it ends.
  struct NoDivisionCheck {
    QrxEnc_ptr enc;
    // Members are initialised in declaration order, so enc is set when this reads the old flag,
    // and the constructor body clears the flag afterwards.
    bool was = enc->check_division;
    explicit NoDivisionCheck(QrxEnc_ptr e) : enc(e) { enc->check_division = false; }
    ~NoDivisionCheck() { enc->check_division = was; }
  } no_check{self};
  qrx_term term = QrxEnc_expr_to_term(self, e);
  if (term == QRX_ERROR_TERM)
    return ErrorMgr_failure_make(TesselEnv_errors(env), "Error normalizing expression",
                                 FAILURE_UNSPECIFIED, -1);
  bool sign = false, booleans = false;
  if (SymbType_is_wordarray(type) || SymbType_is_intarray(type)) {
    // An array's signedness sits in its innermost element type, so the loop goes down through
    // nested arrays. An array of arrays of signed words sets sign.
    SymbType_ptr el = type;
    while (SymbType_is_wordarray(el) || SymbType_is_intarray(el))
      el = SymbType_is_wordarray(el) ? SymbType_get_wordarray_subtype(el)
                                     : SymbType_get_intarray_subtype(el);
    sign = SymbType_is_signed_word(el);
    booleans = SymbType_is_boolean(el);
  }
  node_ptr res = timed ? QrxEnc_term_to_timed_expr_with_sign(self, term, sign)
                       : QrxEnc_term_to_untimed_expr_with_sign_optimized(self, term, sign);
  if (SymbType_is_wordarray(type) || SymbType_is_intarray(type)) {
    // Boolean elements can come back as one-bit words and are cast here; TRUE and FALSE are
    // boolean already and stay as they are.
    auto as_bool = [&](node_ptr v) {
      return booleans && !ExprMgr_is_true(em, v) && !ExprMgr_is_false(em, v)
                 ? ExprMgr_word1_to_bool(em, v)
                 : v;
    };
    std::vector<node_ptr> writes;
    node_ptr base = res;
    // Peels the writes from the outside in, keeping the index and value pair of each, until the
    // array below them is reached.
    while (base != Nil && node_get_type(base) == WAWRITE) {
      writes.push_back(cdr(base));
      base = car(base);
    }
    if (base != Nil && node_get_type(base) == CONST_ARRAY) {
      // The constant array gets the type of e itself instead of the one rebuilt from the solver's
      // type. An array resting on something else, such as a variable, keeps its decoded form.
      base = NodeMgr_find_node(nm, CONST_ARRAY,
                               NodeMgr_find_node(nm, ITYPE, SymbType_to_node(type, nm), Nil),
                               as_bool(cdr(base)));
      // The innermost write goes back first. For a write at 1 followed by one at 2 the list holds
      // 2, 1, and the reverse walk restores 1, 2. The order matters because a later write to the
      // same index wins.
      for (auto it = writes.rbegin(); it != writes.rend(); ++it)
        base = NodeMgr_find_node(nm, WAWRITE, base,
                                 NodeMgr_find_node(nm, WAWRITE, car(*it), as_bool(cdr(*it))));
      res = base;
    }
  }
  if (SymbType_is_real(type)) {
    SymbType_ptr rt = qrx_enc_type_of(self, res);
    // A real expression can come back as a whole number typed as integer. Appending .0 to the
    // literal restores the type, so 3 becomes 3.0.
    if (rt != nullptr && SymbType_is_integer(rt)) {
      if (qrx_term_is_number(self->env, term)) {
        char* text = qrx_term_repr(term);
        res = NodeMgr_find_numeral(nm, NUMBER_REAL, (std::string(text) + ".0").c_str());
        qrx_free(text);
      } else {
        res = QrxEnc_term_to_timed_expr(self, term);
      }
    }
  }
  return res;
}
