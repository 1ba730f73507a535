// Cached reads of an integer, enumerated or Boolean option for a value read
// very often (the verbosity, once per declaration):
//
//   OptsHandlerIntCache verbose;
//   if (OptsHandler_get_int_option_value_cached(opts, "verbose_level", verbose) > 3) ...
#pragma once

#include "tessel/core/utils/OptsHandler.h"

#include <cstddef>
#include <cstdint>

struct OptsHandlerIntCache {
  static constexpr std::uint64_t never = ~std::uint64_t(0);
  std::uint64_t changes = never; // the registry's changes when value was read
  int value = 0;
};

// The option's value as OptsHandler_get_int_option_value reads it. The copy
// in the cache answers while nothing has changed in the registry since it
// was read (no registration, value, trigger or converter; no stored text
// handed out for writing) and the option is an integer option with the
// standard converter, no trigger (whose reads must run) and a stored text
// never handed out; otherwise the option is read again.
int OptsHandler_get_int_option_value_cached(OptsHandler_ptr self, const char* name,
                                            OptsHandlerIntCache& cache);

// The same for an enumerated or a Boolean option, as
// OptsHandler_get_enum_option_value and OptsHandler_get_bool_option_value
// read them: the cache answers under the same conditions, the converter
// being the standard one of enumerated and Boolean options.
int OptsHandler_get_enum_option_value_cached(OptsHandler_ptr self, const char* name,
                                             OptsHandlerIntCache& cache);
bool OptsHandler_get_bool_option_value_cached(OptsHandler_ptr self, const char* name,
                                              OptsHandlerIntCache& cache);

// The handler's own cache at a slot, made empty at its first use: the slots
// are a caller's numbering of the options it reads this way (the option
// table's accessors number every option of the table).
OptsHandlerIntCache& OptsHandler_int_cache(OptsHandler_ptr self, std::size_t slot);
