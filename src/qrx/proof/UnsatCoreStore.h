// Unsat cores: the formulas asserted so far that an unsatisfiable check
// needed. The store links the engine's clauses (or label literals) back to
// the assertions they came from and computes the core on demand: from the
// engine's refutation (the input clauses it rests on), or from the labels
// found in the final conflict over the assumptions.
//
//   qrx::UnsatCoreStore store(&engine);
//   f = store.add_formula(f);             // with labels: ~label | f
//   ... store.add_clause(c) for every clause of f's CNF ...
//   store.get_assumptions(assumptions);   // the labels, at every check
//   for (const qrx::Term_* f : store) ...  // after an unsatisfiable check
//
// Clauses are kept per assertion: asserting a formula again and popping
// the later assertion leaves the earlier one's clauses in place.
#pragma once

#include "qrx/dpll/Clause.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TermBank.h"

#include <vector>

namespace qrx {

class DpllSolver;
namespace dpll::proof {
class BooleanResolutionChain;
}
namespace proof {
class Proof;
}

// The input clauses a refutation rests on, each once, in the order an
// explicit-stack walk reaches them. Holds a reference on the proof and on
// every clause of the core.
class CNFUnsatCoreStore {
public:
  explicit CNFUnsatCoreStore(proof::Proof* p);
  ~CNFUnsatCoreStore();
  CNFUnsatCoreStore(const CNFUnsatCoreStore&) = delete;
  CNFUnsatCoreStore& operator=(const CNFUnsatCoreStore&) = delete;

  std::vector<dpll::Clause*>::const_iterator begin() {
    if (!computed_) compute();
    return core_.begin();
  }
  std::vector<dpll::Clause*>::const_iterator end() {
    if (!computed_) compute();
    return core_.end();
  }

private:
  void compute();

  proof::Proof* proof_;
  std::vector<dpll::Clause*> core_;
  bool computed_ = false;
};

// The outside Boolean group-core extractor of the lemma-lifting algorithm:
// clauses in DIMACS numbering, one group per clause (0: always kept), and
// the groups of a core to fill; false on failure.
class BooleanUnsatCoreExtractor {
public:
  virtual ~BooleanUnsatCoreExtractor() = default;
  virtual bool extract_core(const std::vector<std::vector<int>>& clauses,
                            const std::vector<int>& groups, std::vector<int>& core) = 0;
};

class UnsatCoreStore {
public:
  class error : public Exception {
  public:
    using Exception::Exception;
  };
  using const_iterator = hsh::HashSet<const Term_*>::const_iterator;

  explicit UnsatCoreStore(DpllSolver* solver);
  ~UnsatCoreStore();
  UnsatCoreStore(const UnsatCoreStore&) = delete;
  UnsatCoreStore& operator=(const UnsatCoreStore&) = delete;

  void push_backtrack_point();
  // Drops the assertions above the last backtrack point, and the core: the
  // last refutation may rest on them, so none is given before the next
  // check.
  void pop_backtrack_point();
  // A new check: the last one's core is gone (a trivially false assertion
  // keeps its own).
  void begin_check();
  const Term_* add_formula(const Term_* f);
  // The label add_formula gave its last formula (null without labels).
  const Term_* last_label() const { return last_label_; }
  void set_trivial_unsat_core();
  const Term_* create_label();
  bool get_assumptions(std::vector<dpll::Lit>& out) const;
  // Files c under the assertion on top. A clause that arrives with no
  // assertion on top (none yet, or a backtrack point) belongs to no
  // formula and is not kept.
  void add_clause(const dpll::Clause* c);

  // Both bring the core up to date first; a computation that fails leaves
  // it out of date, so that a later request computes again.
  const_iterator begin();
  const_iterator end();
  std::size_t size();
  // The last check was refuted by an assumption on its own (one the makers
  // folded to false): its core is empty, whatever proofs there are.
  void set_empty_core() {
    core_.clear();
    computed_ = true;
  }

  void set_external_core_extractor(BooleanUnsatCoreExtractor* e) { extractor_ = e; }
  static void clause_to_dimacs(const dpll::Clause* c, const hsh::HashSet<int>& skipped,
                               std::vector<int>& out);

private:
  void update();
  void compute_from_proof();
  void compute_from_labels();
  void compute_external();

  DpllSolver* solver_;
  hsh::HashSet<const Term_*> core_;
  int trivial_index_ = -1;
  // Every assertion in order, null for a backtrack point.
  std::vector<const Term_*> formulas_;
  std::vector<dpll::Lit> label_lits_;
  // Clause -> the position in formulas_ of the assertion it came from,
  // and the clauses of each assertion (index = position).
  hsh::HashMap<const dpll::Clause*, std::size_t> clause_formula_;
  std::vector<std::vector<const dpll::Clause*>> assertion_clauses_;
  bool computed_ = false;
  // A pop since the last check.
  bool popped_ = false;
  bool use_labels_;
  // The engine keeps the clauses of popped assertions (shallow
  // backtracking): a label is never given twice, so that no popped clause
  // shares one with a later assertion (next_label_ numbers them).
  bool fresh_labels_;
  std::size_t next_label_ = 0;
  const Term_* last_label_ = nullptr;
  BooleanUnsatCoreExtractor* extractor_ = nullptr;
};

} // namespace qrx
