// Recognition of functional assignments in a Boolean machine: a state
// variable v with a constant initial value b and a transition conjunct that
// fixes next(v) to an expression e becomes a latch with the function
// "b before the first step, e afterwards" instead of a free next input.
#include "caldra/core/aig/Smv2AigInt.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/node/conjuncts.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace {

bool is_var_leaf(int kind) {
  return kind == ATOM || kind == DOT || kind == BIT;
}

// One is NOT of the other, or an AND and an OR whose operands are pairwise
// complements.
bool complementary(node_ptr a, node_ptr b) {
  // Operands are compared by node address, so a false answer means not recognised rather than not
  // complementary; the conjunct concerned then stays a constraint.
  std::vector<std::pair<node_ptr, node_ptr>> todo{{a, b}};
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    if (x == Nil || y == Nil) return false;
    if ((node_get_type(x) == NOT && car(x) == y) || (node_get_type(y) == NOT && car(y) == x))
      continue;
    const int kx = node_get_type(x), ky = node_get_type(y);
    if (!((kx == AND && ky == OR) || (kx == OR && ky == AND))) return false;
    // Either pairing of the operands.
    auto simple = [](node_ptr p, node_ptr q) {
      return (node_get_type(p) == NOT && car(p) == q) || (node_get_type(q) == NOT && car(q) == p);
    };
    if (simple(car(x), car(y)) && simple(cdr(x), cdr(y))) continue;
    if (simple(car(x), cdr(y)) && simple(cdr(x), car(y))) continue;
    // Deeper operands are followed in the straight pairing. Both pairs must hold, so they go on
    // the same list and one failure ends the search.
    todo.emplace_back(car(x), car(y));
    todo.emplace_back(cdr(x), cdr(y));
  }
  return true;
}

struct Candidate {
  node_ptr var = Nil;
  node_ptr value = Nil;
};

class Recogniser {
public:
  TesselEnv_ptr env;
  SymbTable_ptr st;
  ExprMgr_ptr em;

  // v is written even when the result is false (next() of something that is no variable), so
  // callers may read it only after true.
  bool next_var(node_ptr n, node_ptr& v) const {
    if (n == Nil || node_get_type(n) != NEXT || car(n) == Nil) return false;
    v = car(n);
    return is_var_leaf(node_get_type(v));
  }
  // (next(v) op e) with the operands in either order.
  bool split(node_ptr x, node_ptr& v, node_ptr& e) const {
    // The left operand wins when both are next variables: next(a) IFF next(b) gives v = a and e =
    // next(b).
    if (next_var(car(x), v)) {
      e = cdr(x);
      return true;
    }
    if (next_var(cdr(x), v)) {
      e = car(x);
      return true;
    }
    return false;
  }
  // Both operands of x complement next(v) and e, in either order.
  bool complements_pair(node_ptr x, node_ptr n, node_ptr e) const {
    return (complementary(car(x), n) && complementary(cdr(x), e)) ||
           (complementary(car(x), e) && complementary(cdr(x), n));
  }
  // Each accepted shape is equivalent to next(v) = value. out is written just before true is
  // returned and is left alone otherwise.
  bool match(node_ptr c, Candidate& out) const {
    node_ptr v = Nil, e = Nil;
    const int kind = node_get_type(c);
    if (next_var(c, v)) {
      out = {v, ExprMgr_true(em)};
      return true;
    }
    if (kind == NOT && next_var(car(c), v)) {
      out = {v, ExprMgr_false(em)};
      return true;
    }
    if (kind == IFF && split(c, v, e)) {
      out = {v, e};
      return true;
    }
    if (kind == XOR && split(c, v, e)) {
      out = {v, ExprMgr_not(em, e)};
      return true;
    }
    if (kind == OR || kind == AND) {
      // (next(v) AND e) OR (NOT next(v) AND NOT e) is an equivalence, so the value is e; (next(v)
      // OR e) AND (NOT next(v) OR NOT e) is an exclusive or, so the value is NOT e.
      const int inner = kind == OR ? AND : OR;
      for (int side = 0; side < 2; ++side) {
        node_ptr x = side == 0 ? car(c) : cdr(c);
        node_ptr y = side == 0 ? cdr(c) : car(c);
        if (x == Nil || y == Nil || node_get_type(x) != inner || !split(x, v, e)) continue;
        if (node_get_type(y) != inner) continue;
        if (complements_pair(y, car(x) == e ? cdr(x) : car(x), e)) {
          out = {v, kind == OR ? e : ExprMgr_not(em, e)};
          return true;
        }
      }
    }
    // NOT((next(v) OR e) AND NOT(next(v) AND e))
    if (kind == NOT && car(c) != Nil && node_get_type(car(c)) == AND) {
      node_ptr a = car(car(c)), b = cdr(car(c));
      for (int side = 0; side < 2; ++side) {
        node_ptr o = side == 0 ? a : b;
        node_ptr n = side == 0 ? b : a;
        if (o == Nil || n == Nil || node_get_type(o) != OR || node_get_type(n) != NOT) continue;
        node_ptr g = car(n);
        if (g == Nil || node_get_type(g) != AND || !split(o, v, e)) continue;
        node_ptr v2 = Nil, e2 = Nil;
        // split must pick the same variable from both halves: with next(a) OR next(b) beside
        // next(b) AND next(a) it gives a and then b, and the conjunct is not recognised.
        if (split(g, v2, e2) && v2 == v && e2 == e) {
          out = {v, e};
          return true;
        }
      }
    }
    return false;
  }
};

} // namespace

// No transition conjunct is lost: it goes either into a record or into kept, and a record given up
// later hands its conjunct back to kept.
Smv2AigFunctions smv2aig_functional_assignments(TesselEnv_ptr env, SymbTable_ptr st, node_ptr init,
                                                node_ptr trans) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  Recogniser rec{env, st, em};
  auto state_var = [&](node_ptr v) {
    return SymbTable_is_symbol_state_var(st, v) && !SymbTable_is_symbol_frozen_var(st, v) &&
           !SymbTable_is_symbol_input_var(st, v);
  };

  // 1. Constant initial values.
  std::unordered_map<node_ptr, node_ptr> initial;
  for (node_ptr c : Node_conjuncts(init)) {
    const bool negated = node_get_type(c) == NOT;
    node_ptr v = negated ? car(c) : c;
    if (v == Nil || !is_var_leaf(node_get_type(v)) || !state_var(v)) continue;
    // emplace keeps the first literal of a variable. When v is followed by NOT v, the value is
    // TRUE and the rewritten init still holds NOT TRUE, so the contradiction survives.
    initial.emplace(v, negated ? ExprMgr_false(em) : ExprMgr_true(em));
  }

  // 2. Candidates among the transition conjuncts.
  struct Record {
    node_ptr var;
    node_ptr value;
    node_ptr conjunct;
    std::vector<node_ptr> deps;
  };
  std::vector<Record> records;
  std::unordered_map<node_ptr, size_t> record_of;
  std::vector<node_ptr> kept;
  for (node_ptr c : Node_conjuncts(trans)) {
    Candidate cand;
    std::vector<node_ptr> deps;
    // A latch needs a constant start, a second conjunct for the same variable has to remain a
    // constraint, and next(v) may not depend on itself, as in next(v) IFF NOT next(v).
    if (rec.match(c, cand) && initial.count(cand.var) != 0 && record_of.count(cand.var) == 0 &&
        smv2aig_collect_vars(st, cand.value, Smv2AigCollect::next_only, deps) &&
        std::find(deps.begin(), deps.end(), cand.var) == deps.end()) {
      record_of[cand.var] = records.size();
      records.push_back({cand.var, cand.value, c, deps});
    } else {
      kept.push_back(c);
    }
  }

  // 3. Dependency cycles among the records: while one is left, the record
  // on it with the smallest printed name is given up.
  std::vector<bool> alive(records.size(), true);
  // Each round searches afresh and drops one record, so the loop ends. For next(a) IFF next(b) and
  // next(b) IFF next(a), a is given up and b keeps its function of next(a); choosing by name makes
  // this independent of where the search entered the cycle.
  for (;;) {
    std::vector<int> colour(records.size(), 0); // 0 new, 1 on the path, 2 done
    std::vector<size_t> cycle;
    for (size_t root = 0; root < records.size() && cycle.empty(); ++root) {
      if (!alive[root] || colour[root] != 0) continue;
      std::vector<std::pair<size_t, size_t>> path{{root, 0}};
      colour[root] = 1;
      while (!path.empty() && cycle.empty()) {
        // r and k refer into path, so they must not be used after the emplace_back below, which
        // can move its elements.
        auto& [r, k] = path.back();
        if (k == records[r].deps.size()) {
          colour[r] = 2;
          path.pop_back();
          continue;
        }
        auto d = record_of.find(records[r].deps[k++]);
        // A dependency without a live record cannot close a cycle. record_of still maps variables
        // that were given up, hence the test of alive.
        if (d == record_of.end() || !alive[d->second]) continue;
        const size_t s = d->second;
        if (colour[s] == 1) {
          // The cycle is the tail of the path from s on: with path 0, 1, 2 and a dependency of 2
          // on 1 it is 1, 2, and record 0 is not a candidate for removal.
          auto from =
              std::find_if(path.begin(), path.end(), [&](const auto& p) { return p.first == s; });
          for (auto p = from; p != path.end(); ++p)
            cycle.push_back(p->first);
        } else if (colour[s] == 0) {
          colour[s] = 1;
          path.emplace_back(s, 0);
        }
      }
    }
    if (cycle.empty()) break;
    size_t chosen = cycle[0];
    std::string best = smv2aig_name(env, records[chosen].var);
    for (size_t r : cycle) {
      std::string name = smv2aig_name(env, records[r].var);
      if (name < best) {
        best = name;
        chosen = r;
      }
    }
    alive[chosen] = false;
    kept.push_back(records[chosen].conjunct);
  }

  // 4. The accepted records; the initial condition reads their values.
  Smv2AigFunctions out;
  std::unordered_map<node_ptr, node_ptr> values;
  for (size_t r = 0; r < records.size(); ++r) {
    if (!alive[r]) continue;
    // A value may still hold next() of another accepted variable; without cycles such references
    // can be resolved in some order.
    out.assignments[records[r].var] = {initial.at(records[r].var), records[r].value};
    values[records[r].var] = initial.at(records[r].var);
  }
  Smv2AigMemo memo;
  out.init = smv2aig_rewrite(
      nm, init,
      [&](node_ptr v, bool under_next) {
        // The values hold for the initial state, so an occurrence under next() is put back as
        // next(v).
        if (under_next) return NodeMgr_find_node(nm, NEXT, v, Nil);
        auto it = values.find(v);
        return it != values.end() ? it->second : v;
      },
      memo);
  node_ptr t = ExprMgr_true(em);
  for (node_ptr c : kept)
    t = ExprMgr_and(em, t, c);
  out.trans = t;
  return out;
}
