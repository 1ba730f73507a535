// The property database ("+/_prop_dba"): the view of the problem database
// restricted to the tag "_tags_properties". The flattener fills it from the
// model's specification lists; the commands and the checkers list, look up
// and verify its properties.
//
//   PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
//   if (PropDbAccessor_fill(dba, st, ctl, compute, ltl, psl, invar) != 0) fail();
//   Prop_ptr p = PropDbAccessor_get_prop_at_index(dba, 0);
//   int i = PropDbAccessor_prop_parse_and_add(dba, st, "G F x = 0", Prop_Ltl, Nil);
//   PropDbAccessor_show_property(dba, false, PROPDB_PRINT_FMT_XML, Prop_NoType,
//                                Prop_NoStatus, -1, stdout);   // the whole listing
//   PropDbAccessor_ordered_verify_all(dba, fh);                // smallest cones first
//
// Ordered and grouped lists hand their cones to the caller, who releases
// each one (Set_ReleaseSet).
#pragma once

#include "tessel/core/prob/ProblemDb.h"
#include "tessel/core/prob/prop/Prop.h"

#include <vector>

class SymbTable;
typedef SymbTable* SymbTable_ptr;

class PropDbAccessor;
typedef PropDbAccessor* PropDbAccessor_ptr;

// A property with its cone of influence.
struct PropDb_ConeEntry {
  Prop_ptr prop;
  Set_t cone;
};
// The properties that share one cone of influence, in order.
struct PropDb_ConeGroup {
  Set_t cone;
  std::vector<Prop_ptr> props;
};

class PropDbAccessor : public ProblemDbAccessor {
public:
  // Type-checks and checks an expression of a type and adds it; its index
  // or -1.
  virtual int prop_create_and_add(SymbTable_ptr st, node_ptr expr, Prop_Type type);
  // Verifies every property: CTL, COMPUTE, LTL, PSL, invariants.
  virtual void verify_all();

  PropDb_PrintFmt print_fmt = PROPDB_PRINT_FMT_TABULAR;
};

#define PROP_DB_ACCESSOR(x) (static_cast<PropDbAccessor_ptr>(static_cast<ProblemDbAccessor_ptr>(x)))

// The environment's property database ("+/_prop_dba").
PropDbAccessor_ptr TesselEnv_prop_db(TesselEnv_ptr env);

PropDbAccessor_ptr PropDbAccessor_create(ProblemDb_ptr db);
void PropDbAccessor_destroy(PropDbAccessor_ptr self);

// ---- Filling and adding -----------------------------------------------------

// Adds one property per element (CONS(CONTEXT expression, name or nil)) of
// the lists, in the order CTL, COMPUTE, LTL, PSL, INVAR; 1 as soon as one
// cannot be added, else 0.
int PropDbAccessor_fill(PropDbAccessor_ptr self, SymbTable_ptr st, node_ptr ctl_list,
                        node_ptr compute_list, node_ptr ltl_list, node_ptr psl_list,
                        node_ptr invar_list);
int PropDbAccessor_prop_create_and_add(PropDbAccessor_ptr self, SymbTable_ptr st, node_ptr expr,
                                       Prop_Type type);
// Appends the property, sets its index (when -1) and its tags; its index.
int PropDbAccessor_add(PropDbAccessor_ptr self, Prop_ptr prop);
// Parses a formula text of a type (as Prop_create_from_string), adds it and
// names it (name may be nil); its index, or -1 when it does not parse or
// check.
int PropDbAccessor_prop_parse_and_add(PropDbAccessor_ptr self, SymbTable_ptr st, const char* text,
                                      Prop_Type type, node_ptr name);

// ---- Lookup ---------------------------------------------------------------

int PropDbAccessor_get_size(PropDbAccessor_ptr self);
// The property at the index, or null.
Prop_ptr PropDbAccessor_get_prop_at_index(PropDbAccessor_ptr self, int index);
Prop_ptr PropDbAccessor_get_prop_at_iter(PropDbAccessor_ptr self, const ProblemDb_Iter* iter);
// The property of highest index, or null.
Prop_ptr PropDbAccessor_get_last(PropDbAccessor_ptr self);
// The properties of an index list ("1,3-4:2"), in list order without
// repetitions; bad lists are errors through the error manager.
std::vector<Prop_ptr> PropDbAccessor_get_props_at_indices(PropDbAccessor_ptr self,
                                                          const char* text);
// The index of the first property named so (names are hash-consed), or -1.
int PropDbAccessor_get_prop_name_index(PropDbAccessor_ptr self, node_ptr name);
// The index of the property of a name text, or -1 (after "Parsing error:
// expected a property name.\n" when the text is not an identifier).
int PropDbAccessor_prop_parse_name(PropDbAccessor_ptr self, const char* text);
// The index of the first property whose trace is trace_index + 1, or -1.
int PropDbAccessor_get_prop_index_from_trace_index(PropDbAccessor_ptr self, int trace_index);
bool PropDbAccessor_is_prop_registered(PropDbAccessor_ptr self, Prop_ptr prop);
// The properties of a type, in index order.
std::vector<Prop_ptr> PropDbAccessor_get_props_of_type(PropDbAccessor_ptr self, Prop_Type type);

// ---- Orders by cone of influence --------------------------------------------

// Every property with its cone, smallest cones first, equal sizes in index
// order.
std::vector<PropDb_ConeEntry> PropDbAccessor_get_ordered_properties(PropDbAccessor_ptr self,
                                                                    FlatHierarchy_ptr fh);
// The properties of a type (Prop_NoType: all) in that order.
std::vector<Prop_ptr> PropDbAccessor_get_ordered_props_of_type(PropDbAccessor_ptr self,
                                                               FlatHierarchy_ptr fh,
                                                               Prop_Type type);
// Ordered when use_coi_size_sorting is set, in index order otherwise.
std::vector<Prop_ptr> PropDbAccessor_prepare_prop_list(PropDbAccessor_ptr self, Prop_Type type);
// One group per distinct cone, smallest first.
std::vector<PropDb_ConeGroup> PropDbAccessor_get_coi_grouped_properties(PropDbAccessor_ptr self,
                                                                        FlatHierarchy_ptr fh);

// ---- Printing ---------------------------------------------------------------

PropDb_PrintFmt PropDbAccessor_get_print_fmt(const PropDbAccessor* self);
// The previous format.
PropDb_PrintFmt PropDbAccessor_set_print_fmt(PropDbAccessor_ptr self, PropDb_PrintFmt fmt);
void PropDbAccessor_print_list_header(PropDbAccessor_ptr self, OStream_ptr out);
void PropDbAccessor_print_list_footer(PropDbAccessor_ptr self, OStream_ptr out);
// 1 when there is no property at the index, else its row and 0.
int PropDbAccessor_print_prop_at_index(PropDbAccessor_ptr self, OStream_ptr out, int index);
// The rows of the type (Prop_NoType: any) and status (Prop_NoStatus: any).
void PropDbAccessor_print_all_status_type(PropDbAccessor_ptr self, OStream_ptr out,
                                          Prop_Status status, Prop_Type type);
void PropDbAccessor_print_all_type(PropDbAccessor_ptr self, OStream_ptr out, Prop_Type type);
void PropDbAccessor_print_all_status(PropDbAccessor_ptr self, OStream_ptr out, Prop_Status status);
// Every row, or the format's "empty" text.
void PropDbAccessor_print_all(PropDbAccessor_ptr self, OStream_ptr out);
// The listing on a FILE (left open): with count_only the number of
// properties; else header, the rows chosen by type, status or index, footer.
// 1 when only an index was given and no property is there.
int PropDbAccessor_show_property(PropDbAccessor_ptr self, bool count_only, PropDb_PrintFmt fmt,
                                 Prop_Type type, Prop_Status status, int index, FILE* file);

// ---- Verification -----------------------------------------------------------

void PropDbAccessor_verify_prop_at_index(PropDbAccessor_ptr self, int index);
void PropDbAccessor_verify_all_type(PropDbAccessor_ptr self, Prop_Type type);
void PropDbAccessor_verify_all(PropDbAccessor_ptr self);
// Smallest cones first; Prop_NoType: every property.
void PropDbAccessor_ordered_verify_all_type(PropDbAccessor_ptr self, FlatHierarchy_ptr fh,
                                            Prop_Type type);
void PropDbAccessor_ordered_verify_all(PropDbAccessor_ptr self, FlatHierarchy_ptr fh);
// Ordered when use_coi_size_sorting is set, by index otherwise.
void PropDbAccessor_verify_all_type_wrapper(PropDbAccessor_ptr self, Prop_Type type);
// Verifies the property at the index, all properties (index -1), a new one
// parsed from text, or all of a type; 1 when an error stopped it, else 0.
int PropDbAccessor_check_property(PropDbAccessor_ptr self, Prop_Type type, const char* text,
                                  int index);
