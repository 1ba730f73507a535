// The array vocabulary: read, write and constant-array symbols per index
// and element type (made by make_array_symbol of TermManagerFamilies.cpp),
// their term makers and recognisers.
#include "qrx/terms/TermManager.h"

namespace qrx {

// Builds and recognises the three array operators by passing each one's own tag to a shared
// helper. The read and write makers take the type of the array term, check that it is an array
// type and use its index and element types to pick the symbol. The constant maker starts from a
// type instead, since an element term alone cannot tell the index type. In all three, make_app
// joins symbol and arguments into the term.
const Symbol* TermManager::make_array_read_symbol(const Type* index, const Type* element) {
  return make_array_symbol(SymbolTag::ARRAY_READ, index, element);
}

const Symbol* TermManager::make_array_write_symbol(const Type* index, const Type* element) {
  return make_array_symbol(SymbolTag::ARRAY_WRITE, index, element);
}

const Symbol* TermManager::make_array_const_symbol(const Type* index, const Type* element) {
  return make_array_symbol(SymbolTag::ARRAY_CONST, index, element);
}

namespace {
// The components are the array base, the index type and the element type, in that order. The base
// is compared by pointer, so an equal-looking copy would not pass. The size test runs first and
// keeps the [0] access in range.
bool is_array_of(const Type* t, const Type* array_base) {
  return t->get_num_components() == 3 && t->get_components()[0] == array_base;
}
} // namespace

const Term_* TermManager::make_array_read(const Term_* array, const Term_* index) {
  const Type* a = type_of(array);
  if (!is_array_of(a, array_))
    throw error("type error. term ") << array->to_shallow_str() << " is not an array";
  const Symbol* f = make_array_read_symbol(a->get_component(1), a->get_component(2));
  return make_app("make_array_read", f, {array, index});
}

const Term_* TermManager::make_array_write(const Term_* array, const Term_* index,
                                           const Term_* element) {
  const Type* a = type_of(array);
  if (!is_array_of(a, array_))
    throw error("type error. term ") << array->to_shallow_str() << " is not an array";
  // The symbol depends on the array's type alone; index and element go to make_app without a look
  // at their types here.
  const Symbol* f = make_array_write_symbol(a->get_component(1), a->get_component(2));
  return make_app("make_array_write", f, {array, index, element});
}

const Term_* TermManager::make_array_const(const Type* array_type, const Term_* element) {
  if (!is_array_of(array_type, array_))
    throw error("type error. type ") << array_type->to_str() << " is not an array";
  const Symbol* f =
      make_array_const_symbol(array_type->get_component(1), array_type->get_component(2));
  return make_app("make_array_const", f, {element});
}

bool TermManager::is_array_read(const Symbol* s, const Type** index, const Type** element) const {
  return is_array_symbol(SymbolTag::ARRAY_READ, s, index, element);
}

bool TermManager::is_array_write(const Symbol* s, const Type** index, const Type** element) const {
  return is_array_symbol(SymbolTag::ARRAY_WRITE, s, index, element);
}

bool TermManager::is_array_const(const Symbol* s, const Type** index, const Type** element) const {
  return is_array_symbol(SymbolTag::ARRAY_CONST, s, index, element);
}

} // namespace qrx
