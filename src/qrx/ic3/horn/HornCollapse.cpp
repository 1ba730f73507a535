// Merging of clauses of equal shape (the presence and relation of the head
// and the relations of the body) into one clause whose constraint is the
// disjunction of theirs. The merged clause's variables are first mapped
// onto the receiving clause's: relation arguments by position, local
// variables by type; a surplus local variable keeps its name unless the
// receiving clause uses that name, and then becomes a fresh ".w{n}".
#include "qrx/ic3/horn/HornRewriter.h"

#include <map>

namespace qrx::ic3 {

// Clauses that differ only in their constraint are folded together: A and B => H with C and B => H
// says the same as (A or C) and B => H. collapse finds the clauses of equal shape and hands each
// later one to do_merge, which renames its variables through unify and joins the two constraints,
// using collect_conjuncts to factor out shared parts. The scratch sets and the stack are members
// reused between calls, and merge_counter_ carries the numbering of fresh names from one merge to
// the next.
void HornRewriter::collect_conjuncts(const Term_* t, TermSet& out) {
  out.clear();
  // scratch3_ holds the visited terms, so the caller may pass scratch1_ or scratch2_ as out, but
  // not this one.
  scratch3_.clear();
  stack_.clear();
  stack_.push_back(t);
  while (!stack_.empty()) {
    const Term_* u = stack_.back();
    stack_.pop_back();
    if (!scratch3_.insert(u).second) continue;
    const SymbolTag::tag tag = tm_->get_tag(u->get_symbol());
    if (tag == SymbolTag::AND) {
      for (std::uint64_t i = 0; i < u->get_arity(); ++i)
        stack_.push_back(u->get_child(i));
    } else if (tag == SymbolTag::NOT &&
               tm_->get_tag(u->get_child(0)->get_symbol()) == SymbolTag::OR) {
      // By De Morgan, a negated disjunction is a conjunction of negations: and(a, not(or(b, c)))
      // yields a, not b and not c. The new negations go back on the stack, as they may split
      // further.
      const Term_* d = u->get_child(0);
      for (std::uint64_t i = 0; i < d->get_arity(); ++i)
        stack_.push_back(tm_->make_not(d->get_child(i)));
    } else {
      out.insert(u);
    }
  }
}

void HornRewriter::unify(const HornClause& dst, const HornClause& src, TermSet& locals,
                         TermMap& map) {
  TermSet v;
  // Starts with the variables of src; match removes those used as relation arguments, which leaves
  // the locals.
  collect_clause_vars(tm_, src, v, false);
  map.clear();
  TermSet dst_args;
  const auto match = [&](const Term_* s, const Term_* d) {
    for (std::uint64_t j = 0; j < s->get_arity(); ++j) {
      map[s->get_child(j)] = d->get_child(j);
      v.erase(s->get_child(j));
      dst_args.insert(d->get_child(j));
    }
  };
  // Both clauses must have the same shape: the body of dst is indexed by positions of src, and the
  // heads are either both present or both null.
  for (std::size_t p = 0; p < src.body.size(); ++p)
    match(src.body[p], dst.body[p]);
  if (src.head != nullptr) match(src.head, dst.head);

  std::vector<const Type*> noted;
  std::map<const Type*, std::pair<std::vector<const Term_*>, std::vector<const Term_*>>> lists;
  const auto note = [&](const Term_* x, bool of_dst) {
    const Type* t = TermManager::type_of(x);
    auto [it, fresh] = lists.try_emplace(t);
    if (fresh) noted.push_back(t);
    (of_dst ? it->second.first : it->second.second).push_back(x);
  };
  // A local name found in both clauses maps to itself and leaves v, so it cannot also be paired
  // with another variable.
  for (const Term_* x : locals) {
    if (v.count(x)) {
      v.erase(x);
      map[x] = x;
    } else {
      note(x, true);
    }
  }
  for (const Term_* u : v)
    note(u, false);
  std::vector<const Term_*> added;
  // Only the arguments of dst need testing for a clash, since a name shared with its locals was
  // already settled above.
  const auto keep = [&](const Term_* u) {
    const Term_* w = u;
    if (dst_args.count(u)) {
      FreshVarFactory fresh(tm_, "w");
      fresh.counter = merge_counter_;
      w = fresh.make_var(TermManager::type_of(u));
      merge_counter_ = fresh.counter;
    }
    map[u] = w;
    added.push_back(w);
  };
  // Goes through the types in the order first noted, because the map is sorted by pointer and its
  // order could change between runs. With receiving locals a, b and incoming c, d, e of one type,
  // c maps to a, d to b, and e is kept.
  for (const Type* t : noted) {
    const auto& [r, q] = lists[t];
    for (std::size_t i = 0; i < q.size(); ++i) {
      if (i < r.size())
        map[q[i]] = r[i];
      else
        keep(q[i]);
    }
  }
  // The surplus variables now belong to the merged clause, so a later merge can map onto them.
  for (const Term_* w : added)
    locals.insert(w);
}

void HornRewriter::do_merge(const HornClause& src, HornClause& dst, TermSet& locals) {
  TermMap map;
  unify(dst, src, locals, map);
  std::vector<const Term_*> from, to;
  for (const auto& [k, x] : map) {
    from.push_back(k);
    to.push_back(x);
  }
  // Only the constraint needs renaming: head and body of dst stay and stand for those of src as
  // well.
  const Term_* s = tm_->substitute(src.constraint, from, to);
  if (opts_.optimization_level >= 1) {
    collect_conjuncts(dst.constraint, scratch1_);
    collect_conjuncts(s, scratch2_);
    const Term_* common = tm_->get_true_term();
    const Term_* rest_d = tm_->get_true_term();
    const Term_* rest_s = tm_->get_true_term();
    for (const Term_* c : scratch1_) {
      // erase both tests for a shared conjunct and removes it, so scratch2_ ends up with what only
      // src has. From p and q against p and r comes p and (q or r).
      if (scratch2_.erase(c) > 0)
        common = tm_->make_and(common, c);
      else
        rest_d = tm_->make_and(rest_d, c);
    }
    for (const Term_* c : scratch2_)
      rest_s = tm_->make_and(rest_s, c);
    dst.constraint = tm_->make_and(common, tm_->make_or(rest_d, rest_s));
  } else {
    dst.constraint = tm_->make_and(tm_->get_true_term(), tm_->make_or(dst.constraint, s));
  }
}

bool HornRewriter::collapse(const Clauses& in, Clauses& out) {
  // Cleared before in is read, so the two must be different lists.
  out.clear();
  std::map<std::vector<std::uint64_t>, std::size_t> shapes;
  std::vector<TermSet> locals;
  bool merged = false;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const HornClause& c = in[i];
    // The key is 0 for a query and 1 + id otherwise, so a head relation with id 0 stays distinct.
    // Head id 7 with body ids 3, 5 gives {8, 3, 5}; the body order counts, so {8, 5, 3} is another
    // shape.
    std::vector<std::uint64_t> shape{c.head != nullptr ? 1 + c.head->get_symbol()->get_id() : 0};
    for (const Term_* b : c.body)
      shape.push_back(b->get_symbol()->get_id());
    auto it = shapes.find(shape);
    if (it != shapes.end()) {
      const std::size_t d = it->second;
      QRX_LOG(*logger_, "IC3", 5) << "[collapse:" << __LINE__ << "] merging from src " << i
                                  << " to dst " << d << endlog;
      do_merge(c, out[d], locals[d]);
      merged = true;
      continue;
    }
    // out.size() is the index the clause gets when pushed below; locals grows in step, so one
    // index serves both.
    shapes.emplace(std::move(shape), out.size());
    locals.emplace_back();
    collect_clause_vars(tm_, c, locals.back(), true);
    out.push_back(c);
  }
  if (merged)
    QRX_LOG(*logger_, "IC3", 3) << "collapsed " << in.size() << " to " << out.size() << " clauses"
                                << endlog;
  // When false, out is a plain copy of in.
  return merged;
}

} // namespace qrx::ic3
