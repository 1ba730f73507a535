// Integer equalities written as two bounds at one value, (<= k t k): the
// integer layer takes such pairs asserted below the first decision as
// equations, as it takes equalities. Five of them over ten bounded
// variables answer at once, and random systems of them (sat around a
// hidden point, or with any right-hand side), with inequalities, choices
// between pairs and a pair asserted inside a backtrack point, answer as z3
// does, with integral models that satisfy every constraint.
#include "qrx/env/Environment.h"
#include "qrx/laz/Solver.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qrx::Environment;
using qrx::QNumber;
using qrx::Term_;

// Σ a·x between lo and hi (one value for an equality written as bounds).
struct Row {
  std::vector<std::pair<long, int>> monos;
  long lo, hi;
};

// A conjunction of rows and of choices between two rows.
struct System {
  int nvars = 0;
  long bound = 0; // every variable in [-bound, bound]
  std::vector<Row> rows;
  std::vector<std::pair<Row, Row>> choices;
};

std::string num(long k) {
  return k < 0 ? "(- " + std::to_string(-k) + ")" : std::to_string(k);
}

std::string sum_text(const Row& r) {
  std::string s = "(+ 0";
  for (const auto& [a, i] : r.monos)
    s += " (* " + num(a) + " x" + std::to_string(i) + ")";
  return s + ")";
}

std::string row_text(const Row& r) {
  return "(<= " + num(r.lo) + " " + sum_text(r) + " " + num(r.hi) + ")";
}

// The SMT-LIB text of the system and of the rows added after it.
std::string smtlib(const System& s, const std::vector<Row>& extra) {
  std::ostringstream out;
  for (int i = 0; i < s.nvars; ++i)
    out << "(declare-fun x" << i << " () Int)\n";
  for (int i = 0; i < s.nvars; ++i)
    out << "(assert (<= " << num(-s.bound) << " x" << i << " " << s.bound << "))\n";
  for (const Row& r : s.rows)
    out << "(assert " << row_text(r) << ")\n";
  for (const auto& [a, b] : s.choices)
    out << "(assert (or " << row_text(a) << " " << row_text(b) << "))\n";
  for (const Row& r : extra)
    out << "(assert " << row_text(r) << ")\n";
  return out.str();
}

// z3's answer on the text: 1 sat, 0 unsat, -1 unknown.
int z3_answer(const std::string& text) {
  Z3_config cfg = Z3_mk_config();
  Z3_set_param_value(cfg, "timeout", "20000");
  Z3_context ctx = Z3_mk_context(cfg);
  Z3_del_config(cfg);
  const std::string r = Z3_eval_smtlib2_string(ctx, (text + "(check-sat)\n").c_str());
  Z3_del_context(ctx);
  return r.find("unsat") != std::string::npos ? 0 : r.find("sat") == 0 ? 1 : -1;
}

// Our side: the environment of the default configuration with models.
struct IntSolve {
  qrx::Configuration config;
  std::unique_ptr<Environment> env;
  qrx::TermManager* tm = nullptr;
  std::vector<const Term_*> x;

  explicit IntSolve(const System& s) {
    config.model_generation = true;
    env = std::make_unique<Environment>(&config, false);
    tm = env->get_term_manager();
    for (int i = 0; i < s.nvars; ++i)
      x.push_back(
          tm->make_constant(env->declare_function("x" + std::to_string(i), tm->get_int_type())));
    for (const Term_* v : x) {
      env->assert_formula(tm->make_leq(n(-s.bound), v));
      env->assert_formula(tm->make_leq(v, n(s.bound)));
    }
    for (const Row& r : s.rows)
      assert_row(r);
    for (const auto& [a, b] : s.choices)
      env->assert_formula(tm->make_or(formula(a), formula(b)));
  }
  const Term_* n(long k) { return tm->make_number(QNumber(k)); }
  const Term_* sum(const Row& r) {
    const Term_* t = n(0);
    for (const auto& [a, i] : r.monos)
      t = tm->make_plus(t, tm->make_times(n(a), x[static_cast<std::size_t>(i)]));
    return t;
  }
  const Term_* formula(const Row& r) {
    const Term_* t = sum(r);
    return tm->make_and(tm->make_leq(n(r.lo), t), tm->make_leq(t, n(r.hi)));
  }
  // The two bounds as two assertions.
  void assert_row(const Row& r) {
    const Term_* t = sum(r);
    env->assert_formula(tm->make_leq(n(r.lo), t));
    env->assert_formula(tm->make_leq(t, n(r.hi)));
  }
  // The integral value of every variable; empty when one has none.
  std::vector<QNumber> model() {
    std::vector<QNumber> values;
    for (const Term_* v : x) {
      QNumber q;
      const Term_* m = env->get_model_value(v);
      if (m == nullptr || !tm->is_number(m->get_symbol(), &q) || !q.is_integer()) return {};
      values.push_back(q);
    }
    return values;
  }
};

bool row_holds(const Row& r, const std::vector<QNumber>& at) {
  QNumber s;
  for (const auto& [a, i] : r.monos)
    s += QNumber(a) * at[static_cast<std::size_t>(i)];
  return !(s < QNumber(r.lo)) && !(QNumber(r.hi) < s);
}

// What fails in the model, or "".
std::string model_fault(const System& s, const std::vector<Row>& extra,
                        const std::vector<QNumber>& at) {
  if (at.size() != static_cast<std::size_t>(s.nvars)) return "a variable has no integral value";
  for (const QNumber& v : at)
    if (QNumber(s.bound) < QNumber::abs(v)) return "a value outside the box";
  for (const std::vector<Row>* rows : {&s.rows, &extra})
    for (const Row& r : *rows)
      if (!row_holds(r, at)) return "false: " + row_text(r);
  for (const auto& [a, b] : s.choices)
    if (!row_holds(a, at) && !row_holds(b, at)) return "both false: " + row_text(a);
  return "";
}

long pick(std::mt19937& rng, long lo, long hi) {
  return lo + static_cast<long>(rng() % static_cast<unsigned long>(hi - lo + 1));
}

TEST(LazPairedBounds, FiveEqualitiesWrittenAsBoundsAnswerAtOnce) {
  // Ten variables in [-1000, 1000] and five equalities, each as two bounds:
  // satisfiable (z3 answers sat). The search by branching alone ran into
  // its bound on integer branches.
  System s;
  s.nvars = 10;
  s.bound = 1000;
  s.rows = {{{{1, 5}, {9, 3}, {-1, 2}, {4, 8}, {-9, 4}}, -9, -9},
            {{{-8, 2}, {-6, 9}, {-8, 5}, {5, 1}, {1, 8}}, -13, -13},
            {{{-6, 7}, {-5, 2}, {-4, 0}, {-8, 9}}, -6, -6},
            {{{5, 9}, {-8, 0}, {1, 2}}, 11, 11},
            {{{-9, 1}, {7, 6}}, 10, 10}};
  IntSolve r(s);
  ASSERT_EQ(r.env->check(), 1);
  EXPECT_EQ(model_fault(s, {}, r.model()), "");
  // 2·x0 + 4·x1 = 7 has no integer solution: unsatisfiable by parity.
  r.env->push_backtrack_point();
  const Row odd{{{2, 0}, {4, 1}}, 7, 7};
  r.assert_row(odd);
  EXPECT_EQ(r.env->check(), 0);
  // The pair leaves with its backtrack point.
  r.env->pop_backtrack_point();
  ASSERT_EQ(r.env->check(), 1);
  EXPECT_EQ(model_fault(s, {}, r.model()), "");
}

TEST(LazPairedBounds, RandomEqualitiesAsBoundsAgreeWithZ3) {
  int sat = 0, unsat = 0, extra_sat = 0, extra_unsat = 0;
  for (std::uint32_t seed = 1; seed <= 150; ++seed) {
    std::mt19937 rng(seed * 2654435761u + 3);
    System s;
    s.nvars = static_cast<int>(pick(rng, 3, 10));
    s.bound = seed % 3 == 0 ? 6 : seed % 3 == 1 ? 50 : 1000;
    std::vector<long> at;
    for (int i = 0; i < s.nvars; ++i)
      at.push_back(pick(rng, -s.bound, s.bound));
    // Around the hidden point in most systems; any right-hand side else.
    const bool hidden = seed % 4 != 0;
    const auto row = [&](bool equality) {
      Row r;
      for (int t = static_cast<int>(pick(rng, 1, 5)); t > 0; --t) {
        const int i = static_cast<int>(rng() % static_cast<unsigned>(s.nvars));
        bool dup = false;
        for (const auto& m : r.monos)
          dup = dup || m.second == i;
        const long a = pick(rng, -9, 9);
        if (!dup && a != 0) r.monos.emplace_back(a, i);
      }
      if (r.monos.empty()) r.monos.emplace_back(1, 0);
      long v = 0;
      for (const auto& [a, i] : r.monos)
        v += a * at[static_cast<std::size_t>(i)];
      if (!hidden) v = pick(rng, -20, 20);
      r.lo = equality ? v : v - pick(rng, 0, 3);
      r.hi = equality ? v : v + pick(rng, 0, 3);
      return r;
    };
    for (int k = static_cast<int>(pick(rng, 1, 6)); k > 0; --k)
      s.rows.push_back(row(true));
    for (int k = static_cast<int>(pick(rng, 0, 2)); k > 0; --k)
      s.rows.push_back(row(false));
    for (int k = static_cast<int>(pick(rng, 0, 2)); k > 0; --k) {
      Row a = row(true);
      s.choices.emplace_back(a, row(true));
    }
    const std::vector<Row> extra = {row(true)};
    const std::string what = "seed " + std::to_string(seed) + "\n" + smtlib(s, extra);
    const int expect = z3_answer(smtlib(s, {}));
    const int expect_extra = z3_answer(smtlib(s, extra));
    if (expect < 0 || expect_extra < 0) continue;
    IntSolve r(s);
    // The search answers or gives up (its bound); it never answers wrong.
    const auto answer = [&](const std::vector<Row>& rows, int want) {
      try {
        const int got = r.env->check();
        EXPECT_EQ(got, want) << what;
        if (got == 1) {
          EXPECT_EQ(model_fault(s, rows, r.model()), "") << what;
        }
        return got;
      } catch (const qrx::laz::Solver::limit_reached&) {
        return -1;
      }
    };
    const int got = answer({}, expect);
    sat += got == 1;
    unsat += got == 0;
    r.env->push_backtrack_point();
    r.assert_row(extra[0]);
    const int got_extra = answer(extra, expect_extra);
    extra_sat += got_extra == 1;
    extra_unsat += got_extra == 0;
    r.env->pop_backtrack_point();
    answer({}, expect);
    if (::testing::Test::HasFailure()) break;
  }
  // Both answers come up often enough for the checks to bite.
  EXPECT_GT(sat, 40);
  EXPECT_GT(unsat, 15);
  EXPECT_GT(extra_sat, 20);
  EXPECT_GT(extra_unsat, 20);
}

} // namespace
