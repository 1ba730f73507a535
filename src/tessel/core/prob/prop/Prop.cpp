// Properties: the record of one formula of the model (its type, context,
// name, index and status) as the property database holds it.
#include "tessel/core/prob/prop/Prop.h"

#include "tessel/core/utils/error_stops.h"

Prop_ptr Prop_create(TesselEnv_ptr env) {
  return new Prop(env);
}

Prop_ptr Prop_create_partial(TesselEnv_ptr env, node_ptr expr, Prop_Type type) {
  Prop_ptr self = Prop_create(env);
  self->index = -1;
  self->status = Prop_Unchecked;
  self->type = type;
  self->expr = expr;
  return self;
}

void Prop_destroy(Prop_ptr self) {
  Problem_destroy(self);
}

node_ptr Prop_get_expr(const Prop* self) {
  return self->expr;
}
Prop_Type Prop_get_type(const Prop* self) {
  return self->type;
}
Prop_Status Prop_get_status(const Prop* self) {
  return self->status;
}
void Prop_set_status(Prop_ptr self, Prop_Status status) {
  self->status = status;
}
int Prop_get_index(const Prop* self) {
  return self->index;
}
void Prop_set_index(Prop_ptr self, int index) {
  self->index = index;
}
node_ptr Prop_get_name(const Prop* self) {
  return self->name;
}
void Prop_set_name(Prop_ptr self, node_ptr name) {
  self->name = name;
}

const char* PropType_to_string(Prop_Type type) {
  switch (type) {
  case Prop_NoType:
    return "NoType";
  case Prop_Ctl:
    return "CTL";
  case Prop_Ltl:
    return "LTL";
  case Prop_Psl:
    return "PSL";
  case Prop_Invar:
    return "Invar";
  case Prop_Compute:
    return "Quantitative";
  default:
    break;
  }
  error_unreachable_code();
}
