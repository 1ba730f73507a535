// Cubes of theory literals: a conjunction read into a cube (optionally over
// current-state variables), literals as terms, and the bounds of a cube that
// a tighter bound on the same term implies.
#include "qrx/ic3/smt/SmtCube.h"

#include "qrx/ic3/prover/Prover.h"

namespace qrx::ic3 {

const Term_* literal_term(TermManager& tm, TheoryLit l) {
  return l.negated() ? tm.make_not(l.atom()) : l.atom();
}

namespace {

bool is_atom(const TermManager& tm, const Term_* a) {
  return TermManager::type_of(a) == tm.get_bool_type() && !tm.is_bool_connective(a->get_symbol());
}

} // namespace

bool conj_to_cube(ModelManager& model, const Term_* t, bool to_current,
                  std::vector<TheoryLit>& out) {
  TermManager& tm = *model.get_term_manager();
  std::vector<const Term_*> stack{t};
  hsh::HashSet<const Term_*> seen;
  while (!stack.empty()) {
    const Term_* cur = stack.back();
    stack.pop_back();
    if (!seen.insert(cur).second) continue;
    if (tm.get_tag(cur->get_symbol()) == SymbolTag::AND) {
      for (std::uint64_t i = cur->get_arity(); i-- > 0;)
        stack.push_back(cur->get_child(i));
      continue;
    }
    TheoryLit l = literal_of(tm, cur);
    if (!is_atom(tm, l.atom())) return false;
    if (to_current) {
      // The atom over state variables may simplify to a constant or a
      // connective: a true conjunct drops out, anything else is no literal.
      const Term_* a = model.cur(l.atom());
      l = literal_of(tm, l.negated() ? tm.make_not(a) : a);
      if (l.atom() == (l.negated() ? tm.get_false_term() : tm.get_true_term())) continue;
      if (!is_atom(tm, l.atom())) return false;
    }
    out.push_back(l);
  }
  return true;
}

void BoundAtoms::follow(const TermManager& tm) {
  const std::uint64_t n = tm.get_maker_state().collections;
  if (tm_ == &tm && collections_ == n) return;
  tm_ = &tm;
  collections_ = n;
  index_.clear();
  bounds_.clear();
}

const BoundAtoms::Bound* BoundAtoms::get(const TermManager& tm, const Term_* a) {
  if (const auto it = index_.find(a); it != index_.end())
    return it->second < 0 ? nullptr : &bounds_[static_cast<std::size_t>(it->second)];
  int at = -1;
  QNumber c;
  if (tm.get_tag(a->get_symbol()) == SymbolTag::LEQ && a->get_arity() == 2) {
    const bool number_left = tm.is_number(a->get_child(0)->get_symbol(), &c);
    const Term_* t = a->get_child(number_left ? 1 : 0);
    if ((number_left || tm.is_number(a->get_child(1)->get_symbol(), &c)) &&
        !(number_left && tm.is_number(t->get_symbol()))) {
      at = static_cast<int>(bounds_.size());
      bounds_.push_back(Bound{t, c, number_left});
    }
  }
  index_.insert(std::make_pair(a, at));
  return at < 0 ? nullptr : &bounds_[static_cast<std::size_t>(at)];
}

std::vector<bool> implied_bounds(const TermManager& tm, const std::vector<TheoryLit>& cube,
                                 BoundAtoms* atoms) {
  BoundAtoms own;
  if (atoms == nullptr) atoms = &own;
  atoms->follow(tm);
  BoundScan scan;
  for (TheoryLit l : cube)
    scan.add(tm, l, *atoms);
  return std::move(scan.implied);
}

bool BoundScan::add(const TermManager& tm, TheoryLit l, BoundAtoms& atoms) {
  const std::size_t i = implied.size();
  implied.push_back(false);
  const BoundAtoms::Bound* a = atoms.get(tm, l.atom());
  if (a == nullptr) return true;
  // t <= c is an upper bound, not (t <= c) the strict lower bound c < t;
  // c <= t and its negation the other way round.
  const bool is_upper = a->number_left == l.negated();
  const Best b{i, &a->value, l.negated()};
  auto& side = is_upper ? upper_ : lower_;
  auto it = side.find(a->term);
  if (it == side.end()) {
    side.insert(std::make_pair(a->term, b));
    return true;
  }
  Best& best = it->second;
  const bool tighter = *b.value == *best.value ? b.strict && !best.strict
                       : is_upper              ? *b.value < *best.value
                                               : *best.value < *b.value;
  if (!tighter) {
    implied[i] = true;
    return false;
  }
  implied[best.index] = true;
  best = b;
  return true;
}

} // namespace qrx::ic3
