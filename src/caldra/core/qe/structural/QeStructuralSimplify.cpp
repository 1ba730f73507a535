// Simplification, the phase of structural elimination before projection:
// the definitions a quantification holds (and the terms its literals fix)
// substituted into its body, vacuous quantifiers dropped, and a body split
// into its independent part and its clusters of conjuncts.
#include "caldra/core/qe/structural/QeStructuralInternal.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>

using namespace qe_structural;

namespace {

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

} // namespace

node_ptr qe_structural::simplify_quantification(TesselEnv_ptr env, node_ptr e, bool inlining,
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

node_ptr Structural_Simplify(TesselEnv_ptr env, node_ptr e, bool inlining) {
  if (e == Nil || walk_stops(e)) return e;
  if (node_get_type(e) != EXIST)
    return rebuild(env, e, Structural_Simplify(env, car(e), inlining),
                   Structural_Simplify(env, cdr(e), inlining));
  node_ptr defs = Nil;
  node_ptr body = simplify_quantification(env, e, inlining, &defs);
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
