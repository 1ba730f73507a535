// The master flattener: holds the flattener walkers (the core one first,
// then those of the extended language layers) and dispatches each node to
// the first one that handles its type. The package keeps one under
// "+=_flattener" (FlatteningPkg_init in flattening.h).
//
//   MasterCompileFlattener_ptr m =
//       TesselEnv_flattener(env);
//   node_ptr f = MasterCompileFlattener_flatten(m, st, expr, ctx);       // defines kept
//   node_ptr g = MasterCompileFlattener_flatten_expand_define(m, st, expr, ctx);
//   node_ptr body = MasterCompileFlattener_get_definition(m, st, name, 1);
//
// These calls do not arm a recovery point: errors unwind to the caller's
// (Compile_FlattenSexp in flattening.h arms one and adds the trail).
#pragma once

#include "tessel/core/node/MasterNodeWalker.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/TesselEnvServices.h"

class SymbTable;
typedef SymbTable* SymbTable_ptr;

class MasterCompileFlattener;
typedef MasterCompileFlattener* MasterCompileFlattener_ptr;

#define MASTER_COMPILE_FLATTENER(x) (static_cast<MasterCompileFlattener_ptr>(x))
#define MASTER_COMPILE_FLATTENER_CHECK_INSTANCE(x) ((void)(x))

class MasterCompileFlattener : public MasterNodeWalker {
public:
  explicit MasterCompileFlattener(TesselEnv_ptr env) : MasterNodeWalker(env) {}

protected:
  MasterNodeWalker_ptr make_empty() const override;
};

MasterCompileFlattener_ptr MasterCompileFlattener_create(TesselEnv_ptr env);
// Destroys the master and every walker registered in it.
void MasterCompileFlattener_destroy(MasterCompileFlattener_ptr self);

// The expression flattened in the context with defines kept (mode 0) or
// expanded (mode 1), with the symbol table's definition cache.
node_ptr MasterCompileFlattener_flatten(MasterCompileFlattener_ptr self, SymbTable_ptr st,
                                        node_ptr expr, node_ptr context);
node_ptr MasterCompileFlattener_flatten_expand_define(MasterCompileFlattener_ptr self,
                                                      SymbTable_ptr st, node_ptr expr,
                                                      node_ptr context);
// The definition of a qualified name: the name itself for a variable,
// constant, array define, variable array or function; for a define its body
// flattened once with defines expanded (mode 1), or the name (mode 0)
// unless that body is an internal array structure. An undeclared name is
// "undefined"; a define met again while its body is flattened is
// "recursively defined: ". An error while flattening a body forgets the
// in-progress mark, so a later query reports the real error again.
node_ptr MasterCompileFlattener_get_definition(MasterCompileFlattener_ptr self, SymbTable_ptr st,
                                               node_ptr name, int mode);
// Forgets the name's cached body, if any.
void MasterCompileFlattener_remove_define_info(MasterCompileFlattener_ptr self, SymbTable_ptr st,
                                               node_ptr name);

// The dispatch: the first registered walker handling the expression's type
// (or nil) flattens it; none prints
// "Error: no compatible flattener found for expression:\n" and exits with
// status 1 through the error manager.
node_ptr master_compile_flattener_flatten(MasterCompileFlattener_ptr self, SymbTable_ptr st,
                                          hash_ptr def_hash, node_ptr expr, node_ptr context,
                                          int mode);
// The symbol table's definition cache ("compile_flatten_def_hash").
hash_ptr master_compile_flattener_get_def_hash(SymbTable_ptr st);
// The constant resolver: defines and parameters followed to their flattened
// bodies, every operator rebuilt with the expression manager's simplifying
// constructors so that operators over constants fold.
node_ptr compile_flatten_resolve_expr(MasterCompileFlattener_ptr self, SymbTable_ptr st,
                                      node_ptr expr, node_ptr context);
