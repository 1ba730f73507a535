// The PSL operator table, replicator expansion and the OBE and LTL
// conversions to the core syntax, with their numeric diagnostics.
#include "psl_fixture.h"

namespace {

TEST_F(PslTest, OperatorTable) {
  // The kind selects the direction, so one operator may map differently: token 369 is PSL_RANGE
  // towards PSL and TWODOTS towards the core. PSL_NEVER gives -1 because no single core operator
  // expresses it; the LTL conversion below writes it as G !p.
  struct Case {
    int kind, op, expected;
  } cases[] = {
      {TOK2PSL, 385, PSL_ALWAYS},         {PSL2CORE, PSL_ALWAYS, OP_GLOBAL},
      {PSL2CORE, PSL_NEVER, -1},          {PSL2TOK, EQUAL, 460},
      {TOK2PSL, 279, CONCATENATION},      {PSL2TOK, 1006, 279},
      {PSL2CORE, PSL_SELECT, PSL_SELECT}, {TOK2CORE, 477, NOT},
      {PSL2PSL, PSL_OR, PSL_OR},          {TOK2PSL, 369, PSL_RANGE},
      {TOK2CORE, 369, TWODOTS},           {PSL2CORE, PSL_CARET, XOR},
  };
  for (const auto& k : cases)
    EXPECT_EQ(psl_conv_op(env, k.kind, k.op), k.expected) << k.kind << " " << k.op;

  // One failure for each cause: a token without a mapping, an operator without one, and a
  // conversion kind that does not exist.
  struct Bad {
    int kind, op;
    const char* text;
  } bad[] = {
      {TOK2CORE, 386, "PSL_OP_CONV: unknown token."},
      {PSL2CORE, 9999, "psl_conv_op: operator type not supported \"9999\""},
      {7, PSL_ALWAYS, "PSL_OP_CONV: invalid conversion type."},
  };
  for (const auto& k : bad) {
    // The conversion does not return on bad input but unwinds to the recovery point, which capture
    // reports as 2.
    EXPECT_EQ(capture([&] { psl_conv_op(env, k.kind, k.op); }), 2) << k.text;
    EXPECT_NE(err.find(k.text), std::string::npos) << err;
  }
}

TEST_F(PslTest, ReplicatorExpansion) {
  // Expected and actual trees are compared by pointer. That works because equal nodes are built
  // once and shared.
  node_ptr p = atom("p");
  node_ptr pi = n(ARRAY, p, atom("i"));
  // the parser lists {1, 2} last item first
  node_ptr prop = forall(PSL_FORALL, "i", list({num(2), num(1)}), n(PSL_ALWAYS, pi));
  // The conjunction follows the order of the value list, so the copy for 2 comes before the copy
  // for 1.
  EXPECT_EQ(PslNode_remove_forall_replicators(env, prop),
            And(n(PSL_ALWAYS, n(ARRAY, p, num(2))), n(PSL_ALWAYS, n(ARRAY, p, num(1)))));
  // BOOLEAN stands for two values, false first. The body here does not use i, and the two equal
  // copies are still joined, not simplified.
  EXPECT_EQ(PslNode_remove_forall_replicators(env, forall(PSL_FORALL, "i", n(BOOLEAN), p)),
            And(p, p));
  EXPECT_EQ(PslNode_remove_forall_replicators(
                env, forall(PSL_FORANY, "i", n(BOOLEAN), n(EQUAL, atom("i"), p))),
            Or(n(EQUAL, F(), p), n(EQUAL, T(), p)));
  // a name inside a dotted identifier is never replaced
  node_ptr dotted = n(DOT, n(DOT, Nil, atom("i")), atom("i"));
  // With one value there is nothing to join, so the result is the body itself.
  EXPECT_EQ(PslNode_remove_forall_replicators(env, forall(PSL_FORALL, "i", list({num(1)}), dotted)),
            dotted);
  // converted to the core: always becomes G
  EXPECT_EQ(PslNode_convert_psl_to_core(env, prop),
            And(G(n(ARRAY, p, num(2))), G(n(ARRAY, p, num(1)))));

  // Both replicators use the name i, which would make an occurrence in the body ambiguous, so the
  // expansion refuses it.
  node_ptr nested =
      forall(PSL_FORALL, "i", list({num(1)}), forall(PSL_FORALL, "i", list({num(2)}), p));
  EXPECT_EQ(capture([&] { PslNode_remove_forall_replicators(env, nested); }), 2);
  EXPECT_NE(err.find("Nested forall contains an ID that is already used by an outer forall."),
            std::string::npos);
  node_ptr ranged = forall(PSL_FORALL, "i", list({num(1)}), p, range(0, 1));
  EXPECT_EQ(capture([&] { PslNode_convert_psl_to_core(env, ranged); }), 2);
  EXPECT_NE(err.find("Replicator range not yet handled."), std::string::npos);
}

TEST_F(PslTest, LtlConversion) {
  node_ptr p = atom("p"), q = atom("q"), b = atom("b");
  // Shorthand for the conversion to core operators; the PSL-to-PSL mode is called directly further
  // down.
  auto conv = [&](node_ptr e) { return PslNode_pslltl2ltl(env, e, PSL2CORE); };
  // The range 1 to 3 asks for p at steps 1, 2 and 3, built as one nested chain. A low bound of 0,
  // as in the next case, starts at the current state without a leading X.
  EXPECT_EQ(conv(ext_next(PSL_NEXT_A, p, range(1, 3))), X(And(p, X(And(p, X(p))))));
  EXPECT_EQ(conv(ext_next(PSL_NEXT_E, p, range(0, 1))), Or(p, X(p)));
  EXPECT_EQ(conv(ext_next(PSL_X, p, num(3))), X(X(X(p))));
  EXPECT_EQ(conv(ext_next(PSL_X, p, num(0))), p);
  EXPECT_EQ(conv(n(PSL_NEVER, p)), G(Not(p)));
  // The operand p must come while q is still false, hence p & !q as the goal. The G !q branch
  // makes the form weak: it also holds when q never comes.
  EXPECT_EQ(conv(n(PSL_BEFORE, p, q)), Or(U(Not(q), And(p, Not(q))), G(Not(q))));
  EXPECT_EQ(conv(n(PSL_UNTIL, p, q)), Or(U(p, q), G(p)));
  // The inclusive form requires p to hold in the state where q arrives as well, so the goal is p &
  // q.
  EXPECT_EQ(conv(n(PSL_UNTIL_STRONG_INCL, p, q)), U(p, And(p, q)));
  EXPECT_EQ(conv(n(PSL_EVENTUALLY_STRONG, n(PSL_OR, p, n(PSL_TILDE, q)))),
            n(OP_FUTURE, Or(p, Not(q))));
  // next_event!(b)[2](p): the event step twice
  node_ptr step1 = U(Not(b), And(b, p));
  // After the first b the search restarts one step later, through X. Without that X the same b
  // would be counted twice.
  EXPECT_EQ(conv(ext_next(PSL_NEXT_EVENT_STRONG, p, num(2), b)), U(Not(b), And(b, X(step1))));
  // the weak form also allows b never to come
  EXPECT_EQ(conv(ext_next(PSL_NEXT_EVENT, p, Nil, b)), Or(step1, G(Not(b))));
  // in the PSL mode the operators keep their PSL types
  EXPECT_EQ(PslNode_pslltl2ltl(env, n(PSL_NEVER, p), PSL2PSL), n(PSL_ALWAYS, Not(p)));
  // select(w, 3, 0) is a bit selection
  node_ptr sel = n(COLON, num(3), num(0));
  EXPECT_EQ(conv(n(PSL_SELECT, atom("w"), sel)), n(BIT_SELECTION, atom("w"), sel));
}

TEST_F(PslTest, NumericErrorsOfTheNextOperators) {
  node_ptr p = atom("p"), b = atom("b");
  // The message reports the bound at fault: 1 is the high end of 2:1, and 0 the low end of 0:2.
  // Zero is accepted for the plain next operators above but not for next_event, which counts
  // occurrences of b from one. A count that is no number gets a message without a value.
  struct Case {
    const char* what;
    node_ptr e;
    const char* text;
  } cases[] = {
      {"next_a[2:1](p)", ext_next(PSL_NEXT_A, p, range(2, 1)),
       "Error: invalid numeric value: 1\nNext operators expect ranges with high bound greater "
       "than low bound.\n"},
      {"next_event_e!(b)[0:2](p)", ext_next(PSL_NEXT_EVENT_E_STRONG, p, range(0, 2), b),
       "Error: invalid numeric value: 0\nNext event operators expect a positive range.\n"},
      {"next_event(b)[0](p)", ext_next(PSL_NEXT_EVENT, p, num(0), b),
       "Error: invalid numeric value: 0\nNext event operators expect a positive integer.\n"},
      {"X[q](p)", ext_next(PSL_X, p, atom("q")),
       "expr in next*[expr] must be a constant positive integer number.\n"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(capture([&] { PslNode_pslltl2ltl(env, k.e, PSL2CORE); }), 2) << k.what;
    EXPECT_NE(err.find(k.text), std::string::npos) << k.what << "\n" << err;
  }
}

TEST_F(PslTest, ObeConversion) {
  node_ptr a = atom("a"), b = atom("b"), w = atom("w");
  EXPECT_EQ(PslNode_convert_psl_to_core(env, n(AG, n(PSL_CARET, a, b))), n(AG, n(XOR, a, b)));
  // The shift has a core form already, so the tree must come back unchanged.
  node_ptr shifted = n(EQUAL, n(LSHIFT, w, num(1)), num(0));
  EXPECT_EQ(PslNode_convert_psl_to_core(env, n(AG, shifted)), n(AG, shifted));

  // The condition and the first branch sit together under the COLON node, with the else branch on
  // the right.
  node_ptr ite = n(PSL_ITE, n(COLON, atom("p"), atom("q")), atom("r"));
  node_ptr converted = PslNode_pslobe2ctl(env, ite);
  // The else branch becomes an arm guarded by TRUE, so the failure node that closes the chain can
  // never be chosen. It has to carry the same text and kind as the converter's own node to compare
  // equal.
  node_ptr failure = psl_node_make_failure(nodemgr, "Impossible failure", FAILURE_UNSPECIFIED);
  EXPECT_EQ(converted, psl_node_make_case(nodemgr, atom("p"), atom("q"),
                                          psl_node_make_case(nodemgr, T(), atom("r"), failure)));

  // neither LTL nor OBE: always EF a
  EXPECT_EQ(capture([&] { PslNode_convert_psl_to_core(env, n(PSL_ALWAYS, n(EF, a))); }), 2);
  EXPECT_NE(err.find("requires features that are not implemented yet"), std::string::npos);
  // Called directly with a non-OBE operator, the converter ends the process with status 4 instead
  // of unwinding. EXPECT_EXIT runs it in a child process, so the test program survives.
  EXPECT_EXIT(PslNode_pslobe2ctl(env, n(PSL_ALWAYS, a)), ::testing::ExitedWithCode(4),
              "psl_node_pslobe2ctl: operator type not supported \"1014\"");
}

} // namespace
