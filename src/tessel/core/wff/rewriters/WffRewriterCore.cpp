// The core formula rewriter. Each node is rewritten bottom-up and answers
// what its rewritten form still contains (current state only, inputs, NEXT,
// temporal operators). Where a subformula over inputs or NEXT meets a
// temporal operator, the subformula is handed to the master, which
// replaces it by a fresh monitor variable; the node is then rebuilt
// (hash-consed, not simplified).
#include "tessel/core/wff/rewriters/WffRewriterCore.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileCone.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/HeapCall.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/wff/rewriters/MasterWffRewriter.h"
#include "tessel/core/wff/wff.h"

#include <cstdio>

namespace {

// The range starts at type 100 and holds 171 types, so its last one is 100 + 171 - 1 = 270. A
// child of a type outside it goes to the master instead of the rule below.
constexpr int CORE_FIRST = 100;
constexpr std::size_t CORE_COUNT = 171;

// The 2 and 4 bits of a union of results, or 1 when neither is set.
int merge_input_next(int l, int r) {
  // The mask 6 drops the 1 and 8 bits. An input beside a NEXT gives 2 | 4 = 6, an input beside a
  // state variable gives (2 | 1) & 6 = 2, and two state variables give 1 & 6 = 0, which is
  // answered as 1.
  const int bits = (l | r) & WFF_REWRITE_NEEDS_MONITOR;
  return bits != 0 ? bits : WFF_REWRITE_CURRENT;
}

// True for 2, 4 and 6. A temporal result (8) gives false, because the inputs and NEXT below it
// have been replaced already.
bool needs_monitor(int result) {
  return (result & WFF_REWRITE_NEEDS_MONITOR) != 0;
}

// The two rules call each other as coroutines and keep expr as a raw pointer while suspended, so
// the cell it points to must live until the call has finished.
HeapCall<int> wff_rewriter_core_rule(WffRewriterCore_ptr self, int method, SymbLayer_ptr layer,
                                     FlatHierarchy_ptr hierarchy, node_ptr* expr, short spec_type,
                                     NodeList_ptr subst);
HeapCall<int> wff_rewriter_core_rule_of_node(WffRewriterCore_ptr self, int method,
                                             SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy,
                                             node_ptr* expr, short spec_type, NodeList_ptr subst);

} // namespace

WffRewriterCore::WffRewriterCore(TesselEnv_ptr env, const char* name, int low, std::size_t num,
                                 bool handle_null)
    : WffRewriterBase(env, name, low, num, handle_null) {}

Object_ptr WffRewriterCore::copy() const {
  auto* c = new WffRewriterCore(this);
  // The constructor taking a pointer passes on the base part alone, so a copy starts with an empty
  // memo and zero counters even when it is made during a walk.
  wff_rewriter_core_copy_aux(this, c);
  return c;
}

void wff_rewriter_core_copy_aux(const WffRewriterCore* self, WffRewriterCore_ptr copy) {
  wff_rewriter_base_copy_aux(self, copy);
}

NodeWalker_ptr WffRewriterCore_create(TesselEnv_ptr env) {
  // The last argument makes the walker accept Nil, so a missing operand is answered here and not
  // by the master.
  return new WffRewriterCore(env, "Wff rewriter core", CORE_FIRST, CORE_COUNT, true);
}

void WffRewriterCore_destroy(WffRewriterCore_ptr self) {
  delete self;
}

bool WffRewriterCore::is_rewriting_needed(SymbTable_ptr st, int expected, node_ptr expr,
                                          node_ptr context) {
  // The conversion to an invariant is wanted whatever the property reads, so expr is not examined.
  if (expected == WFF_REWRITER_LTL_2_INVAR) return true;
  if (expected != WFF_REWRITER_REWRITE_INPUT_NEXT) {
    StreamMgr_print_output(TesselEnv_streams(environment),
                           "Unrecognized rewriting of expected input property");
    error_unreachable_code();
  }
  // A property of a circuit names defines over its whole cone: the rows
  // its reader left tell which variables they read (they hold no next).
  if (context == Nil && TesselEnv_has_value(environment, ENV_FLAT_HIERARCHY)) {
    auto* fh = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(environment, ENV_FLAT_HIERARCHY));
    Set_t deps = nullptr;
    if (ComputeCOI_known_dependencies(st, fh, expr, &deps)) {
      bool input = false;
      // One input variable settles the answer, so the loop ends at the first one found.
      for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it) && !input;
           it = Set_GetNextIter(it))
        input = SymbTable_is_symbol_input_var(st, Set_GetMember(deps, it));
      Set_ReleaseSet(deps);
      return input;
    }
  }
  // Defines are expanded first, so that an input or a NEXT behind a define's name is found as
  // well. The flattening has already applied the context, which is why the dependencies are taken
  // with Nil.
  node_ptr flat = Compile_FlattenSexpExpandDefine(st, expr, context);
  Set_t deps = Formula_GetDependenciesByType(st, flat, Nil, VFT_NEXT | VFT_INPUT, true);
  const bool needed = !Set_IsEmpty(deps);
  Set_ReleaseSet(deps);
  return needed;
}

void WffRewriterCore::rewrite_first(SymbLayer_ptr, FlatHierarchy_ptr, node_ptr*) {}

int WffRewriterCore::rewrite_formula(int method, SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy,
                                     node_ptr* expr, short spec_type, NodeList_ptr subst) {
  // A child of another walker's kind can lead back here through the master, so calls may nest, and
  // only the outermost one clears the memo. The memo's key is the node alone, without method,
  // layer or spec_type, so an entry must not survive into a later call that may pass other values.
  struct Walk {
    WffRewriterCore_ptr self;
    explicit Walk(WffRewriterCore_ptr s) : self(s) { ++self->walks; }
    ~Walk() {
      if (--self->walks == 0) self->walked.clear();
    }
  } walk(this);
  // The rule does not call rewrite_first itself. The root gets it here, and each operand gets it
  // in the rewrite lambda just before its own rule.
  rewrite_first(layer, hierarchy, expr);
  return HeapCall_run(
      wff_rewriter_core_rule(this, method, layer, hierarchy, expr, spec_type, subst));
}

namespace {

int subst_length(NodeList_ptr subst) {
  return subst != nullptr ? NodeList_get_length(subst) : 0;
}

// The core rule of *expr, once per node whose walk had no effect beyond its
// answer (no monitor made, no node replaced by rewrite_first): a second
// meeting answers from the memo what the walk would give again. Any other
// node is walked at each meeting, as before.
HeapCall<int> wff_rewriter_core_rule(WffRewriterCore_ptr self, int method, SymbLayer_ptr layer,
                                     FlatHierarchy_ptr hierarchy, node_ptr* expr, short spec_type,
                                     NodeList_ptr subst) {
  // The rule overwrites *expr, so the original node is kept as the memo key.
  node_ptr e = *expr;
  if (e != Nil) {
    auto hit = self->walked.find(e);
    if (hit != self->walked.end()) {
      *expr = hit->second.first;
      co_return hit->second.second;
    }
  }
  // Both counts are taken before the walk below. If either has moved afterwards, something under
  // this node had an effect that a memo hit would skip.
  const int monitors = subst_length(subst);
  const long changes = self->first_changes;
  const int res = co_await wff_rewriter_core_rule_of_node(self, method, layer, hierarchy, expr,
                                                          spec_type, subst);
  // With 3 replaced nodes before the walk and 4 after it, the node is not stored, and neither are
  // its ancestors in this walk, whose earlier counts differ too.
  if (e != Nil && subst_length(subst) == monitors && self->first_changes == changes)
    self->walked.emplace(e, std::make_pair(*expr, res));
  co_return res;
}

// The core rule of *expr; its operands of the core's kinds are rewritten in
// the same walk (rewrite_first, then the rule), any other through the
// master.
HeapCall<int> wff_rewriter_core_rule_of_node(WffRewriterCore_ptr self, int method,
                                             SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy,
                                             node_ptr* expr, short spec_type, NodeList_ptr subst) {
  auto* master = MASTER_WFF_REWRITER(self->master);
  TesselEnv_ptr environment = self->environment;
  auto* nm = TesselEnv_nodes(environment);
  node_ptr e = *expr;

  // Updates child in place and returns its result. The locals l and r live in the coroutine's
  // frame, so their addresses stay valid while the call is awaited. A child of another kind is
  // rewritten at once by an ordinary call, and its result is wrapped as ready.
  auto rewrite = [&](node_ptr& child) {
    if (!NodeWalker_can_handle(self, child))
      return HeapCall<int>::ready(wff_rewriter_base_throw_rewrite_formula(
          self, method, layer, hierarchy, &child, spec_type, subst));
    node_ptr given = child;
    self->rewrite_first(layer, hierarchy, &child);
    // Counted before the child's own rule starts. The parent sees the change and is not stored,
    // while the replacement node can still get an entry of its own.
    if (child != given) ++self->first_changes;
    return wff_rewriter_core_rule(self, method, layer, hierarchy, &child, spec_type, subst);
  };
  // Returns the expression that takes the child's place. The caller must put it in l or r before
  // rebuilding the node, or the new node would still hold the input or NEXT.
  auto monitor = [&](node_ptr child) {
    return master_wff_rewriter_create_substitution(master, method, hierarchy, child, spec_type,
                                                   subst);
  };

  if (e == Nil) co_return WFF_REWRITE_CURRENT;
  const int type = node_get_type(e);
  node_ptr l = car(e);
  node_ptr r = cdr(e);

  // Constants and the width of a word read no variable.
  if (NodeType_is_constant(type) || type == WSIZEOF) co_return WFF_REWRITE_CURRENT;

  switch (type) {
  // The context is kept as it is, and the result of the inner expression passes through unchanged.
  case CONTEXT: {
    const int res = co_await rewrite(r);
    *expr = NodeMgr_find_node(nm, CONTEXT, l, r);
    co_return res;
  }

  case ARRAY:
  case ATOM:
  case DOT: {
    // The whole node is looked up as one symbol, so an ARRAY or DOT is not descended into. Names
    // must be resolved and defines expanded beforehand: a name that is no input, state, frozen
    // variable or constant ends in the error exit.
    SymbTable_ptr st = FlatHierarchy_get_symb_table(hierarchy);
    if (SymbTable_is_symbol_input_var(st, e)) co_return WFF_REWRITE_INPUT;
    if (SymbTable_is_symbol_state_var(st, e) || SymbTable_is_symbol_constant(st, e) ||
        SymbTable_is_symbol_frozen_var(st, e))
      co_return WFF_REWRITE_CURRENT;
    Logger_vnlog(TesselEnv_logger(environment), TesselEnv_wff_printer(environment),
                 OptsHandler_get_instance(environment), 0,
                 "%s: Internal error: Unknown identifier %N is met during PROP REWRITE\n",
                 "wff_rewriter_core_rewrite_formula", e);
    ErrorMgr_tessel_exit(TesselEnv_errors(environment), 1);
  }

  // The operand is not walked. The result 4 alone asks for a monitor over the whole NEXT, whatever
  // is inside.
  case NEXT:
    *expr = Wff_make_next(nm, l);
    co_return WFF_REWRITE_NEXT;

  case BIT: {
    // The right child is the bit index, an integer, not an expression.
    const int res = co_await rewrite(l);
    *expr = NodeMgr_find_node(nm, BIT, l, r);
    co_return merge_input_next(res, WFF_REWRITE_CURRENT);
  }

  // No monitor is made at these operators. Inputs and NEXT are reported upwards, so a sum of an
  // input and a NEXT gives 6 and a temporal operator above it gets one monitor for the whole sum.
  case CONS:
  case CASE:
  case COLON:
  case IFTHENELSE:
  case EQUAL:
  case NOTEQUAL:
  case LT:
  case GT:
  case LE:
  case GE:
  case UNION:
  case SETIN:
  case MOD:
  case PLUS:
  case MINUS:
  case TIMES:
  case DIVIDE:
  case LSHIFT:
  case RSHIFT:
  case LROTATE:
  case RROTATE:
  case BIT_SELECTION:
  case CONCATENATION:
  case CAST_BOOL:
  case CAST_WORD1:
  case CAST_SIGNED:
  case CAST_UNSIGNED:
  case EXTEND:
  case WAREAD:
  case WAWRITE: {
    const int lr = co_await rewrite(l);
    const int rr = co_await rewrite(r);
    *expr = NodeMgr_find_node(nm, type, l, r);
    co_return merge_input_next(lr, rr);
  }

  case IMPLIES:
  case IFF:
  case OR:
  case XOR:
  case XNOR:
  case AND: {
    int lr = co_await rewrite(l);
    int rr = co_await rewrite(r);
    // Whether a side needs a monitor depends on the other side, so both are rewritten first. An
    // input i beside a globally p gives 2 and 8: i becomes a monitor, its result becomes 1, and
    // the node answers 8. Beside a state variable, i stays and the node answers 2.
    if (needs_monitor(lr) && rr == WFF_REWRITE_TEMPORAL) {
      l = monitor(l);
      lr = WFF_REWRITE_CURRENT;
    } else if (needs_monitor(rr) && lr == WFF_REWRITE_TEMPORAL) {
      r = monitor(r);
      rr = WFF_REWRITE_CURRENT;
    }
    *expr = NodeMgr_find_node(nm, type, l, r);
    // Equal results pass up as they are, including 8 with 8, which merge_input_next would turn
    // into 1.
    if (lr == rr) co_return lr;
    if (lr == WFF_REWRITE_TEMPORAL || rr == WFF_REWRITE_TEMPORAL) co_return WFF_REWRITE_TEMPORAL;
    co_return merge_input_next(lr, rr);
  }

  case NOT:
  case UMINUS:
  case CAST_TOINT:
  case FLOOR: {
    const int res = co_await rewrite(l);
    *expr = NodeMgr_find_node(nm, type, l, r);
    co_return res;
  }

  // Here the operator itself is temporal, so each operand over inputs or NEXT is replaced whatever
  // the other one holds. An operand that is already temporal (8) stays in place.
  case SINCE:
  case UNTIL:
  case TRIGGERED:
  case RELEASES: {
    const int lr = co_await rewrite(l);
    if (needs_monitor(lr)) l = monitor(l);
    const int rr = co_await rewrite(r);
    if (needs_monitor(rr)) r = monitor(r);
    *expr = NodeMgr_find_node(nm, type, l, r);
    co_return WFF_REWRITE_TEMPORAL;
  }

  // Only the left operand is rewritten, and r goes into the new node unchanged. Globally over an
  // input i becomes globally over its monitor, with result 8.
  case OP_NEXT:
  case OP_GLOBAL:
  case OP_FUTURE:
  case OP_PREC:
  case OP_NOTPRECNOT:
  case OP_HISTORICAL:
  case OP_ONCE:
  case BOUNDED_SINCE:
  case BOUNDED_UNTIL: {
    const int lr = co_await rewrite(l);
    if (needs_monitor(lr)) l = monitor(l);
    *expr = NodeMgr_find_node(nm, type, l, r);
    co_return WFF_REWRITE_TEMPORAL;
  }

  case WRESIZE: {
    const int res = co_await rewrite(l);
    *expr = NodeMgr_find_node(nm, type, l, r);
    co_return res;
  }

  // The walk enters only r, and l is carried over untouched. For a CONS list of an input and a
  // state variable, the inner CONS gives 1 and the outer one 2, which is the result here.
  case NFUNCTION: {
    const int res = co_await rewrite(r);
    *expr = NodeMgr_find_node(nm, type, l, r);
    co_return res;
  }

  default:
    StreamMgr_print_error(TesselEnv_streams(environment),
                          "Error: %s:%d:%s: unexpected operator of type %d\n", __FILE__, __LINE__,
                          "wff_rewriter_core_rewrite_formula", type);
    ErrorMgr_tessel_exit(TesselEnv_errors(environment), 1);
  }
}

} // namespace
