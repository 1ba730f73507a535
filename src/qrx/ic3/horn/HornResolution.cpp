// Elimination of non-recursive relations: the relations in dependency
// order (an iterative depth-first walk that also finds a relation of each
// cycle), and the resolution of the one clause that defines a relation
// into every clause that uses it. The head arguments of a definition take
// the arguments of the application it replaces; every other variable of
// the definition that the receiving clause also uses is renamed fresh
// (".z{n}", numbered over the whole rewriter so that no name returns).
#include "qrx/ic3/horn/HornRewriter.h"

namespace qrx::ic3 {

// Walks from heads to the relations in their bodies and appends a relation once those are done.
// Example: for the clauses P(x) without body and Q(x) from P(x), Q(x), the walk opens Q, pushes P,
// notes Q as recursive because it meets itself while open, and yields the order P, Q. Relations
// that occur only in queries do not appear in the order.
void HornRewriter::get_topo_order(const Clauses& clauses, std::vector<const Symbol*>& order,
                                  SymbolSet* recursive) {
  hsh::HashMap<const Symbol*, SymbolSet> succ;
  hsh::HashMap<const Symbol*, int> state;
  std::vector<const Symbol*> stack;
  for (const HornClause& c : clauses) {
    if (c.head == nullptr) continue;
    const Symbol* h = c.head->get_symbol();
    SymbolSet& s = succ[h];
    // A head already seen in an earlier body is not pushed here; the walk reaches it through the
    // clause that uses it.
    if (state.insert({h, 0}).second) stack.push_back(h);
    for (const Term_* b : c.body) {
      s.insert(b->get_symbol());
      state.insert({b->get_symbol(), 0});
    }
  }
  const auto finish = [&](const Symbol* t) {
    stack.pop_back();
    state[t] = 2;
    order.push_back(t);
  };
  while (!stack.empty()) {
    const Symbol* t = stack.back();
    int& st = state[t];
    // A relation can be pushed by several users before it is opened, so leftover entries of
    // finished relations are dropped here and the order holds no duplicates.
    if (st == 2) {
      stack.pop_back();
    } else if (st == 1) {
      finish(t);
    } else {
      // Marked open (1) before its successors are looked at, so that a relation that uses itself
      // directly is also found to be recursive.
      st = 1;
      bool pushed = false;
      auto it = succ.find(t);
      if (it != succ.end()) {
        for (const Symbol* u : it->second) {
          const int su = state[u];
          if (su == 0) {
            stack.push_back(u);
            pushed = true;
          } else if (su == 1 && recursive != nullptr) {
            recursive->insert(u);
          }
        }
      }
      if (!pushed) finish(t);
    }
  }
}

// Replaces applications of def's relation until none is left in out. def must not apply that
// relation in its own body, since each step would bring it back and the loop would not end.
// Example: with def P(x) from Q(x, y), y > x and c being R(y) from P(y), x becomes y and the y of
// def becomes .z{0}, giving R(y) from Q(y, .z{0}), .z{0} > y.
bool HornRewriter::do_resolve(const HornClause& c, const HornClause& def, HornClause& out,
                              int& counter) {
  const Symbol* r = def.head->get_symbol();
  out = c;
  bool any = false;
  std::vector<const Term_*> from, to;
  for (;;) {
    std::size_t pos = 0;
    while (pos < out.body.size() && out.body[pos]->get_symbol() != r)
      ++pos;
    if (pos == out.body.size()) break;
    const Term_* app = out.body[pos];
    // Each step substitutes afresh: the head arguments take this
    // application's arguments and are never renamed.
    from.clear();
    to.clear();
    scratch3_.clear();
    for (std::uint64_t j = 0; j < app->get_arity(); ++j) {
      const Term_* h = def.head->get_child(j);
      scratch3_.insert(h);
      if (h != app->get_child(j)) {
        from.push_back(h);
        to.push_back(app->get_child(j));
      }
    }
    FreshVarFactory fresh(tm_, "z");
    fresh.counter = counter;
    // Collected anew in each step, because the previous step added variables of def to out and a
    // second copy of def must not share its locals with the first.
    TermSet def_vars, out_vars;
    collect_clause_vars(tm_, def, def_vars, false);
    collect_clause_vars(tm_, out, out_vars, false);
    for (const Term_* v : def_vars) {
      if (scratch3_.count(v) || !out_vars.count(v)) continue;
      from.push_back(v);
      to.push_back(fresh.make_var(TermManager::type_of(v)));
    }
    out.constraint = tm_->make_and(out.constraint, tm_->substitute(def.constraint, from, to));
    out.body.erase(out.body.begin() + static_cast<std::ptrdiff_t>(pos));
    for (const Term_* b : def.body)
      out.body.push_back(tm_->substitute(b, from, to));
    // Handed back so that the next step, and the next call with the same counter, go on numbering
    // where this one stopped.
    counter = fresh.counter;
    any = true;
  }
  return any;
}

// One pass over defs is enough only if a definition's body uses no relation defined earlier in the
// list; elim_nonrec ensures this by resolving each definition against the earlier ones before
// adding it.
bool HornRewriter::do_resolve(const HornClause& c, const Clauses& defs, HornClause& out,
                              int& counter) {
  out = c;
  if (defs.empty()) return false;
  bool resolved = false;
  for (const HornClause& d : defs) {
    HornClause step;
    if (do_resolve(out, d, step, counter)) {
      out = std::move(step);
      resolved = true;
    }
  }
  if (!resolved) return false;
  // do_inline_locals compares its output with its input, so the two must be different objects. Its
  // result is returned, so false can also follow a successful resolution; out is complete in
  // either case.
  const HornClause copy = out;
  return do_inline_locals(copy, out);
}

bool HornRewriter::elim_nonrec(const Clauses& in, Clauses& out) {
  out.clear();
  std::vector<const Symbol*> order;
  SymbolSet keep;
  get_topo_order(in, order, &keep);
  // Besides the relations found on cycles, those with a fact and those applied in a query are
  // kept. Example: with the fact F, A from F, B from A and a query on B, only A can go, which
  // leaves F, B from F and the query.
  for (const HornClause& c : in) {
    if (c.head != nullptr && c.body.empty()) keep.insert(c.head->get_symbol());
    if (c.head == nullptr)
      for (const Term_* b : c.body)
        keep.insert(b->get_symbol());
  }
  Clauses defs;
  std::vector<bool> eliminated(in.size(), false);
  std::size_t simplified = 0, removed = 0;
  for (const Symbol* m : order) {
    if (keep.count(m)) continue;
    std::size_t found = 0, e = 0;
    for (std::size_t i = 0; i < in.size(); ++i)
      if (in[i].head != nullptr && in[i].head->get_symbol() == m) {
        ++found;
        e = i;
      }
    // With several defining clauses, one use would have to be split into several clauses, so such
    // a relation stays; one without any definition stays too.
    if (found != 1) continue;
    HornClause d;
    if (do_resolve(in[e], defs, d, resolve_counter_)) ++simplified;
    defs.push_back(std::move(d));
    eliminated[e] = true;
    ++removed;
  }
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (eliminated[i]) continue;
    out.emplace_back();
    if (do_resolve(in[i], defs, out.back(), resolve_counter_)) ++simplified;
  }
  if (simplified > 0)
    QRX_LOG(*logger_, "IC3", 3) << "simplified " << simplified << " / " << in.size()
                                << " clauses via inlining" << endlog;
  if (removed > 0)
    QRX_LOG(*logger_, "IC3", 3) << "removed " << removed << " / " << in.size()
                                << " clauses via resolution" << endlog;
  return removed > 0;
}

} // namespace qrx::ic3
