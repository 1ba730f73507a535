// A toy theory solver for tests: "at most K of the atoms p(0) .. p(n-1)
// are true". It reports its knowledge as conflicts, as implied literals
// (explained at once or only when asked) or as lemmas, by its mode.
#pragma once

#include "qrx/dpll/DpllSolver.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/tmanager/TheoryManager.h"
#include "qrx/theory/TheorySolver.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace qrx_test {

using qrx::TheoryLit;

enum class Mode { conflicts, implications, lazy_implications, lemmas, complete_only };

class AtMostK : public qrx::TheorySolver {
public:
  AtMostK(qrx::TermManager* tm, const qrx::Symbol* p, int k, Mode mode)
      : TheorySolver(tm), p_(p), k_(k), mode_(mode) {}

  std::vector<const qrx::Term_*> atoms;
  int lemmas_retracted = 0;

  void retract_atom(const qrx::Term_* a) override {
    atoms.erase(std::find(atoms.begin(), atoms.end(), a));
  }

  const char* get_name() const override { return "amk"; }
  // The counting argument needs no proof object of its own.
  qrx::proof::Proof* get_conflict_proof() override { return nullptr; }
  qrx::proof::Proof* get_implied_proof(TheoryLit) override { return nullptr; }
  qrx::proof::Proof* get_lemma_proof(void*) override { return nullptr; }
  std::pair<bool, bool> tell_atom(const qrx::Term_* a) override {
    if (a->get_symbol() != p_) return {false, false};
    atoms.push_back(a);
    return {true, true};
  }
  void new_decision_level() override { marks_.push_back(true_.size()); }
  void cancel_until(int level) override {
    if (static_cast<std::size_t>(level) >= marks_.size()) return;
    true_.resize(marks_[level]);
    marks_.resize(level);
    implied_.clear();
  }
  bool assume(TheoryLit l) override {
    if (!l.negated()) true_.push_back(l.atom());
    return mode_ != Mode::conflicts || count() <= k_;
  }
  bool check(bool approx) override {
    implied_.clear();
    if (count() > k_) {
      if (mode_ == Mode::lemmas) {
        lemma_pending_ = true;
        return true;
      }
      if (!(approx && mode_ == Mode::complete_only)) return false;
    }
    if ((mode_ == Mode::implications || mode_ == Mode::lazy_implications) && count() == k_)
      for (const qrx::Term_* a : atoms)
        if (std::find(true_.begin(), true_.end(), a) == true_.end())
          implied_.push_back(TheoryLit(a, true));
    return true;
  }
  void get_conflict(std::vector<TheoryLit>& out) override {
    for (int i = 0; i <= k_; ++i)
      out.push_back(TheoryLit(true_[i], false));
  }
  TheoryLit get_next_implied() override {
    if (implied_.empty()) return TheoryLit();
    TheoryLit l = implied_.back();
    implied_.pop_back();
    return l;
  }
  bool get_explanation(TheoryLit, bool needed, std::vector<TheoryLit>& out) override {
    if (mode_ == Mode::lazy_implications && !needed) return false;
    // The first K true atoms imply every other atom false.
    for (int i = 0; i < k_; ++i)
      out.push_back(TheoryLit(true_[i], false));
    return true;
  }
  bool has_lemmas() override { return lemma_pending_; }
  qrx::TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override {
    lemma_pending_ = false;
    for (int i = 0; i <= k_; ++i)
      out.push_back(TheoryLit(true_[i], true));
    return {};
  }
  void retract_lemma(void*) override { ++lemmas_retracted; }

private:
  int count() const { return static_cast<int>(true_.size()); }

  const qrx::Symbol* p_;
  int k_;
  Mode mode_;
  std::vector<const qrx::Term_*> true_;
  std::vector<std::size_t> marks_;
  std::vector<TheoryLit> implied_;
  bool lemma_pending_ = false;
};

// The atoms p(0) .. p(atoms-1) under "at most k", then `plain` variables
// without terms: makes the solver (an AtMostK or a class derived from
// it), gives it to the manager, installs the manager in the engine and
// makes the variables. Returns the solver; the symbol p in *p_out when
// asked.
template <class Solver = AtMostK>
Solver* install_at_most_k(qrx::TermManager& tm, qrx::DpllSolver& engine,
                          qrx::TheoryManager& manager, int atoms, int plain, int k, Mode mode,
                          const qrx::Symbol** p_out = nullptr) {
  const qrx::Symbol* p =
      tm.make_symbol("p", tm.get_function_type({tm.get_int_type()}, tm.get_bool_type()));
  auto owned = std::make_unique<Solver>(&tm, p, k, mode);
  Solver* solver = owned.get();
  manager.add_solver(std::move(owned));
  engine.set_theory_manager(&manager);
  for (int i = 0; i < atoms; ++i) {
    int v = -1;
    engine.make_proxy(tm.make_term(p, {tm.make_number(i)}), &v);
  }
  for (int i = 0; i < plain; ++i)
    engine.new_var();
  if (p_out != nullptr) *p_out = p;
  return solver;
}

} // namespace qrx_test
