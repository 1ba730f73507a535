/*
 * Rewrites formulas with term if-then-else before encoding and gives each remaining application
 * its two defining constraints. Simplification runs in two stages: a recursive minimization that
 * carries the conditions assumed on the current path, then a bottom-up pass that folds nested
 * if-then-else and hands two-argument atoms to a case-splitting conversion. The second stage keeps
 * its images in memos that outlive a call and are emptied when the makers' state changes. The
 * minimization's own sets last for one formula only.
 */
#include "qrx/encoders/TermIteEncoder.h"

#include "qrx/terms/TermWalk.h"

namespace qrx {

std::uint64_t TermIteEncoder::PredicateKeyHash::operator()(const PredicateKey& k) const {
  return reinterpret_cast<std::uintptr_t>(k.p) * 31 + k.x->get_id() * 7 + k.y->get_id();
}

TermIteEncoder::TermIteEncoder(TermManager& mgr, bool ite_minimization,
                               std::int32_t ite_minimization_call_limit, bool ite_simplification)
    : mgr_(mgr), ite_minimization_(ite_minimization),
      ite_minimization_call_limit_(ite_minimization_call_limit),
      ite_simplification_(ite_simplification) {}

// Both constraints name t itself and no replacement is given, so the application stays in the
// formula and the answer is true. For ite(c, 1, 2) with c false, the first constraint holds at
// once and the second leaves t = 2.
bool TermIteEncoder::operator()(TermManager& mgr, const Term_* t, const Term_*&,
                                std::vector<const Term_*>& side, ConstraintEncoder::TermSet&) {
  const Term_* c = t->get_child(0);
  side.push_back(mgr.make_or(mgr.make_not(c), mgr.make_equal(t, t->get_child(1))));
  side.push_back(mgr.make_or(c, mgr.make_equal(t, t->get_child(2))));
  return true;
}

bool TermIteEncoder::is_bool_atom(const Term_* t) const {
  return TermManager::type_of(t) == mgr_.get_bool_type() &&
         !mgr_.is_bool_connective(t->get_symbol());
}

// The test is syntactic and one-way: it sees n = not t, but not t = not n. A caller that needs
// both directions asks twice with the arguments swapped, as make_bool_ite does.
bool TermIteEncoder::is_negation_of(const Term_* n, const Term_* t) const {
  return mgr_.get_tag(n->get_symbol()) == SymbolTag::NOT && n->get_child(0) == t;
}

const Term_* TermIteEncoder::simplify(const Term_* f) {
  if (ite_minimization_) {
    // These belong to one formula and refresh_memos does not touch them, so they are emptied here
    // before the recursion starts.
    assumed_conditions_.clear();
    minimal_terms_.clear();
    call_count_ = 0;
    int counter = 0;
    bool changed = false;
    f = aggressively_simplify(f, counter, changed);
  }
  // The passes rebuild terms through the simplifying makers: with the
  // makers' simplification off (debug.term_simplifications=false) they are
  // left out, as that option asks.
  if (!ite_simplification_ || !mgr_.get_simplification()) return f;
  return do_basic_simplifications(f);
}

const Term_* TermIteEncoder::aggressively_simplify(const Term_* t, int& counter, bool& changed) {
  // Recursive calls count too. With a limit of 2 the third call hands its term back as it is, and
  // changed keeps the false its caller set. A limit of 0 skips the counting.
  if (ite_minimization_call_limit_ != 0 &&
      call_count_++ >= static_cast<std::uint64_t>(ite_minimization_call_limit_))
    return t;
  if (minimal_terms_.count(t) != 0) {
    changed = false;
    return t;
  }
  if (is_ite(t)) {
    const Term_* c = t->get_child(0);
    if (assumed_conditions_.count(c) == 0) {
      bool c_changed = false;
      c = aggressively_simplify(c, counter, c_changed);
    }
    // The test is repeated because simplifying c may have turned it into a condition already
    // assumed. Under an assumed c only the then-branch can matter: ite(c, ite(c, p, q) + 1, r)
    // becomes ite(c, p + 1, r), and counter grows by one.
    if (assumed_conditions_.count(c) != 0) {
      ++counter;
      bool inner = false;
      const Term_* r = aggressively_simplify(t->get_child(1), counter, inner);
      changed = inner;
      if (!inner) minimal_terms_.insert(r);
      return r;
    }
    // The assumption holds for the then-branch alone, so it is withdrawn before the term is
    // rebuilt, and the else-branch is passed on unvisited. Since c was not in the set before, the
    // erase cannot remove an outer assumption.
    assumed_conditions_.insert(c);
    bool inner = false;
    const Term_* a = aggressively_simplify(t->get_child(1), counter, inner);
    assumed_conditions_.erase(c);
    // Set even if nothing was cut, which keeps this term and the parents rebuilt over it out of
    // minimal_terms_: under another assumed condition they could still shrink.
    changed = true;
    return mgr_.do_make_term(t->get_symbol(), {c, a, t->get_child(2)});
  }
  std::vector<const Term_*> args;
  bool any = false;
  for (std::uint64_t k = 0; k < t->get_arity(); ++k) {
    bool inner = false;
    args.push_back(aggressively_simplify(t->get_child(k), counter, inner));
    any = any || inner;
  }
  const Term_* r = t->get_arity() == 0 ? t : mgr_.do_make_term(t->get_symbol(), args);
  changed = any;
  if (!any) minimal_terms_.insert(r);
  return r;
}

// Every argument must already have an entry in images, since the lookup result is used unchecked;
// callers therefore rebuild only when leaving a term in a walk.
const Term_* TermIteEncoder::rebuild(const Term_* t, const TermManager::TermMap& images) {
  if (t->get_arity() == 0) return t;
  std::vector<const Term_*> args;
  for (std::uint64_t k = 0; k < t->get_arity(); ++k)
    args.push_back(images.find(t->get_child(k))->second);
  return mgr_.make_term(t->get_symbol(), args);
}

void TermIteEncoder::basic_leave(const Term_* t) {
  if (simplified_.count(t) != 0) return;
  poll();
  // Different terms can become equal once their arguments are replaced, so the rebuilt term is
  // looked up too and an image found for it is reused.
  const Term_* u = rebuild(t, simplified_);
  auto known = simplified_.find(u);
  if (known != simplified_.end()) {
    const Term_* image = known->second;
    simplified_[t] = image;
    return;
  }
  const Term_* v = u;
  if (is_ite(u)) {
    v = do_trivial_ite_simplifications(u);
    simplified_[u] = v;
  } else if (is_bool_atom(u)) {
    v = do_simplify_special_case(u);
  }
  simplified_[t] = v;
}

// An image made under another maker state may be out of date or, after a collection, point to a
// freed term. The three memos are emptied together because they feed one another.
void TermIteEncoder::refresh_memos() {
  if (!mgr_.maker_state_changed(&memo_state_)) return;
  simplified_.clear();
  converted_.clear();
  predicate_cache_.clear();
}

const Term_* TermIteEncoder::do_basic_simplifications(const Term_* t) {
  // This must precede the walk: basic_leave and do_simplify_special_case use the memos without
  // refreshing them.
  refresh_memos();
  TermWalk walk(marks_);
  walk.run(
      t, [&](const Term_* s) { return simplified_.count(s) == 0; },
      [&](const Term_* s) { basic_leave(s); });
  return simplified_.find(t)->second;
}

const Term_* TermIteEncoder::do_trivial_ite_simplifications(const Term_* t) {
  const Term_* c = t->get_child(0);
  const Term_* a = t->get_child(1);
  const Term_* b = t->get_child(2);
  if (is_ite(a) && a->get_child(0) == c) {
    t = mgr_.make_term_ite(c, a->get_child(1), b);
  } else if (is_ite(a) && is_negation_of(a->get_child(0), c)) {
    t = mgr_.make_term_ite(c, a->get_child(2), b);
  }
  // The maker may have simplified the new term into something else, so its shape is checked again
  // before the else-branch is folded. There c is false: ite(c, a, ite(c, p, q)) becomes ite(c, a,
  // q), and with the inner condition not c it becomes ite(c, a, p).
  if (!is_ite(t) || t->get_child(0) != c) return t;
  const Term_* then_branch = t->get_child(1);
  if (is_ite(b) && is_negation_of(b->get_child(0), c))
    return mgr_.make_term_ite(c, then_branch, b->get_child(1));
  if (is_ite(b) && b->get_child(0) == c) return mgr_.make_term_ite(c, then_branch, b->get_child(2));
  return t;
}

const Term_* TermIteEncoder::do_simplify_special_case(const Term_* t) {
  if (t->get_arity() != 2) return t;
  std::vector<const Term_*> work = {t->get_child(0), t->get_child(1)};
  ConstraintEncoder::TermSet seen;
  // Converts only if each leaf of both if-then-else trees is a numeral, true or false; any other
  // leaf returns t unchanged. Conditions are not inspected, and seen visits a shared branch once.
  while (!work.empty()) {
    const Term_* s = work.back();
    work.pop_back();
    if (!seen.insert(s).second) continue;
    if (is_ite(s)) {
      work.push_back(s->get_child(1));
      work.push_back(s->get_child(2));
    } else if (s->get_arity() != 0 || !(s == mgr_.get_true_term() || s == mgr_.get_false_term() ||
                                        mgr_.is_number(s->get_symbol()))) {
      return t;
    }
  }
  // The marks are local because marks_ is in use by the outer walk that leads here.
  std::vector<bool> marks;
  TermWalk walk(marks);
  walk.run(
      t,
      [&](const Term_* s) {
        if (converted_.count(s) != 0) return false;
        if (can_use_simple_conversion(s)) {
          const Term_* image = do_simple_conversion(s, s->get_child(0), s->get_child(1));
          converted_[s] = image;
          return false;
        }
        return true;
      },
      [&](const Term_* s) {
        if (converted_.count(s) != 0) return;
        poll();
        const Term_* image = rebuild(s, converted_);
        converted_[s] = image;
      });
  return converted_.find(t)->second;
}

bool TermIteEncoder::can_use_simple_conversion(const Term_* t) const {
  return is_bool_atom(t) && t->get_arity() == 2 && mgr_.is_interpreted(t->get_symbol());
}

const Term_* TermIteEncoder::do_simple_conversion(const Term_* t) {
  if (t->get_arity() != 2) return t;
  refresh_memos();
  auto it = converted_.find(t);
  if (it != converted_.end()) return it->second;
  return do_simple_conversion(t, t->get_child(0), t->get_child(1));
}

// Splits x completely before y, so trees with m and n leaves can give m * n leaf atoms; the cache
// shares repeated pairs. For ite(c, 1, 2) <= ite(d, 0, 3), both 1 and 2 against the right side
// give not d once the numerals fold, so the whole becomes not d.
const Term_* TermIteEncoder::do_simple_conversion(const Term_* p, const Term_* x, const Term_* y) {
  const PredicateKey key{p->get_symbol(), x, y};
  auto it = predicate_cache_.find(key);
  if (it != predicate_cache_.end()) return it->second;
  poll();
  const Term_* r;
  if (is_ite(x)) {
    const Term_* first = do_simple_conversion(p, x->get_child(1), y);
    const Term_* second = do_simple_conversion(p, x->get_child(2), y);
    r = make_bool_ite(x->get_child(0), first, second);
  } else if (is_ite(y)) {
    const Term_* first = do_simple_conversion(p, x, y->get_child(1));
    const Term_* second = do_simple_conversion(p, x, y->get_child(2));
    r = make_bool_ite(y->get_child(0), first, second);
  } else {
    r = mgr_.make_term(p->get_symbol(), {x, y});
  }
  predicate_cache_.insert({key, r});
  return r;
}

const Term_* TermIteEncoder::make_bool_ite(const Term_* c, const Term_* x, const Term_* y) {
  const Term_* tt = mgr_.get_true_term();
  const Term_* ff = mgr_.get_false_term();
  if (x == y) return x;
  if (x == tt && y == ff) return c;
  if (x == ff && y == tt) return mgr_.make_not(c);
  // With y = not x the value is x under c and not x otherwise, which is c iff x. The next case
  // mirrors it with the roles of x and y exchanged.
  if (is_negation_of(y, x)) return mgr_.make_iff(c, x);
  if (is_negation_of(x, y)) return mgr_.make_not(mgr_.make_iff(c, y));
  return mgr_.make_or(mgr_.make_and(c, x), mgr_.make_and(mgr_.make_not(c), y));
}

} // namespace qrx
