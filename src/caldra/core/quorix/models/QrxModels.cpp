// Values, traces and all-SAT over the model of an SMT encoder's solver.
#include "caldra/core/quorix/models/QrxModels.h"

#include "caldra/core/quorix/enc/qrx_compat.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/IntegerConstant.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdio>
#include <gmp.h>
#include <string>
#include <vector>

namespace {

TesselEnv_ptr env_of(QrxEnc_ptr enc) {
  return enc->environment;
}
ExprMgr_ptr exprs_of(QrxEnc_ptr enc) {
  return TesselEnv_exprs(env_of(enc));
}

// Copies the solver's text into a std::string and frees the solver's buffer at once, so callers
// have nothing to release. A null text becomes the empty string.
std::string repr(qrx_term t) {
  char* s = qrx_term_repr(t);
  std::string r = s == nullptr ? "" : s;
  qrx_free(s);
  return r;
}

// Falls back to stderr when the stream manager has no error stream, so the result can be handed to
// qrx_print_last_error without a check.
FILE* error_stream(QrxEnc_ptr enc) {
  FILE* f = StreamMgr_get_error_stream(TesselEnv_streams(env_of(enc)));
  return f != nullptr ? f : stderr;
}

// TRUE or FALSE of a Boolean model value.
node_ptr boolean_value(QrxEnc_ptr enc, qrx_term value) {
  ExprMgr_ptr em = exprs_of(enc);
  // No value reads as FALSE. value_from_bits relies on this to fill in a whole variable even when
  // one bit has no value; the failure itself travels through model_value's flag, not through this
  // result.
  if (value == QRX_ERROR_TERM) return ExprMgr_false(em);
  qrx_env env = QrxEnc_get_environment(enc);
  // A Boolean may come back as a number: 0 is FALSE and any other integer, such as 1 or 3, is
  // TRUE. A fraction such as 1/2 raises an internal error.
  if (qrx_term_is_number(env, value)) {
    mpq_t q;
    mpq_init(q);
    const bool integral =
        qrx_term_to_number(env, value, q) == 0 && mpz_cmp_ui(mpq_denref(q), 1) == 0;
    // The sign has to be taken before mpq_clear releases q.
    const bool zero = mpq_sgn(q) == 0;
    mpq_clear(q);
    if (!integral)
      ErrorMgr_internal_error(TesselEnv_errors(env_of(enc)),
                              "Unexpected error in model conversion");
    return zero ? ExprMgr_false(em) : ExprMgr_true(em);
  }
  if (qrx_term_is_true(env, value)) return ExprMgr_true(em);
  if (qrx_term_is_false(env, value)) return ExprMgr_false(em);
  error_unreachable_code();
}

// Builds a real constant from its decimal text, without passing through floating point, so no
// digits are lost here.
node_ptr real_node(QrxEnc_ptr enc, const std::string& text) {
  return NodeMgr_find_numeral(TesselEnv_nodes(env_of(enc)), NUMBER_REAL, text.c_str());
}

// The value of an integer variable. A number of any size is the constant of
// its value, a negative one written as the negation of its magnitude (as the
// model is read).
node_ptr integer_value(QrxEnc_ptr enc, qrx_term value) {
  TesselEnv_ptr env = env_of(enc);
  mpq_t q;
  mpq_init(q);
  // The conversion is tried only on number terms, and its result counts only with denominator 1.
  // Everything else goes to the textual route below.
  const bool integral = qrx_term_is_number(QrxEnc_get_environment(enc), value) &&
                        qrx_term_to_number(QrxEnc_get_environment(enc), value, q) == 0 &&
                        mpz_cmp_ui(mpq_denref(q), 1) == 0;
  // The numerator is copied out before q is cleared. Its value is used only when integral holds.
  mpz_class n(mpq_numref(q));
  mpq_clear(q);
  if (integral) {
    NodeMgr_ptr nm = TesselEnv_nodes(env);
    if (n >= 0) return NodeMgr_find_integer(nm, n);
    // For example, -5 becomes UMINUS over the constant 5, not a constant holding -5.
    return NodeMgr_find_node(nm, UMINUS, NodeMgr_find_integer(nm, mpz_class(-n)), Nil);
  }
  // A value that is not an integral number is printed, parsed as a simple expression and
  // normalized. The SIMPWFF and CONTEXT wrappers are then peeled off in that order, so that the
  // bare expression is returned.
  node_ptr parsed = Nil;
  if (Parser_ReadSimpExprFromString(env, repr(value).c_str(), &parsed) == 0 && parsed != Nil) {
    node_ptr n = MasterNormalizer_normalize_node(TesselEnv_normalizer(env), parsed);
    if (n != Nil && node_get_type(n) == SIMPWFF) n = car(n);
    if (n != Nil && node_get_type(n) == CONTEXT) n = cdr(n);
    return n;
  }
  // A text the model language does not read: its decoded constant.
  return QrxEnc_term_to_timed_expr(enc, value);
}

// Decodes the solver's array value into a chain of WAWRITE nodes over a base, then rebuilds the
// chain with a typed CONST_ARRAY base and, for Boolean elements, Boolean values. The variable is
// needed because the base may name its type through TYPEOF.
node_ptr array_value(QrxEnc_ptr enc, node_ptr var, SymbType_ptr type, qrx_term value) {
  TesselEnv_ptr env = env_of(enc);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  ExprMgr_ptr em = exprs_of(enc);
  // Descends through nested array types to the innermost element type, which decides the
  // signedness and the Boolean conversion. An array of arrays of signed words thus ends at the
  // signed word.
  SymbType_ptr el = type;
  while (SymbType_is_wordarray(el) || SymbType_is_intarray(el))
    el = SymbType_is_wordarray(el) ? SymbType_get_wordarray_subtype(el)
                                   : SymbType_get_intarray_subtype(el);
  const bool booleans = SymbType_is_boolean(el);
  // Wraps an element value in a word1-to-bool conversion when the elements are Boolean and the
  // value is not already TRUE or FALSE. Values of other element types pass through unchanged.
  auto as_bool = [&](node_ptr v) {
    return booleans && !ExprMgr_is_true(em, v) && !ExprMgr_is_false(em, v)
               ? ExprMgr_word1_to_bool(em, v)
               : v;
  };
  node_ptr chain = QrxEnc_term_to_timed_expr_with_sign(enc, value, SymbType_is_signed_word(el));
  // Collects the writes from the outermost inwards. Each entry is the right side of a WAWRITE
  // node, a pair of index and value.
  std::vector<node_ptr> writes;
  node_ptr base = chain;
  while (base != Nil && node_get_type(base) == WAWRITE) {
    writes.push_back(cdr(base));
    base = car(base);
  }
  // A chain that does not end in a constant array is returned as decoded, with neither the base
  // type nor the element values rewritten.
  if (base == Nil || node_get_type(base) != CONST_ARRAY) return chain;
  // The base carries either the spelled-out type or a TYPEOF reference to the variable, depending
  // on the option. Registration is tested first, so an environment without this option gets the
  // TYPEOF form.
  node_ptr tn =
      OptsHandler_is_option_registered(TesselEnv_options(env), "qrx_constant_array_expand_type") &&
              OptsHandler_get_bool_option_value(TesselEnv_options(env),
                                                "qrx_constant_array_expand_type")
          ? NodeMgr_find_node(nm, ITYPE, SymbType_to_node(type, nm), Nil)
          : NodeMgr_find_node(nm, TYPEOF, var, Nil);
  base = NodeMgr_find_node(nm, CONST_ARRAY, tn, as_bool(cdr(base)));
  // The writes are put back innermost first, because the outer write to an index must keep
  // winning. If index 1 is written with 5 and then with 7, the list holds 7, 5; going through it
  // in reverse applies 5 and then 7, so index 1 still reads 7.
  for (auto it = writes.rbegin(); it != writes.rend(); ++it)
    base = NodeMgr_find_node(nm, WAWRITE, base,
                             NodeMgr_find_node(nm, WAWRITE, car(*it), as_bool(cdr(*it))));
  return base;
}

// Whether the Boolean encoding holds the variable through bits (a variable
// it does not encode at all, an array, has none).
bool has_bits(QrxEnc_ptr enc, node_ptr var) {
  // The Nil test comes first, so the scalar question is put only for variables that the Boolean
  // encoding knows.
  return BoolEnc_get_var_encoding(enc->bool_enc, var) != Nil &&
         BoolEnc_is_var_scalar(enc->bool_enc, var);
}

// Decides how the trace filler reads a variable: through its bits if it is finite and has them,
// except for words when the encoder supports words natively. Qrx_get_timed_var_value and
// _Qrx_get_assign use their own tests, which read words directly in either case.
bool bit_read(QrxEnc_ptr enc, node_ptr var) {
  SymbTable_ptr st = enc->symb_table;
  SymbType_ptr type = SymbTable_get_var_type(st, var);
  return SymbTable_is_var_finite(st, var) && has_bits(enc, var) &&
         !(SymbType_is_word(type) && QrxEnc_get_native_word_support(enc));
}

// The model value of a term; a value the solver cannot give (its model is
// invalid, say) sets *failed.
qrx_term model_value(QrxEnc_ptr enc, qrx_term term, bool* failed) {
  // An error term passed in comes back without touching *failed. It means that there was no term
  // to ask about, not that the model broke, so extraction goes on with the type's default value.
  if (term == QRX_ERROR_TERM) return QRX_ERROR_TERM;
  qrx_term v = qrx_get_model_value(QrxEnc_get_environment(enc), term);
  if (v == QRX_ERROR_TERM && failed != nullptr) *failed = true;
  return v;
}

// The value of a scalar variable rebuilt from the model values of its bits.
node_ptr value_from_bits(QrxEnc_ptr enc, BitValues_ptr bv, node_ptr var, int t,
                         bool* failed = nullptr) {
  BoolEnc_ptr benc = enc->bool_enc;
  // The record may still hold the bits of an earlier time, since the trace filler uses one record
  // per variable for all its steps.
  BitValues_reset(bv);
  NodeList_ptr bits = BoolEnc_get_var_bits(benc, var);
  for (ListIter_ptr it = NodeList_get_first_iter(bits); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr bit = NodeList_get_elem_at(bits, it);
    // All bits are read at the same time t. A bit without a value sets *failed but does not stop
    // the loop and counts as FALSE, so a caller that passes failed must test it before using the
    // result.
    qrx_term v = model_value(enc, QrxEnc_term_from_timed_var(enc, bit, t), failed);
    BitValues_set_from_expr(bv, BoolEnc_get_index_from_bit(benc, bit), boolean_value(enc, v));
  }
  NodeList_destroy(bits);
  return BoolEnc_get_value_from_var_bits(benc, bv);
}

// The value of a variable read directly; with failed, a value the solver
// cannot give sets it instead of printing the solver's error.
node_ptr direct_value(QrxEnc_ptr enc, node_ptr var, int t, bool* failed = nullptr) {
  // The local flag separates the two ways of reporting: print when the caller passed no flag, hand
  // on when it did. The caller's flag is only ever raised here, so one flag can cover many reads.
  bool missing = false;
  qrx_term v = model_value(enc, QrxEnc_term_from_timed_var(enc, var, t), &missing);
  if (missing && failed == nullptr)
    qrx_print_last_error(error_stream(enc), QrxEnc_get_environment(enc));
  if (missing && failed != nullptr) *failed = true;
  return qrx_model_extract_var_assign(enc, var, v);
}

// The value of a variable at t, bit-read or read directly.
node_ptr var_value(QrxEnc_ptr enc, node_ptr var, int t, bool bits) {
  // Neither path passes a failure flag. A direct read without a value prints the solver's error
  // and yields the default, while a bit without a value is silently FALSE.
  if (!bits) return direct_value(enc, var, t);
  BitValues_ptr bv = BitValues_create(enc->bool_enc, var);
  node_ptr r = value_from_bits(enc, bv, var, t);
  BitValues_destroy(bv);
  return r;
}

// Important atoms of one variable at one time.
void append_atoms(QrxEnc_ptr enc, node_ptr var, int t, std::vector<qrx_term>& out) {
  NodeList_ptr single = NodeList_create_from_element(var);
  NodeList_ptr enc_vars = QrxEnc_get_encodable_vars(enc, single);
  // Extends the unrolling when t lies beyond it, before terms at t are requested below.
  if (QrxEnc_get_max_time(enc) < t) QrxEnc_allocates_vars_upto_time(enc, t);
  for (ListIter_ptr it = NodeList_get_first_iter(enc_vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(enc_vars, it);
    // Word variables give no atom, so enumeration does not tell apart models that differ only in
    // them.
    if (SymbType_is_word(SymbTable_get_var_type(enc->symb_table, v))) continue;
    qrx_term term = QrxEnc_term_from_timed_var(enc, v, t);
    if (term != QRX_ERROR_TERM) out.push_back(term);
  }
  NodeList_destroy(enc_vars);
  NodeList_destroy(single);
}

// Hands the atoms over as a plain array made with new[], which the receiver releases with
// delete[]. An empty list gives a null pointer and count 0.
void give_out(const std::vector<qrx_term>& atoms, qrx_term** out, int* count) {
  *count = static_cast<int>(atoms.size());
  *out = nullptr;
  if (atoms.empty()) return;
  *out = new qrx_term[atoms.size()];
  std::copy(atoms.begin(), atoms.end(), *out);
}

// A literal's variable, time and polarity.
struct Literal {
  // Nil if the literal names no timed variable; for_each_literal passes over such literals.
  node_ptr var;
  int time;
  bool positive;
};
// Strips one negation, remembers it as the polarity and maps the remaining atom back to its
// variable and time. The literal for "not x at 2" thus becomes x, 2 and false.
Literal literal_of(QrxEnc_ptr enc, qrx_term lit) {
  qrx_env env = QrxEnc_get_environment(enc);
  Literal l{Nil, -1, true};
  if (qrx_term_is_not(env, lit)) {
    l.positive = false;
    lit = qrx_term_get_arg(lit, 0);
  }
  QrxEnc_timed_var_from_term(enc, lit, &l.var, &l.time);
  return l;
}

// Calls fn with each literal of a model that names a timed variable, from
// the last to the first.
template <typename Fn> void for_each_literal(QrxEnc_ptr enc, qrx_term* model, int size, Fn fn) {
  for (int i = size - 1; i >= 0; --i) {
    Literal l = literal_of(enc, model[i]);
    if (l.var != Nil) fn(l);
  }
}

// State handed through the solver's untyped callback pointer. The result starts as FALSE and gains
// one disjunct per model, so it stays FALSE when no model is reported.
struct ExprModels {
  QrxEnc_ptr enc;
  node_ptr result;
};
int expr_model(qrx_term* model, int size, void* data) {
  ExprModels* m = static_cast<ExprModels*>(data);
  QrxEnc_ptr enc = m->enc;
  ExprMgr_ptr em = exprs_of(enc);
  node_ptr cube = ExprMgr_true(em);
  node_ptr group = Nil;
  int group_time = -1;
  // Places the literals gathered for one time under a single time operator and conjoins them to
  // the cube. Resetting group to Nil makes a second call harmless and lets the next literal start
  // a new group.
  auto close = [&] {
    if (group != Nil)
      cube = ExprMgr_and(em, cube, QrxEnc_expr_to_timed_expr(enc, group, group_time));
    group = Nil;
  };
  // Only neighbouring literals of equal time share a group. Visiting a at 0, not b at 0 and a at 1
  // yields (a and not b) at 0, conjoined with a at 1. A time that turns up again later opens
  // another group, which changes the shape of the formula but not its meaning.
  for_each_literal(enc, model, size, [&](const Literal& l) {
    node_ptr e = l.positive ? l.var : ExprMgr_not(em, l.var);
    if (group != Nil && l.time != group_time) close();
    group = group == Nil ? e : ExprMgr_and(em, group, e);
    group_time = l.time;
  });
  // The loop closes a group only when the time changes, so the last one is still open here and
  // would otherwise be lost from the cube.
  close();
  m->result = ExprMgr_or(em, cube, m->result);
  return 1;
}

// Counterpart of ExprModels for decision diagrams. The result holds a reference that
// all_models_bdd passes on to its caller.
struct BddModels {
  QrxEnc_ptr enc;
  bdd_ptr result;
};
int bdd_model(qrx_term* model, int size, void* data) {
  BddModels* m = static_cast<BddModels*>(data);
  QrxEnc_ptr enc = m->enc;
  BddEnc_ptr bdd = QrxEnc_get_bdd_enc(enc);
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd);
  ExprMgr_ptr em = exprs_of(enc);
  bdd_ptr cube = bdd_true(dd);
  for_each_literal(enc, model, size, [&](const Literal& l) {
    // A diagram knows only current and next variables: x at time 1 becomes next(x), while x at any
    // other time reads as the current x. The atoms should therefore lie at times 0 and 1, or
    // different steps fall together.
    node_ptr v = l.time == 1 ? ExprMgr_next(em, l.var, enc->symb_table) : l.var;
    bdd_ptr b = BddEnc_expr_to_bdd(bdd, l.positive ? v : ExprMgr_not(em, v), Nil);
    bdd_and_accumulate(dd, &cube, b);
    // The cube now covers this literal, so the literal's own reference is given back. The cube is
    // released in the same way once it has been added to the result.
    bdd_free(dd, b);
  });
  bdd_or_accumulate(dd, &m->result, cube);
  bdd_free(dd, cube);
  return 1;
}

// Runs the enumeration and returns the disjunction of all reported cubes. The caller owns the
// returned diagram and must free it.
bdd_ptr all_models_bdd(QrxEnc_ptr enc, const std::vector<qrx_term>& atoms) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(QrxEnc_get_bdd_enc(enc));
  BddModels m{enc, bdd_false(dd)};
  const int r = qrx_all_sat(QrxEnc_get_environment(enc), const_cast<qrx_term*>(atoms.data()),
                            atoms.size(), bdd_model, &m);
  // For this return code the answer is TRUE, whatever the callback gathered. The gathered diagram
  // is freed first so that its reference does not leak.
  if (r == -2) {
    bdd_free(dd, m.result);
    m.result = bdd_true(dd);
  }
  return m.result;
}

struct CallbackModels {
  QrxEnc_ptr enc;
  bool timed;
  Qrx_all_sat_callback cb;
  void* user_data;
};
// Translates one model into a list of expressions for the user's callback, with or without times
// as the timed flag says.
int callback_model(qrx_term* model, int size, void* data) {
  CallbackModels* m = static_cast<CallbackModels*>(data);
  NodeList_ptr list = NodeList_create();
  // Walking backwards while prepending keeps the solver's order: literals l0, l1, l2 are prepended
  // as l2, l1, l0 and the list reads l0, l1, l2.
  for (int i = size - 1; i >= 0; --i) {
    node_ptr e = m->timed ? QrxEnc_term_to_timed_expr(m->enc, model[i])
                          : QrxEnc_term_to_untimed_expr_optimized(m->enc, model[i]);
    NodeList_prepend(list, e);
  }
  // The list lives only for the duration of this call, so a callback that wants to keep it must
  // copy it. The callback's return value is passed to the solver unchanged.
  const int r = m->cb(list, m->user_data);
  NodeList_destroy(list);
  return r;
}

// Shared body of the two public all-SAT functions. The set members become the atoms of the
// enumeration, and the solver's return code goes back to the caller untranslated.
int all_sat_callbacks(QrxEnc_ptr enc, Set_t exprs, bool timed, Qrx_all_sat_callback cb,
                      void* user_data) {
  std::vector<qrx_term> atoms;
  for (Set_Iterator_t it = Set_GetFirstIter(exprs); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    atoms.push_back(QrxEnc_expr_to_term(enc, Set_GetMember(exprs, it)));
  CallbackModels m{enc, timed, cb, user_data};
  return qrx_all_sat(QrxEnc_get_environment(enc), atoms.data(), atoms.size(), callback_model, &m);
}

} // namespace

// Turns a solver value into a node whose form follows the variable's declared type. An error term
// gives a default instead: FALSE, 0, 0.0 or the zero word. Arrays have no such default and must
// come with a real value.
node_ptr qrx_model_extract_var_assign(QrxEnc_ptr enc, node_ptr var, qrx_term value) {
  TesselEnv_ptr env = env_of(enc);
  ExprMgr_ptr em = exprs_of(enc);
  SymbType_ptr type = SymbTable_get_var_type(enc->symb_table, var);
  switch (SymbType_get_tag(type)) {
  case SYMB_TYPE_BOOLEAN:
    return boolean_value(enc, value);
  case SYMB_TYPE_INTEGER:
    return value == QRX_ERROR_TERM ? ExprMgr_number(em, 0) : integer_value(enc, value);
  case SYMB_TYPE_REAL:
  case SYMB_TYPE_CONTINUOUS: {
    if (value == QRX_ERROR_TERM) return real_node(enc, "0.0");
    node_ptr e = QrxEnc_term_to_timed_expr(enc, value);
    // Keeps integral values recognisable as reals: a decoded 3 is returned as 3.0. Other values,
    // fractions or symbolic ones, stay as decoded.
    if (Node_is_integer_constant(e)) return real_node(enc, Node_integer_text(e) + ".0");
    return e;
  }
  case SYMB_TYPE_SIGNED_WORD:
  case SYMB_TYPE_UNSIGNED_WORD: {
    const bool s = SymbType_get_tag(type) == SYMB_TYPE_SIGNED_WORD;
    const int width = SymbType_get_word_width(type);
    WordNumberMgr_ptr wm = TesselEnv_words(env);
    WordNumber_ptr w = nullptr;
    if (value == QRX_ERROR_TERM) {
      w = s ? WordNumberMgr_signed_integer_to_word_number(wm, 0, width)
            : WordNumberMgr_integer_to_word_number(wm, 0, width);
    } else {
      mpq_t q;
      mpq_init(q);
      // The word is built from the numerator's decimal text and the declared width, so value 5 at
      // width 8 is read from "5_8". The text has the same form for signed and unsigned words; the
      // kind of node made below tells them apart.
      if (qrx_term_to_number(QrxEnc_get_environment(enc), value, q) == 0) {
        char* num = mpz_get_str(nullptr, 10, mpq_numref(q));
        w = qrx_term_repr_bv(env, (std::string(num) + "_" + std::to_string(width)).c_str());
        // mpz_get_str allocated this text itself because it was given a null buffer, so it has to
        // be freed here.
        std::free(num);
      }
      mpq_clear(q);
      // w is still null if the term was not convertible or its text was rejected; both cases end
      // in the same error.
      if (w == nullptr)
        ErrorMgr_internal_error(TesselEnv_errors(env), "failed conversion from term: %s",
                                repr(value).c_str());
    }
    return NodeMgr_find_node(TesselEnv_nodes(env), s ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD,
                             NODE_PTR(w), Nil);
  }
  case SYMB_TYPE_WORDARRAY:
  case SYMB_TYPE_INTARRAY:
    if (value == QRX_ERROR_TERM) error_unreachable_code();
    return array_value(enc, var, type, value);
  default:
    error_unreachable_code();
  }
}

node_ptr Qrx_get_timed_var_value(QrxEnc_ptr enc, node_ptr var, int time) {
  // next(x) at time 3 is read as x at time 4.
  if (node_get_type(var) == NEXT) {
    var = car(var);
    ++time;
  }
  SymbTable_ptr st = enc->symb_table;
  SymbType_ptr type = SymbTable_get_var_type(st, var);
  // Words are read directly even if the Boolean encoding has bits for them, as are variables of
  // infinite precision and those without bits.
  const bool direct =
      SymbType_is_infinite_precision(type) || !has_bits(enc, var) || SymbType_is_word(type);
  return var_value(enc, var, time, !direct);
}

// Returns a conjunction of equalities for the listed variables: a plain entry is read at time 0, a
// NEXT entry at time 1. An empty list gives TRUE.
node_ptr _Qrx_get_assign(QrxEnc_ptr enc, NodeList_ptr vars) {
  ExprMgr_ptr em = exprs_of(enc);
  SymbTable_ptr st = enc->symb_table;
  node_ptr res = ExprMgr_true(em);
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr entry = NodeList_get_elem_at(vars, it);
    const bool next = node_get_type(entry) == NEXT;
    node_ptr var = next ? car(entry) : entry;
    const bool bits = SymbTable_is_var_finite(st, var) && has_bits(enc, var) &&
                      !SymbType_is_word(SymbTable_get_var_type(st, var));
    node_ptr value = var_value(enc, var, next ? 1 : 0, bits);
    // The new equality goes in front, so the conjunction lists the variables in reverse order. For
    // a NEXT entry the left side is next(var), although the value was looked up under the bare
    // variable.
    res =
        ExprMgr_and(em, ExprMgr_equal(em, next ? ExprMgr_next(em, var, st) : var, value, st), res);
  }
  return res;
}

// The result is null when the model cannot be read. The filler has then already destroyed the new
// trace, so nothing is left to release.
Trace_ptr Qrx_create_trace_from_qrx_model(QrxEnc_ptr enc, NodeList_ptr language, TraceType type,
                                          const char* desc, int k) {
  Trace_ptr trace = Trace_create(enc->symb_table, desc, type, language, false);
  return Qrx_fill_trace_from_qrx_model(enc, k, trace);
}

Trace_ptr Qrx_fill_trace_from_qrx_model(QrxEnc_ptr enc, int k, Trace_ptr trace) {
  return Qrx_fill_trace_from_qrx_model_extended(enc, k, trace, false);
}

Trace_ptr Qrx_fill_trace_from_qrx_model_extended(QrxEnc_ptr enc, int k, Trace_ptr trace,
                                                 bool exclude) {
  return Qrx_fill_trace_from_qrx_model_at(enc, 0, k, trace, exclude);
}

Trace_ptr Qrx_fill_trace_from_qrx_model_at(QrxEnc_ptr enc, int first, int k, Trace_ptr trace,
                                           bool exclude) {
  return Qrx_fill_trace_from_qrx_model_strided(enc, first, 1, 0, k, trace, exclude);
}

// Fills steps 0 to k from unrolling times that lie stride apart, with inputs read input_shift
// later than states. With first 2, stride 3, shift 1 and k 2, states come from times 2, 5 and 8
// and inputs from times 3 and 6. Returns the given trace, or null after destroying it, so callers
// must go on with the returned pointer only.
Trace_ptr Qrx_fill_trace_from_qrx_model_strided(QrxEnc_ptr enc, int first, int stride,
                                                int input_shift, int k, Trace_ptr trace,
                                                bool exclude) {
  TesselEnv_ptr env = env_of(enc);
  qrx_env qenv = QrxEnc_get_environment(enc);
  SymbTable_ptr st = enc->symb_table;
  ExprMgr_ptr em = exprs_of(enc);
  // Probes with the constant true to find out whether the solver offers models at all. Only a
  // message starting with the 13 letters of "unimplemented" ends here; other errors are left to
  // the individual reads below.
  if (qrx_get_model_value(qenv, qrx_make_true(qenv)) == QRX_ERROR_TERM &&
      std::string(qrx_last_error_message(qenv)).compare(0, 13, "unimplemented") == 0) {
    StreamMgr_print_output(TesselEnv_streams(env), "-- counterexample trace not available\n");
    Trace_destroy(trace);
    return nullptr;
  }
  // The trace's symbols may include some that are not variables; only variables have values to
  // read from the model.
  std::vector<node_ptr> vars;
  NodeList_ptr symbols = Trace_get_symbols(trace);
  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr s = NodeList_get_elem_at(symbols, it);
    if (SymbTable_is_symbol_var(st, s)) vars.push_back(s);
  }
  if (k < 0) {
    ErrorMgr_internal_error(TesselEnv_errors(env),
                            "%s:%d:%s: Negative counter-example length not allowed (%d)",
                            "caldra/core/quorix/models/QrxModels.cpp", __LINE__, __func__, k);
  }
  // Covers the latest time that can be asked for, including the input shift at the last step, so
  // the unrolling is extended once before any read.
  const int last = first + stride * k + input_shift;
  if (QrxEnc_get_max_time(enc) < last) QrxEnc_allocates_vars_upto_time(enc, last);
  // The trace is taken to hold its first step already, so k more make the k + 1 steps that the
  // loop below fills.
  for (int i = 1; i <= k; ++i)
    Trace_append_step(trace);
  // One record per bit-read variable, reused for every step; a null entry marks a variable that is
  // read directly.
  std::vector<BitValues_ptr> records(vars.size(), nullptr);
  for (size_t j = 0; j < vars.size(); ++j)
    if (bit_read(enc, vars[j])) records[j] = BitValues_create(enc->bool_enc, vars[j]);
  // A value the solver cannot give (it calls its model invalid) ends the
  // extraction: a trace of made-up values never reaches the user.
  bool invalid = false;
  for (int i = 0; i <= k && !invalid; ++i) {
    for (size_t j = 0; j < vars.size(); ++j) {
      node_ptr var = vars[j];
      const bool input = SymbTable_is_symbol_input_var(st, var);
      // An input belongs to the transition into the following step, so the input read for i is
      // stored at i + 1. At i = k there is no such step and the input is skipped.
      const int step = input ? i + 1 : i;
      if (step > k) continue;
      const int time = first + stride * i + (input ? input_shift : 0);
      node_ptr value = Nil;
      if (records[j] != nullptr) {
        value = value_from_bits(enc, records[j], var, time, &invalid);
      } else {
        // Bits of the Boolean encoding get no entry of their own in the trace; their scalar
        // variable already shows their value.
        if (BoolEnc_is_var_bit(enc->bool_enc, var)) continue;
        value = direct_value(enc, var, time, &invalid);
      }
      // Leaves before the made-up default is stored. The outer loop tests the same flag and stops
      // as well.
      if (invalid) break;
      Trace_step_put_value(trace, Trace_ith_iter(trace, static_cast<unsigned>(step) + 1), var,
                           value);
      if (exclude) {
        // NOT(var = value) at time i, the comparison untimed inside, so that
        // variables encoded by bits are booleanised as in any untimed
        // relation (the booleaniser knows no explicit times).
        QrxEnc_assert_expr(enc, QrxEnc_expr_to_timed_expr(
                                    enc, ExprMgr_not(em, ExprMgr_equal(em, var, value, st)), time));
      }
    }
  }
  // Released before the validity test, so that the failing path frees the records too.
  for (BitValues_ptr bv : records)
    if (bv != nullptr) BitValues_destroy(bv);
  if (invalid) {
    qrx_print_last_error(error_stream(enc), qenv);
    StreamMgr_print_output(TesselEnv_streams(env), "-- counterexample trace not available\n");
    Trace_destroy(trace);
    return nullptr;
  }
  // Functions have no step: their values are stored once for the whole trace. If the iterator
  // cannot be created, the trace is still returned, just without function values.
  qrx_model_iterator iter = qrx_create_model_iterator(qenv);
  if (iter != QRX_ERROR_MODEL_ITERATOR) {
    qrx_term t = nullptr, v = nullptr;
    while (qrx_model_iterator_has_next(iter) && qrx_model_iterator_next(iter, &t, &v) == 0) {
      // Plain constants are skipped, which leaves functions with arguments.
      if (qrx_term_is_uf(qenv, t) && !qrx_term_is_constant(qenv, t)) {
        Trace_rigidfunctions_put_value(trace, QrxEnc_term_to_untimed_expr(enc, t),
                                       QrxEnc_term_to_untimed_expr(enc, v));
      }
    }
    qrx_destroy_model_iterator(iter);
  }
  return trace;
}

// Builds a counterexample over the variables of all layers committed to the encoder, registers it
// with the trace manager and has it shown. Returns null, with nothing registered, if the model
// cannot be read.
Trace_ptr Qrx_models_create_and_print_trace(QrxEnc_ptr enc, int k) {
  TesselEnv_ptr env = env_of(enc);
  TraceMgr_ptr tm = TesselEnv_traces(env);
  const std::vector<const char*> names = BaseEnc_get_committed_layer_names(BASE_ENC(enc));
  array_t* layers = array_alloc(const char*, 0);
  for (const char* n : names) {
    array_insert_last(const char*, layers, n);
    // Layers already known to the trace manager are left alone, so repeated calls do not register
    // a name twice.
    if (!TraceMgr_is_layer_registered(tm, n)) TraceMgr_register_layer(tm, n);
  }
  NodeList_ptr language = SymbTable_get_layers_sf_vars(enc->symb_table, layers);
  array_free(layers);
  Trace_ptr trace = Trace_create(enc->symb_table, "QRX BMC Counterexample",
                                 TRACE_TYPE_COUNTEREXAMPLE, language, false);
  NodeList_destroy(language);
  trace = Qrx_fill_trace_from_qrx_model(enc, k, trace);
  // The filler has already printed its notice and destroyed the trace, so the introductory line
  // below must not appear.
  if (trace == nullptr) return nullptr;
  StreamMgr_print_output(TesselEnv_streams(env),
                         "-- as demonstrated by the following execution sequence\n");
  TraceMgr_register_trace(tm, trace);
  TraceMgr_execute_plugin(tm, nullptr, -1, -1);
  return trace;
}

// Collects the atoms variable by variable, each at times 0 to k: for a and b with k = 1 the order
// is a at 0, a at 1, b at 0, b at 1. The caller releases the array with delete[]; null or empty
// vars give a null array and count 0.
void Qrx_get_important_vars(QrxEnc_ptr enc, NodeList_ptr vars, int k, qrx_term** out, int* count) {
  *out = nullptr;
  *count = 0;
  if (vars == nullptr || NodeList_get_length(vars) == 0) return;
  NodeList_ptr enc_vars = QrxEnc_get_encodable_vars(enc, vars);
  std::vector<qrx_term> atoms;
  if (QrxEnc_get_max_time(enc) < k) QrxEnc_allocates_vars_upto_time(enc, k);
  for (ListIter_ptr it = NodeList_get_first_iter(enc_vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(enc_vars, it);
    if (SymbType_is_word(SymbTable_get_var_type(enc->symb_table, v))) continue;
    for (int t = 0; t <= k; ++t) {
      qrx_term term = QrxEnc_term_from_timed_var(enc, v, t);
      // Variables without a term at this time are left out, so the count can be smaller than
      // variables times k + 1.
      if (term != QRX_ERROR_TERM) atoms.push_back(term);
    }
  }
  NodeList_destroy(enc_vars);
  give_out(atoms, out, count);
}

// Like Qrx_get_important_vars, but each entry brings its own time: an ATTIME entry names it, NEXT
// means 1 and a bare variable means 0. A variable listed twice contributes its atoms twice.
void Qrx_get_important_vars_timed_list(QrxEnc_ptr enc, NodeList_ptr timed, qrx_term** out,
                                       int* count) {
  *out = nullptr;
  *count = 0;
  if (timed == nullptr || NodeList_get_length(timed) == 0) return;
  std::vector<qrx_term> atoms;
  for (ListIter_ptr it = NodeList_get_first_iter(timed); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr e = NodeList_get_elem_at(timed, it);
    node_ptr var = e;
    int t = 0;
    switch (node_get_type(e)) {
    case ATTIME:
      var = car(e);
      t = node_get_int(cdr(e));
      break;
    case NEXT:
      var = car(e);
      t = 1;
      break;
    default:
      // A bare entry must be a declared variable; anything else is reported as an error.
      if (!SymbTable_is_symbol_var(enc->symb_table, e))
        ErrorMgr_rpterr(TesselEnv_errors(env_of(enc)),
                        "Unknown variable type found in passed list");
    }
    append_atoms(enc, var, t, atoms);
  }
  give_out(atoms, out, count);
}

// Returns a disjunction with one timed cube per model over the variables' atoms. A negative
// last_time stands for the encoder's current maximum time.
node_ptr Qrx_get_all_models_as_expr(QrxEnc_ptr enc, NodeList_ptr vars, int last_time) {
  const int k = last_time < 0 ? QrxEnc_get_max_time(enc) : last_time;
  qrx_term* atoms = nullptr;
  int n = 0;
  Qrx_get_important_vars(enc, vars, k, &atoms, &n);
  ExprModels m{enc, ExprMgr_false(exprs_of(enc))};
  qrx_all_sat(QrxEnc_get_environment(enc), atoms, static_cast<size_t>(n), expr_model, &m);
  delete[] atoms;
  return m.result;
}

// Returns the models as a diagram that the caller must free, and also prints its minterms between
// two star lines.
bdd_ptr Qrx_get_all_models_as_bdd(QrxEnc_ptr enc, NodeList_ptr vars, int k) {
  QrxEnc_allocates_vars_upto_time(enc, k);
  qrx_term* atoms = nullptr;
  int n = 0;
  Qrx_get_important_vars(enc, vars, k, &atoms, &n);
  // The atoms are copied, so the array can be released right after. No atoms arrive as null and 0,
  // which makes an empty range.
  bdd_ptr r = all_models_bdd(enc, std::vector<qrx_term>(atoms, atoms + n));
  delete[] atoms;
  StreamMgr_ptr streams = TesselEnv_streams(env_of(enc));
  StreamMgr_print_output(streams,
                         "\n***********************************************************\n");
  dd_printminterm(BddEnc_get_dd_manager(QrxEnc_get_bdd_enc(enc)), r);
  StreamMgr_print_output(streams, "***********************************************************\n");
  return r;
}

// Same enumeration as Qrx_get_all_models_as_bdd, but with a time per entry and without printing.
// Entries at times 0 and 1 fit the current and next variables of the diagram. The caller frees the
// result.
bdd_ptr Qrx_get_all_models_as_bdd_timed_var_list(QrxEnc_ptr enc, NodeList_ptr timed) {
  qrx_term* atoms = nullptr;
  int n = 0;
  Qrx_get_important_vars_timed_list(enc, timed, &atoms, &n);
  bdd_ptr r = all_models_bdd(enc, std::vector<qrx_term>(atoms, atoms + n));
  delete[] atoms;
  return r;
}

// The callback gets each literal with its time, so x at 0 and x at 2 stay distinct.
int Qrx_timed_all_sat(QrxEnc_ptr enc, Set_t exprs, Qrx_all_sat_callback cb, void* user_data) {
  return all_sat_callbacks(enc, exprs, true, cb, user_data);
}

// The callback gets the literals without explicit times, through the encoder's optimized untimed
// conversion.
int Qrx_untimed_all_sat(QrxEnc_ptr enc, Set_t exprs, Qrx_all_sat_callback cb, void* user_data) {
  return all_sat_callbacks(enc, exprs, false, cb, user_data);
}
