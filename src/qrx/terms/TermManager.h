// The term manager: maker and owner of every type, symbol and term of one
// solver context. It owns a type universe, a signature and a term bank, keeps
// the standard symbols ready, makes the symbols of parametric operators
// (equality per type, bit-vector operators per width, floating-point
// operators per format, ...) on first request and caches them.
//
//   qrx::TermManager tm;
//   const qrx::Term_* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
//   const qrx::Term_* x = tm.make_constant(tm.make_symbol("x", tm.get_bv_type(8)));
//   tm.make_and(p, p);                                  // hash-consed: same pointer twice
//   tm.make_bv_add(x, tm.make_bv_number(0, 8));         // (`bvadd_8` x 0_8)
//   tm.gc({p}, {}, {});                                 // frees what p does not reach
//
// Switches, read and set by other components around their own work:
// - type checking (on at construction): make_term checks arity and argument
//   types, the floating-point makers check widths and bit patterns;
// - simplification (off): make_term offers each application to the
//   installed simplifier (none at construction; never owned);
// - the Boolean-argument restriction (on): Bool is refused as an array index
//   or element type, as a function argument type and in compound types.
//
// Names tell the kind of a symbol: interpreted symbols are named between
// backquotes, bound variables start with a single quote, number constants
// are the text of their value; make_symbol refuses the first two forms.
// Every refusal throws TermManager::error (or passes on a Signature::error
// or TypeUniverse::error). The scratch members make every maker
// non-reentrant: one thread at a time, and a simplifier takes its arguments
// out of the argument list before calling a maker.
#pragma once

#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/IEEEFloat.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/terms/Signature.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermSimplifier.h"
#include "qrx/terms/TypeUniverse.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace qrx {

class TermCopier;

// The widest bit-vector, and the widest floating-point format (exponent and
// significand together), a term manager makes: wider ones are refused with
// "bit-vector width out of range: <width>". Their numbers stay within what
// the integer arithmetic underneath can hold.
inline constexpr unsigned long max_bv_width = 2147483647;

class TermManager {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };
  // A width above max_bv_width: "bit-vector width out of range: <width>",
  // the width exact in `width` for the readers' message.
  class width_error : public error {
  public:
    explicit width_error(const std::string& w)
        : error("bit-vector width out of range: " + w), width(w) {}
    std::string width;
  };

  using TermMap = hsh::HashMap<const Term_*, const Term_*>;
  using SymbolSet = hsh::HashSet<const Symbol*>;
  using FreeVariableSetMap = hsh::HashMap<const Term_*, SymbolSet>;
  using FreeVariableMap = hsh::HashMap<const Term_*, std::vector<const Symbol*>>;

  // The complete manager: base types, standard signature, true and false.
  TermManager();
  // Frees every term, symbol and type; the installed simplifier is left alone.
  virtual ~TermManager();
  TermManager(const TermManager&) = delete;
  TermManager& operator=(const TermManager&) = delete;

  // ---- the general term constructor ----------------------------------------

  // Type check (when on), then the installed simplifier (when on; its
  // non-null answer is the result), else the bank's term of f and args.
  virtual const Term_* make_term(const Symbol* f, const std::vector<const Term_*>& args);
  // The bank's term of f and args: no check, no simplification.
  const Term_* do_make_term(const Symbol* f, const std::vector<const Term_*>& args);
  // Throws "wrong arity for symbol <f>. expected <n>, got <m>" or the type
  // error of the first mismatching argument; clears the typecheck context.
  void typecheck(const Symbol* f, const std::vector<const Term_*>& args);
  // Throws "type error. term <t> has type <T'>, but <T> was expected.
  // (<context>)" unless t's type is a subtype of T.
  void typecheck(const Term_* t, const Type* expected, const char* context) const;

  // ---- switches and owned stores ---------------------------------------------

  bool get_typecheck() const { return typecheck_; }
  void set_typecheck(bool on) { typecheck_ = on; }
  bool get_simplification() const { return simplification_; }
  void set_simplification(bool on) { simplification_ = on; }
  bool get_bool_args_restriction() const { return bool_args_restricted_; }
  void set_bool_args_restriction(bool on) { bool_args_restricted_ = on; }
  TermSimplifier* get_simplifier() const { return simplifier_; }
  void set_simplifier(TermSimplifier* s) { simplifier_ = s; }

  // What the makers' results depend on besides their arguments, with the
  // number of collections so far: a memo of what the makers gave for terms
  // met earlier holds while this stays the same (after a collection those
  // terms may be freed and their addresses given to others).
  struct MakerState {
    const TermSimplifier* simplifier;
    bool simplification;
    std::uint64_t collections;
    bool operator==(const MakerState&) const = default;
  };
  MakerState get_maker_state() const { return {simplifier_, simplification_, collections_}; }
  // Whether the makers' state differs from `seen`, which then takes it: a
  // memo kept from call to call is emptied when this answers true.
  bool maker_state_changed(MakerState* seen) const {
    const MakerState now = get_maker_state();
    if (now == *seen) return false;
    *seen = now;
    return true;
  }

  TypeUniverse* get_universe() const { return universe_; }
  const Signature* get_signature() const { return signature_; }
  const TermBank* get_bank() const { return bank_; }
  const Term_* get_true_term() const { return true_; }
  const Term_* get_false_term() const { return false_; }
  // The standard arithmetic symbols: "+_int", "*_int", "<=_int" when ints,
  // else "+_rat", "*_rat", "<=_rat".
  const Symbol* get_plus_symbol(bool ints) const { return ints ? int_plus_ : rat_plus_; }
  const Symbol* get_times_symbol(bool ints) const { return ints ? int_times_ : rat_times_; }
  const Symbol* get_leq_symbol(bool ints) const { return ints ? int_leq_ : rat_leq_; }
  // The recorded tag of an interpreted symbol; UNKNOWN for any other.
  SymbolTag::tag get_tag(const Symbol* s) const;
  // The type of a term: the output type of its symbol.
  static const Type* type_of(const Term_* t) { return t->get_symbol()->get_output_type(); }

  // ---- numbers and type shapes -----------------------------------------------

  const Term_* make_number(int value);
  const Term_* make_bv_number(int value, unsigned long width);
  // True for number constants (rational, bit-vector, floating-point pattern);
  // then *value (when given) receives the value.
  bool is_number(const Symbol* s, QNumber* value = nullptr) const;
  bool is_bv_type(const Type* t, unsigned long* width = nullptr) const;
  bool is_fp_type(const Type* t, unsigned long* e = nullptr, unsigned long* s = nullptr) const;
  // ("Array", index, element); the non-null pointers receive the two sorts.
  bool is_array_type(const Type* t, const Type** index = nullptr,
                     const Type** element = nullptr) const;

  // ---- types -----------------------------------------------------------------

  const Type* get_bool_type() const { return bool_; }
  const Type* get_real_type() const { return real_; }
  const Type* get_int_type() const { return int_; }
  const Type* get_fprounding_type() const { return fprounding_; }
  // Refuses a width above max_bv_width (width_error).
  const Type* get_bv_type(unsigned long width);
  // The exact decimal text of a + b (a width that may pass every machine
  // number).
  static std::string width_sum(unsigned long a, unsigned long b);
  const Type* get_type_from_width(unsigned long width);
  // The width of a width type (component 1 of a bit-vector type); throws
  // for any other type.
  unsigned long get_width_from_type(const Type* t) const;
  // Refuses widths below 2 while type checking is on, and formats wider
  // than max_bv_width in all.
  const Type* get_fp_type(unsigned long e, unsigned long s);
  const Type* get_array_type(const Type* index, const Type* element);
  const Type* get_function_type(const std::vector<const Type*>& args, const Type* result);
  // At least three components, the first the application type.
  bool is_function_type(const Type* t, std::vector<const Type*>* args = nullptr,
                        const Type** result = nullptr) const;
  const Type* get_compound_type(const std::vector<const Type*>& components);
  // The simple type of that name: cached, or made unless lookup_only (null).
  const Type* get_simple_type(const std::string& name, bool lookup_only = false);
  const Type* get_enum_type(const std::string& name, const std::vector<std::string>& values);
  // *values (when given) receives the value symbols in declaration order.
  bool is_enum_type(const Type* t, std::vector<const Symbol*>* values = nullptr) const;
  bool is_finite_domain_type(const Type* t, QNumber* size = nullptr) const;
  // The one of a and b that the other is a subtype of; throws "unrelated types".
  const Type* get_supertype(const Type* a, const Type* b) const;
  bool is_subtype(const Type* a, const Type* b) const { return universe_->is_subtype(a, b); }

  // ---- interpreted and parametric symbols --------------------------------------

  const Symbol* make_equality_symbol(const Type* t);
  const Symbol* make_term_ite_symbol(const Type* t);
  // FORALL, or EXISTS for any other tag.
  const Symbol* make_quantifier_symbol(SymbolTag::tag kind, const Type* var_type);
  const Symbol* make_int_modular_congruence_symbol(const QNumber& modulus);
  const Symbol* make_symbol(const std::string& name, const Type* t);
  const Symbol* make_unique_symbol(const std::string& base, const Type* t);
  std::string get_unused_symbol_name(const std::string& base) const;
  bool is_equality(const Symbol* s, const Type** arg_type = nullptr) const;
  bool is_equal(const Symbol* s, const Type** arg_type = nullptr) const {
    return is_equality(s, arg_type);
  }
  bool is_term_ite(const Symbol* s, const Type** branch_type = nullptr) const;
  bool is_int_modular_congruence(const Symbol* s, QNumber* modulus = nullptr) const;
  bool is_forall(const Symbol* s, const Type** var_type = nullptr) const;
  bool is_exists(const Symbol* s, const Type** var_type = nullptr) const;
  bool is_quantifier(SymbolTag::tag kind, const Symbol* s, const Type** var_type = nullptr) const;
  bool is_quantifier(const Symbol* s, const Type** var_type = nullptr) const;
  bool is_interpreted(const Symbol* s) const;
  // true, false, and, or, not or iff: the symbols of the Boolean skeleton.
  bool is_bool_connective(const Symbol* s) const;
  // pi, exp, sin, log, pow or asin: the symbols only the non-linear solver
  // gives a value.
  bool is_transcendental(const Symbol* s) const;
  bool is_enum_value(const Symbol* s) const;
  bool is_uninterpreted_function(const Symbol* s) const;
  bool is_constant(const Symbol* s) const;
  bool is_variable(const Symbol* s) const;

  // ---- making terms ------------------------------------------------------------

  const Term_* make_and(const Term_* a, const Term_* b);
  const Term_* make_or(const Term_* a, const Term_* b);
  const Term_* make_iff(const Term_* a, const Term_* b);
  const Term_* make_not(const Term_* a);
  const Term_* make_equal(const Term_* a, const Term_* b);
  const Term_* make_term_ite(const Term_* c, const Term_* a, const Term_* b);
  const Term_* make_leq(const Term_* a, const Term_* b);
  const Term_* make_plus(const Term_* a, const Term_* b);
  const Term_* make_times(const Term_* a, const Term_* b);
  const Term_* make_divide(const Term_* a, const Term_* b);
  const Term_* make_floor(const Term_* a);
  const Term_* make_pi();
  const Term_* make_exp(const Term_* a);
  const Term_* make_sin(const Term_* a);
  const Term_* make_log(const Term_* a);
  const Term_* make_asin(const Term_* a);
  const Term_* make_pow(const Term_* a, const Term_* b);
  const Term_* make_int_modular_congruence(const QNumber& modulus, const Term_* a, const Term_* b);
  const Term_* make_uninterpreted_function(const Symbol* f, const std::vector<const Term_*>& args);
  // The constant of a number: Int when integral, Real otherwise.
  const Term_* make_number(const QNumber& value);
  const Term_* make_fresh_variable(const Type* t);
  const Term_* make_named_variable(const std::string& name, const Type* t);
  const Term_* make_forall(const Term_* var, const Term_* body);
  const Term_* make_exists(const Term_* var, const Term_* body);
  const Term_* make_quantifier(SymbolTag::tag kind, const Term_* var, const Term_* body);
  // An atom's text for diagnostics, ten levels deep, with conjunctions,
  // disjunctions, equivalences and conditional terms abbreviated.
  std::string to_shallow_str_literal(const Term_* t) const;

  // ---- constant terms and finite domains -----------------------------------------

  const Term_* make_constant(const Symbol* s);
  const Term_* make_fprounding_even();
  const Term_* make_fprounding_zero();
  const Term_* make_fprounding_plus_inf();
  const Term_* make_fprounding_minus_inf();
  // The floating-point constant of a bit pattern of format (e, s), every
  // NaN pattern normalised to the one NaN.
  const Term_* make_fp_bits_number(const QNumber& bits, unsigned long e, unsigned long s);
  // Appends the value terms of a finite type (at most limit of them when
  // limit > 0); false, appending nothing, for other types.
  bool get_finite_domain(const Type* t, std::vector<const Term_*>& out, unsigned long limit = 0);

  // ---- substitution -----------------------------------------------------------------

  // Simultaneous replacement of from[i] by to[i]; vectors of different
  // lengths throw "Incompatible arguments to substitute".
  const Term_* substitute(const Term_* t, const std::vector<const Term_*>& from,
                          const std::vector<const Term_*>& to);
  using TermIter = std::vector<const Term_*>::const_iterator;
  // Pairs as many elements as the shorter range holds.
  const Term_* substitute(const Term_* t, TermIter from_begin, TermIter from_end, TermIter to_begin,
                          TermIter to_end);
  const Term_* substitute(const Term_* t, const std::vector<const Term_*>& from,
                          const std::vector<const Term_*>& to, TermMap& map,
                          std::vector<bool>& marks);
  const Term_* substitute(const Term_* t, TermIter from_begin, TermIter from_end, TermIter to_begin,
                          TermIter to_end, TermMap& map, std::vector<bool>& marks);
  // The core: rewrites t by map, which afterwards maps every visited
  // subterm to its result; marks (two bits per term identifier) are clear
  // on entry and on every exit. With check_types, every entry of map must
  // replace a term by one of a subtype, and the rebuilt terms are checked.
  const Term_* substitute(const Term_* t, TermMap& map, std::vector<bool>& marks, bool check_types);
  // exists 'x1. ... exists 'xk. f['x1/x1, ..., 'xk/xk]; f itself for no xi.
  const Term_* existentially_quantify(const Term_* f, const std::vector<const Term_*>& vars);

  // The shared visit marks (two bits per term identifier) that one walk at
  // a time borrows, substitution among them; clear between walks.
  std::vector<bool>& get_visit_marks() { return marks_; }

  // ---- garbage collection ------------------------------------------------------------

  // Frees every term, symbol and type that neither the roots nor the
  // manager's standing objects reach, after purging every cache of them.
  // The value symbols of a surviving enumeration type survive with it.
  void gc(const std::vector<const Term_*>& terms, const std::vector<const Symbol*>& symbols,
          const std::vector<const Type*>& types);
  // Withdraws a symbol the caller declared; it is freed at the next gc.
  void free_symbol(const Symbol* s);
  // Takes a type out now; it is freed at the next gc.
  void free_type(const Type* t);

  // ---- bit-vector symbols and terms ----------------------------------------------------

  const Symbol* make_bv_not_symbol(unsigned long w);
  const Symbol* make_bv_and_symbol(unsigned long w);
  const Symbol* make_bv_or_symbol(unsigned long w);
  const Symbol* make_bv_xor_symbol(unsigned long w);
  const Symbol* make_bv_ult_symbol(unsigned long w);
  const Symbol* make_bv_slt_symbol(unsigned long w);
  const Symbol* make_bv_ule_symbol(unsigned long w);
  const Symbol* make_bv_sle_symbol(unsigned long w);
  const Symbol* make_bv_comp_symbol(unsigned long w);
  const Symbol* make_bv_neg_symbol(unsigned long w);
  const Symbol* make_bv_add_symbol(unsigned long w);
  const Symbol* make_bv_sub_symbol(unsigned long w);
  const Symbol* make_bv_mul_symbol(unsigned long w);
  const Symbol* make_bv_udiv_symbol(unsigned long w);
  const Symbol* make_bv_sdiv_symbol(unsigned long w);
  const Symbol* make_bv_urem_symbol(unsigned long w);
  const Symbol* make_bv_srem_symbol(unsigned long w);
  const Symbol* make_bv_lshl_symbol(unsigned long w);
  const Symbol* make_bv_lshr_symbol(unsigned long w);
  const Symbol* make_bv_ashr_symbol(unsigned long w);
  const Symbol* make_bv_rotate_left_symbol(unsigned long amount, unsigned long w);
  const Symbol* make_bv_rotate_right_symbol(unsigned long amount, unsigned long w);
  const Symbol* make_bv_zero_extend_symbol(unsigned long added, unsigned long w);
  const Symbol* make_bv_sign_extend_symbol(unsigned long added, unsigned long w);
  const Symbol* make_bv_concat_symbol(unsigned long w1, unsigned long w2);
  const Symbol* make_bv_extract_symbol(unsigned long msb, unsigned long lsb, unsigned long w);

  const Term_* make_bv_not(const Term_* a);
  const Term_* make_bv_neg(const Term_* a);
  const Term_* make_bv_and(const Term_* a, const Term_* b);
  const Term_* make_bv_or(const Term_* a, const Term_* b);
  const Term_* make_bv_xor(const Term_* a, const Term_* b);
  const Term_* make_bv_ult(const Term_* a, const Term_* b);
  const Term_* make_bv_slt(const Term_* a, const Term_* b);
  const Term_* make_bv_ule(const Term_* a, const Term_* b);
  const Term_* make_bv_sle(const Term_* a, const Term_* b);
  const Term_* make_bv_comp(const Term_* a, const Term_* b);
  const Term_* make_bv_add(const Term_* a, const Term_* b);
  const Term_* make_bv_sub(const Term_* a, const Term_* b);
  const Term_* make_bv_mul(const Term_* a, const Term_* b);
  const Term_* make_bv_udiv(const Term_* a, const Term_* b);
  const Term_* make_bv_sdiv(const Term_* a, const Term_* b);
  const Term_* make_bv_urem(const Term_* a, const Term_* b);
  const Term_* make_bv_srem(const Term_* a, const Term_* b);
  const Term_* make_bv_lshl(const Term_* a, const Term_* b);
  const Term_* make_bv_lshr(const Term_* a, const Term_* b);
  const Term_* make_bv_ashr(const Term_* a, const Term_* b);
  const Term_* make_bv_concat(const Term_* high, const Term_* low);
  const Term_* make_bv_extract(unsigned long msb, unsigned long lsb, const Term_* a);
  // A rotation by an amount of at least the width w > 0 is made as the
  // rotation by amount mod w (a itself when that is 0), in one step.
  const Term_* make_bv_rotate_left(unsigned long amount, const Term_* a);
  const Term_* make_bv_rotate_right(unsigned long amount, const Term_* a);
  const Term_* make_bv_zero_extend(unsigned long added, const Term_* a);
  const Term_* make_bv_sign_extend(unsigned long added, const Term_* a);
  // The numeral "<value>_<width>"; while type checking is on, value must be
  // an integer from 0 to 2^width - 1.
  const Term_* make_bv_number(const QNumber& value, unsigned long width);

  bool is_bv_not(const Symbol* s, unsigned long* w = nullptr) const;
  bool is_bv_and(const Symbol* s, unsigned long* w = nullptr) const;
  bool is_bv_or(const Symbol* s, unsigned long* w = nullptr) const;
  bool is_bv_xor(const Symbol* s, unsigned long* w = nullptr) const;
  bool is_bv_ult(const Symbol* s, unsigned long* w = nullptr) const;
  bool is_bv_slt(const Symbol* s, unsigned long* w = nullptr) const;
  bool is_bv_ule(const Symbol* s, unsigned long* w = nullptr) const;
  bool is_bv_sle(const Symbol* s, unsigned long* w = nullptr) const;
  bool is_bv_comp(const Symbol* s, unsigned long* w = nullptr) const;
  bool is_bv_neg(const Symbol* s, unsigned long* w = nullptr) const;
  bool is_bv_add(const Symbol* s, unsigned long* w = nullptr) const;
  bool is_bv_sub(const Symbol* s, unsigned long* w = nullptr) const;
  bool is_bv_mul(const Symbol* s, unsigned long* w = nullptr) const;
  bool is_bv_udiv(const Symbol* s, unsigned long* w = nullptr) const;
  bool is_bv_sdiv(const Symbol* s, unsigned long* w = nullptr) const;
  bool is_bv_urem(const Symbol* s, unsigned long* w = nullptr) const;
  bool is_bv_srem(const Symbol* s, unsigned long* w = nullptr) const;
  bool is_bv_lshl(const Symbol* s, unsigned long* w = nullptr) const;
  bool is_bv_lshr(const Symbol* s, unsigned long* w = nullptr) const;
  bool is_bv_ashr(const Symbol* s, unsigned long* w = nullptr) const;
  bool is_bv_concat(const Symbol* s, unsigned long* w1 = nullptr,
                    unsigned long* w2 = nullptr) const;
  bool is_bv_extract(const Symbol* s, unsigned long* msb = nullptr, unsigned long* lsb = nullptr,
                     unsigned long* w = nullptr) const;
  bool is_bv_rotate_left(const Symbol* s, unsigned long* amount = nullptr,
                         unsigned long* w = nullptr) const;
  bool is_bv_rotate_right(const Symbol* s, unsigned long* amount = nullptr,
                          unsigned long* w = nullptr) const;
  bool is_bv_zero_extend(const Symbol* s, unsigned long* added = nullptr,
                         unsigned long* w = nullptr) const;
  bool is_bv_sign_extend(const Symbol* s, unsigned long* added = nullptr,
                         unsigned long* w = nullptr) const;

  // ---- array symbols and terms ---------------------------------------------------------

  const Symbol* make_array_read_symbol(const Type* index, const Type* element);
  const Symbol* make_array_write_symbol(const Type* index, const Type* element);
  const Symbol* make_array_const_symbol(const Type* index, const Type* element);
  const Term_* make_array_read(const Term_* array, const Term_* index);
  const Term_* make_array_write(const Term_* array, const Term_* index, const Term_* element);
  const Term_* make_array_const(const Type* array_type, const Term_* element);
  bool is_array_read(const Symbol* s, const Type** index = nullptr,
                     const Type** element = nullptr) const;
  bool is_array_write(const Symbol* s, const Type** index = nullptr,
                      const Type** element = nullptr) const;
  bool is_array_const(const Symbol* s, const Type** index = nullptr,
                      const Type** element = nullptr) const;

  // ---- floating-point symbols and terms ------------------------------------------------

  const Symbol* get_fprounding_even() const { return rounding_[0]; }
  const Symbol* get_fprounding_zero() const { return rounding_[1]; }
  const Symbol* get_fprounding_plus_inf() const { return rounding_[2]; }
  const Symbol* get_fprounding_minus_inf() const { return rounding_[3]; }
  const Symbol* make_fprounding_even_symbol() { return rounding_[0]; }
  const Symbol* make_fprounding_zero_symbol() { return rounding_[1]; }
  const Symbol* make_fprounding_plus_inf_symbol() { return rounding_[2]; }
  const Symbol* make_fprounding_minus_inf_symbol() { return rounding_[3]; }
  bool is_fprounding_even(const Symbol* s) const { return s == rounding_[0]; }
  bool is_fprounding_zero(const Symbol* s) const { return s == rounding_[1]; }
  bool is_fprounding_plus_inf(const Symbol* s) const { return s == rounding_[2]; }
  bool is_fprounding_minus_inf(const Symbol* s) const { return s == rounding_[3]; }

  const Symbol* make_fp_equal_symbol(unsigned long e, unsigned long m);
  const Symbol* make_fp_lt_symbol(unsigned long e, unsigned long m);
  const Symbol* make_fp_le_symbol(unsigned long e, unsigned long m);
  const Symbol* make_fp_neg_symbol(unsigned long e, unsigned long m);
  const Symbol* make_fp_add_symbol(unsigned long e, unsigned long m);
  const Symbol* make_fp_sub_symbol(unsigned long e, unsigned long m);
  const Symbol* make_fp_mul_symbol(unsigned long e, unsigned long m);
  const Symbol* make_fp_div_symbol(unsigned long e, unsigned long m);
  const Symbol* make_fp_sqrt_symbol(unsigned long e, unsigned long m);
  const Symbol* make_fp_abs_symbol(unsigned long e, unsigned long m);
  const Symbol* make_fp_min_symbol(unsigned long e, unsigned long m);
  const Symbol* make_fp_max_symbol(unsigned long e, unsigned long m);
  const Symbol* make_fp_round_to_int_symbol(unsigned long e, unsigned long m);
  const Symbol* make_fp_isnan_symbol(unsigned long e, unsigned long m);
  const Symbol* make_fp_isinf_symbol(unsigned long e, unsigned long m);
  const Symbol* make_fp_iszero_symbol(unsigned long e, unsigned long m);
  const Symbol* make_fp_issubnormal_symbol(unsigned long e, unsigned long m);
  const Symbol* make_fp_isnormal_symbol(unsigned long e, unsigned long m);
  const Symbol* make_fp_isneg_symbol(unsigned long e, unsigned long m);
  const Symbol* make_fp_ispos_symbol(unsigned long e, unsigned long m);
  const Symbol* make_fp_cast_symbol(unsigned long e1, unsigned long m1, unsigned long e2,
                                    unsigned long m2);
  const Symbol* make_fp_from_sbv_symbol(unsigned long w, unsigned long e, unsigned long m);
  const Symbol* make_fp_from_ubv_symbol(unsigned long w, unsigned long e, unsigned long m);
  const Symbol* make_fp_to_sbv_symbol(unsigned long e, unsigned long m, unsigned long w);
  const Symbol* make_fp_to_ubv_symbol(unsigned long e, unsigned long m, unsigned long w);
  const Symbol* make_fp_as_ieeebv_symbol(unsigned long e, unsigned long m);
  const Symbol* make_fp_from_ieeebv_symbol(unsigned long e, unsigned long m);

  bool is_fp_equal(const Symbol* s, unsigned long* e = nullptr, unsigned long* m = nullptr) const;
  bool is_fp_lt(const Symbol* s, unsigned long* e = nullptr, unsigned long* m = nullptr) const;
  bool is_fp_le(const Symbol* s, unsigned long* e = nullptr, unsigned long* m = nullptr) const;
  bool is_fp_neg(const Symbol* s, unsigned long* e = nullptr, unsigned long* m = nullptr) const;
  bool is_fp_add(const Symbol* s, unsigned long* e = nullptr, unsigned long* m = nullptr) const;
  bool is_fp_sub(const Symbol* s, unsigned long* e = nullptr, unsigned long* m = nullptr) const;
  bool is_fp_mul(const Symbol* s, unsigned long* e = nullptr, unsigned long* m = nullptr) const;
  bool is_fp_div(const Symbol* s, unsigned long* e = nullptr, unsigned long* m = nullptr) const;
  bool is_fp_sqrt(const Symbol* s, unsigned long* e = nullptr, unsigned long* m = nullptr) const;
  bool is_fp_abs(const Symbol* s, unsigned long* e = nullptr, unsigned long* m = nullptr) const;
  bool is_fp_min(const Symbol* s, unsigned long* e = nullptr, unsigned long* m = nullptr) const;
  bool is_fp_max(const Symbol* s, unsigned long* e = nullptr, unsigned long* m = nullptr) const;
  bool is_fp_round_to_int(const Symbol* s, unsigned long* e = nullptr,
                          unsigned long* m = nullptr) const;
  bool is_fp_isnan(const Symbol* s, unsigned long* e = nullptr, unsigned long* m = nullptr) const;
  bool is_fp_isinf(const Symbol* s, unsigned long* e = nullptr, unsigned long* m = nullptr) const;
  bool is_fp_iszero(const Symbol* s, unsigned long* e = nullptr, unsigned long* m = nullptr) const;
  bool is_fp_issubnormal(const Symbol* s, unsigned long* e = nullptr,
                         unsigned long* m = nullptr) const;
  bool is_fp_isnormal(const Symbol* s, unsigned long* e = nullptr,
                      unsigned long* m = nullptr) const;
  bool is_fp_isneg(const Symbol* s, unsigned long* e = nullptr, unsigned long* m = nullptr) const;
  bool is_fp_ispos(const Symbol* s, unsigned long* e = nullptr, unsigned long* m = nullptr) const;
  bool is_fp_cast(const Symbol* s, unsigned long* e1 = nullptr, unsigned long* m1 = nullptr,
                  unsigned long* e2 = nullptr, unsigned long* m2 = nullptr) const;
  bool is_fp_from_sbv(const Symbol* s, unsigned long* w = nullptr, unsigned long* e = nullptr,
                      unsigned long* m = nullptr) const;
  bool is_fp_from_ubv(const Symbol* s, unsigned long* w = nullptr, unsigned long* e = nullptr,
                      unsigned long* m = nullptr) const;
  bool is_fp_to_sbv(const Symbol* s, unsigned long* e = nullptr, unsigned long* m = nullptr,
                    unsigned long* w = nullptr) const;
  bool is_fp_to_ubv(const Symbol* s, unsigned long* e = nullptr, unsigned long* m = nullptr,
                    unsigned long* w = nullptr) const;
  bool is_fp_as_ieeebv(const Symbol* s, unsigned long* e = nullptr,
                       unsigned long* m = nullptr) const;
  bool is_fp_from_ieeebv(const Symbol* s, unsigned long* e = nullptr,
                         unsigned long* m = nullptr) const;

  const Term_* make_fp_equal(const Term_* a, const Term_* b);
  const Term_* make_fp_lt(const Term_* a, const Term_* b);
  const Term_* make_fp_le(const Term_* a, const Term_* b);
  const Term_* make_fp_min(const Term_* a, const Term_* b);
  const Term_* make_fp_max(const Term_* a, const Term_* b);
  const Term_* make_fp_add(const Term_* rm, const Term_* a, const Term_* b);
  const Term_* make_fp_sub(const Term_* rm, const Term_* a, const Term_* b);
  const Term_* make_fp_mul(const Term_* rm, const Term_* a, const Term_* b);
  const Term_* make_fp_div(const Term_* rm, const Term_* a, const Term_* b);
  const Term_* make_fp_sqrt(const Term_* rm, const Term_* a);
  const Term_* make_fp_round_to_int(const Term_* rm, const Term_* a);
  const Term_* make_fp_abs(const Term_* a);
  const Term_* make_fp_neg(const Term_* a);
  const Term_* make_fp_as_ieeebv(const Term_* a);
  const Term_* make_fp_isnan(const Term_* a);
  const Term_* make_fp_isinf(const Term_* a);
  const Term_* make_fp_iszero(const Term_* a);
  const Term_* make_fp_issubnormal(const Term_* a);
  const Term_* make_fp_isnormal(const Term_* a);
  const Term_* make_fp_isneg(const Term_* a);
  const Term_* make_fp_ispos(const Term_* a);
  const Term_* make_fp_cast(unsigned long e, unsigned long m, const Term_* rm, const Term_* a);
  const Term_* make_fp_to_sbv(unsigned long w, const Term_* rm, const Term_* a);
  const Term_* make_fp_to_ubv(unsigned long w, const Term_* rm, const Term_* a);
  const Term_* make_fp_from_sbv(unsigned long e, unsigned long m, const Term_* rm, const Term_* a);
  const Term_* make_fp_from_ubv(unsigned long e, unsigned long m, const Term_* rm, const Term_* a);
  const Term_* make_fp_from_ieeebv(unsigned long e, unsigned long m, const Term_* a);
  // The constant of format (e, m) that value rounds to under the rounding
  // mode constant rm.
  const Term_* make_fp_rat_number(const QNumber& value, unsigned long e, unsigned long m,
                                  const Term_* rm);
  const Term_* make_fp_plus_inf(unsigned long e, unsigned long m);
  const Term_* make_fp_minus_inf(unsigned long e, unsigned long m);
  const Term_* make_fp_nan(unsigned long e, unsigned long m);

  // ---- conversions, quantifier symbols, free variables ------------------------------------

  const Symbol* make_int_to_bv_symbol(unsigned long w);
  const Symbol* make_int_from_sbv_symbol(unsigned long w);
  const Symbol* make_int_from_ubv_symbol(unsigned long w);
  const Term_* make_int_to_bv(unsigned long w, const Term_* a);
  const Term_* make_int_from_sbv(const Term_* a);
  const Term_* make_int_from_ubv(const Term_* a);
  bool is_int_to_bv(const Symbol* s, unsigned long* w = nullptr) const;
  bool is_int_from_sbv(const Symbol* s, unsigned long* w = nullptr) const;
  bool is_int_from_ubv(const Symbol* s, unsigned long* w = nullptr) const;
  const Symbol* make_forall_symbol(const Type* var_type);
  const Symbol* make_exists_symbol(const Type* var_type);
  // For every subterm of t with free bound variables, their symbols.
  FreeVariableSetMap get_free_variable_set_map(const Term_* t);
  FreeVariableMap get_free_variable_map(const Term_* t);
  // The live term of that identifier, or null (a pass over the bank).
  const Term_* debug_get_term(std::uint64_t id) const;

  // ---- copying from another manager (called on the destination) ----------------------------

  const Term_* copy_term(const TermManager* src, const Term_* t);
  // Terms that are keys of subst are replaced by their images, which must be
  // terms of this manager; nothing below them is copied.
  const Term_* copy_term_with_subst(const TermManager* src, const Term_* t, const TermMap& subst);
  // Appends one copy per term; with use_own_marks the manager's visit marks
  // serve the walk.
  void copy_terms(const TermManager* src, const std::vector<const Term_*>& in,
                  std::vector<const Term_*>& out, bool use_own_marks = true);
  void copy_symbols(const TermManager* src, const std::vector<const Symbol*>& in,
                    std::vector<const Symbol*>& out);
  void copy_types(const TermManager* src, const std::vector<const Type*>& in,
                  std::vector<const Type*>& out);

  // The operator of a parametric symbol and its numbers: widths, amounts,
  // bit positions and formats in the order its maker takes them (the types
  // of the array families as their addresses).
  struct ParamKey {
    std::uint32_t tag;
    std::uint64_t k[4];
    bool operator==(const ParamKey&) const = default;
  };
  struct ParamKeyHash {
    std::uint64_t operator()(const ParamKey& p) const;
  };

private:
  friend class TermCopier;
  struct WidthPairHash {
    std::uint64_t operator()(const std::pair<std::uint64_t, std::uint64_t>& p) const {
      return (p.first << 32) | p.second;
    }
  };
  using WidthPair = std::pair<std::uint64_t, std::uint64_t>;

  void initialize_standard_signature();
  // Throws the type error of an argument, naming context or else f.
  [[noreturn, gnu::noinline, gnu::cold]] void argument_type_error(const Symbol* f, const Term_* arg,
                                                                  const Type* expected,
                                                                  const char* context) const;
  // Declares the interpreted symbol `name` (between backquotes) and files its tag.
  Symbol* make_interpreted_symbol(const char* name, const Type* type, SymbolTag::tag tag);
  // The symbol of an operator over type t (equality, term-ite, quantifier):
  // cached by t, else made as `<prefix><type part of t>` over the argument
  // types and result of sig and entered in the kind's set and cache.
  const Symbol* make_per_type_symbol(const char* prefix, SymbolTag::tag tag, const Type* t,
                                     std::initializer_list<const Type*> sig, SymbolSet& set,
                                     hsh::HashMap<const Type*, const Symbol*>& cache);
  // "rat" for Real, "int" for Int, else the type's text.
  std::string type_part(const Type* t) const;
  const Term_* make_app(const char* context, const Symbol* f, std::initializer_list<const Term_*>);
  bool is_bv_term(const Term_* t, unsigned long* w) const;
  bool is_fp_term(const Term_* t, unsigned long* e, unsigned long* m) const;
  // The symbol of a number constant of that name: the existing one when its
  // type fits (any arithmetic type for Int and Real), else a new one of
  // type; the value is recorded for it when none is.
  const Symbol* number_symbol(const std::string& name, const Type* type, const QNumber& value);

  // Parametric operators (bit-vector, floating-point, conversion, array):
  // the symbol of an operator and its numbers, made on first request.
  const Symbol* make_param_symbol(const ParamKey& key);
  const Symbol* make_param_symbol(SymbolTag::tag tag, std::initializer_list<std::uint64_t> k);
  const Symbol* make_array_symbol(SymbolTag::tag tag, const Type* index, const Type* element);
  // True when s was made for this tag; the first numbers of its key go to
  // the non-null pointers of out.
  bool is_param_symbol(SymbolTag::tag tag, const Symbol* s,
                       std::initializer_list<unsigned long*> out) const;
  const ParamKey* param_key(const Symbol* s) const;
  // Tags of the operators made by make_param_symbol and make_array_symbol.
  static bool is_parametric_tag(SymbolTag::tag tag);
  bool is_array_symbol(SymbolTag::tag tag, const Symbol* s, const Type** index,
                       const Type** element) const;
  // The term makers' common road: check the operand that gives the width
  // or format, pick the symbol, make the application.
  const Term_* make_bv_binary(const char* context, const Term_* a, const Term_* b,
                              const Symbol* (TermManager::*maker)(unsigned long));
  const Term_* make_bv_unary(const char* context, const Term_* a,
                             const Symbol* (TermManager::*maker)(unsigned long));
  // With rotation, an amount of at least the width counts modulo the width.
  const Term_* make_bv_indexed(const char* context, unsigned long i, const Term_* a,
                               const Symbol* (TermManager::*maker)(unsigned long, unsigned long),
                               bool rotation);
  const Term_* make_fp_op(const char* context, std::initializer_list<const Term_*> args,
                          const Term_* format_arg,
                          const Symbol* (TermManager::*maker)(unsigned long, unsigned long));
  const Term_* make_fp_constant(const IEEEFloat& value);
  void purge_caches(const SymbolSet& live_symbols, const hsh::HashSet<const Type*>& live_types);

  TypeUniverse* universe_ = nullptr; // all types of this manager (owned)
  Signature* signature_ = nullptr;   // all symbols (owned)
  TermBank* bank_ = nullptr;         // all terms (owned)
  const Type* bool_ = nullptr;       // the Boolean sort
  const Type* real_ = nullptr;       // the rational sort
  const Type* int_ = nullptr;        // the integer sort, below Real
  const Type* array_ = nullptr;      // component 0 of every array type
  const Type* bitvec_ = nullptr;     // component 0 of every bit-vector type
  const Type* fprounding_ = nullptr; // the sort of the rounding modes
  const Type* fp_ = nullptr;         // component 0 of every floating-point type

  hsh::HashMap<std::uint64_t, const Type*> width_types_;               // width -> width type
  hsh::HashMap<const Type*, std::uint64_t> type_widths_;               // width type -> width
  hsh::HashMap<WidthPair, const Type*, WidthPairHash> fp_width_types_; // (e, s) -> format type
  hsh::HashMap<const Type*, WidthPair> fp_type_widths_;                // format type -> (e, s)
  hsh::HashMap<std::string, const Type*> simple_types_;                // name -> simple type
  hsh::HashMap<const Type*, SymbolSet> enum_values_;                   // enum type -> its values
  hsh::HashMap<const Symbol*, std::int32_t> tags_; // interpreted symbol -> SymbolTag::tag

  // The standard symbols.
  const Symbol* true_sym_ = nullptr;
  const Symbol* false_sym_ = nullptr;
  const Symbol* and_ = nullptr;
  const Symbol* or_ = nullptr;
  const Symbol* not_ = nullptr;
  const Symbol* iff_ = nullptr;
  const Symbol* rat_eq_ = nullptr;
  const Symbol* rat_leq_ = nullptr;
  const Symbol* rat_plus_ = nullptr;
  const Symbol* rat_times_ = nullptr;
  const Symbol* rat_divide_ = nullptr;
  const Symbol* int_eq_ = nullptr;
  const Symbol* int_leq_ = nullptr;
  const Symbol* int_plus_ = nullptr;
  const Symbol* int_times_ = nullptr;
  const Symbol* floor_ = nullptr;
  const Symbol* pi_ = nullptr;
  const Symbol* exp_ = nullptr;
  const Symbol* sin_ = nullptr;
  const Symbol* log_ = nullptr;
  const Symbol* pow_ = nullptr;
  const Symbol* asin_ = nullptr;
  const Symbol* rounding_[4] = {}; // even, zero, plus_inf, minus_inf
  const Term_* true_ = nullptr;    // the constant true
  const Term_* false_ = nullptr;   // the constant false

  SymbolSet equality_symbols_;                                 // every equality symbol made
  hsh::HashMap<const Type*, const Symbol*> equality_by_type_;  // argument type -> equality
  SymbolSet ite_symbols_;                                      // every term-ite symbol made
  hsh::HashMap<const Type*, const Symbol*> ite_by_type_;       // branch type -> term-ite
  hsh::HashMap<const Symbol*, QNumber> number_values_;         // number constant -> its value
  hsh::HashMap<QNumber, const Term_*> number_terms_;           // value -> its constant term
  hsh::HashMap<QNumber, const Symbol*> congruence_by_modulus_; // modulus -> congruence
  hsh::HashMap<const Symbol*, QNumber> modulus_by_congruence_; // congruence -> modulus
  hsh::HashMap<ParamKey, const Symbol*, ParamKeyHash> param_symbols_; // operator key -> symbol
  hsh::HashMap<const Symbol*, ParamKey> symbol_params_;               // symbol -> operator key
  SymbolSet forall_symbols_;                                // universal quantifier symbols
  SymbolSet exists_symbols_;                                // existential quantifier symbols
  hsh::HashMap<const Type*, const Symbol*> forall_by_type_; // variable type -> forall
  hsh::HashMap<const Type*, const Symbol*> exists_by_type_; // variable type -> exists

  std::vector<const Type*> scratch_types_; // component lists under construction
  std::vector<const Term_*> args_;         // argument lists handed to make_term
  const char* context_ = "";               // the constructor named in type errors
  std::string scratch_name_;               // symbol names under construction
  bool typecheck_ = true;                  // make_term checks arity and types
  bool simplification_ = false;            // make_term consults the simplifier
  bool bool_args_restricted_ = true;       // Bool refused as argument type
  TermSimplifier* simplifier_ = nullptr;   // the installed simplifier (not owned)
  std::uint32_t fresh_counter_ = 1;        // numbers the fresh variables
  std::uint64_t collections_ = 0;          // the calls of gc so far
  std::vector<bool> marks_;                // visit marks of term walks, clear between calls
};

} // namespace qrx
