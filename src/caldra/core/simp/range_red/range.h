// Domains of expressions and the ranges map. A ranges map (hash_ptr) takes a
// variable's name to its VarDomain and owns the domains; lookups and stores
// strip one next() from the key. The domain of an expression is computed by
// an abstract evaluation over the map, operator by operator; what cannot be
// tracked is undef (every value of the type).
//
//   hash_ptr m = new_assoc();
//   Simp_range_set_var_range(m, x, range_create_type_range(env, type));
//   VarDomain_ptr d = Simp_range_compute_range(env, st, m, expr); // caller destroys
//   Simp_RangeRed_free_var_ranges(m);
#pragma once

#include "caldra/core/simp/range_red/VarDomain.h"

#include "tessel/core/utils/assoc.h"

#include <string>
#include <vector>

class SymbTable;
typedef SymbTable* SymbTable_ptr;

// At most this many values of one interval, or value pairs of two, are
// evaluated one by one; beyond it the result is undef.
constexpr std::uint64_t RANGE_MAX_ENUMERATED_VALUES = 1000;

VarDomain_ptr Simp_RangeRed_get_var_range(hash_ptr ranges, node_ptr var);
// Replaces (does not destroy) a domain already stored.
void Simp_range_set_var_range(hash_ptr ranges, node_ptr var, VarDomain_ptr domain);
void Simp_RangeRed_free_var_ranges(hash_ptr ranges);
// "Range of 'v': <domain>" lines in the order of the variables' names.
void range_print_var_ranges(TesselEnv_ptr env, FILE* out, hash_ptr ranges);

// One member of a ranges map with the printed name of its variable.
struct RangeEntry {
  std::string name;
  node_ptr var;
  VarDomain_ptr domain;
};
// The members of the map in the order of their variables' printed names,
// so that what is built or printed from them repeats from run to run.
std::vector<RangeEntry> range_sorted_entries(TesselEnv_ptr env, hash_ptr ranges);

// The values of a type: undef for integers, reals, clocks and words; the
// values of an enumeration; FALSE and TRUE for a boolean.
VarDomain_ptr range_create_type_range(TesselEnv_ptr env, SymbType_ptr type);
// The smallest and largest value of a word, boolean or enumeration type
// (integers of an enumeration: the 32-bit extremes); any other type is
// reported and ends the command.
node_ptr range_get_min_value_of_type(TesselEnv_ptr env, SymbType_ptr type);
node_ptr range_get_max_value_of_type(TesselEnv_ptr env, SymbType_ptr type);

// A new domain holding every value the flattened expression can take when
// its variables range over the map (an empty one for a null expression).
VarDomain_ptr Simp_range_compute_range(TesselEnv_ptr env, SymbTable_ptr st, hash_ptr ranges,
                                       node_ptr expr);
