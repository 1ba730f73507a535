// The symbol-table package: starts and stops the environment's main symbol
// table and keeps the shared type instances, one per kind and parameters.
// Plain kinds are made at start-up under fixed environment keys; words,
// word arrays, arrays and integer-indexed arrays are made on first request
// and kept in four hashes of the environment, so equal requests give the
// same object.
#include "tessel/core/compile/symb_table/symb_table.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdint>

namespace {

// The keys must stay distinct: two kinds under one string would share a slot, and the later
// set_type would replace the earlier instance. A new plain kind needs a key here, a set_type call
// in SymbTablePkg_init and an entry in FIXED_KEYS, because SymbTablePkg_quit frees only what that
// list names.
const char* const NO_TYPE_KEY = "symb_table_no_type";
const char* const STATEMENT_TYPE_KEY = "symb_table_statement_type";
const char* const BOOLEAN_TYPE_KEY = "symb_table_boolean_type";
const char* const PURE_SYMB_ENUM_KEY = "symb_table_pure_symbol_enum_type";
const char* const INT_SYMB_ENUM_KEY = "symb_table_int_sym_enum_type";
const char* const PURE_INT_ENUM_KEY = "symb_table_pure_int_enum_type";
const char* const INTEGER_TYPE_KEY = "symb_table_integer_type";
const char* const REAL_TYPE_KEY = "symb_table_real_type";
const char* const CONTINUOUS_TYPE_KEY = "symb_table_continuous_type";
const char* const CLOCK_TYPE_KEY = "symb_table_clock_type";
const char* const BOOLEAN_SET_KEY = "symb_table_boolean_set_type";
const char* const INTEGER_SET_KEY = "symb_table_integer_set_type";
const char* const REAL_SET_KEY = "symb_table_real_set_type";
const char* const SYMBOLIC_SET_KEY = "symb_table_symbolic_set_type";
const char* const INT_SYMBOLIC_SET_KEY = "symb_table_integer_symbolic_set_type";
const char* const ERROR_TYPE_KEY = "symb_table_error_type";

const char* const WORD_HASH_KEY = "symb_table_width_to_word_type_hash";
const char* const WORDARRAY_HASH_KEY = "symb_table_widths_to_wordarray_type_hash";
const char* const ARRAY_HASH_KEY = "symb_table_subtypes";
const char* const INTARRAY_HASH_KEY = "symb_table_intarray_subtypes";

// The fixed instances, in the order they are made.
const char* const FIXED_KEYS[] = {
    NO_TYPE_KEY,       STATEMENT_TYPE_KEY,  BOOLEAN_TYPE_KEY,     PURE_SYMB_ENUM_KEY,
    INT_SYMB_ENUM_KEY, PURE_INT_ENUM_KEY,   INTEGER_TYPE_KEY,     REAL_TYPE_KEY,
    CLOCK_TYPE_KEY,    CONTINUOUS_TYPE_KEY, BOOLEAN_SET_KEY,      INTEGER_SET_KEY,
    REAL_SET_KEY,      SYMBOLIC_SET_KEY,    INT_SYMBOLIC_SET_KEY, ERROR_TYPE_KEY,
};
// SymbTablePkg_quit walks this list with a fixed count of 4 and a local array of the same size, so
// adding a fifth hash means changing both there as well.
const char* const HASH_KEYS[] = {WORD_HASH_KEY, WORDARRAY_HASH_KEY, ARRAY_HASH_KEY,
                                 INTARRAY_HASH_KEY};

// Only reads the slot and never creates a type, so it is of use only between SymbTablePkg_init and
// SymbTablePkg_quit.
SymbType_ptr get_type(TesselEnv_ptr env, const char* key) {
  return static_cast<SymbType_ptr>(TesselEnv_get_value(env, key));
}

void set_type(TesselEnv_ptr env, const char* key, SymbType_ptr t) {
  TesselEnv_set_value(env, key, t);
}

hash_ptr get_hash(TesselEnv_ptr env, const char* key) {
  return static_cast<hash_ptr>(TesselEnv_get_value(env, key));
}

// NodeMgr_find_node gives one node for equal contents, so equal numbers are the same pointer. The
// word array keys are built from these nodes and matched by identity, so a node from
// NodeMgr_new_node would miss the stored entry.
node_ptr number(NodeMgr_ptr nm, int v) {
  return NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(v), Nil);
}

// Callback for clear_assoc_and_free_entries. It needs the destroy function for shared types, as
// SymbType_destroy does nothing on them. ST_DELETE makes the hash drop the entry, whose value is
// gone by then.
enum st_retval destroy_shared_type(void*, void* value, void*) {
  SymbType_destroy_memory_sharing_type(static_cast<SymbType_ptr>(value));
  return ST_DELETE;
}

// One hash serves both signs. Width 8 gives key 8 when unsigned and 4294967288 when signed, which
// keeps the two types apart. The range of the width is not tested here; for declared variables
// TypeChecker_is_type_wellformed does that.
SymbType_ptr word_type(TesselEnv_ptr env, int width, bool is_signed) {
  hash_ptr h = get_hash(env, WORD_HASH_KEY);
  // Signed widths are keyed by the width negated as an unsigned 32-bit value.
  const std::uint32_t key = is_signed
                                ? static_cast<std::uint32_t>(0) - static_cast<std::uint32_t>(width)
                                : static_cast<std::uint32_t>(width);
  // The key is a plain number cast to a node pointer: it may be compared but must never be
  // dereferenced or handed to a node function.
  node_ptr k = reinterpret_cast<node_ptr>(static_cast<std::uintptr_t>(key));
  SymbType_ptr t = reinterpret_cast<SymbType_ptr>(find_assoc(h, k));
  if (t == nullptr) {
    node_ptr body = number(TesselEnv_nodes(env), width);
    // The shared types live as long as the package, also when first made
    // while an observation is compiled.
    NodeMgr_keep_transient(TesselEnv_nodes(env), body);
    t = SymbType_create_memory_sharing_type(
        env, is_signed ? SYMB_TYPE_SIGNED_WORD : SYMB_TYPE_UNSIGNED_WORD, body);
    insert_assoc(h, k, reinterpret_cast<node_ptr>(t));
  }
  return t;
}

} // namespace

// Has to run before any type accessor is used: the plain kinds are read straight from their slots,
// and the parameterised ones expect their hashes to exist.
void SymbTablePkg_init(TesselEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  Logger_ptr logger = TesselEnv_logger(env);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  if (opt_verbose_level_gt(opts, 4))
    Logger_log(logger, "Instantiating the SymbTable instance within the given environment...\n");
  SymbTable_ptr st = SymbTable_create(env);
  TesselEnv_set_value(env, ENV_SYMB_TABLE, st);

  set_type(env, NO_TYPE_KEY, SymbType_create_memory_sharing_type(env, SYMB_TYPE_NONE, Nil));
  set_type(env, STATEMENT_TYPE_KEY,
           SymbType_create_memory_sharing_type(env, SYMB_TYPE_STATEMENT, Nil));
  set_type(env, BOOLEAN_TYPE_KEY, SymbType_create_memory_sharing_type(env, SYMB_TYPE_BOOLEAN, Nil));
  // One fresh atom standing for some symbolic constant.
  UStringMgr_ptr strings = TesselEnv_strings(env);
  // Made with NodeMgr_new_node rather than NodeMgr_find_node, so an atom of the same spelling met
  // in a model is a different node.
  node_ptr atom = NodeMgr_new_node(
      nm, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, "__symbolic_value")),
      Nil);
  node_ptr zero = number(nm, 0);
  // The three shared enumerations carry a sample value list that shows their class: the atom
  // alone, the atom and 0, or 0 alone. The lists are not the values of any declared variable.
  set_type(env, PURE_SYMB_ENUM_KEY,
           SymbType_create_memory_sharing_type(env, SYMB_TYPE_ENUM, NodeMgr_cons(nm, atom, Nil)));
  set_type(env, INT_SYMB_ENUM_KEY,
           SymbType_create_memory_sharing_type(
               env, SYMB_TYPE_ENUM, NodeMgr_cons(nm, atom, NodeMgr_cons(nm, zero, Nil))));
  set_type(env, PURE_INT_ENUM_KEY,
           SymbType_create_memory_sharing_type(env, SYMB_TYPE_ENUM, NodeMgr_cons(nm, zero, Nil)));
  set_type(env, INTEGER_TYPE_KEY, SymbType_create_memory_sharing_type(env, SYMB_TYPE_INTEGER, Nil));
  set_type(env, REAL_TYPE_KEY, SymbType_create_memory_sharing_type(env, SYMB_TYPE_REAL, Nil));
  set_type(env, CLOCK_TYPE_KEY, SymbType_create_memory_sharing_type(env, SYMB_TYPE_CLOCK, Nil));
  set_type(env, CONTINUOUS_TYPE_KEY,
           SymbType_create_memory_sharing_type(env, SYMB_TYPE_CONTINUOUS, Nil));
  set_type(env, BOOLEAN_SET_KEY, SymbType_create_memory_sharing_type(env, SYMB_TYPE_SET_BOOL, Nil));
  set_type(env, INTEGER_SET_KEY, SymbType_create_memory_sharing_type(env, SYMB_TYPE_SET_INT, Nil));
  set_type(env, REAL_SET_KEY, SymbType_create_memory_sharing_type(env, SYMB_TYPE_SET_REAL, Nil));
  set_type(env, SYMBOLIC_SET_KEY,
           SymbType_create_memory_sharing_type(env, SYMB_TYPE_SET_SYMB, Nil));
  set_type(env, INT_SYMBOLIC_SET_KEY,
           SymbType_create_memory_sharing_type(env, SYMB_TYPE_SET_INT_SYMB, Nil));
  set_type(env, ERROR_TYPE_KEY, SymbType_create_memory_sharing_type(env, SYMB_TYPE_ERROR, Nil));

  for (const char* key : HASH_KEYS)
    TesselEnv_set_value(env, key, new_assoc());
}

// Undoes SymbTablePkg_init. Each removed value is tested for null before it is freed, so a slot
// that holds nothing is passed over. Pointers to shared types that callers still hold are dangling
// afterwards.
void SymbTablePkg_quit(TesselEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  Logger_ptr logger = TesselEnv_logger(env);
  hash_ptr hashes[4];
  // The hashes leave the environment first but are freed last, so from here on no word or array
  // type can be requested through the package.
  for (int i = 0; i < 4; ++i)
    hashes[i] = static_cast<hash_ptr>(TesselEnv_remove_value(env, HASH_KEYS[i]));
  if (opt_verbose_level_gt(opts, 3)) Logger_log(logger, "Clearing the symbol table package...\n");
  auto st = static_cast<SymbTable_ptr>(TesselEnv_remove_value(env, ENV_SYMB_TABLE));
  if (st != nullptr) {
    if (opt_verbose_level_gt(opts, 4))
      Logger_log(logger, "Clearing the SymbTable instance in the given environment...\n");
    // The table goes before the types, so the shared instances its declarations refer to are still
    // alive while it is torn down.
    SymbTable_destroy(st);
  }
  for (const char* key : FIXED_KEYS) {
    auto t = static_cast<SymbType_ptr>(TesselEnv_remove_value(env, key));
    // Shared instances need this call; SymbType_destroy would leave them allocated.
    if (t != nullptr) SymbType_destroy_memory_sharing_type(t);
  }
  // Arrays over arrays: an element type may itself be stored here, and each
  // shared array leaves its element type alone, so the order does not matter.
  for (hash_ptr h : hashes) {
    if (h == nullptr) continue;
    clear_assoc_and_free_entries(h, destroy_shared_type);
    free_assoc(h);
  }
}

SymbTable_ptr SymbTablePkg_get_symb_table(TesselEnv_ptr env) {
  return TesselEnv_symb_table(env);
}

SymbType_ptr SymbTablePkg_no_type(TesselEnv_ptr env) {
  return get_type(env, NO_TYPE_KEY);
}
SymbType_ptr SymbTablePkg_statement_type(TesselEnv_ptr env) {
  return get_type(env, STATEMENT_TYPE_KEY);
}
SymbType_ptr SymbTablePkg_boolean_type(TesselEnv_ptr env) {
  return get_type(env, BOOLEAN_TYPE_KEY);
}
SymbType_ptr SymbTablePkg_pure_symbolic_enum_type(TesselEnv_ptr env) {
  return get_type(env, PURE_SYMB_ENUM_KEY);
}
SymbType_ptr SymbTablePkg_int_symbolic_enum_type(TesselEnv_ptr env) {
  return get_type(env, INT_SYMB_ENUM_KEY);
}
SymbType_ptr SymbTablePkg_pure_int_enum_type(TesselEnv_ptr env) {
  return get_type(env, PURE_INT_ENUM_KEY);
}
SymbType_ptr SymbTablePkg_integer_type(TesselEnv_ptr env) {
  return get_type(env, INTEGER_TYPE_KEY);
}
SymbType_ptr SymbTablePkg_real_type(TesselEnv_ptr env) {
  return get_type(env, REAL_TYPE_KEY);
}
SymbType_ptr SymbTablePkg_continuous_type(TesselEnv_ptr env) {
  return get_type(env, CONTINUOUS_TYPE_KEY);
}
SymbType_ptr SymbTablePkg_clock_type(TesselEnv_ptr env) {
  return get_type(env, CLOCK_TYPE_KEY);
}

// Gives the type of the values a clock takes: integer in discrete time, real in continuous time.
// An untimed model has no such type, so domain 1 ends in the unreachable-code stop, and callers
// must ask only when the model is timed.
SymbType_ptr SymbTablePkg_clock_inner_type(TesselEnv_ptr env) {
  // The key must be present: it holds the time domain (1 untimed, 2
  // discrete, 3 continuous).
  const auto domain = static_cast<int>(
      reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, "env_time_domain_type")));
  switch (domain) {
  case 2:
    return SymbTablePkg_integer_type(env);
  case 3:
    return SymbTablePkg_real_type(env);
  default:
    error_unreachable_code();
  }
}

SymbType_ptr SymbTablePkg_unsigned_word_type(TesselEnv_ptr env, int width) {
  return word_type(env, width, false);
}
SymbType_ptr SymbTablePkg_signed_word_type(TesselEnv_ptr env, int width) {
  return word_type(env, width, true);
}

// The key, CONS(NUMBER awidth, subtype), is also the body of the new type. The subtype enters it
// as a bare pointer, so pass a shared instance: two equal but private subtypes would give two
// different word array types.
SymbType_ptr SymbTablePkg_wordarray_type(TesselEnv_ptr env, int awidth, SymbType_ptr subtype) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  hash_ptr h = get_hash(env, WORDARRAY_HASH_KEY);
  node_ptr key =
      NodeMgr_find_node(nm, CONS, number(nm, awidth), reinterpret_cast<node_ptr>(subtype));
  SymbType_ptr t = reinterpret_cast<SymbType_ptr>(find_assoc(h, key));
  if (t == nullptr) {
    // The key outlives this call twice over, in the hash and as the type's body, so it must not go
    // away when transient nodes are released.
    NodeMgr_keep_transient(nm, key);
    t = SymbType_create_memory_sharing_type(env, SYMB_TYPE_WORDARRAY, key);
    insert_assoc(h, key, reinterpret_cast<node_ptr>(t));
  }
  return t;
}

// The environment comes from the subtype, which therefore cannot be null. As with word arrays the
// subtype is matched by identity, so only a shared one gives a shared result.
SymbType_ptr SymbTablePkg_array_type(SymbType_ptr subtype, int lower_bound, int upper_bound) {
  TesselEnv_ptr env = EnvObject_get_environment(subtype);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  hash_ptr h = get_hash(env, ARRAY_HASH_KEY);
  // The bounds sit in the inner pair as raw integers, not as NUMBER nodes. An array 0..3 of
  // boolean has the key (boolean, (0, 3)), and 0..4 of boolean gets a type of its own. Code that
  // walks this key must not follow the inner fields as nodes.
  node_ptr key = NodeMgr_find_node(
      nm, CONS, reinterpret_cast<node_ptr>(subtype),
      NodeMgr_find_node(nm, CONS, NODE_FROM_INT(lower_bound), NODE_FROM_INT(upper_bound)));
  SymbType_ptr t = reinterpret_cast<SymbType_ptr>(find_assoc(h, key));
  if (t == nullptr) {
    NodeMgr_keep_transient(nm, key);
    // The result does not own the subtype, so the subtype has to live as long as the package.
    t = SymbType_create_memory_sharing_array_type(subtype, lower_bound, upper_bound);
    insert_assoc(h, key, reinterpret_cast<node_ptr>(t));
  }
  return t;
}

// No bounds take part in the key, so there is one such type for each subtype. The pair (subtype,
// Nil) serves as key and as body.
SymbType_ptr SymbTablePkg_intarray_type(TesselEnv_ptr env, SymbType_ptr subtype) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  hash_ptr h = get_hash(env, INTARRAY_HASH_KEY);
  node_ptr key = NodeMgr_find_node(nm, CONS, reinterpret_cast<node_ptr>(subtype), Nil);
  SymbType_ptr t = reinterpret_cast<SymbType_ptr>(find_assoc(h, key));
  if (t == nullptr) {
    NodeMgr_keep_transient(nm, key);
    t = SymbType_create_memory_sharing_type(env, SYMB_TYPE_INTARRAY, key);
    insert_assoc(h, key, reinterpret_cast<node_ptr>(t));
  }
  return t;
}

SymbType_ptr SymbTablePkg_boolean_set_type(TesselEnv_ptr env) {
  return get_type(env, BOOLEAN_SET_KEY);
}
SymbType_ptr SymbTablePkg_integer_set_type(TesselEnv_ptr env) {
  return get_type(env, INTEGER_SET_KEY);
}
SymbType_ptr SymbTablePkg_real_set_type(TesselEnv_ptr env) {
  return get_type(env, REAL_SET_KEY);
}
SymbType_ptr SymbTablePkg_symbolic_set_type(TesselEnv_ptr env) {
  return get_type(env, SYMBOLIC_SET_KEY);
}
SymbType_ptr SymbTablePkg_integer_symbolic_set_type(TesselEnv_ptr env) {
  return get_type(env, INT_SYMBOLIC_SET_KEY);
}
// The type checker returns this instance for an ill-typed expression, where callers test for it
// with SymbType_is_error rather than for null.
SymbType_ptr SymbTablePkg_error_type(TesselEnv_ptr env) {
  return get_type(env, ERROR_TYPE_KEY);
}
