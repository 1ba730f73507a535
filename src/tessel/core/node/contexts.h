// Instance contexts: the path of instance names from "main" to a module
// instance (nil for main, else DOT(parent, name), or ARRAY/BIT over a path),
// and the qualified names of the symbols declared in it. The two functions
// here are the only ones that join and split contexts; their results are
// normalised, so equal paths are the same node.
//
//   node_ptr n = CompileFlatten_concat_contexts(env, ctx, x);   // DOT(ctx, x)
//   node_ptr c = CompileFlatten_pop_context(env, n);            // ctx
#pragma once

#include "tessel/core/node/node.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// The name qualified by the context (a dotted path is prefixed at its
// innermost left end); a nil name gives the context.
node_ptr CompileFlatten_concat_contexts(TesselEnv_ptr env, node_ptr context, node_ptr name);
// The context that encloses a qualified name, or nil.
node_ptr CompileFlatten_pop_context(TesselEnv_ptr env, node_ptr name);
