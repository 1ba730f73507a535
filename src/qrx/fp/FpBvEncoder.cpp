// The encoder's frame: dispatch, leaves, structure, shared circuit blocks.
#include "qrx/fp/FpBvEncoder.h"

#include "qrx/infrastructure/Logger.h"
#include "qrx/terms/TermOutput.h"

namespace qrx::fp {

using T = FpBvEncoder::T;

// With two managers the input terms stay in fp and the circuits are built in bv. Non-numeral
// leaves become fresh variables there, since a term of one manager cannot be used in the other.
FpBvEncoder::FpBvEncoder(TermManager* fp, TermManager* bv, const Configuration::Theory::Fp* cfg)
    : fp_manager(fp), bv_manager(bv), separate_managers(true), config(cfg) {
  init(false);
}

// With one manager the encoding may refer to the input terms directly, so the complete operator
// table is installed.
FpBvEncoder::FpBvEncoder(TermManager* tm, const Configuration::Theory::Fp* cfg)
    : fp_manager(tm), bv_manager(tm), separate_managers(false), config(cfg) {
  init(true);
}

FpBvEncoder::~FpBvEncoder() {
  // Only the logger made by init() is deleted here; one passed to set_logger belongs to the caller
  // and must outlive its use by the encoder.
  if (owns_logger) delete logger;
}

void FpBvEncoder::set_logger(Logger* l) {
  if (owns_logger) delete logger;
  logger = l;
  owns_logger = false;
}

// Fills the dispatch table from operator tag to encoding method. The flag full is set just for the
// one-manager constructor.
void FpBvEncoder::init(bool full) {
  logger = new Logger();
  owns_logger = true;
  const std::pair<SymbolTag::tag, EncodeFn> always[] = {
      {SymbolTag::EQ, &FpBvEncoder::encode_equality},
      {SymbolTag::FP_EQ, &FpBvEncoder::encode_fp_equal},
      {SymbolTag::FP_LT, &FpBvEncoder::encode_lt},
      {SymbolTag::FP_LE, &FpBvEncoder::encode_le},
      {SymbolTag::FP_NEG, &FpBvEncoder::encode_neg},
      {SymbolTag::FP_ADD, &FpBvEncoder::encode_add},
      {SymbolTag::FP_SUB, &FpBvEncoder::encode_sub},
      {SymbolTag::FP_MUL, &FpBvEncoder::encode_mul},
      {SymbolTag::FP_DIV, &FpBvEncoder::encode_div},
      {SymbolTag::FP_SQRT, &FpBvEncoder::encode_sqrt},
      {SymbolTag::FP_ABS, &FpBvEncoder::encode_abs},
      {SymbolTag::FP_MIN, &FpBvEncoder::encode_min},
      {SymbolTag::FP_MAX, &FpBvEncoder::encode_max},
      {SymbolTag::FP_CAST, &FpBvEncoder::encode_cast},
      {SymbolTag::FP_ROUND_TO_INT, &FpBvEncoder::encode_round_to_int},
      {SymbolTag::FP_FROM_SBV, &FpBvEncoder::encode_from_sbv},
      {SymbolTag::FP_FROM_UBV, &FpBvEncoder::encode_from_ubv},
      {SymbolTag::FP_FROM_IEEEBV, &FpBvEncoder::encode_from_ieeebv},
      {SymbolTag::FP_ISNAN, &FpBvEncoder::encode_isnan},
      {SymbolTag::FP_ISINF, &FpBvEncoder::encode_isinf},
      {SymbolTag::FP_ISZERO, &FpBvEncoder::encode_iszero},
      {SymbolTag::FP_ISSUBNORMAL, &FpBvEncoder::encode_issubnormal},
      {SymbolTag::FP_ISNORMAL, &FpBvEncoder::encode_isnormal},
      {SymbolTag::FP_ISNEG, &FpBvEncoder::encode_isneg},
      {SymbolTag::FP_ISPOS, &FpBvEncoder::encode_ispos},
  };
  for (const auto& [tag, fn] : always)
    encoders.insert({tag, fn});

  one1 = bv_manager->make_bv_number(1, 1);
  zero1 = bv_manager->make_bv_number(0, 1);
  const T modes[4] = {fp_manager->make_fprounding_even(), fp_manager->make_fprounding_zero(),
                      fp_manager->make_fprounding_plus_inf(),
                      fp_manager->make_fprounding_minus_inf()};
  // The index i is the mode's two-bit code: 0 to even, 1 toward zero, 2 toward plus infinity, 3
  // toward minus infinity. constant_mode returns the same numbers, so the two orders must agree.
  // The entries go into the cache but not onto the trail, so retracting an atom that uses a mode
  // does not remove them.
  for (int i = 0; i < 4; ++i) {
    rounding_bits[i] = bv_manager->make_bv_number(i, 2);
    cache.insert({modes[i], rounding_bits[i]});
  }

  if (full) {
    encoders.insert({SymbolTag::FP_TO_SBV, &FpBvEncoder::encode_to_sbv});
    encoders.insert({SymbolTag::FP_TO_UBV, &FpBvEncoder::encode_to_ubv});
    // These operators are rebuilt under their own symbol over encoded arguments, which works only
    // when input and output share a manager.
    const SymbolTag::tag generic[] = {
        SymbolTag::TRUE,      SymbolTag::FALSE,      SymbolTag::AND,     SymbolTag::OR,
        SymbolTag::NOT,       SymbolTag::IFF,        SymbolTag::PLUS,    SymbolTag::TIMES,
        SymbolTag::DIVIDE,    SymbolTag::FLOOR,      SymbolTag::LEQ,     SymbolTag::INT_MOD_CONGR,
        SymbolTag::BV_CONCAT, SymbolTag::BV_EXTRACT, SymbolTag::BV_NOT,  SymbolTag::BV_AND,
        SymbolTag::BV_OR,     SymbolTag::BV_XOR,     SymbolTag::BV_ULT,  SymbolTag::BV_SLT,
        SymbolTag::BV_ULE,    SymbolTag::BV_SLE,     SymbolTag::BV_COMP, SymbolTag::BV_NEG,
        SymbolTag::BV_ADD,    SymbolTag::BV_SUB,     SymbolTag::BV_MUL,  SymbolTag::BV_UDIV,
        SymbolTag::BV_SDIV,   SymbolTag::BV_UREM,    SymbolTag::BV_SREM, SymbolTag::BV_LSHL,
        SymbolTag::BV_LSHR,   SymbolTag::BV_ASHR,    SymbolTag::BV_ROL,  SymbolTag::BV_ROR,
        SymbolTag::BV_ZEXT,   SymbolTag::BV_SEXT};
    for (SymbolTag::tag tag : generic)
      encoders.insert({tag, &FpBvEncoder::encode_generic});
    encoders.insert({SymbolTag::ITE, &FpBvEncoder::encode_term_ite});
    encoders.insert({SymbolTag::ARRAY_READ, &FpBvEncoder::encode_array_read});
    encoders.insert({SymbolTag::ARRAY_WRITE, &FpBvEncoder::encode_array_write});
    encoders.insert({SymbolTag::ARRAY_CONST, &FpBvEncoder::encode_array_const});
    const SymbolTag::tag unsupported[] = {SymbolTag::PI,     SymbolTag::EXP,   SymbolTag::SIN,
                                          SymbolTag::LOG,    SymbolTag::POW,   SymbolTag::ASIN,
                                          SymbolTag::FORALL, SymbolTag::EXISTS};
    for (SymbolTag::tag tag : unsupported)
      encoders.insert({tag, &FpBvEncoder::encode_unsupported});
  }
  rounding_var_count = 1;
  var_count = 1;
  ite_var_count = 1;
}

// ---- the walk ------------------------------------------------------------------------

T FpBvEncoder::get_bv_encoding(T t, std::vector<T>* side) {
  side_constraints.clear();
  // The proxies last for one call, because the constraints that define them are handed out with
  // this call's side list.
  ite_cache.clear();
  work_stack.clear();
  work_stack.push_back(t);
  // The root goes on the trail before its subterms, as the mark that retract_upto stops at.
  // Encoding fp.lt(x, y) from scratch leaves the trail t, y, x, and popping back to t removes all
  // three.
  trail.push_back(t);
  while (!work_stack.empty()) {
    const T u = work_stack.back();
    // A subterm shared by several parents can be on the stack more than once; the later copies are
    // dropped here.
    if (cache.find(u) != cache.end()) {
      work_stack.pop_back();
      continue;
    }
    const Symbol* f = u->get_symbol();
    const SymbolTag::tag tag = fp_manager->get_tag(f);
    // With two managers, uninterpreted terms and if-then-else terms are encoded as leaves, so
    // their arguments are not visited.
    const bool args_first =
        u->get_arity() > 0 &&
        ((tag != SymbolTag::UNKNOWN && tag != SymbolTag::ITE) || !separate_managers);
    if (args_first) {
      bool pushed = false;
      for (unsigned long i = 0; i < u->get_arity(); ++i) {
        const T a = u->get_child(i);
        if (cache.find(a) == cache.end()) {
          work_stack.push_back(a);
          pushed = true;
        }
      }
      // u stays on the stack below its arguments and is looked at again when they are all cached,
      // so an encoder may call cached() on any child.
      if (pushed) continue;
    }
    work_stack.pop_back();
    T r;
    auto enc = encoders.find(tag);
    if (enc != encoders.end()) {
      r = (this->*(enc->second))(u);
    } else {
      // No encoder is registered for the tag, so the type decides. With two managers this is also
      // the path of bit-vector operators: a sum of type bit-vector becomes one fresh variable, to
      // be linked with the bit-vector solver.
      const Type* type = TermManager::type_of(u);
      if (type == fp_manager->get_fprounding_type())
        r = encode_rounding(u);
      else if (fp_manager->is_bv_type(type))
        r = encode_bv_constant(u);
      else if (type == fp_manager->get_bool_type())
        r = encode_bool_constant(u);
      else if (fp_manager->is_array_type(type))
        r = encode_array_constant(u);
      else if (fp_manager->is_fp_type(type))
        r = fp_manager->is_number(f) ? encode_number(u) : encode_constant(u);
      else
        r = encode_unsupported(u);
    }
    auto [it, fresh] = cache.insert({u, r});
    if (!fresh) it->second = r;
    // The root is already on the trail from the start of the call and must not be entered again
    // above its subterms.
    if (u != t) trail.push_back(u);
  }
  // Replaces whatever the caller's vector held; nothing is appended to it.
  side->swap(side_constraints);
  side_constraints.clear();
  return cache.find(t)->second;
}

// Forgets t and everything encoded after it. t has to be on the trail, otherwise the loop runs
// until the trail is empty.
void FpBvEncoder::retract_upto(T t) {
  while (!trail.empty()) {
    const T u = trail.back();
    trail.pop_back();
    cache.erase(u);
    if (u == t) break;
  }
  // Sums are recorded in encoding order, so the retracted ones are last.
  while (!sums.empty() && cache.find(sums.back().term) == cache.end()) {
    // Takes the index of the last sum out of both operands' lists. When x and y are the same term,
    // the comparison with sums.size() - 1 keeps the second pass from removing an older index.
    for (T operand : {sums.back().x, sums.back().y}) {
      auto it = sums_by_operand.find(operand);
      if (it != sums_by_operand.end() && !it->second.empty() &&
          it->second.back() == sums.size() - 1)
        it->second.pop_back();
    }
    sums.pop_back();
  }
}

// Hands each recorded term out once, as the swap leaves the encoder's list empty. When there is
// nothing new, out is not touched.
bool FpBvEncoder::get_new_bv_terms(std::vector<T>& out) {
  if (new_bv_terms.empty()) return false;
  out.clear();
  out.swap(new_bv_terms);
  return true;
}

T FpBvEncoder::get_cached(T t) const {
  auto it = cache.find(t);
  return it == cache.end() ? nullptr : it->second;
}

// ---- leaves ----------------------------------------------------------------------------

T FpBvEncoder::fresh_constant(const std::string& name, const Type* type) {
  return bv_manager->make_constant(bv_manager->make_unique_symbol(name, type));
}

// A literal mode maps to its shared two-bit numeral. A symbolic mode becomes a two-bit variable,
// and no side constraint is needed because all four values stand for a mode.
T FpBvEncoder::encode_rounding(T t) {
  const int mode = constant_mode(t);
  if (mode >= 0) return rounding_bits[mode];
  name_stream.str("");
  if (separate_managers) {
    name_stream << ".fp.r" << rounding_var_count++;
    return fresh_constant(name_stream.str(), bv_manager->get_bv_type(2));
  }
  // Named after the term's id, so encoding the same term again after a retraction finds the same
  // variable.
  name_stream << ".fp.r" << t->get_id();
  return bv_manager->make_constant(
      bv_manager->make_symbol(name_stream.str(), bv_manager->get_bv_type(2)));
}

T FpBvEncoder::encode_bv_constant(T t) {
  unsigned long w = 0;
  fp_manager->is_bv_type(TermManager::type_of(t), &w);
  QNumber value;
  if (fp_manager->is_number(t->get_symbol(), &value)) return num(value, w);
  if (!separate_managers) return t;
  name_stream.str("");
  name_stream << ".fp.bv" << var_count++;
  // Reported through get_new_bv_terms, so that the caller can give the fresh variable the bits of
  // the real term t. Until then the variable is unconstrained.
  new_bv_terms.push_back(t);
  return fresh_constant(name_stream.str(), bv_manager->get_bv_type(w));
}

T FpBvEncoder::encode_array_constant(T t) {
  const Type* index = nullptr;
  fp_manager->is_array_type(TermManager::type_of(t), &index);
  if (separate_managers && fp_manager->is_fp_type(index))
    throw error("arrays with FP indices not supported");
  return t;
}

T FpBvEncoder::encode_number(T t) {
  unsigned long e = 0, s = 0;
  fp_manager->is_fp_type(TermManager::type_of(t), &e, &s);
  QNumber bits;
  fp_manager->is_number(t->get_symbol(), &bits);
  // The width is one sign bit, e exponent bits and s stored fraction bits, without the hidden bit.
  // For e = 8 and s = 23 that is 32.
  return num(bits, e + s + 1);
}

T FpBvEncoder::canonical_nan(unsigned long e, unsigned long s) {
  IEEEFloat nan(IEEEFloat::format(e, s), IEEEFloat::ROUND_NEAREST_EVEN);
  nan.self_nan();
  return num(nan.get_bits(), e + s + 1);
}

T FpBvEncoder::encode_constant(T t) {
  unsigned long e = 0, s = 0;
  fp_manager->is_fp_type(TermManager::type_of(t), &e, &s);
  T c;
  if (separate_managers) {
    name_stream.str("");
    name_stream << ".fp.f" << var_count++;
    c = fresh_constant(name_stream.str(), bv_manager->get_bv_type(e + s + 1));
  } else if (bv_manager->is_uninterpreted_function(t->get_symbol())) {
    // Each argument that was floating-point is now a bit-vector, so it is converted back to fit
    // the function's signature. The application itself is then viewed as bits again.
    std::vector<T> rebuilt;
    for (unsigned long i = 0; i < t->get_arity(); ++i) {
      const T a = t->get_child(i);
      T enc = cached(a);
      unsigned long ae = 0, as = 0;
      if (bv_manager->is_fp_type(TermManager::type_of(a), &ae, &as) &&
          !bv_manager->is_fp_type(TermManager::type_of(enc)))
        enc = bv_manager->make_fp_from_ieeebv(ae, as, enc);
      rebuilt.push_back(enc);
    }
    c = bv_manager->make_fp_as_ieeebv(bv_manager->make_term(t->get_symbol(), rebuilt));
  } else {
    c = bv_manager->make_fp_as_ieeebv(t);
  }
  // Either c is no NaN or it is the canonical one. With e = 8 and s = 23, 0x7F800001 and
  // 0xFF800001 both pass enc_isnan, and without this constraint two NaN variables could differ in
  // bits although they are the same value.
  side_constraints.push_back(bool_or(eq(enc_isnan(c, e, s), zero1), eq(c, canonical_nan(e, s))));
  return c;
}

// ---- structure ---------------------------------------------------------------------------

T FpBvEncoder::encode_equality(T t) {
  // Plain equality of bits: NaN equals NaN and +0 differs from -0. The IEEE comparison has its own
  // tag, FP_EQ, and its own encoder.
  return eq(cached(t->get_child(0)), cached(t->get_child(1)));
}

T FpBvEncoder::encode_generic(T t) {
  args.clear();
  for (unsigned long i = 0; i < t->get_arity(); ++i)
    args.push_back(cached(t->get_child(i)));
  std::vector<T> a;
  a.swap(args);
  return bv_manager->make_term(t->get_symbol(), a);
}

T FpBvEncoder::encode_term_ite(T t) {
  // The branches are already encoded, so an if-then-else over floats becomes one over bit-vectors.
  // Unlike enc_ite, this introduces no proxy variable.
  return bv_manager->make_term_ite(cached(t->get_child(0)), cached(t->get_child(1)),
                                   cached(t->get_child(2)));
}

namespace {
// A floating-point typed argument's encoding, seen as a floating-point term.
T as_fp(TermManager& tm, const Type* type, T enc) {
  unsigned long e = 0, s = 0;
  if (tm.is_fp_type(type, &e, &s) && !tm.is_fp_type(TermManager::type_of(enc)))
    return tm.make_fp_from_ieeebv(e, s, enc);
  return enc;
}
} // namespace

T FpBvEncoder::encode_array_read(T t) {
  const Type *index = nullptr, *element = nullptr;
  fp_manager->is_array_type(TermManager::type_of(t->get_child(0)), &index, &element);
  if (separate_managers && (fp_manager->is_fp_type(index) || fp_manager->is_fp_type(element)))
    throw error("arrays with FP indices or elements not supported");
  const T i = as_fp(*bv_manager, index, cached(t->get_child(1)));
  const T r = bv_manager->make_array_read(cached(t->get_child(0)), i);
  // The array keeps its floating-point element type, so a value read from it must be turned into
  // bits to match the other encodings.
  return bv_manager->is_fp_type(TermManager::type_of(r)) ? bv_manager->make_fp_as_ieeebv(r) : r;
}

T FpBvEncoder::encode_array_write(T t) {
  const Type *index = nullptr, *element = nullptr;
  fp_manager->is_array_type(TermManager::type_of(t), &index, &element);
  if (separate_managers && fp_manager->is_fp_type(index))
    throw error("arrays with FP indices not supported");
  return bv_manager->make_array_write(cached(t->get_child(0)),
                                      as_fp(*bv_manager, index, cached(t->get_child(1))),
                                      as_fp(*bv_manager, element, cached(t->get_child(2))));
}

T FpBvEncoder::encode_array_const(T t) {
  const Type *index = nullptr, *element = nullptr;
  const Type* type = TermManager::type_of(t);
  fp_manager->is_array_type(type, &index, &element);
  if (separate_managers && fp_manager->is_fp_type(index))
    throw error("arrays with FP indices not supported");
  // The array type is taken over from t unchanged, which is why a floating-point element is
  // converted back from its bits.
  return bv_manager->make_array_const(type, as_fp(*bv_manager, element, cached(t->get_child(0))));
}

T FpBvEncoder::encode_unsupported(T t) {
  // With one manager the term can be kept over encoded arguments and left to others; with two
  // there is no way to express it in bv, so it is refused with its text.
  if (!separate_managers) return encode_generic(t);
  Exception ex("unsupported: ");
  ex << outterm(*fp_manager, t);
  throw ex;
}

// ---- shared circuit blocks ----------------------------------------------------------------

T FpBvEncoder::num(const QNumber& v, unsigned long w) {
  return bv_manager->make_bv_number(v, w);
}

T FpBvEncoder::snum(long v, unsigned long w) {
  QNumber q(v);
  // Builds the two's complement by adding 2^w: -3 in 8 bits becomes 253. v must not be below -2^w,
  // or the sum would still be negative.
  if (v < 0) {
    QNumber m;
    BVNumber::pow2(w, m);
    q += m;
  }
  return num(q, w);
}

// Turns a one-bit vector into a Boolean term; enc_bool_to_bv goes the other way.
T FpBvEncoder::is1(T b1) {
  return eq(b1, one1);
}

T FpBvEncoder::resize(T x, unsigned long w, bool sign) {
  const unsigned long xw = width(x);
  if (xw == w) return x;
  // Narrowing keeps the low w bits and ignores sign. Going from 8 to 4 bits, 0xF3 becomes 0x3.
  if (xw > w) return extract(w - 1, 0, x);
  return sign ? sext(w - xw, x) : zext(w - xw, x);
}

T FpBvEncoder::nonzero(T x) {
  // The result is a one-bit vector, not a Boolean, so it can be combined with band and bor.
  return bnot(comp(x, num(0, width(x))));
}

unsigned long FpBvEncoder::width(T x) const {
  unsigned long w = 0;
  bv_manager->is_bv_type(TermManager::type_of(x), &w);
  return w;
}

bool FpBvEncoder::is_numeral(T x) const {
  return bv_manager->is_number(x->get_symbol());
}

int FpBvEncoder::constant_mode(T rm) const {
  // Accepts both an encoded mode and a rounding term of the input. Any other term is symbolic and
  // gives -1.
  for (int i = 0; i < 4; ++i)
    if (rm == rounding_bits[i]) return i;
  const Symbol* s = rm->get_symbol();
  if (fp_manager->is_fprounding_even(s)) return 0;
  if (fp_manager->is_fprounding_zero(s)) return 1;
  if (fp_manager->is_fprounding_plus_inf(s)) return 2;
  if (fp_manager->is_fprounding_minus_inf(s)) return 3;
  return -1;
}

T FpBvEncoder::rm_is(T rm, int mode) {
  return comp(rm, rounding_bits[mode]);
}

T FpBvEncoder::enc_isnan(T x, unsigned long e, unsigned long s) {
  const T exp = extract(e + s - 1, s, x);
  const T frac = extract(s - 1, 0, x);
  // An exponent field at its maximum with a nonzero fraction. For e = 8 and s = 23, 0x7FC00000 has
  // field 255 and fraction 0x400000 and gives 1; 0x7F800000 has fraction 0 and is an infinity.
  return band(comp(exp, num(IEEEFloat::format(e, s).max_exponent(), e)), nonzero(frac));
}

T FpBvEncoder::enc_isinf(T x, unsigned long e, unsigned long s) {
  const T exp = extract(e + s - 1, s, x);
  const T frac = extract(s - 1, 0, x);
  return band(comp(exp, num(IEEEFloat::format(e, s).max_exponent(), e)), comp(frac, num(0, s)));
}

T FpBvEncoder::enc_iszero(T x, unsigned long e, unsigned long s) {
  // Leaves out the sign bit at position e + s, so both zeros are recognized.
  return comp(extract(e + s - 1, 0, x), num(0, e + s));
}

T FpBvEncoder::enc_unpack_exponent(T x, unsigned long e, unsigned long s, bool unbiased) {
  const T field = extract(e + s - 1, s, x);
  if (!unbiased) return field;
  const T zero_field = comp(field, num(0, e));
  // Subnormals use the exponent of the smallest normal numbers, hence the extra 1 for a zero
  // field. With e = 8 and bias 127, field 130 gives 3 and field 0 gives 0 - 127 + 1 = -126. The
  // result is e bits wide and wraps modulo 2^e.
  return add(sub(field, num(IEEEFloat::format(e, s).bias(), e)), zext(e - 1, zero_field));
}

T FpBvEncoder::enc_unpack_significand(T x, unsigned long e, unsigned long s, bool with_hidden) {
  const T frac = extract(s - 1, 0, x);
  if (!with_hidden) return frac;
  const T field = extract(e + s - 1, s, x);
  // The hidden bit is 1 for normal numbers only; zeros, subnormals, infinities and NaNs get 0. For
  // 1.5 with e = 8 and s = 23, the field is 127 and the fraction 0x400000, which gives the 24-bit
  // significand 0xC00000.
  const T hidden = band(bnot(comp(field, num(0, e))),
                        bnot(comp(field, num(IEEEFloat::format(e, s).max_exponent(), e))));
  return concat(hidden, frac);
}

T FpBvEncoder::enc_mux(T c, T a, T b) {
  // Selects a when c holds and b otherwise, by gates and without a new variable. In the bit-vector
  // case the operation is bitwise, so c needs the same width as a and b.
  if (TermManager::type_of(c) == bv_manager->get_bool_type())
    return bool_and(bool_or(bool_not(c), a), bool_or(c, b));
  return band(bor(bnot(c), a), bor(c, b));
}

T FpBvEncoder::enc_ite(T c, T a, T b) {
  const T r = bv_manager->make_term_ite(c, a, b);
  // If the manager simplified the choice away, the result is used directly and no proxy is made.
  if (!bv_manager->is_term_ite(r->get_symbol())) return r;
  bool fresh = false;
  const T v = ite_proxy(r, &fresh);
  // Two implications define the proxy: c gives v = a, and not c gives v = b. They are added only
  // once, however often the same choice is requested in this call.
  if (fresh) {
    side_constraints.push_back(bool_or(bool_not(c), eq(v, a)));
    side_constraints.push_back(bool_or(c, eq(v, b)));
  }
  return v;
}

// Returns the variable that stands for r in the current call. fresh is only ever set to true, so
// the caller must initialize it to false.
T FpBvEncoder::ite_proxy(T r, bool* fresh) {
  auto it = ite_cache.find(r);
  if (it != ite_cache.end()) return it->second;
  name_stream.str("");
  name_stream << ".fp.i" << ite_var_count++;
  const T v = fresh_constant(name_stream.str(), TermManager::type_of(r));
  ite_cache.insert({r, v});
  *fresh = true;
  return v;
}

FpBvEncoder::Operands FpBvEncoder::operands(T t, const char* prefix) {
  unsigned long e = 0, s = 0;
  // The format is read from argument 1, since argument 0 is the rounding mode. t needs two or
  // three arguments; y is null when there are two.
  fp_manager->is_fp_type(TermManager::type_of(t->get_child(1)), &e, &s);
  Operands o{IEEEFloat::format(e, s), cached(t->get_child(0)), cached(t->get_child(1)),
             t->get_arity() > 2 ? cached(t->get_child(2)) : nullptr};
  if (debug_flag) {
    const T parts[] = {o.rm, o.x, o.y};
    for (unsigned long i = 0; i < t->get_arity(); ++i)
      enc_debug_name(parts[i], (std::string(prefix) + "_arg" + std::to_string(i)).c_str());
  }
  return o;
}

FpBvEncoder::Unpacked FpBvEncoder::unpack(T x, unsigned long e, unsigned long s, const char* prefix,
                                          const char* index) {
  // Splits x for the arithmetic circuits: the exponent is unbiased, the significand is s + 1 bits
  // wide with the hidden bit, and the class flags are one-bit vectors. The sign is the single bit
  // at position e + s.
  const Unpacked u{enc_unpack_exponent(x, e, s, true),
                   extract(e + s, e + s, x),
                   enc_unpack_significand(x, e, s, true),
                   enc_isinf(x, e, s),
                   enc_isnan(x, e, s),
                   enc_iszero(x, e, s)};
  if (debug_flag) {
    const std::pair<T, const char*> parts[] = {{u.exp, "_exp"},   {u.sign, "_sign"},
                                               {u.mant, "_mant"}, {u.inf, "_inf"},
                                               {u.nan, "_nan"},   {u.zero, "_zero"}};
    for (const auto& [term, part] : parts)
      enc_debug_name(term, (std::string(prefix) + part + index).c_str());
  }
  return u;
}

T FpBvEncoder::enc_bool_to_bv(T c) {
  return enc_ite(c, one1, zero1);
}

void FpBvEncoder::enc_debug_name(T x, const char* name) {
  if (!debug_flag) return;
  // Equates a fresh constant with x, which makes the node visible by name without restricting it.
  const T c = fresh_constant(name, TermManager::type_of(x));
  side_constraints.push_back(TermManager::type_of(x) == bv_manager->get_bool_type()
                                 ? bv_manager->make_iff(x, c)
                                 : eq(x, c));
}

T FpBvEncoder::enc_ite_chain(const std::vector<T>& conds, const std::vector<T>& values) {
  const std::size_t n = values.size();
  // The first condition that holds selects the value, and the last value is the default of the
  // nested term. values must not be empty, as n - 1 would wrap around.
  T r = values[n - 1];
  for (std::size_t i = n - 1; i-- > 0;)
    r = bv_manager->make_term_ite(conds[i], values[i], r);
  if (!bv_manager->is_term_ite(r->get_symbol())) return r;
  bool fresh = false;
  const T k = ite_proxy(r, &fresh);
  if (!fresh) return k;
  T prefix = bv_manager->get_true_term();
  for (std::size_t i = 0; i < n; ++i) {
    // prefix says that all earlier conditions failed. For three entries the constraints are c0
    // gives k = v0; not c0 and c1 gives k = v1; not c0, not c1 and c2 gives k = v2. conds
    // therefore needs an entry for each value, and some condition has to hold for k to be fixed.
    side_constraints.push_back(bool_or(bool_not(bool_and(prefix, conds[i])), eq(k, values[i])));
    prefix = bool_and(prefix, bool_not(conds[i]));
  }
  return k;
}

} // namespace qrx::fp
