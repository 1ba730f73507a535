// Writing the model cut down to the cone of influence of properties: the
// scalar machine of the cone's variables, its constraints without the
// assignments (each cone variable keeps its own), and the properties as its
// only specifications, written by the restricted flat writer.
//
//   Set_t cone = Prop_compute_cone(p, fh, st);
//   Compile_write_coi_prop_fsm(env, fh, cone, {p}, out);
//   Compile_write_global_coi_fsm(env, fh, Prop_Ltl, out);   // every LTL property
//
// A model with URGENT constraints is refused through the error manager.
#pragma once

#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/set/Set.h"

#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
struct FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;
struct OStream;
typedef OStream* OStream_ptr;

// The model restricted to the cone with the properties as specifications; a
// property of a type without a specification section ("Unhandled property")
// writes nothing.
void Compile_write_coi_prop_fsm(TesselEnv_ptr env, FlatHierarchy_ptr fh, Set_t cone,
                                const std::vector<Prop_ptr>& props, OStream_ptr out);
// One model for the union of the cones of the database's properties of the
// type (Prop_NoType: every property), in the database's order.
void Compile_write_global_coi_fsm(TesselEnv_ptr env, FlatHierarchy_ptr fh, Prop_Type type,
                                  OStream_ptr out);
