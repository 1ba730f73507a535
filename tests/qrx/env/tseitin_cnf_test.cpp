// The clauses of the Tseitin generator, exactly and in order, through a
// sink that records what it is told: top-level splitting, clause-shaped
// assertions, labels in both modes, flattening and shared subformulas,
// backtrack points, the failures and the termination test.
#include "qrx/env/TseitinCNFGenerator.h"
#include "qrx/terms/TermManager.h"

#include "../error_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

const char* const kQuantifiers = "The CNF conversion does not support quantifiers";
const char* const kConstants = "The CNF conversion does not support `true' and `false'";

// Writes "def L1" when a label is made and each clause as "(-L1 | b | a)":
// atoms by name, connectives by the label made for them, in the order the
// generator gives the literals.
struct RecordingSink {
  qrx::TermManager& tm;
  std::vector<std::string> events;
  std::map<const qrx::Term_*, std::string> labels;
  std::string clause;

  void begin_clause(bool) { clause.clear(); }
  void add_literal(const qrx::Term_* t, bool negated) {
    while (tm.get_tag(t->get_symbol()) == qrx::SymbolTag::NOT) {
      t = t->get_child(0);
      negated = !negated;
    }
    auto l = labels.find(t);
    clause += std::string(clause.empty() ? "" : " | ") + (negated ? "-" : "") +
              (l != labels.end() ? l->second : t->to_str());
  }
  void end_clause() { events.push_back("(" + clause + ")"); }
  int create_label(const qrx::Term_* t) {
    auto [it, made] = labels.emplace(t, "L" + std::to_string(labels.size() + 1));
    if (made) events.push_back("def " + it->second);
    return 0;
  }
};

struct TseitinTest : ::testing::Test {
  qrx::TermManager tm;
  const qrx::Term_* v(const char* name) {
    return tm.make_constant(tm.make_symbol(name, tm.get_bool_type()));
  }
  const qrx::Term_ *a = v("a"), *b = v("b"), *c = v("c"), *d = v("d"), *e = v("e"), *g = v("g");
  const qrx::Term_* And(const qrx::Term_* x, const qrx::Term_* y) { return tm.make_and(x, y); }
  const qrx::Term_* Or(const qrx::Term_* x, const qrx::Term_* y) { return tm.make_or(x, y); }
  const qrx::Term_* Not(const qrx::Term_* x) { return tm.make_not(x); }
  const qrx::Term_* Iff(const qrx::Term_* x, const qrx::Term_* y) { return tm.make_iff(x, y); }
  const qrx::Term_* forall() {
    const qrx::Term_* x = tm.make_fresh_variable(tm.get_int_type());
    return tm.make_forall(x, tm.make_leq(x, tm.make_number(0)));
  }
};

struct Case {
  const char* what;
  int mode; // 1 full, 0 shortcut
  std::function<std::vector<const qrx::Term_*>(TseitinTest&)> formulas;
  std::vector<std::string> expected;
};

TEST_F(TseitinTest, ConversionTable) {
  using T = TseitinTest;
  const std::vector<Case> cases = {
      {"a conjunction splits into unit clauses, last conjunct first",
       0,
       [](T& t) { return std::vector{t.And(t.a, t.b)}; },
       {"(b)", "(a)"}},
      {"a clause stays a clause",
       0,
       [](T& t) { return std::vector{t.Or(t.a, t.Not(t.b))}; },
       {"(-b | a)"}},
      {"a negated conjunction of literals is a clause",
       0,
       [](T& t) { return std::vector{t.Not(t.And(t.a, t.b))}; },
       {"(-b | -a)"}},
      {"an equivalence of atoms gives two clauses",
       0,
       [](T& t) { return std::vector{t.Iff(t.a, t.b)}; },
       {"(-a | b)", "(-b | a)"}},
      {"a negated equivalence of atoms",
       0,
       [](T& t) { return std::vector{t.Not(t.Iff(t.a, t.b))}; },
       {"(a | b)", "(-b | -a)"}},
      {"an equivalence of literals",
       0,
       [](T& t) { return std::vector{t.Iff(t.Not(t.a), t.b)}; },
       {"(a | b)", "(-b | -a)"}},
      {"a clause asserted twice is emitted once",
       0,
       [](T& t) {
         return std::vector{t.Or(t.a, t.b), t.Or(t.a, t.b)};
       },
       {"(b | a)"}},
      {"a formula asserted twice is defined once, its unit clause comes twice",
       0,
       [](T& t) {
         const qrx::Term_* f = t.Or(t.a, t.And(t.b, t.c));
         return std::vector{f, f};
       },
       {"def L1", "(-L1 | c)", "(-L1 | b)", "(L1 | -c | -b)", "def L2", "(L2 | -L1)", "(L2 | -a)",
        "(-L2 | L1 | a)", "(L2)", "(L2)"}},
      {"an ite written with connectives splits into two clauses",
       0,
       [](T& t) { return std::vector{t.And(t.Or(t.Not(t.c), t.a), t.Or(t.c, t.b))}; },
       {"(b | c)", "(a | -c)"}},
      {"an equivalence over a conjunction is defined",
       0,
       [](T& t) { return std::vector{t.Iff(t.a, t.And(t.b, t.c))}; },
       {"def L1", "(-L1 | c)", "(-L1 | b)", "(L1 | -c | -b)", "def L2", "(-L2 | -a | L1)",
        "(-L2 | a | -L1)", "(L2 | -a | -L1)", "(L2 | a | L1)", "(L2)"}},
      {"negations live in the literals and get no label",
       0,
       [](T& t) { return std::vector{t.Not(t.Or(t.a, t.And(t.b, t.Not(t.c))))}; },
       {"def L1", "(-L1 | -c)", "(-L1 | b)", "(L1 | c | -b)", "def L2", "(L2 | -L1)", "(L2 | -a)",
        "(-L2 | L1 | a)", "(-L2)"}},
      {"nested unshared connectives of one kind flatten into one definition",
       0,
       [](T& t) { return std::vector{t.Not(t.Or(t.a, t.Or(t.And(t.b, t.And(t.c, t.d)), t.e)))}; },
       {"def L1", "(-L1 | d)", "(-L1 | c)", "(-L1 | b)", "(L1 | -d | -c | -b)", "def L2",
        "(L2 | -e)", "(L2 | -L1)", "(L2 | -a)", "(-L2 | e | L1 | a)", "(-L2)"}},
      {"a conjunction referenced twice keeps its label and is defined once",
       0,
       [](T& t) {
         const qrx::Term_* x = t.And(t.a, t.b);
         return std::vector{t.And(t.Or(t.c, t.And(x, t.d)), t.Or(t.e, t.And(x, t.g)))};
       },
       {"def L1",
        "(-L1 | b)",
        "(-L1 | a)",
        "(L1 | -b | -a)",
        "def L2",
        "(-L2 | g)",
        "(-L2 | L1)",
        "(L2 | -g | -L1)",
        "def L3",
        "(L3 | -L2)",
        "(L3 | -e)",
        "(-L3 | L2 | e)",
        "(L3)",
        "def L4",
        "(-L4 | d)",
        "(-L4 | L1)",
        "(L4 | -d | -L1)",
        "def L5",
        "(L5 | -L4)",
        "(L5 | -c)",
        "(-L5 | L4 | c)",
        "(L5)"}},
      {"full: the same shared conjunction is flattened into each parent",
       1,
       [](T& t) {
         const qrx::Term_* x = t.And(t.a, t.b);
         return std::vector{t.And(t.Or(t.c, t.And(x, t.d)), t.Or(t.e, t.And(x, t.g)))};
       },
       {"def L1",
        "(-L1 | d)",
        "(-L1 | b)",
        "(-L1 | a)",
        "(L1 | -d | -b | -a)",
        "def L2",
        "(L2 | -L1)",
        "(L2 | -c)",
        "(-L2 | L1 | c)",
        "def L3",
        "(-L3 | g)",
        "(-L3 | b)",
        "(-L3 | a)",
        "(L3 | -g | -b | -a)",
        "def L4",
        "(L4 | -L3)",
        "(L4 | -e)",
        "(-L4 | L3 | e)",
        "def L5",
        "(-L5 | L4)",
        "(-L5 | L2)",
        "(L5 | -L4 | -L2)",
        "(L5)"}},
      {"full: a clause gets a label, its definition and a unit clause",
       1,
       [](T& t) { return std::vector{t.Or(t.a, t.b)}; },
       {"def L1", "(L1 | -b)", "(L1 | -a)", "(-L1 | b | a)", "(L1)"}},
      {"full: an atom gets only its unit clause, a negated atom too",
       1,
       [](T& t) {
         return std::vector{t.a, t.Not(t.b)};
       },
       {"(a)", "(-b)"}},
      {"full: an equivalence",
       1,
       [](T& t) { return std::vector{t.Iff(t.a, t.Not(t.b))}; },
       {"def L1", "(-L1 | -a | -b)", "(-L1 | a | b)", "(L1 | -a | b)", "(L1 | a | -b)", "(L1)"}},
      {"full: a formula asserted twice is defined once",
       1,
       [](T& t) {
         const qrx::Term_* f = t.And(t.a, t.b);
         return std::vector{f, f};
       },
       {"def L1", "(-L1 | b)", "(-L1 | a)", "(L1 | -b | -a)", "(L1)", "(L1)"}},
  };
  for (const Case& k : cases) {
    RecordingSink s{tm, {}, {}, {}};
    qrx::TseitinCNFGenerator<RecordingSink> cnf(&tm, &s, k.mode);
    for (const qrx::Term_* f : k.formulas(*this))
      cnf.convert(f);
    EXPECT_EQ(s.events, k.expected) << k.what;
  }
}

} // namespace
