// The core-guided maximum-resolution engine for soft-formula objectives
// (the constant of an identifier the PB manager tracks). It asserts every
// soft literal, and while the check fails takes the unsatisfiable core,
// raises the cost by the least weight in it and replaces the core's
// literals by their maximum-resolution relaxation: a hard clause that one
// of them is false, and new soft clauses allowing one violation among them
// at that weight. The first satisfiable check ends the search with the
// cost as the optimum. Needs unsat cores (unsat_core_generation not 0).
//
//   config.optimization.maxsat_engine = 1;   // the box engine hands it over
//   config.unsat_core_generation = 1;
//
// Every check starts from cost 0 and from the identifier's recorded soft
// formulas; everything it asserts lives in one backtrack point it pops
// again, also when it leaves by an exception.
#pragma once

#include "qrx/infrastructure/QNumber.h"
#include "qrx/opt/Engine.h"

#include <map>
#include <utility>
#include <vector>

namespace qrx::opt {

struct TermById {
  bool operator()(const Term_* a, const Term_* b) const { return a->get_id() < b->get_id(); }
};

using SoftClauseMap = std::map<const Term_*, QNumber, TermById>;

// A position in the soft-clause map of the engine. Two positions are equal
// when they are the same position of the same map.
class SoftClauseIter {
public:
  SoftClauseIter(const SoftClauseMap& map, SoftClauseMap::const_iterator pos)
      : map_(&map), pos_(pos) {}
  // (literal, weight)
  const std::pair<const Term_* const, QNumber>& operator*() const { return *pos_; }
  const std::pair<const Term_* const, QNumber>* operator->() const { return &*pos_; }
  SoftClauseIter& operator++() {
    ++pos_;
    return *this;
  }
  bool operator==(const SoftClauseIter& o) const { return map_ == o.map_ && pos_ == o.pos_; }
  bool operator!=(const SoftClauseIter& o) const { return !(*this == o); }

private:
  const SoftClauseMap* map_;
  SoftClauseMap::const_iterator pos_;
};

class MaxResEngine : public Engine {
public:
  explicit MaxResEngine(OptEnvironment* env) : Engine(env) {}

  // Empties the soft and hard clauses; cost 0.
  void reset() override;
  // A tracked pseudo-Boolean objective while maxsat_engine is 1.
  bool should_handle(OptSearch* const* pos) override;
  // Optimises the first search of the range: 1 optimum found, 0 the hard
  // constraints are unsatisfiable, -1 unknown (also with the solver
  // disabled). Throws "maximum resolution requires`unsat_core_generation'
  // to be enabled" without unsat cores.
  int check(OptSearch* const* first, OptSearch* const* last) override;
  using Engine::check;

  // Adds w to the literal's weight and answers true, or enters it with w
  // and answers false.
  bool update_soft_clause(const Term_* lit, const QNumber& w);
  void replace_soft_clause(const Term_* lit, const QNumber& w);
  // Asserts the conjunction of the pending hard clauses (true for none)
  // and empties the list.
  void assert_hard_clauses();
  // Asserts every soft literal, in map order.
  void assert_soft_clauses();

  std::vector<const Term_*>::const_iterator hard_begin() const { return hard_.begin(); }
  std::vector<const Term_*>::const_iterator hard_end() const { return hard_.end(); }
  std::vector<const Term_*>::const_iterator hard_find(const Term_* t) const;
  SoftClauseIter soft_begin() const { return SoftClauseIter(soft_, soft_.begin()); }
  SoftClauseIter soft_end() const { return SoftClauseIter(soft_, soft_.end()); }
  SoftClauseIter soft_find(const Term_* lit) const;
  // The cost reached so far; after a satisfiable check the optimum.
  const QNumber& get_cost() const { return cost_; }

private:
  void do_init_maxres_search(OptSearch* s);
  int do_maxres_search(OptSearch* s);
  // The soft literals of the last core with their weights; the least
  // weight, 0 when the core holds none.
  QNumber compute_unsat_core_progress(std::vector<std::pair<const Term_*, QNumber>>& out);
  // False when the core allows no progress.
  bool do_maxres_search_step();

  SoftClauseMap soft_;             // soft literal to its (positive) weight
  std::vector<const Term_*> hard_; // made by the steps, not yet asserted
  QNumber cost_;                   // 0 after reset; at the end the optimum
  int goal_ = 0;                   // of the objective: 0 minimise, 1 maximise
};

} // namespace qrx::opt
