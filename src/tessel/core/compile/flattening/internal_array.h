// Internal array structures: the flattened form of array writes and
// constant arrays, INTERNAL_ARRAY_STRUCT(TYPEOF(array type, TWODOTS(lo, hi)),
// element vector), one element expression per index, element i at position
// i - lo. Printers, the type checker and the code generators read them
// through these accessors.
//
//   int lo = Compile_get_internal_array_lower_bound(s);
//   node_ptr* v = Compile_get_internal_array_local_array(s);
//   for (int k = 0; k < Compile_get_internal_array_local_array_size(s); ++k) use(v[k]);
#pragma once

#include "tessel/core/node/node.h"

class SymbType;
typedef SymbType* SymbType_ptr;

int Compile_get_internal_array_lower_bound(node_ptr s);
int Compile_get_internal_array_upper_bound(node_ptr s);
// The array type recorded in the structure (null for one made by writing
// into an array define).
SymbType_ptr Compile_get_internal_array_subtype(node_ptr s);
// The element vector.
node_ptr* Compile_get_internal_array_local_array(node_ptr s);
// hi - lo + 1.
int Compile_get_internal_array_local_array_size(node_ptr s);
