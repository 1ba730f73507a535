// The anonymiser that resolves identifiers in a symbol table: each symbol is
// recorded under its full name and named after its kind and type, with one
// counter per kind of name. Identifiers the table does not define are left
// as they are and not recorded.
#include "tessel/core/compile/symb_table/NodeAnonymizerST.h"

#include "libs/dd/util/util.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdio>

namespace {

// The type part of a variable's name and the counter it uses.
const char* var_type_part(NodeAnonymizerST_ptr self, SymbType_ptr type, std::int32_t*& counter) {
  // A word's part has no underscore because the caller puts the width right after it: a state
  // variable of width 8 at counter 3 becomes "sw8_3", while a Boolean input at counter 0 becomes
  // "ib_0".
  if (SymbType_is_word(type)) {
    counter = &self->wvar_counter;
    return "w";
  }
  if (SymbType_is_boolean(type)) {
    counter = &self->boolvar_counter;
    return "b_";
  }
  if (SymbType_is_enum(type)) {
    counter = &self->enumvar_counter;
    return "s_";
  }
  if (SymbType_is_infinite_precision(type)) {
    counter = &self->ipvar_counter;
    return "i_";
  }
  if (SymbType_is_wordarray(type)) {
    counter = &self->wordarray_counter;
    return "wa_";
  }
  if (SymbType_is_intarray(type)) {
    counter = &self->intarray_counter;
    return "ia_";
  }
  // Reports through the error manager and does not come back, so the function needs no return
  // value here and the caller never sees an unset counter.
  ErrorMgr_rpterr(TesselEnv_errors(self->environment), "Unknown type for obfuscation.");
}

// The type letters of a define's name.
const char* define_type_letters(SymbType_ptr type) {
  // A define's body may have no type; it still gets a name, such as "du_4", where a variable of an
  // unhandled type raises an error.
  if (type == nullptr) return "u";
  if (SymbType_is_boolean(type)) return "b";
  if (SymbType_is_enum(type)) return "s";
  if (SymbType_is_infinite_precision(type)) return "i";
  if (SymbType_is_wordarray(type)) return "wa";
  if (SymbType_is_array(type)) return "a";
  if (SymbType_is_intarray(type)) return "ia";
  return "u";
}

} // namespace

// Only the pointer to the table is kept, and each translation reads through it, so the table must
// stay alive as long as the anonymiser is used.
NodeAnonymizerST::NodeAnonymizerST(TesselEnv_ptr env, const char* prefix, std::uint64_t threshold,
                                   SymbTable_ptr table)
    : NodeAnonymizerDot(env, prefix, threshold), st(table) {}

node_ptr NodeAnonymizerST::translate(node_ptr id, const char* prefix) {
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, id, Nil);
  if (ResolveSymbol_is_undefined(rs)) return id;
  // The mapping is keyed by the resolved name, so different spellings that resolve to one symbol
  // share one anonymous name.
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  node_ptr anon = node_anonymizer_base_search_mapping(this, name);
  if (anon != Nil) return anon;
  // Repeats until the candidate is not already in use as an anonymous name. Without a prefix each
  // attempt advances a counter, so the next candidate differs from the rejected one.
  for (;;) {
    char* text = build_anonymous(name, prefix);
    anon = sym_intern(environment, text);
    // build_anonymous returns an allocated string that this function owns; it is needed only until
    // the symbol has been interned.
    FREE(text);
    if (!NodeAnonymizerBase_is_id_anonymous(this, anon)) break;
  }
  // Recorded only after a free name is found; from then on the search above returns this same name
  // for the symbol.
  node_anonymizer_base_insert_mapping(this, name, anon);
  return anon;
}

// With a prefix the base class makes the name. With a null or empty one the name is built from the
// symbol's category, its type where that matters, and the counter for that kind. The caller must
// free the result.
char* NodeAnonymizerST::build_anonymous(node_ptr name, const char* prefix) {
  if (prefix != nullptr && prefix[0] != '\0')
    return NodeAnonymizerBase::build_anonymous(name, prefix);

  // Large enough for the longest form, a word variable: two letters, a width and a counter of up
  // to ten digits each, an underscore and the terminator come to 24 bytes.
  char buf[32];
  int c = 0;
  // Each branch below must point this at its own counter, since the shared code at the end
  // advances whichever one was chosen.
  std::int32_t* counter = nullptr;
  if (SymbTable_is_symbol_var(st, name)) {
    // Tested in order: input, then frozen, and whatever is left counts as a state variable. These
    // letters come before the type part, so a frozen enumeration at counter 2 is "fs_2".
    const char* kind = SymbTable_is_symbol_input_var(st, name)    ? "i"
                       : SymbTable_is_symbol_frozen_var(st, name) ? "f"
                                                                  : "s";
    SymbType_ptr type = SymbTable_get_var_type(st, name);
    const char* part = var_type_part(this, type, counter);
    if (SymbType_is_word(type))
      c = std::snprintf(buf, sizeof(buf), "%s%s%d_%d", kind, part, SymbType_get_word_width(type),
                        *counter);
    else
      c = std::snprintf(buf, sizeof(buf), "%s%s%d", kind, part, *counter);
  } else if (SymbTable_is_symbol_constant(st, name)) {
    counter = &constant_counter;
    c = std::snprintf(buf, sizeof(buf), "c_%d", *counter);
  } else if (SymbTable_is_symbol_variable_array(st, name)) {
    counter = &vararray_counter;
    c = std::snprintf(buf, sizeof(buf), "a%d", *counter);
  } else if (SymbTable_is_symbol_define(st, name)) {
    counter = &define_counter;
    // A define has no declared type, so the type checker works one out from the body in the
    // define's own context. The result can be null, hence the test before asking for a word width.
    SymbType_ptr type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st),
                                                        SymbTable_get_define_body(st, name),
                                                        SymbTable_get_define_context(st, name));
    // Words are handled apart because the width goes into the name: width 8 at counter 4 gives
    // "dw8_4", where a Boolean define gives "db_4".
    if (type != nullptr && SymbType_is_word(type))
      c = std::snprintf(buf, sizeof(buf), "d%s%d_%d", "w", SymbType_get_word_width(type), *counter);
    else
      c = std::snprintf(buf, sizeof(buf), "d%s_%d", define_type_letters(type), *counter);
  } else if (SymbTable_is_symbol_array_define(st, name)) {
    counter = &arraydefine_counter;
    c = std::snprintf(buf, sizeof(buf), "m%d", *counter);
  } else if (SymbTable_is_symbol_function(st, name)) {
    counter = &function_counter;
    c = std::snprintf(buf, sizeof(buf), "f_%d", *counter);
  } else {
    std::fprintf(stderr, "Unsupported symbol category");
    // The counter is still null on this path, so control must not reach the increment below.
    error_unreachable_code();
  }
  // snprintf returns the length it wanted to write, so comparing it with the buffer size catches a
  // name that was cut short.
  SNPRINTF_CHECK(c, sizeof(buf));
  // Advanced after formatting, so a name carries the value from before the call. The number is
  // used up even if translate rejects the name, which leaves gaps in the numbering.
  ++*counter;
  return util_strsav(buf);
}

NodeAnonymizerST_ptr NodeAnonymizerST_create(TesselEnv_ptr env, const char* default_prefix,
                                             std::uint64_t memoization_threshold,
                                             SymbTable_ptr st) {
  return new NodeAnonymizerST(env, default_prefix, memoization_threshold, st);
}

// Hands the object to the base destroy function; the symbol table is not released here.
void NodeAnonymizerST_destroy(NodeAnonymizerST_ptr self) {
  NodeAnonymizerBase_destroy(self);
}
