// The division-by-zero check of the translation of expressions: an integer
// division or remainder that some values reach with a zero divisor, under
// the conditions around it, is a failure of the model, as in the Boolean
// encoding.
#include "caldra/core/quorix/enc/QrxEncExprParts.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/parser_lineno.h"

#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace qrx_enc_expr {

// The subexpressions check_division_by_zero looks into: a define's body
// for its name, the body of a context, the condition and both branches of
// a conditional, the operands of anything else.
void division_scan_children(Ctx& c, node_ptr n, std::vector<node_ptr>& out) {
  out.clear();
  if (n == Nil) return;
  const int type = node_get_type(n);
  if (node_is_leaf(n) || Node_is_symbol(n) || is_number(type) || type == FAILURE ||
      type == WORDARRAY || type == INTARRAY) {
    if (type != ATOM && type != DOT && type != ARRAY) return;
    node_ptr name = n;
    if (!SymbTable_is_symbol_declared(c.st, name)) {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c.st, name, Nil);
      if (ResolveSymbol_is_error(rs)) return;
      name = ResolveSymbol_get_resolved_name(rs);
    }
    if (SymbTable_is_symbol_define(c.st, name))
      out.push_back(SymbTable_get_define_flatten_body(c.st, name));
    return;
  }
  if (type == CONTEXT) {
    out.push_back(cdr(n));
    return;
  }
  if (type == CASE || type == IFTHENELSE) {
    out.push_back(car(car(n)));
    out.push_back(cdr(car(n)));
    out.push_back(cdr(n));
    return;
  }
  out.push_back(car(n));
  out.push_back(cdr(n));
}

// An integer division or remainder: both fail on a zero divisor.
bool is_division(int type) {
  return type == DIVIDE || type == MOD;
}

bool reaches_number_division(Ctx& c, node_ptr e) {
  auto& memo = c.self->reaches_division;
  if (e == Nil) return false;
  if (auto it = memo.find(e); it != memo.end()) return it->second;
  std::vector<std::pair<node_ptr, bool>> stack{{e, false}};
  std::vector<node_ptr> kids;
  while (!stack.empty()) {
    auto [n, expanded] = stack.back();
    stack.pop_back();
    if (n == Nil || memo.count(n) != 0) continue;
    division_scan_children(c, n, kids);
    if (!expanded) {
      stack.push_back({n, true});
      for (node_ptr k : kids)
        if (k != Nil && memo.count(k) == 0) stack.push_back({k, false});
      continue;
    }
    bool any = is_division(node_get_type(n)) && !c.is_word(car(n)) && !c.is_word(cdr(n));
    for (node_ptr k : kids) {
      auto it = memo.find(k);
      any = any || (it != memo.end() && it->second);
    }
    memo.emplace(n, any);
  }
  return memo[e];
}

namespace {

// How a condition around a part lets the part be evaluated: where it is
// TRUE (the branch of a conditional), FALSE (the else branch), not FALSE (a
// conjunct beside the part: FALSE decides a conjunction without it) or not
// TRUE (a disjunct). Its own failures are no values there.
enum class GuardMode { IS_TRUE, IS_FALSE, NOT_FALSE, NOT_TRUE };

struct GuardPart {
  node_ptr cond;
  GuardMode mode;
  int outer; // the enclosing part, -1 for none
  int time;  // the time of an unrolling cond is read at, or kUntimed
};

// The time of an expression outside every @t{...} of an unrolling.
constexpr int kUntimed = -1;

// A condition as it reads at one time: @t{x} under negations is x (so
// negated) at t, a condition without a time is read at the time around it
// (one that holds times inside is judged by the caller).
std::pair<node_ptr, int> timed_condition(Ctx& c, node_ptr cond, int time) {
  int negations = 0;
  node_ptr x = cond;
  while (x != Nil && node_get_type(x) == NOT) {
    ++negations;
    x = car(x);
  }
  if (x != Nil && node_get_type(x) == ATTIME) {
    time = node_get_int(cdr(x));
    x = car(x);
    if (negations % 2 != 0) x = NodeMgr_find_node(c.nm, NOT, x, Nil);
  } else {
    x = cond;
  }
  return {x, time};
}

// The states where cond has the leaf the mode asks for (a BDD).
bdd_ptr guard_bdd(Ctx& c, node_ptr cond, GuardMode mode) {
  BddEnc_ptr enc = c.self->bdd_enc;
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  AddArray_ptr array = BddEnc_expr_to_addarray(enc, cond, Nil);
  add_ptr a = AddArray_get_add(array);
  std::unordered_map<add_ptr, add_ptr> done;
  auto leaf_holds = [&](node_ptr leaf) {
    const int t = node_get_type(leaf);
    switch (mode) {
    case GuardMode::IS_TRUE:
      return t == TRUEEXP;
    case GuardMode::IS_FALSE:
      return t == FALSEEXP;
    case GuardMode::NOT_FALSE:
      return t != FALSEEXP;
    case GuardMode::NOT_TRUE:
      return t != TRUEEXP;
    }
    return false;
  };
  std::vector<std::pair<add_ptr, bool>> todo{{a, false}};
  while (!todo.empty()) {
    auto [f, expanded] = todo.back();
    todo.pop_back();
    if (done.count(f) != 0) continue;
    if (add_isleaf(f)) {
      done[f] = leaf_holds(add_get_leaf(dd, f)) ? add_true(dd) : add_false(dd);
      continue;
    }
    if (!expanded) {
      todo.push_back({f, true});
      todo.push_back({add_then(dd, f), false});
      todo.push_back({add_else(dd, f), false});
      continue;
    }
    done[f] = add_build(dd, add_index(dd, f), done[add_then(dd, f)], done[add_else(dd, f)]);
  }
  bdd_ptr r = add_to_bdd(dd, done[a]);
  for (auto& [from, to] : done)
    add_free(dd, to);
  AddArray_destroy(dd, array);
  return r;
}

// Integer division by zero is a failure of the model, as in the Boolean
// encoding, where it is evaluated: every integer division an expression
// reaches (through defines) whose divisor is of a finite type is checked on
// the model's Boolean encoding under the conditions around it, as the
// decision-diagram evaluation masks a failure: the condition of a case or
// if-then-else branch, and a conjunct (disjunct, the other side of an
// implication) beside it that decides the connective alone, in an unrolling
// only a condition read at the division's time. One that some
// values reach stops the translation with the located "Division by zero"
// error. A division inside a relation with a Boolean encoding is booleanised
// without its failures (Compile_expr2bexpr_judged), so there a condition
// without a Boolean encoding excludes nothing; elsewhere such a condition,
// or a divisor without one (an unbounded integer), keeps the solver's
// semantics, except around the constant divisor 0 (`/ 0`, `mod 0`), which
// such a condition does not exclude either: the division is refused.
} // namespace

void check_division_by_zero(Ctx& c, node_ptr e) {
  if (!reaches_number_division(c, e)) return;
  struct Item {
    node_ptr n;
    int guard; // innermost guard part, -1 for none
    int line;
    bool in_relation; // inside a relation with a Boolean encoding
    int time;         // of the @t{...} of an unrolling around it, or kUntimed
  };
  std::vector<GuardPart> parts;
  std::vector<Item> todo{{e, -1, node_get_lineno(e), false, kUntimed}};
  std::set<std::tuple<node_ptr, int, bool, int>> seen;
  std::vector<node_ptr> kids;
  hash_ptr cache = new_assoc();
  struct Free {
    hash_ptr h;
    ~Free() { free_assoc(h); }
  } free_cache{cache};
  auto booleanizable = [&](node_ptr x) {
    return Compile_is_expr_booleanizable(c.st, x, c.self->native_word_support, cache);
  };
  // Whether a condition holds a @t{...} of an unrolling (through defines:
  // they hold none), remembered.
  std::unordered_map<node_ptr, bool> timed;
  auto mentions_time = [&](node_ptr cond) {
    if (auto k = timed.find(cond); k != timed.end()) return k->second;
    bool found = false;
    std::vector<node_ptr> stack{cond}, parts_of;
    std::set<node_ptr> walked;
    while (!stack.empty() && !found) {
      node_ptr n = stack.back();
      stack.pop_back();
      if (n == Nil || !walked.insert(n).second) continue;
      found = node_get_type(n) == ATTIME;
      division_scan_children(c, n, parts_of);
      stack.insert(stack.end(), parts_of.begin(), parts_of.end());
    }
    timed.emplace(cond, found);
    return found;
  };
  // A condition read at another time of an unrolling than the division, or
  // at several, excludes nothing there (no state of the Boolean encoding
  // judges it): it is taken as one that may hold.
  auto same_time = [&](const GuardPart& part, int time) {
    return part.time == time && !mentions_time(part.cond);
  };
  auto guard = [&](const Item& at, node_ptr cond, GuardMode mode) {
    const auto [x, time] = timed_condition(c, cond, at.time);
    parts.push_back({x, mode, at.guard, time});
    return static_cast<int>(parts.size()) - 1;
  };
  BddEnc_ptr enc = c.self->bdd_enc;
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  // Whether some values reach zero under the guard, its innermost parts
  // first (they are the likeliest to exclude it); false also when a part
  // without a Boolean encoding leaves the solver's semantics, unless the
  // divisor is the constant zero: no value is left to the solver then, and
  // such a part is taken as one that may hold.
  auto reaches_zero = [&](node_ptr zero, int g, int time, bool in_relation, bool constant) {
    for (int p = g; p >= 0; p = parts[static_cast<std::size_t>(p)].outer) {
      const GuardPart& part = parts[static_cast<std::size_t>(p)];
      if (!in_relation && !constant && same_time(part, time) && !booleanizable(part.cond))
        return false;
    }
    bdd_ptr acc = guard_bdd(c, zero, GuardMode::IS_TRUE);
    for (int p = g; p >= 0 && !bdd_is_false(dd, acc);
         p = parts[static_cast<std::size_t>(p)].outer) {
      const GuardPart& part = parts[static_cast<std::size_t>(p)];
      if (!same_time(part, time) || !booleanizable(part.cond)) continue;
      bdd_ptr b = guard_bdd(c, part.cond, part.mode);
      bdd_and_accumulate(dd, &acc, b);
      bdd_free(dd, b);
    }
    const bool possible = !bdd_is_false(dd, acc);
    bdd_free(dd, acc);
    return possible;
  };
  while (!todo.empty()) {
    Item it = todo.back();
    todo.pop_back();
    node_ptr n = it.n;
    if (!reaches_number_division(c, n) ||
        !seen.insert({n, it.guard, it.in_relation, it.time}).second)
      continue;
    const int type = node_get_type(n);
    // A node read from a command's text keeps that location.
    const int own = node_get_lineno(n);
    const int line = parser_line_located(own) ? own : it.line;
    const bool in_relation = it.in_relation || (is_relational(type) && booleanizable(n));
    if (is_division(type) && !c.is_word(car(n)) && !c.is_word(cdr(n))) {
      node_ptr zero = NodeMgr_find_node(c.nm, EQUAL, cdr(n), ExprMgr_number(c.em, 0));
      if (booleanizable(zero) &&
          reaches_zero(zero, it.guard, it.time, in_relation, c.is_zero_int_constant(cdr(n)))) {
        ErrorMgr_report_failure_node(c.errors, ErrorMgr_failure_make(c.errors, "Division by zero",
                                                                     FAILURE_DIV_BY_ZERO,
                                                                     failure_line_of(c, n, line)));
      }
    }
    division_scan_children(c, n, kids);
    if (type == CASE || type == IFTHENELSE) {
      node_ptr cond = kids[0];
      todo.push_back({kids[0], it.guard, line, in_relation, it.time});
      todo.push_back({kids[1], guard(it, cond, GuardMode::IS_TRUE), line, in_relation, it.time});
      todo.push_back({kids[2], guard(it, cond, GuardMode::IS_FALSE), line, in_relation, it.time});
      continue;
    }
    if ((type == AND || type == OR || type == IMPLIES || type == CONS) && kids.size() == 2 &&
        kids[1] != Nil && c.is_bool(kids[0]) && c.is_bool(kids[1])) {
      // Each side is evaluated where the other does not decide alone.
      const GuardMode left_mode =
          type == AND || type == CONS ? GuardMode::NOT_FALSE : GuardMode::NOT_TRUE;
      const GuardMode right_mode = type == OR ? GuardMode::NOT_TRUE : GuardMode::NOT_FALSE;
      todo.push_back({kids[0], guard(it, kids[1], left_mode), line, in_relation, it.time});
      todo.push_back({kids[1], guard(it, kids[0], right_mode), line, in_relation, it.time});
      continue;
    }
    // The inside of a time of an unrolling is at that time: the conditions
    // around it exclude values there only where they read the same time.
    if (type == ATTIME) {
      todo.push_back({car(n), it.guard, line, in_relation, node_get_int(cdr(n))});
      continue;
    }
    for (node_ptr k : kids)
      todo.push_back({k, it.guard, line, in_relation, it.time});
  }
}

} // namespace qrx_enc_expr
