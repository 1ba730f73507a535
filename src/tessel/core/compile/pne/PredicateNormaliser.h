// The predicate normaliser: rewrites a flattened expression so that every
// conditional inside a non-Boolean sub-expression is lifted up to the nearest
// place where a Boolean is expected; the atoms of the result are predicates
// (relations over conditional-free terms) and Boolean variables.
//
//   MasterCompilePredicateNormaliser_ptr pn = MasterCompilePredicateNormaliser_create(st);
//   node_ptr q = MasterCompilePredicateNormaliser_normalise_expr(pn, expr, true);
//   Set_t preds = Set_MakeEmpty();
//   MasterCompilePredicateNormaliser_get_predicates_only(pn, &preds, q);
//   ...; Set_ReleaseSet(preds);
//   MasterCompilePredicateNormaliser_destroy(pn);
//
// Results are memoised in the symbol table's hash
// "___predicate_normalizer_core_hash___", shared by every master over that
// table and emptied whenever a symbol is removed. Errors unwind through the
// error manager to the innermost recovery point.
#pragma once

#include "tessel/core/node/MasterNodeWalker.h"
#include "tessel/core/node/NodeWalker.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/assoc.h"

#include <cstdio>

class SymbTable;
typedef SymbTable* SymbTable_ptr;
class TypeChecker;
typedef TypeChecker* TypeChecker_ptr;

#define PREDICATE_NORMALISER_CORE_HASH "___predicate_normalizer_core_hash___"
#define PREDICATE_NORMALISER_CORE_NAME "Predicate Normaliser core"

// The record handed to every walker call.
struct PredicateNormaliserSupport {
  hash_ptr memo;           // the symbol table's memo (not owned)
  TypeChecker_ptr checker; // the symbol table's type checker
  SymbTable_ptr st;
};
typedef PredicateNormaliserSupport* PredicateNormaliserSupport_ptr;

class PredicateNormaliserBase;
typedef PredicateNormaliserBase* PredicateNormaliserBase_ptr;
class PredicateNormaliserCore;
typedef PredicateNormaliserCore* PredicateNormaliserCore_ptr;
class MasterCompilePredicateNormaliser;
typedef MasterCompilePredicateNormaliser* MasterCompilePredicateNormaliser_ptr;

#define PREDICATE_NORMALISER_BASE(x) (static_cast<PredicateNormaliserBase_ptr>(x))
#define PREDICATE_NORMALISER_CORE(x) (static_cast<PredicateNormaliserCore_ptr>(x))
#define MASTER_COMPILE_PREDICATE_NORMALISER(x)                                                     \
  (static_cast<MasterCompilePredicateNormaliser_ptr>(x))

class PredicateNormaliserBase : public NodeWalker {
public:
  // Whether the core walker may handle the node inline, inside its own walk
  // of a spine, instead of through the walker's virtual operation: only a
  // core walker does, and a derived walker says no for its own kinds.
  virtual bool inlines_in_core(node_ptr n) const {
    (void)n;
    return false;
  }
  // predicate_normaliser_base_init; the destructor is its deinit.
  PredicateNormaliserBase(TesselEnv_ptr env, const char* name, int low, std::size_t num,
                          bool handle_null);
  // Pure in the base: each raises its internal error.
  virtual node_ptr normalise_expr(PredicateNormaliserSupport_ptr support, node_ptr expr,
                                  node_ptr context, bool expand_defines);
  virtual node_ptr normalise_specification(PredicateNormaliserSupport_ptr support, node_ptr expr);
  virtual void get_predicates_only(PredicateNormaliserSupport_ptr support, Set_t* preds,
                                   node_ptr expr);
};

// Handles the core node types 100..270 and null nodes.
class PredicateNormaliserCore : public PredicateNormaliserBase {
public:
  bool inlines_in_core(node_ptr n) const override {
    (void)n;
    return true;
  }
  // predicate_normaliser_core_init.
  PredicateNormaliserCore(TesselEnv_ptr env, const char* name, int low, std::size_t num,
                          bool handle_null);
  node_ptr normalise_expr(PredicateNormaliserSupport_ptr support, node_ptr expr, node_ptr context,
                          bool expand_defines) override;
  node_ptr normalise_specification(PredicateNormaliserSupport_ptr support, node_ptr expr) override;
  void get_predicates_only(PredicateNormaliserSupport_ptr support, Set_t* preds,
                           node_ptr expr) override;
};

class MasterCompilePredicateNormaliser : public MasterNodeWalker {
public:
  explicit MasterCompilePredicateNormaliser(TesselEnv_ptr env) : MasterNodeWalker(env) {}
  ~MasterCompilePredicateNormaliser() override;
  PredicateNormaliserSupport_ptr support = nullptr; // owned

protected:
  MasterNodeWalker_ptr make_empty() const override;
};

// ---- Master ---------------------------------------------------------------

// A master with one walker per entry of "PredicateNormaliserCoreWalkers".
MasterCompilePredicateNormaliser_ptr MasterCompilePredicateNormaliser_create(SymbTable_ptr st);
void MasterCompilePredicateNormaliser_destroy(MasterCompilePredicateNormaliser_ptr self);
void MasterCompilePredicateNormaliser_support_init(MasterCompilePredicateNormaliser_ptr self,
                                                   SymbTable_ptr st);
void MasterCompilePredicateNormaliser_support_deinit(MasterCompilePredicateNormaliser_ptr self);
// The expression in predicate normal form, with a null context; defines are
// replaced by their bodies when expand_defines is set.
node_ptr MasterCompilePredicateNormaliser_normalise_expr(MasterCompilePredicateNormaliser_ptr self,
                                                         node_ptr expr, bool expand_defines);
// Normalised with defines expanded, then checked as a specification body.
node_ptr
MasterCompilePredicateNormaliser_normalise_specification(MasterCompilePredicateNormaliser_ptr self,
                                                         node_ptr expr);
// Adds the predicates of a normalised expression to *preds.
void MasterCompilePredicateNormaliser_get_predicates_only(MasterCompilePredicateNormaliser_ptr self,
                                                          Set_t* preds, node_ptr expr);
// Prints each predicate of a normalised expression, each followed by "\n\n".
void MasterCompilePredicateNormaliser_print_predicates_only(
    MasterCompilePredicateNormaliser_ptr self, FILE* out, node_ptr expr);

// ---- Walker protocol ------------------------------------------------------

PredicateNormaliserBase_ptr PredicateNormaliserBase_create(TesselEnv_ptr env, const char* name,
                                                           int low, std::size_t num,
                                                           bool handle_null);
void PredicateNormaliserBase_destroy(PredicateNormaliserBase_ptr self);
// The registry's create function of the core walker.
NodeWalker_ptr PredicateNormaliserCore_create(TesselEnv_ptr env, const char* name);
void PredicateNormaliserCore_destroy(PredicateNormaliserCore_ptr self);

node_ptr PredicateNormaliserBase_normalise_expr(PredicateNormaliserBase_ptr self,
                                                PredicateNormaliserSupport_ptr support,
                                                node_ptr expr, node_ptr context,
                                                bool expand_defines);
node_ptr PredicateNormaliserBase_normalise_specification(PredicateNormaliserBase_ptr self,
                                                         PredicateNormaliserSupport_ptr support,
                                                         node_ptr expr);
void PredicateNormaliserBase_get_predicates_only(PredicateNormaliserBase_ptr self,
                                                 PredicateNormaliserSupport_ptr support,
                                                 Set_t* preds, node_ptr expr);
// Recursion for walkers: this walker when it handles the node, the master
// (with a null context) otherwise.
node_ptr predicate_normaliser_base_throw_normalise_expr(PredicateNormaliserBase_ptr self,
                                                        PredicateNormaliserSupport_ptr support,
                                                        node_ptr expr, node_ptr context,
                                                        bool expand_defines);
void predicate_normaliser_base_throw_get_predicates_only(PredicateNormaliserBase_ptr self,
                                                         PredicateNormaliserSupport_ptr support,
                                                         Set_t* preds, node_ptr expr);
// The core operations, for derived walkers to hand core node types to.
node_ptr predicate_normaliser_core_normalise_expr(PredicateNormaliserBase_ptr self,
                                                  PredicateNormaliserSupport_ptr support,
                                                  node_ptr expr, node_ptr context,
                                                  bool expand_defines);
void predicate_normaliser_core_get_predicates_only(PredicateNormaliserBase_ptr self,
                                                   PredicateNormaliserSupport_ptr support,
                                                   Set_t* preds, node_ptr expr);
