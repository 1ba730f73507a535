// The scalar expression machine: construction from a flat hierarchy
// restricted to a set of variables, copies sharing the per-variable parts,
// the synchronous product and the checks. Walks over conjunction spines use
// explicit stacks: a model may hold 10^5 constraints.
#include "tessel/core/fsm/sexp/SexpFsm.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/pne/PredicateNormaliser.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/fsm/sexp/ConjunctSimplifier.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/sexp/SexpInliner.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/PtrMap.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/compile/ExprMgr.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace {

// The environment is reached through the symbol table, so st has to be set before this is called;
// SexpFsm_create assigns it first for that reason.
TesselEnv_ptr env_of(const SexpFsm* self) {
  return SymbTable_get_environment(self->st);
}

// TRUE, the constraints and the assignment (name := value) when there is one.
node_ptr part(SexpFsm_ptr self, node_ptr name, node_ptr constraints, bool shared_equation) {
  // The name selects the assignment: the bare variable, or the variable wrapped in SMALLINIT or
  // NEXT. Absent constraints and an absent assignment leave plain TRUE, so the result is not Nil.
  TesselEnv_ptr env = env_of(self);
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  node_ptr result = ExprMgr_and_nil(exprs, ExprMgr_true(exprs), constraints);
  node_ptr value = FlatHierarchy_lookup_assign(self->hierarchy, name);
  if (value != Nil) {
    ParserLineScope line(node_get_lineno(value));
    // The simplifier recognises repeats by node pointer. A shared equation can match an earlier
    // record, while a newly made node has none and stays in its part.
    node_ptr eq = shared_equation ? NodeMgr_find_node(nodes, EQDEF, name, value)
                                  : NodeMgr_new_node(nodes, EQDEF, name, value);
    result = ExprMgr_and(exprs, result, eq);
  }
  return result;
}

// The constraints of each variable of the machine, three to a variable (its
// INIT, INVAR and TRANS ones), as AND chains in filing order. A constraint
// goes to the first variable of the machine's order that it reads: every
// later reader would drop it as already taken, so it is filed once. One
// added under a name goes to that name's variable. With URGENT constraints,
// which join a variable's INVAR ones by OR, each variable takes all the
// constraints of its names.
class OwnConstraints {
public:
  // Slots 3i, 3i+1 and 3i+2 hold the INIT, INVAR and TRANS chains of variable i, so variable 2
  // uses slots 6, 7 and 8. A slot left at Nil means no constraint. The machine's hierarchy and
  // symbol table must be in place already.
  OwnConstraints(SexpFsm_ptr self, const std::vector<node_ptr>& vars)
      : nodes_(TesselEnv_nodes(env_of(self))), chains_(3 * vars.size(), Nil) {
    FlatHierarchy_ptr h = self->hierarchy;
    const FlatConstraintTable& table = FlatHierarchy_get_filed_constraints(h);
    // Here the hierarchy's own lookup by name is used, and a constraint may land in several
    // variables' chains; the simplifier later turns repeats under the same kind into TRUE.
    if (table.has_urgent) {
      for (std::size_t i = 0; i < vars.size(); ++i) {
        node_ptr v = vars[i];
        chains_[3 * i] =
            FlatHierarchy_lookup_constraints(h, NodeMgr_find_node(nodes_, SMALLINIT, v, Nil));
        chains_[3 * i + 1] = FlatHierarchy_lookup_constraints(h, v);
        chains_[3 * i + 2] =
            FlatHierarchy_lookup_constraints(h, NodeMgr_find_node(nodes_, NEXT, v, Nil));
      }
      return;
    }
    if (table.items.empty()) return;
    // Positions follow the order of vars, so the smallest position found is the first reader. With
    // x at 0 and y at 1, a constraint on both is filed under x.
    PtrMap<std::uint32_t> index;
    index.reserve(vars.size());
    for (std::size_t i = 0; i < vars.size(); ++i)
      index.insert_or_assign(vars[i], static_cast<std::uint32_t>(i));
    for (const FlatConstraint& c : table.items) {
      std::uint32_t first = none;
      // A constraint with a known row is resolved from its bits; the others have their variables
      // visited one by one. Both ways give the smallest position.
      if (c.known != nullptr) {
        first = first_of_row(c, index);
      } else {
        c.for_each_var([&](node_ptr v) {
          const std::uint32_t* at = index.find(v);
          if (at != nullptr && *at < first) first = *at;
        });
      }
      // No variable of the machine is read, so the constraint falls outside the restriction and is
      // not filed under any variable.
      if (first == none) continue;
      const int kind = c.name != Nil ? name_kind(c.name) : c.kind;
      // INIT maps to offset 0, TRANS to 2 and the rest to 1. For variable 4 a TRANS constraint
      // goes to slot 14. A name, when present, overrides the constraint's own kind.
      node_ptr& chain = chains_[3 * first + (kind == INIT ? 0 : kind == TRANS ? 2 : 1)];
      // Chains grow to the left: a, b, c become (a & b) & c, which keeps filing order when the
      // simplifier walks left operands first.
      chain = chain == Nil ? c.expr : NodeMgr_find_node(nodes_, AND, chain, c.expr);
    }
  }
  node_ptr init(std::size_t i) const { return chains_[3 * i]; }
  node_ptr invar(std::size_t i) const { return chains_[3 * i + 1]; }
  node_ptr trans(std::size_t i) const { return chains_[3 * i + 2]; }

private:
  static constexpr std::uint32_t none = ~std::uint32_t(0);

  // The first position among the machine's variables of a constraint's
  // row of bits, read through the positions of its table's bits; when they
  // ascend with the bits the lowest bit of the machine decides.
  std::uint32_t first_of_row(const FlatConstraint& c, PtrMap<std::uint32_t>& index) {
    // The position table is rebuilt when the constraint's table differs from the last one, so a
    // run of constraints over one table pays for it once.
    if (c.known != table_) {
      table_ = c.known;
      bit_index_.assign(table_->vars.size(), none);
      ascending_ = true;
      std::uint32_t last = 0;
      bool any = false;
      for (std::size_t b = 0; b < table_->vars.size(); ++b) {
        const std::uint32_t* at = index.find(table_->vars[b]);
        if (at == nullptr) continue;
        bit_index_[b] = *at;
        // Bits outside the machine are skipped in this test. Positions none, 4, 7 ascend;
        // positions 4, 2 do not, and rows of that table are then scanned in full.
        ascending_ = ascending_ && (!any || *at > last);
        last = *at;
        any = true;
      }
    }
    std::uint32_t first = none;
    for (std::uint32_t k = 0; k < c.row_words(); ++k) {
      const KnownRowWord& word = c.row()[k];
      // Clearing the lowest set bit visits set bits from low to high: 1010 becomes 1000, then 0.
      // The loop condition also keeps zero away from __builtin_ctzll, whose result is undefined
      // for it.
      for (std::uint64_t bits = word.bits; bits != 0; bits &= bits - 1) {
        const std::uint32_t at =
            bit_index_[64 * std::size_t(word.word) + std::size_t(__builtin_ctzll(bits))];
        if (at == none) continue;
        // This early return relies on the row's words being stored in ascending order as well as
        // on ascending positions.
        if (ascending_) return at;
        if (at < first) first = at;
      }
    }
    return first;
  }

  static int name_kind(node_ptr name) {
    const int type = node_get_type(name);
    return type == SMALLINIT ? INIT : type == NEXT ? TRANS : INVAR;
  }

  NodeMgr_ptr nodes_;
  std::vector<node_ptr> chains_;
  const FlatHierarchyKnownDependencies* table_ = nullptr; // of bit_index_
  std::vector<std::uint32_t> bit_index_;                  // bit -> position, or none
  bool ascending_ = true;
};

// Rewrites the three sections of the machine's hierarchy; the per-variable and constant parts keep
// their uninlined form. INVAR goes first because its results are needed for TRANS.
void inline_sections(SexpFsm_ptr self) {
  SexpInliner_ptr inliner = SexpInliner_create(self->st, 0);
  FlatHierarchy_ptr h = self->hierarchy;
  InlineRes_ptr invar = SexpInliner_inline(inliner, FlatHierarchy_get_invar(h), nullptr);
  InlineRes_ptr init = SexpInliner_inline(inliner, FlatHierarchy_get_init(h), nullptr);
  // What was gathered from INIT holds for initial states alone and must not reach TRANS. The
  // inliner is emptied and given back just the equivalences and invariants found in INVAR.
  SexpInliner_clear_equivalences(inliner);
  SexpInliner_clear_invariants(inliner);
  SexpInliner_force_equivalences(inliner, InlineRes_get_equivalences(invar));
  SexpInliner_force_invariants(inliner, InlineRes_get_invariants(invar));
  InlineRes_ptr trans = SexpInliner_inline(inliner, FlatHierarchy_get_trans(h), nullptr);
  FlatHierarchy_set_invar(h, InlineRes_get_result(invar));
  FlatHierarchy_set_init(h, InlineRes_get_result(init));
  FlatHierarchy_set_trans(h, InlineRes_get_result(trans));
  // The results are destroyed after their expressions have been stored and after invar's
  // equivalences have served the TRANS run.
  InlineRes_destroy(trans);
  InlineRes_destroy(init);
  InlineRes_destroy(invar);
  SexpInliner_destroy(inliner);
}

SexpFsmTriple conjoin(ExprMgr_ptr exprs, const SexpFsmTriple& a, const SexpFsmTriple& b) {
  return {ExprMgr_and(exprs, a.init, b.init), ExprMgr_and(exprs, a.invar, b.invar),
          ExprMgr_and(exprs, a.trans, b.trans)};
}

// The reference points into the shared triple and stays good while some machine holds that triple.
// A variable outside the machine is an internal error, not a TRUE part.
const SexpFsmTriple& triple_of(const SexpFsm* self, node_ptr var) {
  auto hit = self->var_parts.find(var);
  if (hit == self->var_parts.end()) {
    ErrorMgr_internal_error(TesselEnv_errors(env_of(self)),
                            "SexpFsm: the variable does not belong to the machine");
  }
  return *hit->second;
}

// A list of the same elements, each passed through f.
node_ptr map_list(NodeMgr_ptr nodes, node_ptr list, const std::function<node_ptr(node_ptr)>& f) {
  // Collecting first and consing from the back keeps the order: for (a b), f(b) is consed onto
  // Nil, then f(a) in front of it.
  std::vector<node_ptr> items;
  for (node_ptr l = list; l != Nil; l = cdr(l))
    items.push_back(f(car(l)));
  node_ptr result = Nil;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    result = NodeMgr_cons(nodes, *it, result);
  }
  return result;
}

} // namespace

// The sections are copied, whereas the map of parts copies shared pointers to constant triples.
// The symbols list is left null, so a copy builds its own on request.
SexpFsm::SexpFsm(const SexpFsm& other)
    : Object(other), st(other.st), hierarchy(FlatHierarchy_copy(other.hierarchy)),
      vars(Set_Copy(other.vars)), var_parts(other.var_parts), const_parts(other.const_parts),
      inlining(other.inlining), is_boolean(other.is_boolean) {}

SexpFsm::~SexpFsm() {
  // The symbol table is borrowed and stays; triples go when their last shared pointer does.
  if (symbols != nullptr) NodeList_destroy(symbols);
  Set_ReleaseSet(vars);
  if (hierarchy != nullptr) FlatHierarchy_destroy(hierarchy);
}

// Deletes the object itself, so machines must come from new.
void SexpFsm::finalize(void*) {
  delete this;
}

Object_ptr SexpFsm::copy() const {
  return new SexpFsm(*this);
}

SexpFsm_ptr SexpFsm_create(FlatHierarchy_ptr hierarchy, Set_t vars) {
  auto* self = new SexpFsm;
  self->st = FlatHierarchy_get_symb_table(hierarchy);
  TesselEnv_ptr env = env_of(self);
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  self->hierarchy = FlatHierarchy_copy(hierarchy);
  self->vars = Set_Copy(vars);
  self->inlining = opt_symb_inlining(TesselEnv_options(env));

  // One simplifier serves every part and section below, and its records make the order of the runs
  // matter: variables in set order, then the constant constraints, then the hierarchy's own
  // sections.
  ConjunctSimplifier simplify(exprs);
  node_ptr init = ExprMgr_true(exprs), invar = ExprMgr_true(exprs), trans = ExprMgr_true(exprs);
  std::vector<std::shared_ptr<const SexpFsmTriple>> ordered;
  std::vector<node_ptr> members;
  // The vector fixes the positions shared by OwnConstraints and the loop below: index k must mean
  // the same variable in both.
  for (Set_Iterator_t it = Set_GetFirstIter(self->vars); !Set_IsEndIter(it);
       it = Set_GetNextIter(it))
    members.push_back(Set_GetMember(self->vars, it));
  const OwnConstraints own(self, members);
  for (std::size_t k = 0; k < members.size(); ++k) {
    node_ptr v = members[k];
    node_ptr i = part(self, NodeMgr_find_node(nodes, SMALLINIT, v, Nil), own.init(k), true);
    node_ptr s = part(self, v, own.invar(k), false);
    node_ptr t = part(self, NodeMgr_find_node(nodes, NEXT, v, Nil), own.trans(k), false);
    // If p belongs to x's INIT part, it is recorded here; a later INIT section p & q then
    // simplifies to TRUE and q, and p comes back through x's triple when the sections are joined.
    auto triple = std::make_shared<const SexpFsmTriple>(
        SexpFsmTriple{simplify.run(i, INIT), simplify.run(s, INVAR), simplify.run(t, TRANS)});
    self->var_parts[v] = triple;
    ordered.push_back(triple);
  }

  auto constant = [&](int kind) {
    node_ptr c = FlatHierarchy_lookup_constant_constraints(self->hierarchy, kind);
    return simplify.run(c == Nil ? ExprMgr_true(exprs) : c, kind);
  };
  // Constraints without variables belong to no triple, so they are kept apart; otherwise a
  // restricted machine would lose them.
  self->const_parts.invar = constant(INVAR);
  self->const_parts.init = constant(INIT);
  self->const_parts.trans = constant(TRANS);

  FlatHierarchy_ptr h = self->hierarchy;
  init = simplify.run(FlatHierarchy_get_init(h), INIT);
  invar = simplify.run(FlatHierarchy_get_invar(h), INVAR);
  trans = simplify.run(FlatHierarchy_get_trans(h), TRANS);
  init = ExprMgr_and(exprs, init, self->const_parts.init);
  invar = ExprMgr_and(exprs, invar, self->const_parts.invar);
  trans = ExprMgr_and(exprs, trans, self->const_parts.trans);
  // The ordered vector is walked instead of the map because an unordered_map has no fixed
  // iteration order, and the conjunctions should follow the set order.
  for (const auto& t : ordered) {
    init = ExprMgr_and(exprs, init, t->init);
    invar = ExprMgr_and(exprs, invar, t->invar);
    trans = ExprMgr_and(exprs, trans, t->trans);
  }
  FlatHierarchy_set_init(h, init);
  FlatHierarchy_set_invar(h, invar);
  FlatHierarchy_set_trans(h, trans);

  // Inlining comes after the complete sections are stored, since it reads them back from the
  // hierarchy.
  if (self->inlining) inline_sections(self);
  return self;
}

SexpFsm_ptr SexpFsm_copy(const SexpFsm* self) {
  return SEXP_FSM(Object_copy(self));
}

void SexpFsm_destroy(SexpFsm_ptr self) {
  Object_destroy(self, nullptr);
}

// The normaliser rewrites the copy's sections and self stays as it was. Lists go through map_list,
// so the fairness constraints keep their order; for compassion both halves of a pair are
// normalised and paired anew.
SexpFsm_ptr SexpFsm_create_predicate_normalised_copy(const SexpFsm* self,
                                                     MasterCompilePredicateNormaliser_ptr norm) {
  SexpFsm_ptr copy = SexpFsm_copy(self);
  FlatHierarchy_ptr h = copy->hierarchy;
  NodeMgr_ptr nodes = TesselEnv_nodes(env_of(self));
  auto normal = [norm](node_ptr e) {
    return MasterCompilePredicateNormaliser_normalise_expr(norm, e, true);
  };
  FlatHierarchy_set_init(h, normal(FlatHierarchy_get_init(h)));
  FlatHierarchy_set_invar(h, normal(FlatHierarchy_get_invar(h)));
  FlatHierarchy_set_trans(h, normal(FlatHierarchy_get_trans(h)));
  FlatHierarchy_set_input(h, normal(FlatHierarchy_get_input(h)));
  FlatHierarchy_set_justice(h, map_list(nodes, FlatHierarchy_get_justice(h), normal));
  FlatHierarchy_set_compassion(h,
                               map_list(nodes, FlatHierarchy_get_compassion(h), [&](node_ptr pair) {
                                 return NodeMgr_cons(nodes, normal(car(pair)), normal(cdr(pair)));
                               }));
  return copy;
}

bool SexpFsm_is_boolean(const SexpFsm* self) {
  return self->is_boolean;
}
SymbTable_ptr SexpFsm_get_symb_table(const SexpFsm* self) {
  return self->st;
}
FlatHierarchy_ptr SexpFsm_get_hierarchy(const SexpFsm* self) {
  return self->hierarchy;
}
Set_t SexpFsm_get_vars(const SexpFsm* self) {
  return self->vars;
}
NodeList_ptr SexpFsm_get_vars_list(const SexpFsm* self) {
  return Set_Set2List(self->vars);
}
node_ptr SexpFsm_get_init(const SexpFsm* self) {
  return FlatHierarchy_get_init(self->hierarchy);
}
node_ptr SexpFsm_get_invar(const SexpFsm* self) {
  return FlatHierarchy_get_invar(self->hierarchy);
}
node_ptr SexpFsm_get_trans(const SexpFsm* self) {
  return FlatHierarchy_get_trans(self->hierarchy);
}
node_ptr SexpFsm_get_input(const SexpFsm* self) {
  return FlatHierarchy_get_input(self->hierarchy);
}
node_ptr SexpFsm_get_urgent(const SexpFsm* self) {
  return FlatHierarchy_get_urgent(self->hierarchy);
}
node_ptr SexpFsm_get_justice(const SexpFsm* self) {
  return FlatHierarchy_get_justice(self->hierarchy);
}
node_ptr SexpFsm_get_compassion(const SexpFsm* self) {
  return FlatHierarchy_get_compassion(self->hierarchy);
}

node_ptr SexpFsm_get_var_init(const SexpFsm* self, node_ptr var) {
  return triple_of(self, var).init;
}
node_ptr SexpFsm_get_var_invar(const SexpFsm* self, node_ptr var) {
  return triple_of(self, var).invar;
}
node_ptr SexpFsm_get_var_trans(const SexpFsm* self, node_ptr var) {
  return triple_of(self, var).trans;
}
node_ptr SexpFsm_get_var_input(const SexpFsm* self, node_ptr) {
  return ExprMgr_true(TesselEnv_exprs(env_of(self)));
}

NodeList_ptr SexpFsm_get_symbols_list(SexpFsm_ptr self) {
  // The list belongs to the machine and later calls return the same pointer, so callers must not
  // destroy it. Defines added to the symbol table after the first call do not show up until the
  // list is rebuilt.
  if (self->symbols != nullptr) return self->symbols;
  self->symbols = NodeList_create();
  for (Set_Iterator_t it = Set_GetFirstIter(self->vars); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    NodeList_append(self->symbols, Set_GetMember(self->vars, it));
  }
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(self->st, iter, STT_DEFINE) {
    NodeList_append(self->symbols, SymbTable_iter_get_symbol(self->st, &iter));
  }
  return self->symbols;
}

void SexpFsm_apply_synchronous_product(SexpFsm_ptr self, const SexpFsm* other) {
  ExprMgr_ptr exprs = TesselEnv_exprs(env_of(self));
  // The union must come first: the loop below walks it to give every variable of either machine a
  // triple.
  self->vars = Set_Union(self->vars, other->vars);
  // The cached list describes the old variable set. Setting it to null makes the next request
  // rebuild it, and pointers handed out earlier become invalid.
  if (self->symbols != nullptr) {
    NodeList_destroy(self->symbols);
    self->symbols = nullptr;
  }
  self->const_parts = conjoin(exprs, self->const_parts, other->const_parts);
  for (Set_Iterator_t it = Set_GetFirstIter(self->vars); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(self->vars, it);
    auto mine = self->var_parts.find(v);
    auto theirs = other->var_parts.find(v);
    // A variable found in both machines gets the conjunction of both triples, one found in a
    // single machine keeps that triple, and one found in neither gets TRUE three times.
    SexpFsmTriple t{ExprMgr_true(exprs), ExprMgr_true(exprs), ExprMgr_true(exprs)};
    if (mine != self->var_parts.end() && theirs != other->var_parts.end()) {
      t = conjoin(exprs, *mine->second, *theirs->second);
    } else if (mine != self->var_parts.end()) {
      t = *mine->second;
    } else if (theirs != other->var_parts.end()) {
      t = *theirs->second;
    }
    // The machine's own parts from now on: its copies keep theirs.
    self->var_parts[v] = std::make_shared<const SexpFsmTriple>(t);
  }
  FlatHierarchy_mergeinto(self->hierarchy, other->hierarchy);
}

bool SexpFsm_is_syntactically_universal(const SexpFsm* self) {
  ExprMgr_ptr exprs = TesselEnv_exprs(env_of(self));
  // The test is on form alone: x | !x holds everywhere, but unless it has been reduced to the TRUE
  // node the machine does not count as universal.
  auto trivial = [exprs](node_ptr e) { return e == Nil || ExprMgr_is_true(exprs, e); };
  return trivial(SexpFsm_get_init(self)) && trivial(SexpFsm_get_invar(self)) &&
         trivial(SexpFsm_get_trans(self)) && trivial(SexpFsm_get_input(self)) &&
         SexpFsm_get_justice(self) == Nil && SexpFsm_get_compassion(self) == Nil;
}

void SexpFsm_self_check(const SexpFsm* self) {
  FlatHierarchy_self_check(self->hierarchy);
  Set_t hvars = FlatHierarchy_get_vars(self->hierarchy);
  // The check runs one way: the machine may hold variables that the hierarchy does not list.
  for (Set_Iterator_t it = Set_GetFirstIter(hvars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    if (!Set_IsMember(self->vars, Set_GetMember(hvars, it))) {
      ErrorMgr_internal_error(TesselEnv_errors(env_of(self)), "SexpFsm failed self-check.");
    }
  }
}
