// Substitution, the term manager's one rewriting primitive: simultaneous
// replacement of subterms by a map, rebuilding everything above them through
// the virtual make_term (so results are hash-consed, checked and simplified
// as if made directly); and existential quantification over constants,
// built on it.
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermWalk.h"

namespace qrx {

namespace {
// Sets a switch for a scope and puts the previous value back on every exit.
class SwitchScope {
public:
  // saved_ is read in the initializer list, before the body assigns target, so it holds the value
  // from before the scope.
  SwitchScope(bool& target, bool value) : target_(target), saved_(target) { target_ = value; }
  ~SwitchScope() { target_ = saved_; }
  SwitchScope(const SwitchScope&) = delete;
  SwitchScope& operator=(const SwitchScope&) = delete;

private:
  bool& target_;
  bool saved_;
};

[[noreturn]] void incompatible_types() {
  throw TermManager::error("substitution between terms of incompatible types");
}
} // namespace

const Term_* TermManager::substitute(const Term_* t, const std::vector<const Term_*>& from,
                                     const std::vector<const Term_*>& to) {
  TermMap map;
  return substitute(t, from, to, map, marks_);
}

const Term_* TermManager::substitute(const Term_* t, TermIter from_begin, TermIter from_end,
                                     TermIter to_begin, TermIter to_end) {
  TermMap map;
  return substitute(t, from_begin, from_end, to_begin, to_end, map, marks_);
}

const Term_* TermManager::substitute(const Term_* t, const std::vector<const Term_*>& from,
                                     const std::vector<const Term_*>& to, TermMap& map,
                                     std::vector<bool>& marks) {
  // The iterator form stops at the end of the shorter range, so without this test a length
  // mismatch would silently drop the surplus terms.
  if (from.size() != to.size()) throw error("Incompatible arguments to substitute");
  return substitute(t, from.begin(), from.end(), to.begin(), to.end(), map, marks);
}

const Term_* TermManager::substitute(const Term_* t, TermIter from_begin, TermIter from_end,
                                     TermIter to_begin, TermIter to_end, TermMap& map,
                                     std::vector<bool>& marks) {
  for (; from_begin != from_end && to_begin != to_end; ++from_begin, ++to_begin) {
    if (typecheck_ && !is_subtype(type_of(*to_begin), type_of(*from_begin))) incompatible_types();
    // Assignment overwrites: for a term listed twice the last pair wins, and a pair replaces an
    // entry the caller's map already had.
    map[*from_begin] = *to_begin;
  }
  return substitute(t, map, marks, false);
}

// The map is input and memo at once: it arrives with the replacements and leaves with a result for
// each term the walk handled, so it can be reused only for the same substitution. The marks must
// arrive clear: a stale done bit would skip a child that has no entry in the map.
const Term_* TermManager::substitute(const Term_* t, TermMap& map, std::vector<bool>& marks,
                                     bool check_types) {
  if (check_types)
    for (const auto& [from, to] : map)
      if (!is_subtype(type_of(to), type_of(from))) incompatible_types();
  SwitchScope checking(typecheck_, check_types);
  std::vector<const Term_*> args;
  TermWalk walk(marks);
  walk.run(
      t, [&map](const Term_* s) { return map.find(s) == map.end(); },
      [&](const Term_* s) {
        // Mapped terms are not descended into and their replacements are not walked, which makes
        // the replacement simultaneous: with x to y and y to x, f(x, y) becomes f(y, x).
        if (map.find(s) != map.end()) return;
        args.clear();
        // The walk finishes arguments before their parent, so each child already has an entry and
        // the lookup can be dereferenced untested.
        for (std::uint64_t i = 0; i < s->get_arity(); ++i)
          args.push_back(map.find(s->get_child(i))->second);
        const Term_* rebuilt = make_term(s->get_symbol(), args);
        map.insert({s, rebuilt});
      });
  return map.find(t)->second;
}

const Term_* TermManager::existentially_quantify(const Term_* f,
                                                 const std::vector<const Term_*>& vars) {
  if (vars.empty()) return f;
  std::vector<const Term_*> bound;
  for (const Term_* x : vars)
    bound.push_back(make_named_variable(x->get_symbol()->get_name(), type_of(x)));
  const Term_* g = substitute(f, vars, bound);
  // Wrapping from the last variable to the first leaves the first outermost: for {x, y}, i is 1
  // and then 0, giving exists x over exists y over the body.
  for (std::size_t i = bound.size(); i-- > 0;) {
    context_ = "make_exists";
    g = make_quantifier(SymbolTag::EXISTS, bound[i], g);
  }
  return g;
}

} // namespace qrx
