// The property database ("+/_prop_dba"): the view of the problem database
// restricted to the tag "_tags_properties". The flattener fills it from the
// model's specification lists.
//
//   PropDbAccessor_ptr dba = PROP_DB_ACCESSOR(TesselEnv_get_value(env, ENV_PROP_DBA));
//   if (PropDbAccessor_fill(dba, st, ctl, compute, ltl, psl, invar) != 0) fail();
//   Prop_ptr p = PropDbAccessor_get_prop_at_index(dba, 0);
#pragma once

#include "tessel/core/prob/ProblemDb.h"
#include "tessel/core/prob/prop/Prop.h"

class SymbTable;
typedef SymbTable* SymbTable_ptr;

class PropDbAccessor : public ProblemDbAccessor {
public:
  int print_fmt = 0; // 0 tabular, 1 XML
};
typedef PropDbAccessor* PropDbAccessor_ptr;

#define PROP_DB_ACCESSOR(x) (static_cast<PropDbAccessor_ptr>(static_cast<ProblemDbAccessor_ptr>(x)))

PropDbAccessor_ptr PropDbAccessor_create(ProblemDb_ptr db);
void PropDbAccessor_destroy(PropDbAccessor_ptr self);

// Adds one property per element (CONS(CONTEXT expression, name or nil)) of
// the lists, in the order CTL, COMPUTE, LTL, PSL, INVAR; 1 as soon as one
// cannot be added, else 0.
int PropDbAccessor_fill(PropDbAccessor_ptr self, SymbTable_ptr st, node_ptr ctl_list,
                        node_ptr compute_list, node_ptr ltl_list, node_ptr psl_list,
                        node_ptr invar_list);
// Type-checks and checks an expression of a type and adds it; its index or -1.
int PropDbAccessor_prop_create_and_add(PropDbAccessor_ptr self, SymbTable_ptr st, node_ptr expr,
                                       Prop_Type type);
// Appends the property, sets its index (when -1) and its tags; its index.
int PropDbAccessor_add(PropDbAccessor_ptr self, Prop_ptr prop);
// The property at the index, or null.
Prop_ptr PropDbAccessor_get_prop_at_index(PropDbAccessor_ptr self, int index);
int PropDbAccessor_get_size(PropDbAccessor_ptr self);
