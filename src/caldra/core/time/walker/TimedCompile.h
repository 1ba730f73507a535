// The compilation walkers of timed models: the flattener, the predicate
// extractor and the predicate normaliser. Each handles `time`,
// `time_until`, `time_since`, X~ and Y~ (and, for the flattener, the bounds
// of bounded temporal operators) and hands every other node to the
// extended checker's walker of the same role, which it derives.
//
//   TimedFlatteningPkg_init(env);   // "Timed Flattener" for "Caldra Flattener"
//   node_ptr f = Compile_FlattenSexp(st, time_until_p, context);
//
// The time package installs them (TimePkg_init).
#pragma once

#include "caldra/core/compile/CaldraCompile.h"

#define TIMED_FLATTENER_NAME "Timed Flattener"
#define TIMED_PREDICATE_EXTRACTOR_NAME "Timed Predicate Extractor"
#define TIMED_PREDICATE_NORMALISER_NAME "Timed Predicate Normaliser"

class TimedFlattener : public CaldraFlattener {
public:
  explicit TimedFlattener(TesselEnv_ptr env);
  node_ptr flatten(SymbTable_ptr st, hash_ptr def_hash, node_ptr expr, node_ptr context,
                   int mode) override;
  Object_ptr copy() const override;
  bool flattens_in_core(node_ptr e) const override;
};
typedef TimedFlattener* TimedFlattener_ptr;

class TimedPredicateExtractor : public CaldraPredicateExtractor {
public:
  TimedPredicateExtractor(TesselEnv_ptr env, const char* name);
  Set_t compute_preds(PredicateExtractorSupport_ptr support, node_ptr expr,
                      node_ptr context) override;
  bool inlines_in_core(node_ptr n) const override;
};
typedef TimedPredicateExtractor* TimedPredicateExtractor_ptr;

class TimedPredicateNormaliser : public CaldraPredicateNormaliser {
public:
  TimedPredicateNormaliser(TesselEnv_ptr env, const char* name);
  node_ptr normalise_expr(PredicateNormaliserSupport_ptr support, node_ptr expr, node_ptr context,
                          bool expand_defines) override;
  node_ptr normalise_specification(PredicateNormaliserSupport_ptr support, node_ptr expr) override;
  void get_predicates_only(PredicateNormaliserSupport_ptr support, Set_t* preds,
                           node_ptr expr) override;
  bool inlines_in_core(node_ptr n) const override;
};
typedef TimedPredicateNormaliser* TimedPredicateNormaliser_ptr;

TimedFlattener_ptr TimedFlattener_create(TesselEnv_ptr env);
void TimedFlattener_destroy(TimedFlattener_ptr self);
node_ptr timed_flattener_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr def_hash,
                                 node_ptr expr, node_ptr context, int mode);

// The registry's create functions.
NodeWalker_ptr TimedPredicateExtractor_create(TesselEnv_ptr env, const char* name);
void TimedPredicateExtractor_destroy(TimedPredicateExtractor_ptr self);
NodeWalker_ptr TimedPredicateNormaliser_create(TesselEnv_ptr env, const char* name);
void TimedPredicateNormaliser_destroy(TimedPredicateNormaliser_ptr self);

// The flattener takes the place of "Caldra Flattener" (destroyed); its
// quit removes and destroys "Timed Flattener".
void TimedFlatteningPkg_init(TesselEnv_ptr env);
void TimedFlatteningPkg_quit(TesselEnv_ptr env);
// The registrations of the predicate walkers replace the extended ones;
// the quits take the timed registrations out.
void TimedPredicateExtractorPkg_init(TesselEnv_ptr env);
void TimedPredicateExtractorPkg_quit(TesselEnv_ptr env);
void TimedPredicateNormaliserPkg_init(TesselEnv_ptr env);
void TimedPredicateNormaliserPkg_quit(TesselEnv_ptr env);
