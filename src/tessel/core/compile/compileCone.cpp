// Cones of influence over a flat hierarchy. The one-step dependencies of a
// variable are those of its assignments and constraints (for v, init(v) and
// next(v)); a cone closes a set of variables under them. One-step sets and
// full cones are memoised in the symbol table ("cc0h", "ccch"), as are the
// constants of formulas ("cccoh"), which are walked on an explicit stack.
#include "tessel/core/compile/compileCone.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/PostOrderWalk.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

#define COI_NOT_COMPUTED ((Set_t)(intptr_t)-12)

enum st_retval free_cone_entry(void*, void* value, void*) {
  Set_t set = static_cast<Set_t>(value);
  if (set != nullptr && set != COI_NOT_COMPUTED) Set_ReleaseSet(set);
  return ST_DELETE;
}

Set_t lookup(hash_ptr memo, node_ptr key, bool* found) {
  void* value = nullptr;
  *found = st_lookup(memo, key, &value) != 0;
  return static_cast<Set_t>(value);
}

// Replaces the entry, releasing the set it held.
void store(hash_ptr memo, node_ptr key, Set_t value) {
  void* old = nullptr;
  if (st_lookup(memo, key, &old)) free_cone_entry(nullptr, old, nullptr);
  st_insert(memo, key, value);
}

Set_t unite(Set_t acc, Set_t part) {
  acc = Set_Union(acc, part);
  Set_ReleaseSet(part);
  return acc;
}

// The row of the assignment key := value in the record's known rows (see
// FlatHierarchyKnownDependencies), or null when they do not know it.
const std::uint32_t kNoRow = ~std::uint32_t(0);
std::uint32_t known_assign_row(FlatHierarchy_ptr fh, node_ptr key, node_ptr value) {
  const FlatHierarchyKnownDependencies* known = fh->known_dependencies.get();
  if (known == nullptr) return kNoRow;
  auto hit = known->row_of_assign.find(key);
  if (hit == known->row_of_assign.end() || hit->second.first != value) return kNoRow;
  return hit->second.second;
}

// Calls visit on each variable of the row of key's assignment. The row of an
// assignment's equation holds the target's variable; it is left out unless
// the value reads it too.
template <class F>
void visit_assign_row(FlatHierarchy_ptr fh, node_ptr key, std::uint32_t row, F&& visit) {
  const FlatHierarchyKnownDependencies* known = fh->known_dependencies.get();
  node_ptr target = node_get_type(key) == NEXT || node_get_type(key) == SMALLINIT ? car(key) : key;
  const bool keep_target = known->value_reads_target.count(key) != 0;
  FlatHierarchyKnownDependencies::for_each_bit(known->row(row), known->row_size(row),
                                               [&](std::size_t b) {
                                                 node_ptr var = known->vars[b];
                                                 if (var != target || keep_target) visit(var);
                                               });
}

// Whether the record's known rows answer v's one-step dependencies (each
// assignment of v, init(v) and next(v) has its row, and so has each
// constraint filed under them); if so, calls visit on each of them (in the
// rows' order: the reader's, inputs then latches) without making a set:
// over a circuit the one-step sets of all latches hold millions of members.
template <class F> bool known_one_step(FlatHierarchy_ptr fh, node_ptr v, F&& visit) {
  if (fh->known_dependencies == nullptr) return false;
  NodeMgr_ptr nodes = fh->nodes;
  const node_ptr keys[] = {v, NodeMgr_find_node(nodes, SMALLINIT, v, Nil),
                           NodeMgr_find_node(nodes, NEXT, v, Nil)};
  std::uint32_t rows[3] = {kNoRow, kNoRow, kNoRow};
  bool known = true;
  for (int i = 0; i < 3 && known; ++i) {
    node_ptr assign = FlatHierarchy_lookup_assign(fh, keys[i]);
    if (assign != Nil) {
      rows[i] = known_assign_row(fh, keys[i], assign);
      known = rows[i] != kNoRow;
    }
    // A constraint added under a name lists that name's variable only.
    FlatHierarchy_for_each_constraint_of(fh, keys[i], [&](const FlatConstraint& c) {
      known = known && c.known != nullptr && c.name == Nil;
    });
  }
  if (!known) return false;
  for (int i = 0; i < 3; ++i) {
    if (rows[i] != kNoRow) visit_assign_row(fh, keys[i], rows[i], visit);
    FlatHierarchy_for_each_constraint_of(fh, keys[i],
                                         [&](const FlatConstraint& c) { c.for_each_var(visit); });
  }
  return true;
}

// Calls visit on each variable of a row of the known rows.
template <class F>
void visit_row(const FlatHierarchyKnownDependencies& known, const std::uint64_t* row, F&& visit) {
  for (std::size_t w = 0; w < known.words; ++w)
    for (std::uint64_t bits = row[w]; bits != 0; bits &= bits - 1)
      visit(known.vars[64 * w + std::size_t(__builtin_ctzll(bits))]);
}

// The dependencies (all variables and functions) of v's, init(v)'s and
// next(v)'s assignments and constraints; has_constraints tells whether any
// of the three has constraints. Assignments the record's known rows answer
// are not walked.
Set_t one_step_dependencies(SymbTable_ptr st, FlatHierarchy_ptr fh, node_ptr v,
                            bool* has_constraints) {
  NodeMgr_ptr nodes = TesselEnv_nodes(SymbTable_get_environment(st));
  Set_t result = Set_MakeEmpty();
  bool constrained = false;
  for (node_ptr key :
       {v, NodeMgr_find_node(nodes, SMALLINIT, v, Nil), NodeMgr_find_node(nodes, NEXT, v, Nil)}) {
    node_ptr assign = FlatHierarchy_lookup_assign(fh, key);
    node_ptr constraints = FlatHierarchy_lookup_constraints(fh, key);
    constrained = constrained || constraints != Nil;
    const std::uint32_t row = assign != Nil ? known_assign_row(fh, key, assign) : kNoRow;
    if (row != kNoRow)
      visit_assign_row(fh, key, row, [&](node_ptr w) { result = Set_AddMember(result, w); });
    else
      result =
          unite(result, Formula_GetDependenciesByType(st, assign, Nil, VFT_ALL_VARS_FUNS, false));
    result = unite(result,
                   Formula_GetDependenciesByType(st, constraints, Nil, VFT_ALL_VARS_FUNS, false));
  }
  if (has_constraints != nullptr) *has_constraints = constrained;
  return result;
}

void initialise_coi(SymbTable_ptr st, FlatHierarchy_ptr fh) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  Logger_ptr logger = TesselEnv_logger(env);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  const bool v1 = opt_verbose_level_gt(opts, 1);
  const bool v2 = opt_verbose_level_gt(opts, 2);
  if (v1) Logger_log(logger, "Initializing Cone Of Influence...\n");
  if (v2) Logger_log(logger, "*** INIT COI ***\n");
  hash_ptr cc0h = compile_cone_get_handled_hash(st, "cc0h");
  hash_ptr ccch = compile_cone_get_handled_hash(st, "ccch");
  SymbTableIter iter;
  for (SymbTable_gen_iter(st, &iter, STT_VAR); !SymbTable_iter_is_end(st, &iter);
       SymbTable_iter_next(st, &iter)) {
    node_ptr v = SymbTable_iter_get_symbol(st, &iter);
    store(cc0h, v, COI_NOT_COMPUTED);
    store(ccch, v, COI_NOT_COMPUTED);
    // Steps the known rows answer stay there, read when a cone is searched.
    if (known_one_step(fh, v, [](node_ptr) {})) {
      if (v2) {
        Set_t step = Set_MakeEmpty();
        known_one_step(fh, v, [&](node_ptr w) { step = Set_AddMember(step, w); });
        Logger_nlog(logger, printer, "Variable  %N\n", v);
        Logger_log(logger, "  Initial coi: ");
        Set_PrintSet(printer, Logger_get_stream(logger), step, nullptr, nullptr);
        Logger_log(logger, "\n");
        Set_ReleaseSet(step);
      }
      continue;
    }
    bool constrained = false;
    Set_t step = Set_Freeze(one_step_dependencies(st, fh, v, &constrained));
    store(cc0h, v, step);
    if (v2) {
      Logger_nlog(logger, printer, "Variable  %N\n", v);
      if (constrained) Logger_log(logger, "  Has non-assign constraints\n");
      Logger_log(logger, "  Initial coi: ");
      Set_PrintSet(printer, Logger_get_stream(logger), step, nullptr, nullptr);
      Logger_log(logger, "\n");
    }
  }
  if (Compile_phases(env) != nullptr) cmp_struct_set_coi(Compile_phases(env));
  if (v1) Logger_log(logger, "COI initialized.\n");
}

[[noreturn]] void undefined_connective(SymbTable_ptr st, int type) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  StreamMgr_print_error(TesselEnv_streams(env),
                        "\nformulaGetConstantsRecur: Reached undefined connective (%d)\n", type);
  ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}

// The constants of a formula: a post-order walk on an explicit stack, so
// that long operator spines and define chains cost no call depth. Each
// operator joins the constants of its operands (from the node-type table,
// in their order); names give the constant they are or the constants of
// their actual or body. Results of formulas are memoised in the symbol
// table ("cccoh") under CONTEXT(context, formula).
//
// A walk context packs the index of the node context with what the walked
// node stands for: the node itself, the rest of a cons list of operands, or
// the operands of its node from the second on.
class ConstantsWalk {
public:
  ConstantsWalk(SymbTable_ptr st, hash_ptr memo)
      : st_(st), env_(SymbTable_get_environment(st)), nodes_(TesselEnv_nodes(env_)), memo_(memo) {}
  ConstantsWalk(const ConstantsWalk&) = delete;
  ConstantsWalk& operator=(const ConstantsWalk&) = delete;
  ~ConstantsWalk() {
    for (Set_t s : owned_)
      Set_ReleaseSet(s);
  }

  // A walk context for the node itself in a node context.
  int context_of(node_ptr context) {
    auto it = ids_.find(context);
    if (it != ids_.end()) return it->second * kParts;
    ids_.emplace(context, static_cast<int>(contexts_.size()));
    contexts_.push_back(context);
    return static_cast<int>(contexts_.size() - 1) * kParts;
  }

  bool leaf(node_ptr e, int ctx, Set_t& out) {
    out = nullptr;
    if (e == Nil) return true;
    if (ctx % kParts != kNode) return false;
    node_ptr context = contexts_[ctx / kParts];
    bool found = false;
    Set_t stored = lookup(memo_, key(e, context), &found);
    if (found && stored != nullptr) {
      out = own(Set_Copy(stored));
      return true;
    }
    const int type = node_get_type(e);
    switch (type) {
    case FAILURE:
    case TWODOTS:
    case BIT:
    case UNSIGNED_WORD:
    case SIGNED_WORD:
      return true;
    case SELF:
      undefined_connective(st_, type);
    case CONTEXT:
      next_ = {cdr(e), context_of(car(e))};
      return false;
    case ATOM:
    case DOT:
    case ARRAY:
      return name_leaf(e, context, out);
    default:
      break;
    }
    // The other leaves of the node-type table are the constants.
    if (NodeType_operand_shape(type) == NodeShape::Leaf) {
      out = own(Set_MakeSingleton(e));
      return true;
    }
    if (type > TESSEL_PSL_SYMBOL_FIRST && type < TESSEL_PSL_SYMBOL_LAST) {
      if (!psl_node_get_operands(PslNode_convert_from_node_ptr(e), ops_))
        undefined_connective(st_, type);
      return false;
    }
    if (!NodeShape_has_operands(NodeType_operand_shape(type))) undefined_connective(st_, type);
    return false;
  }

  void children(node_ptr e, int ctx, node_ptr kids[2], int kctx[2]) {
    const int base = ctx - ctx % kParts;
    switch (ctx % kParts) {
    case kList:
      kids[0] = car(e);
      kctx[0] = base + kNode;
      kids[1] = cdr(e);
      kctx[1] = base + kList;
      return;
    case kRest:
      operands_of(e);
      kids[0] = ops_[1];
      kids[1] = ops_[2];
      kctx[0] = kctx[1] = base + kNode;
      return;
    default:
      break;
    }
    const int type = node_get_type(e);
    if (type == CONTEXT || type == ATOM || type == DOT || type == ARRAY) {
      kids[0] = next_.first;
      kctx[0] = next_.second;
      return;
    }
    const NodeShape shape = NodeType_operand_shape(type);
    if (shape == NodeShape::List || shape == NodeShape::Arguments) {
      kids[0] = shape == NodeShape::List ? car(e) : cdr(e);
      kctx[0] = base + kList;
      return;
    }
    operands_of(e);
    if (ops_.size() > 0) kids[0] = ops_[0];
    if (ops_.size() == 2) kids[1] = ops_[1];
    if (ops_.size() == 3) {
      kids[1] = e;
      kctx[1] = base + kRest;
    }
  }

  Set_t combine(node_ptr e, int ctx, Set_t left, Set_t right) {
    Set_t result = own(Set_Union(Set_Copy(left), right));
    if (ctx % kParts == kNode && result != nullptr)
      store(memo_, key(e, contexts_[ctx / kParts]), Set_Copy(result));
    return result;
  }

private:
  static constexpr int kParts = 3;
  static constexpr int kNode = 0; // the node itself
  static constexpr int kList = 1; // a cons list of operands
  static constexpr int kRest = 2; // the second and third operands of the node

  node_ptr key(node_ptr e, node_ptr context) {
    return NodeMgr_find_node(nodes_, CONTEXT, context, e);
  }

  // A set of this walk, frozen and released with the walk.
  Set_t own(Set_t s) {
    if (s == nullptr) return nullptr;
    s = Set_Freeze(s);
    owned_.push_back(s);
    return s;
  }

  void operands_of(node_ptr e) {
    const int type = node_get_type(e);
    if (type > TESSEL_PSL_SYMBOL_FIRST && type < TESSEL_PSL_SYMBOL_LAST)
      psl_node_get_operands(PslNode_convert_from_node_ptr(e), ops_);
    else
      Node_get_operands(e, ops_);
  }

  // A name: the constant it is, or a walk into its actual or body.
  bool name_leaf(node_ptr e, node_ptr context, Set_t& out) {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st_, e, context);
    if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, env_);
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    if (ResolveSymbol_is_constant(rs)) {
      out = own(Set_MakeSingleton(name));
      return true;
    }
    if (ResolveSymbol_is_parameter(rs)) {
      next_ = {SymbTable_get_flatten_actual_parameter(st_, name), context_of(context)};
      return false;
    }
    if (ResolveSymbol_is_define(rs)) {
      next_ = {SymbTable_get_define_body(st_, name),
               context_of(SymbTable_get_define_context(st_, name))};
      return false;
    }
    return true;
  }

  SymbTable_ptr st_;
  TesselEnv_ptr env_;
  NodeMgr_ptr nodes_;
  hash_ptr memo_;
  std::vector<node_ptr> contexts_;
  std::unordered_map<node_ptr, int> ids_;
  std::vector<Set_t> owned_;
  std::vector<node_ptr> ops_;
  std::pair<node_ptr, int> next_{Nil, 0}; // the child of the last name or context
};

} // namespace

hash_ptr compile_cone_get_handled_hash(SymbTable_ptr st, const char* name) {
  if (std::strcmp(name, "cc0h") == 0 || std::strcmp(name, "ccch") == 0)
    return SymbTable_get_handled_hash_ptr(st, name, nullptr, nullptr, free_cone_entry, nullptr,
                                          nullptr, nullptr);
  if (std::strcmp(name, "cccoh") == 0)
    return SymbTable_get_handled_hash_ptr(st, name, nullptr, nullptr, free_cone_entry, nullptr,
                                          SymbTable_clear_handled_remove_action_hash, nullptr);
  error_unreachable_code();
}

Set_t ComputeCOIFixpoint(SymbTable_ptr st, FlatHierarchy_ptr fh, node_ptr formula, int steps,
                         bool* reached) {
  Set_t deps = Formula_GetDependenciesByType(st, formula, Nil, VFT_ALL_VARS_FUNS, false);
  if (steps == -1) {
    Set_t cone = ComputeCOI(st, fh, deps);
    Set_ReleaseSet(deps);
    if (reached != nullptr) *reached = true;
    return cone;
  }
  Set_t frontier = Set_Copy(deps);
  for (int i = 0; i < steps && !Set_IsEmpty(frontier); ++i) {
    Set_t next = Set_MakeEmpty();
    for (Set_Iterator_t it = Set_GetFirstIter(frontier); !Set_IsEndIter(it);
         it = Set_GetNextIter(it))
      next = unite(next, one_step_dependencies(st, fh, Set_GetMember(frontier, it), nullptr));
    Set_ReleaseSet(frontier);
    frontier = Set_Difference(Set_Copy(next), deps);
    deps = Set_Union(deps, next);
    Set_ReleaseSet(next);
  }
  if (reached != nullptr) *reached = Set_IsEmpty(frontier);
  Set_ReleaseSet(frontier);
  return deps;
}

// The union of the cones of the variables, in the order of uniting each
// variable's cone (its breadth-first order) in turn. A variable already met
// in an earlier cone adds nothing, nor does the search below it: the
// variables met so far are closed under the one-step dependencies, so a
// search skipping them meets the new variables in the same order. Each
// variable is searched once over the whole set (no cone kept per variable:
// over a circuit of 10^4 latches those are quadratic).
bool ComputeCOI_known_dependencies(SymbTable_ptr st, FlatHierarchy_ptr fh, node_ptr formula,
                                   Set_t* deps) {
  const FlatHierarchyKnownDependencies* known = fh->known_dependencies.get();
  if (known == nullptr || known->row_of_define.empty() || formula == Nil) return false;
  // The row bits the defines met read, and the variables named directly.
  std::vector<std::uint64_t> row(known->words, 0);
  std::vector<node_ptr> named;
  std::unordered_set<node_ptr> met;
  std::vector<node_ptr> todo{formula};
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (e == Nil || !met.insert(e).second) continue;
    const int type = node_get_type(e);
    if (NodeType_is_binary_connective(type) || type == EQUAL || type == NOTEQUAL) {
      todo.push_back(cdr(e));
      todo.push_back(car(e));
      continue;
    }
    switch (type) {
    case TRUEEXP:
    case FALSEEXP:
      continue;
    case NOT:
      todo.push_back(car(e));
      continue;
    case CONTEXT:
      if (car(e) != Nil) return false;
      todo.push_back(cdr(e));
      continue;
    case DOT:
      break;
    default:
      return false;
    }
    if (SymbTable_is_symbol_var(st, e)) {
      named.push_back(e);
      continue;
    }
    auto hit = known->row_of_define.find(e);
    if (hit == known->row_of_define.end() || !SymbTable_is_symbol_define(st, e) ||
        SymbTable_get_define_body(st, e) != hit->second.first ||
        SymbTable_get_define_context(st, e) != Nil)
      return false;
    known->or_into(hit->second.second, row.data());
  }
  Set_t set = Set_MakeEmpty();
  visit_row(*known, row.data(), [&](node_ptr v) { set = Set_AddMember(set, v); });
  for (node_ptr v : named)
    set = Set_AddMember(set, v);
  *deps = set;
  return true;
}

Set_t ComputeCOI(SymbTable_ptr st, FlatHierarchy_ptr fh, Set_t vars) {
  Set_t result = Set_Copy(vars);
  cmp_struct_ptr phases = Compile_phases(SymbTable_get_environment(st));
  if (phases == nullptr || !cmp_struct_get_coi(phases)) initialise_coi(st, fh);
  hash_ptr cc0h = compile_cone_get_handled_hash(st, "cc0h");
  hash_ptr ccch = compile_cone_get_handled_hash(st, "ccch");
  std::unordered_set<node_ptr> closed;
  std::vector<node_ptr> frontier, next, met;
  // Calls visit on each one-step dependency of v (from the known rows, or
  // from its one-step set, made on first use); false when v has none on
  // record (not a variable).
  auto visit_step = [&](node_ptr v, auto&& visit) {
    bool found = false;
    Set_t step = lookup(cc0h, v, &found);
    if (!found) return false;
    if (step == COI_NOT_COMPUTED) {
      if (known_one_step(fh, v, visit)) return true;
      step = Set_Freeze(one_step_dependencies(st, fh, v, nullptr));
      store(cc0h, v, step);
    }
    for (Set_Iterator_t s = Set_GetFirstIter(step); !Set_IsEndIter(s); s = Set_GetNextIter(s))
      visit(Set_GetMember(step, s));
    return true;
  };
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(vars, it);
    bool found = false;
    Set_t cone = lookup(ccch, v, &found);
    if (!found || closed.count(v) != 0) continue;
    if (cone != COI_NOT_COMPUTED) {
      for (Set_Iterator_t c = Set_GetFirstIter(cone); !Set_IsEndIter(c); c = Set_GetNextIter(c))
        closed.insert(Set_GetMember(cone, c));
      result = Set_Union(result, cone);
      continue;
    }
    met.assign(1, v);
    closed.insert(v);
    frontier.assign(1, v);
    while (!frontier.empty()) {
      next.clear();
      for (node_ptr f : frontier)
        visit_step(f, [&](node_ptr w) {
          if (closed.insert(w).second) next.push_back(w);
        });
      met.insert(met.end(), next.begin(), next.end());
      frontier.swap(next);
    }
    for (node_ptr w : met)
      if (!Set_IsMember(result, w)) result = Set_AddMember(result, w);
  }
  return result;
}

Set_t Formula_GetConstants(SymbTable_ptr st, node_ptr formula, node_ptr context) {
  if (formula == Nil) return Set_MakeEmpty();
  ConstantsWalk walk(st, compile_cone_get_handled_hash(st, "cccoh"));
  const int ctx = walk.context_of(context);
  return Set_Copy(PostOrderWalk<Set_t, ConstantsWalk>(walk).run(formula, ctx));
}
