// The proof-recording test solver of proof_sat.h adapted to the framework's
// SAT interface: clause groups, interpolation groups and McMillan
// interpolants of the last unsatisfiable solve, for the framework's
// interpolation algorithms in tests.
//
//   test_support::FrameworkProofBackend proofs;   // Sat_set_proof_backend while it lives
//   SatIncSolver_ptr s = Sat_CreateIncProofSolver(env, "MiniSat");   // a FrameworkProofSat
//
// Every solve builds a fresh ProofSat from the clauses of the groups it
// takes, so that the proof of an unsatisfiable answer speaks only of
// them. Interpolation: a leaf of the proof belongs to A when the first
// clause added with its literals carries one of the A groups; a variable is
// shared when clauses of A and of B both hold it. Meant for small fixtures.
#pragma once

#include "support/proof_sat.h"

#include "tessel/core/sat/SatIncSolver.h"
#include "tessel/core/sat/sat.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace test_support {

class FrameworkProofSat : public SatIncSolver {
public:
  explicit FrameworkProofSat(TesselEnv_ptr env) : SatIncSolver(env, "MiniSat") {}

  void finalize(void*) override { delete this; }

  void add(const Be_Cnf_ptr cnf, SatSolverGroup group) override {
    const Rbc_Clauses& clauses = *Be_Cnf_GetClauses(cnf);
    for (std::size_t i = 0; i < clauses.size(); ++i) {
      const int* c = clauses.at(i);
      std::vector<int> lits;
      for (; *c != 0; ++c)
        lits.push_back(*c);
      clauses_.push_back({lits, group, itp_});
    }
  }
  void set_polarity(const Be_Cnf_ptr cnf, int polarity, SatSolverGroup group) override {
    const int lit = Be_Cnf_GetFormulaLiteral(cnf);
    if (lit != INT_MAX) {
      clauses_.push_back({{lit * polarity}, group, itp_});
      return;
    }
    // A constant: true adds nothing, false the empty clause.
    const int value = Be_Cnf_GetClauses(cnf)->empty() ? 1 : -1;
    if (value * polarity == -1) clauses_.push_back({{}, group, itp_});
  }
  void set_preferred_variables(Slist_ptr) override {}
  void clear_preferred_variables() override {}

  SatSolverResult solve_all_groups() override { return solve(existingGroups, {}); }
  SatSolverResult solve_all_groups_assume(Slist_ptr assumptions) override {
    std::vector<int> a;
    for (Siter i = Slist_first(assumptions); !Siter_is_end(i); i = Siter_next(i))
      a.push_back(static_cast<int>(reinterpret_cast<std::intptr_t>(Siter_element(i))));
    return solve(existingGroups, a);
  }
  Slist_ptr make_model() override {
    Slist_ptr m = Slist_create();
    for (std::size_t v = 1; v < to_cnf_.size(); ++v) {
      const tenic3::SatValue value = last_->get_model_value(static_cast<int>(v));
      if (value == tenic3::SAT_UNDEF) continue;
      const int lit = value == tenic3::SAT_TRUE ? to_cnf_[v] : -to_cnf_[v];
      Slist_push(m, reinterpret_cast<void*>(static_cast<std::intptr_t>(lit)));
    }
    return m;
  }
  int get_cnf_var(int lit) override {
    const int v = to_cnf_.at(static_cast<std::size_t>(std::abs(lit)));
    return lit > 0 ? v : -v;
  }
  Slist_ptr get_conflicts() override {
    Slist_ptr c = Slist_create();
    std::unordered_set<int, tenic3::Hasher> core;
    last_->get_unsat_core(core);
    for (int l : core)
      Slist_push(c, reinterpret_cast<void*>(static_cast<std::intptr_t>(get_cnf_var(l))));
    return c;
  }
  void set_random_mode(double) override {}
  void set_polarity_mode(SatPolarityMode mode) override { mode_ = mode; }
  SatPolarityMode get_polarity_mode() override { return mode_; }

  SatSolverGroup create_group() override {
    const SatSolverGroup g = next_group_++;
    Olist_append(existingGroups, SatSolverGroup_to_ptr(g));
    return g;
  }
  void destroy_group(SatSolverGroup group) override {
    Olist_remove(existingGroups, SatSolverGroup_to_ptr(group));
    clauses_.erase(std::remove_if(clauses_.begin(), clauses_.end(),
                                  [&](const Clause& c) { return c.group == group; }),
                   clauses_.end());
  }
  void move_to_permanent_and_destroy_group(SatSolverGroup group) override {
    Olist_remove(existingGroups, SatSolverGroup_to_ptr(group));
    for (Clause& c : clauses_)
      if (c.group == group) c.group = SatSolver_get_permanent_group(this);
  }
  SatSolverResult solve_groups(const Olist_ptr groups) override {
    Olist_ptr with = Olist_create();
    Olist_append(with, SatSolverGroup_to_ptr(SatSolver_get_permanent_group(this)));
    for (Oiter i = Olist_first(groups); !Oiter_is_end(i); i = Oiter_next(i))
      if (!Olist_contains(with, Oiter_element(i))) Olist_append(with, Oiter_element(i));
    const SatSolverResult r = solve(with, {});
    Olist_destroy(with);
    return r;
  }
  SatSolverResult solve_without_groups(const Olist_ptr groups) override {
    Olist_ptr with = Olist_create();
    for (Oiter i = Olist_first(existingGroups); !Oiter_is_end(i); i = Oiter_next(i))
      if (!Olist_contains(groups, Oiter_element(i))) Olist_append(with, Oiter_element(i));
    const SatSolverResult r = solve(with, {});
    Olist_destroy(with);
    return r;
  }

  SatSolverGroup curr_itp_group() override { return itp_; }
  SatSolverGroup new_itp_group() override { return itp_ = next_itp_++; }
  void* extract_interpolant(int n, SatSolverGroup* groups, SatSolverItpCback_ptr f,
                            void* data) override {
    const std::set<SatSolverGroup> a(groups, groups + n);
    // Which side holds each variable, and each leaf's side.
    std::map<int, int> sides; // 1 A, 2 B, 3 both
    for (const auto& [lits, itp] : used_)
      for (int l : lits)
        sides[std::abs(l)] |= a.count(itp) ? 1 : 2;
    std::unordered_map<std::uint64_t, void*> memo;
    const std::uint64_t root = last_->proof_root();
    if (root == 0) return f->make_true(data);
    return itp_of(root, a, sides, f, data, memo);
  }

private:
  struct Clause {
    std::vector<int> lits; // CNF literals
    SatSolverGroup group;
    SatSolverGroup itp;
  };

  static std::vector<int> key_of(std::vector<int> lits) {
    std::sort(lits.begin(), lits.end());
    lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
    return lits;
  }

  int solver_lit(ProofSat& s, int cnf) {
    auto it = to_solver_.find(std::abs(cnf));
    int v = 0;
    if (it != to_solver_.end()) {
      v = it->second;
    } else {
      v = s.new_var();
      to_solver_.emplace(std::abs(cnf), v);
      to_cnf_.resize(static_cast<std::size_t>(v) + 1, 0);
      to_cnf_[static_cast<std::size_t>(v)] = std::abs(cnf);
    }
    return cnf > 0 ? v : -v;
  }

  SatSolverResult solve(Olist_ptr groups, const std::vector<int>& assumptions) {
    last_ = std::make_unique<ProofSat>();
    to_solver_.clear();
    to_cnf_.assign(1, 0);
    used_.clear();
    for (const Clause& c : clauses_) {
      if (!Olist_contains(groups, SatSolverGroup_to_ptr(c.group))) continue;
      std::vector<int> lits;
      for (int l : c.lits)
        lits.push_back(solver_lit(*last_, l));
      last_->add_clause(lits);
      used_.emplace(key_of(lits), c.itp); // the first clause of a key keeps its side
    }
    std::vector<int> a;
    for (int l : assumptions)
      a.push_back(solver_lit(*last_, l));
    return last_->solve(a) ? SAT_RESULT_SAT : SAT_RESULT_UNSAT;
  }

  // McMillan's system: an A leaf gives the disjunction of its shared
  // literals, a B leaf true; a resolution on a variable of A alone is a
  // disjunction, any other a conjunction.
  void* itp_of(std::uint64_t node, const std::set<SatSolverGroup>& a,
               const std::map<int, int>& sides, SatSolverItpCback_ptr f, void* data,
               std::unordered_map<std::uint64_t, void*>& memo) {
    auto known = memo.find(node);
    if (known != memo.end()) return known->second;
    void* r = nullptr;
    const std::size_t n = last_->proof_size(node);
    if (!last_->proof_is_resolution(node)) {
      std::vector<int> lits;
      for (std::size_t i = 0; i < n; ++i)
        lits.push_back(last_->proof_leaf_literal(node, i));
      auto side = used_.find(key_of(lits));
      const bool in_a = side != used_.end() && a.count(side->second) > 0;
      r = in_a ? f->make_false(data) : f->make_true(data);
      if (in_a)
        for (int l : lits)
          if (sides.at(std::abs(l)) == 3) {
            void* v = f->make_var(data, std::abs(l));
            r = f->make_or(data, r, l > 0 ? v : f->make_not(data, v));
          }
    } else {
      tenic3::SatLit pivot = 0;
      std::uint64_t ante = 0;
      last_->proof_antecedent(node, 0, pivot, ante);
      r = itp_of(ante, a, sides, f, data, memo);
      for (std::size_t i = 1; i < n; ++i) {
        last_->proof_antecedent(node, i, pivot, ante);
        void* other = itp_of(ante, a, sides, f, data, memo);
        r = sides.at(std::abs(pivot)) == 1 ? f->make_or(data, r, other)
                                           : f->make_and(data, r, other);
      }
    }
    memo.emplace(node, r);
    return r;
  }

  std::vector<Clause> clauses_;
  SatSolverGroup next_group_ = 1;
  SatSolverGroup itp_ = 0;
  SatSolverGroup next_itp_ = 1;
  SatPolarityMode mode_ = SAT_POLARITY_SAVED_PHASE;
  std::unique_ptr<ProofSat> last_;
  std::unordered_map<int, int> to_solver_;          // CNF variable -> solver variable
  std::vector<int> to_cnf_;                         // solver variable -> CNF variable
  std::map<std::vector<int>, SatSolverGroup> used_; // leaf literals -> interpolation group
};

// Sets the framework's proof back end to the test solver while it lives.
struct FrameworkProofBackend {
  static SatIncSolver_ptr make(TesselEnv_ptr env) { return new FrameworkProofSat(env); }
  FrameworkProofBackend() { Sat_set_proof_backend(make); }
  ~FrameworkProofBackend() { Sat_set_proof_backend(nullptr); }
  FrameworkProofBackend(const FrameworkProofBackend&) = delete;
  FrameworkProofBackend& operator=(const FrameworkProofBackend&) = delete;
};

} // namespace test_support
