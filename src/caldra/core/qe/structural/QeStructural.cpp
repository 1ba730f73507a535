// Structural elimination: its options, the expression utilities (NEXT to
// the leaves, negation normal form, simplification by definitions, the
// independent-conjunct split, the simplifying connectives), the two
// algorithms (structural and low level) and the projection step that hands
// each remaining problem to the core engine.
#include "caldra/core/qe/structural/QeStructural.h"

#include "caldra/core/qe/qrx/qrx.h"
#include "caldra/core/qe/utils/AprobWalkers.h"
#include "caldra/core/qe/utils/QeLanguage.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/PostOrderWalk.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/sexp/SexpInliner.h"
#include "tessel/core/trans/bdd/ClusterList.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/object.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/error_stops.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

struct StructuralContext {
  TesselEnv_ptr env;
  BddEnc_ptr bdd;
  bool untimed;
  QeStructuralOpts opts;
  std::vector<std::string> layers;
  QrxEnc_ptr enc = nullptr;
  std::unordered_map<node_ptr, Set_t> occurrences;
  std::unordered_map<node_ptr, node_ptr> memo;
  int memo_hits = 0;
  // The references held by the BDD leaves made in this context, released
  // with it: leaves are shared nodes, so no single owner could free them.
  std::vector<bdd_ptr> leaves;
};

struct StructuralElimEnv {
  QrxEnc_ptr enc;
  bool mirror;
  std::vector<node_ptr> assertions;
  std::vector<size_t> saved;
};

namespace {

ExprMgr_ptr em_of(TesselEnv_ptr env) {
  return TesselEnv_exprs(env);
}

bool is_bdd_leaf(node_ptr n) {
  return n != Nil && node_get_type(n) == BDD_LEAF;
}

bdd_ptr leaf_bdd(node_ptr n) {
  return reinterpret_cast<bdd_ptr>(car(n));
}

// Walkers stop at terminals and at BDD leaves, whose left child is a BDD.
bool walk_stops(node_ptr n) {
  return node_is_terminal(n) || is_bdd_leaf(n);
}

bool is_var(TesselEnv_ptr env, node_ptr n) {
  if (n != Nil && node_get_type(n) == NEXT) n = car(n);
  return n != Nil && SymbTable_is_symbol_var(TesselEnv_symb_table(env), n);
}

bool is_boolean(TesselEnv_ptr env, node_ptr e) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, Nil);
  return t != nullptr && SymbType_is_boolean(t);
}

// The variables occurring in an expression (NEXT of a variable is its own).
void occurring(TesselEnv_ptr env, node_ptr e, std::set<node_ptr>* out) {
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil) continue;
    if (node_is_terminal(n)) {
      if (is_var(env, n)) out->insert(n);
      continue;
    }
    if (is_bdd_leaf(n)) {
      todo.push_back(BddEnc_bdd_to_expr(TesselEnv_bdd_enc(env), leaf_bdd(n)));
      continue;
    }
    if (node_get_type(n) == EXIST) {
      // The bound variables of a nested quantification are not free in it.
      std::set<node_ptr> inner;
      occurring(env, cdr(n), &inner);
      for (node_ptr l = car(n); l != Nil; l = cdr(l))
        inner.erase(car(l));
      out->insert(inner.begin(), inner.end());
      continue;
    }
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
}

bool mentions(TesselEnv_ptr env, node_ptr e, const std::set<node_ptr>& vars) {
  std::set<node_ptr> occ;
  occurring(env, e, &occ);
  for (node_ptr v : occ)
    if (vars.count(v) != 0) return true;
  return false;
}

bool has_exist(node_ptr e) {
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil || walk_stops(n)) continue;
    if (node_get_type(n) == EXIST) return true;
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
  return false;
}

node_ptr rebuild(TesselEnv_ptr env, node_ptr n, node_ptr l, node_ptr r) {
  if (l == car(n) && r == cdr(n)) return n;
  return ExprMgr_resolve(em_of(env), TesselEnv_symb_table(env), node_get_type(n), l, r);
}

// ---- NEXT to the leaves -----------------------------------------------------------

node_ptr next_to_leaves(TesselEnv_ptr env, node_ptr e, bool under) {
  if (e == Nil) return Nil;
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  switch (node_get_type(e)) {
  case FAILURE:
  case FALSEEXP:
  case TRUEEXP:
  case NUMBER:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
  case BDD_LEAF:
    return e;
  case NEXT:
    return next_to_leaves(env, car(e), true);
  case ARRAY:
  case ATOM:
  case DOT:
  case BIT: {
    node_ptr n = MasterNormalizer_normalize_node(TesselEnv_normalizer(env), e);
    if (under && is_var(env, n)) return ExprMgr_next(em_of(env), n, TesselEnv_symb_table(env));
    return n;
  }
  case EXIST:
    return NodeMgr_find_node(nm, EXIST, car(e), next_to_leaves(env, cdr(e), under));
  default:
    return NodeMgr_find_node(nm, node_get_type(e), next_to_leaves(env, car(e), under),
                             next_to_leaves(env, cdr(e), under));
  }
}

// ---- Negation normal form -----------------------------------------------------------

class Nnf {
public:
  explicit Nnf(TesselEnv_ptr env) : env(env), nm(TesselEnv_nodes(env)) {}

  node_ptr run(node_ptr f, bool pos) {
    auto hit = memo.find({f, pos});
    if (hit != memo.end()) return hit->second;
    node_ptr r = make(f, pos);
    memo[{f, pos}] = r;
    return r;
  }

private:
  TesselEnv_ptr env;
  NodeMgr_ptr nm;
  std::map<std::pair<node_ptr, bool>, node_ptr> memo;

  node_ptr mk_and(node_ptr a, node_ptr b) { return ExprMgr_and(em_of(env), a, b); }
  node_ptr mk_or(node_ptr a, node_ptr b) { return ExprMgr_or(em_of(env), a, b); }
  node_ptr mk_not(node_ptr a) { return ExprMgr_not(em_of(env), a); }

  node_ptr expand_case(node_ptr f) {
    node_ptr c = car(car(f)), t = cdr(car(f)), rest = cdr(f);
    if (node_get_type(rest) == FAILURE) return mk_or(mk_and(c, t), mk_not(c));
    if (node_get_type(c) == TRUEEXP) return t;
    if (node_get_type(c) == FALSEEXP) return expand_case(rest);
    node_ptr r =
        node_get_type(rest) == CASE || node_get_type(rest) == IFTHENELSE ? expand_case(rest) : rest;
    return mk_or(mk_and(c, t), mk_and(mk_not(c), r));
  }

  node_ptr make(node_ptr f, bool pos) {
    switch (node_get_type(f)) {
    case ARRAY:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN:
    case DOT:
    case BIT:
    case ATOM:
      return pos ? f : mk_not(f);
    case FALSEEXP:
      return pos ? f : ExprMgr_true(em_of(env));
    case TRUEEXP:
      return pos ? f : ExprMgr_false(em_of(env));
    case CASE:
    case IFTHENELSE:
      return run(expand_case(f), pos);
    case IMPLIES:
      return pos ? mk_or(run(car(f), false), run(cdr(f), true))
                 : mk_and(run(car(f), true), run(cdr(f), false));
    case IFF:
    case XNOR:
    case XOR: {
      const bool iff = node_get_type(f) != XOR;
      node_ptr a = car(f), b = cdr(f);
      if (iff == pos)
        return mk_and(mk_or(run(a, false), run(b, true)), mk_or(run(a, true), run(b, false)));
      return mk_or(mk_and(run(a, true), run(b, false)), mk_and(run(a, false), run(b, true)));
    }
    case OR:
      return pos ? mk_or(run(car(f), true), run(cdr(f), true))
                 : mk_and(run(car(f), false), run(cdr(f), false));
    case AND:
      return pos ? mk_and(run(car(f), true), run(cdr(f), true))
                 : mk_or(run(car(f), false), run(cdr(f), false));
    case NOT:
      return run(car(f), !pos);
    case NEXT: {
      node_ptr n = NodeMgr_find_node(nm, NEXT, run(car(f), true), Nil);
      return pos ? n : mk_not(n);
    }
    case EXIST: {
      node_ptr q = NodeMgr_find_node(nm, EXIST, car(f), run(cdr(f), true));
      return pos ? q : mk_not(q);
    }
    default:
      ErrorMgr_internal_error(TesselEnv_errors(env), "structural_mk_nnf: unexpected TOKEN %d\n",
                              node_get_type(f));
    }
  }
};

// ---- Substitution and definitions ---------------------------------------------------

bool binds(node_ptr quantification, node_ptr var) {
  for (node_ptr l = car(quantification); l != Nil; l = cdr(l))
    if (car(l) == var) return true;
  return false;
}

// Every free occurrence of the variable replaced by the value: a nested
// quantification that binds the variable is left as it is. The caller makes
// sure that no nested quantification around a free occurrence binds a
// variable of the value (see `captures`).
node_ptr substitute(TesselEnv_ptr env, node_ptr e, node_ptr var, node_ptr value,
                    std::unordered_map<node_ptr, node_ptr>& memo) {
  if (e == Nil) return Nil;
  if (e == var) return value;
  auto hit = memo.find(e);
  if (hit != memo.end()) return hit->second;
  node_ptr r = e;
  if (node_get_type(e) == EXIST) {
    if (!binds(e, var))
      r = NodeMgr_find_node(TesselEnv_nodes(env), EXIST, car(e),
                            substitute(env, cdr(e), var, value, memo));
  } else if (!walk_stops(e)) {
    r = rebuild(env, e, substitute(env, car(e), var, value, memo),
                substitute(env, cdr(e), var, value, memo));
  }
  memo[e] = r;
  return r;
}

// Whether replacing the variable by a value over the given variables would
// put one of them under a nested quantification that binds it.
bool captures(TesselEnv_ptr env, node_ptr e, node_ptr var, const std::set<node_ptr>& value_vars) {
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil || walk_stops(n)) continue;
    if (node_get_type(n) == EXIST) {
      std::set<node_ptr> free_here;
      occurring(env, n, &free_here);
      if (free_here.count(var) == 0) continue;
      for (node_ptr l = car(n); l != Nil; l = cdr(l))
        if (value_vars.count(car(l)) != 0) return true;
      todo.push_back(cdr(n));
      continue;
    }
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
  return false;
}

// Whether a quantified variable of this type can take the value of any
// expression of the same kind: true for Booleans, integers and reals, false
// for finite ranges and words, whose definitions also bound their values.
bool takes_any_value(TesselEnv_ptr env, node_ptr var) {
  SymbType_ptr t = SymbTable_get_var_type(TesselEnv_symb_table(env), var);
  return t != nullptr && (SymbType_is_boolean(t) || SymbType_is_integer(t) || SymbType_is_real(t) ||
                          SymbType_is_continuous(t));
}

struct Definition {
  node_ptr var = Nil;
  node_ptr value = Nil;
  int kind = 0; // IFF or EQUAL
};

// The first candidate definition of the conjunction under the polarity.
// The body is the whole quantified formula, in which the definition would
// be substituted.
bool find_definition(TesselEnv_ptr env, const std::set<node_ptr>& q, node_ptr body, node_ptr f,
                     bool pos, Definition* out) {
  const int kind = node_get_type(f);
  if ((kind == AND && pos) || (kind == OR && !pos))
    return find_definition(env, q, body, car(f), pos, out) ||
           find_definition(env, q, body, cdr(f), pos, out);
  if (kind == NOT) return find_definition(env, q, body, car(f), !pos, out);
  ExprMgr_ptr em = em_of(env);
  if (kind == IFF || (kind == EQUAL && pos)) {
    auto accept = [&](node_ptr x, node_ptr e) {
      if (!is_var(env, x) || node_get_type(x) == NEXT) return false;
      std::set<node_ptr> in_e;
      occurring(env, e, &in_e);
      if (in_e.count(x) != 0) return false;
      if (q.count(x) == 0 && mentions(env, e, q)) return false;
      // A quantified variable defined away must not lose a bound of its type.
      if (q.count(x) != 0 && !takes_any_value(env, x)) return false;
      if (captures(env, body, x, in_e)) return false;
      out->var = x;
      out->value = e;
      out->kind = kind;
      return true;
    };
    node_ptr l = car(f), r = cdr(f);
    if (!pos) {
      // Under negative polarity only IFF comes here.
      return accept(l, ExprMgr_not(em, r)) || accept(r, ExprMgr_not(em, l));
    }
    return accept(l, r) || accept(r, l);
  }
  if (is_var(env, f) && node_get_type(f) != NEXT) {
    out->var = f;
    out->value = pos ? ExprMgr_true(em) : ExprMgr_false(em);
    out->kind = IFF;
    return true;
  }
  return false;
}

// ---- Substitution marks -------------------------------------------------------------

// The substitution mark (MARK) surrounds a sub-expression in which the terms
// that literals fix are replaced by their values; it exists only while a
// quantification is simplified.

using TermMap = std::unordered_map<node_ptr, node_ptr>;

// Every occurrence of a term of the map replaced by its value.
node_ptr substitute_map(TesselEnv_ptr env, node_ptr e, const TermMap& map, TermMap& memo) {
  if (e == Nil) return Nil;
  auto fixed = map.find(e);
  if (fixed != map.end()) return fixed->second;
  auto hit = memo.find(e);
  if (hit != memo.end()) return hit->second;
  node_ptr r = e;
  // A nested quantification may bind a variable of a term: left alone.
  if (!walk_stops(e) && node_get_type(e) != EXIST)
    r = rebuild(env, e, substitute_map(env, car(e), map, memo),
                substitute_map(env, cdr(e), map, memo));
  memo[e] = r;
  return r;
}

// The substitution applied inside the marks only.
node_ptr substitute_marked(TesselEnv_ptr env, node_ptr e, const TermMap& map, TermMap& memo) {
  if (e == Nil || walk_stops(e)) return e;
  if (node_get_type(e) == MARK) return substitute_map(env, car(e), map, memo);
  if (node_get_type(e) == EXIST) return e;
  return ExprMgr_resolve(em_of(env), TesselEnv_symb_table(env), node_get_type(e),
                         substitute_marked(env, car(e), map, memo),
                         substitute_marked(env, cdr(e), map, memo));
}

class Marker {
public:
  Marker(TesselEnv_ptr env, const std::set<node_ptr>& q) : env(env), q(q) {}
  TermMap map;

  // The formula with the terms that its literals fix recorded, the literals
  // kept and every other part marked; Nil when nothing was recorded.
  node_ptr mark(node_ptr f, bool pos) {
    const int kind = node_get_type(f);
    ExprMgr_ptr em = em_of(env);
    if ((kind == AND && pos) || (kind == OR && !pos)) {
      node_ptr l = mark(car(f), pos), r = mark(cdr(f), pos);
      if (l == Nil && r == Nil) return Nil;
      return NodeMgr_find_node(nm(), kind, l == Nil ? wrap(car(f)) : l,
                               r == Nil ? wrap(cdr(f)) : r);
    }
    if (kind == NOT) {
      node_ptr r = mark(car(f), !pos);
      return r == Nil ? Nil : NodeMgr_find_node(nm(), NOT, r, Nil);
    }
    if (kind == IFF || (kind == EQUAL && pos)) {
      node_ptr x = car(f), e = cdr(f);
      node_ptr t = term(x, pos ? e : ExprMgr_not(em, e));
      if (t != Nil) return NodeMgr_find_node(nm(), kind, t, wrap(e));
      t = term(e, pos ? x : ExprMgr_not(em, x));
      return t == Nil ? Nil : NodeMgr_find_node(nm(), kind, wrap(x), t);
    }
    return term(f, pos ? ExprMgr_true(em) : ExprMgr_false(em));
  }

private:
  TesselEnv_ptr env;
  const std::set<node_ptr>& q;

  NodeMgr_ptr nm() { return TesselEnv_nodes(env); }
  node_ptr wrap(node_ptr e) { return NodeMgr_find_node(nm(), MARK, e, Nil); }

  node_ptr term(node_ptr t, node_ptr value) {
    if (map.count(t) != 0 || has_exist(t) || !mentions(env, t, q) || mentions(env, value, q))
      return Nil;
    map[t] = value;
    if (walk_stops(t)) return t;
    return NodeMgr_find_node(nm(), node_get_type(t), wrap(car(t)), wrap(cdr(t)));
  }
};

// The quantification simplified by its definitions: the kept definitions
// in *defs, and the remaining quantification (or its body when it no longer
// mentions its variables) as result.
node_ptr structural_simplify_quantification(TesselEnv_ptr env, node_ptr e, bool inlining,
                                            node_ptr* defs_out) {
  ExprMgr_ptr em = em_of(env);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  std::set<node_ptr> q;
  for (node_ptr l = car(e); l != Nil; l = cdr(l))
    q.insert(car(l));
  node_ptr body = cdr(e);
  node_ptr defs = ExprMgr_true(em);
  if (inlining) {
    // Each definition of a variable is substituted into the body; one of a
    // kept variable is kept beside it.
    for (int rounds = 0; rounds < 1000; ++rounds) {
      Definition d;
      if (!find_definition(env, q, body, body, true, &d)) {
        // The terms that literals fix, replaced by their values elsewhere.
        Marker marker(env, q);
        node_ptr marked = marker.mark(body, true);
        if (marked == Nil) break;
        TermMap memo;
        node_ptr next = substitute_marked(env, marked, marker.map, memo);
        if (next == body) break;
        body = next;
        continue;
      }
      std::unordered_map<node_ptr, node_ptr> memo;
      node_ptr next = substitute(env, body, d.var, d.value, memo);
      if (q.count(d.var) == 0)
        defs = ExprMgr_and(em, defs,
                           d.kind == EQUAL ? ExprMgr_equal(em, d.var, d.value, st)
                                           : ExprMgr_iff(em, d.var, d.value));
      if (next == body) break;
      body = next;
    }
  }
  if (mentions(env, body, q)) body = NodeMgr_find_node(TesselEnv_nodes(env), EXIST, car(e), body);
  *defs_out = defs;
  return body;
}

// ---- BDD leaves ---------------------------------------------------------------------------

DDMgr_ptr dd_of(StructuralContext_ptr ctx) {
  return BddEnc_get_dd_manager(ctx->bdd);
}

// The leaf of a BDD; the context takes over the reference.
node_ptr make_leaf(StructuralContext_ptr ctx, bdd_ptr b) {
  ctx->leaves.push_back(b);
  return NodeMgr_find_node(TesselEnv_nodes(ctx->env), BDD_LEAF, reinterpret_cast<node_ptr>(b), Nil);
}

bool is_false_result(StructuralContext_ptr ctx, node_ptr n) {
  return node_get_type(n) == FALSEEXP || (is_bdd_leaf(n) && bdd_is_false(dd_of(ctx), leaf_bdd(n)));
}

bool no_bdd_nodes(node_ptr e) {
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil || node_is_terminal(n)) continue;
    if (is_bdd_leaf(n)) return false;
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
  return true;
}

// Every BDD leaf replaced by the expression of its BDD.
struct LeafRemover {
  StructuralContext_ptr ctx;
  bool leaf(node_ptr e, int, node_ptr& out) {
    if (e == Nil || node_is_terminal(e)) {
      out = e;
      return true;
    }
    if (is_bdd_leaf(e)) {
      out = BddEnc_bdd_to_expr(ctx->bdd, leaf_bdd(e));
      return true;
    }
    return false;
  }
  void children(node_ptr e, int, node_ptr kids[2], int[2]) {
    kids[0] = car(e);
    kids[1] = cdr(e);
  }
  node_ptr combine(node_ptr e, int, node_ptr l, node_ptr r) {
    if (l == car(e) && r == cdr(e)) return e;
    return NodeMgr_find_node(TesselEnv_nodes(ctx->env), node_get_type(e), l, r);
  }
};

node_ptr remove_bdd_leaves(StructuralContext_ptr ctx, node_ptr e) {
  if (no_bdd_nodes(e)) return e;
  LeafRemover w{ctx};
  return PostOrderWalk<node_ptr, LeafRemover>(w).run(e, 0);
}

// A referenced BDD of an expression that may hold BDD leaves: AND, OR and
// NOT are combined from their operands, a leaf gives its BDD and any other
// part is encoded with its leaves replaced by expressions.
struct LeafEncoder {
  StructuralContext_ptr ctx;
  std::vector<bdd_ptr> made; // references taken during the walk
  bool leaf(node_ptr e, int, bdd_ptr& out) {
    if (e == Nil) {
      out = nullptr;
      return true;
    }
    if (is_bdd_leaf(e)) {
      out = leaf_bdd(e);
      return true;
    }
    const int kind = node_get_type(e);
    if (kind == AND || kind == OR || kind == NOT) {
      if (!no_bdd_nodes(e)) return false;
    }
    out = BddEnc_expr_to_bdd(ctx->bdd, remove_bdd_leaves(ctx, e), Nil);
    made.push_back(out);
    return true;
  }
  void children(node_ptr e, int, node_ptr kids[2], int[2]) {
    kids[0] = car(e);
    kids[1] = node_get_type(e) == NOT ? Nil : cdr(e);
  }
  bdd_ptr combine(node_ptr e, int, bdd_ptr l, bdd_ptr r) {
    DDMgr_ptr dd = dd_of(ctx);
    bdd_ptr out = node_get_type(e) == NOT   ? bdd_not(dd, l)
                  : node_get_type(e) == AND ? bdd_and(dd, l, r)
                                            : bdd_or(dd, l, r);
    made.push_back(out);
    return out;
  }
};

bdd_ptr expr_to_bdd(StructuralContext_ptr ctx, node_ptr e) {
  if (no_bdd_nodes(e)) return BddEnc_expr_to_bdd(ctx->bdd, e, Nil);
  LeafEncoder w{ctx, {}};
  bdd_ptr r = nullptr;
  const int failed = ErrorMgr_protect(TesselEnv_errors(ctx->env), [&] {
    r = bdd_dup(PostOrderWalk<bdd_ptr, LeafEncoder>(w).run(e, 0));
  });
  for (bdd_ptr b : w.made)
    bdd_free(dd_of(ctx), b);
  if (failed != 0) ErrorMgr_tessel_exit(TesselEnv_errors(ctx->env), 1);
  return r;
}

// ---- Bounded inlining ------------------------------------------------------------------

// The inliner's result for a quantifier-free expression: the inlined
// expression, its invariant and the definitions it took out.
struct Inlined {
  node_ptr expr;
  node_ptr invariant;
  std::vector<node_ptr> definitions; // EQUAL or IFF (variable, value)
};

Inlined run_inliner(StructuralContext_ptr ctx, node_ptr e) {
  SexpInliner_ptr inliner = SexpInliner_create(
      TesselEnv_symb_table(ctx->env),
      static_cast<std::uint64_t>(std::max(0, StructuralContext_get_inline_num(ctx))));
  InlineRes_ptr res = nullptr;
  const int failed = ErrorMgr_protect(TesselEnv_errors(ctx->env),
                                      [&] { res = SexpInliner_inline(inliner, e, nullptr); });
  SexpInliner_destroy(inliner);
  if (failed != 0) ErrorMgr_tessel_exit(TesselEnv_errors(ctx->env), 1);
  Inlined out{InlineRes_get_inlined_expr(res), InlineRes_get_invariant_expr(res), {}};
  Set_t equivs = InlineRes_get_equivalences(res);
  for (Set_Iterator_t it = Set_GetFirstIter(equivs); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    out.definitions.push_back(Set_GetMember(equivs, it));
  InlineRes_destroy(res);
  return out;
}

std::vector<node_ptr> collect_operands(node_ptr e, int kind) {
  std::vector<node_ptr> out, todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (node_get_type(n) == kind) {
      todo.push_back(cdr(n));
      todo.push_back(car(n));
    } else {
      out.push_back(n);
    }
  }
  return out;
}

node_ptr structural_inline(StructuralContext_ptr ctx, node_ptr e);

// The inlined body of a quantification over the variables q: the inlined
// expression and invariant, and the definitions that the rest needs. Those
// of the kept variables stay, so do the definitions that the kept ones and
// the inlined expression mention (transitively). A definition of a
// quantified variable that nothing else mentions is dropped (the variable
// is existentially quantified), unless its type bounds its values.
node_ptr inline_quantified_body(StructuralContext_ptr ctx, const std::set<node_ptr>& q,
                                node_ptr body) {
  TesselEnv_ptr env = ctx->env;
  ExprMgr_ptr em = em_of(env);
  Inlined in = run_inliner(ctx, body);
  std::map<node_ptr, node_ptr> definition_of;
  for (node_ptr d : in.definitions)
    definition_of.emplace(car(d), d);
  std::set<node_ptr> needed;
  occurring(env, in.expr, &needed);
  occurring(env, in.invariant, &needed);
  for (const auto& [var, def] : definition_of)
    if (q.count(var) == 0 || !takes_any_value(env, node_get_type(var) == NEXT ? car(var) : var))
      needed.insert(var);
  node_ptr kept = ExprMgr_true(em);
  std::set<node_ptr> done;
  std::vector<node_ptr> todo(needed.begin(), needed.end());
  while (!todo.empty()) {
    node_ptr v = todo.back();
    todo.pop_back();
    auto def = definition_of.find(v);
    if (def == definition_of.end() || !done.insert(v).second) continue;
    std::set<node_ptr> deps;
    occurring(env, def->second, &deps);
    todo.insert(todo.end(), deps.begin(), deps.end());
  }
  // In the inliner's order, so that the result does not depend on addresses.
  for (node_ptr d : in.definitions)
    if (done.count(car(d)) != 0)
      kept = ExprMgr_and(em, kept, ExprMgr_simplify(em, TesselEnv_symb_table(env), d));
  return ExprMgr_and(em, in.expr, ExprMgr_and(em, in.invariant, kept));
}

// The bounded inliner over the normal form: disjunctions inlined on both
// sides, conjunctions whole (their quantified conjuncts, into which no
// definition may be substituted, each on its own), quantifications over
// their body.
node_ptr structural_inline(StructuralContext_ptr ctx, node_ptr e) {
  TesselEnv_ptr env = ctx->env;
  ExprMgr_ptr em = em_of(env);
  if (e == Nil) return e;
  switch (node_get_type(e)) {
  case OR: {
    node_ptr r = ExprMgr_false(em);
    for (node_ptr d : collect_operands(e, OR))
      r = ExprMgr_or(em, r, structural_inline(ctx, d));
    return r;
  }
  case AND: {
    if (!has_exist(e)) {
      Inlined in = run_inliner(ctx, e);
      node_ptr defs = ExprMgr_true(em);
      for (node_ptr d : in.definitions)
        defs = ExprMgr_and(em, defs, d);
      return ExprMgr_and(em, in.expr, ExprMgr_and(em, defs, in.invariant));
    }
    node_ptr free_part = ExprMgr_true(em), quantified = ExprMgr_true(em);
    for (node_ptr c : collect_operands(e, AND))
      if (has_exist(c))
        quantified = ExprMgr_and(em, quantified, structural_inline(ctx, c));
      else
        free_part = ExprMgr_and(em, free_part, c);
    return ExprMgr_and(em, structural_inline(ctx, free_part), quantified);
  }
  case EXIST: {
    node_ptr body = cdr(e);
    std::set<node_ptr> q;
    for (node_ptr l = car(e); l != Nil; l = cdr(l))
      q.insert(car(l));
    body = has_exist(body) ? structural_inline(ctx, body) : inline_quantified_body(ctx, q, body);
    return NodeMgr_find_node(TesselEnv_nodes(env), EXIST, car(e), body);
  }
  default:
    return e;
  }
}

// ---- Projection ------------------------------------------------------------------------

class Eliminator {
public:
  explicit Eliminator(StructuralContext_ptr ctx) : ctx(ctx), env(ctx->env), opts(ctx->opts) {}

  // Structural algorithm: normalise once, then eliminate each quantification.
  node_ptr structural(node_ptr f) {
    f = next_to_leaves(env, f, false);
    trace_stage(__LINE__, "Reduced problem: ", f);
    f = Structural_Simplify(env, f, opts.inlining);
    trace_stage(__LINE__, "Simplified problem: ", f);
    f = structuralWff2Nnf(env, f);
    trace_stage(__LINE__, "NNF problem: ", f);
    return eliminate(f);
  }

  // Low-level algorithm: quantifiers moved into disjunctions first.
  node_ptr low_level(node_ptr f) {
    f = next_to_leaves(env, f, false);
    f = structuralWff2Nnf(env, f);
    if (opts.inlining) f = structural_inline(ctx, f);
    f = Structural_Simplify(env, f, opts.inlining);
    low = true;
    return eliminate(prepare(f));
  }

private:
  StructuralContext_ptr ctx;
  TesselEnv_ptr env;
  QeStructuralOpts opts;
  bool low = false;

  // At verbose level 2, on the output stream: the location of the line
  // ("file/function/line: ") with the message, then the formula.
  void trace_stage(int line, const char* message, node_ptr f, const char* function = "structural",
                   int level = 2) {
    if (!opt_verbose_level_ge(TesselEnv_options(env), level)) return;
    StreamMgr_ptr streams = TesselEnv_streams(env);
    StreamMgr_print_output(streams, "%s/%s/%d: %s", "QeStructural.cpp", function, line, message);
    if (f != Nil) StreamMgr_nprint_output(streams, TesselEnv_wff_printer(env), "%N", f);
    StreamMgr_print_output(streams, "\n");
  }
  // Formulas asserted around a projection (D'Agostino blocking); a result
  // found under them is not memoised.
  std::vector<node_ptr> blocking;

  // Miniscoping: the disjuncts of a quantified disjunction that do not
  // mention its variables go outside the quantification.
  node_ptr prepare(node_ptr n) {
    if (n == Nil || node_is_terminal(n) || !has_exist(n)) return n;
    if (node_get_type(n) != EXIST) return rebuild(env, n, prepare(car(n)), prepare(cdr(n)));
    node_ptr body = prepare(cdr(n));
    if (opts.dnf && node_get_type(body) == AND) body = distribute(body);
    if (node_get_type(body) != OR)
      return NodeMgr_find_node(TesselEnv_nodes(env), EXIST, car(n), body);
    std::set<node_ptr> q(bound(n));
    std::vector<node_ptr> disjuncts;
    collect(body, OR, &disjuncts);
    node_ptr shared = ExprMgr_false(em_of(env)), free = ExprMgr_false(em_of(env));
    for (node_ptr d : disjuncts)
      if (mentions(env, d, q))
        shared = structural_mk_or(env, shared, d);
      else
        free = structural_mk_or(env, free, d);
    node_ptr inner = NodeMgr_find_node(TesselEnv_nodes(env), EXIST, car(n), shared);
    return structural_mk_or(env, free, inner);
  }

  // With the DNF option: a conjunction with disjunctive conjuncts becomes
  // the disjunction of the products of one disjunct per such conjunct with
  // the other conjuncts (bounded, so that the products stay few).
  node_ptr distribute(node_ptr body) {
    std::vector<node_ptr> conjuncts;
    collect(body, AND, &conjuncts);
    node_ptr rest = ExprMgr_true(em_of(env));
    std::vector<std::vector<node_ptr>> ors;
    size_t products = 1;
    for (node_ptr c : conjuncts) {
      if (node_get_type(c) == OR) {
        std::vector<node_ptr> d;
        collect(c, OR, &d);
        if (products * d.size() <= kMaxProducts) {
          products *= d.size();
          ors.push_back(d);
          continue;
        }
      }
      rest = structural_mk_and(env, rest, c);
    }
    if (ors.empty()) return body;
    std::vector<node_ptr> terms{rest};
    for (const std::vector<node_ptr>& d : ors) {
      std::vector<node_ptr> next;
      for (node_ptr t : terms)
        for (node_ptr x : d)
          next.push_back(structural_mk_and(env, t, x));
      terms = next;
    }
    node_ptr r = ExprMgr_false(em_of(env));
    for (node_ptr t : terms)
      r = structural_mk_or(env, r, t);
    return r;
  }

  static constexpr size_t kMaxProducts = 64;

  static void collect(node_ptr e, int kind, std::vector<node_ptr>* out) {
    for (node_ptr n : collect_operands(e, kind))
      if (std::find(out->begin(), out->end(), n) == out->end()) out->push_back(n);
  }

  std::set<node_ptr> bound(node_ptr q) {
    std::set<node_ptr> s;
    for (node_ptr l = car(q); l != Nil; l = cdr(l))
      s.insert(car(l));
    return s;
  }

  node_ptr eliminate(node_ptr e) {
    if (e == Nil || node_is_terminal(e)) return e;
    if (node_get_type(e) == EXIST) return problem(e);
    if (!has_exist(e)) return e;
    if (node_get_type(e) == OR && low && opts.dagostino && mirrors()) {
      node_ptr r = blocked_disjunction(e);
      if (r != Nil) return r;
    }
    node_ptr l = eliminate(car(e));
    // A false conjunct makes the rest irrelevant.
    if (node_get_type(e) == AND && is_false_result(ctx, l)) return l;
    node_ptr r = eliminate(cdr(e));
    switch (node_get_type(e)) {
    case AND:
      return structural_mk_and(env, l, r);
    case OR:
      return structural_mk_or(env, l, r);
    case NOT:
      if (is_bdd_leaf(l)) return make_leaf(ctx, bdd_not(dd_of(ctx), leaf_bdd(l)));
      return ExprMgr_not(em_of(env), l);
    default:
      return rebuild(env, e, remove_bdd_leaves(ctx, l), remove_bdd_leaves(ctx, r));
    }
  }

  // Assertions never hold BDD leaves: the engines take expressions.
  void assert_on(StructuralElimEnv_ptr stack, node_ptr e) {
    StructuralElimEnv_assert(stack, remove_bdd_leaves(ctx, e));
  }

  bool mirrors() {
    return !StructuralContext_get_option_hybrid(ctx) && opts.qrx.engine == QE_QRX_ALLSMT;
  }

  // D'Agostino blocking: each quantified disjunct is projected with the
  // negations of the quantifier-free disjuncts and of the earlier results
  // asserted, so that the enumeration skips the cases they cover. Only for
  // disjuncts that are single quantifications over quantifier-free bodies
  // whose variables occur nowhere else in the disjunction (else the blocking
  // would constrain a bound variable); Nil when the disjunction is not so.
  node_ptr blocked_disjunction(node_ptr e) {
    std::vector<node_ptr> disjuncts;
    collect(e, OR, &disjuncts);
    node_ptr g = ExprMgr_false(em_of(env));
    std::vector<node_ptr> groups;
    std::set<node_ptr> free_vars, bound_vars;
    for (node_ptr d : disjuncts) {
      occurring(env, d, &free_vars);
      if (!has_exist(d)) {
        g = structural_mk_or(env, g, d);
        continue;
      }
      if (node_get_type(d) != EXIST || has_exist(cdr(d))) return Nil;
      groups.push_back(d);
      for (node_ptr l = car(d); l != Nil; l = cdr(l))
        bound_vars.insert(car(l));
    }
    for (node_ptr v : bound_vars)
      if (free_vars.count(v) != 0) return Nil;
    const size_t outer = blocking.size();
    if (node_get_type(g) != FALSEEXP) blocking.push_back(ExprMgr_not(em_of(env), g));
    node_ptr result = g;
    for (size_t i = 0; i < groups.size(); ++i) {
      StructuralElimEnv_ptr stack = StructuralElimEnv_create(ctx->enc, true);
      for (node_ptr b : blocking)
        assert_on(stack, b);
      node_ptr r = Nil;
      ErrorMgr_ptr errors = TesselEnv_errors(env);
      const int failed = ErrorMgr_protect(errors, [&] { r = problem(groups[i]); });
      StructuralElimEnv_destroy(stack);
      if (failed != 0) {
        blocking.resize(outer);
        ErrorMgr_tessel_exit(errors, 1);
      }
      if (i + 1 < groups.size())
        blocking.push_back(ExprMgr_not(em_of(env), remove_bdd_leaves(ctx, r)));
      result = structural_mk_or(env, result, r);
    }
    blocking.resize(outer);
    return result;
  }

  node_ptr problem(node_ptr q) {
    auto hit = blocking.empty() ? ctx->memo.find(q) : ctx->memo.end();
    if (hit != ctx->memo.end()) {
      if (opt_verbose_level_ge(TesselEnv_options(env), 2))
        trace_stage(__LINE__, "cache hit:", cdr(q), "problem");
      else
        trace_stage(__LINE__, "cache hit", Nil, "problem", 1);
      StructuralContext_increment_memoization_hits(ctx);
      return hit->second;
    }
    // Quantifications inside the body go first.
    node_ptr defs = Nil;
    node_ptr inner = remove_bdd_leaves(ctx, eliminate(cdr(q)));
    node_ptr body = structural_simplify_quantification(
        env, NodeMgr_find_node(TesselEnv_nodes(env), EXIST, car(q), inner), opts.inlining, &defs);
    node_ptr result;
    if (node_get_type(body) != EXIST) {
      result = body;
    } else {
      std::set<node_ptr> vars = bound(body);
      Set_t qset = Set_MakeEmpty();
      for (node_ptr v : vars)
        qset = Set_AddMember(qset, v);
      StructuralElimEnv_ptr stack = StructuralElimEnv_create(
          ctx->enc, !StructuralContext_get_option_hybrid(ctx) && opts.qrx.engine == QE_QRX_ALLSMT);
      ErrorMgr_ptr errors = TesselEnv_errors(env);
      const int failed = ErrorMgr_protect(errors, [&] {
        result = opts.analyze_conjuncts
                     ? clusters(stack, qset, cdr(body), vars)
                     : (assert_on(stack, cdr(body)), project(stack, cdr(body), vars));
      });
      StructuralElimEnv_destroy(stack);
      Set_ReleaseSet(qset);
      if (failed != 0) ErrorMgr_tessel_exit(errors, 1);
    }
    result = structural_mk_and(env, defs, result);
    if (blocking.empty()) ctx->memo[q] = result;
    return result;
  }

  // The body split into its independent part and its clusters, which are
  // projected smallest first; with incrementality each projection keeps the
  // earlier clusters and results asserted, with preassert the whole body.
  node_ptr clusters(StructuralElimEnv_ptr stack, Set_t qset, node_ptr body,
                    const std::set<node_ptr>& vars) {
    std::vector<node_ptr> list = Structural_Add_indep_conjs(env, qset, body);
    OptsHandler_ptr options = TesselEnv_options(env);
    if (get_verbose_level(options) >= 1) {
      Logger_log(TesselEnv_logger(env), "%s/%s/%d: %s", "QeStructural.cpp", "eliminate_problem",
                 __LINE__, "");
      Logger_log(TesselEnv_logger(env), "partial problem, %d clusters\n",
                 static_cast<int>(list.size()) - 1);
    }
    if (get_verbose_level(options) >= 2) print_clusters(list, vars);
    node_ptr p = list.front();
    list.erase(list.begin());
    if (opts.preassert_conjuncts)
      assert_on(stack, body);
    else if (opts.incrementality)
      assert_on(stack, p);
    while (!list.empty()) {
      auto smallest = std::min_element(list.begin(), list.end(), [&](node_ptr a, node_ptr b) {
        return Set_GiveCardinality(StructuralContext_occurring(ctx, a)) <
               Set_GiveCardinality(StructuralContext_occurring(ctx, b));
      });
      node_ptr c = *smallest;
      list.erase(smallest);
      if (!opts.preassert_conjuncts) {
        if (opts.incrementality)
          StructuralElimEnv_push(stack);
        else
          assert_on(stack, p);
        assert_on(stack, c);
      }
      node_ptr r = project(stack, c, vars);
      if (!opts.preassert_conjuncts && !list.empty()) {
        if (opts.incrementality) {
          StructuralElimEnv_push(stack);
          assert_on(stack, r);
        } else {
          StructuralElimEnv_reset(stack);
        }
      }
      p = structural_mk_and(env, p, r);
    }
    if (get_verbose_level(options) >= 2) Logger_log(TesselEnv_logger(env), "\n");
    return p;
  }

  // The cluster matrix: per list element (the independent part, then the
  // clusters in the order they are projected) an x for each quantified
  // variable that occurs in it, then for each other variable that occurs in
  // it the number of elements it occurs in (':' for ten or more).
  void print_clusters(const std::vector<node_ptr>& list, const std::set<node_ptr>& q) {
    std::vector<node_ptr> order(list.begin() + 1, list.end());
    std::stable_sort(order.begin(), order.end(), [&](node_ptr a, node_ptr b) {
      return Set_GiveCardinality(StructuralContext_occurring(ctx, a)) <
             Set_GiveCardinality(StructuralContext_occurring(ctx, b));
    });
    order.insert(order.begin(), list.front());
    NodeList_ptr all = StructuralContext_get_all_vars(ctx);
    std::vector<node_ptr> vars;
    for (ListIter_ptr it = NodeList_get_first_iter(all); !ListIter_is_end(it);
         it = ListIter_get_next(it))
      vars.push_back(NodeList_get_elem_at(all, it));
    NodeList_destroy(all);
    auto occurs = [&](node_ptr element, node_ptr v) {
      return Set_IsMember(StructuralContext_occurring(ctx, element), v);
    };
    Logger_ptr logger = TesselEnv_logger(env);
    for (node_ptr element : order) {
      std::string line;
      for (node_ptr v : vars)
        if (q.count(v) != 0) line += occurs(element, v) ? 'x' : '.';
      line += ' ';
      for (node_ptr v : vars) {
        if (q.count(v) != 0) continue;
        if (!occurs(element, v)) {
          line += '.';
          continue;
        }
        const long count = std::count_if(list.begin(), list.end(),
                                         [&](node_ptr other) { return occurs(other, v); });
        line += static_cast<char>('0' + std::min(count, 10L));
      }
      Logger_nlog(logger, TesselEnv_wff_printer(env), "%s  %N\n", line.c_str(), element);
    }
  }

  // The projection of the conjunction asserted on the stack onto the free
  // variables of the problem f (those outside vars), by the core engine.
  node_ptr project(StructuralElimEnv_ptr stack, node_ptr f, const std::set<node_ptr>& vars) {
    std::set<node_ptr> occ;
    occurring(env, f, &occ);
    Set_t keep = Set_MakeEmpty(), elim = Set_MakeEmpty();
    for (node_ptr v : occ)
      if (vars.count(v) == 0)
        keep = Set_AddMember(keep, v);
      else
        elim = Set_AddMember(elim, v);
    node_ptr conj = StructuralElimEnv_get_asserted_conjunction(stack);
    QrxEnc_ptr enc = StructuralElimEnv_get_qrx_encoder(stack);
    const bool timed = !ctx->untimed;
    node_ptr r = Nil;
    ErrorMgr_ptr errors = TesselEnv_errors(env);
    const int failed = ErrorMgr_protect(errors, [&] {
      if (Set_IsEmpty(elim)) {
        r = f;
      } else if (opts.core_engine == QE_STRUCTURAL_CORE_HYBRID) {
        bdd_ptr b = Qe_Hybrid_allsmt(opts.hybrid, opts.hybrid.backjumping, env, keep, conj);
        if (opts.genbdds) {
          r = make_leaf(ctx, b);
        } else {
          r = BddEnc_bdd_to_expr(ctx->bdd, b);
          bdd_free(dd_of(ctx), b);
        }
      } else if (opts.qrx.engine == QE_QRX_ALLSMT) {
        // The kept variables are finite: the BDD encoder encodes the result.
        r = timed ? Qe_Qrx_timed_allsmt(enc, keep) : Qe_Qrx_untimed_allsmt(enc, keep);
        if (opts.genbdds) r = make_leaf(ctx, BddEnc_expr_to_bdd(ctx->bdd, r, Nil));
      } else {
        Set_t in_conj = qe_get_variables(env, conj);
        Set_t qv = Set_MakeEmpty();
        for (Set_Iterator_t it = Set_GetFirstIter(in_conj); !Set_IsEndIter(it);
             it = Set_GetNextIter(it))
          if (vars.count(Set_GetMember(in_conj, it)) != 0)
            qv = Set_AddMember(qv, Set_GetMember(in_conj, it));
        Set_ReleaseSet(in_conj);
        r = timed ? Qe_Qrx_timed_exist_elim(enc, conj, qv, opts.qrx)
                  : Qe_Qrx_untimed_exist_elim(enc, conj, qv, opts.qrx);
        Set_ReleaseSet(qv);
      }
    });
    Set_ReleaseSet(keep);
    Set_ReleaseSet(elim);
    if (failed != 0) ErrorMgr_tessel_exit(errors, 1);
    return r;
  }
};

} // namespace

// ---- Options -------------------------------------------------------------------------

QeStructuralOpts Qe_Structural_get_default(OptsHandler_ptr opts) {
  QeStructuralOpts o{};
  o.core_engine = QE_STRUCTURAL_CORE_HYBRID;
  o.hybrid = Qe_Hybrid_get_default(opts);
  o.qrx = Qe_Qrx_get_default(opts);
  o.low_level = true;
  return o;
}

QeStructuralOpts Qe_Structural_get_opts(OptsHandler_ptr opts) {
  QeStructuralOpts o = Qe_Structural_get_default(opts);
  o.core_engine = OptsHandler_get_enum_option_value(opts, OPT_QE_STRUCTURAL_CORE_ENGINE);
  o.hybrid = Qe_Hybrid_get_opts(opts);
  o.qrx = Qe_Qrx_get_opts(opts);
  auto flag = [&](const char* name) { return OptsHandler_get_bool_option_value(opts, name); };
  o.low_level = flag(OPT_QE_STRUCTURAL_LOW_LEVEL);
  o.analyze_conjuncts = flag(OPT_QE_STRUCTURAL_ANALYZE_CONJUNCTS);
  o.preassert_conjuncts = flag(OPT_QE_STRUCTURAL_PREASSERT_CONJUNCTS);
  o.incrementality = flag(OPT_QE_STRUCTURAL_INCREMENTALITY);
  o.inlining = flag(OPT_QE_STRUCTURAL_INLINING);
  o.inlining_value = OptsHandler_get_int_option_value(opts, OPT_QE_STRUCTURAL_INLINING_VALUE);
  o.genbdds = flag(OPT_QE_STRUCTURAL_GENBDDS);
  o.varsampling = flag(OPT_QE_STRUCTURAL_VARSAMPLING);
  o.dnf = flag(OPT_QE_STRUCTURAL_DNF);
  o.dagostino = flag(OPT_QE_STRUCTURAL_DAGOSTINO);
  o.assert_conjuncts = flag(OPT_QE_STRUCTURAL_ASSERT_CONJUNCTS);
  return o;
}

void Qe_Structural_read_opts(QeStructuralOpts* o, const char* letters) {
  auto has = [&](char c) { return std::strchr(letters, c) != nullptr; };
  o->analyze_conjuncts = has('A');
  o->preassert_conjuncts = has('P');
  o->incrementality = has('I');
  o->inlining = has('L');
  o->genbdds = has('B');
  o->dnf = has('D');
  o->dagostino = has('G');
  o->assert_conjuncts = has('C');
  o->core_engine = has('H') ? QE_STRUCTURAL_CORE_HYBRID : QE_STRUCTURAL_CORE_QRX;
  o->qrx.engine = has('E') ? QE_QRX_LW : QE_QRX_ALLSMT;
  o->qrx.toplevel_propagation = has('E');
  o->qrx.boolean_simplifications = has('E');
  o->hybrid.threshold_enabled = has('T');
  o->hybrid.backjumping = has('J');
  o->varsampling = false;
  o->qrx.remove_redundant_constraints = false;
}

void qe_structural_init_opts(OptsHandler_ptr opts) {
  static const Opts_EnumRec cores[] = {{"qrx", QE_STRUCTURAL_CORE_QRX},
                                       {"hybrid", QE_STRUCTURAL_CORE_HYBRID}};
  if (!OptsHandler_register_enum_option(opts, OPT_QE_STRUCTURAL_CORE_ENGINE, "hybrid", cores, 2,
                                        true))
    return;
  const struct {
    const char* name;
    bool value;
  } flags[] = {{OPT_QE_STRUCTURAL_LOW_LEVEL, true},
               {OPT_QE_STRUCTURAL_ANALYZE_CONJUNCTS, false},
               {OPT_QE_STRUCTURAL_PREASSERT_CONJUNCTS, false},
               {OPT_QE_STRUCTURAL_INCREMENTALITY, false},
               {OPT_QE_STRUCTURAL_INLINING, false}};
  for (const auto& f : flags)
    if (!OptsHandler_register_bool_option(opts, f.name, f.value, true)) return;
  if (!OptsHandler_register_int_option(opts, OPT_QE_STRUCTURAL_INLINING_VALUE, 0, true)) return;
  for (const char* name :
       {OPT_QE_STRUCTURAL_GENBDDS, OPT_QE_STRUCTURAL_VARSAMPLING, OPT_QE_STRUCTURAL_DNF,
        OPT_QE_STRUCTURAL_DAGOSTINO, OPT_QE_STRUCTURAL_ASSERT_CONJUNCTS})
    if (!OptsHandler_register_bool_option(opts, name, false, true)) return;
}

void qe_structural_quit_opts(OptsHandler_ptr opts) {
  for (const char* name :
       {OPT_QE_STRUCTURAL_CORE_ENGINE, OPT_QE_STRUCTURAL_LOW_LEVEL,
        OPT_QE_STRUCTURAL_ANALYZE_CONJUNCTS, OPT_QE_STRUCTURAL_PREASSERT_CONJUNCTS,
        OPT_QE_STRUCTURAL_INCREMENTALITY, OPT_QE_STRUCTURAL_INLINING,
        OPT_QE_STRUCTURAL_INLINING_VALUE, OPT_QE_STRUCTURAL_GENBDDS, OPT_QE_STRUCTURAL_VARSAMPLING,
        OPT_QE_STRUCTURAL_DNF, OPT_QE_STRUCTURAL_DAGOSTINO, OPT_QE_STRUCTURAL_ASSERT_CONJUNCTS})
    OptsHandler_unregister_option(opts, name);
}

// ---- Utilities ---------------------------------------------------------------------------

bool node_is_terminal(node_ptr n) {
  switch (node_get_type(n)) {
  case ATTIME:
  case FAILURE:
  case ARRAY:
  case BDD:
  case FALSEEXP:
  case TRUEEXP:
  case ATOM:
  case NUMBER:
  case NEXT:
  case DOT:
  case BIT:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
    return true;
  default:
    return false;
  }
}

namespace {

bool is_bounded_temporal(node_ptr n) {
  switch (node_get_type(n)) {
  case EBU:
  case ABU:
  case EBF:
  case EBG:
  case ABF:
  case ABG:
    return true;
  default:
    return false;
  }
}

// The copy of an expression rebuilt through the expression manager; the
// range of a bounded temporal operator is kept as it is.
struct ExprCopier {
  ExprMgr_ptr em;
  SymbTable_ptr st;
  bool leaf(node_ptr e, int, node_ptr& out) {
    if (e == Nil || walk_stops(e)) {
      out = e;
      return true;
    }
    return false;
  }
  void children(node_ptr e, int, node_ptr kids[2], int[2]) {
    kids[0] = car(e);
    kids[1] = is_bounded_temporal(e) ? Nil : cdr(e);
  }
  node_ptr combine(node_ptr e, int, node_ptr l, node_ptr r) {
    if (is_bounded_temporal(e)) r = cdr(e);
    return ExprMgr_resolve(em, st, node_get_type(e), l, r);
  }
};

// The distinct BDD leaves of an expression.
std::vector<node_ptr> bdd_leaves_of(node_ptr e) {
  std::vector<node_ptr> leaves;
  std::set<node_ptr> seen;
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil || node_is_terminal(n) || !seen.insert(n).second) continue;
    if (is_bdd_leaf(n)) {
      leaves.push_back(n);
      continue;
    }
    todo.push_back(car(n));
    if (!is_bounded_temporal(n)) todo.push_back(cdr(n));
  }
  return leaves;
}

} // namespace

node_ptr Structural_expr_dup(SymbTable_ptr st, node_ptr e) {
  if (e == Nil || node_is_terminal(e)) return e;
  ExprCopier copier{TesselEnv_exprs(SymbTable_get_environment(st)), st};
  node_ptr copy = PostOrderWalk<node_ptr, ExprCopier>(copier).run(e, 0);
  // Each leaf of the copy holds a reference of its own: leaves are shared
  // nodes, so a leaf that the simplifications dropped takes none.
  for (node_ptr l : bdd_leaves_of(copy))
    bdd_ref(leaf_bdd(l));
  return copy;
}

void Structural_expr_free(DDMgr_ptr dd, node_ptr e) {
  for (node_ptr l : bdd_leaves_of(e))
    bdd_free(dd, leaf_bdd(l));
}

node_ptr structuralWff2Nnf(TesselEnv_ptr env, node_ptr formula) {
  Nnf nnf(env);
  return nnf.run(formula, true);
}

node_ptr Structural_Simplify(TesselEnv_ptr env, node_ptr e, bool inlining) {
  if (e == Nil || walk_stops(e)) return e;
  if (node_get_type(e) != EXIST)
    return rebuild(env, e, Structural_Simplify(env, car(e), inlining),
                   Structural_Simplify(env, cdr(e), inlining));
  node_ptr defs = Nil;
  node_ptr body = structural_simplify_quantification(env, e, inlining, &defs);
  return ExprMgr_and(em_of(env), defs, body);
}

std::vector<node_ptr> Structural_Add_indep_conjs(TesselEnv_ptr env, Set_t quantified,
                                                 node_ptr expr) {
  ExprMgr_ptr em = em_of(env);
  std::set<node_ptr> q;
  for (Set_Iterator_t it = Set_GetFirstIter(quantified); !Set_IsEndIter(it);
       it = Set_GetNextIter(it))
    q.insert(Set_GetMember(quantified, it));
  // The distinct conjuncts, through AND and negated OR.
  std::vector<node_ptr> conjuncts;
  std::vector<std::pair<node_ptr, bool>> todo{{expr, true}};
  while (!todo.empty()) {
    auto [n, pos] = todo.back();
    todo.pop_back();
    const int kind = node_get_type(n);
    if ((kind == AND && pos) || (kind == OR && !pos)) {
      todo.push_back({cdr(n), pos});
      todo.push_back({car(n), pos});
    } else if (kind == NOT) {
      todo.push_back({car(n), !pos});
    } else {
      node_ptr c = pos ? n : ExprMgr_not(em, n);
      if (std::find(conjuncts.begin(), conjuncts.end(), c) == conjuncts.end())
        conjuncts.push_back(c);
    }
  }
  node_ptr independent = ExprMgr_true(em);
  std::vector<node_ptr> out;
  for (size_t k = conjuncts.size(); k-- > 0;) {
    node_ptr c = conjuncts[k];
    std::set<node_ptr> vars;
    occurring(env, c, &vars);
    std::set<node_ptr> mine;
    for (node_ptr v : vars)
      if (q.count(v) != 0) mine.insert(v);
    if (mine.empty()) {
      independent = ExprMgr_and(em, independent, c);
      continue;
    }
    // The nearest earlier conjunct sharing a quantified variable takes it.
    bool merged = false;
    for (size_t j = k; j-- > 0 && !merged;) {
      if (mentions(env, conjuncts[j], mine)) {
        conjuncts[j] = ExprMgr_and(em, conjuncts[j], c);
        merged = true;
      }
    }
    if (!merged) out.push_back(c);
  }
  std::reverse(out.begin(), out.end());
  out.insert(out.begin(), independent);
  return out;
}

node_ptr real_constant_term_to_node(TesselEnv_ptr env, qrx_term term) {
  char* repr = qrx_term_repr(term);
  std::string text = repr != nullptr ? repr : "";
  qrx_free(repr);
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.erase(0, 1);
  text = "f'" + text;
  if (text.find('/') == std::string::npos) text += "/1";
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  node_ptr n = NodeMgr_find_node(
      nm, NUMBER_FRAC,
      reinterpret_cast<node_ptr>(UStringMgr_find_string(TesselEnv_strings(env), text.c_str())),
      Nil);
  return negative ? NodeMgr_find_node(nm, UMINUS, n, Nil) : n;
}

namespace {

// How a BDD leaf takes part in a connective: its BDD is the connective's
// absorbing constant, its neutral one, or neither.
enum class LeafRole { Absorbs, Neutral, Other };

LeafRole leaf_role(DDMgr_ptr dd, node_ptr n, bool conjunction) {
  if (!is_bdd_leaf(n)) return LeafRole::Other;
  if (bdd_is_false(dd, leaf_bdd(n))) return conjunction ? LeafRole::Absorbs : LeafRole::Neutral;
  if (bdd_is_true(dd, leaf_bdd(n))) return conjunction ? LeafRole::Neutral : LeafRole::Absorbs;
  return LeafRole::Other;
}

bool complementary_leaves(DDMgr_ptr dd, node_ptr a, node_ptr b) {
  if (!is_bdd_leaf(a) || !is_bdd_leaf(b)) return false;
  bdd_ptr na = bdd_not(dd, leaf_bdd(a));
  const bool r = na == leaf_bdd(b);
  bdd_free(dd, na);
  return r;
}

// The simplifying conjunction (conjunction true) or disjunction of a and b.
node_ptr structural_mk_connective(TesselEnv_ptr env, node_ptr a, node_ptr b, bool conjunction) {
  ExprMgr_ptr em = em_of(env);
  const int neutral = conjunction ? TRUEEXP : FALSEEXP;
  const int absorbing = conjunction ? FALSEEXP : TRUEEXP;
  if (a == b || a == Nil || node_get_type(a) == neutral) return b;
  if (b == Nil || node_get_type(b) == neutral || node_get_type(a) == absorbing) return a;
  if (node_get_type(b) == absorbing) return b;
  node_ptr absorbed = conjunction ? ExprMgr_false(em) : ExprMgr_true(em);
  if (!is_bdd_leaf(a) && !is_bdd_leaf(b) && ExprMgr_not(em, b) == a && is_boolean(env, a))
    return absorbed;
  DDMgr_ptr dd = BddEnc_get_dd_manager(TesselEnv_bdd_enc(env));
  // A constant leaf gives itself or the other operand; Nil otherwise.
  auto by_leaf = [&](node_ptr leaf, node_ptr other) {
    const LeafRole role = leaf_role(dd, leaf, conjunction);
    return role == LeafRole::Absorbs ? leaf : role == LeafRole::Neutral ? other : Nil;
  };
  if (node_ptr r = by_leaf(a, b); r != Nil) return r;
  if (node_ptr r = by_leaf(b, a); r != Nil) return r;
  if (complementary_leaves(dd, a, b)) return absorbed;
  return NodeMgr_find_node(TesselEnv_nodes(env), conjunction ? AND : OR, a, b);
}

} // namespace

node_ptr structural_mk_and(TesselEnv_ptr env, node_ptr a, node_ptr b) {
  return structural_mk_connective(env, a, b, true);
}

node_ptr structural_mk_or(TesselEnv_ptr env, node_ptr a, node_ptr b) {
  return structural_mk_connective(env, a, b, false);
}

// ---- Context -------------------------------------------------------------------------------

StructuralContext_ptr StructuralContext_create(BddEnc_ptr bdd, array_t* layer_names,
                                               const char* pivot, const char* pivot_values,
                                               bool untimed, QeStructuralOpts opts) {
  TesselEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(bdd));
  if ((pivot != nullptr && *pivot != '\0') || (pivot_values != nullptr && *pivot_values != '\0'))
    ErrorMgr_rpterr(TesselEnv_errors(env), "Structural elimination has no pivot variable");
  auto* self = new StructuralContext();
  self->env = env;
  self->bdd = bdd;
  self->untimed = untimed;
  self->opts = opts;
  for (int i = 0; layer_names != nullptr && i < array_n(layer_names); ++i)
    self->layers.emplace_back(array_fetch(char*, layer_names, i));
  self->enc = StructuralContext_create_QrxEnc(self);
  return self;
}

void StructuralContext_destroy(StructuralContext_ptr self) {
  for (auto& [expr, set] : self->occurrences)
    Set_ReleaseSet(set);
  if (get_verbose_level(TesselEnv_options(self->env)) >= 1)
    Logger_log(TesselEnv_logger(self->env), "StructuralAbstraction: memoize hits = %d\n",
               self->memo_hits);
  for (bdd_ptr b : self->leaves)
    bdd_free(dd_of(self), b);
  QrxEnc_destroy(self->enc);
  delete self;
}

BddEnc_ptr StructuralContext_get_bdd_encoder(StructuralContext_ptr self) {
  return self->bdd;
}
QrxEnc_ptr StructuralContext_get_qrx_encoder(StructuralContext_ptr self) {
  return self->enc;
}
SymbTable_ptr StructuralContext_get_symb_table(StructuralContext_ptr self) {
  return BaseEnc_get_symb_table(BASE_ENC(self->enc));
}
QeHybridOpts StructuralContext_get_hybrid_cfg(StructuralContext_ptr self) {
  return self->opts.hybrid;
}
QeQrxOpts StructuralContext_get_qrx_cfg(StructuralContext_ptr self) {
  return self->opts.qrx;
}
void StructuralContext_increment_memoization_hits(StructuralContext_ptr self) {
  ++self->memo_hits;
}
int StructuralContext_get_inline_num(StructuralContext_ptr self) {
  return self->opts.inlining_value;
}
bool StructuralContext_get_option_preassert_conjuncts(StructuralContext_ptr self) {
  return self->opts.preassert_conjuncts;
}
bool StructuralContext_get_option_incremental(StructuralContext_ptr self) {
  return self->opts.incrementality;
}
bool StructuralContext_get_option_analyze_conjuncts(StructuralContext_ptr self) {
  return self->opts.analyze_conjuncts;
}
bool StructuralContext_get_option_assert_conjuncts(StructuralContext_ptr self) {
  return self->opts.assert_conjuncts;
}
bool StructuralContext_get_option_variable_sampling(StructuralContext_ptr self) {
  return self->opts.varsampling;
}
bool StructuralContext_get_option_dnf(StructuralContext_ptr self) {
  return self->opts.dnf;
}
bool StructuralContext_get_option_generate_bdds(StructuralContext_ptr self) {
  return self->opts.genbdds;
}
bool StructuralContext_get_option_dagostino(StructuralContext_ptr self) {
  return self->opts.dagostino;
}
bool StructuralContext_get_option_inline(StructuralContext_ptr self) {
  return self->opts.inlining;
}
bool StructuralContext_get_option_assume_time_01(StructuralContext_ptr self) {
  return self->untimed;
}
bool StructuralContext_get_option_hybrid(StructuralContext_ptr self) {
  return self->opts.core_engine == QE_STRUCTURAL_CORE_HYBRID;
}
bool StructuralContext_get_option_qrx_exist_elim(StructuralContext_ptr self) {
  return self->opts.core_engine == QE_STRUCTURAL_CORE_QRX &&
         (self->opts.qrx.engine == QE_QRX_FM || self->opts.qrx.engine == QE_QRX_LW);
}

QrxEnc_ptr StructuralContext_create_QrxEnc(StructuralContext_ptr self) {
  QrxEnc_ptr enc = QrxEnc_create(self->bdd, true);
  StructuralContext_reset_QrxEnc(self, enc);
  BoolEnc_ptr benc = TesselEnv_bool_enc(self->env);
  std::vector<std::string> layers = self->layers;
  // The model's layers too, so that its variables have terms.
  for (const char* name :
       std::vector<const char*>(BaseEnc_get_committed_layer_names(BASE_ENC(benc))))
    if (!BoolEnc_is_bool_layer(name)) layers.emplace_back(name);
  for (const std::string& name : layers) {
    if (BaseEnc_layer_occurs(BASE_ENC(enc), name.c_str())) continue;
    if (!BaseEnc_layer_occurs(BASE_ENC(benc), name.c_str()))
      BaseEnc_commit_layer(BASE_ENC(benc), name.c_str());
    BaseEnc_commit_layer(BASE_ENC(enc), name.c_str());
  }
  StructuralContext_reset_QrxEnc(self, enc);
  return enc;
}

void StructuralContext_reset_QrxEnc(StructuralContext_ptr, QrxEnc_ptr enc) {
  qrx_reset_env(QrxEnc_get_environment(enc));
}

Set_t StructuralContext_occurring(StructuralContext_ptr self, node_ptr expr) {
  auto hit = self->occurrences.find(expr);
  if (hit != self->occurrences.end()) return hit->second;
  std::set<node_ptr> vars;
  occurring(self->env, expr, &vars);
  Set_t s = Set_MakeEmpty();
  for (node_ptr v : vars)
    s = Set_AddMember(s, v);
  s = Set_Freeze(s);
  self->occurrences[expr] = s;
  return s;
}

bool StructuralContext_is_var(StructuralContext_ptr self, node_ptr expr) {
  return is_var(self->env, expr);
}

NodeList_ptr StructuralContext_get_all_vars(StructuralContext_ptr self) {
  NodeList_ptr out = NodeList_create();
  SymbTable_ptr st = TesselEnv_symb_table(self->env);
  for (const std::string& name : self->layers) {
    SymbLayer_ptr layer = SymbTable_get_layer(st, name.c_str());
    if (layer == nullptr) continue;
    SymbLayerIter it;
    SYMB_LAYER_FOREACH(layer, it, STT_VAR)
    NodeList_append(out, SymbLayer_iter_get_symbol(layer, &it));
  }
  return out;
}

ClusterList_ptr StructuralContext_create_clusters(StructuralContext_ptr self, node_ptr expr) {
  DDMgr_ptr dd = dd_of(self);
  ClusterList_ptr list = ClusterList_create(dd);
  auto add = [&](bdd_ptr b) {
    Cluster_ptr c = Cluster_create(dd);
    Cluster_set_trans(c, dd, b);
    ClusterList_append_cluster(list, c);
  };
  const bool conjunction = expr != Nil && node_get_type(expr) == AND;
  for (node_ptr conjunct :
       conjunction ? collect_operands(expr, AND) : std::vector<node_ptr>{expr}) {
    bdd_ptr b = expr_to_bdd(self, conjunct);
    if (!conjunction || !bdd_is_true(dd, b)) add(b);
    bdd_free(dd, b);
  }
  if (ClusterList_length(list) == 0) {
    bdd_ptr t = bdd_true(dd);
    add(t);
    bdd_free(dd, t);
  }
  return list;
}

void StructuralContext_print_information(StructuralContext_ptr self, node_ptr expr) {
  ClusterList_ptr list = StructuralContext_create_clusters(self, expr);
  ClusterList_print_short_info(list, StreamMgr_get_output_stream(TesselEnv_streams(self->env)));
  ClusterList_destroy(list);
}

// ---- Elimination stack ------------------------------------------------------------------------

StructuralElimEnv_ptr StructuralElimEnv_create(QrxEnc_ptr enc, bool mirror) {
  // A base point, so that the stack can take back what it mirrored.
  if (mirror) QrxEnc_push_backtrack_point(enc);
  return new StructuralElimEnv{enc, mirror, {}, {}};
}

void StructuralElimEnv_destroy(StructuralElimEnv_ptr self) {
  if (self->mirror) {
    for (size_t i = 0; i <= self->saved.size(); ++i)
      QrxEnc_pop_backtrack_point(self->enc);
  }
  delete self;
}

bool StructuralElimEnv_use_quorix(StructuralElimEnv_ptr self) {
  return self->mirror;
}

void StructuralElimEnv_assert(StructuralElimEnv_ptr self, node_ptr expr) {
  self->assertions.push_back(expr);
  if (self->mirror) QrxEnc_assert_expr(self->enc, expr);
}

void StructuralElimEnv_push(StructuralElimEnv_ptr self) {
  self->saved.push_back(self->assertions.size());
  if (self->mirror) QrxEnc_push_backtrack_point(self->enc);
}

void StructuralElimEnv_pop(StructuralElimEnv_ptr self) {
  if (self->saved.empty()) return;
  self->assertions.resize(self->saved.back());
  self->saved.pop_back();
  if (self->mirror) QrxEnc_pop_backtrack_point(self->enc);
}

void StructuralElimEnv_reset(StructuralElimEnv_ptr self) {
  if (self->mirror) {
    // Back to the base point: assertions made before the stack stay.
    for (size_t i = 0; i <= self->saved.size(); ++i)
      QrxEnc_pop_backtrack_point(self->enc);
    QrxEnc_push_backtrack_point(self->enc);
  } else {
    QrxEnc_reset_assertions(self->enc);
  }
  self->assertions.clear();
  self->saved.clear();
}

const std::vector<node_ptr>& StructuralElimEnv_get_assertions(StructuralElimEnv_ptr self) {
  return self->assertions;
}

QrxEnc_ptr StructuralElimEnv_get_qrx_encoder(StructuralElimEnv_ptr self) {
  return self->enc;
}

BddEnc_ptr StructuralElimEnv_get_bdd_enc(StructuralElimEnv_ptr self) {
  return QrxEnc_get_bdd_enc(self->enc);
}

node_ptr StructuralElimEnv_get_asserted_conjunction(StructuralElimEnv_ptr self) {
  ExprMgr_ptr em = TesselEnv_exprs(EnvObject_get_environment(ENV_OBJECT(self->enc)));
  node_ptr r = ExprMgr_true(em);
  for (auto it = self->assertions.rbegin(); it != self->assertions.rend(); ++it)
    r = ExprMgr_and(em, r, *it);
  return r;
}

// ---- Algorithms and entry points --------------------------------------------------------------

node_ptr Structural_EliminateQuantifiers(StructuralContext_ptr ctx, SymbTable_ptr,
                                         node_ptr formula) {
  Eliminator e(ctx);
  return e.structural(formula);
}

node_ptr Structural_LowLevel_QuantElim(StructuralContext_ptr ctx, SymbTable_ptr, node_ptr formula) {
  Eliminator e(ctx);
  return e.low_level(formula);
}

namespace {

// Runs the algorithm the options select in a fresh context and hands its
// result, which may hold BDD leaves, to finish while the context (which
// holds the leaves' references) still lives.
template <typename Finish>
auto eliminate_in_context(TesselEnv_ptr env, node_ptr formula, QeStructuralOpts opts,
                          Finish&& finish) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  array_t* layers = qe_get_layer_names(env);
  StructuralContext_ptr ctx =
      StructuralContext_create(TesselEnv_bdd_enc(env), layers, nullptr, nullptr,
                               !ExprMgr_is_timed(em_of(env), formula, nullptr), opts);
  decltype(finish(ctx, formula)) out{};
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  const int failed = ErrorMgr_protect(errors, [&] {
    node_ptr r = opts.low_level ? Structural_LowLevel_QuantElim(ctx, st, formula)
                                : Structural_EliminateQuantifiers(ctx, st, formula);
    out = finish(ctx, r);
  });
  StructuralContext_destroy(ctx);
  if (failed != 0) ErrorMgr_tessel_exit(errors, 1);
  return out;
}

} // namespace

node_ptr Qe_Structural_quantifier_elimination(TesselEnv_ptr env, node_ptr formula,
                                              QeStructuralOpts opts) {
  return eliminate_in_context(env, formula, opts, remove_bdd_leaves);
}

bdd_ptr Qe_Structural_allsmt(TesselEnv_ptr env, Set_t keep, node_ptr formula,
                             QeStructuralOpts opts) {
  Set_t all = qe_get_variables(env, formula);
  node_ptr list = Nil;
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  for (Set_Iterator_t it = Set_GetFirstIter(all); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    if (!Set_IsMember(keep, Set_GetMember(all, it)))
      list = NodeMgr_find_node(nm, CONS, Set_GetMember(all, it), list);
  Set_ReleaseSet(all);
  node_ptr q = list == Nil ? formula : NodeMgr_find_node(nm, EXIST, list, formula);
  return eliminate_in_context(env, q, opts, expr_to_bdd);
}
