// The hierarchy localiser. Symbols are flattened names (a context of
// instance names extended by a name). Passes over the hierarchy move the
// symbols still to localise into the instances that constrain or declare
// them: each instance copies the constraints that mention a symbol, and the
// symbols those constraints depend on become the next pass's work (or, in
// the non-recursive mode, are only declared). Parameters an instance no
// longer needs are dropped together with their actual parameters. Every
// walk over the tree and over expressions uses an explicit stack.
#include "caldra/core/hrc/hrcLocalize.h"

#include "caldra/core/compile/CaldraChecker.h"

#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/hrc/HrcNode.h"
#include "tessel/core/hrc/HrcPrefixUtils.h"
#include "tessel/core/hrc/HrcVarDependencies.h"
#include "tessel/core/hrc/flattener/HrcFlattener.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/mc/mcInvar.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/ord/ParserOrd.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/exec/BDDPartialTraceExecutor.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// A set of nodes that remembers the order members joined it. Removals
// leave the order list alone until the members are asked for.
class OrderedSet {
public:
  // Answers whether the node is new. Members are compared by pointer, so two nodes count as the
  // same symbol only when they are the same node; callers pass normalised or flattened names for
  // that reason.
  bool add(node_ptr n) {
    if (!index_.insert(n).second) return false;
    order_.push_back(n);
    return true;
  }
  bool has(node_ptr n) const { return index_.count(n) != 0; }
  // Only the index is updated, which keeps removal cheap and leaves a reference returned by
  // items() valid until items() is called again.
  void remove(node_ptr n) {
    if (index_.erase(n) != 0) stale_ = true;
  }
  bool empty() const { return index_.empty(); }
  // The members in joining order.
  const std::vector<node_ptr>& items() {
    // A member removed and added again before this point stands twice in order_, and seen keeps
    // the first place. Adding a and b, removing a and adding a again gives a, b.
    if (stale_) {
      std::vector<node_ptr> kept;
      kept.reserve(index_.size());
      std::unordered_set<node_ptr> seen;
      for (node_ptr n : order_)
        if (index_.count(n) != 0 && seen.insert(n).second) kept.push_back(n);
      order_ = std::move(kept);
      stale_ = false;
    }
    return order_;
  }

private:
  std::vector<node_ptr> order_;
  std::unordered_set<node_ptr> index_;
  bool stale_ = false;
};

// Hashes an (expression, context) pair by its two pointers, to match the pointer equality of the
// pairs used as keys.
struct PairHash {
  size_t operator()(const std::pair<node_ptr, node_ptr>& p) const {
    return std::hash<node_ptr>()(p.first) * 31 + std::hash<node_ptr>()(p.second);
  }
};

// A set released when the holder goes.
struct SetHold {
  Set_t set;
  ~SetHold() { Set_ReleaseSet(set); }
};

using TableHold = std::unique_ptr<SymbTable, void (*)(SymbTable_ptr)>;
// Creates a symbol table that is destroyed with its holder, so that one trial flattening does not
// leave its symbols to the next.
TableHold new_table(TesselEnv_ptr env) {
  return TableHold(CaldraSymbTable_create(env), CaldraSymbTable_destroy);
}

node_ptr element(Oiter it) {
  return static_cast<node_ptr>(Oiter_element(it));
}

// Returns the children in the order of the node's own list, which is the reverse of their
// declaration; callers that need declaration order turn it round or push it on a stack.
std::vector<HrcNode_ptr> children_in_order(HrcNode_ptr node) {
  std::vector<HrcNode_ptr> out;
  for (Siter i = Slist_first(HrcNode_get_child_hrc_nodes(node)); !Siter_is_end(i);
       i = Siter_next(i))
    out.push_back(static_cast<HrcNode_ptr>(Siter_element(i)));
  return out;
}

// The constraint lists of an instance, with the assignment kind of the
// assignment lists (0 for the others) and whether an entry is a property
// (its expression is the left child).
struct ConstraintList {
  int kind;
  int assign;
  bool property;
};
// The table drives localize_symbol. An assignment entry has the assigned name on the left and the
// value on the right, so its dependencies come from both children, while other entries are read as
// one expression.
constexpr ConstraintList CONSTRAINT_LISTS[] = {
    {HrcNode::INVAR_ASSIGNS, INVAR, false}, {HrcNode::INIT_ASSIGNS, SMALLINIT, false},
    {HrcNode::NEXT_ASSIGNS, NEXT, false},   {HrcNode::INIT_EXPRS, 0, false},
    {HrcNode::TRANS_EXPRS, 0, false},       {HrcNode::INVAR_EXPRS, 0, false},
    {HrcNode::COMPASSION_EXPRS, 0, false},  {HrcNode::JUSTICE_EXPRS, 0, false},
    {HrcNode::CTL_PROPS, 0, true},          {HrcNode::LTL_PROPS, 0, true},
    {HrcNode::PSL_PROPS, 0, true},          {HrcNode::INVAR_PROPS, 0, true},
    {HrcNode::COMPUTE_PROPS, 0, true},
};

// Lists whose entries the copy owns and so gets fresh nodes of.
bool owned_list(int kind) {
  // Consulted by rebuild_lists: entries of these lists are duplicated through fresh(), while
  // entries of the other lists are shared with the input hierarchy.
  switch (kind) {
  case HrcNode::INVAR_ASSIGNS:
  case HrcNode::INIT_ASSIGNS:
  case HrcNode::NEXT_ASSIGNS:
  case HrcNode::COMPASSION_EXPRS:
  case HrcNode::FORMAL_PARAMS:
  case HrcNode::ACTUAL_PARAMS:
  case HrcNode::STATE_VARS:
  case HrcNode::INPUT_VARS:
  case HrcNode::FROZEN_VARS:
  case HrcNode::DEFINES:
  case HrcNode::ARRAY_DEFINES:
    return true;
  default:
    return false;
  }
}

// One instance of the input hierarchy and what the localisation keeps of it.
struct Instance {
  HrcNode_ptr node = nullptr;
  // The chain of instance names from the top, Nil for the root. A variable x of instance b inside
  // instance a has context a.b and the flattened name a.b.x.
  node_ptr context = Nil;
  Instance* parent = nullptr;
  std::vector<Instance*> children; // declaration order
  // Computed once.
  std::unordered_set<node_ptr> symbols;
  std::unordered_map<node_ptr, node_ptr> formal_actual; // flattened formal -> actual entry
  bool param_deps_done = false;
  // The reverse of formal_actual: from a symbol outside the instance to the formal parameters
  // whose actuals depend on it. It is filled by Localizer::param_deps and must be read through it.
  std::unordered_map<node_ptr, std::vector<node_ptr>> param_deps;
  // The copy and what it holds.
  HrcNode_ptr copy = nullptr;
  // Holds pointers to entries of the input, so each constraint is taken once however many
  // localised symbols it mentions.
  std::unordered_set<node_ptr> selected;     // original constraint entries kept
  std::unordered_set<node_ptr> declared;     // original declaration entries kept
  std::unordered_set<node_ptr> copy_symbols; // flattened names the copy declares
  std::unordered_set<node_ptr> kept_formals; // flattened formal parameters kept
};

class Localizer {
public:
  Localizer(HrcNode_ptr root, bool recursive)
      : env_(EnvObject_get_environment(root)), nm_(TesselEnv_nodes(env_)),
        st_(HrcNode_get_symbol_table(root)), recursive_(recursive) {
    // A hierarchy without a table of its own is resolved against the table of the environment.
    if (st_ == nullptr) st_ = TesselEnv_symb_table(env_);
    build_tree(root);
  }
  ~Localizer() {
    // Until run() has finished, the copies belong to this object and are destroyed one by one
    // through instances_. Afterwards the caller owns the tree, and destroying it here would free
    // it twice.
    if (!done_)
      for (auto& inst : instances_)
        if (inst->copy != nullptr) HrcNode_destroy(inst->copy);
  }

  HrcNode_ptr run(Set_t symbols) {
    // Fills owner_, symbols and formal_actual, on which everything below depends: the test for
    // undeclared names, the claiming of symbols and the pruning of parameters.
    collect_symbols();
    std::vector<node_ptr> start;
    for (Set_Iterator_t it = Set_GetFirstIter(symbols); !Set_IsEndIter(it);
         it = Set_GetNextIter(it))
      start.push_back(normalize(Set_GetMember(symbols, it)));
    compute_define_aliases();
    for (node_ptr s : start) {
      auto found = by_context_.find(s);
      // An instance name stands for everything inside it, so naming a localises a.x as well as
      // a.b.y. Nil is the root's key in by_context_ and is excluded, so it does not select the
      // whole model.
      if (found != by_context_.end() && s != Nil) {
        add_instance_symbols(found->second);
        continue;
      }
      // Localisation works on whole arrays: a request for x[2][3] is reduced to x. The error
      // message still shows the name as it was given.
      node_ptr sym = strip_indexes(s);
      if (!SymbTable_is_symbol_declared(st_, sym) && owner_.count(sym) == 0) {
        report_undefined(s);
        continue;
      }
      work_.add(sym);
    }
    // The passes decide what is kept and declare it; finish_copies then orders the constraints and
    // links the copies. It has to run last, because a copy can still be created in any pass.
    passes();
    finish_copies();
    done_ = true;
    return instances_.front()->copy;
  }

private:
  // ---- The tree and its symbols --------------------------------------------

  void build_tree(HrcNode_ptr root) {
    // The pair is copied out of the stack before pop_back, and a parent is recorded before its
    // children. The root is therefore the first entry of instances_, which passes() and run() rely
    // on.
    std::vector<std::pair<HrcNode_ptr, Instance*>> todo{{root, nullptr}};
    while (!todo.empty()) {
      auto [node, parent] = todo.back();
      todo.pop_back();
      auto inst = std::make_unique<Instance>();
      inst->node = node;
      inst->parent = parent;
      inst->context = parent == nullptr
                          ? Nil
                          : hrc_prefix_utils_concat_context(env_, parent->context,
                                                            HrcNode_get_instance_name(node));
      if (parent != nullptr) parent->children.push_back(inst.get());
      by_context_[inst->context] = inst.get();
      // The children list is a stack, the last declared first: pushed in
      // its order, the children are taken (and listed) in declaration order.
      for (HrcNode_ptr kid : children_in_order(node))
        todo.emplace_back(kid, inst.get());
      instances_.push_back(std::move(inst));
    }
  }

  // Gives the one spelling used as key in symbols, owner_, kept_formals and copy_symbols: name x
  // in the instance with context a.b becomes a.b.x.
  node_ptr flat(Instance* inst, node_ptr name) {
    return hrc_prefix_utils_concat_context(env_, inst->context, normalize(name));
  }

  void collect_symbols() {
    for (auto& p : instances_) {
      Instance* inst = p.get();
      HrcNode_ptr n = inst->node;
      for (Oiter (*items)(HrcNode_ptr) :
           {HrcNode_get_state_variables_iter, HrcNode_get_frozen_variables_iter,
            HrcNode_get_input_variables_iter, HrcNode_get_formal_parameters_iter,
            HrcNode_get_defines_iter, HrcNode_get_array_defines_iter})
        for (Oiter i = items(n); !Oiter_is_end(i); i = Oiter_next(i))
          inst->symbols.insert(flat(inst, car(element(i))));
      // Formals and actuals are matched by position, and the walk stops at the shorter list. For
      // an instance c of M(p, q) created with (x, y), c.p maps to the entry of x and c.q to that
      // of y.
      Oiter formal = HrcNode_get_formal_parameters_iter(n);
      for (Oiter actual = HrcNode_get_actual_parameters_iter(n);
           !Oiter_is_end(actual) && !Oiter_is_end(formal);
           actual = Oiter_next(actual), formal = Oiter_next(formal))
        inst->formal_actual[flat(inst, car(element(formal)))] = element(actual);
      // With emplace an entry already present stays, so the first instance to record a symbol
      // remains its owner.
      for (node_ptr s : inst->symbols)
        owner_.emplace(s, inst);
    }
  }

  // All symbols of the instance and of every instance below it.
  void add_instance_symbols(Instance* top) {
    // Names are added to work_ straight from the declarations, so they need no test for being
    // declared.
    std::vector<Instance*> todo{top};
    while (!todo.empty()) {
      Instance* inst = todo.back();
      todo.pop_back();
      for (Oiter (*items)(HrcNode_ptr) :
           {HrcNode_get_state_variables_iter, HrcNode_get_frozen_variables_iter,
            HrcNode_get_input_variables_iter, HrcNode_get_formal_parameters_iter,
            HrcNode_get_defines_iter, HrcNode_get_array_defines_iter})
        for (Oiter i = items(inst->node); !Oiter_is_end(i); i = Oiter_next(i))
          work_.add(flat(inst, car(element(i))));
      for (Instance* kid : inst->children)
        todo.push_back(kid);
    }
  }

  // Finds defines whose name starts with a child instance or a formal parameter. Such a name can
  // resolve to a symbol outside the instance's own context, and dependencies carry that resolved
  // name; declare() uses the alias to find the define again.
  void compute_define_aliases() {
    for (auto& p : instances_) {
      Instance* inst = p.get();
      std::unordered_set<node_ptr> heads;
      for (Instance* kid : inst->children)
        heads.insert(normalize(HrcNode_get_instance_name(kid->node)));
      for (Oiter i = HrcNode_get_formal_parameters_iter(inst->node); !Oiter_is_end(i);
           i = Oiter_next(i))
        heads.insert(normalize(car(element(i))));
      for (Oiter (*items)(HrcNode_ptr) : {HrcNode_get_defines_iter, HrcNode_get_array_defines_iter})
        for (Oiter i = items(inst->node); !Oiter_is_end(i); i = Oiter_next(i)) {
          node_ptr name = normalize(car(element(i)));
          // A name that starts with something else gets no alias, and declare() then looks it up
          // by its flattened name.
          if (heads.count(first_component(name)) == 0) continue;
          node_ptr resolved = resolve(name, inst->context);
          if (resolved != nullptr) aliases_[flat(inst, name)] = resolved;
        }
    }
  }

  // The first identifier of a dotted or indexed name.
  static node_ptr first_component(node_ptr name) {
    // Follows the left children to the innermost part. For a.b[3] it passes the index, then b, and
    // returns a. A dotted name with an empty left side yields its right side.
    while (name != Nil) {
      const int t = node_get_type(name);
      if (t != DOT && t != ARRAY && t != BIT) return name;
      if (car(name) == Nil) return cdr(name);
      name = car(name);
    }
    return Nil;
  }

  // ---- Names -----------------------------------------------------------------

  node_ptr normalize(node_ptr n) {
    // Brings equal expressions to one shared node, without which the pointer comparisons in the
    // sets and maps would miss equal names. Nil is passed through.
    return n == Nil ? Nil : MasterNormalizer_normalize_node(TesselEnv_normalizer(env_), n);
  }

  // Answers null when the name has no resolved form in the context; callers test for it before
  // using the result.
  node_ptr resolve(node_ptr name, node_ptr context) {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st_, name, context);
    return ResolveSymbol_get_resolved_name(rs);
  }

  // Removes array subscripts from the outside in, x[2][3] to x[2] to x. Bit selections are left
  // alone.
  static node_ptr strip_indexes(node_ptr s) {
    while (s != Nil && node_get_type(s) == ARRAY)
      s = car(s);
    return s;
  }

  // Covers plain and array defines alike, since localisation treats both as names with a body to
  // follow.
  bool is_define(node_ptr s) const {
    return SymbTable_is_symbol_define(st_, s) || SymbTable_is_symbol_array_define(st_, s);
  }

  bool is_instance(node_ptr s) const { return s != Nil && by_context_.count(s) != 0; }

  void report_undefined(node_ptr s) {
    StreamMgr_nprint_error(TesselEnv_streams(env_), TesselEnv_wff_printer(env_),
                           "HrcLocalization: Undefined symbol \"%N\"\n", s);
  }

  // ---- Dependencies ------------------------------------------------------------

  // The symbols the expression depends on in the context, memoised per
  // (expression, context).
  const std::vector<node_ptr>& deps(node_ptr expr, node_ptr context) {
    // The key is the expression node as passed in, with its context, because the same name means
    // different symbols in different instances. The returned reference outlives later insertions,
    // since an unordered_map does not move its elements; add_deps relies on this when param_deps
    // calls deps again.
    auto key = std::make_pair(expr, context);
    auto found = deps_cache_.find(key);
    if (found != deps_cache_.end()) return found->second;
    OrderedSet out;
    if (expr != Nil) {
      node_ptr e0 = normalize(expr);
      std::vector<std::pair<node_ptr, node_ptr>> todo;
      // A bare leaf contributes no symbols, so the result for it is empty and is cached as well.
      if (!node_is_leaf(e0)) todo.emplace_back(e0, context);
      std::unordered_set<std::pair<node_ptr, node_ptr>, PairHash> seen;
      while (!todo.empty()) {
        auto [e, c] = todo.back();
        todo.pop_back();
        // The seen set stops shared subexpressions from being walked twice and ends the walk when
        // bodies or actual parameters lead back to a pair already visited.
        if (e == Nil || node_is_leaf(e) || !seen.insert({e, c}).second) continue;
        switch (node_get_type(e)) {
        case CONTEXT:
          // The body is read in the current context extended by the one it carries: under a, an
          // expression placed in context b is resolved in a.b.
          todo.emplace_back(cdr(e), hrc_prefix_utils_concat_context(env_, c, car(e)));
          break;
        case ARRAY: {
          node_ptr r = resolve(e, c);
          // If the indexed name as a whole resolves to a define, that name is the dependency.
          // Otherwise t[i] depends on what t and i depend on, so both sides are walked.
          if (r != nullptr && is_define(r)) {
            out.add(r);
          } else {
            todo.emplace_back(car(e), c);
            todo.emplace_back(cdr(e), c);
          }
          break;
        }
        case SELF:
          break;
        case ATOM:
        case DOT:
        case BIT:
          name_deps(e, c, out, todo);
          break;
        default:
          // For any other operator the operands carry the symbols. The operator itself adds
          // nothing.
          if (car(e) != Nil) todo.emplace_back(car(e), c);
          if (cdr(e) != Nil) todo.emplace_back(cdr(e), c);
        }
      }
    }
    // The members are copied into the cache because out lives only for this call.
    return deps_cache_.emplace(key, std::vector<node_ptr>(out.items())).first->second;
  }

  void name_deps(node_ptr e, node_ptr c, OrderedSet& out,
                 std::vector<std::pair<node_ptr, node_ptr>>& todo) {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st_, e, c);
    node_ptr r = ResolveSymbol_get_resolved_name(rs);
    // Names that do not resolve and constants are dropped silently, since neither has constraints
    // or a declaration to bring along.
    if (r == nullptr || ResolveSymbol_is_constant(rs)) return;
    // A parameter is followed to its actual, which must be read in the context where it was
    // written, not in that of the instance using it. With c.p bound to y in the top module, a use
    // of p reports both c.p and y.
    if (SymbTable_is_symbol_parameter(st_, r)) {
      todo.emplace_back(SymbTable_get_actual_parameter(st_, r),
                        SymbTable_get_actual_parameter_context(st_, r));
    } else if (SymbTable_is_symbol_define(st_, r)) {
      todo.emplace_back(SymbTable_get_define_body(st_, r), SymbTable_get_define_context(st_, r));
    } else if (SymbTable_is_symbol_array_define(st_, r)) {
      todo.emplace_back(SymbTable_get_array_define_body(st_, r),
                        SymbTable_get_array_define_context(st_, r));
    }
    // The name itself is recorded besides what it stands for, so the define or parameter is kept
    // together with the symbols beneath it.
    out.add(r);
  }

  // Per instance, once: each symbol a formal parameter depends on -> those
  // formal parameters.
  const std::unordered_map<node_ptr, std::vector<node_ptr>>& param_deps(Instance* inst) {
    // The map does not change once it is filled, so callers may hold the reference for the whole
    // pass.
    if (inst->param_deps_done) return inst->param_deps;
    inst->param_deps_done = true;
    // Actual parameters are written in the enclosing module, so they are resolved in the parent's
    // context. For c : M(a.x) at the top, with formal p, the entry is a.x -> c.p.
    node_ptr outer = inst->parent == nullptr ? Nil : inst->parent->context;
    for (auto& [formal, actual] : inst->formal_actual) {
      for (node_ptr s : deps(car(actual), outer))
        inst->param_deps[s].push_back(formal);
      // Whole instances passed as parameters.
      node_ptr a = normalize(car(actual));
      if (a != Nil && (node_get_type(a) == ATOM || node_get_type(a) == DOT)) {
        // For c : M(a), where a is an instance, the entry is a -> c.p. A symbol such as a.x then
        // reaches c.p only through its context, as symbol_and_contexts and pass_instance look it
        // up.
        node_ptr whole = hrc_prefix_utils_concat_context(env_, outer, a);
        if (is_instance(whole)) inst->param_deps[whole].push_back(formal);
      }
    }
    return inst->param_deps;
  }

  // The symbol and each of its contexts up to the top.
  static std::vector<node_ptr> symbol_and_contexts(node_ptr s) {
    // For a.b.x the result is a.b.x, a.b, a. The symbol comes first, and the walk ends at Nil or
    // at a node that is no dot, index or bit selection.
    std::vector<node_ptr> out;
    for (node_ptr t = s; t != Nil;) {
      out.push_back(t);
      const int k = node_get_type(t);
      if (k != DOT && k != ARRAY && k != BIT) break;
      t = car(t);
    }
    return out;
  }

  // Adds the dependencies of a kept expression to the record.
  void add_deps(HrcVarDependencies_ptr rec, const std::vector<node_ptr>& symbols, Instance* inst) {
    // Each symbol is handled twice: first the formals through which it may enter this instance are
    // recorded, then the symbol itself under its own class. The record later decides which
    // parameters survive and what work follows.
    const auto& pd = param_deps(inst);
    for (node_ptr s : symbols) {
      for (node_ptr k : symbol_and_contexts(s)) {
        auto found = pd.find(k);
        if (found == pd.end()) continue;
        for (node_ptr formal : found->second)
          HrcVarDependencies_add_parameter(rec, formal, k);
      }
      if (SymbTable_is_symbol_var(st_, s)) {
        HrcVarDependencies_add_variable(rec, s);
      } else if (SymbTable_is_symbol_parameter(st_, s)) {
        HrcVarDependencies_add_parameter(rec, s, SymbTable_get_actual_parameter(st_, s));
      } else if (is_define(s)) {
        // An indexed element of a define is recorded under the define's base name, d[1] as d,
        // because declare() compares whole declared names.
        HrcVarDependencies_add_define(rec, s);
      } else if (node_get_type(s) == ARRAY && is_define(strip_indexes(s))) {
        HrcVarDependencies_add_define(rec, strip_indexes(s));
      } else if (SymbTable_is_symbol_variable_array(st_, s)) {
        HrcVarDependencies_add_variable(rec, s);
      } else if (!is_instance(s)) {
        // A symbol of no known class would leave a kept constraint without a declaration, so the
        // run ends here. Instance names are exempt, as they need none.
        report_undefined(s);
        ErrorMgr_tessel_exit(TesselEnv_errors(env_), 1);
      }
    }
  }

  // Whether the constraint of the instance mentions the symbol.
  bool mentions(Instance* inst, node_ptr expr, node_ptr s) {
    // The dependencies are already followed through parameters and defines, so a constraint on
    // define d also mentions the variables in d's body. An unknown name counts only when it lies
    // under this instance's context.
    const auto& d = deps(expr, inst->context);
    if (std::find(d.begin(), d.end(), s) == d.end()) return false;
    return SymbTable_is_symbol_declared(st_, s) || hrc_prefix_utils_is_subprefix(inst->context, s);
  }

  bool is_formal_with_actual(Instance* inst, node_ptr s) const {
    return inst->formal_actual.count(s) != 0;
  }

  // ---- Copies --------------------------------------------------------------------

  void ensure_copy(Instance* inst) {
    // Creates the missing copies from the instance upwards and stops at the first that exists.
    // Every copy therefore has copies of all its ancestors: for a.b with only the root copied, a.b
    // and a are created, and finish_copies can link them without gaps.
    for (Instance* i = inst; i != nullptr && i->copy == nullptr; i = i->parent) {
      HrcNode_ptr c = HrcNode_create(env_);
      HrcNode_set_name(c, hrc_prefix_utils_assign_module_name(i->node, i->context));
      HrcNode_set_instance_name(c, HrcNode_get_instance_name(i->node));
      HrcNode_set_symbol_table(c, HrcNode_get_symbol_table(i->node));
      HrcNode_set_lineno(c, HrcNode_get_lineno(i->node));
      // Constants are carried over in full, because the passes track variables, defines and
      // parameters but not the constants an expression uses.
      Olist_ptr constants = Olist_create();
      for (Oiter it = HrcNode_get_constants_iter(i->node); !Oiter_is_end(it); it = Oiter_next(it))
        Olist_append(constants, Oiter_element(it));
      HrcNode_replace_constants(c, constants);
      i->copy = c;
    }
  }

  node_ptr fresh(node_ptr entry) {
    // The new node has the same type, children and line number as the entry; only the top node is
    // duplicated, the expressions below it are shared.
    return NodeMgr_new_lined_node(nm_, node_get_type(entry), car(entry), cdr(entry),
                                  node_get_lineno(entry));
  }

  // ---- The passes -------------------------------------------------------------

  void passes() {
    // A symbol is worked on in one pass only. If x depends on y and y on x, pass one handles x and
    // adds y, pass two handles y and adds x, which is already processed, so the work runs out.
    OrderedSet processed;
    while (!work_.empty() || !declared_only_.empty()) {
      const std::vector<node_ptr> w = work_.items(); // a copy: the pass changes work
      for (node_ptr s : w)
        processed.add(s);
      // Symbols found during the walk are gathered here and start in the next pass, so that
      // instances already visited in this pass see them too.
      added_ = OrderedSet();
      std::vector<Instance*> todo{instances_.front().get()};
      // Parents are visited before their children. A symbol a child leaves in declared_only_ for
      // its parent is thus claimed one pass later, which is why the outer loop also waits for that
      // set to empty.
      while (!todo.empty()) {
        Instance* inst = todo.back();
        todo.pop_back();
        pass_instance(inst, w);
        // Visited in declaration order.
        for (auto it = inst->children.rbegin(); it != inst->children.rend(); ++it)
          todo.push_back(*it);
      }
      // Rebuilt from nothing, minus what has been handled; without the test, mutual dependencies
      // would keep the loop running.
      work_ = OrderedSet();
      for (node_ptr s : added_.items())
        if (!processed.has(s)) work_.add(s);
      // A symbol no instance declares would never be claimed.
      std::vector<node_ptr> unclaimed;
      // A symbol with an owner is claimed when that instance is next visited. One without would
      // stay in the set and the outer loop would not end, so it is reported and removed.
      for (node_ptr s : declared_only_.items())
        if (owner_.count(s) == 0) unclaimed.push_back(s);
      for (node_ptr s : unclaimed) {
        report_undefined(s);
        declared_only_.remove(s);
      }
    }
  }

  void pass_instance(Instance* inst, const std::vector<node_ptr>& w) {
    std::vector<node_ptr> candidates;
    const auto& pd = param_deps(inst);
    for (node_ptr s : w) {
      // A symbol concerns the instance if it lies at or below its context, or if it comes in
      // through a parameter. For a.x, the root and a qualify by context, and a sibling c : M(a.x)
      // by parameter.
      const bool under = hrc_prefix_utils_is_subprefix(inst->context, s);
      bool via_param = !under && pd.count(s) != 0;
      if (!under && !via_param) {
        // When an instance is passed whole, param_deps is keyed by the instance and not by its
        // symbols, so the context of the symbol is tried as well.
        node_ptr first = hrc_prefix_utils_get_first_subcontext(s);
        via_param = first != Nil && pd.count(first) != 0;
      }
      if (!under && !via_param) continue;
      // A symbol the copy already declares is not localised here a second time.
      if (inst->copy != nullptr && inst->copy_symbols.count(s) != 0) continue;
      candidates.push_back(s);
    }
    if (!candidates.empty()) {
      // The copy has to exist before localize_symbol, which adds assignments to it and replaces
      // its parameter lists. Instances without candidates or claims get no copy of their own.
      ensure_copy(inst);
      for (node_ptr s : candidates)
        localize_symbol(inst, s);
    }
    // Claims are gathered first and removed afterwards, so the set is not changed while its
    // members are being read.
    std::vector<node_ptr> claimed;
    for (node_ptr s : declared_only_.items())
      if (inst->symbols.count(s) != 0) claimed.push_back(s);
    // A candidate owned by another instance is claimed as well. For a.x seen from the root nothing
    // is declared, since the root has no such entry; localize_symbol puts a.x back when the same
    // pass reaches a.
    for (node_ptr s : candidates)
      if (declared_only_.has(s) && inst->symbols.count(s) == 0) claimed.push_back(s);
    if (claimed.empty()) return;
    for (node_ptr s : claimed)
      declared_only_.remove(s);
    ensure_copy(inst);
    std::unique_ptr<HrcVarDependencies, void (*)(HrcVarDependencies_ptr)> rec(
        HrcVarDependencies_create(nm_), HrcVarDependencies_destroy);
    for (node_ptr s : claimed) {
      // Defines are tested before parameters and variables, and the class chosen here decides
      // which set of the record declare() searches for the name.
      if (is_define(s)) {
        HrcVarDependencies_add_define(rec.get(), s);
      } else if (is_formal_with_actual(inst, s)) {
        HrcVarDependencies_add_parameter(rec.get(), s, car(inst->formal_actual[s]));
      } else {
        HrcVarDependencies_add_variable(rec.get(), s);
      }
    }
    // The record holds only the claimed names. Parameters that are not in it survive the pruning
    // through kept_formals.
    declare(inst, rec.get());
    prune_parameters(inst, rec.get(), Nil);
  }

  void localize_symbol(Instance* inst, node_ptr s) {
    const bool define = is_define(s);
    // A plain formal parameter is not a declaration to make: prune_parameters keeps it. Every
    // other symbol is queued so that its owner declares it.
    if (define || !is_formal_with_actual(inst, s)) declared_only_.add(s);
    std::unique_ptr<HrcVarDependencies, void (*)(HrcVarDependencies_ptr)> rec(
        HrcVarDependencies_create(nm_), HrcVarDependencies_destroy);
    HrcNode_ptr n = inst->node;
    for (const ConstraintList& list : CONSTRAINT_LISTS) {
      for (Oiter i = Olist_first(n->lists[list.kind]); !Oiter_is_end(i); i = Oiter_next(i)) {
        node_ptr entry = element(i);
        // The entry was already taken for another symbol, and its dependencies were recorded then.
        if (inst->selected.count(entry) != 0) continue;
        if (list.assign != 0) {
          // Only the assigned side decides. An assignment next(x) := y is taken for x; the
          // constraints on y are a matter for y's own turn.
          if (!mentions(inst, car(entry), s)) continue;
          // An assignment the copy cannot accept stays unselected and adds no dependencies, so
          // rebuild_lists leaves it out too.
          if (!HrcNode_can_declare_assign(inst->copy, car(entry), list.assign)) continue;
          node_ptr copy = fresh(entry);
          switch (list.kind) {
          // Assignments enter the copy at once, unlike the other constraints, which are only
          // marked as selected. The order in which they arrive does not matter, because
          // rebuild_lists replaces these lists.
          case HrcNode::INVAR_ASSIGNS:
            HrcNode_add_invar_assign_expr(inst->copy, copy);
            break;
          case HrcNode::INIT_ASSIGNS:
            HrcNode_add_init_assign_expr(inst->copy, copy);
            break;
          default:
            HrcNode_add_next_assign_expr(inst->copy, copy);
          }
          inst->selected.insert(entry);
          // Both sides count: the names in the assigned expression need declarations as much as
          // those in the value.
          add_deps(rec.get(), deps(car(entry), inst->context), inst);
          add_deps(rec.get(), deps(cdr(entry), inst->context), inst);
          continue;
        }
        node_ptr expr = list.property ? car(entry) : entry;
        if (!mentions(inst, expr, s)) continue;
        inst->selected.insert(entry);
        add_deps(rec.get(), deps(expr, inst->context), inst);
      }
    }
    // The body of a define must be covered even when no constraint was taken for it, or the
    // declared define would refer to names the copy lacks.
    if (define) add_deps(rec.get(), deps(s, Nil), inst);
    // Defines become new work in both modes, because keeping one obliges the copy to keep what its
    // body refers to.
    Set_t defines = HrcVarDependencies_get_defines_set(rec.get());
    for (Set_Iterator_t it = Set_GetFirstIter(defines); !Set_IsEndIter(it);
         it = Set_GetNextIter(it))
      added_.add(Set_GetMember(defines, it));
    // With next(x) := y taken for x, the recursive mode makes y work and so brings in its
    // constraints. The other mode only declares y, which leaves y unconstrained and gives the
    // localised model more runs than the whole one.
    Set_t vars = HrcVarDependencies_get_variables_set(rec.get());
    for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      (recursive_ ? added_ : declared_only_).add(Set_GetMember(vars, it));
    // A symbol that is itself a parameter is retained explicitly, since no kept expression need
    // have put it in the record.
    prune_parameters(inst, rec.get(), SymbTable_is_symbol_parameter(st_, s) ? s : Nil);
  }

  // Declares in the copy the instance's variables and defines named in the
  // record.
  void declare(Instance* inst, HrcVarDependencies_ptr rec) {
    Set_t vars = HrcVarDependencies_get_variables_set(rec);
    Set_t defines = HrcVarDependencies_get_defines_set(rec);
    const struct {
      Oiter (*items)(HrcNode_ptr);
      void (*add)(HrcNode_ptr, node_ptr);
      bool define;
    } kinds[] = {
        {HrcNode_get_state_variables_iter, HrcNode_add_state_variable, false},
        {HrcNode_get_input_variables_iter, HrcNode_add_input_variable, false},
        {HrcNode_get_frozen_variables_iter, HrcNode_add_frozen_variable, false},
        {HrcNode_get_defines_iter, HrcNode_add_define, true},
        {HrcNode_get_array_defines_iter, HrcNode_add_array_define, true},
    };
    // Walks the declarations of the input rather than the record, so only names belonging to this
    // instance are declared and each goes to the list of its own kind.
    for (const auto& k : kinds)
      for (Oiter i = k.items(inst->node); !Oiter_is_end(i); i = Oiter_next(i)) {
        node_ptr entry = element(i);
        // An entry declared in an earlier pass is skipped, which keeps repeated claims from
        // declaring a name twice.
        if (inst->declared.count(entry) != 0) continue;
        node_ptr name = flat(inst, car(entry));
        if (k.define) {
          auto alias = aliases_.find(name);
          // The record may hold either spelling of an aliased define, the resolved or the
          // flattened one, so both are tried.
          node_ptr key = alias == aliases_.end() ? name : alias->second;
          if (!Set_IsMember(defines, key) && !Set_IsMember(defines, name)) continue;
        } else if (!Set_IsMember(vars, name)) {
          continue;
        }
        inst->declared.insert(entry);
        // From here on pass_instance no longer takes this name as a candidate for the instance.
        inst->copy_symbols.insert(name);
        k.add(inst->copy, fresh(entry));
      }
  }

  // Rebuilds both parameter lists from the input on each call. With formals (p, q, r), q kept
  // earlier and r newly needed, the result is (q, r) with the matching actuals: the original order
  // holds, and p is dropped until something needs it.
  void prune_parameters(Instance* inst, HrcVarDependencies_ptr rec, node_ptr retain) {
    HrcNode_ptr n = inst->node;
    if (HrcNode_get_formal_parameters_length(n) == 0) return;
    Olist_ptr formals = Olist_create();
    Olist_ptr actuals = Olist_create();
    std::vector<node_ptr> newly;
    Oiter formal = HrcNode_get_formal_parameters_iter(n);
    for (Oiter actual = HrcNode_get_actual_parameters_iter(n);
         !Oiter_is_end(actual) && !Oiter_is_end(formal);
         actual = Oiter_next(actual), formal = Oiter_next(formal)) {
      node_ptr name = flat(inst, car(element(formal)));
      const bool had = inst->kept_formals.count(name) != 0;
      // The set of kept parameters only grows. One kept earlier stays even if the present record
      // does not name it, since a constraint taken then may use it.
      if (!had && name != retain && !HrcVarDependencies_has_formal_parameter(rec, name)) continue;
      // Formal and actual are appended together, so the two lists keep equal length and still
      // match by position.
      Olist_append(formals, fresh(element(formal)));
      Olist_append(actuals, fresh(element(actual)));
      // Only the first time a parameter is kept does its actual bring new symbols; later calls
      // would find the same ones.
      if (!had) {
        inst->kept_formals.insert(name);
        inst->copy_symbols.insert(name);
        newly.push_back(car(element(actual)));
      }
    }
    HrcNode_replace_formal_parameters(inst->copy, formals);
    HrcNode_replace_actual_parameters(inst->copy, actuals);
    // Actual parameters are expressions of the enclosing module, so the symbols they need are
    // looked up in the parent's context.
    node_ptr outer = inst->parent == nullptr ? Nil : inst->parent->context;
    for (node_ptr actual : newly)
      for (node_ptr s : deps(actual, outer)) {
        // Instance names need no declaration, and names the table does not know cannot be given
        // one.
        if (is_instance(s) || !SymbTable_is_symbol_declared(st_, s)) continue;
        // A define must still be expanded in either mode, while a variable in the non-recursive
        // mode needs only its declaration in the instance that owns it.
        if (recursive_ || is_define(s)) {
          added_.add(s);
        } else {
          declared_only_.add(s);
        }
      }
  }

  // ---- The result ------------------------------------------------------------

  void finish_copies() {
    Instance* root = instances_.front().get();
    // The root is copied even if nothing was localised, so run() returns a hierarchy in any case.
    ensure_copy(root);
    for (auto& p : instances_) {
      Instance* inst = p.get();
      if (inst->copy == nullptr) continue;
      rebuild_lists(inst);
      // Children copies, pushed so that they iterate in the original order.
      std::vector<HrcNode_ptr> kids = children_in_order(inst->node);
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        // The child is found through its context, the key under which build_tree stored it. A
        // child without a copy held nothing of interest and is left out of the result.
        Instance* kid = by_context_.at(
            hrc_prefix_utils_concat_context(env_, inst->context, HrcNode_get_instance_name(*it)));
        if (kid->copy == nullptr) continue;
        HrcNode_set_parent(kid->copy, inst->copy);
        HrcNode_add_child_hrc_node(inst->copy, kid->copy);
      }
    }
    // The root's list, first filled from its input node by ensure_copy, is replaced by every
    // constant of the table that is an identifier or a dotted name. Constants of other node types,
    // such as numbers, are not listed.
    Olist_ptr constants = Olist_create();
    SymbTableIter it;
    SYMB_TABLE_FOREACH(st_, it, STT_CONSTANT) {
      node_ptr c = SymbTable_iter_get_symbol(st_, &it);
      if (node_get_type(c) == ATOM || node_get_type(c) == DOT) Olist_append(constants, c);
    }
    HrcNode_replace_constants(root->copy, constants);
  }

  // The kept constraints in the instance's order.
  void rebuild_lists(Instance* inst) {
    // Constraints were selected symbol by symbol over several passes, so their order of arrival
    // differs from the source. This table pairs each list with its setter; a list added to
    // CONSTRAINT_LISTS is needed here too, or its selected entries never reach the copy.
    const struct {
      int kind;
      void (*replace)(HrcNode_ptr, Olist_ptr);
    } lists[] = {
        {HrcNode::INVAR_ASSIGNS, HrcNode_replace_invar_assign_exprs},
        {HrcNode::INIT_ASSIGNS, HrcNode_replace_init_assign_exprs},
        {HrcNode::NEXT_ASSIGNS, HrcNode_replace_next_assign_exprs},
        {HrcNode::INIT_EXPRS, HrcNode_replace_init_exprs},
        {HrcNode::TRANS_EXPRS, HrcNode_replace_trans_exprs},
        {HrcNode::INVAR_EXPRS, HrcNode_replace_invar_exprs},
        {HrcNode::COMPASSION_EXPRS, HrcNode_replace_compassion_exprs},
        {HrcNode::JUSTICE_EXPRS, HrcNode_replace_justice_exprs},
        {HrcNode::CTL_PROPS, HrcNode_replace_ctl_properties},
        {HrcNode::LTL_PROPS, HrcNode_replace_ltl_properties},
        {HrcNode::PSL_PROPS, HrcNode_replace_psl_properties},
        {HrcNode::INVAR_PROPS, HrcNode_replace_invar_properties},
        {HrcNode::COMPUTE_PROPS, HrcNode_replace_compute_properties},
    };
    for (const auto& l : lists) {
      Olist_ptr kept = Olist_create();
      // Walking the input list and keeping the selected entries restores the original order: with
      // entries 1, 2, 3 selected as 3 then 1, the copy holds 1, 3.
      for (Oiter i = Olist_first(inst->node->lists[l.kind]); !Oiter_is_end(i); i = Oiter_next(i))
        if (inst->selected.count(element(i)) != 0)
          Olist_append(kept, owned_list(l.kind) ? fresh(element(i)) : element(i));
      l.replace(inst->copy, kept);
    }
  }

  TesselEnv_ptr env_;
  NodeMgr_ptr nm_;
  SymbTable_ptr st_;
  bool recursive_;
  // Set once the copies are linked and about to be returned; it marks the change of ownership that
  // the destructor checks.
  bool done_ = false;
  std::vector<std::unique_ptr<Instance>> instances_; // the root first
  // Holds every instance of the input, with the root under Nil. It serves both to find an instance
  // and to tell instance names from other symbols.
  std::unordered_map<node_ptr, Instance*> by_context_;
  std::unordered_map<node_ptr, Instance*> owner_; // symbol -> declaring instance
  // Flattened name of a define to the name it resolves to, for the defines found by
  // compute_define_aliases only.
  std::unordered_map<node_ptr, node_ptr> aliases_;
  std::unordered_map<std::pair<node_ptr, node_ptr>, std::vector<node_ptr>, PairHash> deps_cache_;
  // The symbols whose constraints the current pass looks for.
  OrderedSet work_;
  // Symbols that need a declaration in their owner, but whose constraints are not sought on
  // account of being in this set.
  OrderedSet declared_only_;
  OrderedSet added_;
};

} // namespace

// The caller owns the returned hierarchy and releases it with HrcNode_destroy_recur. The input is
// only read, though parts of its expressions are shared with the result.
HrcNode_ptr hrc_localize_localize_hierarchy(HrcNode_ptr root, Set_t symbols, bool recursive) {
  Localizer localizer(root, recursive);
  return localizer.run(symbols);
}

HrcNode_ptr Hrc_localize_hierarchy_with_vars_file(TesselEnv_ptr env, HrcNode_ptr root, FILE* file,
                                                  bool recursive) {
  std::unique_ptr<ParserOrd, void (*)(ParserOrd_ptr)> parser(ParserOrd_create(env),
                                                             ParserOrd_destroy);
  // A file that does not read (the reader has reported where) localises to
  // nothing: the call ends through the error manager.
  if (ParserOrd_parse_from_file(parser.get(), file) != 0)
    ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
  // Set_AddMember returns the set to go on with, so its result is assigned on each turn, and the
  // holder is made only after the last addition.
  Set_t set = Set_MakeEmpty();
  NodeList_ptr names = ParserOrd_get_vars_list(parser.get());
  for (ListIter_ptr i = NodeList_get_first_iter(names); !ListIter_is_end(i);
       i = ListIter_get_next(i))
    set = Set_AddMember(set, NodeList_get_elem_at(names, i));
  SetHold hold{set};
  return hrc_localize_localize_hierarchy(root, hold.set, recursive);
}

namespace {

OptsHandler_ptr options(TesselEnv_ptr env) {
  return OptsHandler_get_instance(env);
}

// The context of a contextualised property, nil otherwise.
node_ptr prop_context(Prop_ptr prop) {
  node_ptr expr = Prop_get_expr(prop);
  return expr != Nil && node_get_type(expr) == CONTEXT ? car(expr) : Nil;
}

// Whether the counterexample of the property executes on the whole model
// over the symbols of the localised machine.
bool replays_on_whole_model(TesselEnv_ptr env, Prop_ptr prop, SexpFsm_ptr local) {
  // A property numbers its trace from 1, with 0 for none, while the trace manager is asked with an
  // index from 0: trace 3 is fetched at index 2.
  const int index = Prop_get_trace(prop);
  if (index < 1) return false;
  Trace_ptr trace = TraceMgr_get_trace_at_index(TesselEnv_traces(env), index - 1);
  // The executor works on the machine of the environment, not on the localised one. Only the
  // symbols of the local machine are imposed, so the values of the others are for the executor to
  // complete.
  BDDPartialTraceExecutor_ptr exec =
      BDDPartialTraceExecutor_create(TesselEnv_bdd_fsm(env), TesselEnv_bdd_enc(env));
  int steps = 0;
  Trace_ptr done = PartialTraceExecutor_execute(PARTIAL_TRACE_EXECUTOR(exec), trace,
                                                SexpFsm_get_symbols_list(local), &steps);
  BDDPartialTraceExecutor_destroy(exec);
  // Null means that the run could not be completed on the whole model. A completed trace serves
  // only as the answer and is released here.
  if (done == nullptr) return false;
  Trace_destroy(done);
  return true;
}

void print_trace_verdict(TesselEnv_ptr env, bool compatible) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  if (compatible) {
    StreamMgr_print_output(streams, "-- The trace has been proved to be compatible with the "
                                    "original model, the result is trustable\n");
    return;
  }
  StreamMgr_print_output(streams, "******** WARNING ********\n");
  StreamMgr_print_output(streams,
                         "The trace is not compatible with the original model: This result is "
                         "not trustable\n");
  StreamMgr_print_output(streams, "******** WARNING ********\n");
}

// The machines of one local check; released whichever way the check ends.
struct LocalMachines {
  TesselEnv_ptr env;
  Prop_ptr prop;
  HrcNode_ptr hierarchy = nullptr;
  SymbTable_ptr st = nullptr;
  SexpFsm_ptr sexp = nullptr;
  BddFsm_ptr bdd = nullptr;
  BoolSexpFsm_ptr bool_fsm = nullptr;
  // The machines go before the table and the hierarchy they were built from. The property's
  // pointers are cleared as well, since it outlives this object and would otherwise keep the
  // addresses of destroyed machines.
  ~LocalMachines() {
    if (bool_fsm != nullptr) BoolSexpFsm_destroy(bool_fsm);
    if (bdd != nullptr) BddFsm_destroy(bdd);
    if (sexp != nullptr) SexpFsm_destroy(sexp);
    Prop_set_scalar_sexp_fsm(prop, nullptr);
    Prop_set_bool_sexp_fsm(prop, nullptr);
    Prop_set_bdd_fsm(prop, nullptr);
    Prop_set_be_fsm(prop, nullptr);
    if (st != nullptr) CaldraSymbTable_destroy(st);
    if (hierarchy != nullptr) HrcNode_destroy_recur(hierarchy);
  }
};

} // namespace

void Mc_CheckLocalizedInvarOverSet(TesselEnv_ptr env, Prop_ptr prop, bool recursive, Set_t set,
                                   bool silent) {
  OptsHandler_ptr opts = options(env);
  LocalMachines m{env, prop};
  // With a null set nothing is localised, and the property is checked with whatever machine the
  // checker itself obtains.
  if (set != nullptr) {
    if (opt_verbose_level_ge(opts, 1)) {
      Logger_ptr logger = TesselEnv_logger(env);
      Logger_log(logger, "Verifying property ");
      Prop_print(prop, Logger_get_ostream(logger), PROP_PRINT_FMT_FORMATTED);
      Logger_nlog(logger, TesselEnv_wff_printer(env), " using localization in '%N'\n",
                  prop_context(prop));
    }
    m.hierarchy = hrc_localize_localize_hierarchy(TesselEnv_hierarchy(env), set, recursive);
    // The localised model is flattened into its own table, because its symbols carry the same
    // flattened names as those of the whole model.
    m.st = CaldraSymbTable_create(env);
    m.sexp = HrcToSexpFsm(env, m.hierarchy, m.st, nullptr);
    SexpFsm_ptr scalar = m.sexp;
    if (opt_cone_of_influence(opts)) {
      Prop_apply_coi_for_scalar(env, prop);
      scalar = Prop_get_scalar_sexp_fsm(prop);
    } else {
      Prop_set_scalar_sexp_fsm(prop, m.sexp);
    }
    m.bdd = FsmBuilder_create_bdd_fsm(TesselEnv_fsm_builder(env), TesselEnv_bdd_enc(env), scalar,
                                      static_cast<TransType>(get_partition_method(opts)));
    Prop_set_bdd_fsm(prop, m.bdd);
    if (opt_check_invar_strategy(opts) == MC_INVAR_BDD_BMC) {
      // This strategy needs the boolean machine built below and hence a finished BMC setup.
      // Without it the run ends through the error manager, and m releases what was built if the
      // stack is unwound.
      if (!cmp_struct_get_bmc_setup(Compile_phases(env))) {
        StreamMgr_print_error(TesselEnv_streams(env),
                              "BMC has not be initialized, unable to use BDD_BMC strategy\n");
        ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
      }
      SymbLayer_ptr det = SymbTable_get_layer(m.st, "determ");
      // The layer is created only if the table has none of that name yet.
      if (det == nullptr) det = SymbTable_create_layer(m.st, "determ", SYMB_LAYER_POS_DEFAULT);
      m.bool_fsm = BoolSexpFsm_create_from_scalar_fsm(m.sexp, TesselEnv_bdd_enc(env), det);
      Prop_set_bool_sexp_fsm(prop, m.bool_fsm);
    }
  }
  if (silent) {
    Mc_CheckInvarSilently(env, prop, nullptr);
  } else {
    Mc_CheckInvar(env, prop);
  }
  // A recursive localisation follows the constraints of every symbol it depends on, so its verdict
  // is taken as it is. A true result needs no replay either, because a model with more runs that
  // satisfies the invariant covers the runs of the whole one.
  if (set != nullptr && !recursive && Prop_get_status(prop) == Prop_False) {
    // The localised machine has more runs than the whole model: its "false"
    // stands only when the counterexample replays on the whole model. One
    // that does not (or a false without a trace) leaves the property
    // unchecked, so a later check decides it.
    const bool trusted = Prop_get_trace(prop) >= 1 && replays_on_whole_model(env, prop, m.sexp);
    if (Prop_get_trace(prop) >= 1) print_trace_verdict(env, trusted);
    // Resetting the trace number to 0 together with the status keeps the property from pointing at
    // a counterexample that was rejected.
    if (!trusted) {
      Prop_set_status(prop, Prop_Unchecked);
      Prop_set_trace(prop, 0);
    }
  }
}

void Mc_CheckLocalizedInvar(TesselEnv_ptr env, Prop_ptr prop, bool recursive) {
  // The set holds the instance name alone, which the localiser expands to all symbols of that
  // instance and those below it. For a property in a.b that covers a.b.x and a.b.c.y.
  SetHold hold{Set_MakeSingleton(prop_context(prop))};
  Mc_CheckLocalizedInvarOverSet(env, prop, recursive, hold.set, false);
}

namespace {

// Checks a contextualised invariant locally; otherwise reports why not and
// answers false.
bool check_one(TesselEnv_ptr env, Prop_ptr prop, bool recursive) {
  if (prop_context(prop) != Nil) {
    Mc_CheckLocalizedInvar(env, prop, recursive);
    return true;
  }
  StreamMgr_ptr streams = TesselEnv_streams(env);
  FILE* err = StreamMgr_get_error_stream(streams);
  StreamMgr_print_error(streams, "Cannot check invariant '");
  Prop_set_printer(err, prop, PROP_PRINT_FMT_FORMATTED);
  StreamMgr_print_error(streams, "'\n");
  StreamMgr_print_error(streams, "Localized invariant checking can be used only with "
                                 "contextualized invariant (i.e. in a MODULE instance)\n");
  return false;
}

} // namespace

int Mc_Invar_Loc_check_invar_loc(TesselEnv_ptr env, const char* text, int index, bool recursive) {
  PropDbAccessor_ptr db = TesselEnv_prop_db(env);
  // A given text takes the place of the index: it is parsed, added to the database and checked
  // under its new number. The value -1 from the parser means failure here, while in the index
  // argument it means all invariants.
  if (text != nullptr) {
    index = PropDbAccessor_prop_parse_and_add(db, TesselEnv_symb_table(env), text, Prop_Invar, Nil);
    if (index == -1) return 1;
  }
  if (index == -1) {
    // Properties that cannot be checked locally are reported and passed over, and the result is
    // still 0. For a single property the same case gives 1.
    for (Prop_ptr prop : PropDbAccessor_get_props_of_type(db, Prop_Invar))
      check_one(env, prop, recursive);
    return 0;
  }
  Prop_ptr prop = PropDbAccessor_get_prop_at_index(db, index);
  if (prop == nullptr || Prop_get_type(prop) != Prop_Invar) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "Specified property is not an invariant specification\n");
    return 1;
  }
  return check_one(env, prop, recursive) ? 0 : 1;
}

namespace {

void announce(StreamMgr_ptr streams, const char* step) {
  // The step text is passed as an argument and not as the format, so a percent sign in it would be
  // printed as it stands.
  StreamMgr_print_error(streams, "%s", step);
}

void ok(StreamMgr_ptr streams) {
  StreamMgr_print_error(streams, "OK\n");
}

void test_flattening(TesselEnv_ptr env, HrcNode_ptr root, FILE* out) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  announce(streams, "Step 1 (FH creation): ");
  {
    // Each step runs in a block with its own table, so symbols declared by one step cannot clash
    // with those of the next. The results are destroyed at once, since only the completion of the
    // step is tested.
    TableHold st = new_table(env);
    FlatHierarchy_destroy(HrcToFlatHierarchy(env, root, st.get(), nullptr));
  }
  ok(streams);
  announce(streams, "Step 2 (SEXPFSM creation): ");
  {
    TableHold st = new_table(env);
    SexpFsm_destroy(HrcToSexpFsm(env, root, st.get(), nullptr));
  }
  ok(streams);
  announce(streams, "Step 3 (ST population): ");
  {
    TableHold st = new_table(env);
    std::unique_ptr<HrcFlattener, void (*)(HrcFlattener_ptr)> f(
        HrcFlattener_create(env, root, st.get(), nullptr), HrcFlattener_destroy);
    // Here the table is filled without flattening the hierarchy first; step 4 runs the full
    // flattening before it writes the model.
    HrcFlattener_populate_symbol_table(f.get());
    HrcFlattener_get_flat_hierarchy(f.get());
  }
  ok(streams);
  announce(streams, "Step 4 (FH dumping): ");
  {
    TableHold st = new_table(env);
    std::unique_ptr<HrcFlattener, void (*)(HrcFlattener_ptr)> f(
        HrcFlattener_create(env, root, st.get(), nullptr), HrcFlattener_destroy);
    HrcFlattener_flatten_hierarchy(f.get());
    HrcFlattener_write_flatten_model(f.get(), out);
  }
  ok(streams);
}

void test_powerset(TesselEnv_ptr env, HrcNode_ptr root) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  announce(streams, "Localization on powerset:\n");
  std::vector<node_ptr> vars;
  // Without a "model" layer the list stays empty, no subset is tested, and only the final OK is
  // printed.
  if (SymbLayer_ptr layer = SymbTable_get_layer(st, "model")) {
    SymbLayerIter it;
    SYMB_LAYER_FOREACH(layer, it, STT_VAR) {
      vars.push_back(SymbLayer_iter_get_symbol(layer, &it));
    }
  }
  // Subsets as sorted index lists, each size built from the one below.
  std::vector<std::vector<size_t>> level{{}};
  for (size_t size = 1; size <= vars.size(); ++size) {
    std::vector<std::vector<size_t>> next;
    for (const auto& subset : level)
      for (size_t k = subset.empty() ? 0 : subset.back() + 1; k < vars.size(); ++k) {
        next.push_back(subset);
        next.back().push_back(k);
      }
    for (const auto& subset : next) {
      Set_t set = Set_MakeEmpty();
      for (size_t k : subset)
        set = Set_AddMember(set, vars[k]);
      // The subset is printed before the localiser runs, so the output names the failing set if
      // the run stops there.
      StreamMgr_print_error(streams, "Testing localizer on subset ");
      Set_PrintSet(TesselEnv_wff_printer(env), StreamMgr_get_error_stream(streams), set, nullptr,
                   nullptr);
      StreamMgr_print_error(streams, ": ");
      // Locals are destroyed in reverse order: the table first, then the localised hierarchy, and
      // the set last.
      SetHold hold{set};
      std::unique_ptr<HrcNode, void (*)(HrcNode_ptr)> local(
          hrc_localize_localize_hierarchy(root, set, true), HrcNode_destroy_recur);
      TableHold table = new_table(env);
      SexpFsm_destroy(HrcToSexpFsm(env, local.get(), table.get(), nullptr));
      ok(streams);
    }
    level = std::move(next);
  }
  ok(streams);
}

} // namespace

int Hrc_Localize_test_hrc_localization(TesselEnv_ptr env, bool powerset, const char* path) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  HrcNode_ptr root = TesselEnv_hierarchy(env);
  // In this mode the path is ignored, as the results go to the error stream.
  if (powerset) {
    test_powerset(env, root);
    return 0;
  }
  FILE* out = StreamMgr_get_error_stream(streams);
  if (path != nullptr) {
    out = std::fopen(path, "w");
    if (out == nullptr) {
      StreamMgr_print_error(streams, "Unable to open file \"%s\".\n", path);
      return 1;
    }
  }
  struct Close {
    FILE* f;
    bool owned;
    // Only a file opened here is closed; the error stream belongs to the stream manager and must
    // stay open.
    ~Close() {
      if (owned) std::fclose(f);
    }
  } close{out, path != nullptr};
  test_flattening(env, root, out);
  return 0;
}
