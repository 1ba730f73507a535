// Decisions of the interval search and the relaxation steps of its
// explanations.
//
// FpDecDepManager lives as long as the interval solver: it records, from
// every told atom, which leaves an equality x = t defines in terms of other
// leaves, and orders the leaves for decisions: undefined leaves first, then
// defined ones, each part with what a leaf depends on before it.
// FpIntervalDecisionHeuristic is made for each search and picks the next
// bound: exclude NaN, then the infinities, then split the signs, then cut
// at a midpoint on a pseudo-random side.
//
// FpIntervalSearchFrame holds one bound of an explanation with the values
// it may be relaxed to (its history on the trail); FpIntervalChoiceHeuristic
// builds the frames of an explanation from the trail.
//
//   qrx::fp::FpDecDepManager deps(&tm);
//   deps.tell_atom(atom);  ...  deps.active.insert(lit);  deps.compute_order();
//   qrx::fp::FpIntervalDecisionHeuristic dec(domain, trail, deps);
//   const qrx::fp::FpBoundElement* b = dec.decide();   // domain.get_top(): nothing left
#pragma once

#include "qrx/fp/FpInterval.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace qrx::fp {

class FpDecDepManager {
public:
  using TermSet = hsh::HashSet<const Term_*>;

  explicit FpDecDepManager(TermManager* m) : mgr(m) {}

  void tell_atom(const Term_* atom);
  // Some active definition of x has y among its leaves (not closed
  // transitively).
  bool depends_on(const Term_* x, const Term_* y) const;
  void get_dependencies(const Term_* x, TermSet& out) const;
  void compute_order();

  TermManager* mgr;
  hsh::HashMap<const Term_*, hsh::HashMap<TheoryLit, TermSet>> definitions;
  hsh::HashSet<TheoryLit> active;
  TermSet vars;
  std::vector<const Term_*> order;
  std::size_t split = 0;

private:
  // Adds the floating-point leaves of t to out.
  void collect_leaves(const Term_* t, TermSet& out);
  std::vector<bool> marks_;
};

class FpIntervalDecisionHeuristic {
public:
  FpIntervalDecisionHeuristic(FpIntervalDomain& d, FpBoundsTrail& t, FpDecDepManager& deps)
      : domain(&d), trail(&t), deps(&deps) {}

  // The next decision, or the domain's top element when every candidate is
  // a single value.
  const FpBoundElement* decide();
  bool singleton(const Term_* x);
  IEEEFloat pick_mid_point(const Term_* x);

  FpIntervalDomain* domain;
  FpBoundsTrail* trail;
  FpDecDepManager* deps;
  std::uint64_t seed = 42;
  std::vector<const Term_*> candidates;
  std::uintptr_t last_var = 0;
  IEEEFloat last_value;

private:
  // The 48-bit linear congruential generator: bits 16 to 47 of the new state.
  std::uint32_t draw();
};

struct FpIntervalSearchFrame {
  struct Limit {
    int trail_number;
    IEEEFloat value;
  };

  FpIntervalSearchFrame(bool lower, const Term_* t, const IEEEFloat& v);

  bool is_lower() const { return (var & 1u) != 0; }
  const Term_* term() const { return reinterpret_cast<const Term_*>(var & ~std::uintptr_t(1)); }
  void push_limit(int trail_number, const IEEEFloat& v);
  void set_max_limit_inf();
  bool max_limit_inf() const;
  void fix_limits();
  void set_max_limit(const IEEEFloat& v) { max_limit = v; }
  std::string to_str() const;

  std::uintptr_t var;
  IEEEFloat value;
  IEEEFloat max_limit;
  std::deque<Limit> limits;
  int budget = 0;
};

// A leaf of the interval search: a variable (not a numeral), an
// if-then-else, an array read, a conversion from a bit-vector or an
// uninterpreted function application.
bool is_interval_leaf(const TermManager& tm, const Term_* t);
// The weakest value of a side in format f: NaN below, +inf above.
IEEEFloat weakest_value(bool lower, IEEEFloat::format f);
// The neighbour of v in the domain order, NaN (canonical) just below -inf.
IEEEFloat domain_next(IEEEFloat v, bool up);

class FpIntervalChoiceHeuristic {
public:
  FpIntervalChoiceHeuristic(FpIntervalDomain& d, FpBoundsTrail& t) : domain(&d), trail(&t) {}

  // One frame per term of e and side that the trail bounds.
  std::vector<FpIntervalSearchFrame>& get_search_candidates(const FpValueElement& e);

  FpIntervalDomain* domain;
  FpBoundsTrail* trail;
  std::uint64_t root_size = 0;
  std::vector<FpIntervalSearchFrame> result;
  hsh::HashMap<std::uintptr_t, FpIntervalSearchFrame> frames;
  hsh::HashSet<std::uintptr_t> root_vars;
};

} // namespace qrx::fp
