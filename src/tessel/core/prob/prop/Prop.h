// A property: a CTL, LTL, PSL, invariant or COMPUTE formula over the
// flattened model, held by the problem database. The expression is a CONTEXT
// node (context . formula) as the flattener leaves it.
//
//   Prop_ptr p = Prop_create_partial(env, expr, Prop_Ltl);
//   Prop_set_name(p, name);
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/prob/ProblemDb.h"

enum Prop_Type {
  Prop_Prop_Type_First = 100,
  Prop_NoType = 101,
  Prop_Ctl = 102,
  Prop_Ltl = 103,
  Prop_Psl = 104,
  Prop_Invar = 105,
  Prop_Compute = 106,
  Prop_CompId = 107,
};

enum Prop_Status {
  Prop_NoStatus = 0,
  Prop_Unchecked = 1,
  Prop_True = 2,
  Prop_False = 3,
  Prop_Number = 4,
};

class Prop : public Problem {
public:
  explicit Prop(TesselEnv_ptr env) : Problem(env) {}
  int index = 0;
  node_ptr expr = nullptr;
  node_ptr name = nullptr;
  Prop_Type type = Prop_NoType;
  Prop_Status status = Prop_NoStatus;
  int number = -2;
  int trace = 0;
};
typedef Prop* Prop_ptr;

Prop_ptr Prop_create(TesselEnv_ptr env);
// A new unchecked property of a type over an expression, index -1.
Prop_ptr Prop_create_partial(TesselEnv_ptr env, node_ptr expr, Prop_Type type);
void Prop_destroy(Prop_ptr self);

node_ptr Prop_get_expr(const Prop* self);
Prop_Type Prop_get_type(const Prop* self);
Prop_Status Prop_get_status(const Prop* self);
void Prop_set_status(Prop_ptr self, Prop_Status status);
int Prop_get_index(const Prop* self);
void Prop_set_index(Prop_ptr self, int index);
node_ptr Prop_get_name(const Prop* self);
void Prop_set_name(Prop_ptr self, node_ptr name);
// The display string of a type: "NoType", "CTL", "LTL", "PSL", "Invar",
// "Quantitative".
const char* PropType_to_string(Prop_Type type);
