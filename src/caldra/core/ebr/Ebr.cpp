// EBR-LTL to a functional module: negation normal form, the check of the EBR
// layers, past forms of the full-bounded parts, rules moving NEXT outwards,
// merged release chains, then variables and assignments for the past
// operators, a saturating step counter and the obligations.
#include "caldra/core/ebr/Ebr.h"

#include "caldra/core/aig/aig.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compile_util.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/ltl/ltl2smv/ltl2smvHierarchy.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/object.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// The bounded release: a RELEASES node and a range.
const int kBoundedReleases = 189;

bool is_atom(int t) {
  switch (t) {
  case FAILURE:
  case ARRAY:
  case TWODOTS:
  case FALSEEXP:
  case TRUEEXP:
  case SELF:
  case CASE:
  case IFTHENELSE:
  case ATOM:
  case NUMBER:
  case DOT:
  case 252:
  case 255:
    return true;
  default:
    return (t >= 201 && t <= 213) || (t >= 225 && t <= 240) || (t >= 244 && t <= 248);
  }
}
bool is_atom(node_ptr e) {
  return e == Nil || is_atom(node_get_type(e));
}
bool is_bool_op(int t) {
  return t == IMPLIES || t == IFF || t == OR || t == XOR || t == XNOR || t == AND;
}

// A node list that keeps each entry once, in order of creation.
struct UniqueList {
  std::vector<node_ptr> items;
  std::unordered_set<node_ptr> seen;
  void add(node_ptr e) {
    if (seen.insert(e).second) items.push_back(e);
  }
};

// The state of one module build; the environment holds it under the
// translation keys while the build runs.
struct EbrState {
  UniqueList defs, fvars, pvars, ass_next, ass_init, err_bits;
  std::unordered_map<node_ptr, node_ptr> expr2name;
  std::map<int, node_ptr> bits;
  node_ptr invar = Nil, error = Nil;
  int max_next = 0, count_bits = 0;
  unsigned upos = 1, spec = 2;
};

const char* const kStateKeys[] = {
    "ebrDefDecl",     "ebrFVarDecl",  "ebrPVarDecl", "ebrExpr2Name", "ebrAssNextDecl",
    "ebrAssInitDecl", "ebrInvarDecl", "error",       "ebrErrBits",   "ebrMaxNext",
    "ebrCountBits",   "ebrBitsHash",  "ebrUPosNum",  "ebrSpecNum"};

// Publishes the state under the keys, and takes every key away again on
// every way out of the build (refusals unwind through here).
class StateInEnv {
public:
  StateInEnv(TesselEnv_ptr env, EbrState* s) : env_(env) {
    for (const char* k : kStateKeys)
      TesselEnv_set_or_replace_value(env_, k, s);
  }
  ~StateInEnv() {
    for (const char* k : kStateKeys)
      if (TesselEnv_has_value(env_, k)) TesselEnv_remove_value(env_, k);
  }
  StateInEnv(const StateInEnv&) = delete;
  StateInEnv& operator=(const StateInEnv&) = delete;

private:
  TesselEnv_ptr env_;
};

class Translator {
public:
  Translator(SymbTable_ptr st, unsigned n)
      : env_(SymbTable_get_environment(st)), st_(st), nm_(TesselEnv_nodes(env_)),
        em_(TesselEnv_exprs(env_)), n_(n) {
    s_.spec = n + 2;
  }
  node_ptr build(node_ptr f);

  // The walks, public for the tests of single steps.
  node_ptr nnf(node_ptr e, bool neg);
  node_ptr normalise(node_ptr e, bool nested, bool fb);
  int depth(node_ptr e);
  node_ptr past_fb(node_ptr e, int k);
  node_ptr pastify(node_ptr e, bool inside);
  node_ptr rewrite(node_ptr e);
  node_ptr merge(node_ptr e);
  node_ptr transform(node_ptr e);

private:
  [[noreturn]] void fail(const char* fmt, const char* where, node_ptr e) {
    StreamMgr_nprint_error(TesselEnv_streams(env_), TesselEnv_wff_printer(env_), fmt, where, e);
    ErrorMgr_tessel_exit(TesselEnv_errors(env_), 1);
  }
  [[noreturn]] void refuse(const char* msg) {
    StreamMgr_print_error(TesselEnv_streams(env_), "%s", msg);
    ErrorMgr_tessel_exit(TesselEnv_errors(env_), 1);
  }
  node_ptr mk(int t, node_ptr a, node_ptr b) { return NodeMgr_find_node(nm_, t, a, b); }
  node_ptr tt() { return ExprMgr_true(em_); }
  node_ptr ff() { return ExprMgr_false(em_); }
  node_ptr land(node_ptr a, node_ptr b) { return ExprMgr_and(em_, a, b); }
  node_ptr lor(node_ptr a, node_ptr b) { return ExprMgr_or(em_, a, b); }
  node_ptr lnot(node_ptr a) { return mk(NOT, a, Nil); }
  node_ptr ys(int k, node_ptr e) {
    for (int i = 0; i < k; ++i)
      e = mk(OP_PREC, e, Nil);
    return e;
  }
  node_ptr xs(int k, node_ptr e) {
    for (int i = 0; i < k; ++i)
      e = mk(OP_NEXT, e, Nil);
    return e;
  }
  static int strip_x(node_ptr& e) {
    int i = 0;
    while (e != Nil && node_get_type(e) == OP_NEXT) {
      e = car(e);
      ++i;
    }
    return i;
  }
  static int bound(node_ptr range, bool high) {
    node_ptr b = high ? cdr(range) : car(range);
    return NODE_TO_INT(car(b));
  }
  static void conjuncts(node_ptr e, std::vector<node_ptr>& out) {
    std::vector<node_ptr> todo{e};
    while (!todo.empty()) {
      node_ptr c = todo.back();
      todo.pop_back();
      if (node_get_type(c) == AND) {
        todo.push_back(cdr(c));
        todo.push_back(car(c));
      } else {
        out.push_back(c);
      }
    }
  }
  bool is_past(node_ptr e);
  // The operand of a past operator or of an obligation is read at the
  // current step: one with future operators left in it has no monitor here.
  node_ptr now(node_ptr e) {
    if (!is_past(e))
      fail("Unexpected expression found during %s: %N\n", "transform_ebrltl_expression", e);
    return transform(e);
  }
  node_ptr rewrite_globally(node_ptr e);
  node_ptr rewrite_release(node_ptr a, node_ptr c);
  node_ptr atom_name(const std::string& s) {
    return mk(
        ATOM,
        reinterpret_cast<node_ptr>(UStringMgr_find_string(TesselEnv_strings(env_), s.c_str())),
        Nil);
  }
  node_ptr fresh(const char* infix);
  node_ptr name_of(node_ptr e);
  void declare(node_ptr v) {
    s_.fvars.add(v);
    s_.ass_init.add(assign(mk(SMALLINIT, v, Nil), ff()));
  }
  node_ptr assign(node_ptr lhs, node_ptr rhs) { return mk(EQDEF, lhs, rhs); }
  void next(node_ptr v, node_ptr e) { s_.ass_next.add(assign(mk(NEXT, v, Nil), e)); }
  node_ptr error_bit() {
    node_ptr e = fresh("_ERROR_");
    s_.err_bits.add(e);
    declare(e);
    return e;
  }
  // case c1 : v1; ...; TRUE : last esac
  node_ptr cases(const std::vector<std::pair<node_ptr, node_ptr>>& rows, node_ptr last) {
    node_ptr r = ErrorMgr_failure_make(TesselEnv_errors(env_), "case conditions are not exhaustive",
                                       FAILURE_CASE_NOT_EXHAUSTIVE, 0);
    r = mk(CASE, mk(COLON, tt(), last), r);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
      r = mk(CASE, mk(COLON, it->first, it->second), r);
    return r;
  }
  node_ptr counter_cmp(int c, bool less);
  node_ptr counter_eq(int c) {
    return land(lnot(counter_cmp(c, true)), lnot(counter_cmp(c, false)));
  }
  node_ptr initial_error_bit(node_ptr s);
  node_ptr invarspec(node_ptr e, bool& plain);
  int max_next(node_ptr e);

  TesselEnv_ptr env_;
  SymbTable_ptr st_;
  NodeMgr_ptr nm_;
  ExprMgr_ptr em_;
  unsigned n_;
  EbrState s_;
  std::unordered_map<node_ptr, bool> past_memo_;
  std::unordered_map<node_ptr, node_ptr> transform_memo_;
};

node_ptr Translator::nnf(node_ptr e, bool neg) {
  if (is_atom(e)) return neg ? lnot(e) : e;
  const int t = node_get_type(e);
  node_ptr a = car(e), b = cdr(e);
  if (!neg) {
    switch (t) {
    case IMPLIES:
      return mk(OR, nnf(a, true), nnf(b, false));
    case IFF:
      return mk(AND, nnf(mk(IMPLIES, a, b), false), nnf(mk(IMPLIES, b, a), false));
    case XOR:
      return mk(OR, nnf(mk(IMPLIES, a, b), true), nnf(mk(IMPLIES, b, a), true));
    case NOT:
      return nnf(a, true);
    case OR:
    case XNOR:
    case AND:
    case SINCE:
    case UNTIL:
    case BOUNDED_UNTIL:
    case TRIGGERED:
    case RELEASES:
    case kBoundedReleases:
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_HISTORICAL:
    case OP_ONCE:
      return mk(t, nnf(a, false), b == Nil ? Nil : nnf(b, false));
    default:
      break;
    }
  } else {
    switch (t) {
    case NOT:
      return nnf(a, false);
    case IMPLIES:
      return mk(AND, nnf(a, false), nnf(b, true));
    case IFF:
      return mk(OR, nnf(mk(IMPLIES, a, b), true), nnf(mk(IMPLIES, b, a), true));
    case XOR:
      return mk(AND, nnf(mk(IMPLIES, a, b), false), nnf(mk(IMPLIES, b, a), false));
    case OR:
      return mk(AND, nnf(a, true), nnf(b, true));
    case AND:
      return mk(OR, nnf(a, true), nnf(b, true));
    case UNTIL:
      return mk(RELEASES, nnf(a, true), nnf(b, true));
    case RELEASES:
      return mk(UNTIL, nnf(a, true), nnf(b, true));
    case BOUNDED_UNTIL:
      return mk(kBoundedReleases, nnf(a, true), b);
    case kBoundedReleases:
      return mk(BOUNDED_UNTIL, nnf(a, true), b);
    case OP_NEXT:
      return mk(OP_NEXT, nnf(a, true), Nil);
    case OP_GLOBAL:
      return mk(OP_FUTURE, nnf(a, true), b);
    case OP_FUTURE:
      return mk(OP_GLOBAL, nnf(a, true), b);
    default:
      break;
    }
  }
  fail("Unknown expression found during %s: %N\n", "to_nnf", e);
}

node_ptr Translator::normalise(node_ptr e, bool nested, bool fb) {
  if (is_atom(e)) return e;
  node_ptr a = car(e), b = cdr(e);
  switch (node_get_type(e)) {
  case IMPLIES:
    return mk(OR, lnot(normalise(a, true, true)), normalise(b, nested, nested || fb));
  case IFF:
  case XNOR: {
    node_ptr x = normalise(a, true, true), y = normalise(b, true, true);
    return mk(OR, lnot(mk(OR, lnot(x), lnot(y))), lnot(mk(OR, x, y)));
  }
  case XOR: {
    node_ptr x = normalise(a, true, true), y = normalise(b, true, true);
    return mk(OR, mk(AND, x, lnot(y)), mk(AND, lnot(x), y));
  }
  case OR:
    return mk(OR, normalise(a, nested, nested || fb), normalise(b, nested, nested || fb));
  case AND:
    return mk(AND, normalise(a, nested, fb), normalise(b, nested, fb));
  case NOT:
    return lnot(normalise(a, true, true));
  case UNTIL:
    refuse("*** Parse Error: The unbounded Until operator is NOT supported in EBR-LTL.\n");
  case BOUNDED_UNTIL:
  case kBoundedReleases:
    return mk(node_get_type(e),
              mk(node_get_type(a), normalise(car(a), true, true), normalise(cdr(a), true, true)),
              b);
  case RELEASES:
    if (fb)
      refuse("*** Parse Error: The unbounded Release operator cannot be in the full-bounded layer "
             "of EBR-LTL.\n");
    return mk(RELEASES, normalise(a, true, true), normalise(b, true, false));
  case OP_NEXT:
    return mk(OP_NEXT, normalise(a, true, fb), Nil);
  case OP_GLOBAL:
    if (b != Nil) return mk(OP_GLOBAL, normalise(a, true, true), b);
    if (fb)
      refuse("*** Parse Error: The unbounded Globally operator cannot be in the full-bounded layer "
             "of EBR-LTL.\n");
    return mk(OP_GLOBAL, normalise(a, true, false), Nil);
  case OP_FUTURE:
    if (b != Nil) return mk(OP_FUTURE, normalise(a, true, true), b);
    refuse("*** Parse Error: The unbounded Eventually operator is NOT supported in EBR-LTL.\n");
  default:
    fail("*** Parse error: Unknown expression found during %s: %N\n",
         "parse_and_normalise_ebr_formula", e);
  }
}

int Translator::depth(node_ptr e) {
  if (is_atom(e)) return 0;
  const int t = node_get_type(e);
  if (is_bool_op(t)) return std::max(depth(car(e)), depth(cdr(e)));
  switch (t) {
  case NOT:
    return depth(car(e));
  case BOUNDED_UNTIL:
  case kBoundedReleases:
    return bound(cdr(e), true) + std::max(depth(car(car(e))), depth(cdr(car(e))));
  case OP_NEXT:
    return 1 + depth(car(e));
  case OP_GLOBAL:
  case OP_FUTURE:
    if (cdr(e) != Nil) return bound(cdr(e), true) + depth(car(e));
    break;
  case SINCE:
  case BOUNDED_SINCE:
  case UNTIL:
  case RELEASES:
  case OP_PREC:
  case OP_HISTORICAL:
  case OP_ONCE:
    return 0;
  default:
    break;
  }
  fail("Unknown expression found during %s: %N\n", "get_temporal_depth", e);
}

node_ptr Translator::past_fb(node_ptr e, int k) {
  if (is_atom(e)) return ys(k, e);
  const int t = node_get_type(e);
  if (is_bool_op(t)) return mk(t, past_fb(car(e), k), past_fb(cdr(e), k));
  switch (t) {
  case NOT:
    return lnot(past_fb(car(e), k));
  case OP_NEXT:
    return past_fb(car(e), k - 1);
  case BOUNDED_UNTIL: {
    const int lo = bound(cdr(e), false), hi = bound(cdr(e), true);
    node_ptr a = past_fb(car(car(e)), k - hi), b = past_fb(cdr(car(e)), k - hi);
    node_ptr r = ff();
    for (int i = 0; i <= hi - lo; ++i) {
      node_ptr c = b;
      for (int j = 1; j <= hi - i; ++j)
        c = land(c, ys(j, a));
      r = lor(r, ys(i, c));
    }
    return r;
  }
  case OP_GLOBAL:
  case OP_FUTURE: {
    if (cdr(e) == Nil) break;
    const int lo = bound(cdr(e), false), hi = bound(cdr(e), true);
    node_ptr a = past_fb(car(e), k - hi);
    const bool g = t == OP_GLOBAL;
    node_ptr r = g ? tt() : ff();
    for (int i = 0; i <= hi - lo; ++i)
      r = g ? land(r, ys(i, a)) : lor(r, ys(i, a));
    return r;
  }
  default:
    break;
  }
  fail("Unknown expression found during %s: %N\n", "pastify_full_bounded", e);
}

node_ptr Translator::pastify(node_ptr e, bool inside) {
  if (is_atom(e)) return e;
  const int t = node_get_type(e);
  auto part = [&](node_ptr p) {
    const int d = depth(p);
    return xs(d, past_fb(p, d));
  };
  auto opens = [](node_ptr c) {
    const int k = node_get_type(c);
    return k == AND || k == RELEASES || k == OP_NEXT || (k == OP_GLOBAL && cdr(c) == Nil);
  };
  switch (t) {
  case OR:
    if (!inside) return mk(OR, pastify(car(e), false), pastify(cdr(e), false));
    return part(e);
  case AND:
    return mk(AND, pastify(car(e), inside), pastify(cdr(e), inside));
  case NOT:
  case BOUNDED_UNTIL:
    return part(e);
  case RELEASES:
    if (opens(cdr(e))) return mk(RELEASES, car(e), pastify(cdr(e), true));
    return mk(RELEASES, car(e), part(cdr(e)));
  case OP_GLOBAL:
  case OP_FUTURE:
    if (cdr(e) != Nil) return part(e);
    if (t == OP_FUTURE) break;
    [[fallthrough]];
  case OP_NEXT:
    if (opens(car(e))) return mk(t, pastify(car(e), true), Nil);
    return mk(t, part(car(e)), Nil);
  default:
    break;
  }
  fail("Unknown expression found during %s: %N\n", "pastify", e);
}

bool Translator::is_past(node_ptr e) {
  if (is_atom(e)) return true;
  auto hit = past_memo_.find(e);
  if (hit != past_memo_.end()) return hit->second;
  const int t = node_get_type(e);
  bool r = false;
  if (is_bool_op(t) || t == SINCE)
    r = is_past(car(e)) && is_past(cdr(e));
  else if (t == NOT || t == OP_PREC)
    r = is_past(car(e));
  past_memo_[e] = r;
  return r;
}

node_ptr Translator::rewrite_globally(node_ptr e) {
  const int i = strip_x(e);
  node_ptr c = e;
  if (node_get_type(e) == RELEASES)
    c = cdr(e);
  else if (node_get_type(e) == OP_GLOBAL)
    c = car(e);
  return xs(i, mk(OP_GLOBAL, c, Nil));
}

node_ptr Translator::rewrite_release(node_ptr a, node_ptr c) {
  const int j = strip_x(a), i = strip_x(c);
  switch (node_get_type(c)) {
  case RELEASES:
    if (i < j) return xs(j, mk(RELEASES, a, mk(RELEASES, ys(j - i, car(c)), ys(j - i, cdr(c)))));
    return xs(i, mk(RELEASES, ys(i - j, a), c));
  case OP_GLOBAL:
    if (i >= j) return xs(i, c);
    return xs(j, mk(OP_GLOBAL, ys(j - i, car(c)), Nil));
  default:
    if (i < j) return xs(j, mk(RELEASES, a, ys(j - i, c)));
    return xs(i, mk(RELEASES, ys(i - j, a), c));
  }
}

node_ptr Translator::rewrite(node_ptr e) {
  if (is_atom(e)) return e;
  const int t = node_get_type(e);
  std::vector<node_ptr> cs;
  switch (t) {
  case IMPLIES:
  case IFF:
  case XOR:
  case XNOR:
  case NOT:
  case SINCE:
  case OP_PREC:
    return e;
  case OR:
  case AND:
    return mk(t, rewrite(car(e)), rewrite(cdr(e)));
  case RELEASES: {
    node_ptr a = car(e), b = rewrite(cdr(e));
    if (is_past(a) && is_past(b)) return mk(RELEASES, a, b);
    if (node_get_type(b) != AND) return rewrite_release(a, b);
    conjuncts(b, cs);
    node_ptr r = Nil;
    for (node_ptr c : cs)
      r = r == Nil ? rewrite_release(a, c) : mk(AND, r, rewrite_release(a, c));
    return r;
  }
  case OP_NEXT: {
    node_ptr a = rewrite(car(e));
    if (is_past(a) || node_get_type(a) != AND) return mk(OP_NEXT, a, Nil);
    conjuncts(a, cs);
    node_ptr r = Nil;
    for (node_ptr c : cs)
      r = r == Nil ? mk(OP_NEXT, c, Nil) : mk(AND, r, mk(OP_NEXT, c, Nil));
    return r;
  }
  case OP_GLOBAL: {
    if (cdr(e) != Nil) break;
    node_ptr a = rewrite(car(e));
    if (is_past(a)) return mk(OP_GLOBAL, a, Nil);
    if (node_get_type(a) != AND) return rewrite_globally(a);
    conjuncts(a, cs);
    node_ptr r = Nil;
    for (node_ptr c : cs)
      r = r == Nil ? rewrite_globally(c) : mk(AND, r, rewrite_globally(c));
    return r;
  }
  default:
    break;
  }
  fail("Unknown operator found during %s: %N\n", "apply_rewriting_rules", e);
}

node_ptr Translator::merge(node_ptr e) {
  node_ptr p = e;
  const int i = strip_x(p);
  if (p == Nil) return e;
  const int t = node_get_type(p);
  if (i == 0 && (t == OR || t == AND)) return mk(t, merge(car(p)), merge(cdr(p)));
  if (t != RELEASES || node_get_type(cdr(p)) != RELEASES) return e;
  std::vector<node_ptr> as;
  node_ptr q = p;
  while (node_get_type(q) == RELEASES) {
    as.push_back(car(q));
    q = cdr(q);
  }
  node_ptr nn = ys(i, tt());
  node_ptr cond = Nil;
  for (node_ptr a : as) {
    cond = mk(AND, a, nn);
    nn = mk(SINCE, tt(), cond);
  }
  return xs(i, mk(RELEASES, cond, q));
}

node_ptr Translator::fresh(const char* infix) {
  for (;;) {
    const unsigned num = s_.upos++;
    const std::string text =
        "EBR_" + std::to_string(n_) + infix + std::to_string(static_cast<int>(num) - 1);
    node_ptr name = atom_name(text);
    if (SymbTable_is_symbol_declared(st_, mk(DOT, Nil, name))) continue;
    return name;
  }
}

node_ptr Translator::name_of(node_ptr e) {
  if (is_atom(e)) return e;
  auto hit = s_.expr2name.find(e);
  if (hit != s_.expr2name.end()) return hit->second;
  switch (node_get_type(e)) {
  case OR:
  case AND:
  case NOT:
  case SINCE:
  case UNTIL:
  case TRIGGERED:
  case RELEASES:
  case OP_NEXT:
  case OP_GLOBAL:
  case OP_PREC: {
    node_ptr n = fresh("_SPECF_");
    s_.expr2name[e] = n;
    return n;
  }
  default:
    fail("Unexpected expression found during %s: %N\n", "expr_to_name", e);
  }
}

node_ptr Translator::counter_cmp(int c, bool less) {
  node_ptr r = ff();
  for (int k = 0; k < s_.count_bits; ++k) {
    node_ptr b = s_.bits[k];
    const bool one = ((c >> k) & 1) != 0;
    if (less)
      r = one ? lor(lnot(b), r) : land(lnot(b), r);
    else
      r = one ? land(b, r) : lor(b, r);
  }
  return r;
}

node_ptr Translator::transform(node_ptr e) {
  if (is_atom(e)) return e;
  auto hit = transform_memo_.find(e);
  if (hit != transform_memo_.end()) return hit->second;
  const int t = node_get_type(e);
  node_ptr r = Nil;
  switch (t) {
  case OR:
  case AND:
    r = mk(t, transform(car(e)), transform(cdr(e)));
    break;
  case NOT:
    r = lnot(transform(car(e)));
    break;
  case SINCE: {
    node_ptr a = now(car(e)), b = now(cdr(e));
    node_ptr q = name_of(e), pv = name_of(mk(OP_PREC, e, Nil));
    s_.pvars.add(pv);
    s_.defs.add(mk(EQDEF, q, lor(b, land(a, pv))));
    next(pv, q);
    s_.ass_init.add(assign(mk(SMALLINIT, pv, Nil), ff()));
    r = q;
    break;
  }
  case OP_PREC: {
    node_ptr a = now(car(e));
    node_ptr pv = name_of(e);
    s_.pvars.add(pv);
    next(pv, a);
    s_.ass_init.add(assign(mk(SMALLINIT, pv, Nil), ff()));
    r = pv;
    break;
  }
  case RELEASES: {
    node_ptr a = now(car(e)), b = now(cdr(e));
    node_ptr err = error_bit();
    node_ptr p = fresh("_PAST_");
    declare(p);
    node_ptr ne = lnot(err);
    next(err,
         cases({{land(ne, p), ff()}, {land(ne, land(a, b)), ff()}, {land(ne, b), ff()}}, tt()));
    next(p, cases({{a, tt()}, {p, tt()}}, ff()));
    r = err;
    break;
  }
  case OP_GLOBAL: {
    if (cdr(e) != Nil) break;
    node_ptr a = now(car(e));
    node_ptr err = error_bit();
    next(err, cases({{land(lnot(err), a), ff()}}, tt()));
    r = err;
    break;
  }
  case OP_NEXT: {
    node_ptr c = e;
    const int k = strip_x(c);
    node_ptr err = error_bit();
    node_ptr lt = counter_cmp(k, true), ne = lnot(err);
    if (node_get_type(c) == RELEASES) {
      node_ptr a = now(car(c)), b = now(cdr(c));
      node_ptr p = fresh("_PAST_");
      declare(p);
      next(err,
           cases(
               {{lt, ff()}, {land(ne, p), ff()}, {land(ne, land(a, b)), ff()}, {land(ne, b), ff()}},
               tt()));
      next(p, cases({{lt, ff()}, {a, tt()}, {p, tt()}}, ff()));
    } else if (node_get_type(c) == OP_GLOBAL && cdr(c) == Nil) {
      node_ptr a = now(car(c));
      next(err, cases({{lt, ff()}, {land(ne, a), ff()}}, tt()));
    } else {
      node_ptr cc = now(c);
      next(err, cases({{err, tt()}, {land(counter_eq(k), lnot(cc)), tt()}}, ff()));
    }
    r = err;
    break;
  }
  default:
    break;
  }
  if (r == Nil)
    fail("Unexpected expression found during %s: %N\n", "transform_ebrltl_expression", e);
  transform_memo_[e] = r;
  return r;
}

node_ptr Translator::initial_error_bit(node_ptr s) {
  node_ptr err = error_bit();
  next(err, cases({{err, tt()}, {land(counter_eq(0), lnot(s)), tt()}}, ff()));
  return err;
}

node_ptr Translator::invarspec(node_ptr e, bool& plain) {
  if (is_atom(e)) {
    plain = s_.err_bits.seen.count(e) == 0;
    return plain ? e : lnot(e);
  }
  const int t = node_get_type(e);
  if (t == NOT) {
    bool p = false;
    node_ptr c = invarspec(car(e), p);
    plain = true;
    return lnot(c);
  }
  if (is_bool_op(t)) {
    bool pl = false, pr = false;
    node_ptr l = invarspec(car(e), pl), r = invarspec(cdr(e), pr);
    if (pl && !pr) l = lnot(initial_error_bit(l));
    if (pr && !pl) r = lnot(initial_error_bit(r));
    plain = pl && pr;
    return mk(t, l, r);
  }
  fail("Unexpected expression found during %s: %N\n", "compute_invarspec_recursive", e);
}

int Translator::max_next(node_ptr e) {
  if (e == Nil) return 0;
  switch (node_get_type(e)) {
  case OP_NEXT:
    return 1 + max_next(car(e));
  case AND:
  case OR:
    return std::max(max_next(car(e)), max_next(cdr(e)));
  default:
    return 0;
  }
}

node_ptr Translator::build(node_ptr f) {
  StateInEnv published(env_, &s_);
  node_ptr g = merge(rewrite(pastify(normalise(nnf(f, false), false, false), false)));
  s_.max_next = max_next(g);
  int bits = 2;
  if (s_.max_next > 0) {
    int v = s_.max_next + 1;
    for (;;) {
      ++bits;
      if (v <= 3) break;
      v /= 2;
    }
  }
  s_.count_bits = bits;
  for (int k = 0; k < bits; ++k) {
    s_.upos = static_cast<unsigned>(k) + 1;
    node_ptr b = fresh("_COUNTER_");
    s_.bits[k] = b;
    declare(b);
  }
  node_ptr all = tt();
  for (int k = 0; k < bits; ++k)
    all = land(all, s_.bits[k]);
  node_ptr below = tt();
  for (int k = 0; k < bits; ++k) {
    next(s_.bits[k], lor(all, mk(IFF, below, lnot(s_.bits[k]))));
    below = land(below, s_.bits[k]);
  }
  s_.upos = 1;
  node_ptr e = transform(g);
  bool plain = false;
  node_ptr x = invarspec(e, plain);
  if (plain) x = lnot(initial_error_bit(x));
  s_.error = lnot(x);
  // The error definition takes the next free number when its name is taken.
  std::string err_text = "EBR_" + std::to_string(n_) + "_ERROR";
  for (int extra = 1; SymbTable_is_symbol_declared(st_, mk(DOT, Nil, atom_name(err_text))); ++extra)
    err_text = "EBR_" + std::to_string(n_ + extra) + "_ERROR";
  node_ptr err_name = atom_name(err_text);
  s_.defs.add(mk(EQDEF, err_name, s_.error));
  s_.invar = lnot(err_name);

  auto cons = [&](node_ptr a, node_ptr rest) { return NodeMgr_cons(nm_, a, rest); };
  node_ptr decls = Nil;
  for (auto* l : {&s_.pvars, &s_.fvars})
    for (node_ptr v : l->items)
      decls = cons(NodeMgr_new_node(nm_, COLON, v, Node_find_boolean_type(nm_)), decls);
  node_ptr defs = Nil;
  for (node_ptr d : s_.defs.items)
    defs = cons(d, defs);
  std::vector<node_ptr> sections;
  sections.push_back(NodeMgr_new_node(nm_, VAR, decls, Nil));
  sections.push_back(NodeMgr_new_node(nm_, DEFINE, defs, Nil));
  sections.push_back(NodeMgr_new_node(nm_, INVARSPEC, s_.invar, Nil));
  for (auto* l : {&s_.ass_init, &s_.ass_next})
    for (auto it = l->items.rbegin(); it != l->items.rend(); ++it)
      sections.push_back(NodeMgr_new_node(nm_, ASSIGN, NodeMgr_new_node(nm_, AND, Nil, *it), Nil));
  node_ptr body = Nil;
  for (auto it = sections.rbegin(); it != sections.rend(); ++it)
    body = cons(*it, body);
  node_ptr name = atom_name("ltl_spec_" + std::to_string(n_));
  return NodeMgr_new_node(nm_, MODULE, NodeMgr_new_node(nm_, MODTYPE, name, Nil), body);
}

} // namespace

node_ptr Ebr2FSmv_build_automaton(SymbTable_ptr st, node_ptr formula, unsigned spec_number) {
  Translator t(st, spec_number);
  return t.build(formula);
}

node_ptr Ebr2FSmv_build_automaton_for_hierarchy(SymbTable_ptr st, unsigned spec_number,
                                                node_ptr formula) {
  return Ebr2FSmv_build_automaton(st, formula, spec_number);
}

node_ptr Ebr_to_nnf(TesselEnv_ptr env, node_ptr formula) {
  Translator t(TesselEnv_symb_table(env), 0);
  return t.nnf(formula, false);
}

int Ebr_get_temporal_depth(TesselEnv_ptr env, node_ptr formula) {
  Translator t(TesselEnv_symb_table(env), 0);
  return t.depth(formula);
}

void Ebr2FSmv_print_fsmv_module(SymbTable_ptr st, FILE* out, node_ptr module) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  std::fprintf(out, "MODULE ");
  print_node(wff, out, car(car(module)));
  std::fprintf(out, "\n");
  for (node_ptr l = cdr(module); l != Nil; l = cdr(l)) {
    node_ptr s = car(l);
    switch (node_get_type(s)) {
    case VAR:
      if (car(s) == Nil) break;
      std::fprintf(out, "VAR\n");
      for (node_ptr d = car(s); d != Nil; d = cdr(d)) {
        std::fprintf(out, "   ");
        print_node(wff, out, car(car(d)));
        std::fprintf(out, " : boolean;\n");
      }
      break;
    case DEFINE:
      if (car(s) == Nil) break;
      std::fprintf(out, "DEFINE\n");
      for (node_ptr d = car(s); d != Nil; d = cdr(d)) {
        std::fprintf(out, "   ");
        print_node(wff, out, car(d));
        std::fprintf(out, ";\n");
      }
      break;
    case INVARSPEC:
      std::fprintf(out, "INVARSPEC\n   ");
      print_node(wff, out, car(s));
      std::fprintf(out, "\n");
      break;
    case ASSIGN:
      std::fprintf(out, "ASSIGN\n   ");
      print_node(wff, out, cdr(car(s)));
      std::fprintf(out, ";\n");
      break;
    default:
      StreamMgr_print_error(TesselEnv_streams(env),
                            "Error: ebr2fsmv: the module does not           belong to Functional "
                            "SMV.\n");
      ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
    }
  }
}

namespace {

const char* const kSpecCounterKey = "ltl_spec_counter";

unsigned current_spec_number(TesselEnv_ptr env) {
  if (!TesselEnv_has_value(env, kSpecCounterKey)) return 0;
  return static_cast<unsigned>(
      reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, kSpecCounterKey)) - 2);
}

// The property's core expression, flattened with its defines expanded and
// the distributive operators popped; the context goes to *context.
node_ptr flat_core(TesselEnv_ptr env, Prop_ptr prop, node_ptr* context) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  node_ptr core = Prop_get_expr_core(prop);
  node_ptr ctx = Nil;
  if (core != Nil && node_get_type(core) == CONTEXT) {
    ctx = car(core);
    core = cdr(core);
  }
  if (context != nullptr) *context = ctx;
  return Compile_pop_distrib_ops(env, Compile_FlattenSexpExpandDefine(st, core, ctx));
}

} // namespace

int Ebr_formula2automaton(TesselEnv_ptr env, Prop_ptr prop, const char* file_name) {
  FILE* out = stdout;
  if (file_name != nullptr) {
    out = std::fopen(file_name, "w");
    if (out == nullptr) {
      StreamMgr_print_error(TesselEnv_streams(env),
                            "Error: ebr2fsmv: Unable to open file \"%s\" for writing.\n",
                            file_name);
      ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
    }
  }
  struct Closer {
    FILE* f;
    ~Closer() {
      if (f != stdout) std::fclose(f);
    }
  } closer{out};
  SymbTable_ptr st = TesselEnv_symb_table(env);
  node_ptr module =
      Ebr2FSmv_build_automaton(st, flat_core(env, prop, nullptr), current_spec_number(env));
  Ebr2FSmv_print_fsmv_module(st, out, module);
  std::fflush(out);
  return 0;
}

void Ebr_spec_to_hierarchy(TesselEnv_ptr env, node_ptr body, node_ptr context, SymbLayer_ptr layer,
                           FlatHierarchy_ptr fh) {
  Ltl_spec_to_hierarchy(env, body, context, Ebr2FSmv_build_automaton_for_hierarchy, layer, fh);
}

int Ebr_formula2aiger(TesselEnv_ptr env, Prop_ptr prop, const char* file_name,
                      const char* controllables) {
  if (file_name != nullptr) {
    FILE* probe = std::fopen(file_name, "w");
    if (probe == nullptr) {
      StreamMgr_print_error(TesselEnv_streams(env),
                            "Error: ebr2aig: Unable to open file \"%s\" for writing.\n", file_name);
      ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
    }
    std::fclose(probe);
  }
  SymbTable_ptr st = TesselEnv_symb_table(env);
  BddEnc_ptr bdd = TesselEnv_bdd_enc(env);
  BaseEnc_ptr bool_enc = BASE_ENC(TesselEnv_bool_enc(env));
  if (!SymbTable_layer_class_exists(st, ARTIFACTS_LAYERS_CLASS))
    SymbTable_create_layer_class(st, ARTIFACTS_LAYERS_CLASS);
  SymbLayer_ptr tmp =
      SymbTable_create_layer_extended(st, "ebr_tableau", SYMB_LAYER_POS_DEFAULT, true);
  const std::string tmp_name = SymbLayer_get_name(tmp);
  // The model's hierarchy without its own specifications: the circuit is the
  // model with the monitor, and the monitor's invariant its only property.
  auto* model = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  FlatHierarchy_ptr fh = model != nullptr ? FlatHierarchy_copy(model) : FlatHierarchy_create(st);
  FlatHierarchy_set_spec(fh, Nil);
  FlatHierarchy_set_ltlspec(fh, Nil);
  FlatHierarchy_set_invarspec(fh, Nil);
  FlatHierarchy_set_pslspec(fh, Nil);
  FlatHierarchy_set_compute(fh, Nil);
  SymbLayer_ptr determ = nullptr;
  BoolSexpFsm_ptr fsm = nullptr;
  // Everything made here leaves the encoders and the table on every way out.
  struct Cleanup {
    SymbTable_ptr st;
    BaseEnc_ptr bool_enc, bdd;
    std::string tmp_name;
    SymbLayer_ptr tmp;
    SymbLayer_ptr* determ;
    FlatHierarchy_ptr fh;
    BoolSexpFsm_ptr* fsm;
    void drop(SymbLayer_ptr l) {
      const char* name = SymbLayer_get_name(l);
      for (BaseEnc_ptr e : {bdd, bool_enc})
        if (BaseEnc_layer_occurs(e, name)) BaseEnc_remove_layer(e, name);
      for (const char* cls : {ARTIFACTS_LAYERS_CLASS, SymbTable_get_default_layers_class_name(st)})
        if (cls != nullptr && SymbTable_layer_class_exists(st, cls) &&
            SymbTable_is_layer_in_class(st, name, cls))
          SymbTable_layer_remove_from_class(st, name, cls);
      SymbTable_remove_layer(st, l);
    }
    ~Cleanup() {
      if (*fsm != nullptr) BoolSexpFsm_destroy(*fsm);
      if (*determ != nullptr) drop(*determ);
      drop(tmp);
      FlatHierarchy_destroy(fh);
    }
  } cleanup{st, bool_enc, BASE_ENC(bdd), tmp_name, tmp, &determ, fh, &fsm};

  Prop_compute_ground_bdd_fsm(env, prop);
  node_ptr context = Nil;
  node_ptr body = flat_core(env, prop, &context);
  SymbTable_layer_add_to_class(st, tmp_name.c_str(), ARTIFACTS_LAYERS_CLASS);
  Ebr_spec_to_hierarchy(env, body, context, tmp, fh);
  if (FlatHierarchy_get_spec(fh) != Nil) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "Error: CTL specification in tableau construction (check version of "
                          "ltl2smv)\n");
    ErrorMgr_internal_error(TesselEnv_errors(env), "CTL specification in tableau construction");
  }
  if (FlatHierarchy_get_ltlspec(fh) != Nil) {
    ExprMgr_ptr em = TesselEnv_exprs(env);
    node_ptr all = ExprMgr_true(em);
    for (node_ptr l = FlatHierarchy_get_ltlspec(fh); l != Nil; l = cdr(l)) {
      node_ptr s = car(l);
      while (s != Nil && (node_get_type(s) == LTLSPEC || node_get_type(s) == CONS))
        s = car(s);
      all = ExprMgr_and(em, all, s);
    }
    FlatHierarchy_set_ltlspec(fh, Nil);
    Ebr_spec_to_hierarchy(env, all, Nil, tmp, fh);
  }
  determ = SymbTable_create_layer(st, "determ", SYMB_LAYER_POS_DEFAULT);
  for (const char* name : {"determ", tmp_name.c_str()}) {
    SymbTable_layer_add_to_class(st, name, SymbTable_get_default_layers_class_name(st));
    if (!SymbTable_is_layer_in_class(st, name, ARTIFACTS_LAYERS_CLASS))
      SymbTable_layer_add_to_class(st, name, ARTIFACTS_LAYERS_CLASS);
    BaseEnc_commit_layer(bool_enc, name);
    BaseEnc_commit_layer(BASE_ENC(bdd), name);
  }
  fsm = FsmBuilder_create_boolean_sexp_fsm(TesselEnv_fsm_builder(env), fh,
                                           FlatHierarchy_get_vars(fh), bdd, determ);
  return Aig_functional_smv_to_aig(env, bdd, fsm, file_name, controllables);
}
