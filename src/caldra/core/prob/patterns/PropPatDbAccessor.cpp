// The property-and-pattern view of the problem database.
#include "caldra/core/prob/patterns/PropPatDbAccessor.h"

// Builds a property view whose mask joins the property and pattern tags, so plain and pattern
// properties appear together. Adding goes through the framework's accessor first and then tags the
// problem with both bits; the separate pattern tag later serves to count patterns or recognise
// one.
PropPatDbAccessor_ptr PropPatDbAccessor_create(ProblemDb_ptr db) {
  const std::uint64_t props = ProblemDb_get_tags(db, "_tags_properties");
  const std::uint64_t pattern = ProblemDb_get_tags(db, "_tags_pattern");
  auto* self = new PropPatDbAccessor();
  self->db = db;
  self->tags_mask = props | pattern;
  self->pattern_tag = pattern;
  ProblemDb_set_tags(db, "_tags_prop_pattern", props | pattern);
  return self;
}

void PropPatDbAccessor_destroy(PropPatDbAccessor_ptr self) {
  delete self;
}

int PropPatDbAccessor_add(PropPatDbAccessor_ptr self, Prop_ptr prop) {
  const int index = PropDbAccessor_add(self, prop);
  // Setting the full mask here is what lets PropPatDbAccessor_property_is_pattern answer true for
  // prop.
  ProblemDb_set_problem_tags(self->db, prop, self->tags_mask);
  return index;
}

int PropPatDbAccessor_count_patterns(PropPatDbAccessor_ptr self) {
  return ProblemDb_count_problems(self->db, self->pattern_tag);
}

bool PropPatDbAccessor_property_is_pattern(PropPatDbAccessor_ptr self, Prop_ptr prop) {
  return (ProblemDb_get_problem_tags(self->db, prop) & self->pattern_tag) != 0;
}
