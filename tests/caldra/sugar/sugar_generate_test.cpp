// The sugar automata of sugar expression trees: propositions with their
// TRUE loop, weak and strong next on the empty word, the negation of TRUE,
// the unsupported operators and the wrong strength flag reported on the
// output stream, repetitions counted exactly, formulas nested ten thousand
// deep, and the internal error of a kind without a construction.
#include "caldra/core/sugar/sugarExpression.h"
#include "sugar_fixture.h"
#include "tessel/node/node_fixture.h"
#include "tessel/utils/streams_fixture.h"

#include "tessel/core/utils/StreamMgr.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

using namespace sugar_test;

namespace {

// Expression trees whose nodes live as long as the builder.
class Trees {
public:
  SugarExpression_ptr node(unsigned kind, SugarExpression_ptr l = nullptr,
                           SugarExpression_ptr r = nullptr, int low = -1, int high = -1,
                           unsigned flag = 0) {
    nodes_.push_back(SugarExpression{kind, l, r, low, high, flag});
    return &nodes_.back();
  }
  SugarExpression_ptr prop(const char* name, unsigned flag = 0) {
    nodes_.push_back(SugarExpression{SUGAR_PROP, const_cast<char*>(name), nullptr, -1, -1, flag});
    return &nodes_.back();
  }

private:
  std::deque<SugarExpression> nodes_;
};

class SugarGenerate : public NodeEnvTest {
protected:
  SugarGenerate() {
    streams = TesselEnv_streams(env);
    StreamMgr_set_output_stream(streams, out.file);
  }
  ~SugarGenerate() override { StreamMgr_reset_output_stream(streams); }

  // What the generator printed since the last call.
  std::string printed() {
    std::fflush(out.file);
    std::string t = out.text;
    out.text.clear();
    return t;
  }

  test_streams::Sink out;
  StreamMgr_ptr streams;
  Trees t;
};

TEST_F(SugarGenerate, PropositionsAndNext) {
  struct Case {
    const char* what;
    SugarExpression_ptr e;
    bool negated;
    const char* expected;
    bool acceptsEmpty;
  };
  const Case cases[] = {
      {"a proposition with its TRUE loop", t.prop("p", 1), false,
       " -> q0(0)\n    q0 -> q1  Label: 'p'\n    q1 -> q1  Label: TRUE\n\nAccept States:\n"
       "  {q1(1)}\n",
       false},
      {"its negation: the same shape, the literal negated", t.prop("p", 1), true,
       " -> q0(0)\n    q0 -> q1  Label: !'p'\n    q1 -> q1  Label: TRUE\n\nAccept States:\n"
       "  {q1(1)}\n",
       false},
      {"the negation of TRUE accepts nothing", t.node(SUGAR_TRUE), true,
       " -> q2(2)\n    q2 -> q3  Label: TRUE\n\nAccept States:\n  {}\n", false},
      {"weak next accepts the empty word", t.node(SUGAR_NEXT, t.prop("p", 1), nullptr, -1, -1, 0),
       false,
       " -> q0(0)\n    q0 -> q1  Label: TRUE\n    q3 -> q3  Label: TRUE\n    q1 -> q3  Label: "
       "'p'\n\nAccept States:\n  {q3(3),q0(0)}\n",
       true},
      {"strong next does not", t.node(SUGAR_NEXT, t.prop("p", 1), nullptr, -1, -1, 1), false,
       " -> q0(0)\n    q0 -> q1  Label: TRUE\n    q3 -> q3  Label: TRUE\n    q1 -> q3  Label: "
       "'p'\n\nAccept States:\n  {q3(3)}\n",
       false},
  };
  for (const Case& c : cases) {
    SugarAutomaton_ptr a =
        c.negated ? SugarAutomatonNot(env, c.e) : Sugar_AutomatonGenerate(env, c.e);
    EXPECT_EQ(c.expected, arcs(a)) << c.what;
    EXPECT_EQ(c.acceptsEmpty, acceptsFinite(a, {})) << c.what;
    Sugar_AutomatonFree(a);
  }
  EXPECT_EQ(nullptr, Sugar_AutomatonGenerate(env, nullptr));
  EXPECT_EQ(nullptr, SugarAutomatonNot(env, nullptr));
  EXPECT_EQ("", printed());
}

TEST_F(SugarGenerate, UnsupportedOperatorsStandForTheirFirstOperand) {
  struct Case {
    unsigned kind;
    const char* message;
  };
  const Case cases[] = {
      {SUGAR_BEFORE, "Construct 'before' not implemented yet! IGNORED!\n"},
      {SUGAR_BEFORE_INCL, "Construct 'before_' not implemented yet! IGNORED!\n"},
      {SUGAR_WITHIN, "Construct 'within' not implemented yet! IGNORED!\n"},
      {SUGAR_WITHIN_INCL, "Construct 'within_' not implemented yet! IGNORED!\n"},
      {SUGAR_WHILENOT, "Construct 'whilenot' not implemented yet! IGNORED!\n"},
      {SUGAR_WHILENOT_INCL, "Construct 'whilenot_' not implemented yet! IGNORED!\n"},
  };
  SugarExpression_ptr operand = t.node(SUGAR_ALWAYS, t.prop("p", 1));
  SugarAutomaton_ptr expected = Sugar_AutomatonGenerate(env, operand);
  for (const Case& c : cases) {
    SugarAutomaton_ptr a = Sugar_AutomatonGenerate(env, t.node(c.kind, operand, t.prop("q")));
    EXPECT_EQ(c.message, printed()) << c.kind;
    EXPECT_EQ(arcs(expected), arcs(a)) << c.kind;
    Sugar_AutomatonFree(a);
  }
  Sugar_AutomatonFree(expected);
  // A wrong strength flag of a suffix implication builds the strong form.
  SugarExpression_ptr sere = t.node(SUGAR_SERE_CONCAT, t.prop("a"), t.prop("b"));
  for (unsigned kind : {SUGAR_SUFFIX_IMPL, SUGAR_SUFFIX_IMPL_NEXT}) {
    SugarAutomaton_ptr wrong =
        Sugar_AutomatonGenerate(env, t.node(kind, sere, t.prop("c"), -1, -1, 7));
    EXPECT_EQ("Operator |=> : wrong Strongflag, using strong version\n", printed());
    SugarAutomaton_ptr strong =
        Sugar_AutomatonGenerate(env, t.node(kind, sere, t.prop("c"), -1, -1, 1));
    EXPECT_EQ("", printed());
    EXPECT_EQ(arcs(strong), arcs(wrong));
    Sugar_AutomatonFree(wrong);
    Sugar_AutomatonFree(strong);
  }
}

// Regressions: counted repetitions match exactly their counts, even with
// equal bounds or a body longer than a letter; a star whose body returns to
// its start does not accept the words leading back there; a conjunction
// with an operand of empty language is empty. Words over a (bit 0) and b.
TEST_F(SugarGenerate, RepetitionsStarsAndEmptyOperandsAcceptTheRightWords) {
  SugarExpression_ptr ab = t.node(SUGAR_SERE_CONCAT, t.prop("a"), t.prop("b"));
  struct Case {
    const char* what;
    SugarExpression_ptr e;
    std::vector<std::vector<int>> accepted, rejected;
  };
  const Case cases[] = {
      {"{a;b}[*1:2]",
       t.node(SUGAR_SERE_REPEAT, ab, nullptr, 1, 2),
       {{1, 2}, {1, 2, 1, 2}},
       {{}, {1}, {1, 2, 1}}},
      {"{a;b}[*2:2]",
       t.node(SUGAR_SERE_REPEAT, ab, nullptr, 2, 2),
       {{1, 2, 1, 2}},
       {{1, 2}, {1, 2, 1, 2, 1, 2}}},
      {"{a;b}[*0:0]", t.node(SUGAR_SERE_REPEAT, ab, nullptr, 0, 0), {{}}, {{1, 2}}},
      {"{a;b}[*0]", t.node(SUGAR_SERE_REPEAT, ab, nullptr, 0, -1), {{}}, {{1, 2}}},
      {"b[->1:inf]",
       t.node(SUGAR_SERE_GOTO, t.prop("b"), nullptr, 1, SUGAR_INFINITE),
       {{2}, {0, 2}, {2, 2}},
       {{}, {0}}},
      {"b[->2:2]",
       t.node(SUGAR_SERE_GOTO, t.prop("b"), nullptr, 2, 2),
       {{2, 0, 2}},
       {{2}, {2, 2, 2}}},
      {"b[=0]", t.node(SUGAR_SERE_EQ_REPEAT, t.prop("b"), nullptr, 0, -1), {{}, {0, 0}}, {{2}}},
      {"{b[=1]}[*]",
       t.node(SUGAR_SERE_REPEAT, t.node(SUGAR_SERE_EQ_REPEAT, t.prop("b"), nullptr, 1, -1)),
       {{}, {2}, {0, 2, 0}, {2, 2}},
       {{0}, {0, 0}}},
      {"{a[*];b}[*]",
       t.node(SUGAR_SERE_REPEAT,
              t.node(SUGAR_SERE_CONCAT, t.node(SUGAR_SERE_REPEAT, t.prop("a")), t.prop("b"))),
       {{}, {2}, {1, 2}, {1, 2, 2}},
       {{1}, {1, 2, 1}}},
      {"{b} && {{a} && {!a}}",
       t.node(SUGAR_SERE_AND_LEN, t.prop("b"),
              t.node(SUGAR_SERE_AND_LEN, t.prop("a"), t.node(SUGAR_NOT, t.prop("a")))),
       {},
       {{2}, {3}, {0}}},
  };
  for (const Case& c : cases) {
    SugarAutomaton_ptr a = Sugar_AutomatonGenerate(env, c.e);
    for (const auto& w : c.accepted)
      EXPECT_TRUE(acceptsFinite(a, w)) << c.what << Sugar_AutomatonToText(a, 2);
    for (const auto& w : c.rejected)
      EXPECT_FALSE(acceptsFinite(a, w)) << c.what << Sugar_AutomatonToText(a, 2);
    Sugar_AutomatonFree(a);
  }
}

// Regressions on lassos u v^omega (letters: a bit 0, b bit 1): strong until
// keeps its universal waiting edge through the pruning, so (X a) U! b holds
// on 0 1 (3 0)^omega; and the always node of G F !a is not dropped as a
// conjunct simulated by the eventually node, so it fails on 2 1 2 (3)^omega.
TEST_F(SugarGenerate, UntilWaitsAndAlwaysStaysThroughThePruning) {
  SugarExpression_ptr until =
      t.node(SUGAR_UNTIL, t.node(SUGAR_NEXT, t.prop("a", 1)), t.prop("b", 1), -1, -1, 1);
  SugarExpression_ptr gfNotA =
      t.node(SUGAR_ALWAYS, t.node(SUGAR_EVENTUALLY, t.node(SUGAR_NOT, t.prop("a", 1))));
  struct Case {
    SugarExpression_ptr e;
    std::vector<int> u, v;
    bool holds;
  };
  const Case cases[] = {
      {until, {0, 1}, {3, 0}, true},
      {until, {0, 0}, {3}, false},
      {gfNotA, {2, 1, 2}, {3}, false},
      {gfNotA, {3}, {3, 2}, true},
  };
  for (const Case& c : cases) {
    for (bool negated : {false, true}) {
      SugarAutomaton_ptr a =
          negated ? SugarAutomatonNot(env, c.e) : Sugar_AutomatonGenerate(env, c.e);
      SugarAutomaton_ptr x = Sugar_AutomatonExpand(a);
      EXPECT_EQ(c.holds != negated, acceptsLasso(x, c.u, c.v)) << Sugar_AutomatonToText(a, 2);
      Sugar_AutomatonFree(x);
      Sugar_AutomatonFree(a);
    }
  }
}

// Regressions on lassos (letters: a bit 0, b bit 1) for suffix
// implications of formulas: no TRUE loop on the always node of the
// consequence, a match whose last letter contradicts the consequence's
// first is a failure, an empty match obliges nothing after |-> and the
// consequence from the first letter after |=>, each initial alternative of
// the consequence is fused with the original match edges; and for the
// expansion, an accepting successor is never given up for a non-accepting
// one with fewer obligations.
TEST_F(SugarGenerate, SuffixImplicationsOfFormulasHoldAfterEveryMatch) {
  SugarExpression_ptr a = t.prop("a", 1), b = t.prop("b", 1);
  SugarExpression_ptr truth = t.node(SUGAR_TRUE, nullptr, nullptr);
  SugarExpression_ptr notA = t.node(SUGAR_NOT, t.prop("a"));
  SugarExpression_ptr empty = t.node(SUGAR_SERE_GOTO, t.prop("b"), nullptr, 0, -1);
  SugarExpression_ptr plus = t.node(SUGAR_SERE_PLUS, truth);
  SugarExpression_ptr star = t.node(SUGAR_SERE_REPEAT, truth);
  auto implies = [&](SugarExpression_ptr r, SugarExpression_ptr f, bool next = false) {
    return t.node(next ? SUGAR_SUFFIX_IMPL_NEXT : SUGAR_SUFFIX_IMPL, r, f, -1, -1, 0);
  };
  SugarExpression_ptr alwaysB = implies(t.prop("b"), t.node(SUGAR_ALWAYS, b));
  SugarExpression_ptr contradicted = implies(t.node(SUGAR_SERE_CONCAT, truth, notA), a);
  SugarExpression_ptr aOrB = implies(plus, t.node(SUGAR_OR, a, b));
  SugarExpression_ptr eventually = t.node(SUGAR_EVENTUALLY, implies(star, a));
  SugarExpression_ptr nested = t.node(SUGAR_ALWAYS, t.node(SUGAR_UNTIL, t.node(SUGAR_EVENTUALLY, a),
                                                           t.node(SUGAR_ALWAYS, a), -1, -1, 1));
  struct Case {
    SugarExpression_ptr e;
    std::vector<int> u, v;
    bool holds;
  };
  const Case cases[] = {
      {alwaysB, {}, {2, 0}, false},
      {alwaysB, {}, {2}, true},
      {alwaysB, {0}, {2, 0}, true},
      {contradicted, {1}, {0}, false},
      {contradicted, {}, {1}, true},
      {implies(empty, a), {}, {0}, true},
      {implies(empty, a, true), {}, {0}, false},
      {implies(empty, a, true), {1}, {0}, true},
      {aOrB, {}, {1, 2}, true},
      {aOrB, {}, {1, 0}, false},
      {eventually, {}, {0}, false},
      {eventually, {0}, {1}, true},
      {nested, {0}, {1}, true},
      {nested, {}, {1, 0}, false},
  };
  for (const Case& c : cases) {
    for (bool negated : {false, true}) {
      SugarAutomaton_ptr x0 =
          negated ? SugarAutomatonNot(env, c.e) : Sugar_AutomatonGenerate(env, c.e);
      SugarAutomaton_ptr x = Sugar_AutomatonExpand(x0);
      EXPECT_EQ(c.holds != negated, acceptsLasso(x, c.u, c.v))
          << (&c - cases) << (negated ? " negated\n" : "\n") << Sugar_AutomatonToText(x0, 2);
      Sugar_AutomatonFree(x);
      Sugar_AutomatonFree(x0);
    }
  }
}

// {r} <>-> f holds where some match of r ends on a letter from which f
// holds: the existential dual of |->, once built as |-> itself. Lassos over
// a (bit 0) and b; then the pair (formula and negation) against the
// automata of not ({r} |-> not f) on every lasso |u| <= 2, |v| <= 2, and a
// strong SERE consequence against not ({r : s} |-> FALSE).
TEST_F(SugarGenerate, SereFollowedByIsExistential) {
  SugarExpression_ptr a = t.prop("a", 1), b = t.prop("b", 1);
  SugarExpression_ptr truth = t.node(SUGAR_TRUE);
  SugarExpression_ptr plus = t.node(SUGAR_SERE_PLUS, truth);
  SugarExpression_ptr ab = t.node(SUGAR_SERE_CONCAT, t.prop("a"), t.prop("b"));
  SugarExpression_ptr bb = t.node(SUGAR_SERE_CONCAT, t.prop("b"), t.prop("b"));
  SugarExpression_ptr starA = t.node(SUGAR_SERE_REPEAT, t.prop("a"));
  SugarExpression_ptr goto2 = t.node(SUGAR_SERE_GOTO, t.prop("b"), nullptr, 2, -1);
  auto followed = [&](SugarExpression_ptr r, SugarExpression_ptr f, unsigned flag = 0) {
    return t.node(SUGAR_SERE_FOLLOWED_BY, r, f, -1, -1, flag);
  };
  struct Case {
    SugarExpression_ptr e;
    std::vector<int> u, v;
    bool holds;
  };
  const Case cases[] = {
      {followed(plus, b), {}, {0, 2}, true}, // {TRUE[+]} <>-> b on (!b b)^w
      {followed(plus, b), {}, {0}, false},
      {followed(t.prop("a"), b), {}, {0}, false}, // no match: false, where |-> holds
      {followed(t.prop("a"), b), {}, {3}, true},
      {followed(ab, a), {1}, {3}, true},
      {followed(ab, a), {1, 2}, {0}, false},
      {followed(starA, t.node(SUGAR_ALWAYS, b)), {1, 1}, {2}, false},
      {followed(starA, t.node(SUGAR_ALWAYS, b)), {1, 3}, {2}, true},
      {followed(t.prop("a"), bb, 1), {3}, {2}, true},
      {followed(t.prop("a"), bb, 1), {3}, {0}, false},
      {followed(t.prop("a"), bb, 1), {1}, {2}, false},
  };
  for (const Case& c : cases) {
    for (bool negated : {false, true}) {
      SugarAutomaton_ptr x0 =
          negated ? SugarAutomatonNot(env, c.e) : Sugar_AutomatonGenerate(env, c.e);
      SugarAutomaton_ptr x = Sugar_AutomatonExpand(x0);
      EXPECT_EQ(c.holds != negated, acceptsLasso(x, c.u, c.v))
          << (&c - cases) << (negated ? " negated\n" : "\n") << Sugar_AutomatonToText(x0, 2);
      Sugar_AutomatonFree(x);
      Sugar_AutomatonFree(x0);
    }
  }
  struct Pair {
    SugarExpression_ptr e, same;
  };
  std::vector<Pair> pairs;
  for (SugarExpression_ptr r : {plus, ab, starA, goto2})
    for (SugarExpression_ptr f :
         {b, t.node(SUGAR_NEXT, a, nullptr, -1, -1, 1), t.node(SUGAR_ALWAYS, a)})
      pairs.push_back({followed(r, f), t.node(SUGAR_NOT, t.node(SUGAR_SUFFIX_IMPL, r,
                                                                t.node(SUGAR_NOT, f), -1, -1, 0))});
  for (SugarExpression_ptr r : {plus, ab, t.prop("a")})
    pairs.push_back(
        {followed(r, bb, 1),
         t.node(SUGAR_NOT, t.node(SUGAR_SUFFIX_IMPL, t.node(SUGAR_SERE_FUSION, r, bb),
                                  t.node(SUGAR_FALSE, nullptr, nullptr, -1, -1, 1), -1, -1, 0))});
  std::vector<std::vector<int>> words{{}};
  for (size_t i = 0; i < words.size() && words[i].size() < 2; ++i)
    for (int letter = 0; letter < 4; ++letter) {
      std::vector<int> w = words[i];
      w.push_back(letter);
      words.push_back(w);
    }
  for (const Pair& p : pairs) {
    for (bool negated : {false, true}) {
      auto make = [&](SugarExpression_ptr e) {
        SugarAutomaton_ptr g =
            negated ? SugarAutomatonNot(env, e) : Sugar_AutomatonGenerate(env, e);
        SugarAutomaton_ptr x = Sugar_AutomatonExpand(g);
        Sugar_AutomatonFree(g);
        return x;
      };
      SugarAutomaton_ptr x = make(p.e), y = make(p.same);
      for (const std::vector<int>& u : words)
        for (const std::vector<int>& v : words) {
          if (v.empty()) continue;
          ASSERT_EQ(acceptsLasso(x, u, v), acceptsLasso(y, u, v))
              << (&p - pairs.data()) << (negated ? " negated" : "") << " on u of " << u.size()
              << ", v of " << v.size();
        }
      Sugar_AutomatonFree(x);
      Sugar_AutomatonFree(y);
    }
  }
}

TEST_F(SugarGenerate, FormulasNestedTenThousandDeep) {
  const int depth = 10000;
  SugarExpression_ptr nots = t.prop("p");
  SugarExpression_ptr ands = t.prop("p");
  for (int i = 0; i < depth; ++i) {
    nots = t.node(SUGAR_NOT, nots);
    ands = t.node(SUGAR_AND, ands, t.prop("p"));
  }
  SugarAutomaton_ptr a = Sugar_AutomatonGenerate(env, nots);
  EXPECT_EQ(" -> q0(0)\n    q0 -> q1  Label: 'p'\n\nAccept States:\n  {q1(1)}\n", arcs(a));
  Sugar_AutomatonFree(a);
  for (bool negated : {false, true}) {
    a = negated ? SugarAutomatonNot(env, ands) : Sugar_AutomatonGenerate(env, ands);
    EXPECT_EQ(std::string(" -> q0(0)\n    q0 -> q1  Label: ") + (negated ? "!" : "") +
                  "'p'\n\nAccept States:\n  {q1(1)}\n",
              arcs(a));
    Sugar_AutomatonFree(a);
  }
}

TEST_F(SugarGenerate, AKindWithoutAConstructionIsAnInternalError) {
  SugarExpression_ptr e = t.node(14, t.prop("p"), t.prop("q"));
  EXPECT_EXIT(Sugar_AutomatonGenerate(env, e), testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(SugarAutomatonNot(env, t.node(SUGAR_WITHIN, e)), testing::ExitedWithCode(4),
              "reached invalid code");
}

} // namespace
