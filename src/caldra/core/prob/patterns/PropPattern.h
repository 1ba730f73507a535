// Pattern properties: an LTL property compiled from a requirement template
// of a DEFINE_PROPERTY section, which keeps its pattern for printing, and
// the compilation of the flat hierarchy's patterns into the property
// database (compile_patterns).
//
//   PropPattern_ptr p = PropPattern_create_partial(env, pattern);   // CONTEXT(ctx, pattern)
//   PropPattern_CompilePattern(p);       // its formula: LTL, unchecked, index -1
//   PatternsCompile_AndUpdatePropertyDatabase(env);   // 0, or 1 when a pattern failed
//
// Window(P, op, l, u) is P at every (AND) or some (OR) step from l to u;
// INITIALLY_HOLDS(p, 0, 2) compiles to p & X (p & X p), INITIALLY_OCCURS(p,
// 2, 3) to X X (p | X p).
#pragma once

#include "tessel/core/prob/prop/Prop.h"

class PropPattern : public Prop {
public:
  explicit PropPattern(TesselEnv_ptr env) : Prop(env) {}
  PropPattern(const PropPattern& other) = default;
  Prop* copy() const override;
  // The pattern form ("INITIALLY_HOLDS(p, 0, 2)", " IN ctx" after it);
  // without a pattern the property's own form.
  void print_formula(OStream_ptr out) override;
  void print_truncated(OStream_ptr out) override;
  // Two lines for a pattern (the pattern, then "    :" and the compiled
  // formula) before the bracketed status line.
  void print_db_tabular(OStream_ptr out) override;
  void print_db_xml(OStream_ptr out) override;

  node_ptr pattern = nullptr; // the pattern, possibly under a CONTEXT node
};
typedef PropPattern* PropPattern_ptr;

PropPattern_ptr PropPattern_create(TesselEnv_ptr env);
PropPattern_ptr PropPattern_create_partial(TesselEnv_ptr env, node_ptr pattern);
void PropPattern_destroy(PropPattern_ptr self);
// -1 without a pattern, else the pattern's node type.
int PropPattern_get_kind(const PropPattern* self);
// Stores the compiled LTL formula (under the pattern's context) as the
// property's formula; an uncompilable kind is a fatal error. 0.
int PropPattern_CompilePattern(PropPattern_ptr self);
// Whether the pattern's bounds let it compile: integer constants for the
// step windows, delayed events or Boolean events otherwise.
bool PropPattern_is_compilable(PropPattern_ptr self);
// Compiles every pattern of the flat hierarchy and adds it to a new
// property-and-pattern database stored under "+/_prop_dba"; a pattern
// already there (same pattern and name) is not added again. When a pattern
// is not well typed it reports each one, then "Failing to compile the
// property patterns.\n", changes nothing and answers 1; else 0.
int PatternsCompile_AndUpdatePropertyDatabase(TesselEnv_ptr env);
