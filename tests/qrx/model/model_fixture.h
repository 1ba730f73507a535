// Shared by the model tests: a term manager whose simplifier folds, a free
// coder double that names its proxies, a double of the theory solvers'
// values, and model stores over them.
#pragma once

#include "qrx/dpll/DpllSolver.h"
#include "qrx/model/ModelStore.h"
#include "qrx/preprocessing/FreeCoder.h"
#include "qrx/preprocessing/RewriteStack.h"
#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx/terms/term_fixture.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace qrx_test {

// The eliminator as the calculators see it: the terms put in proxies are
// the proxies of unconstrained terms.
class ProxyCoder : public qrx::FreeCoder {
public:
  ProxyCoder(qrx::TermManager& mgr, qrx::RewriteStack* stack) : FreeCoder(mgr, stack) {}
  bool is_proxy_for_unconstrained_term(const qrx::Term_* t) const override {
    return proxies.count(t) != 0;
  }
  std::set<const qrx::Term_*> proxies;
};

// The theory solvers as the model store sees them: a table of values (a
// term without an entry is its own value) and the theory options.
class TheoryDouble : public qrx::ModelTheory {
public:
  const qrx::Term_* get_model_value(const qrx::Term_* t) override {
    auto it = values.find(t);
    return it == values.end() ? t : it->second;
  }
  const qrx::Configuration::Theory* get_config() const override { return config; }
  std::map<const qrx::Term_*, const qrx::Term_*> values;
  const qrx::Configuration::Theory* config = nullptr;
};

// The CDCL side of a satisfiable check: problem atoms fixed to truth
// values by unit clauses, then solved.
class Assignment {
public:
  Assignment(qrx::Configuration& config, qrx::TermManager& tm) : dpll(&config.dpll, &tm) {}
  void set(const qrx::Term_* atom, bool value) {
    int v = -1;
    dpll.make_proxy(atom, &v);
    dpll.set_problem_var(v, true);
    std::vector<qrx::dpll::Lit> unit{qrx::dpll::mk_lit(v, !value)};
    dpll.add_clause_inplace(unit, false, false);
  }
  qrx::DpllSolver dpll;
};

struct ModelTest : TermManagerTest {
  qrx::StdTermSimplifier simpl{tm};
  qrx::RewriteStack stack;
  ProxyCoder coder{tm, &stack};
  qrx::Configuration config;
  TheoryDouble theory;

  // A store with its E-graph and calculators, ready for constraints.
  std::unique_ptr<qrx::ModelStore> make_store(qrx::FreeCoder* c = nullptr) {
    auto s = std::make_unique<qrx::ModelStore>(tm, &stack, c != nullptr ? c : &coder, nullptr,
                                               &theory, nullptr, nullptr);
    s->test_init_aux_structures();
    return s;
  }
  // c := v in a store, as the calculators enter their witnesses.
  void bind(qrx::ModelStore& s, const qrx::Term_* c, const qrx::Term_* v) {
    if (c->get_symbol()->get_output_type() == Bool) {
      s.values()[c] = v;
      s.add_model_constraint(tm.make_iff(c, v), true);
    } else {
      s.add_model_constraint(tm.make_equal(c, v), true);
    }
  }

  ModelTest() {
    theory.config = &config.theory;
    tm.set_simplifier(&simpl);
    tm.set_simplification(true);
  }
  const qrx::Term_* fresh(const qrx::Type* t) {
    return var(("c" + std::to_string(next_++)).c_str(), t);
  }

private:
  int next_ = 0;
};

} // namespace qrx_test
