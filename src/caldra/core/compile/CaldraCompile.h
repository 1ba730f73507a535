// The compilation walkers of the extended model language: the dependency
// walker, the flattener, the predicate extractor and the predicate
// normaliser, each the framework's core walker widened to node types 100 to
// 274 (the sampling operators "@F~"/"@O~", floor, function applications,
// real literals and the unbounded end "+oo" of a time interval), handing
// every other kind back to the framework's core function.
//
//   CaldraCompilePkg_init(env);   // type checking and the four walkers
//   ...
//   CaldraCompilePkg_quit(env);   // the core walkers are not put back
//
// Derived walkers (the timed language's) derive these classes and reach
// the extended rules through the caldra_* functions.
#pragma once

#include "tessel/core/compile/dependency/DependencyCore.h"
#include "tessel/core/compile/flattening/FlattenerCore.h"
#include "tessel/core/compile/pne/PredicateExtractor.h"
#include "tessel/core/compile/pne/PredicateNormaliser.h"

#include <cstddef>

#define CALDRA_DEPENDENCY_NAME "Caldra Dependency core"
#define CALDRA_FLATTENER_NAME "Caldra Flattener"
#define CALDRA_PREDICATE_EXTRACTOR_NAME "Caldra Predicate Extractor"
#define CALDRA_PREDICATE_NORMALISER_NAME "Caldra Predicate Normaliser"

class CaldraDependencyCore : public DependencyCore {
public:
  // caldra_dependency_core_init.
  CaldraDependencyCore(TesselEnv_ptr env, const char* name, int first_type, std::size_t count);
  Set_t get_dependencies(SymbTable_ptr st, node_ptr formula, node_ptr context, int filter,
                         bool preserve_time, int time, hash_ptr memo) override;
};
typedef CaldraDependencyCore* CaldraDependencyCore_ptr;

class CaldraFlattener : public FlattenerCore {
public:
  // caldra_flattener_init.
  CaldraFlattener(TesselEnv_ptr env, const char* name, int low, std::size_t num);
  node_ptr flatten(SymbTable_ptr st, hash_ptr def_hash, node_ptr expr, node_ptr context,
                   int mode) override;
  Object_ptr copy() const override;
  bool flattens_in_core(node_ptr e) const override;
};
typedef CaldraFlattener* CaldraFlattener_ptr;

class CaldraPredicateExtractor : public PredicateExtractorCore {
public:
  // caldra_predicate_extractor_init.
  CaldraPredicateExtractor(TesselEnv_ptr env, const char* name, int low, std::size_t num,
                           bool handle_null);
  Set_t compute_preds(PredicateExtractorSupport_ptr support, node_ptr expr,
                      node_ptr context) override;
  bool inlines_in_core(node_ptr n) const override;
};
typedef CaldraPredicateExtractor* CaldraPredicateExtractor_ptr;

class CaldraPredicateNormaliser : public PredicateNormaliserCore {
public:
  // caldra_predicate_normaliser_init.
  CaldraPredicateNormaliser(TesselEnv_ptr env, const char* name, int low, std::size_t num,
                            bool handle_null);
  node_ptr normalise_expr(PredicateNormaliserSupport_ptr support, node_ptr expr, node_ptr context,
                          bool expand_defines) override;
  node_ptr normalise_specification(PredicateNormaliserSupport_ptr support, node_ptr expr) override;
  void get_predicates_only(PredicateNormaliserSupport_ptr support, Set_t* preds,
                           node_ptr expr) override;
  bool inlines_in_core(node_ptr n) const override;
};
typedef CaldraPredicateNormaliser* CaldraPredicateNormaliser_ptr;

CaldraDependencyCore_ptr CaldraDependencyCore_create(TesselEnv_ptr env, const char* name);
Set_t caldra_dependency_core_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st,
                                              node_ptr formula, node_ptr context, int filter,
                                              bool preserve_time, int time, hash_ptr memo);

CaldraFlattener_ptr CaldraFlattener_create(TesselEnv_ptr env);
void CaldraFlattener_destroy(CaldraFlattener_ptr self);
node_ptr caldra_flattener_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr def_hash,
                                  node_ptr expr, node_ptr context, int mode);

// The registry's create functions.
NodeWalker_ptr CaldraPredicateExtractor_create(TesselEnv_ptr env, const char* name);
void CaldraPredicateExtractor_destroy(CaldraPredicateExtractor_ptr self);
Set_t caldra_predicate_extractor_compute_preds(PredicateExtractorBase_ptr self,
                                               PredicateExtractorSupport_ptr support, node_ptr expr,
                                               node_ptr context);

NodeWalker_ptr CaldraPredicateNormaliser_create(TesselEnv_ptr env, const char* name);
void CaldraPredicateNormaliser_destroy(CaldraPredicateNormaliser_ptr self);
node_ptr caldra_predicate_normaliser_normalise_expr(PredicateNormaliserBase_ptr self,
                                                    PredicateNormaliserSupport_ptr support,
                                                    node_ptr expr, node_ptr context,
                                                    bool expand_defines);
node_ptr caldra_predicate_normaliser_normalise_specification(PredicateNormaliserBase_ptr self,
                                                             PredicateNormaliserSupport_ptr support,
                                                             node_ptr expr);
void caldra_predicate_normaliser_get_predicates_only(PredicateNormaliserBase_ptr self,
                                                     PredicateNormaliserSupport_ptr support,
                                                     Set_t* preds, node_ptr expr);

// The memo key of a predicate normalisation: the shared node of type
// CONTEXT + expand flag over (context, expression).
node_ptr caldra_predicate_normaliser_key(TesselEnv_ptr env, node_ptr expr, node_ptr context,
                                         bool expand_defines);
// Takes the named record out of a walker registry list and frees it.
void caldra_pne_remove_record(TesselEnv_ptr env, const char* list_key, const char* name);

void CaldraDependencyPkg_init(TesselEnv_ptr env);
void CaldraDependencyPkg_quit(TesselEnv_ptr env);
void CaldraFlatteningPkg_init(TesselEnv_ptr env);
void CaldraFlatteningPkg_quit(TesselEnv_ptr env);
void CaldraPredicateNormaliserPkg_init(TesselEnv_ptr env);
void CaldraPredicateNormaliserPkg_quit(TesselEnv_ptr env);
void CaldraPredicateExtractorPkg_init(TesselEnv_ptr env);
void CaldraPredicateExtractorPkg_quit(TesselEnv_ptr env);

// Type checking, dependency, flattening, predicate normaliser and extractor,
// in this order; the quit in the reverse order of the last four, then type
// checking.
void CaldraCompilePkg_init(TesselEnv_ptr env);
void CaldraCompilePkg_quit(TesselEnv_ptr env);
