// The formula package: logic recognition with its memo and warnings, the
// negation normal form, the formula constructors, the temporal depth, the
// propositional test and the rewriter list.
#include "wff_fixture.h"

#include "tessel/core/wff/rewriters/MasterWffRewriter.h"
#include "tessel/core/wff/rewriters/WffRewriterCore.h"
#include "tessel/core/wff/w2w.h"

#include <string>

namespace {

// Checks the formula package on small hand-built formulas, mostly as tables of input and expected
// result. Calls that may warn or stop go through guarded, which gives 0 for a normal return and 2
// for a fatal error and leaves the error output in a string. Results are compared by node pointer,
// so the expected side must have exactly the structure the package builds. Chains of 100000 nodes
// and more make sure that long formulas do not exhaust the stack. The recogniser comes from the
// fixture and keeps its memo for the length of one test.
class LogicTest : public WffTest {
protected:
  LogicTest() {
    a = bool_var("a");
    b = bool_var("b");
    // Equalities over words act as the atoms of the normal form tests: the conversion has to leave
    // them whole and put negations in front of them.
    p = Eq(word_var("x", 4), uword(1, 4));
    q = Eq(word_var("y", 4), uword(2, 4));
  }
  LogicType kind(node_ptr e, node_ptr ctx = Nil) {
    return MasterLogicRecognizer_recognize(lr, e, ctx);
  }
  node_ptr a, b, p, q;
};

TEST_F(LogicTest, RecognisedKindsMergeToTheLargest) {
  // A formula takes the largest kind among its operands, in the order propositional, NEXT, LTL,
  // CTL. So AG a | X b counts as CTL although one side is LTL, and past operators such as
  // TRIGGERED count as LTL.
  const struct {
    node_ptr e;
    LogicType k;
  } cases[] = {
      {And(a, b), LOGIC_PROPOSITIONAL},
      {And(a, next(b)), LOGIC_NEXT},
      {And(a, Xn(b)), LOGIC_LTL},
      {Or(n(AG, a), Xn(b)), LOGIC_CTL},
      {Imp(a, n(TRIGGERED, a, b)), LOGIC_LTL},
      {Not(n(RELEASES, a, b)), LOGIC_LTL},
      {n(CONS, a, n(CONS, next(b), Nil)), LOGIC_NEXT},
      {n(NFUNCTION, atom("f"), n(CONS, Xn(a), Nil)), LOGIC_LTL},
      {n(CASE, n(COLON, a, next(b)), T), LOGIC_NEXT},
      {n(CONTEXT, atom("m"), And(a, n(EX, b))), LOGIC_CTL},
      // Operators without a rule of their own merge their operands.
      {n(CAST_TO_UNSIGNED_WORD, next(a), num(4)), LOGIC_NEXT},
      {n(FLOOR, next(a)), LOGIC_NEXT},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kind(c.e), c.k) << wff(c.e);
}

// The same expression gets one entry per context, so asking under m1 and m2 leaves nothing under
// Nil, and a lookup without an entry gives 0.
TEST_F(LogicTest, MemoKeyedByExpressionAndContext) {
  node_ptr e = And(a, next(b));
  node_ptr c1 = atom("m1");
  node_ptr c2 = atom("m2");
  EXPECT_EQ(kind(e, c1), LOGIC_NEXT);
  EXPECT_EQ(kind(e, c2), LOGIC_NEXT);
  EXPECT_EQ(master_logic_recognizer_lookup(lr, e, c1), LOGIC_NEXT);
  EXPECT_EQ(master_logic_recognizer_lookup(lr, e, c2), LOGIC_NEXT);
  EXPECT_EQ(master_logic_recognizer_lookup(lr, e, Nil), 0);
  // A memo entry answers before the recognisers do.
  master_logic_recognizer_insert(lr, e, Nil, LOGIC_CTL);
  // The entry put in by hand is wrong on purpose: the recognisers would say NEXT for a & next(b),
  // so CTL can come only from the memo.
  EXPECT_EQ(kind(e), LOGIC_CTL);
}

TEST_F(LogicTest, UnhandledNodeWarnsAndIsUnknown) {
  std::string err;
  // Starts at another kind, so that LOGIC_UNKNOWN must come from the call.
  LogicType k = LOGIC_PROPOSITIONAL;
  node_ptr psl = n(PSL_SERE, a);
  EXPECT_EQ(guarded(err, [&] { k = kind(And(a, psl)); }), 0);
  EXPECT_EQ(k, LOGIC_UNKNOWN);
  // rfind with position 0 tests for a prefix: the warning has to be the first thing written.
  EXPECT_EQ(err.rfind("Warning: no compatible logic recognizer found for expression:\n", 0), 0u)
      << err;

  // A type below the core range, and a missing operand.
  EXPECT_EQ(guarded(err, [&] { k = kind(n(ATTIME, a, num(2))); }), 0) << err;
  // One operand of unknown kind is enough to make the whole unknown, and the call still returns
  // normally.
  EXPECT_EQ(k, LOGIC_UNKNOWN);
  EXPECT_EQ(guarded(err, [&] { k = kind(Not(Nil)); }), 0);
  EXPECT_EQ(k, LOGIC_UNKNOWN);
}

// SEMI lies inside the range of types the core recogniser answers for but has no rule there. That
// is an internal error, unlike a type outside the range, which ends in a warning.
TEST_F(LogicTest, UncoveredCoreTypeIsFatal) {
  std::string err;
  EXPECT_EQ(guarded(err, [&] { kind(n(SEMI, a, b)); }), 2);
  EXPECT_EQ(err.rfind("Internal Error: unhandled operator in expr \n", 0), 0u) << err;
}

TEST_F(LogicTest, LongConjunctionIsRecognisedWithoutDeepRecursion) {
  node_ptr e = a;
  for (int i = 0; i < 200000; ++i)
    e = And(b, e);
  // The LTL part sits on the left and the long chain on the right, so both sides must be looked at
  // before the kind is known.
  EXPECT_EQ(kind(n(AND, Xn(a), e)), LOGIC_LTL);
  // The chain on its own must keep its own kind and not take over the LTL of the conjunction it
  // was part of.
  EXPECT_EQ(kind(e), LOGIC_PROPOSITIONAL);
}

TEST_F(LogicTest, OperatorsNestedOnTheLeftAreRecognisedWithoutDeepRecursion) {
  // Sections grown on the left (a union b union ...), with negations and
  // lists among them; the kind at the bottom decides the whole.
  node_ptr e = Xn(a);
  // Going by the remainder of i, the layers are a union, a negation and a list, with e as the left
  // child each time.
  for (int i = 0; i < 200000; ++i)
    e = i % 3 == 0 ? n(UNION, e, b) : i % 3 == 1 ? Not(e) : n(CONS, e, n(CONS, b, Nil));
  EXPECT_EQ(kind(e), LOGIC_LTL);
  node_ptr f = next(a);
  for (int i = 0; i < 200000; ++i)
    f = Or(f, b);
  EXPECT_EQ(kind(And(f, b)), LOGIC_NEXT);
}

TEST_F(LogicTest, NegationNormalForm) {
  // Negation moves inward by swapping each operator for its dual, G for F and UNTIL for RELEASES,
  // while X and next stay as they are. A case is split on its condition: a : p; q means (a & p) |
  // (!a & q), and its negation comes out as (!a | !p) & (a | !q). A constant condition selects one
  // branch, and constants in AND and OR fold away.
  const struct {
    node_ptr in, out;
  } cases[] = {
      {Not(Gl(p)), Ev(Not(p))},
      {Not(n(UNTIL, p, q)), n(RELEASES, Not(p), Not(q))},
      {Not(Xn(p)), Xn(Not(p))},
      {Not(next(p)), next(Not(p))},
      {Not(Imp(p, q)), And(p, Not(q))},
      {Imp(p, q), Or(Not(p), q)},
      {Not(n(SINCE, p, q)), n(TRIGGERED, Not(p), Not(q))},
      {Not(n(OP_PREC, p)), n(OP_NOTPRECNOT, Not(p))},
      {Not(n(OP_ONCE, p)), n(OP_HISTORICAL, Not(p))},
      {Not(Iff(p, q)), Or(And(p, Not(q)), And(Not(p), q))},
      {n(XOR, p, q), Or(And(p, Not(q)), And(Not(p), q))},
      {Not(And(T, p)), Not(p)},
      {Not(Or(p, F)), Not(p)},
      {Not(Not(p)), p},
      {n(CASE, n(COLON, T, Gl(p)), q), Gl(p)},
      {n(CASE, n(COLON, F, p), q), q},
      {Not(n(CASE, n(COLON, a, p), q)), And(Or(Not(a), Not(p)), Or(a, Not(q)))},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Wff2Nnf(env, c.in), c.out) << wff(c.in) << " gave " << wff(Wff2Nnf(env, c.in));
  EXPECT_EQ(Wff2Nnf(env, Nil), Nil);

  // A long conjunction under a negation becomes a long disjunction.
  node_ptr conj = p;
  node_ptr disj = Not(p);
  // Both chains grow in step, so after each round disj is the expected normal form of !conj: !(q &
  // c) gives !q | !c.
  for (int i = 0; i < 200000; ++i) {
    conj = And(q, conj);
    disj = Or(Not(q), disj);
  }
  EXPECT_EQ(Wff2Nnf(env, Not(conj)), disj);
}

// A failure node as the default marks a case whose conditions may not cover everything. The
// conversion warns and reads the missing branch as true, so a : p alone becomes (a & p) | !a.
TEST_F(LogicTest, NegationNormalFormOfMissingCaseDefault) {
  node_ptr fail = ErrorMgr_failure_make(errmgr, "case conditions are not exhaustive",
                                        FAILURE_CASE_NOT_EXHAUSTIVE, 3);
  std::string err;
  node_ptr r = Nil;
  EXPECT_EQ(guarded(err, [&] { r = Wff2Nnf(env, n(CASE, n(COLON, a, p), fail)); }), 0);
  EXPECT_EQ(r, Or(And(a, p), Not(a)));
  EXPECT_NE(err.find("might contain not exhaustive conditions"), std::string::npos) << err;
}

TEST_F(LogicTest, NegationNormalFormInternalErrors) {
  const struct {
    node_ptr e;
    const char* text;
  } cases[] = {
      {Not(n(EX, p)), "w2w_wff_mk_nnf: unexpected TOKEN 176\n"},
      {And(p, atom("z")), "w2w_wff_mk_nnf: unexpected leaf 166\n"},
      {n(MOD, p, q), "w2w_wff_mk_nnf: unexpected mod operator\n"},
  };
  // The conversion accepts neither a negated CTL operator, nor an undeclared name, nor an
  // arithmetic node. The number in a text is the type code of the rejected node.
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(guarded(err, [&] { Wff2Nnf(env, c.e); }), 2);
    EXPECT_NE(err.find(c.text), std::string::npos) << err;
  }
}

// The folding stops at the constants T and F in AND and OR: f & f keeps both operands, and f -> T
// stays an implication although it is a tautology.
TEST_F(WffTest, ConstructorsSimplifyOnlyConstantsOfAndOr) {
  NodeMgr_ptr nm = nodemgr;
  node_ptr f = atom("f");
  node_ptr g = atom("g");
  EXPECT_EQ(Wff_make_truth(nm), T);
  EXPECT_EQ(Wff_make_and(nm, T, f), f);
  EXPECT_EQ(Wff_make_and(nm, f, F), F);
  EXPECT_EQ(Wff_make_and(nm, f, f), And(f, f));
  EXPECT_EQ(Wff_make_or(nm, f, T), T);
  EXPECT_EQ(Wff_make_or(nm, F, g), g);
  EXPECT_EQ(Wff_make_or(nm, f, g), Or(f, g));
  EXPECT_EQ(Wff_make_implies(nm, f, T), Imp(f, T));
  // The count is the number of X operators wrapped around f, and a count of 0 hands back f itself.
  EXPECT_EQ(Wff_make_opnext_times(nm, f, 3), Xn(Xn(Xn(f))));
  EXPECT_EQ(Wff_make_opnext_times(nm, f, 0), f);
  EXPECT_EQ(Wff_make_releases(nm, f, g), n(RELEASES, f, g));
}

class DepthTest : public WffTest {
protected:
  DepthTest() {
    b = bool_var("b");
    x = word_var("x", 4);
    y = word_var("y", 4);
  }
  node_ptr b, x, y;
};

TEST_F(DepthTest, TemporalDepth) {
  node_ptr x1 = Eq(x, uword(1, 4));
  node_ptr y2 = Eq(y, uword(2, 4));
  // Depth is the longest nesting of temporal operators, not their number. UNTIL counts 1 and the X
  // under it 1 more, while G b on the other side reaches just 1, so the result is 2.
  EXPECT_EQ(Wff_get_depth(env, And(n(UNTIL, x1, Xn(y2)), Gl(b))), 2);
  EXPECT_EQ(Wff_get_depth(env, Not(Xn(Xn(b)))), 2);
  EXPECT_EQ(Wff_get_depth(env, Eq(x, y)), 0);
  // SINCE, G and F are nested in one another, which gives 3; past operators count like future
  // ones.
  EXPECT_EQ(Wff_get_depth(env, Or(b, n(SINCE, b, Gl(Ev(b))))), 3);
  node_ptr chain = b;
  for (int i = 0; i < 100000; ++i)
    chain = And(b, chain);
  // The 100000 conjunctions add nothing to the depth; the 1 comes from X b.
  EXPECT_EQ(Wff_get_depth(env, And(chain, Xn(b))), 1);
}

// The depth function expects its input in negation normal form, so even a plain implication is
// refused. CTL operators, undeclared names, bare numbers and word arithmetic are refused as well.
TEST_F(DepthTest, DepthInternalErrors) {
  const struct {
    node_ptr e;
    const char* text;
  } cases[] = {
      {And(b, atom("z")), "Unexpected leaf, node type 166\n"},
      {Gl(num(1)), "Unexpected leaf, node type 167\n"},
      {Imp(b, b), "implies should have been nnf-ef away!\n"},
      {n(AG, b), "Unexpected CTL operator, node type 181\n"},
      {n(PLUS, x, y), "Unexpected node, node type 210\n"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(guarded(err, [&] { Wff_get_depth(env, c.e); }), 2);
    EXPECT_NE(err.find(c.text), std::string::npos) << err;
  }
}

TEST_F(DepthTest, PropositionalTest) {
  node_ptr e = Eq(next(b), bool_var("c"));
  // The last argument says whether next is allowed, and it alone changes the answer for next(b) =
  // c.
  EXPECT_TRUE(Wff_is_propositional(st, e, Nil, true));
  EXPECT_FALSE(Wff_is_propositional(st, e, Nil, false));
  EXPECT_FALSE(Wff_is_propositional(st, Gl(b), Nil, true));
  EXPECT_FALSE(Wff_is_propositional(st, n(EF, b), Nil, true));
  // A sum of words is no formula, whereas the equality x = y two lines below is one.
  EXPECT_FALSE(Wff_is_propositional(st, n(PLUS, x, y), Nil, true));
  EXPECT_TRUE(Wff_is_propositional(st, And(b, Eq(x, y)), Nil, false));
}

// Makes the same walker as the package does, but is a function of its own, so the list can tell
// the two entries apart.
NodeWalker_ptr other_creator(TesselEnv_ptr env) {
  return WffRewriterCore_create(env);
}

TEST_F(WffTest, RewriterListRegistration) {
  // Removing a creator that was not registered is reported as false and is no error.
  EXPECT_FALSE(WffPkg_unregister_rewriter(env, other_creator));
  // Two walkers over the same node types collide when a master is made.
  WffPkg_register_rewriter(env, other_creator);
  std::string err;
  // The collision stops the run inside the create call, so the destroy around it is not reached.
  EXPECT_EQ(guarded(err, [&] { MasterWffRewriter_destroy(MasterWffRewriter_create(env)); }), 2);
  EXPECT_TRUE(WffPkg_unregister_rewriter(env, other_creator));
  MasterWffRewriter_ptr mwr = nullptr;
  EXPECT_EQ(guarded(err, [&] { mwr = MasterWffRewriter_create(env); }), 0);
  // After removal the package's own walker is left as the single one.
  EXPECT_EQ(mwr->walkers.size(), 1u);
  MasterWffRewriter_destroy(mwr);
}

} // namespace
