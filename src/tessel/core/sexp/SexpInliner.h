// The s-expression inliner simplifies a flattened boolean expression (an
// INIT, INVAR or TRANS of a flat model) by learning equalities
// variable = expression from its conjuncts and substituting them into the
// rest. Callers may also force equivalences and invariants and blacklist
// variables that must never be substituted. The result keeps the removed
// equalities and the invariants, so that the caller can conjoin them back.
//
//   SexpInliner_ptr in = SexpInliner_create(st, 0);        // 0: no pass limit
//   bool changed = false;
//   InlineRes_ptr r = SexpInliner_inline(in, expr, &changed);
//   node_ptr simpler = InlineRes_get_inlined_expr(r);     // z < 4
//   node_ptr whole = InlineRes_get_result(r);             // with x = 3, y = 4
//   InlineRes_destroy(r);
//   SexpInliner_destroy(in);
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/object.h"

#include <cstdint>

class SymbTable;
typedef SymbTable* SymbTable_ptr;

class SexpInliner;
typedef SexpInliner* SexpInliner_ptr;
class InlineRes;
typedef InlineRes* InlineRes_ptr;

#define SEXP_INLINER(x) (static_cast<SexpInliner_ptr>(x))
#define SEXP_INLINER_CHECK_INSTANCE(x) ((void)(x))
#define INLINE_RES(x) (static_cast<InlineRes_ptr>(x))
#define INLINE_RES_CHECK_INSTANCE(x) ((void)(x))

class SexpInliner : public EnvObject {
public:
  SexpInliner(SymbTable_ptr st, std::uint64_t fixpoint_limit);
  SexpInliner(const SexpInliner&) = delete;
  SexpInliner& operator=(const SexpInliner&) = delete;
  ~SexpInliner() override;
  void finalize(void* arg) override;

  SymbTable_ptr st = nullptr;
  hash_ptr var2expr = nullptr;                   // forced equivalences: variable -> expression
  hash_ptr var2invar = nullptr;                  // forced invariants: variable -> conjunction
  Set_t invars = nullptr;                        // EQUAL(variable, conjunction) of the invariants
  std::uint64_t fixpoint_limit = 0;              // 0: no limit
  Set_t blacklist = nullptr;                     // variables never learned
  hash_ptr hash_timed2leaves = nullptr;          // COLON(expression, time) -> normalised expression
  hash_ptr hash_subst = nullptr;                 // expression -> COLON(result, change flag)
  hash_ptr hash_extract_equals_invars = nullptr; // learning memo
  hash_ptr hash_is_expr_deterministic = nullptr; // acceptability: 1 yes, 2 no
};

class InlineRes : public EnvObject {
public:
  InlineRes(TesselEnv_ptr env, node_ptr orig);
  InlineRes(const InlineRes&) = delete;
  InlineRes& operator=(const InlineRes&) = delete;
  ~InlineRes() override;
  void finalize(void* arg) override;

  node_ptr orig = nullptr;    // the input expression
  node_ptr inlined = nullptr; // the inlined expression
  Set_t equivs = nullptr;     // owned: kept equalities op(variable, expression)
  Set_t invars = nullptr;     // owned: invariants
};

SexpInliner_ptr SexpInliner_create(SymbTable_ptr st, std::uint64_t fixpoint_limit);
// A new inliner with the same table and limit, copies of the forced data and
// of the blacklist, and empty memos.
SexpInliner_ptr SexpInliner_copy(const SexpInliner* self);
void SexpInliner_destroy(SexpInliner_ptr self);

SymbTable_ptr SexpInliner_get_symb_table(const SexpInliner* self);
hash_ptr SexpInliner_get_var2expr_hash(const SexpInliner* self);
hash_ptr SexpInliner_get_var2invar_hash(const SexpInliner* self);

// Each answers true when at least one was accepted. The sets hold pair
// nodes (variable, expression).
bool SexpInliner_force_equivalence(SexpInliner_ptr self, node_ptr var, node_ptr expr);
bool SexpInliner_force_equivalences(SexpInliner_ptr self, Set_t equivs);
bool SexpInliner_force_invariant(SexpInliner_ptr self, node_ptr var, node_ptr expr);
bool SexpInliner_force_invariants(SexpInliner_ptr self, Set_t invars);
void SexpInliner_blacklist_name(SexpInliner_ptr self, node_ptr var);
void SexpInliner_clear_equivalences(SexpInliner_ptr self);
void SexpInliner_clear_invariants(SexpInliner_ptr self);
void SexpInliner_clear_blacklist(SexpInliner_ptr self);

// Learns and substitutes; changed (when given) is set to true when some
// pass changed the expression and never set to false.
InlineRes_ptr SexpInliner_inline(SexpInliner_ptr self, node_ptr expr, bool* changed);
// Substitutes the forced equivalences and invariants only; changed (when
// given) is first set to false.
node_ptr SexpInliner_inline_no_learning(SexpInliner_ptr self, node_ptr expr, bool* changed);

// TRUE when null.
node_ptr InlineRes_get_original_expr(const InlineRes* self);
node_ptr InlineRes_get_inlined_expr(const InlineRes* self);
// The sets, still owned by the result.
Set_t InlineRes_get_equivalences(const InlineRes* self);
Set_t InlineRes_get_invariants(const InlineRes* self);
// TRUE conjoined with every member, in set order.
node_ptr InlineRes_get_equivalences_expr(const InlineRes* self);
node_ptr InlineRes_get_invariant_expr(const InlineRes* self);
// inlined AND (equivalences AND invariants).
node_ptr InlineRes_get_result(const InlineRes* self);
// The inlined expression and all conjuncts of the two conjunctions, the
// conjuncts sorted by node identity.
node_ptr InlineRes_get_result_unique(const InlineRes* self);
void InlineRes_destroy(InlineRes_ptr self);
