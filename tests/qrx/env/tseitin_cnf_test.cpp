// The clauses of the Tseitin generator, exactly and in order, through a
// sink that records what it is told: top-level splitting, clause-shaped
// assertions, labels in both modes, flattening and shared subformulas,
// backtrack points, the failures and the termination test.
#include "qrx/env/TseitinCNFGenerator.h"
#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The failure tests compare this text with the thrown message character for character, so
// rewording the generator's message means changing it here too.
const char* const kQuantifiers = "The CNF conversion does not support quantifiers";

// Writes "def L1" when a label is asked for and each clause as "(-L1 | b | a)":
// atoms by name, connectives by the label made for them, in the order the
// generator gives the literals.
struct RecordingSink {
  qrx::TermManager& tm;
  std::vector<std::string> events;
  // Keyed by term and never shrunk, not even when the generator pops. A connective defined again
  // after a pop therefore gets its old name back, while a connective seen for the first time takes
  // the next free number.
  std::map<const qrx::Term_*, std::string> labels;
  std::string clause;

  void begin_clause(bool) { clause.clear(); }
  void add_literal(const qrx::Term_* t, bool negated) {
    // The generator may hand over a literal whose term is itself a negation. Each NOT peeled off
    // flips the sign, so the first clause of (not a) = b, given as the negation of (not a)
    // together with b, is recorded as "(a | b)".
    while (tm.get_tag(t->get_symbol()) == qrx::SymbolTag::NOT) {
      t = t->get_child(0);
      negated = !negated;
    }
    // The lookup comes after the negations are peeled off, because labels are stored for the
    // connective underneath. A connective used before create_label was called for it would show up
    // spelled out as a term, which makes a wrong order visible in the expected lists.
    auto l = labels.find(t);
    clause += std::string(clause.empty() ? "" : " | ") + (negated ? "-" : "") +
              (l != labels.end() ? l->second : t->to_str());
  }
  void end_clause() { events.push_back("(" + clause + ")"); }
  int create_label(const qrx::Term_* t) {
    // The number is computed before the insertion, so the first label is L1. emplace leaves an
    // existing entry alone, so a repeated definition still records a "def" event but under the
    // same name.
    auto it = labels.emplace(t, "L" + std::to_string(labels.size() + 1)).first;
    events.push_back("def " + it->second);
    return 0;
  }
};

// GoogleTest builds a new fixture for each test, so terms are shared between the cases of one test
// but not between tests.
struct TseitinTest : ::testing::Test {
  qrx::TermManager tm;
  const qrx::Term_* v(const char* name) {
    return tm.make_constant(tm.make_symbol(name, tm.get_bool_type()));
  }
  // These initializers call v(), which uses tm, and members are initialized in declaration order,
  // so tm has to stay declared above them.
  const qrx::Term_ *a = v("a"), *b = v("b"), *c = v("c"), *d = v("d"), *e = v("e"), *g = v("g");
  const qrx::Term_* And(const qrx::Term_* x, const qrx::Term_* y) { return tm.make_and(x, y); }
  const qrx::Term_* Or(const qrx::Term_* x, const qrx::Term_* y) { return tm.make_or(x, y); }
  const qrx::Term_* Not(const qrx::Term_* x) { return tm.make_not(x); }
  const qrx::Term_* Iff(const qrx::Term_* x, const qrx::Term_* y) { return tm.make_iff(x, y); }
  // Each call makes a fresh bound variable, so two calls do not build the same formula.
  const qrx::Term_* forall() {
    const qrx::Term_* x = tm.make_fresh_variable(tm.get_int_type());
    return tm.make_forall(x, tm.make_leq(x, tm.make_number(0)));
  }
};

// The formulas are built by a function of the fixture because the terms have to come from the term
// manager of the running test.
struct Case {
  const char* what;
  int mode; // 1 full, 0 shortcut
  std::function<std::vector<const qrx::Term_*>(TseitinTest&)> formulas;
  std::vector<std::string> expected;
};

TEST_F(TseitinTest, ConversionTable) {
  using T = TseitinTest;
  // The lists follow fixed patterns. Operands appear last first. A conjunction L gives one (-L |
  // operand) per operand and then L with all operands negated; a disjunction gives one (L |
  // -operand) per operand and then -L with all operands. Operands are defined before the
  // connective that uses them, and the unit clause of the asserted formula comes last.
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
         // The two calls build equal disjunctions, and the second conversion adds no event. This
         // differs from the next case, where a defined formula repeats its unit clause.
         return std::vector{t.Or(t.a, t.b), t.Or(t.a, t.b)};
       },
       {"(b | a)"}},
      {"a formula asserted twice is defined once, its unit clause comes twice",
       0,
       [](T& t) {
         // One disjunct is a conjunction, so this is not clause-shaped and the disjunction itself
         // gets a label: L1 is b & c, L2 is a | L1. Converting f again finds both definitions and
         // adds just "(L2)".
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
         // Two conjunctions refer to x, so it becomes L1 instead of being flattened. The last
         // conjunct goes first: L2 is L1 & g and L3 is e | L2, asserted at once; then L4 is L1 & d
         // and L5 is c | L4, with no second definition of L1.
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
         // In this mode the reference count of x does not matter: its operands a and b appear
         // directly in L1 (with d) and in L3 (with g). The top conjunction is not split either,
         // but becomes L5, the only label asserted by a unit clause.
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
         // The second conversion finds L1 already defined and adds only the unit clause.
         const qrx::Term_* f = t.And(t.a, t.b);
         return std::vector{f, f};
       },
       {"def L1", "(-L1 | b)", "(-L1 | a)", "(L1 | -b | -a)", "(L1)", "(L1)"}},
  };
  for (const Case& k : cases) {
    // A new sink and generator for each case make the labels start at L1 again and keep
    // definitions, emitted clauses and reference counts from leaking between cases, although the
    // terms are shared.
    RecordingSink s{tm, {}, {}, {}};
    qrx::TseitinCNFGenerator<RecordingSink> cnf(&tm, &s, k.mode);
    for (const qrx::Term_* f : k.formulas(*this))
      cnf.convert(f);
    EXPECT_EQ(s.events, k.expected) << k.what;
  }
}

} // namespace

// Quantifiers anywhere are refused in both modes; the clauses emitted
// before stay.
TEST_F(TseitinTest, RefusedFormulas) {
  using T = TseitinTest;
  struct Refused {
    const char* what;
    std::function<const qrx::Term_*(T&)> formula;
    const char* message;
    std::vector<std::string> shortcut_before; // emitted before the failure
  };
  // The deep case records nothing, not even a label, since the quantifier is met before any
  // connective above it is defined. In the last case the second conjunct is converted first, so
  // its clause is already in the sink when the quantifier in the first one is reached.
  const std::vector<Refused> cases = {
      {"a quantifier at the top", [](T& t) { return t.forall(); }, kQuantifiers, {}},
      {"a negated quantifier at the top", [](T& t) { return t.Not(t.forall()); }, kQuantifiers, {}},
      {"a quantifier among the literals of a clause",
       [](T& t) { return t.Or(t.a, t.Not(t.forall())); },
       kQuantifiers,
       {}},
      {"a quantifier in an equivalence of literals",
       [](T& t) { return t.Iff(t.forall(), t.b); },
       kQuantifiers,
       {}},
      {"a quantifier deep inside",
       [](T& t) { return t.Or(t.a, t.And(t.b, t.Iff(t.c, t.forall()))); },
       kQuantifiers,
       {}},
      {"a quantifier as the second conjunct",
       [](T& t) { return t.And(t.forall(), t.Or(t.a, t.b)); },
       kQuantifiers,
       {"(b | a)"}},
  };
  for (const Refused& k : cases) {
    for (int mode : {0, 1}) {
      RecordingSink s{tm, {}, {}, {}};
      qrx::TseitinCNFGenerator<RecordingSink> cnf(&tm, &s, mode);
      const qrx::Term_* f = k.formula(*this);
      // Stays in place if convert returns normally, so a missing refusal fails the comparison
      // below. An exception of another type is not caught here and fails the test as well.
      std::string message = "(no error)";
      try {
        cnf.convert(f);
      } catch (const qrx::CNFGenerator::error& e) {
        message = e.get_message();
      }
      EXPECT_EQ(message, k.message) << k.what << ", mode " << mode;
      // What the full mode emits before a failure is not pinned down; only its message is checked.
      if (mode == 0) {
        EXPECT_EQ(s.events, k.shortcut_before) << k.what;
      }
    }
  }
}

// The constants true and false, which makers that do not simplify leave in
// formulas, are literals fixed by a unit clause, once, in both modes.
TEST_F(TseitinTest, ConstantsAreFixedLiterals) {
  const qrx::Term_* t = tm.get_true_term();
  const qrx::Term_* f = tm.get_false_term();
  const std::string tt = "(" + t->to_str() + ")", nf = "(-" + f->to_str() + ")";
  struct Constants {
    const char* what;
    const qrx::Term_* formula;
    std::vector<std::string> shortcut;
  };
  const std::string T = t->to_str(), F = f->to_str();
  // The constants are not simplified away: in the first case true stands in L1's definition like
  // an atom. In the second, "(-false)" and "(false)" together make the clauses unsatisfiable, and
  // the second conversion repeats only the unit clause of false, not that of a.
  const std::vector<Constants> cases = {
      {"true inside",
       Or(a, And(b, t)),
       {tt, "def L1", "(-L1 | " + T + ")", "(-L1 | b)", "(L1 | -" + T + " | -b)", "def L2",
        "(L2 | -L1)", "(L2 | -a)", "(-L2 | L1 | a)", "(L2)", "(L2)"}},
      {"false as a conjunct", And(f, a), {"(a)", nf, "(" + F + ")", "(" + F + ")"}},
      {"true at the top", t, {tt, tt, tt}},
      {"false in a clause",
       Or(a, f),
       {nf, "def L1", "(L1 | -" + F + ")", "(L1 | -a)", "(-L1 | " + F + " | a)", "(L1)", "(L1)"}},
  };
  // Each formula converted twice: the constant is fixed the first time only
  // (true at the top is also the formula's own unit clause, each time).
  for (const Constants& k : cases) {
    for (int mode : {0, 1}) {
      RecordingSink s{tm, {}, {}, {}};
      qrx::TseitinCNFGenerator<RecordingSink> cnf(&tm, &s, mode);
      cnf.convert(k.formula);
      cnf.convert(k.formula);
      // The first letter of the description picks the expected unit clause, so a new case must
      // have a description starting with "true" or "false" to match its constant.
      const std::string& fixing = k.what[0] == 't' ? tt : nf;
      // With true at the top the fixing clause and the formula's own unit clause look the same:
      // three are recorded, two belong to the two conversions, and one is left.
      EXPECT_EQ(std::count(s.events.begin(), s.events.end(), fixing) - (k.formula == t ? 2 : 0), 1)
          << k.what << ", mode " << mode;
      if (mode == 0) {
        EXPECT_EQ(s.events, k.shortcut) << k.what;
      }
    }
  }
}

// Backtrack points, as scripts: P push, O pop, | forget the events so far,
// a letter converts that formula. A pop forgets the definitions, emitted
// clauses and parent references made since its push, and nothing else.
TEST_F(TseitinTest, BacktrackPoints) {
  // The formulas s and t below hold this same term, so converting one affects how many references
  // the other finds.
  const qrx::Term_* x = And(a, b);
  const std::map<char, const qrx::Term_*> formula = {
      {'f', Or(a, And(b, c))}, // defined: L1 := b & c, L2 := a | L1
      {'k', Or(a, b)},         // a clause
      {'s', Or(c, And(x, d))}, // x is flattened unless referenced elsewhere
      {'t', Or(e, And(x, g))},
  };
  // These are the events of converting f with nothing defined yet. Both modes give the same list,
  // because the top is a disjunction that needs a label and b & c has a single parent.
  const std::vector<std::string> f_defs = {"def L1",         "(-L1 | c)",      "(-L1 | b)",
                                           "(L1 | -c | -b)", "def L2",         "(L2 | -L1)",
                                           "(L2 | -a)",      "(-L2 | L1 | a)", "(L2)"};
  auto twice = [](std::vector<std::string> v) {
    std::vector<std::string> w = v;
    w.insert(w.end(), v.begin(), v.end());
    return w;
  };
  struct Script {
    const char* ops;
    int mode;
    std::vector<std::string> expected;
  };
  // In "fPfOf" the definitions precede the push, so the pop keeps them and the later conversions
  // add only "(L2)". In "OfOf" no point is open: the pops do nothing, and the second one does not
  // drop f's definitions. In "PfPkO|kf" the pop ends just the inner point, so k's clause is
  // emitted again while f, defined in the outer point, adds only its unit clause. The last two
  // scripts start at L3 because s used up L1 and L2 in the sink.
  const std::vector<Script> scripts = {
      {"PfOf", 0, twice(f_defs)},
      {"PfOf", 1, twice(f_defs)},
      {"fPfOf",
       0,
       {"def L1", "(-L1 | c)", "(-L1 | b)", "(L1 | -c | -b)", "def L2", "(L2 | -L1)", "(L2 | -a)",
        "(-L2 | L1 | a)", "(L2)", "(L2)", "(L2)"}},
      {"OfOf",
       0,
       {"def L1", "(-L1 | c)", "(-L1 | b)", "(L1 | -c | -b)", "def L2", "(L2 | -L1)", "(L2 | -a)",
        "(-L2 | L1 | a)", "(L2)", "(L2)"}},
      {"PkOk", 0, {"(b | a)", "(b | a)"}},
      {"kPkOk", 0, {"(b | a)"}},
      {"PPkOOk", 0, {"(b | a)", "(b | a)"}},
      {"PfPkO|kf", 0, {"(b | a)", "(L2)"}},
      // t after s: x is referenced twice and gets a label of its own ...
      {"s|t",
       0,
       {"def L3", "(-L3 | b)", "(-L3 | a)", "(L3 | -b | -a)", "def L4", "(-L4 | g)", "(-L4 | L3)",
        "(L4 | -g | -L3)", "def L5", "(L5 | -L4)", "(L5 | -e)", "(-L5 | L4 | e)", "(L5)"}},
      // ... but not once the pop has taken s's references away.
      {"PsO|t",
       0,
       {"def L3", "(-L3 | g)", "(-L3 | b)", "(-L3 | a)", "(L3 | -g | -b | -a)", "def L4",
        "(L4 | -L3)", "(L4 | -e)", "(-L4 | L3 | e)", "(L4)"}},
  };
  for (const Script& k : scripts) {
    RecordingSink s{tm, {}, {}, {}};
    qrx::TseitinCNFGenerator<RecordingSink> cnf(&tm, &s, k.mode);
    for (const char* op = k.ops; *op != 0; ++op) {
      // Operations are capitals or the bar and formulas are small letters, so they cannot clash. A
      // letter missing from the map makes at() throw, which fails the test.
      if (*op == 'P')
        cnf.push_backtrack_point();
      else if (*op == 'O')
        cnf.pop_backtrack_point();
      else if (*op == '|')
        s.events.clear();
      else
        cnf.convert(formula.at(*op));
    }
    EXPECT_EQ(s.events, k.expected) << k.ops << ", mode " << k.mode;
  }
}

// A termination test is polled after each definition; when it fires the
// clauses so far stay and the next conversion goes on from there.
TEST_F(TseitinTest, TerminationTestStopsAfterADefinition) {
  // The counter is mutable because the call operator is const. The throw happens at exactly the
  // chosen poll, not at later ones.
  struct StopAt : qrx::TerminationTest {
    mutable int polls = 0;
    int stop;
    explicit StopAt(int n) : stop(n) {}
    void operator()() const override {
      if (++polls == stop) throw terminated();
    }
  };
  RecordingSink s{tm, {}, {}, {}};
  qrx::TseitinCNFGenerator<RecordingSink> cnf(&tm, &s, 1);
  StopAt test(2);
  cnf.set_termination_test(&test);
  // L1 is a | b and L2 is c | d, so the second poll falls after L2's definition and before L3, the
  // conjunction, is begun.
  const qrx::Term_* f = And(Or(a, b), Or(c, d));
  EXPECT_THROW(cnf.convert(f), qrx::TerminationTest::terminated);
  EXPECT_EQ(s.events,
            (std::vector<std::string>{"def L1", "(L1 | -b)", "(L1 | -a)", "(-L1 | b | a)", "def L2",
                                      "(L2 | -d)", "(L2 | -c)", "(-L2 | d | c)"}));
  // Only the events are cleared. The sink keeps its label names, so the definitions of the second
  // conversion can still print L1 and L2.
  s.events.clear();
  // A null pointer removes the test; the unchanged count of two polls at the end shows that it is
  // no longer called.
  cnf.set_termination_test(nullptr);
  cnf.convert(f);
  EXPECT_EQ(s.events, (std::vector<std::string>{"def L3", "(-L3 | L2)", "(-L3 | L1)",
                                                "(L3 | -L2 | -L1)", "(L3)"}));
  EXPECT_EQ(test.polls, 2);
}

// A subformula met twice while one connective is flattened is an operand
// the second time, so that it is defined once: otherwise a chain of
// x(i+1) = x(i) & x(i) would unfold into 2^i operands.
TEST_F(TseitinTest, RepeatedSubformulasAreNotUnfoldedTwice) {
  RecordingSink s{tm, {}, {}, {}};
  qrx::TseitinCNFGenerator<RecordingSink> cnf(&tm, &s, 1);
  // Both occurrences end up as the operand L1, and the repeats are not merged: L2 has the clause
  // "(-L2 | L1)" twice and -L1 twice in its last clause.
  cnf.convert(And(And(a, b), And(a, b)));
  EXPECT_EQ(s.events, (std::vector<std::string>{"def L1", "(-L1 | b)", "(-L1 | a)",
                                                "(L1 | -b | -a)", "def L2", "(-L2 | L1)",
                                                "(-L2 | L1)", "(L2 | -L1 | -L1)", "(L2)"}));
  const qrx::Term_* x = Or(c, d);
  for (int i = 0; i < 64; ++i)
    x = Or(x, x);
  s.events.clear();
  cnf.convert(x);
  // Each of the 64 levels gives four events: the label, two clauses for its two equal operands and
  // one long clause. The base c | d gives four more and the top its unit clause, 261 in all.
  EXPECT_EQ(s.events.size(), 64u * 4 + 4 + 1); // each level once
}
