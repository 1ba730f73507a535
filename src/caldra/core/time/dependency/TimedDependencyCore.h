// The dependency walker of timed models: `time` depends on no variable;
// `time_until` and `time_since` are rewritten away before dependencies are
// asked for, so meeting one is an internal error. Every other node goes to
// the extended checker's dependency walker.
//
//   TimedDependencyPkg_init(env);   // replaces "Caldra Dependency core"
//   Set_t d = Formula_GetDependencies(st, x_plus_time, Nil);   // {x}
#pragma once

#include "caldra/core/compile/CaldraCompile.h"

#define TIMED_DEPENDENCY_NAME "Timed Dependency core"

class TimedDependencyCore : public CaldraDependencyCore {
public:
  TimedDependencyCore(TesselEnv_ptr env, const char* name);
  Set_t get_dependencies(SymbTable_ptr st, node_ptr formula, node_ptr context, int filter,
                         bool preserve_time, int time, hash_ptr memo) override;
};
typedef TimedDependencyCore* TimedDependencyCore_ptr;

TimedDependencyCore_ptr TimedDependencyCore_create(TesselEnv_ptr env, const char* name);
Set_t timed_dependency_core_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st,
                                             node_ptr formula, node_ptr context, int filter,
                                             bool preserve_time, int time, hash_ptr memo);

// Puts the timed walker in place of "Caldra Dependency core" (destroyed);
// the quit removes and destroys it, so that a later start finds its place
// free.
void TimedDependencyPkg_init(TesselEnv_ptr env);
void TimedDependencyPkg_quit(TesselEnv_ptr env);
