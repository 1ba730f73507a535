// The predicate extractor: finds the predicates a model's expressions test,
// with every conditional pushed into the relations, and groups the
// variables into clusters linked by shared predicates.
//
//   MasterCompilePredicateExtractor_ptr pe = MasterCompilePredicateExtractor_create(st, true);
//   MasterCompilePredicateExtractor_compute_preds(pe, expr);     // result owned by pe
//   MasterCompilePredicateExtractor_compute_preds_from_hierarchy(pe, fh);
//   Set_t preds = MasterCompilePredicateExtractor_get_all_preds(pe);
//   Set_t clusters = MasterCompilePredicateExtractor_get_all_clusters(pe);
//   MasterCompilePredicateExtractor_destroy(pe);                  // frees every result
//
// The result of an expression is one of the markers below or a Set of the
// values a non-Boolean expression can take. The memo is the extractor's own:
// an extractor must not outlive changes to the declarations it has seen.
#pragma once

#include "tessel/core/node/MasterNodeWalker.h"
#include "tessel/core/node/NodeWalker.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/PtrMap.h"
#include "tessel/core/utils/assoc.h"

#include <cstdio>

class SymbTable;
typedef SymbTable* SymbTable_ptr;
class TypeChecker;
typedef TypeChecker* TypeChecker_ptr;
struct FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;

#define PREDICATE_EXTRACTOR_CORE_NAME "Predicate Extractor core"

// Markers standing in the place of a set of values.
#define PREDICATES_TRUE (reinterpret_cast<Set_t>(1))       // constantly true
#define PREDICATES_FALSE (reinterpret_cast<Set_t>(2))      // constantly false
#define PREDICATES_ARBITRARY (reinterpret_cast<Set_t>(3))  // either value
#define PREDICATES_OVERAPPROX (reinterpret_cast<Set_t>(4)) // too many values: given up

// Products of value sets above this many combinations are not built when
// the over-approximation flag is set.
#define PREDICATES_OVERAPPROX_LIMIT 600000

// Memo key -> result: a flat table, since a large model keeps several
// entries a variable and every computation looks its key up.
typedef PtrMap<Set_t> PredicateMemo;

// The record handed to every walker call.
struct PredicateExtractorSupport {
  Set_t all_preds;         // every predicate found
  Set_t unclustered_preds; // predicates not yet placed in a cluster
  Set_t all_clusters;      // the clusters, each a Set of variables
  hash_ptr var2cluster;    // variable -> cluster
  hash_ptr cluster2preds;  // cluster -> Set of its predicates
  PredicateMemo* memo;     // CONTEXT(context, expr) -> result; in the empty context
                           // the core keys an expression that is no CONTEXT by itself
  Set_t special_word_0;    // {0ud1_0}
  Set_t special_word_1;    // {0ud1_1}
  Set_t special_word_01;   // {0ud1_0, 0ud1_1}
  TypeChecker_ptr checker;
  SymbTable_ptr st;
  bool use_approx; // the over-approximation flag
};
typedef PredicateExtractorSupport* PredicateExtractorSupport_ptr;

// The memoised result of the key, or null when there is none.
inline Set_t PredicateExtractorSupport_memo_find(PredicateExtractorSupport_ptr support,
                                                 node_ptr key) {
  Set_t* hit = support->memo->find(key);
  return hit != nullptr ? *hit : nullptr;
}
// Memoises the key's result; a null result (the empty set) is not kept, so
// it is computed again when asked again.
inline void PredicateExtractorSupport_memo_insert(PredicateExtractorSupport_ptr support,
                                                  node_ptr key, Set_t result) {
  if (result != nullptr) support->memo->insert_or_assign(key, result);
}

class PredicateExtractorBase;
typedef PredicateExtractorBase* PredicateExtractorBase_ptr;
class PredicateExtractorCore;
typedef PredicateExtractorCore* PredicateExtractorCore_ptr;
class MasterCompilePredicateExtractor;
typedef MasterCompilePredicateExtractor* MasterCompilePredicateExtractor_ptr;

#define PREDICATE_EXTRACTOR_BASE(x) (static_cast<PredicateExtractorBase_ptr>(x))
#define PREDICATE_EXTRACTOR_CORE(x) (static_cast<PredicateExtractorCore_ptr>(x))
#define MASTER_COMPILE_PREDICATE_EXTRACTOR(x) (static_cast<MasterCompilePredicateExtractor_ptr>(x))

class PredicateExtractorBase : public NodeWalker {
public:
  // Whether the core walker may handle the node inline, inside its own walk
  // of a spine, instead of through the walker's virtual operation: only a
  // core walker does, and a derived walker says no for its own kinds.
  virtual bool inlines_in_core(node_ptr n) const {
    (void)n;
    return false;
  }
  // predicate_extractor_base_init; the destructor is its deinit.
  PredicateExtractorBase(TesselEnv_ptr env, const char* name, int low, std::size_t num,
                         bool handle_null);
  // Pure in the base: raises its internal error.
  virtual Set_t compute_preds(PredicateExtractorSupport_ptr support, node_ptr expr,
                              node_ptr context);
};

// Handles the core node types 100..270 and null nodes.
class PredicateExtractorCore : public PredicateExtractorBase {
public:
  bool inlines_in_core(node_ptr n) const override {
    (void)n;
    return true;
  }
  // predicate_extractor_core_init.
  PredicateExtractorCore(TesselEnv_ptr env, const char* name, int low, std::size_t num,
                         bool handle_null);
  Set_t compute_preds(PredicateExtractorSupport_ptr support, node_ptr expr,
                      node_ptr context) override;
};

class MasterCompilePredicateExtractor : public MasterNodeWalker {
public:
  explicit MasterCompilePredicateExtractor(TesselEnv_ptr env) : MasterNodeWalker(env) {}
  ~MasterCompilePredicateExtractor() override;
  PredicateExtractorSupport_ptr support = nullptr; // owned

protected:
  MasterNodeWalker_ptr make_empty() const override;
};

// ---- Master ---------------------------------------------------------------

// A master with one walker per entry of "PredicateExtractorCoreWalkers".
MasterCompilePredicateExtractor_ptr MasterCompilePredicateExtractor_create(SymbTable_ptr st,
                                                                           bool use_approx);
void MasterCompilePredicateExtractor_destroy(MasterCompilePredicateExtractor_ptr self);
void MasterCompilePredicateExtractor_support_init(MasterCompilePredicateExtractor_ptr self,
                                                  SymbTable_ptr st, bool use_approx);
void MasterCompilePredicateExtractor_support_deinit(MasterCompilePredicateExtractor_ptr self);
// The expression's result with a null context; owned by the extractor.
Set_t MasterCompilePredicateExtractor_compute_preds(MasterCompilePredicateExtractor_ptr self,
                                                    node_ptr expr);
// Records the predicates of the assignment left := rhs, as computing
// EQDEF(left, rhs) with a null context does.
void MasterCompilePredicateExtractor_compute_assignment_preds(
    MasterCompilePredicateExtractor_ptr self, node_ptr left, node_ptr rhs);
// Records the predicates of the hierarchy's constraints and assignments.
void MasterCompilePredicateExtractor_compute_preds_from_hierarchy(
    MasterCompilePredicateExtractor_ptr self, FlatHierarchy_ptr fh);
// Whether the hierarchy's constraints and assignments (those
// MasterCompilePredicateExtractor_compute_preds_from_hierarchy reads) are
// Boolean connectives, equalities and next or initial values over Boolean
// variables, TRUE, FALSE and definitions of the same kind, every variable of
// the table being Boolean: such a model holds no predicate, so the
// extraction would find no cluster. A walk that reads the expressions and
// resolves their names, much cheaper than the extraction; false (the
// extraction must decide) at any other kind of node.
bool PredicateExtractor_hierarchy_is_propositional(SymbTable_ptr st, FlatHierarchy_ptr fh);
Set_t MasterCompilePredicateExtractor_get_all_preds(MasterCompilePredicateExtractor_ptr self);
// The clusters after placing the unclustered predicates.
Set_t MasterCompilePredicateExtractor_get_all_clusters(MasterCompilePredicateExtractor_ptr self);
// The variable's cluster, or null when it occurs in no predicate.
Set_t MasterCompilePredicateExtractor_get_var_cluster(MasterCompilePredicateExtractor_ptr self,
                                                      node_ptr var);
// The predicates of a cluster; the clusters must be up to date.
Set_t MasterCompilePredicateExtractor_get_preds_of_a_cluster(
    MasterCompilePredicateExtractor_ptr self, Set_t cluster);
void MasterCompilePredicateExtractor_print(MasterCompilePredicateExtractor_ptr self, FILE* out,
                                           bool print_predicates, bool print_clusters);

// ---- Walker protocol ------------------------------------------------------

PredicateExtractorBase_ptr PredicateExtractorBase_create(TesselEnv_ptr env, const char* name,
                                                         int low, std::size_t num,
                                                         bool handle_null);
void PredicateExtractorBase_destroy(PredicateExtractorBase_ptr self);
// The registry's create function of the core walker.
NodeWalker_ptr PredicateExtractorCore_create(TesselEnv_ptr env, const char* name);
void PredicateExtractorCore_destroy(PredicateExtractorCore_ptr self);

Set_t PredicateExtractorBase_compute_preds(PredicateExtractorBase_ptr self,
                                           PredicateExtractorSupport_ptr support, node_ptr expr,
                                           node_ptr context);
// Recursion for walkers: this walker when it handles the node, the master
// (with a null context) otherwise.
Set_t predicate_extractor_base_throw_compute_preds(PredicateExtractorBase_ptr self,
                                                   PredicateExtractorSupport_ptr support,
                                                   node_ptr expr, node_ptr context);
// The core operation, for derived walkers to hand core node types to.
Set_t predicate_extractor_core_compute_preds(PredicateExtractorBase_ptr self,
                                             PredicateExtractorSupport_ptr support, node_ptr expr,
                                             node_ptr context);
