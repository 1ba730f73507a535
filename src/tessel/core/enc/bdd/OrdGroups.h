// Ordering groups: the wanted order of BDD variables, as groups of names
// that must lie next to each other (in list order), the groups following one
// another in number order. Names are Boolean variables or bits; an ordering
// file names them one per line.
//
//   OrdGroups_ptr g = enc_utils_parse_ordering_file(env, "model.ord", bool_enc);
//   int group = OrdGroups_get_var_group(g, bit);          // -1: no group
//   for (node_ptr name : OrdGroups_get_vars_in_group(g, group)) ...
//   OrdGroups_destroy(g);
#pragma once

#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/utils/PtrMap.h"

#include <cstddef>
#include <vector>

// The names of one group in order; valid until the groups change.
struct OrdGroupMembers {
  const node_ptr* first;
  const node_ptr* last;
  const node_ptr* begin() const { return first; }
  const node_ptr* end() const { return last; }
  std::size_t size() const { return static_cast<std::size_t>(last - first); }
};

// The names of all groups lie in one array, group after group (a model
// makes a group for each of its bits: no allocation of its own for each).
struct OrdGroups {
  PtrMap<int> var_to_group;
  std::vector<node_ptr> members;
  std::vector<std::size_t> starts; // where each group's names begin in members
};
typedef OrdGroups* OrdGroups_ptr;

OrdGroups_ptr OrdGroups_create();
OrdGroups_ptr OrdGroups_copy(const OrdGroups* self);
void OrdGroups_destroy(OrdGroups_ptr self);
// Appends a new empty group; its number.
int OrdGroups_create_group(OrdGroups_ptr self);
// The name's group becomes the given one (an earlier group keeps the name in
// its list); appended to the group's list unless there already.
void OrdGroups_add_variable(OrdGroups_ptr self, node_ptr name, int group);
void OrdGroups_add_variables(OrdGroups_ptr self, NodeList_ptr names, int group);
OrdGroupMembers OrdGroups_get_vars_in_group(const OrdGroups* self, int group);
int OrdGroups_get_var_group(const OrdGroups* self, node_ptr name);
int OrdGroups_get_size(const OrdGroups* self);

// Reads an ordering file into new groups; a null or empty path gives empty
// groups; a missing file ends the command with "Error: file '%s' not found.".
OrdGroups_ptr enc_utils_parse_ordering_file(TesselEnv_ptr env, const char* path,
                                            BoolEnc_ptr bool_enc);
// Groups from names in order: a Boolean variable or bit gets a group of its
// own, any other variable one group for its bits (or one per bit when some
// are placed already); undeclared names and repeated Boolean ones are warned
// about and skipped.
OrdGroups_ptr enc_utils_create_vars_ord_groups(BoolEnc_ptr bool_enc, NodeList_ptr names);
