// The property database that also shows property patterns: a property view
// of the problem database whose mask is "_tags_properties" | "_tags_pattern"
// (the union is named "_tags_prop_pattern"). compile_patterns stores one
// under "+/_prop_dba" in place of the framework's property view.
//
//   PropPatDbAccessor_ptr dba = PropPatDbAccessor_create(db);
//   PropPatDbAccessor_add(dba, prop);          // tagged property and pattern
//   int n = PropPatDbAccessor_count_patterns(dba);
#pragma once

#include "tessel/core/prob/PropDbAccessor.h"

#include <cstdint>

class PropPatDbAccessor : public PropDbAccessor {
public:
  std::uint64_t pattern_tag = 0; // the bits of "_tags_pattern"
};
typedef PropPatDbAccessor* PropPatDbAccessor_ptr;

PropPatDbAccessor_ptr PropPatDbAccessor_create(ProblemDb_ptr db);
void PropPatDbAccessor_destroy(PropPatDbAccessor_ptr self);
// Adds the property (its index assigned as for any property) tagged as a
// property and a pattern; the index.
int PropPatDbAccessor_add(PropPatDbAccessor_ptr self, Prop_ptr prop);
// The problems visible under the pattern tag alone.
int PropPatDbAccessor_count_patterns(PropPatDbAccessor_ptr self);
bool PropPatDbAccessor_property_is_pattern(PropPatDbAccessor_ptr self, Prop_ptr prop);
