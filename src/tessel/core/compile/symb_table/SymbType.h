// Symbol types: the type of every declared variable, variable array and
// function, and of every expression the type checker types. A type is a tag
// and a kind-specific body. The package hands out one shared ("memory
// shared") instance per kind and parameters (symb_table.h), compared by
// identity; declarations own private, non-shared copies.
//
//   SymbType_ptr b = SymbTablePkg_boolean_type(env);           // shared
//   SymbType_ptr w = SymbTablePkg_unsigned_word_type(env, 8);  // shared
//   SymbType_ptr e = SymbType_create(env, SYMB_TYPE_ENUM, values); // private
//   char* s = SymbType_sprint(w, printer);  // "unsigned word[8]"; free(s)
//   SymbType_ptr c = SymbType_get_minimal_common(b, w);        // null: none
//   SymbType_destroy(e);   // a shared instance survives SymbType_destroy
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/object.h"

#include <cstdio>

class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;
class MasterPrinter;
typedef MasterPrinter* MasterPrinter_ptr;
class NFunction;
typedef NFunction* NFunction_ptr;

enum SymbTypeTag {
  SYMB_TYPE_NONE = 0,
  SYMB_TYPE_STATEMENT = 1,
  SYMB_TYPE_BOOLEAN = 2,
  SYMB_TYPE_ENUM = 3,
  SYMB_TYPE_INTEGER = 4,
  SYMB_TYPE_REAL = 5,
  SYMB_TYPE_NFUNCTION = 6,
  SYMB_TYPE_CONTINUOUS = 7,
  SYMB_TYPE_CLOCK = 8,
  SYMB_TYPE_SIGNED_WORD = 9,
  SYMB_TYPE_UNSIGNED_WORD = 10,
  SYMB_TYPE_WORDARRAY = 11,
  SYMB_TYPE_ARRAY = 12,
  SYMB_TYPE_SET_BOOL = 13,
  SYMB_TYPE_SET_INT = 14,
  SYMB_TYPE_SET_REAL = 15,
  SYMB_TYPE_SET_SYMB = 16,
  SYMB_TYPE_SET_INT_SYMB = 17,
  SYMB_TYPE_INTARRAY = 18,
  SYMB_TYPE_ERROR = 19,
};

// Classes of enumerations (held in the node-type field of the body node).
enum {
  ENUM_TYPE_PURE_INT = 0,
  ENUM_TYPE_PURE_SYMBOLIC = 1,
  ENUM_TYPE_INT_SYMBOLIC = 2,
};

class SymbType;
typedef SymbType* SymbType_ptr;

class SymbType : public EnvObject {
public:
  SymbType(TesselEnv_ptr env, SymbTypeTag tag, node_ptr body)
      : EnvObject(env), tag(tag), body(body) {}
  void finalize(void* arg) override;

  SymbTypeTag tag;
  node_ptr body; // kind-specific payload, null for plain kinds
  bool is_memory_shared = false;
};

#define SYMB_TYPE(x) (static_cast<SymbType_ptr>(x))

// ---- Construction and destruction -----------------------------------------

// A new non-shared type; for an enumeration the body is the value list.
SymbType_ptr SymbType_create(TesselEnv_ptr env, SymbTypeTag tag, node_ptr body);
// A non-shared array owning its element type.
SymbType_ptr SymbType_create_array(SymbType_ptr subtype, int lower_bound, int upper_bound);
// A non-shared function type owning the function.
SymbType_ptr SymbType_create_nfunction(TesselEnv_ptr env, NFunction_ptr nfunction);
SymbType_ptr SymbType_create_memory_sharing_type(TesselEnv_ptr env, SymbTypeTag tag, node_ptr body);
// A shared array that does not own its element type.
SymbType_ptr SymbType_create_memory_sharing_array_type(SymbType_ptr subtype, int lower_bound,
                                                       int upper_bound);
// A non-shared deep copy.
SymbType_ptr SymbType_copy(SymbType_ptr self);
// Does nothing on a shared instance.
void SymbType_destroy(SymbType_ptr self);
void SymbType_destroy_memory_sharing_type(SymbType_ptr self);

// ---- Accessors ------------------------------------------------------------

SymbTypeTag SymbType_get_tag(const SymbType* self);
node_ptr SymbType_get_enum_type_values(const SymbType* self);
int SymbType_get_word_width(const SymbType* self);
int SymbType_get_word_line_number(const SymbType* self);
int SymbType_get_wordarray_awidth(const SymbType* self);
SymbType_ptr SymbType_get_wordarray_subtype(const SymbType* self);
SymbType_ptr SymbType_get_array_subtype(const SymbType* self);
int SymbType_get_array_lower_bound(const SymbType* self);
int SymbType_get_array_upper_bound(const SymbType* self);
SymbType_ptr SymbType_get_intarray_subtype(const SymbType* self);
NFunction_ptr SymbType_get_nfunction_type(const SymbType* self);
bool SymbType_is_memory_shared(const SymbType* self);

// ---- Predicates -----------------------------------------------------------

bool SymbType_is_enum(const SymbType* self);
bool SymbType_is_boolean(const SymbType* self);
bool SymbType_is_integer(const SymbType* self);
bool SymbType_is_real(const SymbType* self);
bool SymbType_is_continuous(const SymbType* self);
bool SymbType_is_clock(const SymbType* self);
bool SymbType_is_pure_int_enum(const SymbType* self);
bool SymbType_is_pure_symbolic_enum(const SymbType* self);
bool SymbType_is_int_symbolic_enum(const SymbType* self);
bool SymbType_is_word_1(const SymbType* self);
bool SymbType_is_unsigned_word(const SymbType* self);
bool SymbType_is_signed_word(const SymbType* self);
bool SymbType_is_word(const SymbType* self);
bool SymbType_is_set(const SymbType* self);
bool SymbType_is_function(const SymbType* self);
bool SymbType_is_error(const SymbType* self);
bool SymbType_is_statement(const SymbType* self);
bool SymbType_is_infinite_precision(const SymbType* self);
bool SymbType_is_array(const SymbType* self);
bool SymbType_is_wordarray(const SymbType* self);
bool SymbType_is_intarray(const SymbType* self);
bool SymbType_is_back_comp(const SymbType* self);
bool SymbType_is_single_value_enum(const SymbType* self);

// ---- Printing, sizes, values ------------------------------------------------

void SymbType_print(const SymbType* self, MasterPrinter_ptr printer, FILE* output_stream);
// A new string (the caller frees it with free).
char* SymbType_sprint(const SymbType* self, MasterPrinter_ptr printer);
int SymbType_calculate_type_size(const SymbType* self);
// All 2^width unsigned word constants of the width, increasing.
node_ptr SymbType_generate_all_word_values(const SymbType* self);

// ---- Conversions and combinations ------------------------------------------

node_ptr SymbType_to_node(const SymbType* self, NodeMgr_ptr nodemgr);
// Always a shared instance.
SymbType_ptr SymbType_from_node(TesselEnv_ptr env, node_ptr type_node);
SymbType_ptr SymbType_make_set_type(SymbType_ptr self);
SymbType_ptr SymbType_make_from_set_type(SymbType_ptr self);
SymbType_ptr SymbType_make_memory_shared(SymbType_ptr self);
bool SymbType_equals(SymbType_ptr self, SymbType_ptr other);
SymbType_ptr SymbType_convert_right_to_left(SymbType_ptr left, SymbType_ptr right);
SymbType_ptr SymbType_get_greater(SymbType_ptr type1, SymbType_ptr type2);
SymbType_ptr SymbType_get_minimal_common(SymbType_ptr type1, SymbType_ptr type2);
