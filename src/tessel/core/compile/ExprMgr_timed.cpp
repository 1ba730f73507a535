// The expression manager's operations on timed expressions (ATTIME) and on
// NEXT: the times at which an expression looks, its untimed form relative to
// a chosen time, and pushing NEXT down to the variables or removing it.
// Every walk is a post-order walk over an explicit stack (PostOrderWalk.h),
// memoised for the one call, so deep expressions take no call stack.
#include "tessel/core/node/PostOrderWalk.h"
#include "tessel/core/compile/ExprMgrPrivate.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace expr_mgr;

namespace {

// The three markers are negative so that a sign test tells them from absolute times, which count
// from 0. Their order matters too: current (-2) lies below next (-1), so min and max over the two
// give a proper interval.
constexpr int TIME_DONT_CARE = -3;
constexpr int TIME_CURRENT = -2;
constexpr int TIME_NEXT = -1;

// Reads the node type straight away, so callers must rule out Nil first. Operands of a leaf such
// as UWCONST or WORDARRAY are not visited by the walks that use this test.
bool is_walk_leaf(node_ptr e) {
  switch (node_get_type(e)) {
  case FAILURE:
  case ARRAY:
  case FALSEEXP:
  case TRUEEXP:
  case ATOM:
  case NUMBER:
  case NUMBER_BIG:
  case DOT:
  case BIT:
  case WORDARRAY:
  case UWCONST:
  case SWCONST:
  case INTERNAL_ARRAY_STRUCT: // its right child is a block of pointers, not a node
    return true;
  default:
    // Depends on the numeric order of the node types: whatever lies between these two constants
    // counts as a leaf.
    return node_get_type(e) >= NUMBER_UNSIGNED_WORD && node_get_type(e) <= NUMBER_EXP;
  }
}

bool is_identifier(node_ptr e) {
  const int t = node_get_type(e);
  return t == ATOM || t == DOT || t == ARRAY || t == BIT;
}

node_ptr resolved_name(SymbTable_ptr st, node_ptr e) {
  return ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, e, Nil));
}

// Without a table the answer is false, so each name is then treated as one that depends on time.
// BIT is an identifier but is excluded before its name is resolved.
bool is_frozen_identifier(SymbTable_ptr st, node_ptr e) {
  return st != nullptr && is_identifier(e) && node_get_type(e) != BIT &&
         SymbTable_is_symbol_frozen_var(st, resolved_name(st, e));
}

// The expression printed by the environment's model-syntax printer, as a
// string owned by the caller.
std::string printed(ExprMgr_ptr self, node_ptr e) {
  // With no printer, or no text from it, the result is an empty string, so the error messages
  // built from it still come out, with that part blank.
  auto* wff = TesselEnv_wff_printer(self->environment);
  if (wff == nullptr) return std::string();
  char* s = sprint_node(wff, e);
  std::string r = s != nullptr ? s : "";
  std::free(s);
  return r;
}

// ---- Time of an expression ----------------------------------------------------------

struct TimeWalker {
  ExprMgr_ptr em;
  SymbTable_ptr st;

  // Returns true when the value of e is settled here, in out; otherwise the walk goes on to
  // children and then combine. Nil gives "don't care" so that the missing side of a unary operator
  // has no influence on the result.
  bool leaf(node_ptr e, int, int& out) {
    if (e == Nil) {
      out = TIME_DONT_CARE;
      return true;
    }
    if (!is_walk_leaf(e)) return false;
    const int t = node_get_type(e);
    // Constants count as current just like variables; only a frozen ATOM or DOT is free of time.
    // This does no harm beside a timed operand, since combine lets current give way.
    out = (t == ATOM || t == DOT) && is_frozen_identifier(st, e) ? TIME_DONT_CARE : TIME_CURRENT;
    return true;
  }
  void children(node_ptr e, int, node_ptr kids[2], int[2]) {
    kids[0] = car(e);
    // The right child of ATTIME is the time itself, which combine reads directly; walked as an
    // operand it would count as a current-time number.
    kids[1] = node_get_type(e) == ATTIME ? Nil : cdr(e);
  }
  int combine(node_ptr e, int, int l, int r) {
    if (node_get_type(e) == ATTIME) {
      // The operand must be untimed: x at 3 gives 3, while a frozen operand stays "don't care"
      // whatever the time. An operand that already carries an absolute time ends in the nested
      // ATTIME error.
      if (l == TIME_CURRENT) return node_get_int(cdr(e));
      if (l == TIME_DONT_CARE) return TIME_DONT_CARE;
      if (l == TIME_NEXT)
        ErrorMgr_internal_error(em->errors, "%s:%d:%s: Unexpected NEXT", __FILE__, __LINE__,
                                __func__);
      ErrorMgr_internal_error(em->errors, "%s:%d:%s: Invalid nested ATTIME", __FILE__, __LINE__,
                              __func__);
    }
    // "Don't care" yields to the other side, then current does, and two remaining times give the
    // earlier one. So (x at 3) & y gives 3, and (x at 3) & (x at 5) gives 3 as well.
    if (l == TIME_DONT_CARE) return r;
    if (r == TIME_DONT_CARE) return l;
    if (l == TIME_CURRENT) return r;
    if (r == TIME_CURRENT) return l;
    return std::min(l, r);
  }
};

// ---- Time interval ----------------------------------------------------------------------

using Interval = std::pair<int, int>;

// Differs from TimeWalker in that it keeps both ends of the span and counts a NEXT node as time
// -1, where TimeWalker passes on the time of the operand.
struct IntervalWalker {
  ExprMgr_ptr em;
  SymbTable_ptr st;

  bool leaf(node_ptr e, int, Interval& out) {
    if (e == Nil) {
      out = {TIME_DONT_CARE, TIME_DONT_CARE};
      return true;
    }
    if (!is_walk_leaf(e)) return false;
    // Any frozen identifier accepted by the helper counts here, ARRAY names included, whereas
    // TimeWalker limits this to ATOM and DOT.
    out = is_frozen_identifier(st, e) ? Interval{TIME_DONT_CARE, TIME_DONT_CARE}
                                      : Interval{TIME_CURRENT, TIME_CURRENT};
    return true;
  }
  void children(node_ptr e, int, node_ptr kids[2], int[2]) {
    kids[0] = car(e);
    const int t = node_get_type(e);
    kids[1] = t == ATTIME || t == NEXT ? Nil : cdr(e);
  }
  Interval combine(node_ptr e, int, Interval l, Interval r) {
    const int t = node_get_type(e);
    if (t == ATTIME || t == NEXT) {
      const int at = t == ATTIME ? node_get_int(cdr(e)) : TIME_NEXT;
      // The whole operand moves to one point, so x at 4 gives {4, 4} and NEXT(x) gives {-1, -1}.
      if (l.first == TIME_CURRENT) return {at, at};
      if (l.first == TIME_DONT_CARE) return {TIME_DONT_CARE, TIME_DONT_CARE};
      if (l.first == TIME_NEXT)
        ErrorMgr_internal_error(em->errors, "%s:%d:%s: Unexpected NEXT", __FILE__, __LINE__,
                                __func__);
      if (t == ATTIME)
        ErrorMgr_internal_error(em->errors, "%s:%d:%s: Invalid nested ATTIME", __FILE__, __LINE__,
                                __func__);
      ErrorMgr_internal_error(em->errors, "%s:%d:%s: Invalid nexted ATTIME", __FILE__, __LINE__,
                              __func__);
    }
    if (l.first == TIME_DONT_CARE && r.first == TIME_DONT_CARE)
      return {TIME_DONT_CARE, TIME_DONT_CARE};
    if (l.first == TIME_DONT_CARE) return r;
    if (r.first == TIME_DONT_CARE) return l;
    // Both sides relative: x & NEXT(x) joins {-2, -2} and {-1, -1} into {-2, -1}.
    if (l.second < 0 && r.second < 0)
      return {std::min(l.first, r.first), std::max(l.second, r.second)};
    // Absolute times win over relative ones. Taking the minimum instead would let a plain constant
    // beside x at 3 turn {3, 3} into {-2, 3}, a mix of markers and real times.
    if (l.second >= 0 && r.second < 0) return l;
    if (r.second >= 0 && l.second < 0) return r;
    return {std::min(l.first, r.first), std::max(l.second, r.second)};
  }
};

// ---- Untimed form ---------------------------------------------------------------------------

// Context: 0 outside NEXT, 1 inside.
struct UntimedWalker {
  ExprMgr_ptr em;
  SymbTable_ptr st;
  int time;

  // Declared noreturn because the error manager's internal error does not come back; the branches
  // that end in such a call have no return value for the same reason.
  [[noreturn]] void nested_next(node_ptr e) {
    ErrorMgr_internal_error(em->errors, "%s:%d:%s: Invalid nested NEXT (%s)", __FILE__, __LINE__,
                            __func__, printed(em, e).c_str());
  }

  bool leaf(node_ptr e, int, node_ptr& out) {
    if (e == Nil || is_walk_leaf(e)) {
      out = e;
      return true;
    }
    return false;
  }
  void children(node_ptr e, int in_next, node_ptr kids[2], int kctx[2]) {
    const int t = node_get_type(e);
    if (t == NEXT) {
      if (in_next) nested_next(e);
      kids[0] = car(e);
      kctx[0] = 1;
      return;
    }
    if (t == ATTIME) {
      const int u = node_get_int(cdr(e));
      kids[0] = car(e);
      // An operand at the base time keeps its context, since the ATTIME is simply dropped. Testing
      // for current before time + 1 matters when time is "don't care": -3 + 1 is -2, the current
      // marker, which must not become a NEXT.
      if (is_frozen_identifier(st, car(e)) || u == TIME_CURRENT || u == time) return;
      // One step after the base turns into NEXT, so the operand is walked as being inside one.
      // With time 3, x at 4 becomes NEXT(x), and x at 5 falls through to the error.
      if (u == TIME_NEXT || u == time + 1) {
        if (in_next) nested_next(e);
        kctx[0] = 1;
        return;
      }
      ErrorMgr_internal_error(em->errors, "%s:%d:%s: Invalid ATTIME node (%s)", __FILE__, __LINE__,
                              __func__, printed(em, e).c_str());
    }
    kids[0] = car(e);
    kids[1] = cdr(e);
  }
  node_ptr combine(node_ptr e, int in_next, node_ptr l, node_ptr r) {
    const int t = node_get_type(e);
    if (t == NEXT) return make(em, NEXT, l, Nil);
    if (t == ATTIME) {
      const int u = node_get_int(cdr(e));
      // Must stay the same test as in children: that one chose the operand's context, this one
      // decides whether a NEXT is put around it.
      if (is_frozen_identifier(st, car(e)) || u == TIME_CURRENT || u == time) return l;
      (void)in_next;
      return make(em, NEXT, l, Nil);
    }
    return make(em, t, l, r);
  }
};

// ---- NEXT to the leaves, or removed --------------------------------------------------------

struct NextWalker {
  ExprMgr_ptr em;
  SymbTable_ptr st;
  bool keep_next; // true: push NEXT to the state variables; false: drop it

  // Here UWCONST, SWCONST and WORDARRAY are not leaves, so their children are walked and the node
  // is resolved again.
  bool leaf(node_ptr e, int in_next, node_ptr& out) {
    if (e == Nil) {
      out = Nil;
      return true;
    }
    const int t = node_get_type(e);
    if (t == FAILURE || t == FALSEEXP || t == TRUEEXP || t == NUMBER || t == NUMBER_BIG ||
        t == INTERNAL_ARRAY_STRUCT || (t >= NUMBER_UNSIGNED_WORD && t <= NUMBER_EXP)) {
      out = e;
      return true;
    }
    if (!is_identifier(e)) return false;
    switch (SymbTable_get_symbol_category(st, resolved_name(st, e))) {
    // Constants and frozen variables have the same value in the next state, so NEXT vanishes over
    // them in both modes.
    case SYMBOL_CONSTANT:
    case SYMBOL_FROZEN_VAR:
      out = e;
      return true;
    case SYMBOL_STATE_VAR:
      out = in_next && keep_next ? ExprMgr_next(em, e, st) : e;
      return true;
    case SYMBOL_INPUT_VAR:
      // Rejected in both modes, so removing NEXT does not hide a NEXT over an input.
      if (in_next)
        ErrorMgr_internal_error(em->errors, "%s:%d:%s: Invalid next arounf an input", __FILE__,
                                __LINE__, __func__);
      out = e;
      return true;
    default:
      // Defines and other symbol categories land here: they have to be expanded beforehand, as the
      // walk cannot see which variables they stand for.
      ErrorMgr_internal_error(em->errors,
                              "%s:%d:%s: Expression not flattened and/or define not "
                              "inlined.\n \"%s\"\n",
                              __FILE__, __LINE__, __func__, printed(em, e).c_str());
    }
  }
  void children(node_ptr e, int, node_ptr kids[2], int kctx[2]) {
    kids[0] = car(e);
    if (node_get_type(e) == NEXT) {
      kctx[0] = 1;
      return;
    }
    kids[1] = cdr(e);
  }
  node_ptr combine(node_ptr e, int, node_ptr l, node_ptr r) {
    // The NEXT node itself disappears, because the leaves below have already taken it up or
    // dropped it. NEXT(x + c), with x a state variable and c a constant, becomes NEXT(x) + c, or x
    // + c when NEXT is removed.
    if (node_get_type(e) == NEXT) return l;
    return ExprMgr_resolve(em, st, node_get_type(e), l, r);
  }
};

} // namespace

bool ExprMgr_time_is_dont_care(ExprMgr_ptr, int time) {
  return time == TIME_DONT_CARE;
}

bool ExprMgr_time_is_current(ExprMgr_ptr, int time) {
  return time == TIME_CURRENT;
}

bool ExprMgr_time_is_next(ExprMgr_ptr, int time) {
  return time == TIME_NEXT;
}

// NEXT is answered as untimed without looking inside it, and ATTIME as timed even over a frozen
// variable. A memo passed in is filled and stays with the caller; one made here is freed before
// returning.
bool ExprMgr_is_timed(ExprMgr_ptr, node_ptr e, hash_ptr memo) {
  hash_ptr h = memo != nullptr ? memo : new_assoc();
  // Post-order over the inner nodes, answers kept as 2 (timed) or 1.
  const auto answer = [&](node_ptr n) -> int {
    if (n == Nil || is_walk_leaf(n) || node_get_type(n) == NEXT) return 1;
    if (node_get_type(n) == ATTIME) return 2;
    // An absent entry reads as 0, "not yet known", which is why untimed is stored as 1.
    return NODE_TO_INT(find_assoc(h, n));
  };
  std::vector<std::pair<node_ptr, bool>> todo{{e, false}};
  while (!todo.empty()) {
    auto [n, expanded] = todo.back();
    todo.pop_back();
    if (answer(n) != 0) continue;
    if (!expanded) {
      // The node goes back below its children, so both have answers when it is popped again. A
      // shared subexpression met a second time is skipped by the test above.
      todo.push_back({n, true});
      todo.push_back({cdr(n), false});
      todo.push_back({car(n), false});
    } else {
      const bool timed = answer(car(n)) == 2 || answer(cdr(n)) == 2;
      insert_assoc(h, n, NODE_FROM_INT(timed ? 2 : 1));
    }
  }
  const bool timed = answer(e) == 2;
  if (memo == nullptr) free_assoc(h);
  return timed;
}

int ExprMgr_get_time(ExprMgr_ptr self, SymbTable_ptr st, node_ptr e) {
  TimeWalker w{self, st};
  return PostOrderWalk<int, TimeWalker>(w).run(e, 0);
}

// The caller owns the returned array of two and releases it with delete[]. Both entries are -3
// when nothing in e depends on time.
int* ExprMgr_get_time_interval(ExprMgr_ptr self, SymbTable_ptr st, node_ptr e) {
  IntervalWalker w{self, st};
  const Interval i = PostOrderWalk<Interval, IntervalWalker>(w).run(e, 0);
  int* pair = new int[2];
  pair[0] = i.first;
  pair[1] = i.second;
  return pair;
}

node_ptr ExprMgr_untimed_explicit_time(ExprMgr_ptr self, SymbTable_ptr st, node_ptr e, int time) {
  UntimedWalker w{self, st, time};
  return PostOrderWalk<node_ptr, UntimedWalker>(w).run(e, 0);
}

node_ptr ExprMgr_untimed(ExprMgr_ptr self, SymbTable_ptr st, node_ptr e) {
  // The earliest time becomes the base: (x at 3) & (x at 4) has time 3 and gives x & NEXT(x). An
  // expression spanning more than two consecutive times ends in the error for an invalid ATTIME,
  // unless the later ones concern frozen variables.
  return ExprMgr_untimed_explicit_time(self, st, e, ExprMgr_get_time(self, st, e));
}

node_ptr ExprMgr_move_next_to_leaves(ExprMgr_ptr self, SymbTable_ptr st, node_ptr e) {
  NextWalker w{self, st, true};
  return PostOrderWalk<node_ptr, NextWalker>(w).run(e, 0);
}

node_ptr ExprMgr_remove_next(ExprMgr_ptr self, SymbTable_ptr st, node_ptr e) {
  NextWalker w{self, st, false};
  return PostOrderWalk<node_ptr, NextWalker>(w).run(e, 0);
}
