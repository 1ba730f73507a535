// The SAT-level preprocessor: clause states and their classification,
// elimination and subsumption, and the answers and models of modes 1 and 2
// against mode 0, brute force and the reference `minisat` binary, in single
// checks and across backtrack points.
#include "../error_text.h"
#include "qrx/dpll/DpllPreprocessor.h"
#include "qrx/dpll/cnf.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using qrx::DpllPreprocessor;
using qrx::DpllSolver;
using qrx::dpll::Clause;
using qrx::dpll::Lit;
using qrx::dpll::mk_lit;

Lit pos(int v) {
  return mk_lit(v, false);
}
Lit neg(int v) {
  return mk_lit(v, true);
}

struct Engine {
  qrx::Configuration config;
  std::unique_ptr<DpllSolver> s;
  explicit Engine(int mode, int vars = 0) {
    config.dpll.preprocessor.mode = mode;
    s = std::make_unique<DpllSolver>(&config.dpll, nullptr);
    for (int i = 0; i < vars; ++i)
      s->new_var();
  }
};

Clause* add(DpllSolver& s, std::vector<Lit> lits) {
  return s.add_clause_inplace(lits, false, false);
}

std::string text(const Clause& c) {
  std::ostringstream os;
  os << c;
  return os.str();
}

// Every clause of the cnf has a literal true in the engine's model.
bool model_satisfies(const DpllSolver& s, const qrx_test::Cnf& cnf) {
  for (const auto& c : cnf.clauses) {
    bool sat = false;
    for (int d : c) {
      const Lit l = qrx_test::to_lit(d);
      const qrx::lbool m = s.get_model_value(qrx::dpll::var(l));
      sat = sat || ((m & 2) == 0 && (m ^ static_cast<qrx::lbool>(l & 1)) == qrx::l_True);
    }
    if (!sat) return false;
  }
  return true;
}

int eliminated(const DpllSolver& s) {
  int n = 0;
  for (int v = 0; v < s.next_var(); ++v)
    n += s.preprocessor()->has_been_eliminated(v) ? 1 : 0;
  return n;
}

TEST(DpllPreprocessor, ConstructionAndClauseWords) {
  {
    qrx::Configuration config;
    config.dpll.preprocessor.mode = 1;
    config.proof_generation = true;
    EXPECT_EQ(qrx_test::message_of([&] { DpllSolver s(&config.dpll, nullptr); }),
              "proof generation is not compatible with SAT-level preprocessing");
  }
  Engine off(0, 3);
  EXPECT_EQ(off.s->preprocessor(), nullptr);
  Clause* c = add(*off.s, {pos(0), neg(1)});
  EXPECT_FALSE(c->has_preprocessor_words());
  EXPECT_EQ(text(*c), "C0(0 ~1 S:A L:-1 lrnt:0)");

  Engine on(1, 4);
  ASSERT_NE(on.s->preprocessor(), nullptr);
  Clause* base = add(*on.s, {pos(0), neg(1)});
  EXPECT_TRUE(base->has_preprocessor_words());
  EXPECT_EQ(DpllPreprocessor::btvar(*base), -1);
  EXPECT_EQ(on.s->preprocessor()->get_number_of_active_occurences(0), 1);
  const int b = on.s->push_backtrack_point();
  EXPECT_TRUE(on.s->preprocessor()->is_frozen(b));
  EXPECT_TRUE(on.s->preprocessor()->is_bt_point(b));
  Clause* inner = add(*on.s, {pos(2), pos(3)});
  EXPECT_EQ(DpllPreprocessor::btvar(*inner), b);
  EXPECT_EQ(inner->signature(), inner->compute_signature(b));
  EXPECT_EQ(text(*inner).substr(text(*inner).find(" S:")), " S:A L:4 lrnt:0)");
  on.s->pop_backtrack_point();
  EXPECT_EQ(on.s->preprocessor()->get_number_of_active_occurences(2), 0);
}

TEST(DpllPreprocessor, Classification) {
  // Variables 0..3; the point's variable is 4, asserted at level 1.
  Engine e(1, 4);
  DpllPreprocessor& p = *e.s->preprocessor();
  Clause* base = add(*e.s, {pos(0), pos(1)});
  Clause* twice = add(*e.s, {pos(2), pos(3)});
  e.s->push_backtrack_point();
  Clause* inner = add(*e.s, {pos(0), pos(2)});
  int level = 0;
  Lit unit = qrx::dpll::lit_Undef;
  EXPECT_EQ(p.check_satsified(*base, level, unit), 0);
  EXPECT_EQ(unit, qrx::dpll::lit_Undef);
  // x0 true at level 2 satisfies both clauses above their own levels.
  e.s->new_decision_level();
  e.s->unchecked_enqueue(pos(0), nullptr);
  for (Clause* c : {base, inner}) {
    EXPECT_EQ(p.check_satsified(*c, level, unit), 2) << *c;
    EXPECT_EQ(level, 2) << *c;
  }
  EXPECT_EQ(p.check_satsified(*twice, level, unit), 0);
  e.s->cancel_until(1);
  // ~x2 at level 2 leaves x3 as the unit of (x2 x3).
  e.s->new_decision_level();
  e.s->unchecked_enqueue(neg(2), nullptr);
  EXPECT_EQ(p.check_satsified(*twice, level, unit), 0);
  EXPECT_EQ(unit, pos(3));
  e.s->cancel_until(1);
  // x2 at level 1: the inner clause is satisfied at its own level (dropped),
  // the base clause above its own (ignored under level 1).
  e.s->unchecked_enqueue(pos(2), nullptr);
  EXPECT_EQ(p.check_satsified(*inner, level, unit), 4);
  EXPECT_EQ(p.check_satsified(*twice, level, unit), 2);
  EXPECT_EQ(level, 1);
  // A clause whose variable repeats is dropped whatever the assignment.
  std::vector<Lit> rep{pos(3), neg(3)};
  Clause* r = Clause::create(true, 99, rep, false, false);
  EXPECT_EQ(p.check_satsified(*r, level, unit), 4);
  Clause::release(r);
}

// A run at the first simplification eliminates what it can; the model is
// extended over the eliminated variables.
TEST(DpllPreprocessor, EliminationAndModelExtension) {
  struct Case {
    const char* what;
    std::vector<std::vector<int>> clauses;
    int value; // model value of x1 when eliminated: 1 true, 0 false, -1 either
  };
  const std::vector<Case> cases = {
      // Only positive occurrences: true; only negative ones: false.
      {"pure positive", {{1, 2}, {1, 3}, {2, 3, 4}, {2, -3}, {-2, 4}}, 1},
      {"pure negative", {{-1, 2}, {-1, 3}, {2, 3, 4}, {2, -3}, {-2, 4}}, 0},
      {"resolved", {{1, 2}, {-1, 3}, {2, 3, 4}, {-2, -3}, {-4, 2}}, -1},
      {"unsatisfiable", {{1, 2}, {-1, 2}, {-2, 3}, {-2, -3}, {3, 4}}, -1},
  };
  for (const Case& k : cases) {
    qrx_test::Cnf cnf;
    cnf.vars = 4;
    cnf.clauses = k.clauses;
    Engine e(1);
    qrx_test::load(*e.s, cnf);
    const bool sat = e.s->solve();
    EXPECT_EQ(sat, qrx_test::brute_sat(cnf, {})) << k.what;
    if (!sat) continue;
    EXPECT_GT(eliminated(*e.s), 0) << k.what;
    EXPECT_TRUE(model_satisfies(*e.s, cnf)) << k.what;
    if (k.value >= 0 && e.s->preprocessor()->has_been_eliminated(0)) {
      EXPECT_EQ(e.s->get_model_value(0), k.value == 1 ? qrx::l_True : qrx::l_False) << k.what;
    }
  }
}

TEST(DpllPreprocessor, OccurrenceBoundAndFrozenVariables) {
  // x0 occurs in 21 clauses of each polarity: never eliminated. Everything
  // else is frozen but x44, which goes.
  Engine e(1, 45);
  for (int v = 1; v < 44; ++v)
    e.s->set_frozen(v, true);
  for (int i = 0; i < 21; ++i) {
    add(*e.s, {pos(0), pos(2 + i), pos(23 + i)});
    add(*e.s, {neg(0), neg(2 + i), pos(23 + i)});
  }
  add(*e.s, {pos(44), pos(1)});
  add(*e.s, {neg(44), pos(2)});
  add(*e.s, {pos(1), pos(2), pos(3)});
  ASSERT_TRUE(e.s->solve());
  EXPECT_FALSE(e.s->preprocessor()->has_been_eliminated(0));
  EXPECT_TRUE(e.s->preprocessor()->has_been_eliminated(44));
  EXPECT_EQ(eliminated(*e.s), 1);
}

TEST(DpllPreprocessor, SubsumptionAndStrengthening) {
  // (x0 x1) subsumes (x0 x1 x2) and strengthens (x0 ~x1 x4) to (x0 x4);
  // nothing is eliminated (every variable frozen).
  Engine e(2, 6);
  for (int v = 0; v < 6; ++v)
    e.s->set_frozen(v, true);
  add(*e.s, {pos(0), pos(1)});
  Clause* sub = add(*e.s, {pos(0), pos(1), pos(2)});
  add(*e.s, {pos(0), neg(1), pos(4)});
  add(*e.s, {pos(5), pos(2), pos(3)});
  add(*e.s, {neg(5), pos(2), pos(4)});
  add(*e.s, {pos(5), neg(3), pos(4)});
  add(*e.s, {neg(5), neg(2), neg(4)});
  sub->add_ref();
  ASSERT_TRUE(e.s->solve());
  EXPECT_EQ(DpllPreprocessor::state(*sub), DpllPreprocessor::DROPPED);
  Clause::release(sub);
  const auto set = qrx_test::clause_set(e.s->clauses_);
  EXPECT_NE(std::find(set.begin(), set.end(), std::vector<Lit>{pos(0), pos(4)}), set.end());
}

struct Instance {
  std::string name;
  qrx_test::Cnf cnf;
};

std::vector<Instance> instances() {
  std::vector<Instance> v;
  for (std::uint32_t seed = 1; seed <= 5; ++seed) {
    v.push_back(
        {"3sat-120-below-" + std::to_string(seed), qrx_test::random_ksat(120, 460, 3, 40 + seed)});
    v.push_back({"3sat-120-threshold-" + std::to_string(seed),
                 qrx_test::random_ksat(120, 511, 3, 40 + seed)});
    v.push_back(
        {"3sat-120-above-" + std::to_string(seed), qrx_test::random_ksat(120, 560, 3, 40 + seed)});
  }
  v.push_back({"php-6-5", qrx_test::pigeonhole(6, 5)});
  v.push_back({"php-5-5", qrx_test::pigeonhole(5, 5)});
  v.push_back({"parity-20-differ", qrx_test::parity_chains(20, true, 3)});
  v.push_back({"parity-20-agree", qrx_test::parity_chains(20, false, 3)});
  v.push_back({"colour-40-3-sparse", qrx_test::colouring(40, 60, 3, 2)});
  v.push_back({"colour-40-3-dense", qrx_test::colouring(40, 140, 3, 2)});
  return v;
}

// Modes 1 and 2 answer as mode 0 and as the `minisat` binary; their models,
// extended over the eliminated variables, satisfy the original clauses.
TEST(DpllPreprocessor, ModesAgreeWithReference) {
  int eliminating = 0;
  for (const Instance& inst : instances()) {
    const std::string file =
        qrx_test::write_temp("qrx-pre-" + inst.name + ".cnf", qrx_test::to_dimacs(inst.cnf));
    const int minisat = qrx_test::run_oracle("minisat -verb=0", file);
    std::remove(file.c_str());
    ASSERT_NE(minisat, -1) << inst.name;
    for (int mode = 0; mode <= 2; ++mode) {
      Engine e(mode);
      qrx_test::load(*e.s, inst.cnf);
      const bool sat = e.s->solve();
      EXPECT_EQ(sat ? 10 : 20, minisat) << inst.name << " mode " << mode;
      if (sat) {
        EXPECT_TRUE(model_satisfies(*e.s, inst.cnf)) << inst.name << " mode " << mode;
      }
      if (mode != 0 && eliminated(*e.s) > 0) ++eliminating;
    }
  }
  EXPECT_GT(eliminating, 10);
}

// Random rounds of checks with assumptions and nested backtrack points over
// a preprocessed formula, each answer against brute force and mode 0.
TEST(DpllPreprocessor, IncrementalRoundsAgreeWithBruteForce) {
  int survived = 0, answers[2] = {0, 0};
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    for (int mode = 1; mode <= 2; ++mode) {
      std::mt19937 rng(seed);
      const int base_vars = 10;
      qrx_test::Cnf cnf =
          qrx_test::random_ksat(base_vars, 28 + static_cast<int>(seed % 9), 3, seed);
      Engine e(mode), ref(0);
      qrx_test::load(*e.s, cnf);
      qrx_test::load(*ref.s, cnf);
      // Variables of the user (the points' variables are not among them).
      std::vector<int> user;
      for (int v = 0; v < base_vars; ++v)
        user.push_back(v);
      const std::string what = "seed " + std::to_string(seed) + " mode " + std::to_string(mode);
      auto check = [&](const qrx_test::Cnf& f, const std::vector<Lit>& assume, const char* step) {
        // Brute force over the user variables, renumbered densely.
        qrx_test::Cnf dense;
        dense.vars = static_cast<int>(user.size());
        std::vector<int> index(static_cast<std::size_t>(e.s->next_var()), -1);
        for (std::size_t i = 0; i < user.size(); ++i)
          index[static_cast<std::size_t>(user[i])] = static_cast<int>(i);
        auto renum = [&](int d) {
          const int v = index[static_cast<std::size_t>(std::abs(d) - 1)] + 1;
          return d < 0 ? -v : v;
        };
        for (const auto& c : f.clauses) {
          std::vector<int> r;
          for (int d : c)
            r.push_back(renum(d));
          dense.clauses.push_back(r);
        }
        std::vector<Lit> units;
        for (Lit a : assume)
          units.push_back(
              mk_lit(index[static_cast<std::size_t>(qrx::dpll::var(a))], qrx::dpll::sign(a)));
        const bool expect = qrx_test::brute_sat(dense, units);
        ASSERT_EQ(e.s->solve(assume), expect) << what << " " << step;
        ASSERT_EQ(ref.s->solve(assume), expect) << what << " " << step << " (mode 0)";
        ++answers[expect ? 0 : 1];
        if (expect) {
          EXPECT_TRUE(model_satisfies(*e.s, f)) << what << " " << step;
          for (Lit a : assume)
            EXPECT_EQ(e.s->get_model_value(qrx::dpll::var(a)),
                      qrx::dpll::sign(a) ? qrx::l_False : qrx::l_True)
                << what << " " << step;
        }
      };
      auto random_assumptions = [&] {
        std::vector<Lit> a;
        for (int i = 0; i < static_cast<int>(rng() % 3); ++i)
          a.push_back(mk_lit(user[rng() % user.size()], (rng() & 1) != 0));
        return a;
      };
      check(cnf, {}, "base");
      struct Scope {
        qrx_test::Cnf cnf;
        std::size_t users;
      };
      std::vector<Scope> scopes;
      qrx_test::Cnf cur = cnf;
      for (int depth = 0; depth < 2; ++depth) {
        scopes.push_back({cur, user.size()});
        e.s->push_backtrack_point();
        ref.s->push_backtrack_point();
        for (int i = 0; i < 2; ++i) {
          const int v = e.s->new_var();
          ASSERT_EQ(ref.s->new_var(), v);
          user.push_back(v);
        }
        for (int i = 0; i < 3 + static_cast<int>(rng() % 4); ++i) {
          std::vector<int> c;
          std::vector<Lit> lits;
          for (int j = 0; j < 2 + static_cast<int>(rng() % 2); ++j) {
            const int v = user[rng() % user.size()];
            const bool n = (rng() & 1) != 0;
            c.push_back(n ? -(v + 1) : v + 1);
            lits.push_back(mk_lit(v, n));
          }
          cur.clauses.push_back(c);
          std::vector<Lit> copy = lits;
          add(*e.s, lits);
          add(*ref.s, copy);
        }
        check(cur, {}, "pushed");
        check(cur, random_assumptions(), "pushed, assuming");
      }
      while (!scopes.empty()) {
        e.s->pop_backtrack_point();
        ref.s->pop_backtrack_point();
        user.resize(scopes.back().users);
        cur = scopes.back().cnf;
        scopes.pop_back();
        check(cur, {}, "popped");
        check(cur, random_assumptions(), "popped, assuming");
      }
      survived += eliminated(*e.s) > 0 ? 1 : 0;
    }
  }
  EXPECT_GT(answers[0], 100);
  EXPECT_GT(answers[1], 30);
  // Eliminations of the base formula outlive the points.
  EXPECT_GT(survived, 20);
}

// Short scripts of incremental use whose answers must outlast pushes and
// pops. Steps, separated by ';': "v N" makes N variables, a list of
// DIMACS literals adds a clause, "push" and "pop", and "sat" or "unsat"
// solves under the DIMACS assumptions that follow; after "/" come the
// literals the final conflict must hold, in any order.
TEST(DpllPreprocessor, AnswersOutlastPointsTable) {
  struct Row {
    const char* name;
    int mode;
    qrx_test::Cnf base;
    const char* script;
  };
  const char* again = "unsat; push; pop; unsat; push; unsat; pop; unsat";
  const std::vector<Row> rows{
      {"a refutation of the preprocessor, empty point", 1, qrx_test::parity_chains(8, true, 5),
       again},
      {"a refutation of the preprocessor, empty point", 2, qrx_test::parity_chains(9, true, 1),
       again},
      {"a level-0 conflict left by the preprocessor",
       1,
       {},
       "v 16; 9; -12; -13 8; 13 10; -13 -10; 14 10; 14 -10; 14 11; -14 -11; 15; 14; -16 8;"
       "-16 -10; 16 10; 8 -10; -3; sat; -8; push; unsat; pop; unsat"},
      {"a point denied by a strengthened clause",
       1,
       {},
       "v 3; push; v 11; 2 10; -14 -10; -2 10; 14 2; 14 11; -14 -11; 15 11; 15 14; 15 12; 12;"
       "15; 11 2; -11 -2; -11 2; 11 -2; push; -3; unsat; pop; unsat; pop; sat"},
      {"a unit on an eliminated variable", 1, {}, "v 7; -3; -7; 4; sat; -6; sat; 2; unsat -2 / 2"},
      {"a unit on an eliminated variable", 2, {}, "v 7; -3; -7; 4; sat; -6; sat; 2; unsat -2 / 2"},
      {"no stale blame once the clauses are unsatisfiable",
       0,
       {},
       "v 2; 1 2; unsat -1 -2 / 1 2; push; 1; -1; unsat -2 /; pop; sat -2"},
      {"no stale blame once the clauses are unsatisfiable",
       1,
       {},
       "v 2; 1 2; unsat -1 -2 / 1 2; push; 1; -1; unsat -2 /; pop; sat -2"},
  };
  // A failed step ends its row only.
  auto run = [](const Row& row) {
    Engine e(row.mode);
    qrx_test::load(*e.s, row.base);
    std::istringstream steps(row.script);
    std::string step;
    for (int n = 1; std::getline(steps, step, ';'); ++n) {
      const std::string what = std::string(row.name) + " (mode " + std::to_string(row.mode) +
                               "), step " + std::to_string(n) + ": " + step;
      std::istringstream in(step);
      std::string head;
      in >> head;
      std::vector<Lit> lits;
      auto read_lits = [&](std::vector<Lit>& out) {
        std::string t;
        while (in >> t && t != "/")
          out.push_back(qrx_test::to_lit(std::stoi(t)));
        return t == "/";
      };
      if (head == "v") {
        int k = 0;
        in >> k;
        while (k-- > 0)
          e.s->new_var();
      } else if (head == "push") {
        e.s->push_backtrack_point();
      } else if (head == "pop") {
        e.s->pop_backtrack_point();
      } else if (head == "sat" || head == "unsat") {
        const bool blame = read_lits(lits);
        ASSERT_EQ(e.s->solve(lits), head == "sat") << what;
        if (blame) {
          std::vector<Lit> expected;
          read_lits(expected);
          std::vector<Lit> got = e.s->final_conflict_;
          std::sort(got.begin(), got.end());
          std::sort(expected.begin(), expected.end());
          EXPECT_EQ(got, expected) << what;
        }
      } else {
        lits.push_back(qrx_test::to_lit(std::stoi(head)));
        read_lits(lits);
        add(*e.s, lits);
      }
    }
  };
  for (const Row& row : rows)
    run(row);
}

} // namespace
