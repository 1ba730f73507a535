// The flat hierarchy record: its life cycle, accessors, the lazily computed
// constraints of each variable (from the INIT, INVAR, TRANS and URGENT
// sections), the merge of two records and the ordering of assigned
// variables by their dependencies. Long AND/OR spines and dependency chains
// are walked with explicit stacks. Where an order shows (ordered variables,
// merged assignments) it follows the variable set and the lists, never the
// tables' hashing.
#include "tessel/core/compile/FlatHierarchy.h"

#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/PtrMap.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/compile/ExprMgr.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// The record stores no environment of its own: it is reached through the symbol table, so self->st
// must be valid for almost every operation here.
TesselEnv_ptr env_of(const FlatHierarchy* self) {
  return SymbTable_get_environment(self->st);
}

// The environment's expression manager, or one made for the call when the
// formula package has not stored one.
class Exprs {
public:
  // Remembers whether the manager was made here, because only then may the destructor destroy it;
  // the environment's own manager must outlive this object.
  explicit Exprs(const FlatHierarchy* self) {
    TesselEnv_ptr env = env_of(self);
    em_ = TesselEnv_exprs(env);
    if (em_ == nullptr) {
      em_ = ExprMgr_create(env);
      owned_ = true;
    }
  }
  // A copy would hold the same manager with the same owned flag and destroy it a second time.
  Exprs(const Exprs&) = delete;
  Exprs& operator=(const Exprs&) = delete;
  ~Exprs() {
    if (owned_) ExprMgr_destroy(em_);
  }
  ExprMgr_ptr get() const { return em_; }

private:
  ExprMgr_ptr em_ = nullptr;
  bool owned_ = false;
};

bool verbose_gt(const FlatHierarchy* self, int level) {
  return opt_verbose_level_gt(OptsHandler_get_instance(env_of(self)), level);
}

node_ptr kind_key(int kind) {
  return NODE_FROM_INT(kind);
}

// Callback for clearing the assignment table. It gives each cell back to the node manager passed
// as arg, and ST_DELETE has the table drop the entry too. It is fit only for tables whose values
// are private cells, such as those made by cell_of.
enum st_retval free_cell(void*, void* value, void* arg) {
  if (value != nullptr) NodeMgr_free_node(static_cast<NodeMgr_ptr>(arg), NODE_PTR(value));
  return ST_DELETE;
}

// The section setters keep the built flag only for the same node.
void set_section(FlatHierarchy_ptr self, node_ptr& field, node_ptr n) {
  // Both flags are compared with the old node, so the field must be assigned last. Setting the
  // node a section already has keeps the calculated constraints.
  self->vars_constraints_built = self->vars_constraints_built && field == n;
  self->propositional = self->propositional && field == n;
  field = n;
}

void add_to_section(FlatHierarchy_ptr self, node_ptr& field, node_ptr expr) {
  Exprs em(self);
  // If the conjunction gives back the same node, the section has not changed, and neither the
  // constraints nor the propositional flag need to be dropped.
  node_ptr res = ExprMgr_and_nil(em.get(), field, expr);
  if (res != field) {
    self->vars_constraints_built = false;
    self->propositional = false;
  }
  field = res;
}

} // namespace

// Each variable's entries of the assignment table: the cells and keys of
// var, init(var) and next(var), by variable. `entries` is the table's entry
// count they account for: a table grown or emptied otherwise no longer
// matches it.
struct FlatVarAssigns {
  struct Entries {
    // Slot 0 is for the variable itself, slot 1 for init(var) and slot 2 for next(var), in both
    // arrays. Nil marks a slot without an entry.
    node_ptr cells[3] = {Nil, Nil, Nil};
    node_ptr keys[3] = {Nil, Nil, Nil};
  };
  PtrMap<std::uint32_t> index; // variable -> position in by_var
  std::vector<Entries> by_var;
  int entries = 0;
};

namespace {

// Notes the new entry (name, cell) under its variable: the initial and next
// value of a variable under the variable when they are the shared nodes the
// lookups make, any other name under itself.
void note_var_assign(FlatHierarchy_ptr self, node_ptr name, node_ptr cell) {
  FlatVarAssigns* va = self->var_assigns.get();
  // A record whose index was dropped goes on without one; the lookups through the table still
  // work.
  if (va == nullptr) return;
  // Called right after the insertion, so the table must hold exactly one entry more than the index
  // knows. With 5 noted entries the count has to be 6; any other count means the table was changed
  // by another way, and the index is dropped rather than left incomplete.
  if (va->entries + 1 != st_count(self->var_expr_associations)) {
    self->var_assigns.reset();
    return;
  }
  va->entries += 1;
  node_ptr var = name;
  int at = 0;
  const int type = name != Nil ? node_get_type(name) : 0;
  // An init or next node that is not the shared one is a different key from the one the lookups
  // build. Filing it under the variable would give an answer the table itself would not, so it
  // gets an entry of its own in slot 0.
  if ((type == SMALLINIT || type == NEXT) && cdr(name) == Nil &&
      NodeMgr_is_shared(self->nodes, name)) {
    var = car(name);
    at = type == SMALLINIT ? 1 : 2;
  }
  // The position a new variable would get is its index at the end of by_var. The map stores
  // positions and not pointers, because by_var may move its elements when it grows.
  const auto next = static_cast<std::uint32_t>(va->by_var.size());
  std::uint32_t pos = next;
  if (std::uint32_t* found = va->index.find(var)) {
    pos = *found;
  } else {
    va->index.insert_or_assign(var, next);
    va->by_var.emplace_back();
  }
  va->by_var[pos].cells[at] = cell;
  va->by_var[pos].keys[at] = name;
}

// The table cell of the name, created (two nulls) when missing.
node_ptr cell_of(FlatHierarchy_ptr self, node_ptr name) {
  // Each cell is a private pair whose first half holds the assignment. It is made with
  // NodeMgr_cons and not looked up as a shared node, because FlatHierarchy_insert_assign and the
  // merge change it in place.
  node_ptr cell = find_assoc(self->var_expr_associations, name);
  if (cell == Nil) {
    cell = NodeMgr_cons(self->nodes, Nil, Nil);
    insert_assoc(self->var_expr_associations, name, cell);
    // Must follow the insertion, since the index checks itself against the new entry count.
    note_var_assign(self, name, cell);
  }
  return cell;
}

// Names a section for the log; a kind outside these four is a programming error.
const char* constr_type_to_string(int kind) {
  switch (kind) {
  case TRANS:
    return "TRANS";
  case INIT:
    return "INIT";
  case INVAR:
    return "INVAR";
  case URGENT:
    return "URGENT";
  default:
    error_unreachable_code();
  }
}

// The table of the record, made or copied first when it is missing or
// shared with a copy of the record.
FlatConstraintTable& writable_table(FlatHierarchy_ptr self) {
  // Gives the table for writing under a copy-on-write scheme: FlatHierarchy_copy shares the table,
  // and the first record that changes it gets its own. Every change to the items has to go through
  // here.
  if (self->constraints == nullptr) {
    self->constraints = std::make_shared<FlatConstraintTable>();
  } else if (self->constraints.use_count() > 1) {
    auto copy = std::make_shared<FlatConstraintTable>();
    copy->items = self->constraints->items;
    copy->known = self->constraints->known;
    copy->has_urgent = self->constraints->has_urgent;
    // The copied items still point at variable runs stored in the old table, so the new one keeps
    // the old one alive. The runs themselves are not copied.
    copy->held.push_back(self->constraints);
    self->constraints = std::move(copy);
  }
  // The name index stores positions in the items and would miss whatever the caller is about to
  // add, so it is emptied here and rebuilt at the next lookup.
  self->constraints->by_name.clear();
  self->constraints->by_name_built = false;
  return *self->constraints;
}

// The variable a name (v, init(v), next(v)) speaks of.
node_ptr name_var(node_ptr name) {
  // For next(x) and init(x) the result is x; any other name stands for itself.
  const int type = node_get_type(name);
  return type == NEXT || type == SMALLINIT ? car(name) : name;
}

// One constraint (not a spine node) of a section of the given kind.
void calc_var_const_leaf(FlatHierarchy_ptr self, FlatConstraintTable& table, node_ptr e, int kind,
                         std::vector<node_ptr>& walked) {
  // Finds the variables the constraint reads, from a known row if there is one and by walking the
  // expression otherwise. A constraint that reads variables is filed in the table, and one that
  // reads none goes to the constant constraints.
  ParserLineScope line(node_get_lineno(e));
  TesselEnv_ptr env = env_of(self);
  FlatConstraint c;
  c.expr = e;
  c.kind = kind;
  bool constant = true;
  if (const FlatHierarchyKnownDependencies* known = self->known_dependencies.get()) {
    // The largest unsigned value stands for no row found.
    std::uint32_t at = ~0u;
    auto hit = known->row_of.find(e);
    if (hit != known->row_of.end()) {
      at = hit->second;
    } else if (node_get_type(e) == EQDEF) {
      auto assign = known->row_of_assign.find(car(e));
      if (assign != known->row_of_assign.end() && assign->second.first == cdr(e))
        at = assign->second.second;
    }
    if (at != ~0u) {
      // The item points straight into the known rows instead of copying them, which is why the
      // table must hold on to the known object for as long as it has items.
      c.data = known->row(at);
      c.count = known->row_size(at);
      c.known = known;
      constant = c.count == 0;
    }
  }
  // No row was found, so the dependencies are collected from the expression. They are copied to
  // the table's own storage, because the set is released at once.
  if (c.known == nullptr) {
    Set_t deps = Formula_GetDependencies(self->st, e, Nil);
    walked.clear();
    for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      walked.push_back(Set_GetMember(deps, it));
    Set_ReleaseSet(deps);
    constant = walked.empty();
    if (!constant) {
      c.data = table.walked.store(walked.data(), walked.size());
      c.count = static_cast<std::uint32_t>(walked.size());
    }
  }
  // An expression without variables cannot be filed under a name. TRUEEXP is dropped altogether,
  // as it constrains nothing; other constants, a false one among them, must be kept.
  if (constant) {
    if (verbose_gt(self, 1)) {
      Logger_ptr logger = TesselEnv_logger(env_of(self));
      ErrorMgr_ptr errors = TesselEnv_errors(env);
      MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
      Logger_log(logger, "Constant expression found in a %s statement in",
                 constr_type_to_string(kind));
      ErrorMgr_start_parsing_err(errors);
      Logger_nlog(logger, wff, " The expression is \"%N\"", e);
      Logger_log(logger, node_get_type(e) == TRUEEXP ? " (Skipped)\n" : "\n");
    }
    if (node_get_type(e) != TRUEEXP) FlatHierarchy_add_constant_constraints(self, e, kind);
    return;
  }
  table.items.push_back(c);
  table.has_urgent = table.has_urgent || kind == URGENT;
}

// The names an item constrains: its own name, or init(v), v or next(v) for
// each variable v it reads, by its kind.
template <class F> void for_each_name(NodeMgr_ptr nodes, const FlatConstraint& c, F&& f) {
  // A constraint added under an explicit name speaks of that name only, even if its expression
  // reads other variables.
  if (c.name != Nil) {
    f(c.name);
    return;
  }
  // The kind decides the form of the name: an INIT constraint reading x and y is filed under
  // init(x) and init(y), a TRANS one under next(x) and next(y), and an INVAR or URGENT one under x
  // and y. The names are shared nodes, so looking them up by pointer works.
  c.for_each_var([&](node_ptr v) {
    switch (c.kind) {
    case INIT:
      f(NodeMgr_find_node(nodes, SMALLINIT, v, Nil));
      break;
    case TRANS:
      f(NodeMgr_find_node(nodes, NEXT, v, Nil));
      break;
    default:
      f(v);
      break;
    }
  });
}

void build_by_name(NodeMgr_ptr nodes, FlatConstraintTable& table) {
  // The index is built on first use and covers the whole table in item order, so the positions
  // under a name ascend and keep the filing order.
  if (table.by_name_built) return;
  for (std::uint32_t i = 0; i < table.items.size(); ++i)
    for_each_name(nodes, table.items[i], [&](node_ptr name) { table.by_name[name].push_back(i); });
  table.by_name_built = true;
}

// Calls f on each constraint of a section: its AND spine (OR for URGENT) is
// walked left to right with an explicit stack.
template <class F> void for_each_conjunct(node_ptr expr, int kind, F&& f) {
  // The URGENT section is a disjunction, so its top level is split at OR; an AND inside it belongs
  // to one constraint.
  const int spine = kind == URGENT ? OR : AND;
  std::vector<node_ptr> todo{expr};
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    // An empty section, or an empty side of a spine node, contributes nothing.
    if (e == Nil) continue;
    if (node_get_type(e) == spine) {
      // The right side is pushed first so that the left one is popped first: for (a AND b) AND c
      // the calls come as a, b, c.
      todo.push_back(cdr(e));
      todo.push_back(car(e));
      continue;
    }
    f(e);
  }
}

void ensure_constraints(FlatHierarchy_ptr self) {
  // Constraints are calculated on first demand. The lookups call this first, while changing a
  // section only clears the flag, so several changes in a row cost a single calculation.
  if (self->vars_constraints_built) return;
  if (verbose_gt(self, 1))
    Logger_log(TesselEnv_logger(env_of(self)),
               "Triggering postponed calculation of vars constraints\n");
  FlatHierarchy_calculate_vars_constraints(self);
}

// The keys of the variable table in a stable order: for each variable of the
// set, v, init(v) and next(v) when present; then any other key.
std::vector<node_ptr> ordered_keys(const FlatHierarchy* self) {
  std::vector<node_ptr> keys;
  // Each key is returned once, although it may turn up in the variable set, in the table and among
  // the constraints.
  std::unordered_set<node_ptr> seen;
  FlatConstraintTable* table = self->constraints.get();
  if (table != nullptr) build_by_name(self->nodes, *table);
  // A name counts as present if it has an assignment cell or at least one constraint; a variable
  // with neither yields no key.
  auto present = [&](node_ptr k) {
    return find_assoc(self->var_expr_associations, k) != Nil ||
           (table != nullptr && table->by_name.count(k) != 0);
  };
  for (Set_Iterator_t it = Set_GetFirstIter(self->var_set); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(self->var_set, it);
    for (node_ptr k : {v, NodeMgr_find_node(self->nodes, SMALLINIT, v, Nil),
                       NodeMgr_find_node(self->nodes, NEXT, v, Nil)}) {
      if (present(k) && seen.insert(k).second) keys.push_back(k);
    }
  }
  st_generator* gen;
  void* key;
  void* value;
  std::vector<node_ptr> rest;
  st_foreach_item(self->var_expr_associations, gen, &key, &value) {
    if (seen.insert(NODE_PTR(key)).second) rest.push_back(NODE_PTR(key));
  }
  // Names that only constraints speak of, in filing order.
  if (table != nullptr) {
    for (const FlatConstraint& c : table->items)
      for_each_name(self->nodes, c, [&](node_ptr k) {
        if (seen.insert(k).second) rest.push_back(k);
      });
  }
  keys.insert(keys.end(), rest.begin(), rest.end());
  return keys;
}

// The constraints of a name as one expression: AND over them in filing
// order, OR for the URGENT ones.
node_ptr constraints_of(const FlatHierarchy* self, node_ptr name) {
  // Folds from the left: constraints a, b and c give (a AND b) AND c. Nil means that nothing
  // constrains the name. The caller must have made sure the constraints are calculated, which is
  // not done here.
  FlatConstraintTable* table = self->constraints.get();
  if (table == nullptr) return Nil;
  build_by_name(self->nodes, *table);
  auto hit = table->by_name.find(name);
  if (hit == table->by_name.end()) return Nil;
  node_ptr result = Nil;
  for (std::uint32_t i : hit->second) {
    const FlatConstraint& c = table->items[i];
    result = result == Nil
                 ? c.expr
                 : NodeMgr_find_node(self->nodes, c.kind == URGENT ? OR : AND, result, c.expr);
  }
  return result;
}

} // namespace

// ---- Life cycle ----------------------------------------------------------------

FlatHierarchy_ptr FlatHierarchy_create(SymbTable_ptr st) {
  // The record owns its set and its three tables and frees them in FlatHierarchy_destroy. The node
  // manager is taken from the environment once and only borrowed.
  auto* self = new FlatHierarchy;
  self->st = st;
  self->nodes = TesselEnv_nodes(SymbTable_get_environment(st));
  self->var_set = Set_MakeEmpty();
  // One entry a bucket: the lookups of every variable's assignments walk
  // no chain of cache misses in a large model.
  self->var_expr_associations = new_sparse_assoc();
  self->var_assigns = std::make_shared<FlatVarAssigns>();
  self->constants_associations = new_assoc();
  self->property_names = new_assoc();
  return self;
}

FlatHierarchy_ptr FlatHierarchy_create_from_members(SymbTable_ptr st, node_ptr init, node_ptr invar,
                                                    node_ptr trans, node_ptr input,
                                                    node_ptr justice, node_ptr compassion) {
  return FlatHierarchy_create_from_members_timed(st, init, invar, trans, Nil, input, justice,
                                                 compassion);
}

FlatHierarchy_ptr FlatHierarchy_create_from_members_timed(SymbTable_ptr st, node_ptr init,
                                                          node_ptr invar, node_ptr trans,
                                                          node_ptr urgent, node_ptr input,
                                                          node_ptr justice, node_ptr compassion) {
  // The sections are stored as given and nothing is calculated yet. The constraints follow at the
  // first lookup, and the assignments have to be added separately.
  FlatHierarchy_ptr self = FlatHierarchy_create(st);
  self->init_expr = init;
  self->invar_expr = invar;
  self->trans_expr = trans;
  self->urgent_expr = urgent;
  self->input_expr = input;
  self->justice_expr = justice;
  self->compassion_expr = compassion;
  return self;
}

void FlatHierarchy_destroy(FlatHierarchy_ptr self) {
  Set_ReleaseSet(self->var_set);
  // The cells must be freed before their table, as they are reachable only through it. The
  // constraint table and the known rows are reference counted and go with the record, unless
  // another one still uses them.
  clear_assoc_and_free_entries_arg(self->var_expr_associations, free_cell, self->nodes);
  free_assoc(self->var_expr_associations);
  free_assoc(self->constants_associations);
  free_assoc(self->property_names);
  delete self;
}

FlatHierarchy_ptr FlatHierarchy_copy(const FlatHierarchy* self) {
  // The member-wise copy shares everything at first; what can change in place is then replaced by
  // a copy of its own. The constraint table stays shared until writable_table separates it.
  auto* res = new FlatHierarchy(*self);
  res->var_set = Set_Copy(self->var_set);
  res->var_expr_associations = new_sparse_assoc();
  res->var_assigns.reset(); // the copy's cells are its own
  st_generator* gen;
  void* key;
  void* value;
  // Each cell is duplicated, not only the table: with shared cells, an assignment inserted in one
  // record would show up in the other.
  st_foreach_item(self->var_expr_associations, gen, &key, &value) {
    node_ptr cell = NODE_PTR(value);
    insert_assoc(res->var_expr_associations, NODE_PTR(key),
                 cell != Nil ? NodeMgr_cons(self->nodes, car(cell), cdr(cell)) : Nil);
  }
  res->constants_associations = copy_assoc(self->constants_associations);
  res->property_names = copy_assoc(self->property_names);
  return res;
}

namespace {

// Whether the constraint reads a member of vars (stops at the first).
bool reads_one_of(const FlatConstraint& c, Set_t vars) {
  // Without known rows the constraint carries a plain array of variables, which is searched
  // directly.
  if (c.known == nullptr) {
    for (std::uint32_t k = 0; k < c.count; ++k)
      if (Set_IsMember(vars, c.vars()[k])) return true;
    return false;
  }
  // A row is a sparse bit set: each element names a 64-bit word and the bits set in it. Bit 5 of
  // word 2 stands for variable 64 * 2 + 5 = 133. Clearing the lowest set bit each time visits only
  // the bits that are set.
  for (std::uint32_t k = 0; k < c.count; ++k)
    for (std::uint64_t bits = c.row()[k].bits; bits != 0; bits &= bits - 1)
      if (Set_IsMember(vars, c.known->vars[64 * std::size_t(c.row()[k].word) +
                                           std::size_t(__builtin_ctzll(bits))]))
        return true;
  return false;
}

// The source's filed constraints that constrain a name of one of its
// variables (one added under a name, that name's variable; another, any
// variable it reads), appended to the record's table as they are filed.
// The record's table holds the source's, whose variables and rows they
// point at.
void take_constraints(FlatHierarchy_ptr self, FlatHierarchy_ptr src) {
  // This reference is taken before writable_table, so a table used by both records counts as
  // shared and the record gets a copy. Otherwise the loop below could append to the very vector it
  // walks.
  std::shared_ptr<const FlatConstraintTable> theirs = src->constraints;
  FlatConstraintTable& table = writable_table(self);
  table.held.push_back(theirs);
  // The known objects are collected as well, each once, because the items taken over point into
  // their rows.
  for (const auto& known : theirs->known)
    if (std::find(table.known.begin(), table.known.end(), known) == table.known.end())
      table.known.push_back(known);
  Set_t vars = src->var_set;
  for (const FlatConstraint& c : theirs->items) {
    // The name test needs only one lookup, while the other may have to go through all the
    // variables the constraint reads.
    if (c.name != Nil ? Set_IsMember(vars, name_var(c.name)) : reads_one_of(c, vars))
      table.items.push_back(c);
  }
}

} // namespace

// Adds the content of src to self. The source is not left entirely untouched, as its pending
// constraints are calculated on the way. The shared name nodes are made with the record's node
// manager and looked up in the source's tables, so both records must use the same manager.
void FlatHierarchy_mergeinto(FlatHierarchy_ptr self, FlatHierarchy_ptr src) {
  Exprs exprs(self);
  ExprMgr_ptr em = exprs.get();
  // The result is propositional only if both parts were.
  self->propositional = self->propositional && src->propositional;
  // 1. The sections.
  self->init_expr = ExprMgr_and_nil(em, self->init_expr, src->init_expr);
  // The sections are conjunctions, apart from URGENT, which is joined with OR because each of its
  // parts is an alternative.
  self->invar_expr = ExprMgr_and_nil(em, self->invar_expr, src->invar_expr);
  self->trans_expr = ExprMgr_and_nil(em, self->trans_expr, src->trans_expr);
  self->input_expr = ExprMgr_and_nil(em, self->input_expr, src->input_expr);
  self->urgent_expr = ExprMgr_or_nil(em, self->urgent_expr, src->urgent_expr);

  // 2. The assignments, per process name, in the source list's order.
  std::vector<std::pair<node_ptr, node_ptr>> src_assigns;
  // Maps a process name to its position in src_assigns, so that repeated names in the source list
  // end up in one joined entry while the order of first appearance is kept.
  std::unordered_map<node_ptr, std::size_t> index;
  for (node_ptr l = src->assign_expr; l != Nil; l = cdr(l)) {
    node_ptr pair = car(l);
    node_ptr assign = cdr(pair);
    // Empty and true assignments add nothing, and leaving them out avoids making pairs for
    // processes without any.
    if (assign == Nil || node_get_type(assign) == TRUEEXP) continue;
    auto found = index.find(car(pair));
    if (found == index.end()) {
      index.emplace(car(pair), src_assigns.size());
      src_assigns.emplace_back(car(pair), assign);
    } else {
      src_assigns[found->second].second =
          ExprMgr_and_nil(em, src_assigns[found->second].second, assign);
    }
  }
  // Marks the source entries already joined to a pair of the record, so that each is used once
  // even if a process name occurs more than once there.
  std::vector<bool> consumed(src_assigns.size(), false);
  for (node_ptr l = self->assign_expr; l != Nil; l = cdr(l)) {
    node_ptr pair = car(l);
    auto found = index.find(car(pair));
    if (found == index.end() || consumed[found->second]) continue;
    setcdr(pair, ExprMgr_and_nil(em, cdr(pair), src_assigns[found->second].second));
    consumed[found->second] = true;
  }
  // Process names the record did not have get a new pair at the front of its list.
  for (std::size_t i = 0; i < src_assigns.size(); ++i) {
    if (consumed[i]) continue;
    self->assign_expr = NodeMgr_cons(
        self->nodes, NodeMgr_cons(self->nodes, src_assigns[i].first, src_assigns[i].second),
        self->assign_expr);
  }

  // 3. The constant constraints.
  for (int kind : {TRANS, INIT, INVAR, URGENT}) {
    // This lookup calculates the source's constraints if they are still pending, since constant
    // ones are filed only during that calculation. The record's own constants are read directly
    // from its table and start no calculation.
    node_ptr theirs = FlatHierarchy_lookup_constant_constraints(src, kind);
    if (theirs == Nil) continue;
    node_ptr ours = find_assoc(self->constants_associations, kind_key(kind));
    node_ptr res = ours == Nil      ? theirs
                   : kind == URGENT ? ExprMgr_or_nil(em, ours, theirs)
                                    : ExprMgr_and(em, ours, theirs);
    insert_assoc(self->constants_associations, kind_key(kind), res);
  }

  // 4. The lists. The hierarchies share their lists as their copies do (no
  // cell is changed in place), and a joined list is made of shared cells:
  // machines made again and again from the same parts (the engines of a
  // monitor) find their lists again instead of adding cells for good.
  auto joined = [&](node_ptr mine, node_ptr theirs) {
    if (theirs == Nil) return mine;
    if (mine == Nil) return theirs;
    // The elements of the first list are gathered so that the joined list can be built from its
    // end: a, b joined with c becomes b in front of c, then a in front of that.
    std::vector<node_ptr> front;
    for (node_ptr l = mine; l != Nil; l = cdr(l))
      front.push_back(car(l));
    node_ptr list = theirs;
    for (auto it = front.rbegin(); it != front.rend(); ++it)
      list = NodeMgr_find_node(self->nodes, CONS, *it, list);
    return list;
  };
  self->justice_expr = joined(self->justice_expr, src->justice_expr);
  self->compassion_expr = joined(self->compassion_expr, src->compassion_expr);
  self->spec_expr = joined(self->spec_expr, src->spec_expr);
  self->ltlspec_expr = joined(self->ltlspec_expr, src->ltlspec_expr);
  self->invarspec_expr = joined(self->invarspec_expr, src->invarspec_expr);
  self->pslspec_expr = joined(self->pslspec_expr, src->pslspec_expr);
  self->compute_expr = joined(self->compute_expr, src->compute_expr);
  self->pred_list = joined(self->pred_list, src->pred_list);
  self->mirror_list = joined(self->mirror_list, src->mirror_list);
  self->property_patterns = joined(self->property_patterns, src->property_patterns);
  self->psynth_problems = joined(self->psynth_problems, src->psynth_problems);
  self->kltl_problems = joined(self->kltl_problems, src->kltl_problems);

  // 5. The variables, and what is known of the source's constraints: the
  // rows are facts about the constraints' expressions, so they answer for
  // them in the merged record too (a record with rows of its own keeps
  // them, and the walker answers for the source's constraints).
  self->var_set = Set_Union(self->var_set, src->var_set);
  if (self->known_dependencies == nullptr) self->known_dependencies = src->known_dependencies;

  // 6. Assignments and constraints of the source's variables. Without
  // URGENT ones the source's filed constraints are taken over as filed,
  // each once (with its variables or its row), so they constrain the same
  // names here; with them each name's constraints are added as one
  // expression under the name.
  ensure_constraints(src);
  // When this table has no URGENT constraints, take_constraints copies its items without touching
  // has_urgent in the record, which is correct only under that condition.
  const FlatConstraintTable* theirs = src->constraints.get();
  const bool by_name = theirs != nullptr && theirs->has_urgent;
  for (Set_Iterator_t it = Set_GetFirstIter(src->var_set); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(src->var_set, it);
    for (node_ptr k : {v, NodeMgr_find_node(self->nodes, SMALLINIT, v, Nil),
                       NodeMgr_find_node(self->nodes, NEXT, v, Nil)}) {
      node_ptr src_cell = find_assoc(src->var_expr_associations, k);
      // An assignment of the source replaces the one the record had for the same name. A source
      // cell without an assignment leaves the record's alone.
      if (src_cell != Nil && car(src_cell) != Nil) setcar(cell_of(self, k), car(src_cell));
      if (!by_name) continue;
      node_ptr constraints = FlatHierarchy_lookup_constraints(src, k);
      if (constraints != Nil) FlatHierarchy_add_constraints(self, k, constraints);
    }
  }
  if (!by_name && theirs != nullptr && !theirs->items.empty()) take_constraints(self, src);

  // 7. The property names.
  st_generator* gen;
  void* key;
  void* value;
  st_foreach_item(src->property_names, gen, &key, &value) {
    insert_assoc(self->property_names, NODE_PTR(key), NODE_FROM_INT(1));
  }
}

// ---- Accessors -------------------------------------------------------------------

TesselEnv_ptr FlatHierarchy_get_environment(const FlatHierarchy* self) {
  return env_of(self);
}
SymbTable_ptr FlatHierarchy_get_symb_table(const FlatHierarchy* self) {
  return self->st;
}
void FlatHierarchy_set_symb_table(FlatHierarchy_ptr self, SymbTable_ptr st) {
  // Only the table pointer is exchanged. The node manager stays the one taken at creation, so the
  // new table has to belong to an environment that uses the same one.
  self->st = st;
}

node_ptr FlatHierarchy_get_init(const FlatHierarchy* self) {
  return self->init_expr;
}
void FlatHierarchy_set_init(FlatHierarchy_ptr self, node_ptr n) {
  set_section(self, self->init_expr, n);
}
node_ptr FlatHierarchy_get_invar(const FlatHierarchy* self) {
  return self->invar_expr;
}
void FlatHierarchy_set_invar(FlatHierarchy_ptr self, node_ptr n) {
  set_section(self, self->invar_expr, n);
}
node_ptr FlatHierarchy_get_trans(const FlatHierarchy* self) {
  return self->trans_expr;
}
void FlatHierarchy_set_trans(FlatHierarchy_ptr self, node_ptr n) {
  set_section(self, self->trans_expr, n);
}
node_ptr FlatHierarchy_get_urgent(const FlatHierarchy* self) {
  return self->urgent_expr;
}
void FlatHierarchy_set_urgent(FlatHierarchy_ptr self, node_ptr n) {
  set_section(self, self->urgent_expr, n);
}
void FlatHierarchy_add_init(FlatHierarchy_ptr self, node_ptr expr) {
  add_to_section(self, self->init_expr, expr);
}
void FlatHierarchy_add_invar(FlatHierarchy_ptr self, node_ptr expr) {
  add_to_section(self, self->invar_expr, expr);
}
void FlatHierarchy_add_trans(FlatHierarchy_ptr self, node_ptr expr) {
  add_to_section(self, self->trans_expr, expr);
}

// These fields hold properties and similar lists, which take no part in the constraints or in the
// propositional flag, so a plain assignment is enough.
#define PLAIN_FIELD(Get, Set, field)                                                               \
  node_ptr Get(const FlatHierarchy* self) {                                                        \
    return self->field;                                                                            \
  }                                                                                                \
  void Set(FlatHierarchy_ptr self, node_ptr n) {                                                   \
    self->field = n;                                                                               \
  }

// The sections the propositional flag speaks for: a new node clears it.
#define MODEL_FIELD(Get, Set, field)                                                               \
  node_ptr Get(const FlatHierarchy* self) {                                                        \
    return self->field;                                                                            \
  }                                                                                                \
  void Set(FlatHierarchy_ptr self, node_ptr n) {                                                   \
    self->propositional = self->propositional && self->field == n;                                 \
    self->field = n;                                                                               \
  }

// These sections are not among the four that FlatHierarchy_calculate_vars_constraints walks, so
// setting them leaves vars_constraints_built as it is.
MODEL_FIELD(FlatHierarchy_get_input, FlatHierarchy_set_input, input_expr)
MODEL_FIELD(FlatHierarchy_get_assign, FlatHierarchy_set_assign, assign_expr)
MODEL_FIELD(FlatHierarchy_get_justice, FlatHierarchy_set_justice, justice_expr)
MODEL_FIELD(FlatHierarchy_get_compassion, FlatHierarchy_set_compassion, compassion_expr)

#undef MODEL_FIELD
PLAIN_FIELD(FlatHierarchy_get_spec, FlatHierarchy_set_spec, spec_expr)
PLAIN_FIELD(FlatHierarchy_get_ltlspec, FlatHierarchy_set_ltlspec, ltlspec_expr)
PLAIN_FIELD(FlatHierarchy_get_invarspec, FlatHierarchy_set_invarspec, invarspec_expr)
PLAIN_FIELD(FlatHierarchy_get_pslspec, FlatHierarchy_set_pslspec, pslspec_expr)
PLAIN_FIELD(FlatHierarchy_get_compute, FlatHierarchy_set_compute, compute_expr)
PLAIN_FIELD(FlatHierarchy_get_preds, FlatHierarchy_set_pred, pred_list)
PLAIN_FIELD(FlatHierarchy_get_mirrors, FlatHierarchy_set_mirror, mirror_list)
PLAIN_FIELD(FlatHierarchy_get_property_patterns, FlatHierarchy_set_property_patterns,
            property_patterns)
PLAIN_FIELD(FlatHierarchy_get_psynth_problems, FlatHierarchy_set_psynth_problems, psynth_problems)
PLAIN_FIELD(FlatHierarchy_get_kltl_problems, FlatHierarchy_set_kltl_problems, kltl_problems)

#undef PLAIN_FIELD

void FlatHierarchy_add_pred(FlatHierarchy_ptr self, node_ptr n) {
  // New entries go to the front here and in the four functions after it, so each list runs from
  // the latest entry to the earliest.
  self->pred_list = NodeMgr_cons(self->nodes, n, self->pred_list);
}
void FlatHierarchy_add_mirror(FlatHierarchy_ptr self, node_ptr n) {
  self->mirror_list = NodeMgr_cons(self->nodes, n, self->mirror_list);
}
void FlatHierarchy_add_property_pattern(FlatHierarchy_ptr self, node_ptr n) {
  self->property_patterns = NodeMgr_cons(self->nodes, n, self->property_patterns);
}
void FlatHierarchy_add_psynth_problem(FlatHierarchy_ptr self, node_ptr n) {
  self->psynth_problems = NodeMgr_cons(self->nodes, n, self->psynth_problems);
}
void FlatHierarchy_add_kltl_problem(FlatHierarchy_ptr self, node_ptr n) {
  self->kltl_problems = NodeMgr_cons(self->nodes, n, self->kltl_problems);
}

// ---- Variables and property names ----------------------------------------------

Set_t FlatHierarchy_get_vars(const FlatHierarchy* self) {
  // The set still belongs to the record, which releases it on destruction, and adding or removing
  // a variable may replace it.
  return self->var_set;
}
void FlatHierarchy_add_var(FlatHierarchy_ptr self, node_ptr name) {
  // The set functions return the resulting set, which may not be the one passed in, so the result
  // must be stored back.
  self->var_set = Set_AddMember(self->var_set, name);
}
void FlatHierarchy_remove_var(FlatHierarchy_ptr self, node_ptr name) {
  self->var_set = Set_RemoveMember(self->var_set, name);
}

bool FlatHierarchy_add_property_name(FlatHierarchy_ptr self, node_ptr name) {
  // The stored value 1 is only a mark that differs from Nil, the answer for a missing key. A false
  // result tells the caller that the name was taken already.
  if (find_assoc(self->property_names, name) != Nil) return false;
  insert_assoc(self->property_names, name, NODE_FROM_INT(1));
  return true;
}

// Builds a graph from each symbol to the symbols that depend on it, then orders it depth-first so
// that a symbol comes before its dependents. With next(x) := y alone, y gets an edge to next(x)
// and the result is y, next(x).
NodeList_ptr FlatHierarchy_get_ordered_vars(const FlatHierarchy* self, hash_ptr* outbound_edges) {
  TesselEnv_ptr env = env_of(self);
  MasterNormalizer_ptr normalizer = TesselEnv_normalizer(env);
  Exprs exprs(self);
  // Symbols in the order first met, and each one's dependents.
  std::vector<node_ptr> candidates;
  std::unordered_set<node_ptr> is_candidate;
  hash_ptr edges = new_assoc();
  // The set finds repeats quickly, while the vector keeps the order of first appearance, which the
  // traversal below follows to give a stable result.
  auto add_candidate = [&](node_ptr s) {
    if (is_candidate.insert(s).second) candidates.push_back(s);
  };
  auto add_dependent = [&](node_ptr d, node_ptr dependent) {
    // A symbol without an entry gives a null pointer, used here as the empty set. The table is
    // written only when the set has changed.
    Set_t deps = reinterpret_cast<Set_t>(find_assoc(edges, d));
    Set_t grown = Set_AddMember(deps, dependent);
    if (grown != deps) insert_assoc(edges, d, NODE_PTR(grown));
  };

  for (node_ptr key : ordered_keys(self)) {
    node_ptr cell = find_assoc(self->var_expr_associations, key);
    // The symbols this key gives a value to. An entry for init(x) speaks of x in the current
    // state, and a plain x, which holds in every state, defines both x and next(x).
    node_ptr defined[2] = {Nil, Nil};
    switch (node_get_type(key)) {
    case NEXT:
      defined[0] = key;
      break;
    case SMALLINIT:
      defined[0] = car(key);
      break;
    default:
      defined[0] = key;
      defined[1] = ExprMgr_next(exprs.get(), key, self->st);
      break;
    }
    node_ptr assign = cell != Nil ? car(cell) : Nil;
    node_ptr constraints = constraints_of(self, key);
    // A shared pair: the normaliser may remember the node.
    node_ptr body = assign == Nil && constraints == Nil
                        ? Nil
                        : NodeMgr_find_node(self->nodes, CONS, assign, constraints);
    if (body != Nil && normalizer != nullptr)
      body = MasterNormalizer_normalize_node(normalizer, body);
    // The dependencies are taken from the assignment and the constraints together; a name with
    // neither has an empty body.
    Set_t deps = Formula_GetDependenciesByType(self->st, body, Nil, VFT_CNIF, true);
    // The defined symbols become candidates before the ones they depend on, and even without
    // dependencies, so that they do not go missing from the result.
    for (node_ptr s : defined)
      if (s != Nil) add_candidate(s);
    for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      node_ptr d = Set_GetMember(deps, it);
      add_candidate(d);
      // A symbol does not depend on itself: a constraint on x usually reads x too, and the edge
      // would only be a loop.
      if (d == defined[0]) continue;
      for (node_ptr s : defined)
        if (s != Nil) add_dependent(d, s);
    }
    Set_ReleaseSet(deps);
  }

  // Depth-first over the candidates: a symbol goes in front of the list once
  // all its dependents are in.
  NodeList_ptr result = NodeList_create();
  std::unordered_set<node_ptr> visited;
  // One level of the traversal: the symbol and the next dependent to visit. The explicit stack
  // keeps long dependency chains off the call stack.
  struct Frame {
    node_ptr sym;
    Set_Iterator_t next;
  };
  for (node_ptr start : candidates) {
    if (!visited.insert(start).second) continue;
    std::vector<Frame> stack{
        {start, Set_GetFirstIter(reinterpret_cast<Set_t>(find_assoc(edges, start)))}};
    while (!stack.empty()) {
      Frame& top = stack.back();
      // All dependents are in the list by now, so prepending puts the symbol ahead of them. In a
      // cycle this cannot hold for every edge; the visited set just ends the walk there, and no
      // error is raised.
      if (Set_IsEndIter(top.next)) {
        NodeList_prepend(result, top.sym);
        stack.pop_back();
        continue;
      }
      Set_t dependents = reinterpret_cast<Set_t>(find_assoc(edges, top.sym));
      node_ptr dep = Set_GetMember(dependents, top.next);
      // The iterator has to move on before the push below, which may relocate the frames and leave
      // the reference top dangling.
      top.next = Set_GetNextIter(top.next);
      if (visited.insert(dep).second)
        stack.push_back({dep, Set_GetFirstIter(reinterpret_cast<Set_t>(find_assoc(edges, dep)))});
    }
  }

  // A caller that asks for the edges receives the table together with its sets and has to free
  // both, as the other branch does here.
  if (outbound_edges != nullptr) {
    *outbound_edges = edges;
  } else {
    st_generator* gen;
    void* key;
    void* value;
    st_foreach_item(edges, gen, &key, &value) {
      Set_ReleaseSet(static_cast<Set_t>(value));
    }
    free_assoc(edges);
  }
  return result;
}

// ---- Assignments and constraints ---------------------------------------------

bool FlatHierarchy_lookup_var_assigns(FlatHierarchy_ptr self, node_ptr var, node_ptr keys[3],
                                      node_ptr assigns[3]) {
  const FlatVarAssigns* va = self->var_assigns.get();
  // False means the index is missing or no longer matches the table, for instance after a copy.
  // Both arrays are then untouched, and the caller has to use FlatHierarchy_lookup_assign instead.
  if (va == nullptr || va->entries != st_count(self->var_expr_associations)) return false;
  const std::uint32_t* pos = va->index.find(var);
  const FlatVarAssigns::Entries none;
  // A variable without entries reads from an empty record, so the call still succeeds and gives
  // Nil assignments.
  const FlatVarAssigns::Entries& e = pos != nullptr ? va->by_var[*pos] : none;
  for (int i = 0; i < 3; ++i) {
    keys[i] = e.keys[i];
    assigns[i] = e.cells[i] != Nil ? car(e.cells[i]) : Nil;
  }
  // The first key is the variable itself even without an entry. The other two stay Nil when
  // init(var) or next(var) has none.
  keys[0] = var;
  return true;
}

void FlatHierarchy_prefetch_var_assigns(FlatHierarchy_ptr self, node_ptr var) {
  // Merely a hint ahead of FlatHierarchy_lookup_var_assigns; results do not depend on it, so a
  // stale index does no harm here.
  if (const FlatVarAssigns* va = self->var_assigns.get()) va->index.prefetch(var);
}

node_ptr FlatHierarchy_lookup_assign(FlatHierarchy_ptr self, node_ptr name) {
  const int type = name != Nil ? node_get_type(name) : 0;
  // An assignment to selected bits, plain or inside next or init, has no entry of its own in the
  // table, so it is reported instead of being answered with Nil.
  if (type == BIT_SELECTION || ((type == NEXT || type == SMALLINIT) && car(name) != Nil &&
                                node_get_type(car(name)) == BIT_SELECTION))
    error_bit_selection_assignment_not_supported(env_of(self), name);
  node_ptr cell = find_assoc(self->var_expr_associations, name);
  // Nil covers both a name without a cell and a cell whose assignment is still empty.
  return cell != Nil ? car(cell) : Nil;
}

void FlatHierarchy_insert_assign(FlatHierarchy_ptr self, node_ptr name, node_ptr assign) {
  node_ptr cell = cell_of(self, name);
  // The comparison needs the old assignment, so it comes before the cell is changed. Inserting the
  // same node again keeps the flag.
  self->propositional = self->propositional && car(cell) == assign;
  setcar(cell, assign);
}

node_ptr FlatHierarchy_lookup_constraints(FlatHierarchy_ptr self, node_ptr name) {
  ensure_constraints(self);
  return constraints_of(self, name);
}

void FlatHierarchy_for_each_constraint_of(FlatHierarchy_ptr self, node_ptr name,
                                          const std::function<void(const FlatConstraint&)>& f) {
  ensure_constraints(self);
  FlatConstraintTable* table = self->constraints.get();
  if (table == nullptr) return;
  build_by_name(self->nodes, *table);
  auto hit = table->by_name.find(name);
  if (hit == table->by_name.end()) return;
  // The callback must not add constraints to this record: that would empty the name index and
  // could move the items while this loop still uses both.
  for (std::uint32_t i : hit->second)
    f(table->items[i]);
}

const FlatConstraintTable& FlatHierarchy_get_filed_constraints(FlatHierarchy_ptr self) {
  static const FlatConstraintTable empty;
  ensure_constraints(self);
  // The reference is to the record's own table, which a later change to the record may alter or
  // replace, so it should not be kept across one.
  return self->constraints != nullptr ? *self->constraints : empty;
}

node_ptr FlatHierarchy_lookup_constant_constraints(FlatHierarchy_ptr self, int kind) {
  ensure_constraints(self);
  // The calculation has to come first because it is what files the constants of the sections.
  return find_assoc(self->constants_associations, kind_key(kind));
}

// Copies n variables into block storage and returns their lasting address. Blocks are never
// resized, so runs handed out earlier stay where they are while constraints point at them.
const node_ptr* FlatVarRuns::store(const node_ptr* first, std::size_t n) {
  node_ptr* run = nullptr;
  if (n > kBlock / 4) { // a long run takes a block of its own, kept before the last
    blocks_.emplace_back(new node_ptr[n]);
    run = blocks_.back().get();
    // Short runs are taken from the last block, so that place is given back to the partly filled
    // one. Only the owning pointers trade places; the arrays do not move.
    if (blocks_.size() > 1) std::swap(blocks_.back(), blocks_[blocks_.size() - 2]);
  } else {
    // A run must be contiguous, so one that does not fit starts a new block and the remaining tail
    // of the old one stays unused.
    if (used_ + n > kBlock) {
      blocks_.emplace_back(new node_ptr[kBlock]);
      used_ = 0;
    }
    run = blocks_.back().get() + used_;
    used_ += n;
  }
  std::copy(first, first + n, run);
  return run;
}

void FlatHierarchy_calculate_vars_constraints(FlatHierarchy_ptr self) {
  const bool verbose = verbose_gt(self, 1);
  if (verbose)
    Logger_log(TesselEnv_logger(env_of(self)), "FlatHierarchy: calculating vars constraints...\n");
  FlatConstraintTable& table = writable_table(self);
  const auto& known = self->known_dependencies;
  // The table keeps its own reference to the known rows, so the items stay valid even if the
  // record is given other rows later. The test avoids adding the same object twice in a row.
  if (known != nullptr && (table.known.empty() || table.known.back() != known))
    table.known.push_back(known);
  // The table is sized once for every constraint of the sections: a
  // table grown by doubling holds its old array beside the new one.
  const std::pair<node_ptr, int> sections[] = {{self->init_expr, INIT},
                                               {self->invar_expr, INVAR},
                                               {self->trans_expr, TRANS},
                                               {self->urgent_expr, URGENT}};
  std::size_t leaves = 0;
  // A first pass only counts. Constant constraints are counted too although they are not filed in
  // the table, so the number is an upper bound.
  for (const auto& [expr, kind] : sections)
    for_each_conjunct(expr, kind, [&](node_ptr) { ++leaves; });
  table.items.reserve(table.items.size() + leaves);
  std::vector<node_ptr> walked; // one constraint's variables, reused
  for (const auto& section : sections) {
    const int kind = section.second;
    for_each_conjunct(section.first, kind,
                      [&](node_ptr e) { calc_var_const_leaf(self, table, e, kind, walked); });
  }
  // Set only after all four sections are walked; from now on the lookups use the table until a
  // section changes.
  self->vars_constraints_built = true;
  if (verbose)
    Logger_log(TesselEnv_logger(env_of(self)), "FlatHierarchy: vars constraints calculated\n");
}

void FlatHierarchy_add_constraints_type(FlatHierarchy_ptr self, node_ptr name, node_ptr expr,
                                        int kind) {
  // Files a constraint under one given name, without looking at which variables its expression
  // reads.
  FlatConstraintTable& table = writable_table(self);
  const node_ptr var = name_var(name);
  FlatConstraint c;
  c.expr = expr;
  const int type = node_get_type(name);
  // Unless it is URGENT, the kind follows from the form of the name and not from the argument:
  // next(x) gives TRANS, init(x) gives INIT and a plain x gives INVAR.
  c.kind = kind == URGENT ? URGENT : type == NEXT ? TRANS : type == SMALLINIT ? INIT : INVAR;
  // The item lists just the variable of the name, stored as a run of length one so that it can be
  // read like the other items.
  c.data = table.walked.store(&var, 1);
  c.count = 1;
  c.name = name;
  table.items.push_back(c);
  table.has_urgent = table.has_urgent || c.kind == URGENT;
}

void FlatHierarchy_add_constraints(FlatHierarchy_ptr self, node_ptr name, node_ptr expr) {
  // AND stands here for any kind but URGENT; the actual one is derived from the name.
  FlatHierarchy_add_constraints_type(self, name, expr, AND);
}

void FlatHierarchy_add_constant_constraints(FlatHierarchy_ptr self, node_ptr expr, int kind) {
  // Other kinds would be stored under a key that no lookup for the four sections asks for.
  if (kind != TRANS && kind != INIT && kind != INVAR && kind != URGENT) error_unreachable_code();
  node_ptr old = find_assoc(self->constants_associations, kind_key(kind));
  node_ptr res = expr;
  if (old != Nil) {
    Exprs em(self);
    // Earlier constants are kept and joined with the new one, by OR for URGENT and by AND
    // otherwise, just as the sections combine their parts.
    res = kind == URGENT ? ExprMgr_or_nil(em.get(), old, expr) : ExprMgr_and(em.get(), old, expr);
  }
  insert_assoc(self->constants_associations, kind_key(kind), res);
}

void FlatHierarchy_set_known_dependencies(
    FlatHierarchy_ptr self, std::shared_ptr<const FlatHierarchyKnownDependencies> known) {
  // The rows are consulted only while constraints are being calculated, so they have to be set
  // before the first lookup to be of use; constraints already filed stay as they are.
  self->known_dependencies = std::move(known);
}

bool FlatHierarchy_is_propositional(const FlatHierarchy* self) {
  return self->propositional;
}

void FlatHierarchy_set_propositional(FlatHierarchy_ptr self) {
  // The one place here that turns the flag on. Changes to the model sections or assignments clear
  // it again, so it has to be set after the record is filled.
  self->propositional = true;
}

// ---- Raw tables -------------------------------------------------------------------

hash_ptr FlatHierarchy_get_var_expr_associations(const FlatHierarchy* self) {
  return self->var_expr_associations;
}
void FlatHierarchy_set_var_expr_associations(FlatHierarchy_ptr self, hash_ptr h) {
  self->var_expr_associations = h;
  // The index points at cells of the former table, so it cannot be kept; lookups of a variable's
  // assignments then have to go through the new table.
  self->var_assigns.reset();
}
void FlatHierarchy_clear_var_expr_associations(FlatHierarchy_ptr self) {
  clear_assoc(self->var_expr_associations);
  self->var_assigns.reset();
  self->constraints.reset();
  // With the constraint table gone as well, the next lookup calculates it again from the sections.
  // Constraints added by name are not in the sections and do not come back.
  self->vars_constraints_built = false;
}
hash_ptr FlatHierarchy_get_constants_associations(const FlatHierarchy* self) {
  return self->constants_associations;
}
void FlatHierarchy_set_constants_associations(FlatHierarchy_ptr self, hash_ptr h) {
  self->constants_associations = h;
}
void FlatHierarchy_clear_constants_associations(FlatHierarchy_ptr self) {
  // The built flag is not touched, so if the constraints are calculated already, a lookup finds no
  // constants until something triggers a new calculation.
  clear_assoc(self->constants_associations);
}

// ---- Checks ----------------------------------------------------------------------

void FlatHierarchy_self_check(const FlatHierarchy* self) {
  // Checks that each of these fields reads only variables in the record's variable set, and stops
  // with an internal error at the first one that does not.
  node_ptr fields[] = {self->init_expr,    self->invar_expr,      self->trans_expr,
                       self->input_expr,   self->assign_expr,     self->urgent_expr,
                       self->justice_expr, self->compassion_expr, self->spec_expr,
                       self->ltlspec_expr, self->invarspec_expr,  self->compute_expr};
  TesselEnv_ptr env = env_of(self);
  for (node_ptr field : fields) {
    Set_t deps = Formula_GetDependencies(self->st, field, Nil);
    const bool ok = Set_Contains(self->var_set, deps);
    if (!ok) {
      StreamMgr_ptr streams = TesselEnv_streams(env);
      MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
      FILE* err = StreamMgr_get_error_stream(streams);
      StreamMgr_nprint_error(streams, wff, "The dependency set of expr\n%N\n", field);
      Set_PrintSet(wff, err, deps, nullptr, nullptr);
      StreamMgr_print_error(streams, "is not cointained in the set of vars of the flat hierarchy");
      Set_PrintSet(wff, err, self->var_set, nullptr, nullptr);
      // Released before the error is raised, because the release at the end of the loop body is
      // meant only for fields that pass.
      Set_ReleaseSet(deps);
      ErrorMgr_internal_error(TesselEnv_errors(env), "FlatHierachy failed self-check.");
    }
    Set_ReleaseSet(deps);
  }
}

bool FlatHierarchy_type_check(FlatHierarchy_ptr self) {
  TesselEnv_ptr env = env_of(self);
  TypeChecker_ptr tc = SymbTable_get_type_checker(self->st);
  // The constraints are checked only once the symbol table has passed, since their types depend on
  // its declarations.
  bool ok = TypeChecker_check_symb_table(tc);
  if (ok) {
    // The right sides of the assignment pairs, as a list.
    node_ptr assigns = Nil;
    // Each pair holds a process name and its assignment, and the checker wants only the latter.
    // Adding at the front leaves them backwards, so the list is reversed to follow the order of
    // the record.
    for (node_ptr l = self->assign_expr; l != Nil; l = cdr(l))
      assigns = NodeMgr_cons(self->nodes, cdr(car(l)), assigns);
    node_ptr ordered = reverse(assigns);
    ok = TypeChecker_check_constraints(tc, self->init_expr, self->trans_expr, self->invar_expr,
                                       ordered, self->urgent_expr, self->justice_expr,
                                       self->compassion_expr);
    // The list was made from private cells for this check alone, so they are returned to the node
    // manager; the expressions in it belong to the record and stay.
    free_list(self->nodes, ordered);
  }
  // A failure is signalled through the error manager and not through the result, which is true
  // whenever this function returns.
  if (!ok) ErrorMgr_error_type_system_violation(TesselEnv_errors(env));
  return true;
}
