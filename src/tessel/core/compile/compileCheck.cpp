// Well-formedness checks of a flattened model: misplaced, nested and
// circular uses of `next` (memo "ccnh"), input variables where they are not
// allowed, and the assignments (targets, multiple assignments, a variable
// assigned both directly and through init/next). A failed check is a
// located error through the error manager. Circular assignments are found
// by a depth-first walk kept on an explicit stack, so long chains of
// definitions do not deepen the call stack.
#include "tessel/core/compile/compileCheck.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/PtrMap.h"
#include "tessel/core/utils/parser_lineno.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// A constant, or typeof (which reads the type of its operand, not its
// value): the checks below find no name in it to follow.
bool reads_no_value(int type) {
  return NodeType_is_constant(type) || type == TYPEOF;
}

struct CheckEnv {
  SymbTable_ptr st;
  TesselEnv_ptr env;
  ErrorMgr_ptr em;
  NodeMgr_ptr nm;
  PtrMap<node_ptr>& memo;
};

CheckEnv check_env(SymbTable_ptr st, const char* memo_name) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  return {st, env, TesselEnv_errors(env), TesselEnv_nodes(env),
          *SymbTable_get_handled_node_map(st, memo_name)};
}

node_ptr memo_find(const CheckEnv& c, node_ptr key) {
  const node_ptr* v = c.memo.find(key);
  return v != nullptr ? *v : Nil;
}

node_ptr mark(int v) {
  return reinterpret_cast<node_ptr>(static_cast<std::intptr_t>(v));
}
int mark_of(node_ptr v) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(v));
}

[[noreturn]] void next_error(CheckEnv& c, const char* msg) {
  c.memo.clear();
  ErrorMgr_rpterr(c.em, "%s", msg);
}

// The `next` check of an expression and, through their names, of the
// definitions it uses; true when a `next` is met. Definitions are entered
// through the memo: 3 while a body is being checked, 2 when it has a
// `next`, 1 when it has none. One explicit stack holds the operands still to
// check and the definitions being checked, so neither long operator chains
// nor long chains of definitions deepen the call stack.
class NextCheck {
public:
  explicit NextCheck(CheckEnv& c) : c_(c) {}

  bool run(node_ptr expr, node_ptr context, bool next_allowed, bool in_next) {
    found_.assign(1, false);
    frames_.assign(1, frame_count_++);
    work_.push_back({expr, context, Nil, next_allowed, in_next});
    while (!work_.empty()) {
      Item it = work_.back();
      work_.pop_back();
      if (it.leaving != Nil) {
        const bool has_next = found_.back();
        found_.pop_back();
        frames_.pop_back();
        c_.memo.insert_or_assign(it.leaving, mark(has_next ? 2 : 1));
        found_.back() = found_.back() || has_next;
        continue;
      }
      walk(it.expr, it.context, it.next_allowed, it.in_next);
    }
    return found_.back();
  }

private:
  struct Item {
    node_ptr expr;
    node_ptr context;
    node_ptr leaving; // not Nil: the body of this definition is done
    bool next_allowed;
    bool in_next;
  };

  // Follows the right children; left children go on the stack, above the
  // right child, so they are checked first.
  void walk(node_ptr expr, node_ptr context, bool next_allowed, bool in_next) {
    while (expr != Nil && !node_is_leaf(expr)) {
      // A shared operand (the expression is a DAG, as a rewritten xor is)
      // is checked once per definition being checked: its walk tells the
      // same again.
      if (!seen_.insert({expr, context, frames_.back(), next_allowed, in_next}).second) return;
      switch (node_get_type(expr)) {
      case CONTEXT:
        context = car(expr);
        expr = cdr(expr);
        continue;
      case NEXT: {
        if (in_next) next_error(c_, "Nested next operator.\n");
        if (!next_allowed) next_error(c_, "Unexpected next operator.\n");
        node_ptr op = car(expr);
        if (op != Nil && node_get_type(op) == NEXT) next_error(c_, "Nested next operator.\n");
        found_.back() = true;
        in_next = true;
        expr = op;
        continue;
      }
      case ATOM:
      case DOT:
      case BIT:
        name(expr, context, next_allowed, in_next);
        return;
      default:
        work_.push_back({cdr(expr), context, Nil, next_allowed, in_next});
        expr = car(expr);
        continue;
      }
    }
  }

  void name(node_ptr expr, node_ptr context, bool next_allowed, bool in_next) {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c_.st, expr, context);
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    const int m = mark_of(memo_find(c_, name));
    if (m == 2) {
      if (in_next) next_error(c_, "Nested next operator.\n");
      if (!next_allowed) next_error(c_, "Unexpected next operator.\n");
      found_.back() = true;
      return;
    }
    if (m == 3) {
      c_.memo.clear();
      tessel_yylineno = node_get_lineno(expr);
      ErrorMgr_error_circular(c_.em, name);
    }
    if (m == 1) return;
    if (ResolveSymbol_is_ambiguous(rs)) {
      c_.memo.clear();
      ErrorMgr_error_ambiguous(c_.em, expr);
    }
    if (ResolveSymbol_is_constant(rs)) return;
    c_.memo.insert_or_assign(name, mark(3));
    node_ptr body = Nil;
    node_ptr body_context = Nil;
    if (SymbTable_is_symbol_define(c_.st, name)) {
      body = SymbTable_get_define_body(c_.st, name);
      body_context = SymbTable_get_define_context(c_.st, name);
    } else if (SymbTable_is_symbol_parameter(c_.st, name)) {
      body = SymbTable_get_actual_parameter(c_.st, name);
      body_context = SymbTable_get_actual_parameter_context(c_.st, name);
    } else if (SymbTable_is_symbol_array_define(c_.st, name)) {
      body = SymbTable_get_array_define_body(c_.st, name);
      body_context = SymbTable_get_array_define_context(c_.st, name);
    }
    found_.push_back(false);
    frames_.push_back(frame_count_++);
    work_.push_back({Nil, Nil, name, false, false});
    work_.push_back({body, body_context, Nil, next_allowed, in_next});
  }

  struct Visit {
    node_ptr expr;
    node_ptr context;
    std::size_t frame;
    bool next_allowed;
    bool in_next;
    bool operator==(const Visit& o) const {
      return expr == o.expr && context == o.context && frame == o.frame &&
             next_allowed == o.next_allowed && in_next == o.in_next;
    }
  };
  struct VisitHash {
    std::size_t operator()(const Visit& v) const {
      const std::hash<const void*> h;
      return ((h(v.expr) * 31 + h(v.context)) * 31 + v.frame) * 4 + (v.next_allowed ? 2 : 0) +
             (v.in_next ? 1 : 0);
    }
  };

  CheckEnv& c_;
  std::vector<Item> work_;
  std::vector<bool> found_;         // per definition being checked (and the root)
  std::vector<std::size_t> frames_; // their numbers
  std::size_t frame_count_ = 0;
  std::unordered_set<Visit, VisitHash> seen_;
};

bool check_next(CheckEnv& c, node_ptr expr, node_ptr context, bool next_allowed, bool in_next) {
  return NextCheck(c).run(expr, context, next_allowed, in_next);
}

bool has_input_var(SymbTable_ptr st, Set_t deps) {
  for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    if (SymbTable_is_symbol_input_var(st, static_cast<node_ptr>(Set_GetMember(deps, it))))
      return true;
  return false;
}

bool depends_on_input(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  Set_t deps = Formula_GetDependencies(st, expr, context);
  const bool result = has_input_var(st, deps);
  Set_ReleaseSet(deps);
  return result;
}

struct PairHash {
  std::size_t operator()(const std::pair<node_ptr, node_ptr>& p) const {
    const auto a = reinterpret_cast<std::uintptr_t>(p.first);
    const auto b = reinterpret_cast<std::uintptr_t>(p.second);
    return std::hash<std::uintptr_t>()(a ^ (b * 0x9E3779B97F4A7C15ull));
  }
};

// Looks for next expressions that mention input variables. Operands wait on
// an explicit stack; a shared operand (flattened bodies of definitions built
// over each other share theirs) is visited once per context. Operands outside
// any context are remembered in the memo across calls, since the flattened
// body of each define of a chain holds the bodies of the defines below it.
void check_no_next_inputs(CheckEnv& c, node_ptr root, node_ptr root_context) {
  std::vector<std::pair<node_ptr, node_ptr>> work{{root, root_context}};
  std::unordered_set<std::pair<node_ptr, node_ptr>, PairHash> seen;
  PtrMap<PtrMapMember> seen_names; // the names outside any context (most of them), kept apart
  // Names are remembered by their resolved name below.
  auto first_visit = [&c, &seen, &seen_names](node_ptr expr, node_ptr context) {
    const int type = node_get_type(expr);
    const bool is_name = type == ATOM || type == DOT || type == BIT || type == ARRAY;
    if (context == Nil && is_name) return seen_names.insert_or_assign(expr, {});
    if (context != Nil || is_name) return seen.insert({expr, context}).second;
    if (c.memo.find(expr) != nullptr) return false;
    c.memo.insert_or_assign(expr, mark(2));
    return true;
  };
  while (!work.empty()) {
    auto [expr, context] = work.back();
    work.pop_back();
    while (expr != Nil) {
      if (reads_no_value(node_get_type(expr))) break;
      if (!first_visit(expr, context)) break;
      switch (node_get_type(expr)) {
      case CONTEXT:
        context = car(expr);
        expr = cdr(expr);
        continue;
      case ARRAY:
      case ATOM:
      case DOT:
      case BIT: {
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c.st, expr, context);
        node_ptr name = ResolveSymbol_get_resolved_name(rs);
        if (ResolveSymbol_is_undefined(rs) && node_get_type(expr) == ARRAY) {
          expr = cdr(expr);
          continue;
        }
        if (ResolveSymbol_is_constant(rs) || ResolveSymbol_is_var(rs) ||
            ResolveSymbol_is_function(rs) || ResolveSymbol_is_array(rs) ||
            memo_find(c, name) != Nil) {
          expr = Nil;
          continue;
        }
        c.memo.insert_or_assign(name, mark(1));
        if (ResolveSymbol_is_define(rs)) {
          // A small connective over flat names holds no NEXT: its names are
          // followed here instead of the whole cone being flattened.
          node_ptr flat = Flatten_flat_define_body(c.st, name);
          expr = flat != Nil ? flat : SymbTable_get_define_flatten_body(c.st, name);
        } else if (ResolveSymbol_is_array_def(rs))
          expr = SymbTable_get_array_define_body(c.st, name);
        else if (ResolveSymbol_is_parameter(rs))
          expr = SymbTable_get_flatten_actual_parameter(c.st, name);
        else
          ErrorMgr_internal_error(c.em, "impossible code in function compileCheckNoNextInputs");
        context = Nil;
        continue;
      }
      case NEXT:
        if (depends_on_input(c.st, expr, context)) {
          tessel_yylineno = node_get_lineno(expr);
          ErrorMgr_error_next_exp_contains_input_vars(c.em, expr);
        }
        expr = Nil;
        continue;
      default:
        work.emplace_back(cdr(expr), context);
        expr = car(expr);
        continue;
      }
    }
  }
}

// The input checks of the assignments: the list of (process, assignments)
// pairs is walked with an explicit stack. The flat hierarchy keys the
// assigned values by the shared form of init(x) and next(x).
void check_assign_inputs(CheckEnv& c, FlatHierarchy_ptr fh, node_ptr root) {
  std::vector<node_ptr> work{root};
  while (!work.empty()) {
    node_ptr list = work.back();
    work.pop_back();
    while (list != Nil) {
      switch (node_get_type(list)) {
      case CONS:
      case AND:
        work.push_back(cdr(list));
        list = car(list);
        continue;
      case ARRAY:
      case DOT:
        list = Nil;
        continue;
      case EQDEF: {
        tessel_yylineno = node_get_lineno(list);
        node_ptr target = car(list);
        switch (node_get_type(target)) {
        case ARRAY:
          if (SymbTable_is_symbol_input_var(c.st, target))
            ErrorMgr_error_assign_exp_contains_input_vars(c.em, target);
          break;
        case NEXT:
          check_no_next_inputs(
              c, FlatHierarchy_lookup_assign(fh, NodeMgr_find_node(c.nm, NEXT, car(target), Nil)),
              Nil);
          break;
        case SMALLINIT:
          if (depends_on_input(c.st,
                               FlatHierarchy_lookup_assign(
                                   fh, NodeMgr_find_node(c.nm, SMALLINIT, car(target), Nil)),
                               Nil))
            ErrorMgr_error_assign_exp_contains_input_vars(c.em, target);
          break;
        case DOT:
          if (depends_on_input(c.st, FlatHierarchy_lookup_assign(fh, target), Nil))
            ErrorMgr_error_assign_exp_contains_input_vars(c.em, target);
          break;
        default:
          StreamMgr_print_error(TesselEnv_streams(c.env),
                                "compileCheckAssignForInputVars: unrecognised token (%d)\n",
                                node_get_type(target));
          ErrorMgr_internal_error(c.em, "%s", "");
        }
        list = Nil;
        continue;
      }
      default:
        StreamMgr_print_error(TesselEnv_streams(c.env),
                              "compileCheckAssignForInputVars: unknown token (%d)\n",
                              node_get_type(list));
        ErrorMgr_internal_error(c.em, "%s", "");
      }
    }
  }
}

// The circularity pass over the assignments of one process. `table` maps an
// assignment target to its CONTEXT-wrapped value and, once a target or define
// is being checked, to the mark in-progress or done.
class CircularCheck {
public:
  CircularCheck(CheckEnv& c, std::unordered_map<node_ptr, node_ptr>& table,
                const std::unordered_map<node_ptr, int>& lines)
      : c_(c), table_(table), lines_(lines) {}

  // Checks the definition of `name` and, depth first, everything it uses.
  void run(node_ptr name, bool in_next, bool next_allowed) {
    enter(name, in_next, true, next_allowed);
    while (!work_.empty()) {
      Item it = work_.back();
      work_.pop_back();
      if (it.end) {
        ErrorMgr_io_atom_pop(c_.em);
        NodeMgr_free_node(c_.nm, it.expr);
        table_[it.ctx] = kDone;
        continue;
      }
      walk(it.expr, it.ctx, it.in_next, it.next_allowed);
    }
  }

private:
  struct Item {
    node_ptr expr;
    node_ptr ctx; // for an end item: the entry to mark done
    bool in_next;
    bool next_allowed;
    bool end; // leaves the definition of `ctx`; expr is its trail node
  };

  static inline const node_ptr kInProgress = mark(-1);
  static inline const node_ptr kDone = mark(-2);

  node_ptr lookup(node_ptr key) const {
    auto it = table_.find(key);
    return it == table_.end() ? Nil : it->second;
  }

  // The prelude of a definition check: a cycle, a finished entry or a name
  // without definition ends here; otherwise its value is scheduled.
  void enter(node_ptr name, bool in_next, bool top, bool next_allowed) {
    if (in_next && node_get_type(name) == NUMBER) return;
    node_ptr next_name = in_next ? NodeMgr_find_node(c_.nm, NEXT, name, Nil) : Nil;
    node_ptr def = Nil;
    if (in_next) {
      def = lookup(next_name);
    } else {
      def = lookup(name);
      if (def == Nil) def = lookup(NodeMgr_find_node(c_.nm, SMALLINIT, name, Nil));
    }
    if (def == kDone) return;
    if (def == kInProgress) {
      table_.clear();
      ErrorMgr_error_circular(c_.em, name);
    }
    node_ptr body = Nil;
    node_ptr body_ctx = Nil;
    bool body_in_next = false;
    if (def != Nil) {
      body = def; // a CONTEXT node
    } else {
      if (!SymbTable_is_symbol_define(c_.st, name)) return;
      body = SymbTable_get_define_body(c_.st, name);
      body_ctx = SymbTable_get_define_context(c_.st, name);
      body_in_next = top ? false : in_next;
      if (body == Nil) {
        if (SymbTable_is_symbol_constant(c_.st, name)) return;
        ErrorMgr_error_undefined(c_.em, name);
      }
    }
    node_ptr entry = in_next ? next_name : name;
    table_[entry] = kInProgress;
    auto line = lines_.find(entry);
    node_ptr trail = NodeMgr_new_lined_node(c_.nm, node_get_type(entry), car(entry), cdr(entry),
                                            line == lines_.end() ? 0 : line->second);
    ErrorMgr_io_atom_push(c_.em, trail);
    work_.push_back({trail, entry, false, false, true});
    work_.push_back({body, body_ctx, body_in_next, next_allowed, false});
  }

  // Walks an expression; names with a definition are entered (their walk
  // comes before the rest of this expression), right children are deferred.
  void walk(node_ptr expr, node_ptr ctx, bool in_next, bool next_allowed) {
    while (expr != Nil) {
      if (reads_no_value(node_get_type(expr))) return;
      switch (node_get_type(expr)) {
      case CONTEXT:
        ctx = car(expr);
        expr = cdr(expr);
        continue;
      case ARRAY: {
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c_.st, expr, ctx);
        if (!ResolveSymbol_is_undefined(rs)) {
          enter(ResolveSymbol_get_resolved_name(rs), in_next, false, next_allowed);
          return;
        }
        break;
      }
      case ATOM:
      case DOT:
      case BIT: {
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c_.st, expr, ctx);
        if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, c_.env);
        node_ptr name = ResolveSymbol_get_resolved_name(rs);
        if (ResolveSymbol_is_parameter(rs)) {
          ctx = SymbTable_get_actual_parameter_context(c_.st, name);
          expr = SymbTable_get_actual_parameter(c_.st, name);
          continue;
        }
        if (!ResolveSymbol_is_constant(rs)) enter(name, in_next, false, next_allowed);
        return;
      }
      case NEXT:
        if (in_next) ErrorMgr_rpterr_node(c_.em, expr, "nested NEXT operators: ");
        if (!next_allowed) ErrorMgr_rpterr_node(c_.em, expr, "found unexpected next operator: ");
        in_next = true;
        next_allowed = true;
        expr = car(expr);
        continue;
      default:
        break;
      }
      // Any other node: the left child first, then the right child.
      work_.push_back({cdr(expr), ctx, in_next, next_allowed, false});
      expr = car(expr);
    }
  }

  CheckEnv& c_;
  std::unordered_map<node_ptr, node_ptr>& table_;
  const std::unordered_map<node_ptr, int>& lines_;
  std::vector<Item> work_;
};

} // namespace

void Compile_check_next(SymbTable_ptr st, node_ptr expr, node_ptr context, bool is_next_allowed) {
  CheckEnv c = check_env(st, "ccnh");
  ParserLineScope line(expr != Nil ? node_get_lineno(expr) : tessel_yylineno);
  check_next(c, expr, context, is_next_allowed, false);
}

void Compile_check_input_next(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  CheckEnv c = check_env(st, "ccih");
  check_no_next_inputs(c, expr, context);
}

void Compile_check_table_defines(SymbTable_ptr st) {
  CheckEnv next = check_env(st, "ccnh");
  CheckEnv input = check_env(st, "ccih");
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, STT_DEFINE | STT_ARRAY_DEFINE) {
    node_ptr name = SymbTable_iter_get_symbol(st, &iter);
    // A definition a memo holds was checked, with everything it uses: the
    // check of its name would stop at the mark (a table of many monitors
    // holds thousands of definitions, each checked when first met).
    const int type = node_get_type(name);
    const bool is_name = type == ATOM || type == DOT || type == BIT;
    const int m = is_name ? mark_of(memo_find(next, name)) : 0;
    if (m != 1 && m != 2) {
      ParserLineScope line(name != Nil ? node_get_lineno(name) : tessel_yylineno);
      check_next(next, name, Nil, true, false);
    }
    if (!is_name || memo_find(input, name) == Nil) check_no_next_inputs(input, name, Nil);
  }
}

void Compile_check_note_next_free(SymbTable_ptr st, const std::vector<node_ptr>& defines) {
  // The next check's mark of a definition without `next` and the input
  // check's mark of a definition already followed.
  for (const char* memo_name : {"ccnh", "ccih"}) {
    CheckEnv c = check_env(st, memo_name);
    c.memo.reserve(c.memo.size() + defines.size());
    for (node_ptr d : defines)
      if (d != Nil && c.memo.find(d) == nullptr) c.memo.insert_or_assign(d, mark(1));
  }
}

void compileCheckForInputVars(SymbTable_ptr st, FlatHierarchy_ptr fh) {
  CheckEnv c = check_env(st, "ccih");
  OptsHandler_ptr opts = OptsHandler_get_instance(c.env);
  auto* logger = TesselEnv_logger(c.env);
  if (SymbTable_get_input_vars_num(st) == 0) {
    if (opt_verbose_level_gt(opts, 2)) Logger_log(logger, "No check for input vars\n");
    return;
  }
  if (opt_verbose_level_gt(opts, 2)) Logger_log(logger, "Check for input vars\n");
  node_ptr init = FlatHierarchy_get_init(fh);
  if (depends_on_input(st, init, Nil)) ErrorMgr_error_init_exp_contains_input_vars(c.em, init);
  node_ptr invar = FlatHierarchy_get_invar(fh);
  if (depends_on_input(st, invar, Nil)) ErrorMgr_error_invar_exp_contains_input_vars(c.em, invar);
  check_no_next_inputs(c, FlatHierarchy_get_trans(fh), Nil);
  check_assign_inputs(c, fh, FlatHierarchy_get_assign(fh));
  check_no_next_inputs(c, FlatHierarchy_get_urgent(fh), Nil);
}

void Compile_CheckAssigns(SymbTable_ptr st, node_ptr procs) {
  CheckEnv c = check_env(st, "ccnh");
  std::unordered_map<node_ptr, int> lines; // target -> line of its assignment
  OptsHandler_ptr opts = OptsHandler_get_instance(c.env);
  auto* logger = TesselEnv_logger(c.env);
  auto* wff = TesselEnv_wff_printer(c.env);
  for (node_ptr p = procs; p != Nil; p = cdr(p)) {
    std::unordered_map<node_ptr, node_ptr> assigned; // per process
    // The targets in the order met, with the line of their assignment.
    std::vector<std::pair<node_ptr, int>> targets;
    const bool verbose = opt_verbose_level_gt(opts, 1);
    if (verbose)
      Logger_nlog(logger, wff, "checking for multiple assignments in process %N...\n", car(car(p)));
    std::vector<std::pair<node_ptr, node_ptr>> todo{{cdr(car(p)), Nil}};
    while (!todo.empty()) {
      auto [expr, ctx] = todo.back();
      todo.pop_back();
      if (expr == Nil) continue;
      switch (node_get_type(expr)) {
      case AND:
        todo.emplace_back(cdr(expr), ctx);
        todo.emplace_back(car(expr), ctx);
        continue;
      case CONTEXT:
        todo.emplace_back(cdr(expr), car(expr));
        continue;
      case EQDEF:
        break;
      default:
        ErrorMgr_internal_error(c.em, "check_assign: type = %d", node_get_type(expr));
      }
      tessel_yylineno = node_get_lineno(expr);
      node_ptr target = car(expr);
      node_ptr var = Nil;
      node_ptr resolved = Nil;
      const int kind = node_get_type(target);
      if (kind == SMALLINIT || kind == NEXT) {
        var = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, car(target), ctx));
        resolved = NodeMgr_find_node(c.nm, kind, var, Nil);
      } else {
        var = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, target, ctx));
        resolved = var;
      }
      check_next(c, var, Nil, false, false);
      if (!SymbTable_is_symbol_declared(st, var)) ErrorMgr_error_undefined(c.em, var);
      if (SymbTable_is_symbol_input_var(st, var)) ErrorMgr_error_assign_input_var(c.em, resolved);
      if (SymbTable_is_symbol_frozen_var(st, var) && kind != SMALLINIT)
        ErrorMgr_error_assign_frozen_var(c.em, var);
      if (!SymbTable_is_symbol_state_frozen_var(st, var)) ErrorMgr_error_redefining(c.em, var);
      if (assigned.count(resolved) != 0) ErrorMgr_error_multiple_assignment(c.em, resolved);
      assigned[resolved] = NodeMgr_find_node(c.nm, CONTEXT, ctx, cdr(expr));
      lines[resolved] = tessel_yylineno;
      targets.emplace_back(resolved, tessel_yylineno);
    }
    if (verbose) {
      Logger_log(logger, "Done\n");
      Logger_nlog(logger, wff, "checking for circular assignments in process %N...\n", car(car(p)));
    }
    CircularCheck circular(c, assigned, lines);
    for (auto [target, line] : targets) {
      tessel_yylineno = line;
      if (node_get_type(target) == NEXT)
        circular.run(car(target), true, true);
      else
        circular.run(target, false, false);
    }
    if (verbose) Logger_log(logger, "Done\n");
  }
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, STT_STATE_VAR | STT_FROZEN_VAR) {
    node_ptr v = SymbTable_iter_get_symbol(st, &iter);
    auto direct = lines.find(v);
    if (direct == lines.end()) continue;
    for (int kind : {NEXT, SMALLINIT}) {
      node_ptr other = NodeMgr_find_node(c.nm, kind, v, Nil);
      auto it = lines.find(other);
      if (it != lines.end()) {
        tessel_yylineno = direct->second;
        ErrorMgr_error_assign_both(c.em, v, other, direct->second, it->second);
      }
    }
  }
}
