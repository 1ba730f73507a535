// The module hierarchy package: started and stopped with the framework, and
// at every reset. The root of the current model's hierarchy lives in the
// environment under ENV_HRC_HIERARCHY.
//
//   HrcNode_ptr root = TesselEnv_hierarchy(env);
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// Creates the empty root of the module hierarchy.
void Hrc_init(TesselEnv_ptr env);
// Removes the root and destroys the hierarchy when there is one.
void Hrc_quit(TesselEnv_ptr env);
