// The scalar expression machine: the model's machine written as expressions,
// restricted to a set of variables (the whole model, or the cone of a
// property). Its sections INIT, INVAR, TRANS, INPUT, URGENT, JUSTICE and
// COMPASSION live in a private copy of the flat hierarchy; for each variable
// it also keeps the part of INIT, INVAR and TRANS that constrains it.
//
//   SexpFsm_ptr m = SexpFsm_create(fh, vars);       // both stay the caller's
//   node_ptr init = SexpFsm_get_init(m);            // not a copy
//   node_ptr t = SexpFsm_get_var_trans(m, v);       // v is one of vars
//   SexpFsm_ptr c = SexpFsm_copy(m);                // shares the per-variable parts
//   SexpFsm_apply_synchronous_product(c, other);    // c only changes
//   SexpFsm_destroy(c);
//   SexpFsm_destroy(m);
//
// Copies share the per-variable parts until one of them takes part in a
// product; the last machine that holds a part frees it. Every conjunct
// enters each section once, however many variables name it.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/object.h"

#include <memory>
#include <unordered_map>

class SymbTable;
typedef SymbTable* SymbTable_ptr;
class FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;
struct NodeList;
typedef NodeList* NodeList_ptr;
class MasterCompilePredicateNormaliser;
typedef MasterCompilePredicateNormaliser* MasterCompilePredicateNormaliser_ptr;

// The constraints of one variable (or of no variable): never null, TRUE
// where there are none.
struct SexpFsmTriple {
  node_ptr init;
  node_ptr invar;
  node_ptr trans;
};

class SexpFsm : public Object {
public:
  SexpFsm() = default;
  SexpFsm(const SexpFsm& other);
  SexpFsm& operator=(const SexpFsm&) = delete;
  ~SexpFsm() override;

  void finalize(void* arg) override;
  Object_ptr copy() const override;

  SymbTable_ptr st = nullptr;            // borrowed
  FlatHierarchy_ptr hierarchy = nullptr; // owned: the sections
  Set_t vars = nullptr;                  // owned
  NodeList_ptr symbols = nullptr;        // owned, built on first request
  // Shared by a machine and its copies until a product replaces them.
  std::unordered_map<node_ptr, std::shared_ptr<const SexpFsmTriple>> var_parts;
  SexpFsmTriple const_parts{}; // the constraints that mention no variable
  bool inlining = false;       // sexp_inlining when the machine was made
  bool is_boolean = false;     // a machine over the Boolean encoding
};
typedef SexpFsm* SexpFsm_ptr;

#define SEXP_FSM(x) (static_cast<SexpFsm_ptr>(x))

SexpFsm_ptr SexpFsm_create(FlatHierarchy_ptr hierarchy, Set_t vars);
SexpFsm_ptr SexpFsm_copy(const SexpFsm* self);
void SexpFsm_destroy(SexpFsm_ptr self);
// A copy whose INIT, INVAR, TRANS, INPUT, JUSTICE and COMPASSION are in
// predicate normal form (defines expanded); the per-variable parts are not.
SexpFsm_ptr SexpFsm_create_predicate_normalised_copy(const SexpFsm* self,
                                                     MasterCompilePredicateNormaliser_ptr norm);

bool SexpFsm_is_boolean(const SexpFsm* self);
SymbTable_ptr SexpFsm_get_symb_table(const SexpFsm* self);
FlatHierarchy_ptr SexpFsm_get_hierarchy(const SexpFsm* self);
Set_t SexpFsm_get_vars(const SexpFsm* self);
NodeList_ptr SexpFsm_get_vars_list(const SexpFsm* self);

node_ptr SexpFsm_get_init(const SexpFsm* self);
node_ptr SexpFsm_get_invar(const SexpFsm* self);
node_ptr SexpFsm_get_trans(const SexpFsm* self);
node_ptr SexpFsm_get_input(const SexpFsm* self);
node_ptr SexpFsm_get_urgent(const SexpFsm* self);
// A cons list of expressions.
node_ptr SexpFsm_get_justice(const SexpFsm* self);
// A cons list of pairs (p . q).
node_ptr SexpFsm_get_compassion(const SexpFsm* self);

// The parts of a variable of the machine.
node_ptr SexpFsm_get_var_init(const SexpFsm* self, node_ptr var);
node_ptr SexpFsm_get_var_invar(const SexpFsm* self, node_ptr var);
node_ptr SexpFsm_get_var_trans(const SexpFsm* self, node_ptr var);
// Always TRUE: there are no per-variable input constraints.
node_ptr SexpFsm_get_var_input(const SexpFsm* self, node_ptr var);
// The variables in set order, then every DEFINE of the symbol table.
NodeList_ptr SexpFsm_get_symbols_list(SexpFsm_ptr self);

// Changes self into the synchronous product with other; other is unchanged.
void SexpFsm_apply_synchronous_product(SexpFsm_ptr self, const SexpFsm* other);
// INIT, INVAR, TRANS and INPUT absent or TRUE, and no fairness at all.
bool SexpFsm_is_syntactically_universal(const SexpFsm* self);
// The hierarchy's own check, then every variable of the hierarchy must be a
// variable of the machine: else the internal error "SexpFsm failed
// self-check.".
void SexpFsm_self_check(const SexpFsm* self);
