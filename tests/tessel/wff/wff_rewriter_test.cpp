// The formula rewriters: properties over inputs and NEXT rewritten over
// fresh monitor variables with both monitor methods, and LTL properties of
// the fixed shapes turned into invariants with their assumptions moved into
// the hierarchy.
#include "wff_fixture.h"

#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/utils/Pair.h"
#include "tessel/core/wff/rewriters/MasterWffRewriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Runs one master rewriter against one flat hierarchy, both built anew for each test over an input
// variable i and the boolean variables s, p, q and r. A test builds a formula, sends it through
// rewrite(), and compares the returned node with the expected one by pointer, which works because
// equal structure gives the same node. The other half of a result is a side effect: new variables
// and INIT, INVAR and TRANS parts pile up in the hierarchy from call to call. A test that needs
// empty parts must therefore look before its next rewrite or swap in a new hierarchy.
class RewriterTest : public WffTest {
protected:
  RewriterTest() {
    i = input_var("i");
    s = bool_var("s");
    p = bool_var("p");
    q = bool_var("q");
    r = bool_var("r");
    fh = FlatHierarchy_create(st);
    mwr = MasterWffRewriter_create(env);
  }
  // Runs before the base fixture's destructor, so the rewriter and the hierarchy go while the
  // formula package is still started.
  ~RewriterTest() override {
    MasterWffRewriter_destroy(mwr);
    FlatHierarchy_destroy(fh);
  }

  // Rewrites the spec; returns the property and sets type.
  node_ptr rewrite(node_ptr spec, short spec_type, int method, int expected, short& type,
                   bool init_true = true, bool negate = false) {
    // The rewriter answers with a pair that the caller must destroy. A Nil formula gives a null
    // pointer in place of a pair, so this helper must not be called with Nil.
    Pair_ptr res = MasterWffRewriter_rewrite_formula(mwr, method, expected, layer, fh, spec,
                                                     spec_type, init_true, negate);
    node_ptr prop = static_cast<node_ptr>(Pair_get_first(res));
    // The second member is a specification type stored as a pointer value, not an address. It is
    // widened through intptr_t first because a pointer cannot be cast straight to short.
    type = static_cast<short>(reinterpret_cast<std::intptr_t>(Pair_get_second(res)));
    Pair_destroy(res);
    return prop;
  }

  // Lists the variables held by the hierarchy, which starts without any, so what appears here was
  // added by rewriting. Tests that index the result rely on the set keeping insertion order.
  std::vector<node_ptr> monitors() {
    std::vector<node_ptr> v;
    Set_t vars = FlatHierarchy_get_vars(fh);
    for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      v.push_back(Set_GetMember(vars, it));
    return v;
  }

  node_ptr i, s, p, q, r;
  FlatHierarchy_ptr fh;
  MasterWffRewriter_ptr mwr;
};

// p and s are state variables and X is an ordinary temporal operator, so there is nothing to
// replace: the same node comes back and neither a variable nor a TRANS part is added.
TEST_F(RewriterTest, NothingToRewriteKeepsTheProperty) {
  short type = 0;
  node_ptr spec = Gl(Imp(p, Xn(s)));
  EXPECT_FALSE(MasterWffRewriter_is_rewriting_needed(mwr, st, 0, spec, Nil));
  EXPECT_EQ(rewrite(spec, LTLSPEC, 0, 0, type), spec);
  EXPECT_EQ(type, LTLSPEC);
  EXPECT_TRUE(monitors().empty());
  EXPECT_EQ(FlatHierarchy_get_trans(fh), Nil);
  EXPECT_EQ(MasterWffRewriter_rewrite_formula(mwr, 0, 0, layer, fh, Nil, LTLSPEC, true, false),
            nullptr);
}

// Method 0 ties the monitor to the input within the same step, TRANS m <-> i. The property can
// then read m exactly where it read i, and no initial value is needed.
TEST_F(RewriterTest, InputBesideTemporalBecomesMonitorMethod0) {
  short type = 0;
  node_ptr prop = rewrite(Gl(Imp(i, Xn(s))), LTLSPEC, 0, 0, type);
  ASSERT_EQ(monitors().size(), 1u);
  node_ptr m = monitors()[0];
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, m));
  EXPECT_EQ(prop, Gl(Imp(m, Xn(s))));
  EXPECT_EQ(type, LTLSPEC);
  EXPECT_EQ(FlatHierarchy_get_trans(fh), ExprMgr_iff(em, m, i));
  EXPECT_EQ(FlatHierarchy_get_init(fh), Nil);
  EXPECT_EQ(wff(m).rfind("__WFF_MONITOR_", 0), 0u) << wff(m);
}

// Method 1 delays the monitor by one step, TRANS next(m) <-> i. The property must look one state
// ahead to see the same value, so i turns into X m, and the first value of m is free to be set by
// init_true, here false, which gives INIT !m.
TEST_F(RewriterTest, InputBesideTemporalBecomesMonitorMethod1) {
  short type = 0;
  node_ptr prop = rewrite(Gl(Imp(i, Xn(s))), LTLSPEC, 1, 0, type, false);
  ASSERT_EQ(monitors().size(), 1u);
  node_ptr m = monitors()[0];
  EXPECT_EQ(prop, Gl(Imp(Xn(m), Xn(s))));
  EXPECT_EQ(FlatHierarchy_get_init(fh), ExprMgr_not(em, m));
  EXPECT_EQ(FlatHierarchy_get_trans(fh), ExprMgr_iff(em, next(m), i));
}

// An invariant cannot hold X m, so the whole body is replaced by m itself. With init_true at its
// default m starts true, and the first state, reached before a transition was taken, cannot
// violate the property.
TEST_F(RewriterTest, WholeInvariantBecomesOneMonitor) {
  short type = 0;
  node_ptr prop = rewrite(Imp(i, s), INVARSPEC, 1, 0, type);
  ASSERT_EQ(monitors().size(), 1u);
  node_ptr m = monitors()[0];
  EXPECT_EQ(prop, m);
  EXPECT_EQ(type, INVARSPEC);
  EXPECT_EQ(FlatHierarchy_get_init(fh), m);
  EXPECT_EQ(FlatHierarchy_get_trans(fh), ExprMgr_iff(em, next(m), Imp(i, s)));
}

TEST_F(RewriterTest, NextStateValuesNeedRewritingAndMonitorsGetFreshNames) {
  short type = 0;
  // No input occurs here; the NEXT inside the equality is enough to require a monitor, and the
  // monitor stands for the whole equality rather than for next(p) alone.
  node_ptr nx = Eq(next(p), q);
  EXPECT_TRUE(MasterWffRewriter_is_rewriting_needed(mwr, st, 0, Gl(Or(nx, Xn(q))), Nil));
  node_ptr prop1 = rewrite(Gl(Or(nx, Xn(q))), LTLSPEC, 0, 0, type);
  node_ptr prop2 = rewrite(Ev(And(Xn(p), i)), LTLSPEC, 0, 0, type);
  const auto ms = monitors();
  ASSERT_EQ(ms.size(), 2u);
  EXPECT_NE(ms[0], ms[1]);
  EXPECT_EQ(prop1, Gl(Or(ms[0], Xn(q))));
  EXPECT_EQ(prop2, Ev(And(Xn(p), ms[1])));
  // Both rewrites wrote to the same hierarchy, so the second constraint is joined to the right of
  // the first.
  EXPECT_EQ(FlatHierarchy_get_trans(fh),
            ExprMgr_and(em, ExprMgr_iff(em, ms[0], nx), ExprMgr_iff(em, ms[1], i)));
}

// Passing 1 as the expected kind asks for an invariant where the shape allows it. The premise of
// an implication leaves the property and becomes a constraint of the model, so the returned node
// is just the body of the conclusion.
TEST_F(RewriterTest, LtlShapesBecomeInvariants) {
  short type = 0;
  EXPECT_EQ(rewrite(Gl(p), LTLSPEC, 0, 1, type), p);
  EXPECT_EQ(type, INVARSPEC);
  // With negate set, the body comes back negated: G p gives !p.
  EXPECT_EQ(rewrite(Gl(p), LTLSPEC, 0, 1, type, true, true), ExprMgr_not(em, p));

  // p -> G q: p joins INIT.
  EXPECT_EQ(rewrite(Imp(p, Gl(q)), LTLSPEC, 0, 1, type), q);
  EXPECT_EQ(type, INVARSPEC);
  EXPECT_EQ(FlatHierarchy_get_init(fh), p);

  // G r -> G q: r joins INVAR; over an input it joins TRANS.
  EXPECT_EQ(rewrite(Imp(Gl(r), Gl(q)), LTLSPEC, 0, 1, type), q);
  EXPECT_EQ(FlatHierarchy_get_invar(fh), r);
  EXPECT_EQ(rewrite(Imp(Gl(Imp(i, r)), Gl(q)), LTLSPEC, 0, 1, type), q);
  // TRANS is normalised first, because comparison by pointer needs the node in the form that
  // Imp(i, r) was built in.
  EXPECT_EQ(MasterNormalizer_normalize_node(
                MASTER_NORMALIZER(TesselEnv_get_value(env, ENV_NODE_NORMALIZER)),
                FlatHierarchy_get_trans(fh)),
            Imp(i, r));

  // (p & G r) -> G q and !p | G q.
  FlatHierarchy_ptr before = fh;
  // INIT already holds p and INVAR holds r from the calls above. A new hierarchy shows that these
  // come from the present formula.
  fh = FlatHierarchy_create(st);
  EXPECT_EQ(rewrite(Imp(And(p, Gl(r)), Gl(q)), LTLSPEC, 0, 1, type), q);
  EXPECT_EQ(FlatHierarchy_get_init(fh), p);
  EXPECT_EQ(FlatHierarchy_get_invar(fh), r);
  FlatHierarchy_destroy(fh);
  fh = FlatHierarchy_create(st);
  EXPECT_EQ(rewrite(Or(Not(p), Gl(q)), LTLSPEC, 0, 1, type), q);
  EXPECT_EQ(FlatHierarchy_get_init(fh), p);
  FlatHierarchy_destroy(fh);
  // The fixture's destructor frees whatever fh points to, so the first hierarchy has to be put
  // back after the temporary ones are destroyed.
  fh = before;

  // A conjunction of G formulas states the conjunction of their parts.
  EXPECT_EQ(rewrite(And(Gl(p), Gl(And(q, Gl(r)))), LTLSPEC, 0, 1, type),
            ExprMgr_and(em, p, ExprMgr_and(em, q, r)));
  EXPECT_EQ(type, INVARSPEC);
}

TEST_F(RewriterTest, UnrecognisedShapesKeepTheirType) {
  short type = 0;
  node_ptr spec = Ev(p);
  EXPECT_EQ(rewrite(spec, LTLSPEC, 0, 1, type), spec);
  EXPECT_EQ(type, LTLSPEC);
  // p & G q has no invariant of its own: only inputs and NEXT are rewritten.
  EXPECT_EQ(rewrite(And(p, Gl(q)), LTLSPEC, 0, 1, type), And(p, Gl(q)));
  EXPECT_EQ(type, LTLSPEC);
  // The request for an invariant fails on the shape F, but the input inside still gets its
  // monitor, and the type stays LTL.
  node_ptr prop = rewrite(Ev(And(i, Xn(p))), LTLSPEC, 0, 1, type);
  ASSERT_EQ(monitors().size(), 1u);
  EXPECT_EQ(prop, Ev(And(monitors()[0], Xn(p))));
  EXPECT_EQ(type, LTLSPEC);
}

TEST_F(RewriterTest, ShiftsAndRotationsOverInputsAreRewritten) {
  for (int op : {LSHIFT, LROTATE, RROTATE}) {
    std::string err;
    node_ptr e = Gl(Imp(Eq(n(op, i, num(1)), p), Xn(s)));
    // The core entry point takes the address of the formula and writes the rewritten one there, so
    // e is kept aside for the comparison.
    node_ptr cell = e;
    NodeList_ptr subst = NodeList_create();
    EXPECT_EQ(
        guarded(err,
                [&] { master_wff_rewriter_rewrite(mwr, 0, layer, fh, &cell, LTLSPEC, subst); }),
        0)
        << op << err;
    NodeList_destroy(subst);
    EXPECT_NE(cell, e) << op;
  }
}

TEST_F(RewriterTest, UnknownIdentifierIsFatal) {
  std::string err;
  node_ptr u = n(DOT, Nil, atom("undeclared"));
  // The input beside X makes this a formula that would get a monitor; the undeclared name under X
  // is what stops it, with code 2 from guarded in place of 0.
  node_ptr e = Gl(Imp(i, Xn(u)));
  node_ptr cell = e;
  NodeList_ptr subst = NodeList_create();
  EXPECT_EQ(
      guarded(err, [&] { master_wff_rewriter_rewrite(mwr, 0, layer, fh, &cell, LTLSPEC, subst); }),
      2);
  NodeList_destroy(subst);
}

} // namespace
