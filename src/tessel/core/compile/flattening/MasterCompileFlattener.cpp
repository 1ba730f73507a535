// The master flattener: dispatch of expressions to the registered flattener
// walkers, the per-symbol-table cache of flattened define bodies with its
// in-progress mark (which doubles as the cycle detector), and the constant
// resolver used for widths, bounds and indices.
#include "tessel/core/compile/flattening/MasterCompileFlattener.h"

#include "tessel/core/compile/DefineOrder.h"
#include "tessel/core/compile/flattening/FlattenerBase.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/compile/ExprMgr.h"

#include <vector>

namespace {

// The cache value of a define whose body is being flattened.
node_ptr const IN_PROGRESS = NODE_FROM_INT(-11);

// Leaf types that the resolver hands back without descending into them. The default case is a
// range test, so it depends on the numeric order of the node types: a type numbered between
// NUMBER_UNSIGNED_WORD and NUMBER_EXP counts as a constant here.
bool is_constant_leaf(int type) {
  switch (type) {
  case FAILURE:
  case FALSEEXP:
  case TRUEEXP:
  case NUMBER:
  case NUMBER_BIG:
  case TIME:
    return true;
  default:
    return type >= NUMBER_UNSIGNED_WORD && type <= NUMBER_EXP;
  }
}

// Operators whose second operand is passed on as written instead of being resolved. The EBF to ABG
// part is a range over the node type numbers, so renumbering those types changes the answer.
bool is_bounded_temporal(int type) {
  return type == EBU || type == ABU || (type >= EBF && type <= ABG);
}

// The environment's expression manager, or one made for the call when the
// formula package has not stored one.
class ExprMgrHolder {
public:
  // em_ may be borrowed from the environment, while own_ is set only when the manager was created
  // here. The destructor frees own_ alone, so the environment's manager is never destroyed by a
  // holder.
  explicit ExprMgrHolder(TesselEnv_ptr env) : em_(TesselEnv_exprs(env)) {
    if (em_ == nullptr) own_ = em_ = ExprMgr_create(env);
  }
  ~ExprMgrHolder() {
    if (own_ != nullptr) ExprMgr_destroy(own_);
  }
  // A copy would hold the same own_ pointer and destroy it a second time.
  ExprMgrHolder(const ExprMgrHolder&) = delete;
  ExprMgrHolder& operator=(const ExprMgrHolder&) = delete;
  ExprMgr_ptr get() const { return em_; }

private:
  ExprMgr_ptr em_ = nullptr;
  ExprMgr_ptr own_ = nullptr;
};

// The constant resolver over an explicit stack: each frame rebuilds one node
// from its resolved children through the expression manager.
class ConstantResolver {
public:
  ConstantResolver(MasterCompileFlattener_ptr master, SymbTable_ptr st, ExprMgr_ptr em)
      : master_(master), st_(st), em_(em) {}

  // Post-order walk in which result carries the value of the last finished frame to its parent.
  // Stage 0 is unvisited, 1 waits for the left child, 2 for the right child and 3 for the inside
  // of a CONTEXT. For PLUS(2, TIMES(3, 4)), 2 is saved in the PLUS frame, TIMES folds 3 and 4 to
  // 12, and PLUS then folds 2 and 12 to 14.
  node_ptr run(node_ptr expr, node_ptr context) {
    struct Frame {
      node_ptr e;
      node_ptr ctx;
      int stage;
      node_ptr left;
    };
    std::vector<Frame> stack;
    node_ptr result = Nil;
    stack.push_back({expr, context, 0, Nil});
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.stage == 0) {
        node_ptr out;
        if (leaf(f.e, f.ctx, out)) {
          result = out;
          stack.pop_back();
          continue;
        }
        if (node_get_type(f.e) == CONTEXT) {
          // The child frame is built and the stage set before the push, because push_back may
          // reallocate the vector and leave f dangling. The inner expression is resolved in the
          // wrapper's own context, which replaces the outer one.
          const Frame inner{cdr(f.e), car(f.e), 0, Nil};
          f.stage = 3;
          stack.push_back(inner);
          continue;
        }
        f.stage = 1;
        const Frame left{car(f.e), f.ctx, 0, Nil};
        stack.push_back(left);
        continue;
      }
      if (f.stage == 3) { // CONTEXT: the inner result stands
        stack.pop_back();
        continue;
      }
      const int type = node_get_type(f.e);
      if (f.stage == 1) {
        // Saved now because resolving the right child overwrites result.
        f.left = result;
        if (is_bounded_temporal(type)) {
          result = ExprMgr_resolve(em_, st_, type, f.left, cdr(f.e));
          stack.pop_back();
          continue;
        }
        f.stage = 2;
        // A unary operator needs no case of its own: its nil right side comes back from leaf as
        // Nil and is passed on as the second operand.
        const Frame right{cdr(f.e), f.ctx, 0, Nil};
        stack.push_back(right);
        continue;
      }
      result = ExprMgr_resolve(em_, st_, type, f.left, result);
      stack.pop_back();
    }
    return result;
  }

private:
  // Returns true with out set when the node is finished without a new frame, and false when run
  // must descend into its children. Nil is tested first because node_get_type needs a real node.
  bool leaf(node_ptr e, node_ptr ctx, node_ptr& out) {
    if (e == Nil) {
      out = Nil;
      return true;
    }
    const int type = node_get_type(e);
    NodeMgr_ptr nm = TesselEnv_nodes(SymbTable_get_environment(st_));
    if (is_constant_leaf(type)) {
      out = NodeMgr_find_atom(nm, e);
      return true;
    }
    if (type != ATOM && type != DOT && type != BIT && type != ARRAY) return false;
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st_, e, ctx);
    // A selection that names no declared symbol is flattened first, and the outcome is resolved
    // again. The context is Nil from then on, since flattening has already qualified the names.
    if (type == ARRAY && ResolveSymbol_is_undefined(rs)) {
      node_ptr flat = MasterCompileFlattener_flatten(master_, st_, e, ctx);
      out = ConstantResolver(master_, st_, em_).run(flat, Nil);
      return true;
    }
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    // Bodies and actuals are resolved by a nested run with its own stack, so a chain of defines
    // uses call depth where nested operators do not.
    if (ResolveSymbol_is_define(rs)) {
      out = ConstantResolver(master_, st_, em_)
                .run(SymbTable_get_define_flatten_body(st_, name), Nil);
    } else if (ResolveSymbol_is_parameter(rs)) {
      out = ConstantResolver(master_, st_, em_)
                .run(SymbTable_get_flatten_actual_parameter(st_, name), Nil);
    } else {
      out = name;
    }
    return true;
  }

  MasterCompileFlattener_ptr master_;
  SymbTable_ptr st_;
  ExprMgr_ptr em_;
};

} // namespace

// The new master shares the environment but has none of this one's registered walkers.
MasterNodeWalker_ptr MasterCompileFlattener::make_empty() const {
  return new MasterCompileFlattener(environment);
}

MasterCompileFlattener_ptr MasterCompileFlattener_create(TesselEnv_ptr env) {
  return new MasterCompileFlattener(env);
}

void MasterCompileFlattener_destroy(MasterCompileFlattener_ptr self) {
  delete self;
}

// Both flatten entry points and get_definition obtain the cache here, so they see the same bodies
// and the same in-progress marks.
hash_ptr master_compile_flattener_get_def_hash(SymbTable_ptr st) {
  return SymbTable_get_handled_hash_ptr(st, FLATTEN_DEF_HASH_NAME, nullptr, nullptr, nullptr,
                                        nullptr, SymbTable_clear_handled_remove_action_hash,
                                        nullptr);
}

node_ptr master_compile_flattener_flatten(MasterCompileFlattener_ptr self, SymbTable_ptr st,
                                          hash_ptr def_hash, node_ptr expr, node_ptr context,
                                          int mode) {
  // Registration order decides: when two walkers accept a type, the later one is never asked.
  for (NodeWalker_ptr w : self->walkers) {
    if (NodeWalker_can_handle(w, expr))
      return FlattenerBase_flatten(FLATTENER_BASE(w), st, def_hash, expr, context, mode);
  }
  TesselEnv_ptr env = self->environment;
  auto* streams = TesselEnv_streams(env);
  // What the reader accepts but nothing after it handles is the user's
  // mistake, reported at its line.
  ErrorMgr_error_transcendental_not_supported(TesselEnv_errors(env), expr);
  StreamMgr_print_error(streams, "Error: no compatible flattener found for expression:\n");
  StreamMgr_nprint_error(streams, TesselEnv_wff_printer(env), "%N", expr);
  StreamMgr_print_error(streams, "\n");
  StreamMgr_nprint_error(streams, TesselEnv_sexp_printer(env), "%N", expr);
  // Must not return, as no value is produced after it.
  ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}

node_ptr MasterCompileFlattener_flatten(MasterCompileFlattener_ptr self, SymbTable_ptr st,
                                        node_ptr expr, node_ptr context) {
  return master_compile_flattener_flatten(self, st, master_compile_flattener_get_def_hash(st), expr,
                                          context, 0);
}

node_ptr MasterCompileFlattener_flatten_expand_define(MasterCompileFlattener_ptr self,
                                                      SymbTable_ptr st, node_ptr expr,
                                                      node_ptr context) {
  return master_compile_flattener_flatten(self, st, master_compile_flattener_get_def_hash(st), expr,
                                          context, 1);
}

namespace {

// The flattened bodies of defines in the symbol table's cache. A define is
// entered as the flattening of its body would start: marked in progress and
// pushed on the error manager's "in definition of" stack.
class FlattenedDefines : public DefineOrder {
public:
  FlattenedDefines(MasterCompileFlattener_ptr self, SymbTable_ptr st, hash_ptr cache)
      : self_(self), st_(st), cache_(cache), em_(TesselEnv_errors(self->environment)) {}

  // Nil stands both for a name never entered and for one reset by
  // MasterCompileFlattener_remove_define_info, so either is computed again.
  State state(node_ptr name) override {
    node_ptr body = find_assoc(cache_, name);
    if (body == Nil) return State::todo;
    return body == IN_PROGRESS ? State::in_progress : State::done;
  }
  // The mark has to be in the cache before the body is flattened, or a reference back to the same
  // name would not be recognised. The push is matched by the pop in compute.
  void enter(node_ptr name) override {
    insert_assoc(cache_, name, IN_PROGRESS);
    ErrorMgr_io_atom_push(em_, name);
  }
  // The body is flattened in the define's own context, not that of the query, which is why one
  // cached result serves every caller. If flattening raises an error, the pop and the final insert
  // are skipped and the mark stays until abandon removes it.
  void compute(node_ptr name) override {
    node_ptr body =
        master_compile_flattener_flatten(self_, st_, cache_, SymbTable_get_define_body(st_, name),
                                         SymbTable_get_define_context(st_, name), 1);
    ErrorMgr_io_atom_pop(em_);
    insert_assoc(cache_, name, body);
  }
  // An error leaves the define not computed rather than in progress, so a
  // later query flattens it afresh and reports the real error. The name
  // stays on the error manager's stack for the error's trail.
  void abandon(node_ptr name) override { remove_assoc(cache_, name); }

private:
  MasterCompileFlattener_ptr self_;
  SymbTable_ptr st_;
  hash_ptr cache_;
  ErrorMgr_ptr em_;
};

} // namespace

node_ptr MasterCompileFlattener_get_definition(MasterCompileFlattener_ptr self, SymbTable_ptr st,
                                               node_ptr name, int mode) {
  if (SymbTable_is_symbol_var(st, name) || SymbTable_is_symbol_constant(st, name)) return name;
  ErrorMgr_ptr em = TesselEnv_errors(self->environment);
  if (!SymbTable_is_symbol_define(st, name)) {
    if (SymbTable_is_symbol_array_define(st, name) ||
        SymbTable_is_symbol_variable_array(st, name) || SymbTable_is_symbol_function(st, name))
      return name;
    ErrorMgr_error_undefined(em, name);
  }
  hash_ptr cache = master_compile_flattener_get_def_hash(st);
  node_ptr body = find_assoc(cache, name);
  // Tested before anything else uses body, because the mark is an encoded integer and not a node
  // that can be inspected. The error call must not return, or mode 1 would hand the mark out as a
  // definition.
  if (body == IN_PROGRESS) ErrorMgr_error_circular(em, name);
  if (body == Nil) {
    FlattenedDefines defines(self, st, cache);
    DefineOrder_run(defines, st, name);
    // The run returns nothing; its outcome is read back from the cache.
    body = find_assoc(cache, name);
  }
  // Mode 0 also gets this far only after the body has been flattened, so errors in the body
  // surface in both modes.
  if (mode == 1) return body;
  return body != Nil && node_get_type(body) == INTERNAL_ARRAY_STRUCT ? body : name;
}

// Overwrites the entry with Nil, which later lookups treat as not computed, and adds nothing for a
// name without one. Only this name's entry changes: cached bodies of other defines that already
// expanded it stay as they are.
void MasterCompileFlattener_remove_define_info(MasterCompileFlattener_ptr, SymbTable_ptr st,
                                               node_ptr name) {
  hash_ptr cache = master_compile_flattener_get_def_hash(st);
  if (find_assoc(cache, name) != Nil) insert_assoc(cache, name, Nil);
}

node_ptr compile_flatten_resolve_expr(MasterCompileFlattener_ptr self, SymbTable_ptr st,
                                      node_ptr expr, node_ptr context) {
  // A named local, so the manager outlives the run and the nested resolvers that borrow its raw
  // pointer.
  ExprMgrHolder em(SymbTable_get_environment(st));
  return ConstantResolver(self, st, em.get()).run(expr, context);
}
