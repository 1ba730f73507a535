// An array solver over the E-graph of a real equality solver, driven by
// hand: atoms are told to both, literals assumed in the equality solver,
// and the array solver's lemmas read back as sets of literal texts.
#pragma once

#include "qrx/arr/ArraySolver.h"
#include "qrx/arr/ModelComputer.h"
#include "qrx/euf/EufSolverInterface.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheoryEq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qrx_test {

inline std::string lit_text(qrx::TheoryLit l) {
  return l.negated() ? "(not " + l.atom()->to_str() + ")" : l.atom()->to_str();
}

inline std::set<std::string> lits_text(const std::vector<qrx::TheoryLit>& lits) {
  std::set<std::string> s;
  for (qrx::TheoryLit l : lits)
    s.insert(lit_text(l));
  return s;
}

// A model computer whose values are given by the test: each term maps to
// a value or has none; default arrays are K(0) over integer elements.
class FixedModelComputer : public qrx::arr::ModelComputer {
public:
  explicit FixedModelComputer(qrx::TermManager& tm) : tm_(tm) {}
  bool build_models() override { return false; }
  const qrx::Term_* get_value(const qrx::Term_* t) override {
    auto it = values.find(t);
    return it != values.end() ? it->second : nullptr;
  }
  void share_term(const qrx::Term_* t) override { shared.push_back(t); }
  int get_value_hint(const qrx::Term_*) override { return -1; }
  const qrx::Term_* default_array(const qrx::Type* array_type) override {
    return tm_.make_array_const(array_type, tm_.make_number(0));
  }
  std::map<const qrx::Term_*, const qrx::Term_*> values;
  std::vector<const qrx::Term_*> shared;

private:
  qrx::TermManager& tm_;
};

struct ArrRig {
  qrx::Configuration config;
  qrx::TermManager tm;
  std::unique_ptr<qrx::EufSolverInterface> euf;
  std::unique_ptr<qrx::arr::Solver> arr;
  const qrx::Type* int_t = tm.get_int_type();
  const qrx::Type* arr_t = tm.get_array_type(tm.get_int_type(), tm.get_int_type());

  explicit ArrRig(int mode = 0, bool proofs = false) {
    config.theory.arr.mode = mode;
    config.proof_generation = proofs;
    euf = std::make_unique<qrx::EufSolverInterface>(&tm, proofs);
    arr = std::make_unique<qrx::arr::Solver>(&config.theory.arr, &tm, &euf->egraph());
  }

  const qrx::Term_* var(const std::string& name, const qrx::Type* type) {
    return tm.make_constant(tm.make_symbol(name, type));
  }
  const qrx::Term_* num(int v) { return tm.make_number(v); }
  const qrx::Term_* read(const qrx::Term_* a, const qrx::Term_* i) {
    tm.set_simplification(false);
    const qrx::Term_* r = tm.make_array_read(a, i);
    return r;
  }
  const qrx::Term_* write(const qrx::Term_* a, const qrx::Term_* i, const qrx::Term_* e) {
    return tm.make_array_write(a, i, e);
  }
  // The equality atoms the solver makes.
  const qrx::Term_* eq(const qrx::Term_* a, const qrx::Term_* b) {
    return qrx::make_interface_equality(&tm, a, b);
  }

  void tell(const qrx::Term_* atom) {
    euf->tell_atom(atom);
    arr->tell_atom(atom);
  }
  // Tells the atom and asserts it with the value in the E-graph.
  void assume(const qrx::Term_* atom, bool value = true) {
    tell(atom);
    euf->assume(qrx::TheoryLit(atom, !value));
    ASSERT_TRUE(euf->check(false)) << atom->to_str();
  }
  // A complete check against the E-graph as it stands; the lemmas it
  // queued, each as its set of literal texts.
  std::vector<std::set<std::string>> lemmas() {
    arr->set_ready(true);
    arr->check(false);
    std::vector<std::set<std::string>> out;
    std::vector<qrx::TheoryLit> lits;
    while (arr->has_lemmas()) {
      arr->get_lemma(lits);
      out.push_back(lits_text(lits));
    }
    return out;
  }
};

} // namespace qrx_test
