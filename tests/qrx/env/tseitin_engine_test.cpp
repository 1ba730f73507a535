// The Tseitin generator feeding the CDCL engine: random Boolean formulas
// with shared subformulas, asserted under nested backtrack points (engine
// and generator pushed and popped together), must keep the answer of a
// truth table, also under assumptions, in both modes and through both
// library sinks; and formulas 10^5 levels deep convert without recursion.
#include "qrx/dpll/DpllClauseSink.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/env/TseitinCNFGenerator.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/AtomClassifierSink.h"
#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using qrx::Term_;
using qrx::dpll::Lit;
using qrx::dpll::mk_lit;

// The value of an and/or/not/iff formula under the atom values, without
// recursion; subformulas are evaluated once.
bool eval(const qrx::TermManager& tm, const Term_* f, const std::map<const Term_*, bool>& atoms) {
  std::map<const Term_*, bool> memo;
  std::vector<const Term_*> stack{f};
  while (!stack.empty()) {
    const Term_* t = stack.back();
    if (memo.count(t) != 0) {
      stack.pop_back();
      continue;
    }
    const qrx::SymbolTag::tag k = tm.get_tag(t->get_symbol());
    if (k != qrx::SymbolTag::AND && k != qrx::SymbolTag::OR && k != qrx::SymbolTag::NOT &&
        k != qrx::SymbolTag::IFF) {
      auto it = atoms.find(t);
      memo[t] = it != atoms.end() && it->second;
      stack.pop_back();
      continue;
    }
    bool ready = true;
    for (std::uint64_t a = 0; a < t->get_arity(); ++a)
      if (memo.count(t->get_child(a)) == 0) {
        stack.push_back(t->get_child(a));
        ready = false;
      }
    if (!ready) continue;
    const bool x = memo[t->get_child(0)];
    const bool y = t->get_arity() > 1 && memo[t->get_child(1)];
    memo[t] = k == qrx::SymbolTag::AND   ? x && y
              : k == qrx::SymbolTag::OR  ? x || y
              : k == qrx::SymbolTag::IFF ? x == y
                                         : !x;
    stack.pop_back();
  }
  return memo[f];
}

// An engine with its clause sink and a generator over it; with `classify`
// the clauses pass through the interpolation classifier's sink, one group
// per backtrack level.
struct Rig {
  qrx::Configuration config;
  qrx::TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  qrx::DpllClauseSink dpll_sink{&tm, &engine, nullptr, false};
  qrx::itp::AtomClassifier classifier;
  qrx::itp::AtomClassifierSink classifier_sink{&tm, &classifier, &dpll_sink};
  std::unique_ptr<qrx::CNFGenerator> cnf;

  Rig(int mode, bool classify) {
    classifier.engine = &engine;
    classifier.current_group = classifier.new_group_index();
    if (classify)
      cnf = std::make_unique<qrx::TseitinCNFGenerator<qrx::itp::AtomClassifierSink>>(
          &tm, &classifier_sink, mode);
    else
      cnf = std::make_unique<qrx::TseitinCNFGenerator<qrx::DpllClauseSink>>(&tm, &dpll_sink, mode);
  }
  const Term_* atom(const std::string& name) {
    return tm.make_constant(tm.make_symbol(name, tm.get_bool_type()));
  }
  void push() {
    engine.push_backtrack_point();
    cnf->push_backtrack_point();
    classifier.push_backtrack_point();
  }
  void pop() {
    classifier.pop_backtrack_point();
    cnf->pop_backtrack_point();
    engine.pop_backtrack_point();
  }
  // The engine's values of the atoms (false for an atom without variable).
  std::map<const Term_*, bool> model(const std::vector<const Term_*>& atoms) const {
    std::map<const Term_*, bool> m;
    for (const Term_* a : atoms) {
      const int v = engine.term_var(a);
      m[a] = v >= 0 && engine.get_model_value(v) == qrx::l_True;
    }
    return m;
  }
};

// Random and/or/not/iff formulas over few atoms; built subformulas go back
// into the pool, so later formulas share them.
struct FormulaMaker {
  qrx::TermManager& tm;
  std::mt19937& rng;
  std::vector<const Term_*> pool;

  const Term_* make(int depth) {
    if (depth == 0 || rng() % 5 == 0) return pool[rng() % pool.size()];
    const Term_* x = make(depth - 1);
    const Term_* t = nullptr;
    switch (rng() % 4) {
    case 0:
      t = tm.make_and(x, make(depth - 1));
      break;
    case 1:
      t = tm.make_or(x, make(depth - 1));
      break;
    case 2:
      t = tm.make_iff(x, make(depth - 1));
      break;
    default:
      t = tm.make_not(x);
    }
    pool.push_back(t);
    return t;
  }
};

TEST(TseitinEngine, RandomFormulasAgreeWithATruthTable) {
  constexpr int kAtoms = 5;
  int sat = 0, unsat = 0, assumption_checks = 0;
  for (std::uint32_t seed = 1; seed <= 240; ++seed) {
    const int mode = seed % 2;
    const bool classify = seed % 3 == 0;
    Rig r(mode, classify);
    std::mt19937 rng(seed);
    std::vector<const Term_*> atoms;
    for (int i = 0; i < kAtoms; ++i)
      atoms.push_back(r.atom("x" + std::to_string(i)));
    FormulaMaker maker{r.tm, rng, atoms};
    std::vector<std::vector<const Term_*>> scopes(1); // asserted formulas per level
    const std::string what = "seed " + std::to_string(seed) + " mode " + std::to_string(mode);

    for (int step = 0; step < 8; ++step) {
      const unsigned op = rng() % 6;
      if (op == 0 && scopes.size() < 4) {
        r.push();
        scopes.emplace_back();
      } else if (op == 1 && scopes.size() > 1) {
        r.pop();
        scopes.pop_back();
      } else {
        const Term_* f = maker.make(2 + static_cast<int>(rng() % 3));
        // The generator refuses the constants; the pool holds none.
        r.cnf->convert(f);
        scopes.back().push_back(f);
      }
      // The truth table over every assignment, and the atoms each admits.
      std::vector<std::map<const Term_*, bool>> models;
      for (unsigned bits = 0; bits < (1u << kAtoms); ++bits) {
        std::map<const Term_*, bool> at;
        for (int i = 0; i < kAtoms; ++i)
          at[atoms[i]] = (bits >> i & 1u) != 0;
        bool all = true;
        for (const auto& level : scopes)
          for (const Term_* f : level)
            all = all && eval(r.tm, f, at);
        if (all) models.push_back(at);
      }
      const bool answer = r.engine.solve();
      ASSERT_EQ(answer, !models.empty()) << what << " step " << step;
      ++(answer ? sat : unsat);
      if (answer) {
        const auto m = r.model(atoms);
        for (const auto& level : scopes)
          for (const Term_* f : level)
            ASSERT_TRUE(eval(r.tm, f, m)) << what << " step " << step << ": model";
      }
      // Equisatisfiable under assumptions on two atoms.
      for (int k = 0; k < 2; ++k) {
        const Term_* p = atoms[rng() % kAtoms];
        const Term_* q = atoms[rng() % kAtoms];
        const bool vp = rng() % 2 != 0, vq = rng() % 2 != 0;
        std::vector<Lit> assumptions{mk_lit(r.dpll_sink.create_label(p), !vp),
                                     mk_lit(r.dpll_sink.create_label(q), !vq)};
        bool expect = false;
        for (const auto& at : models)
          expect = expect || (at.at(p) == vp && at.at(q) == vq);
        ASSERT_EQ(r.engine.solve(assumptions), expect) << what << " step " << step << " assumed";
        ++assumption_checks;
      }
    }
  }
  // Both answers occur often enough for the comparison to mean something.
  EXPECT_GT(sat, 200);
  EXPECT_GT(unsat, 200);
  EXPECT_GT(assumption_checks, 3000);
}

// Formulas 10^5 levels deep, each asserted the way it holds under a random
// witness assignment: the engine must find a model that satisfies it.
TEST(TseitinEngine, DeepFormulasConvertWithoutRecursion) {
  constexpr int kDepth = 100000;
  struct Shape {
    const char* what;
    // The formula one level above f, with the atom x.
    std::function<const Term_*(qrx::TermManager&, int level, const Term_* x, const Term_* f)> wrap;
  };
  const std::vector<Shape> shapes = {
      {"and, or and iff alternating, negations between",
       [](qrx::TermManager& tm, int i, const Term_* x, const Term_* f) {
         const Term_* g = i % 3 == 0   ? tm.make_and(x, f)
                          : i % 3 == 1 ? tm.make_or(f, x)
                                       : tm.make_iff(x, f);
         return i % 7 == 0 ? tm.make_not(g) : g;
       }},
      {"one long clause",
       [](qrx::TermManager& tm, int i, const Term_* x, const Term_* f) {
         return tm.make_or(i % 2 == 0 ? tm.make_not(x) : x, f);
       }},
      {"one long conjunction",
       [](qrx::TermManager& tm, int, const Term_* x, const Term_* f) { return tm.make_and(x, f); }},
      {"negations only",
       [](qrx::TermManager& tm, int, const Term_*, const Term_* f) { return tm.make_not(f); }},
  };
  for (const Shape& shape : shapes) {
    for (int mode : {0, 1}) {
      Rig r(mode, false);
      std::mt19937 rng(7);
      std::vector<const Term_*> atoms;
      std::map<const Term_*, bool> witness;
      for (int i = 0; i < 64; ++i) {
        atoms.push_back(r.atom("y" + std::to_string(i)));
        witness[atoms.back()] = rng() % 2 != 0;
      }
      const Term_* f = atoms[0];
      for (int i = 1; i <= kDepth; ++i)
        f = shape.wrap(r.tm, i, atoms[rng() % atoms.size()], f);
      if (!eval(r.tm, f, witness)) f = r.tm.make_not(f);
      r.cnf->convert(f);
      ASSERT_TRUE(r.engine.solve()) << shape.what << ", mode " << mode;
      EXPECT_TRUE(eval(r.tm, f, r.model(atoms))) << shape.what << ", mode " << mode;
    }
  }
}

} // namespace
