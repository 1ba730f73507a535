// The parametric operator symbols: bit-vector operators per width,
// floating-point operators per format, the integer/bit-vector conversions
// per width and the array operators per index and element type. One table
// gives each operator its name prefix and the shape of its type; one pair
// of caches (operator and numbers to symbol, and back) serves every family,
// so a symbol is made once per operator and numbers, and a recogniser is
// true exactly for the symbols its maker made.
#include "qrx/terms/TermManager.h"

#include <array>

namespace qrx {

namespace {

// How an operator's function type follows from its numbers k0..k3 (bv(w):
// the bit-vector type of width w, fp(e, m): the floating-point type, rm: the
// rounding-mode type).
enum class Shape : unsigned char {
  NONE,
  BV_UNARY,       // (bv(k0)) -> bv(k0)
  BV_BINARY,      // (bv(k0), bv(k0)) -> bv(k0)
  BV_PRED,        // (bv(k0), bv(k0)) -> Bool
  BV_COMP,        // (bv(k0), bv(k0)) -> bv(1)
  BV_ROTATE,      // (bv(k1)) -> bv(k1)
  BV_EXTEND,      // (bv(k1)) -> bv(k1 + k0)
  BV_CONCAT,      // (bv(k0), bv(k1)) -> bv(k0 + k1)
  BV_EXTRACT,     // (bv(k2)) -> bv(k0 - k1 + 1)
  INT_TO_BV,      // (Int) -> bv(k0)
  BV_TO_INT,      // (bv(k0)) -> Int
  FP_PRED,        // (fp(k0, k1), fp) -> Bool
  FP_UNARY,       // (fp) -> fp
  FP_BINARY,      // (fp, fp) -> fp
  FP_RM_UNARY,    // (rm, fp) -> fp
  FP_RM_BINARY,   // (rm, fp, fp) -> fp
  FP_TEST,        // (fp) -> Bool
  FP_CAST,        // (rm, fp(k0, k1)) -> fp(k2, k3)
  FP_FROM_BV,     // (rm, bv(k0)) -> fp(k1, k2)
  FP_TO_BV,       // (rm, fp(k0, k1)) -> bv(k2)
  FP_AS_BV,       // (fp(k0, k1)) -> bv(k2)
  FP_FROM_IEEEBV, // (bv(k0)) -> fp(k1, k2)
  ARRAY,          // by tag, from the index and element types
};

struct Family {
  const char* prefix; // the name up to the numbers, each number then after "_"
  Shape shape;
  unsigned numbers; // how many of k0..k3 the name and the maker use
};

// The families by tag.
const std::array<Family, SymbolTag::EXISTS + 1>& families() {
  static const std::array<Family, SymbolTag::EXISTS + 1> table = [] {
    std::array<Family, SymbolTag::EXISTS + 1> t{};
    t.fill({nullptr, Shape::NONE, 0});
    using T = SymbolTag;
    t[T::BV_CONCAT] = {"bvconcat_", Shape::BV_CONCAT, 2};
    t[T::BV_EXTRACT] = {"bvextract_", Shape::BV_EXTRACT, 3};
    t[T::BV_NOT] = {"bvnot_", Shape::BV_UNARY, 1};
    t[T::BV_AND] = {"bvand_", Shape::BV_BINARY, 1};
    t[T::BV_OR] = {"bvor_", Shape::BV_BINARY, 1};
    t[T::BV_XOR] = {"bvxor_", Shape::BV_BINARY, 1};
    t[T::BV_ULT] = {"bvult_", Shape::BV_PRED, 1};
    t[T::BV_SLT] = {"bvslt_", Shape::BV_PRED, 1};
    t[T::BV_ULE] = {"bvule_", Shape::BV_PRED, 1};
    t[T::BV_SLE] = {"bvsle_", Shape::BV_PRED, 1};
    t[T::BV_COMP] = {"bvcomp_", Shape::BV_COMP, 1};
    t[T::BV_NEG] = {"bvneg_", Shape::BV_UNARY, 1};
    t[T::BV_ADD] = {"bvadd_", Shape::BV_BINARY, 1};
    t[T::BV_SUB] = {"bvsub_", Shape::BV_BINARY, 1};
    t[T::BV_MUL] = {"bvmul_", Shape::BV_BINARY, 1};
    t[T::BV_UDIV] = {"bvudiv_", Shape::BV_BINARY, 1};
    t[T::BV_SDIV] = {"bvsdiv_", Shape::BV_BINARY, 1};
    t[T::BV_UREM] = {"bvurem_", Shape::BV_BINARY, 1};
    t[T::BV_SREM] = {"bvsrem_", Shape::BV_BINARY, 1};
    t[T::BV_LSHL] = {"bvlshl_", Shape::BV_BINARY, 1};
    t[T::BV_LSHR] = {"bvlshr_", Shape::BV_BINARY, 1};
    t[T::BV_ASHR] = {"bvashr_", Shape::BV_BINARY, 1};
    t[T::BV_ROL] = {"bvrol_", Shape::BV_ROTATE, 2};
    t[T::BV_ROR] = {"bvror_", Shape::BV_ROTATE, 2};
    t[T::BV_ZEXT] = {"bvzext_", Shape::BV_EXTEND, 2};
    t[T::BV_SEXT] = {"bvsext_", Shape::BV_EXTEND, 2};
    t[T::ARRAY_READ] = {"read_", Shape::ARRAY, 0};
    t[T::ARRAY_WRITE] = {"write_", Shape::ARRAY, 0};
    t[T::ARRAY_CONST] = {"const_", Shape::ARRAY, 0};
    t[T::FP_EQ] = {"fpeq_", Shape::FP_PRED, 2};
    t[T::FP_LT] = {"fplt_", Shape::FP_PRED, 2};
    t[T::FP_LE] = {"fple_", Shape::FP_PRED, 2};
    t[T::FP_NEG] = {"fpneg_", Shape::FP_UNARY, 2};
    t[T::FP_ADD] = {"fpadd_", Shape::FP_RM_BINARY, 2};
    t[T::FP_SUB] = {"fpsub_", Shape::FP_RM_BINARY, 2};
    t[T::FP_MUL] = {"fpmul_", Shape::FP_RM_BINARY, 2};
    t[T::FP_DIV] = {"fpdiv_", Shape::FP_RM_BINARY, 2};
    t[T::FP_SQRT] = {"fpsqrt_", Shape::FP_RM_UNARY, 2};
    t[T::FP_ABS] = {"fpabs_", Shape::FP_UNARY, 2};
    t[T::FP_MIN] = {"fpmin_", Shape::FP_BINARY, 2};
    t[T::FP_MAX] = {"fpmax_", Shape::FP_BINARY, 2};
    t[T::FP_CAST] = {"fpcast__", Shape::FP_CAST, 4};
    t[T::FP_ROUND_TO_INT] = {"fproundtoint_", Shape::FP_RM_UNARY, 2};
    t[T::FP_FROM_SBV] = {"fpfromsbv__", Shape::FP_FROM_BV, 3};
    t[T::FP_FROM_UBV] = {"fpfromubv__", Shape::FP_FROM_BV, 3};
    t[T::FP_TO_SBV] = {"fptosbv__", Shape::FP_TO_BV, 3};
    t[T::FP_TO_UBV] = {"fptoubv__", Shape::FP_TO_BV, 3};
    t[T::FP_AS_IEEEBV] = {"fpasbv__", Shape::FP_AS_BV, 3};
    t[T::FP_ISNAN] = {"fpisnan_", Shape::FP_TEST, 2};
    t[T::FP_ISINF] = {"fpisinf_", Shape::FP_TEST, 2};
    t[T::FP_ISZERO] = {"fpiszero_", Shape::FP_TEST, 2};
    t[T::FP_ISSUBNORMAL] = {"fpissubnormal_", Shape::FP_TEST, 2};
    t[T::FP_ISNORMAL] = {"fpisnormal_", Shape::FP_TEST, 2};
    t[T::FP_ISNEG] = {"fpisneg_", Shape::FP_TEST, 2};
    t[T::FP_ISPOS] = {"fpispos_", Shape::FP_TEST, 2};
    t[T::FP_FROM_IEEEBV] = {"fpfromieeebv__", Shape::FP_FROM_IEEEBV, 3};
    t[T::INT_FROM_UBV] = {"ubv2int_", Shape::BV_TO_INT, 1};
    t[T::INT_FROM_SBV] = {"sbv2int_", Shape::BV_TO_INT, 1};
    t[T::INT_TO_BV] = {"int2bv_", Shape::INT_TO_BV, 1};
    return t;
  }();
  return table;
}

} // namespace

bool TermManager::is_parametric_tag(SymbolTag::tag tag) {
  return tag >= 0 && tag <= SymbolTag::EXISTS && families()[tag].shape != Shape::NONE;
}

std::uint64_t TermManager::ParamKeyHash::operator()(const ParamKey& p) const {
  std::uint64_t h = p.tag;
  for (std::uint64_t k : p.k)
    h ^= (h << 6) + (h >> 2) + k;
  return h;
}

const Symbol* TermManager::make_param_symbol(SymbolTag::tag tag,
                                             std::initializer_list<std::uint64_t> numbers) {
  ParamKey key{static_cast<std::uint32_t>(tag), {0, 0, 0, 0}};
  std::size_t i = 0;
  for (std::uint64_t n : numbers)
    key.k[i++] = n;
  return make_param_symbol(key);
}

const Symbol* TermManager::make_param_symbol(const ParamKey& key) {
  auto cached = param_symbols_.find(key);
  if (cached != param_symbols_.end()) return cached->second;
  const Family& family = families()[key.tag];
  const std::uint64_t* k = key.k;
  // The types in the order the operator's makers have always made them:
  // formats, then bit-vector types, then the function type.
  std::vector<const Type*> c = {universe_->get_application_type()};
  auto fp = [&](std::uint64_t e, std::uint64_t m) { return get_fp_type(e, m); };
  auto bv = [&](std::uint64_t w) { return get_bv_type(w); };
  auto add = [&c](std::initializer_list<const Type*> types) { c.insert(c.end(), types); };
  switch (family.shape) {
  case Shape::BV_UNARY:
    add({bv(k[0]), bv(k[0])});
    break;
  case Shape::BV_BINARY:
    add({bv(k[0]), bv(k[0]), bv(k[0])});
    break;
  case Shape::BV_PRED:
    add({bv(k[0]), bv(k[0]), bool_});
    break;
  case Shape::BV_COMP:
    add({bv(k[0]), bv(k[0]), bv(1)});
    break;
  case Shape::BV_ROTATE:
    add({bv(k[1]), bv(k[1])});
    break;
  case Shape::BV_EXTEND:
    add({bv(k[1]), bv(k[1] + k[0])});
    break;
  case Shape::BV_CONCAT:
    add({bv(k[0]), bv(k[1]), bv(k[0] + k[1])});
    break;
  case Shape::BV_EXTRACT:
    add({bv(k[2]), bv(k[0] - k[1] + 1)});
    break;
  case Shape::INT_TO_BV:
    add({int_, bv(k[0])});
    break;
  case Shape::BV_TO_INT:
    add({bv(k[0]), int_});
    break;
  case Shape::FP_PRED:
    add({fp(k[0], k[1]), fp(k[0], k[1]), bool_});
    break;
  case Shape::FP_UNARY:
    add({fp(k[0], k[1]), fp(k[0], k[1])});
    break;
  case Shape::FP_BINARY:
    add({fp(k[0], k[1]), fp(k[0], k[1]), fp(k[0], k[1])});
    break;
  case Shape::FP_RM_UNARY:
    add({fprounding_, fp(k[0], k[1]), fp(k[0], k[1])});
    break;
  case Shape::FP_RM_BINARY:
    add({fprounding_, fp(k[0], k[1]), fp(k[0], k[1]), fp(k[0], k[1])});
    break;
  case Shape::FP_TEST:
    add({fp(k[0], k[1]), bool_});
    break;
  case Shape::FP_CAST: {
    const Type* from = fp(k[0], k[1]);
    add({fprounding_, from, fp(k[2], k[3])});
    break;
  }
  case Shape::FP_FROM_BV: {
    const Type* to = fp(k[1], k[2]);
    add({fprounding_, bv(k[0]), to});
    break;
  }
  case Shape::FP_TO_BV: {
    const Type* from = fp(k[0], k[1]);
    add({fprounding_, from, bv(k[2])});
    break;
  }
  case Shape::FP_AS_BV: {
    const Type* from = fp(k[0], k[1]);
    add({from, bv(k[2])});
    break;
  }
  case Shape::FP_FROM_IEEEBV: {
    const Type* to = fp(k[1], k[2]);
    add({bv(k[0]), to});
    break;
  }
  case Shape::ARRAY:
  case Shape::NONE:
    throw error("not a parametric operator: ") << SymbolTag::to_str(key.tag);
  }
  std::string name = family.prefix;
  for (unsigned i = 0; i < family.numbers; ++i) {
    if (i > 0) name += '_';
    name += std::to_string(k[i]);
  }
  const Symbol* s = make_interpreted_symbol(name.c_str(), universe_->make_type(c),
                                            static_cast<SymbolTag::tag>(key.tag));
  symbol_params_[s] = key;
  param_symbols_.insert({key, s});
  return s;
}

const TermManager::ParamKey* TermManager::param_key(const Symbol* s) const {
  auto it = symbol_params_.find(s);
  return it == symbol_params_.end() ? nullptr : &it->second;
}

bool TermManager::is_param_symbol(SymbolTag::tag tag, const Symbol* s,
                                  std::initializer_list<unsigned long*> out) const {
  const ParamKey* key = param_key(s);
  if (key == nullptr || key->tag != static_cast<std::uint32_t>(tag)) return false;
  std::size_t i = 0;
  for (unsigned long* p : out) {
    if (p != nullptr) *p = key->k[i];
    ++i;
  }
  return true;
}

const Symbol* TermManager::make_array_symbol(SymbolTag::tag tag, const Type* index,
                                             const Type* element) {
  const ParamKey key{
      static_cast<std::uint32_t>(tag),
      {reinterpret_cast<std::uintptr_t>(index), reinterpret_cast<std::uintptr_t>(element), 0, 0}};
  auto cached = param_symbols_.find(key);
  if (cached != param_symbols_.end()) return cached->second;
  const Type* array = get_array_type(index, element);
  const Type* app = universe_->get_application_type();
  const Type* type =
      tag == SymbolTag::ARRAY_READ    ? universe_->make_type({app, array, index, element})
      : tag == SymbolTag::ARRAY_WRITE ? universe_->make_type({app, array, index, element, array})
                                      : universe_->make_type({app, element, array});
  const std::string name = families()[tag].prefix + type_part(index) + "_" + type_part(element);
  const Symbol* s = make_interpreted_symbol(name.c_str(), type, tag);
  symbol_params_[s] = key;
  param_symbols_.insert({key, s});
  return s;
}

bool TermManager::is_array_symbol(SymbolTag::tag tag, const Symbol* s, const Type** index,
                                  const Type** element) const {
  if (get_tag(s) != tag) return false;
  const Type* array =
      tag == SymbolTag::ARRAY_CONST ? s->get_output_type() : s->get_type()->get_component(1);
  if (index != nullptr) *index = array->get_component(1);
  if (element != nullptr) *element = array->get_component(2);
  return true;
}

} // namespace qrx
