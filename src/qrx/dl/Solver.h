// The difference-logic solver: decides conjunctions of bounds on x − y and
// on single variables x over the LA variables, as a companion of the
// simplex. Each bound becomes one or two edges of the constraint graph;
// the solver keeps the set of constraint ids it owns and forwards
// activation, checks, conflicts and lemmas to the graph. It makes no
// proofs, implies nothing and keeps no model of its own.
//
//   qrx::dl::Solver dl(&la_opts, &mapper, &tm);
//   dl.tell_upper_bound(1, 0, &x_minus_y, qrx::la::DNumber(qrx::QNumber(3), 0));
//   dl.push_constraint(1);
//   dl.check(false);   // false on a negative cycle; get_conflict_set names it
//
// Disequalities are not the graph's business: their two strict halves
// exclude each other, so the solver does not take them (has_constraint
// stays false) and leaves them to the simplex.
#pragma once

#include "qrx/dl/Graph.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/la/DNumber.h"
#include "qrx/theory/TheorySolver.h"

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace qrx {
class Logger;
class TermManager;
class TerminationTest;
namespace la {
class Equation;
class LinearTermMapper;
} // namespace la
} // namespace qrx

namespace qrx::dl {

class Solver {
public:
  enum BoundKind : int { LOWER = 1, EQUAL = 2, UPPER = 3, DISEQ = 4 };

  Solver(const Configuration::Theory::La* opts, la::LinearTermMapper* mapper, TermManager* tm);
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;
  virtual ~Solver();

  bool initialize() {
    unsat_ = false;
    return true;
  }
  void set_logger(Logger* l);
  void set_termination_test(const TerminationTest* t) { termination_test_ = t; }

  // With an equation x − y the bound is on that difference (var unused);
  // without one, on var itself.
  void tell_upper_bound(int c, int var, const la::Equation* eq, const la::DNumber& b) {
    do_tell_bound(c, var, eq, b, UPPER);
  }
  void tell_lower_bound(int c, int var, const la::Equation* eq, const la::DNumber& b) {
    do_tell_bound(c, var, eq, b, LOWER);
  }
  void tell_equal_bound(int c, int var, const la::Equation* eq, const la::DNumber& b) {
    do_tell_bound(c, var, eq, b, EQUAL);
  }
  void tell_diseq_bound(int c, int var, const la::Equation* eq, const la::DNumber& b) {
    do_tell_bound(c, var, eq, b, DISEQ);
  }
  void retract_bound(int c);
  bool has_constraint(int c) const { return constraints_.count(c) != 0; }
  bool push_constraint(int c);
  void pop_constraint(int c);
  bool check(bool approx);
  bool is_unsat() const { return unsat_; }
  bool get_conflict_set(std::vector<int>* out);
  proof::Proof* get_conflict_proof() const { return graph_.get_conflict_proof(); }
  bool has_lemmas() const { return graph_.has_lemmas(); }
  TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out);
  proof::Proof* get_lemma_proof(void*) const { return nullptr; }
  void retract_lemma(void*) {}
  int get_next_implied() const { return 0; }
  void set_constraint_deducible(int, bool) {}
  void set_constraint_deduced(int, bool) {}
  void set_constraint_never_deducible(int, bool) {}
  // The solver implies no constraint, so there is nothing to explain: the
  // explanation comes back empty.
  void get_explanation(std::vector<int>* out, int) const { out->clear(); }
  void print_stats(std::ostream& out) const { graph_.print_stats(out); }
  void get_stats(std::vector<std::pair<std::string, std::string>>& out) const {
    graph_.get_stats(out);
  }
  void dump_debug_status(std::ostream& out) const;

  const Graph& graph() const { return graph_; }
  Graph& graph() { return graph_; }

private:
  void do_tell_bound(int c, int var, const la::Equation* eq, const la::DNumber& b, int kind);

  hsh::HashSet<int> constraints_;
  const TerminationTest* termination_test_ = nullptr;
  Logger* logger_ = nullptr;
  int log_level_ = 2;
  const Configuration::Theory::La* opts_;
  TermManager* tm_;
  Graph graph_;
  bool unsat_ = false;
};

} // namespace qrx::dl
