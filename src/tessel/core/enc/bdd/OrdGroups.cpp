// Ordering groups and the reading of ordering files into them.
#include "tessel/core/enc/bdd/OrdGroups.h"

#include "tessel/core/parser/ord/ParserOrd.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

// Keeps the wanted BDD variable order as one flat array of names, cut into numbered groups by
// start offsets, beside a map from each name to the group it was last added to. A group has to be
// created before names can go into it. An ordering file is parsed into a list of names, which is
// then checked against the symbol table and the Boolean encoding while new groups are filled.
OrdGroups_ptr OrdGroups_create() {
  return new OrdGroups;
}

OrdGroups_ptr OrdGroups_copy(const OrdGroups* self) {
  return new OrdGroups(*self);
}

void OrdGroups_destroy(OrdGroups_ptr self) {
  delete self;
}

int OrdGroups_create_group(OrdGroups_ptr self) {
  self->starts.push_back(self->members.size());
  return static_cast<int>(self->starts.size()) - 1;
}

void OrdGroups_add_variable(OrdGroups_ptr self, node_ptr name, int group) {
  // A negative number turns into a huge unsigned one, so this single test refuses it along with
  // numbers past the last group.
  const auto g = static_cast<std::size_t>(group);
  if (g >= self->starts.size()) throw std::out_of_range("OrdGroups_add_variable: no such group");
  // The map changes even when the group lists the name already, so adding a name again to an
  // earlier group of its switches it back there.
  self->var_to_group.insert_or_assign(name, group);
  const OrdGroupMembers names = OrdGroups_get_vars_in_group(self, group);
  if (std::find(names.begin(), names.end(), name) != names.end()) return;
  // A name for an earlier group moves the names of the later ones along.
  const std::size_t at = static_cast<std::size_t>(names.end() - self->members.data());
  // With members a, b, c and starts 0, 2, adding d to group 0 inserts at 2: members become a, b,
  // d, c and starts 0, 3. The position is worked out beforehand because the insertion may move the
  // array that names points into.
  self->members.insert(self->members.begin() + static_cast<std::ptrdiff_t>(at), name);
  for (std::size_t k = g + 1; k < self->starts.size(); ++k)
    ++self->starts[k];
}

void OrdGroups_add_variables(OrdGroups_ptr self, NodeList_ptr names, int group) {
  for (ListIter_ptr it = NodeList_get_first_iter(names); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    OrdGroups_add_variable(self, NodeList_get_elem_at(names, it), group);
  }
}

OrdGroupMembers OrdGroups_get_vars_in_group(const OrdGroups* self, int group) {
  const auto g = static_cast<std::size_t>(group);
  if (g >= self->starts.size())
    throw std::out_of_range("OrdGroups_get_vars_in_group: no such group");
  const std::size_t end = g + 1 < self->starts.size() ? self->starts[g + 1] : self->members.size();
  const node_ptr* base = self->members.data();
  return {base + self->starts[g], base + end};
}

int OrdGroups_get_var_group(const OrdGroups* self, node_ptr name) {
  const int* group = self->var_to_group.find(name);
  return group == nullptr ? -1 : *group;
}

int OrdGroups_get_size(const OrdGroups* self) {
  return static_cast<int>(self->starts.size());
}

OrdGroups_ptr enc_utils_parse_ordering_file(TesselEnv_ptr env, const char* path,
                                            BoolEnc_ptr bool_enc) {
  if (path == nullptr || path[0] == '\0') return OrdGroups_create();
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) ErrorMgr_error_file_not_found(TesselEnv_errors(env), path);
  ParserOrd_ptr parser = ParserOrd_create(env);
  // Runs on a return or an exception alike. On the normal path that is after the groups are built,
  // so the parser's list is read while the parser still exists.
  struct Cleanup {
    FILE* f;
    ParserOrd_ptr p;
    ~Cleanup() {
      std::fclose(f);
      ParserOrd_destroy(p);
    }
  } cleanup{f, parser};
  ParserOrd_parse_from_file(parser, f);
  return enc_utils_create_vars_ord_groups(bool_enc, ParserOrd_get_vars_list(parser));
}

OrdGroups_ptr enc_utils_create_vars_ord_groups(BoolEnc_ptr bool_enc, NodeList_ptr names) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bool_enc));
  ErrorMgr_ptr errors = TesselEnv_errors(bool_enc->environment);
  OrdGroups_ptr groups = OrdGroups_create();
  for (ListIter_ptr it = NodeList_get_first_iter(names); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr name = NodeList_get_elem_at(names, it);
    if (!SymbTable_is_symbol_var(st, name)) {
      ErrorMgr_warning_variable_not_declared(errors, name);
      continue;
    }
    if (!BoolEnc_is_var_scalar(bool_enc, name)) {
      // Adding the name again would list it in two groups, with the map knowing only the later
      // one.
      if (OrdGroups_get_var_group(groups, name) != -1) {
        ErrorMgr_warning_var_appear_twice_in_order_file(errors, name);
        continue;
      }
      OrdGroups_add_variable(groups, name, OrdGroups_create_group(groups));
      continue;
    }
    if (BoolEnc_get_var_encoding(bool_enc, name) == Nil) continue;
    NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, name);
    bool none_placed = true;
    for (ListIter_ptr b = NodeList_get_first_iter(bits); !ListIter_is_end(b);
         b = ListIter_get_next(b))
      none_placed =
          none_placed && OrdGroups_get_var_group(groups, NodeList_get_elem_at(bits, b)) == -1;
    // If no bit of x is placed, x.0 and x.1 share one new group. Had x.1 stood before x in the
    // list, x.0 would get a group of its own.
    int group = none_placed ? OrdGroups_create_group(groups) : -1;
    for (ListIter_ptr b = NodeList_get_first_iter(bits); !ListIter_is_end(b);
         b = ListIter_get_next(b)) {
      node_ptr bit = NodeList_get_elem_at(bits, b);
      if (!none_placed) group = OrdGroups_create_group(groups);
      // A bit that the list names by itself is left to that entry, before or after this one, so a
      // shared group may end up with fewer bits than the variable has.
      if (!NodeList_belongs_to(names, bit) && OrdGroups_get_var_group(groups, bit) == -1) {
        OrdGroups_add_variable(groups, bit, group);
      }
    }
    NodeList_destroy(bits);
  }
  return groups;
}
