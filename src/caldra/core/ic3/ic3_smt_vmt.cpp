// VMT-LIB models and the model checker: a VMT-LIB file read by the SMT
// IC3 engine becomes the environment's model (variables and functions in
// the layer "model", a flat hierarchy, the property database), and the
// engine's model of a property is written as VMT-LIB, or in the older form
// of named SMT-LIB 2 formulas.
#include "caldra/core/ic3/ic3_smt.h"
#include "caldra/core/ic3/ic3_smt_int.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/compile/symb_table/NFunction.h"
#include "tessel/core/compile/symb_table/SymbCache.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/ProblemDb.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumberMgr.h"

#include "qrx/api/quorix.h"

#include <cstdint>
#include <cstdlib>
#include <gmp.h>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Takes ownership of s. The text is copied before the buffer is released, so the caller must not
// use the pointer afterwards. A null s gives an empty string.
std::string take_text(char* s) {
  std::string out = s == nullptr ? "" : s;
  qrx_free(s);
  return out;
}

// The reading environment: a solver environment of its own with an engine
// on it, both released however the read ends.
struct VmtReader {
  // The configuration is needed only while the environment is created and is destroyed right
  // after. When no environment comes back the engine stays null too, so testing engine alone tells
  // whether the reader is usable.
  VmtReader() {
    qrx_config cfg = qrx_create_config();
    qrx_set_option(cfg, "allow_bool_function_args", "true");
    env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    engine = env == nullptr ? nullptr : qrx_create_ic3(env);
  }
  // The engine was created on the environment, so it has to be released first.
  ~VmtReader() {
    if (engine != nullptr) qrx_destroy_ic3(engine);
    if (env != nullptr) qrx_destroy_env(env);
  }
  // Copying is ruled out because two copies would destroy the same engine and environment twice.
  VmtReader(const VmtReader&) = delete;
  VmtReader& operator=(const VmtReader&) = delete;
  // Falls back to a fixed text when there is no engine to ask or its message is empty, so the
  // printed error always says something.
  std::string error() const {
    const char* msg = engine == nullptr ? nullptr : qrx_ic3_last_error_message(engine);
    return msg == nullptr || *msg == '\0' ? "cannot create the SMT IC3 engine" : msg;
  }

  qrx_env env = nullptr;
  qrx_ic3 engine = nullptr;
};

} // namespace

// The conversion context of a read: the maps from solver declarations and
// terms to the model's names and expressions, and the first failure.
struct Ic3VmtContext {
  TesselEnv_ptr env;
  qrx_env qenv;
  NodeMgr_ptr nm;
  ExprMgr_ptr em;
  SymbTable_ptr st;
  // Null until the layer exists. The clean-up after a failed read uses this to tell whether there
  // is a layer to remove.
  SymbLayer_ptr layer;
  std::unordered_map<std::size_t, node_ptr> decls; // declaration id -> name, Nil: unsupported
  std::vector<qrx_decl> functions;                 // in order of first occurrence
  // Shared by the conversions of all roots, so a subterm that occurs in both the initial and the
  // transition formula is converted once. State variables are entered before any formula is
  // converted.
  std::unordered_map<qrx_term, node_ptr> terms;
  std::string failure;                            // empty while the conversion goes on
  std::unordered_set<std::string> constant_names; // of every constant of the file
};

namespace {

// Builds a flat name, DOT with an empty left side, the same form ic3_vmt_declare_var gives to
// variables.
node_ptr model_name(Ic3VmtContext& c, const std::string& name) {
  return NodeMgr_find_node(c.nm, DOT, Nil, sym_intern(c.env, name.c_str()));
}

node_ptr number_node(Ic3VmtContext& c, std::size_t n) {
  return ExprMgr_number(c.em, static_cast<int>(n));
}

// Only the first failure is kept. Later ones are usually consequences of it, and a non-empty text
// is also what stops the conversion.
void fail(Ic3VmtContext& c, const std::string& what) {
  if (c.failure.empty()) c.failure = what;
}

std::string type_text(qrx_type t) {
  return take_text(qrx_type_repr(t));
}

} // namespace

namespace {

// The symbol table's shared type of a sort (never destroyed by its users),
// for the element sorts of arrays; null for a sort without a type.
SymbType_ptr vmt_shared_type(TesselEnv_ptr env, qrx_env qenv, qrx_type t) {
  std::size_t width = 0;
  qrx_type index = nullptr, element = nullptr;
  if (qrx_is_bool_type(qenv, t)) return SymbTablePkg_boolean_type(env);
  if (qrx_is_integer_type(qenv, t)) return SymbTablePkg_integer_type(env);
  if (qrx_is_rational_type(qenv, t)) return SymbTablePkg_real_type(env);
  if (qrx_is_bv_type(qenv, t, &width))
    return SymbTablePkg_unsigned_word_type(env, static_cast<int>(width));
  if (!qrx_is_array_type(qenv, t, &index, &element)) return nullptr;
  // Nested arrays are resolved from the inside out. An array from integers to arrays from 8-bit
  // words to Booleans becomes an integer array over a word array of width 8 over boolean. An
  // element sort without a type makes the whole array unsupported.
  SymbType_ptr sub = vmt_shared_type(env, qenv, element);
  if (sub == nullptr) return nullptr;
  if (qrx_is_integer_type(qenv, index)) return SymbTablePkg_intarray_type(env, sub);
  if (qrx_is_bv_type(qenv, index, &width))
    return SymbTablePkg_wordarray_type(env, static_cast<int>(width), sub);
  return nullptr;
}

} // namespace

// Unlike the shared types above, the result is created for the caller, who must destroy it or hand
// it on. Null means that the sort has no type in the model language. A bit vector of width 8
// becomes an unsigned word type whose body is the number 8.
SymbType_ptr ic3_vmt_type_to_symb_type(TesselEnv_ptr env, qrx_env qenv, qrx_type t) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  std::size_t width = 0;
  qrx_type index = nullptr, element = nullptr;
  if (qrx_is_bool_type(qenv, t)) return SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil);
  if (qrx_is_integer_type(qenv, t)) return SymbType_create(env, SYMB_TYPE_INTEGER, Nil);
  if (qrx_is_rational_type(qenv, t)) return SymbType_create(env, SYMB_TYPE_REAL, Nil);
  if (qrx_is_bv_type(qenv, t, &width))
    return SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD,
                           ExprMgr_number(TesselEnv_exprs(env), static_cast<int>(width)));
  if (qrx_is_array_type(qenv, t, &index, &element)) {
    // an array type owns no element type: the element is a shared one
    SymbType_ptr sub = vmt_shared_type(env, qenv, element);
    if (sub == nullptr) return nullptr;
    // The two array types keep their bodies in different shapes: an integer array has the element
    // type at the head of the pair, a word array has the index width there and the element type in
    // the tail.
    if (qrx_is_integer_type(qenv, index))
      return SymbType_create(env, SYMB_TYPE_INTARRAY, NodeMgr_cons(nm, NODE_PTR(sub), Nil));
    if (qrx_is_bv_type(qenv, index, &width))
      return SymbType_create(
          env, SYMB_TYPE_WORDARRAY,
          NodeMgr_cons(nm, ExprMgr_number(TesselEnv_exprs(env), static_cast<int>(width)),
                       NODE_PTR(sub)));
  }
  return nullptr;
}

// Gives a sort as an expression node rather than as a symbol table type, which is the form a
// constant array carries inside the expression. Nil means that no such node can be given, and the
// caller must then reject the term.
node_ptr ic3_vmt_type_to_type_node(NodeMgr_ptr nm, ExprMgr_ptr em, qrx_env qenv, qrx_type t) {
  std::size_t width = 0;
  qrx_type index = nullptr, element = nullptr;
  if (qrx_is_integer_type(qenv, t)) return NodeMgr_find_node(nm, INTEGER, Nil, Nil);
  if (qrx_is_rational_type(qenv, t)) return NodeMgr_find_node(nm, REAL, Nil, Nil);
  if (qrx_is_bv_type(qenv, t, &width))
    return NodeMgr_find_node(nm, UNSIGNED_WORD, ExprMgr_number(em, static_cast<int>(width)), Nil);
  if (qrx_is_array_type(qenv, t, &index, &element)) {
    node_ptr el = ic3_vmt_type_to_type_node(nm, em, qenv, element);
    if (el == Nil) return Nil;
    if (qrx_is_bv_type(qenv, index, &width))
      return NodeMgr_find_node(nm, WORDARRAY_TYPE, ExprMgr_number(em, static_cast<int>(width)), el);
    return NodeMgr_find_node(nm, INTARRAY_TYPE, el, Nil);
  }
  return Nil;
}

// Declares the solver constant t in the layer, under the given name or, when name is null, under
// the solver's own. Nil is returned both for a sort without a type and for a name the layer
// refuses, and nothing is declared in either case.
node_ptr ic3_vmt_declare_var(TesselEnv_ptr env, qrx_env qenv, NodeMgr_ptr nm, SymbLayer_ptr layer,
                             qrx_term t, bool state, const char* name) {
  SymbType_ptr type = ic3_vmt_type_to_symb_type(env, qenv, qrx_term_get_type(t));
  if (type == nullptr) return Nil;
  const std::string own =
      name != nullptr ? name : take_text(qrx_decl_get_name(qrx_term_get_decl(t)));
  node_ptr var = NodeMgr_find_node(nm, DOT, Nil, sym_intern(env, own.c_str()));
  // The type is handed to the layer only by a declaration. When the name is refused it still
  // belongs to this function and has to be destroyed here.
  if (!SymbLayer_can_declare_var(layer, var)) {
    SymbType_destroy(type);
    return Nil;
  }
  if (state)
    SymbLayer_declare_state_var(layer, var, type);
  else
    SymbLayer_declare_input_var(layer, var, type);
  return var;
}

namespace {

// The model's name of the solver's constant: its own, except that the
// suffix "__AT0" the writer gives a variable at the current step is
// dropped when no other constant of the file has the shorter name, so that
// a model written and read again keeps its names.
std::string model_var_name(const Ic3VmtContext& c, qrx_term t) {
  std::string name = take_text(qrx_decl_get_name(qrx_term_get_decl(t)));
  static constexpr std::string_view kStep = "__AT0";
  // The comparison is strict so that a constant called just "__AT0" does not end up with an empty
  // name.
  if (name.size() > kStep.size() &&
      name.compare(name.size() - kStep.size(), kStep.size(), kStep) == 0) {
    std::string base = name.substr(0, name.size() - kStep.size());
    // With "x__AT0" in the file the variable becomes "x", but if the file also has a constant "x"
    // the long name is kept and the two stay apart. This relies on constant_names being filled
    // before the first variable is declared.
    if (c.constant_names.count(base) == 0) return base;
  }
  return name;
}

// A variable of the model for the solver's constant t, or Nil with the
// failure recorded.
node_ptr declare_var(Ic3VmtContext& c, qrx_term t, bool state) {
  node_ptr var =
      ic3_vmt_declare_var(c.env, c.qenv, c.nm, c.layer, t, state, model_var_name(c, t).c_str());
  if (var == Nil)
    fail(c, "variable " + take_text(qrx_term_repr(t)) + " of type " +
                type_text(qrx_term_get_type(t)) + " cannot be declared");
  return var;
}

// A number of the solver as the expression of its type.
node_ptr convert_number(Ic3VmtContext& c, qrx_term t) {
  qrx_type type = qrx_term_get_type(t);
  mpq_t q;
  mpq_init(q);
  if (qrx_term_to_number(c.qenv, t, q) != 0) {
    mpq_clear(q);
    fail(c, "unsupported number " + take_text(qrx_term_repr(t)));
    return Nil;
  }
  // The sign is taken off here and put back as a unary minus at the end, so the literals built in
  // between are never negative. For example, the rational -3/4 becomes the minus of "f'3/4".
  const bool negative = mpq_sgn(q) < 0;
  mpq_abs(q, q);
  const std::string num = take_text(mpz_get_str(nullptr, 10, mpq_numref(q)));
  const std::string den = take_text(mpz_get_str(nullptr, 10, mpq_denref(q)));
  // Decides whether std::atoi can read the numerator into an int. An integer 5 becomes a plain
  // NUMBER, while 2147483648 is kept as the text "f'2147483648/1" and so loses no digits.
  const bool small = mpz_fits_slong_p(mpq_numref(q)) && mpz_cmp_si(mpq_numref(q), 2147483647) < 0;
  // The last use of q is above, so the returns below have nothing left to release.
  mpq_clear(q);
  std::size_t width = 0;
  UStringMgr_ptr strings = TesselEnv_strings(c.env);
  node_ptr r = Nil;
  if (qrx_is_integer_type(c.qenv, type)) {
    r = small ? NodeMgr_find_node(c.nm, NUMBER, NODE_FROM_INT(std::atoi(num.c_str())), Nil)
              : NodeMgr_find_node(
                    c.nm, NUMBER_FRAC,
                    NODE_PTR(UStringMgr_find_string(strings, ("f'" + num + "/1").c_str())), Nil);
  } else if (qrx_is_rational_type(c.qenv, type)) {
    r = NodeMgr_find_node(
        c.nm, NUMBER_FRAC,
        NODE_PTR(UStringMgr_find_string(strings, ("f'" + num + "/" + den).c_str())), Nil);
  } else if (qrx_is_bv_type(c.qenv, type, &width)) {
    // Words are built by parsing their textual form: value 5 at width 8 is written "0ud8_5". The
    // parser reports a text it cannot accept by returning null.
    const std::string text = "0ud" + std::to_string(width) + "_" + num;
    const char* err = nullptr;
    WordNumber_ptr w =
        WordNumberMgr_parsed_string_to_word_number(TesselEnv_words(c.env), text.c_str(), &err);
    if (w == nullptr) {
      fail(c, "unsupported word constant " + text);
      return Nil;
    }
    r = NodeMgr_find_node(c.nm, NUMBER_UNSIGNED_WORD, NODE_PTR(w), Nil);
  } else {
    fail(c, "unsupported number " + take_text(qrx_term_repr(t)) + " of type " + type_text(type));
    return Nil;
  }
  return negative ? NodeMgr_find_node(c.nm, UMINUS, r, Nil) : r;
}

// The solver's bit vectors carry no sign, and this conversion represents them as unsigned words
// throughout. Signed operators therefore cast their operands to signed first, and those that yield
// a word cast the result back, so that c.terms never mixes the two kinds.
node_ptr signed_of(Ic3VmtContext& c, node_ptr e) {
  return ExprMgr_unsigned_word_to_signed(c.em, e);
}
node_ptr unsigned_of(Ic3VmtContext& c, node_ptr e) {
  return ExprMgr_signed_word_to_unsigned(c.em, e);
}

// The expression of t over the conversions of its arguments a.
node_ptr convert_application(Ic3VmtContext& c, qrx_term t, const std::vector<node_ptr>& a) {
  qrx_env q = c.qenv;
  ExprMgr_ptr em = c.em;
  SymbTable_ptr st = c.st;
  std::size_t n = 0, m = 0;
  auto arg = [&](std::size_t i) { return i < a.size() ? a[i] : Nil; };
  if (qrx_term_is_true(q, t)) return ExprMgr_true(em);
  if (qrx_term_is_false(q, t)) return ExprMgr_false(em);
  if (qrx_term_is_number(q, t)) return convert_number(c, t);
  // State variables and their next-state constants are already in c.terms and never get here. A
  // constant that does is therefore free in the formulas and becomes an input variable.
  if (a.empty() && qrx_term_is_constant(q, t)) return declare_var(c, t, false);
  // One model operator serves both the Boolean and the bitwise form, since the types of the
  // operands tell them apart.
  if (qrx_term_is_and(q, t) || qrx_term_is_bv_and(q, t)) return ExprMgr_and(em, arg(0), arg(1));
  if (qrx_term_is_or(q, t) || qrx_term_is_bv_or(q, t)) return ExprMgr_or(em, arg(0), arg(1));
  if (qrx_term_is_not(q, t) || qrx_term_is_bv_not(q, t)) return ExprMgr_not(em, arg(0));
  if (qrx_term_is_iff(q, t)) return ExprMgr_iff(em, arg(0), arg(1));
  if (qrx_term_is_plus(q, t) || qrx_term_is_bv_plus(q, t)) return ExprMgr_plus(em, arg(0), arg(1));
  if (qrx_term_is_times(q, t) || qrx_term_is_bv_times(q, t))
    return ExprMgr_times(em, arg(0), arg(1));
  if (qrx_term_is_divide(q, t) || qrx_term_is_bv_udiv(q, t))
    return ExprMgr_divide(em, arg(0), arg(1));
  if (qrx_term_is_floor(q, t)) return ExprMgr_floor(em, arg(0));
  if (qrx_term_is_leq(q, t) || qrx_term_is_bv_uleq(q, t)) return ExprMgr_le(em, arg(0), arg(1), st);
  if (qrx_term_is_equal(q, t)) return ExprMgr_equal(em, arg(0), arg(1), st);
  if (qrx_term_is_term_ite(q, t)) return ExprMgr_ite(em, arg(0), arg(1), arg(2), st);
  if (qrx_term_is_bv_concat(q, t)) return ExprMgr_word_concatenate(em, arg(0), arg(1));
  // The two indices found by the test become the bounds of the selection: n = 7 and m = 4 select
  // bits 7:4.
  if (qrx_term_is_bv_extract(q, t, &n, &m))
    return ExprMgr_word_bit_select(
        em, arg(0), NodeMgr_find_node(c.nm, COLON, number_node(c, n), number_node(c, m)));
  if (qrx_term_is_bv_xor(q, t)) return ExprMgr_xor(em, arg(0), arg(1));
  if (qrx_term_is_bv_ult(q, t)) return ExprMgr_lt(em, arg(0), arg(1));
  // Without the casts the order would be the unsigned one. For 8-bit operands 255 and 1 the signed
  // comparison reads -1 < 1 and holds, while the unsigned one would not.
  if (qrx_term_is_bv_slt(q, t)) return ExprMgr_lt(em, signed_of(c, arg(0)), signed_of(c, arg(1)));
  if (qrx_term_is_bv_sleq(q, t))
    return ExprMgr_le(em, signed_of(c, arg(0)), signed_of(c, arg(1)), st);
  // The solver's comparison yields a one-bit word, whereas equality in the model is Boolean, so
  // the result has to be converted for the surrounding word operators.
  if (qrx_term_is_bv_comp(q, t))
    return ExprMgr_bool_to_word1(em, ExprMgr_equal(em, arg(0), arg(1), st));
  if (qrx_term_is_bv_neg(q, t)) return ExprMgr_unary_minus(em, arg(0));
  if (qrx_term_is_bv_minus(q, t)) return ExprMgr_minus(em, arg(0), arg(1));
  if (qrx_term_is_bv_sdiv(q, t))
    return unsigned_of(c, ExprMgr_divide(em, signed_of(c, arg(0)), signed_of(c, arg(1))));
  if (qrx_term_is_bv_srem(q, t))
    return unsigned_of(c, ExprMgr_mod(em, signed_of(c, arg(0)), signed_of(c, arg(1))));
  if (qrx_term_is_bv_urem(q, t)) return ExprMgr_mod(em, arg(0), arg(1));
  if (qrx_term_is_bv_lshl(q, t)) return ExprMgr_word_left_shift(em, arg(0), arg(1));
  if (qrx_term_is_bv_lshr(q, t)) return ExprMgr_word_right_shift(em, arg(0), arg(1));
  // Only the shifted operand is made signed, which makes the shift fill with the sign bit: 8-bit
  // 128 shifted by 1 gives 192 instead of 64. The shift amount stays unsigned.
  if (qrx_term_is_bv_ashr(q, t))
    return unsigned_of(c, ExprMgr_word_right_shift(em, signed_of(c, arg(0)), arg(1)));
  if (qrx_term_is_bv_rol(q, t, &n)) return ExprMgr_word_left_rotate(em, arg(0), number_node(c, n));
  if (qrx_term_is_bv_ror(q, t, &n)) return ExprMgr_word_right_rotate(em, arg(0), number_node(c, n));
  if (qrx_term_is_bv_zext(q, t, &n)) return ExprMgr_word_extend(em, arg(0), number_node(c, n), st);
  // The cast before the extension makes the new bits copies of the sign bit. The zero extension
  // above leaves the operand unsigned for the opposite effect.
  if (qrx_term_is_bv_sext(q, t, &n))
    return unsigned_of(c, ExprMgr_word_extend(em, signed_of(c, arg(0)), number_node(c, n), st));
  if (qrx_term_is_array_read(q, t)) return ExprMgr_array_read(em, arg(0), arg(1));
  if (qrx_term_is_array_write(q, t)) return ExprMgr_array_write(em, arg(0), arg(1), arg(2));
  if (qrx_term_is_array_const(q, t)) {
    node_ptr type = ic3_vmt_type_to_type_node(c.nm, em, q, qrx_term_get_type(t));
    if (type == Nil) {
      fail(c, "unsupported array type " + type_text(qrx_term_get_type(t)));
      return Nil;
    }
    return NodeMgr_find_node(c.nm, CONST_ARRAY, NodeMgr_find_node(c.nm, ITYPE, type, Nil), arg(0));
  }
  if (qrx_term_is_uf(q, t)) {
    qrx_decl d = qrx_term_get_decl(t);
    // A Nil entry means that build_hierarchy could not declare the function. The failure is raised
    // here, where an application of it is converted.
    auto it = c.decls.find(qrx_decl_id(d));
    if (it == c.decls.end() || it->second == Nil) {
      fail(c, "unsupported function " + take_text(qrx_decl_repr(d)));
      return Nil;
    }
    // Cons puts an element in front, so the arguments are taken from the last to the first: f(x,
    // y) gives the list x, y.
    node_ptr list = Nil;
    for (auto i = a.rbegin(); i != a.rend(); ++i)
      list = NodeMgr_cons(c.nm, *i, list);
    return ExprMgr_function(em, it->second, list);
  }
  fail(c, "unsupported operator in " + take_text(qrx_term_repr(t)));
  return Nil;
}

} // namespace

// Visitor for the pass before any declaration; data must point to an Ic3VmtContext. It gathers the
// names of the constants and the functions applied in the formulas, acting only on the way up and
// always letting the visit go on.
int ic3_vmt_collect_functions(qrx_env q, qrx_term t, int preorder, void* data) {
  auto& c = *static_cast<Ic3VmtContext*>(data);
  if (preorder == 0 && qrx_term_arity(t) == 0 && qrx_term_is_constant(q, t))
    c.constant_names.insert(take_text(qrx_decl_get_name(qrx_term_get_decl(t))));
  if (preorder != 0 || !qrx_term_is_uf(q, t)) return 0;
  qrx_decl d = qrx_term_get_decl(t);
  // The Nil entry marks the function as seen but not yet declared. Insertion succeeds only the
  // first time, so each declaration enters the vector once, and the vector gives an order that
  // does not depend on hashing.
  if (c.decls.emplace(qrx_decl_id(d), Nil).second) c.functions.push_back(d);
  return 0;
}

// Visitor that converts a term bottom-up into c.terms; data must point to an Ic3VmtContext. It
// returns 2 once a failure is recorded, 1 on the way down at a term that already has a conversion,
// and 0 otherwise.
int ic3_vmt_convert_term(qrx_env /*q*/, qrx_term t, int preorder, void* data) {
  auto& c = *static_cast<Ic3VmtContext*>(data);
  if (!c.failure.empty()) return 2;
  if (c.terms.find(t) != c.terms.end()) return preorder != 0 ? 1 : 0;
  // On the way down there is nothing to do yet, because an expression can be built only after the
  // arguments have theirs.
  if (preorder != 0) return 0;
  std::vector<node_ptr> args;
  const std::size_t arity = qrx_term_arity(t);
  for (std::size_t i = 0; i < arity; ++i) {
    auto it = c.terms.find(qrx_term_get_arg(t, i));
    // The visit order should have converted every argument by now. A gap is reported as a failure
    // instead of letting an empty operand slip into the expression.
    if (it == c.terms.end()) {
      fail(c, "argument without conversion in " + take_text(qrx_term_repr(t)));
      return 2;
    }
    args.push_back(it->second);
  }
  node_ptr e = convert_application(c, t, args);
  // Checked before storing, so that a failed conversion leaves no entry that a later lookup would
  // take for a finished one.
  if (!c.failure.empty()) return 2;
  c.terms[t] = e;
  return 0;
}

namespace {

// The parts of the engine's model, read through the C interface.
struct VmtModel {
  qrx_term init = nullptr;
  qrx_term trans = nullptr;
  std::vector<std::pair<qrx_term, qrx_term>> statevars;
  std::vector<std::pair<qrx_term, int>> properties; // term, kind
};

bool read_engine_model(qrx_ic3 engine, VmtModel& m) {
  m.init = qrx_ic3_get_init(engine);
  m.trans = qrx_ic3_get_trans(engine);
  const int nvars = qrx_ic3_num_state_vars(engine);
  const int nprops = qrx_ic3_num_properties(engine);
  // A null formula or a negative count is how the engine reports an error here. The counts are
  // checked before they serve as loop bounds.
  if (m.init == nullptr || m.trans == nullptr || nvars < 0 || nprops < 0) return false;
  for (int i = 0; i < nvars; ++i) {
    qrx_term v = nullptr, n = nullptr;
    if (qrx_ic3_get_state_var(engine, i, &v, &n) != 0) return false;
    m.statevars.emplace_back(v, n);
  }
  for (int i = 0; i < nprops; ++i)
    m.properties.emplace_back(qrx_ic3_get_property(engine, i),
                              qrx_ic3_get_property_kind(engine, i));
  return true;
}

// The model's hierarchy from the converted parts; Nil after a failure.
FlatHierarchy_ptr build_hierarchy(Ic3VmtContext& c, const VmtModel& m) {
  std::vector<qrx_term> roots{m.init, m.trans};
  for (const auto& [p, kind] : m.properties)
    roots.push_back(p);
  // This has to cover all roots before any variable is declared, because model_var_name shortens a
  // name only after looking for a clash among the collected constants.
  for (qrx_term r : roots)
    qrx_visit_term(c.qenv, r, ic3_vmt_collect_functions, &c);
  for (qrx_decl d : c.functions) {
    // Releases the types made for one function at the end of its iteration, including when the
    // continue below leaves early. Entries are null where a sort had no type.
    struct Types {
      std::vector<SymbType_ptr> all;
      ~Types() {
        for (SymbType_ptr t : all)
          if (t != nullptr) SymbType_destroy(t);
      }
    } types;
    const std::size_t arity = qrx_decl_get_arity(d);
    bool supported = true;
    for (std::size_t i = 0; i < arity; ++i) {
      types.all.push_back(ic3_vmt_type_to_symb_type(c.env, c.qenv, qrx_decl_get_arg_type(d, i)));
      supported = supported && types.all.back() != nullptr;
    }
    SymbType_ptr ret = ic3_vmt_type_to_symb_type(c.env, c.qenv, qrx_decl_get_return_type(d));
    // The return type is appended to the same vector so that it is released with the others. With
    // two arguments, entries 0 and 1 are the argument types and entry 2 is the return type, and
    // the arity passed below keeps the two apart.
    types.all.push_back(ret);
    node_ptr name = model_name(c, take_text(qrx_decl_get_name(d)));
    // A function that cannot be declared does not end the read at this point. Its entry in c.decls
    // stays Nil, and converting an application of it fails with a message naming it.
    if (!supported || ret == nullptr || !SymbLayer_can_declare_function(c.layer, name)) continue;
    NFunction_ptr f =
        NFunction_create_uninterpreted(static_cast<int>(arity), types.all.data(), ret);
    SymbLayer_declare_function(c.layer, name, Nil, SymbType_create_nfunction(c.env, f));
    c.decls[qrx_decl_id(d)] = name;
  }
  for (const auto& [cur, next] : m.statevars) {
    node_ptr var = declare_var(c, cur, true);
    if (var == Nil) return nullptr;
    // Entering both constants in advance ties the current one to the variable and the next one to
    // NEXT of that variable. Without these entries the conversion would take them for unrelated
    // inputs.
    c.terms[cur] = var;
    c.terms[next] = NodeMgr_find_node(c.nm, NEXT, var, Nil);
  }
  for (qrx_term r : roots) {
    qrx_visit_term(c.qenv, r, ic3_vmt_convert_term, &c);
    if (!c.failure.empty()) return nullptr;
  }
  node_ptr invars = Nil, ltls = Nil;
  for (const auto& [p, kind] : m.properties) {
    node_ptr e = c.terms[p];
    // Wraps a formula as a specification node with an empty context, the form shared by both kinds
    // of property.
    auto spec = [&](int type, node_ptr f) {
      return NodeMgr_find_node(c.nm, type, NodeMgr_find_node(c.nm, CONTEXT, Nil, f), Nil);
    };
    if (kind == QRX_IC3_INVARIANT) {
      invars = NodeMgr_cons(c.nm, spec(INVARSPEC, e), invars);
    } else if (kind == QRX_IC3_LIVENESS) {
      // The liveness property of the engine is expressed as the LTL formula F G e: from some point
      // on, e holds forever.
      node_ptr fg =
          NodeMgr_find_node(c.nm, OP_FUTURE, NodeMgr_find_node(c.nm, OP_GLOBAL, e, Nil), Nil);
      ltls = NodeMgr_cons(c.nm, spec(LTLSPEC, fg), ltls);
    } else {
      fail(c, "unsupported property kind " + std::to_string(kind));
      return nullptr;
    }
  }
  // Created only after the last step that can record a failure, so the early returns above have no
  // hierarchy to release.
  FlatHierarchy_ptr fh = FlatHierarchy_create(c.st);
  FlatHierarchy_set_init(fh, c.terms[m.init]);
  FlatHierarchy_set_trans(fh, c.terms[m.trans]);
  FlatHierarchy_set_invarspec(fh, invars);
  FlatHierarchy_set_ltlspec(fh, ltls);
  return fh;
}

} // namespace

int Ic3_smt_read_vmt(TesselEnv_ptr env, FILE* in, const char* file_name) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  VmtReader reader;
  // The tests run from left to right and stop at the first that fails, so the file is loaded only
  // with an engine and an input at hand, and the engine is initialised only after a successful
  // load.
  if (reader.engine == nullptr || in == nullptr ||
      qrx_ic3_from_vmtlib_file(reader.engine, in) != 0 ||
      qrx_ic3_init(reader.engine, QRX_IC3_MODE_BMC) != 0) {
    StreamMgr_print_error(streams, "ERROR: %s\n",
                          in == nullptr ? "no input file" : reader.error().c_str());
    return 1;
  }
  VmtModel m;
  if (!read_engine_model(reader.engine, m)) {
    StreamMgr_print_error(streams, "ERROR: %s\n", reader.error().c_str());
    return 1;
  }

  // What the read changes, to be put back when it fails.
  SymbTable_ptr st = TesselEnv_symb_table(env);
  // These values are taken before anything is modified. They let the failure path undo just what
  // this call did and leave alone a flattener or a phase mark that was there before.
  const bool had_flattener = TesselEnv_get_flag(env, ENV_FLATTENER_INITIALIZED);
  const bool was_read = cmp_struct_get_read_model(Compile_phases(env)) != 0;
  const char* former_class = SymbTable_get_default_layers_class_name(st);
  // Kept as a copy of the text, because the default class is replaced below before the former one
  // has to be set again.
  const std::string former_class_name = former_class != nullptr ? former_class : "";
  // Tested before the first change, so a second read is refused with the environment left as it
  // was.
  if (SymbTable_get_layer(st, "model") != nullptr) {
    StreamMgr_print_error(streams, "ERROR: %s\n", "a model has already been read");
    return 1;
  }

  Ic3VmtContext c{
      env, reader.env, TesselEnv_nodes(env), TesselEnv_exprs(env), st, nullptr, {}, {}, {}, {}, {}};
  FlatHierarchy_ptr fh = nullptr;
  int filled = 0;
  // Conversion and installation run under the error manager, so that an error raised inside comes
  // back as a non-zero result and the clean-up below still runs. The variables it fills are
  // declared outside so that partial results can be seen there.
  const int failed = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    if (!had_flattener) CompileFlatten_init_flattener(env);
    cmp_struct_set_read_model(Compile_phases(env));
    c.layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    SymbTable_layer_add_to_class(st, "model", "Model Class");
    SymbTable_set_default_layers_class_name(st, "Model Class");
    fh = build_hierarchy(c, m);
    // No error was raised in this case, but c.failure says why the model could not be converted.
    // The property database has not been touched yet.
    if (fh == nullptr) return;
    filled = PropDbAccessor_fill(TesselEnv_prop_db(env), st, FlatHierarchy_get_spec(fh),
                                 FlatHierarchy_get_compute(fh), FlatHierarchy_get_ltlspec(fh),
                                 FlatHierarchy_get_pslspec(fh), FlatHierarchy_get_invarspec(fh));
  });
  if (failed != 0 || fh == nullptr || filled != 0) {
    // A more precise reason recorded during the conversion wins, because fail keeps the first
    // text.
    if (failed != 0 || filled != 0) fail(c, "the model's properties cannot be installed");
    StreamMgr_print_error(streams, "ERROR: %s\n", c.failure.c_str());
    // A database filled half-way holds properties over the layer going now.
    if (filled != 0 || failed != 0)
      ProblemDb_remove_problems(ProblemDbAccessor_get_db(TesselEnv_prop_db(env)),
                                ~std::uint64_t{0});
    if (fh != nullptr) FlatHierarchy_destroy(fh);
    // The layer is taken out of its class before it is removed from the table. It is null when the
    // error came before its creation.
    if (c.layer != nullptr) {
      SymbTable_layer_remove_from_class(st, "model", "Model Class");
      SymbTable_remove_layer(st, c.layer);
    }
    SymbTable_set_default_layers_class_name(
        st, former_class_name.empty() ? nullptr : former_class_name.c_str());
    // Both undo steps apply only to what this call switched on itself.
    if (!was_read) cmp_struct_unset_read_model(Compile_phases(env));
    if (!had_flattener) CompileFlatten_quit_flattener(env);
    return 1;
  }
  // Nothing can fail from here on. The hierarchy now stays with the environment, and the phases
  // are marked as done because a VMT-LIB model arrives already flat.
  TesselEnv_set_value(env, ENV_FLAT_HIERARCHY, fh);
  cmp_struct_set_hrc_built(Compile_phases(env));
  cmp_struct_set_flatten_hrc(Compile_phases(env));
  TraceMgr_register_layer(TesselEnv_traces(env), "model");
  if (file_name != nullptr) set_input_file(OptsHandler_get_instance(env), file_name);
  return 0;
}

// Builds an engine for the property the way its type demands and lets the engine write its own
// model to out. Returns 0 when the model was written and 1 when the writer refused it.
int Ic3_smt_dump_model(TesselEnv_ptr env, Prop_ptr prop, FILE* out, Ic3SmtSetupCallback pre_dump,
                       void* data) {
  PropOwner own_true;
  if (prop == nullptr) {
    // Without a property, the invariant TRUE stands in, so that the model can be written through
    // the same path. own_true keeps it alive until the function returns.
    own_true.reset(Prop_create_partial(env, ExprMgr_true(TesselEnv_exprs(env)), Prop_Invar));
    prop = own_true.get();
  }
  ExprMgr_ptr em = TesselEnv_exprs(env);
  SexpFsm_ptr fsm = Prop_compute_ground_sexp_fsm(env, prop);
  // The owners declared from here on are released in reverse order, so the engine goes before the
  // property, the rewriter and the encoding it was built from.
  Ic3SmtEncodingOwner enc(Ic3_smt_create_mencoder_extended(env, nullptr));
  Ic3SmtRewriterOwner rw;
  PropOwner live;
  SymbLayer_ptr layer = nullptr;
  Ic3SmtEngineOwner engine;
  int index = -1;
  if (Prop_get_type(prop) == Prop_Ltl) {
    FlatHierarchy_ptr fh = nullptr;
    // Turns the LTL property into a hierarchy and a symbol layer. The hierarchy is passed to an
    // owner at once, while the layer has to survive until the model is written and is removed by
    // hand at the end.
    Ic3_smt_ltl2livesignal(enc.get(), prop, &fh, &layer);
    HierarchyOwner tableau(fh);
    live.reset(ic3_smt_make_live_property(enc.get(), fsm, fh));
    engine.reset(ic3_smt_build_engine(env, enc.get(), live.get(), QRX_IC3_LIVENESS, em, &index));
  } else {
    // Invariants go through a rewriter first, and the engine gets the rewritten property. The
    // rewriter is held outside this block so that it outlives the engine.
    rw.reset(QrxPropRewriter_create(env, prop, 1, 0, enc.get(), nullptr));
    Prop_ptr checked = Prop_Rewriter_rewrite(rw.get());
    engine.reset(ic3_smt_build_engine(env, enc.get(), checked, QRX_IC3_INVARIANT, em, &index));
  }
  // The caller's last chance to adjust the engine before the model is written. It receives the
  // address of the handle and the index of the property in the engine.
  if (pre_dump != nullptr) pre_dump(&engine.handle, enc.get(), index, data);
  // A model the writer refuses is reported, not taken for a written one.
  const int written = qrx_ic3_to_vmtlib_file(engine.get(), out);
  if (written != 0)
    StreamMgr_print_error(TesselEnv_streams(env), "ERROR: %s\n",
                          qrx_ic3_last_error_message(engine.get()));
  // Reached after a refused write as well, so the layer does not stay behind in the symbol table.
  // It is null for invariants.
  if (layer != nullptr) ic3_smt_remove_ltl_layer(enc.get(), prop, layer);
  return written == 0 ? 0 : 1;
}

// Writes the formulas themselves through the encoding, without creating an engine. Unlike
// Ic3_smt_dump_model it has no substitute for a missing property, so prop must not be null.
int Ic3_smt_dump_model_deprecated(TesselEnv_ptr env, Prop_ptr prop, FILE* out) {
  // The older form has a single invariant formula: a temporal property has
  // no encoding there.
  if (Prop_get_type(prop) != Prop_Invar) {
    StreamMgr_print_error(TesselEnv_streams(env), "The selected property is not an INVARSPEC!\n");
    return 1;
  }
  Prop_compute_ground_sexp_fsm(env, prop);
  Ic3SmtEncodingOwner enc(Ic3_smt_create_mencoder_extended(env, nullptr));
  node_ptr init = Nil, trans = Nil, property = Nil;
  ic3_smt_get_model_formulas(enc.get(), prop, TesselEnv_exprs(env), &init, &trans, &property);
  // The two vectors run in parallel: the name at a position labels the expression at the same
  // position, so they must grow together.
  std::vector<node_ptr> exprs{init, trans, property};
  std::vector<std::string> names{"init", "trans", "property"};
  SymbTable_ptr st = TesselEnv_symb_table(env);
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, STT_FROZEN_VAR) {
    exprs.push_back(SymbTable_iter_get_symbol(st, &iter));
    // The numbering starts at 1 after the three fixed names: with three entries present the first
    // frozen variable gets 3 - 2, that is "param1", and the next one "param2".
    names.push_back("param" + std::to_string(names.size() - 2));
  }
  // The labels point into the strings of names, so they are collected only after the last name is
  // added. A later push_back could move the strings and leave the pointers dangling.
  std::vector<const char*> labels;
  for (const std::string& n : names)
    labels.push_back(n.c_str());
  QrxEnc_write_smt_formulas(enc.get(), static_cast<int>(exprs.size()), exprs.data(), labels.data(),
                            out);
  return 0;
}
