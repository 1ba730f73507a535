// The two expansion passes (full, and partial keeping top-level
// definitions) and the negation-pushing pass, each a post-order walk over an
// explicit stack with a cache of results.
#include "qrx/simplification/NNFGenerator.h"

namespace qrx {

bool NNFGenerator::is_connective(const TermManager& mgr, const Term_* t) {
  if (t->get_arity() == 0) return false;
  switch (mgr.get_tag(t->get_symbol())) {
  case SymbolTag::AND:
  case SymbolTag::OR:
  case SymbolTag::NOT:
  case SymbolTag::IFF:
    return true;
  default:
    return false;
  }
}

// partial_ is left out here because expand empties it before each partial walk.
void NNFGenerator::refresh() {
  if (!mgr_.maker_state_changed(&state_)) return;
  polarity_.clear();
  expansion_.clear();
}

// Expansion comes first because it creates new negations above the sides of an equivalence, which
// push_not then has to move down.
const Term_* NNFGenerator::operator()(const Term_* f) {
  return push_not(expand(f, false));
}

const Term_* NNFGenerator::apply_partial(const Term_* f) {
  return push_not(expand(f, true));
}

// A term stays on the stack until all its argument entries have results: the first visit pushes
// the missing ones, a later visit finds them cached and builds. stack_, flags_, children_ and
// scratch_ are shared by all walks, so children and build must not start another walk.
template <class Children, class Build>
const Term_* NNFGenerator::walk(Cache& cache, const Term_* f, bool start, bool keyed_by_flag,
                                Children children, Build build) {
  stack_.clear();
  flags_.clear();
  scratch_.clear();
  stack_.push_back(f);
  flags_.push_back(start);
  while (!stack_.empty()) {
    const Term_* t = stack_.back();
    const bool flag = flags_.back();
    const std::uint64_t k = key(t, keyed_by_flag && flag);
    // A term can be on the stack more than once, as when both arguments are the same term. The
    // later copies are dropped here.
    if (cache.find(k) != cache.end()) {
      stack_.pop_back();
      flags_.pop_back();
      continue;
    }
    bool pushed = false;
    // An earlier visit that still had to push arguments may have left a partial list, so the
    // results are collected afresh, in the order of children_, which build relies on.
    scratch_.clear();
    if (is_connective(t)) {
      children_.clear();
      children(t, flag);
      for (const auto& [a, a_flag] : children_) {
        auto it = cache.find(key(a, keyed_by_flag && a_flag));
        if (it != cache.end()) {
          scratch_.push_back(it->second);
        } else {
          stack_.push_back(a);
          flags_.push_back(a_flag);
          pushed = true;
        }
      }
    }
    if (pushed) continue;
    stack_.pop_back();
    flags_.pop_back();
    cache.insert({k, build(t, flag)});
  }
  return cache.find(key(f, keyed_by_flag && start))->second;
}

const Term_* NNFGenerator::expand(const Term_* f, bool partial) {
  auto children = [this](const Term_* t, bool top) {
    // The flag survives only through conjunctions. In (v <=> p) and ((v <=> q) or r), the first
    // equivalence is met with top set, the second without it, because the disjunction passes on
    // false.
    const bool child_top = top && mgr_.get_tag(t->get_symbol()) == SymbolTag::AND;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i)
      children_.emplace_back(t->get_child(i), child_top);
  };
  auto constant = [this](const Term_* x) {
    return x->get_arity() == 0 && mgr_.is_constant(x->get_symbol());
  };
  auto build = [&](const Term_* t, bool top) {
    if (!is_connective(t)) return t;
    if (mgr_.get_tag(t->get_symbol()) != SymbolTag::IFF)
      return mgr_.make_term(t->get_symbol(), scratch_);
    const Term_* a = scratch_[0];
    const Term_* b = scratch_[1];
    if (partial && top && (constant(a) || constant(b))) return mgr_.make_iff(a, b);
    // Spells a <=> b as (not a or b) and (not b or a). The sides are already expanded, so no
    // equivalence comes back in through them.
    return mgr_.make_and(mgr_.make_or(mgr_.make_not(a), b), mgr_.make_or(mgr_.make_not(b), a));
  };
  refresh();
  if (!partial) return walk(expansion_, f, true, false, children, build);
  partial_.clear();
  return walk(partial_, f, true, false, children, build);
}

// The flag says whether an odd number of negations lies above the term. For not (x and not y), the
// conjunction is met negated, x gives not x, the inner negation flips y back to positive, and the
// result is not x or y.
const Term_* NNFGenerator::push_not(const Term_* f) {
  auto children = [this](const Term_* t, bool neg) {
    const Term_* a = t->get_child(0);
    switch (mgr_.get_tag(t->get_symbol())) {
    case SymbolTag::NOT:
      children_.emplace_back(a, !neg);
      return;
    case SymbolTag::IFF:
      // A negated equivalence needs both sides with both polarities.
      children_.emplace_back(a, false);
      children_.emplace_back(t->get_child(1), false);
      // build reads these entries by position: r[0] and r[1] are the plain sides, r[2] and r[3]
      // the negated ones, so the order here and there must agree.
      if (neg) {
        children_.emplace_back(a, true);
        children_.emplace_back(t->get_child(1), true);
      }
      return;
    default:
      children_.emplace_back(a, neg);
      children_.emplace_back(t->get_child(1), neg);
    }
  };
  auto build = [this](const Term_* t, bool neg) {
    // Negations are put back only here, directly on an atom.
    if (!is_connective(t)) return neg ? mgr_.make_not(t) : t;
    const std::vector<const Term_*>& r = scratch_;
    switch (mgr_.get_tag(t->get_symbol())) {
    case SymbolTag::NOT:
      // The negation already went into the flag of the argument, so its result is taken as it is.
      return r[0];
    case SymbolTag::AND:
      return neg ? mgr_.make_or(r[0], r[1]) : mgr_.make_term(t->get_symbol(), r);
    case SymbolTag::OR:
      return neg ? mgr_.make_and(r[0], r[1]) : mgr_.make_term(t->get_symbol(), r);
    default: // IFF; negated: (a or b) and (not a or not b)
      return neg ? mgr_.make_and(mgr_.make_or(r[0], r[1]), mgr_.make_or(r[2], r[3]))
                 : mgr_.make_term(t->get_symbol(), r);
    }
  };
  refresh();
  // Keyed by flag, since a term met both plain and negated has two different results.
  return walk(polarity_, f, false, true, children, build);
}

} // namespace qrx
