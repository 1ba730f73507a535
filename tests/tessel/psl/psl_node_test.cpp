// PSL node classifiers, the supported-subset diagnostics, replicator value
// sets, contexts, pruning and identifier equality.
#include "psl_fixture.h"

#include <vector>

namespace {

// Each row pairs one expression with the answers of four independent classifiers. The rows sit at
// the borders: one next over a propositional operand is trans-propositional, a second next inside
// it is not, and AG p belongs to the branching fragment alone.
TEST_F(PslTest, FragmentClassifiers) {
  node_ptr a = atom("a"), b = atom("b"), c = atom("c"), p = atom("p"), q = atom("q");
  struct Case {
    const char* what;
    node_ptr e;
    bool prop, trans, ltl, obe;
  } cases[] = {
      {"a = b & !c", And(n(EQUAL, a, b), Not(c)), true, true, true, true},
      {"next(a)", n(NEXT, a), false, true, false, false},
      {"next(next(a))", n(NEXT, n(NEXT, a)), false, false, false, false},
      {"a xnor b", n(XNOR, a, b), false, false, false, false},
      {"AG p", n(AG, p), false, false, false, true},
      {"{a}", br(a), false, false, false, false},
      {"always (p -> next! q)", n(PSL_ALWAYS, n(IMPLIES, p, n(PSL_NEXT_STRONG, q))), false, false,
       true, false},
      {"next_e [1:3] (p)", ext_next(PSL_NEXT_E, p, range(1, 3)), false, false, true, false},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(PslNode_is_propositional(k.e), k.prop) << k.what;
    EXPECT_EQ(PslNode_is_trans_propositional(k.e), k.trans) << k.what;
    EXPECT_EQ(PslNode_is_ltl(k.e), k.ltl) << k.what;
    EXPECT_EQ(PslNode_is_obe(k.e), k.obe) << k.what;
  }
  // The next is placed once in the right operand and once in the left, so a search that follows
  // only one side fails one of these two checks.
  EXPECT_TRUE(PslNode_propositional_contains_next(n(TIMES, a, n(NEXT, b))));
  EXPECT_TRUE(PslNode_propositional_contains_next(n(PLUS, n(NEXT, b), a)));
  EXPECT_FALSE(PslNode_propositional_contains_next(n(TIMES, a, b)));
}

// The chain leans left, with every And holding the previous one as its first operand. A walk that
// recursed on that operand would need a stack frame per level, close to 200000 of them.
TEST_F(PslTest, LongChainsDoNotDeepenTheStack) {
  node_ptr e = atom("a0");
  // Only 50 atom names are used (i = 50 gives "a0" again), yet each And is a new node because its
  // left operand differs each time.
  for (int i = 1; i < 200000; ++i)
    e = And(e, atom(("a" + std::to_string(i % 50)).c_str()));
  EXPECT_TRUE(PslNode_is_propositional(e));
  EXPECT_TRUE(PslNode_is_ltl(n(PSL_ALWAYS, e)));
  bool ok = false;
  // capture gives 0 when no error unwound out of the call, so the status and the verdict in ok are
  // checked separately.
  EXPECT_EQ(capture([&] { ok = PslNode_is_handled_psl(env, e); }), 0);
  EXPECT_TRUE(ok);
  node_ptr core = PslNode_pslltl2ltl(env, n(PSL_ALWAYS, e), PSL2CORE);
  // The comparison is on pointers, so it holds only if the conversion ends in the very node that
  // G(e) finds, not in an equal copy.
  EXPECT_EQ(core, G(e)); // the whole chain is shared again

  // a replicator over a long range expands into a long chain, converted whole
  node_ptr pi = n(ARRAY, atom("p"), atom("i"));
  node_ptr big = forall(PSL_FORALL, "i", list({range(1, 50000)}), pi);
  node_ptr expanded = PslNode_convert_psl_to_core(env, big);
  // Counting starts at 1 because a chain of k conjunctions has k + 1 operands: 49999 AND nodes
  // give the expected 50000.
  int length = 1;
  for (node_ptr k = expanded; node_get_type(k) == AND; k = car(k))
    ++length;
  EXPECT_EQ(length, 50000);
  // The right operand of the topmost AND is the instance for the last value, which shows both the
  // substitution of i and the order of the expansion.
  EXPECT_EQ(cdr(expanded), n(ARRAY, atom("p"), num(50000)));
}

TEST_F(PslTest, SupportedSubsetDiagnostics) {
  node_ptr a = atom("a"), b = atom("b"), c = atom("c"), p = atom("p");
  const std::string prefix = "In PSL expression '";
  struct Case {
    const char* what;
    node_ptr e;
    bool handled;
    const char* message; // expected after the printed expression, or "" for no output
  } cases[] = {
      {"{a[*]} |-> {b}!", suffix(PSL_SUFFIX_IMPL_OVERLAP, br(star(a)), br(b)), false,
       "'\nPremise in suffix implication contains an unsupported feature.\n"},
      {"{a; b[*2]} |=> {c}!",
       suffix(PSL_SUFFIX_IMPL_NEXT, br(cat(br(a), star(br(b), num(2)))), br(c)), true, ""},
      {"{a} |-> {b} (weak)", suffix(PSL_SUFFIX_IMPL_OVERLAP, br(a), br(b), false), false,
       "'\nWeak suffix implications are not currently supported.\n"},
      {"within", n(PSL_WITHIN, n(COMMA, a, b), br(c)), false,
       "'\nPSL operator not currently supported.\n"},
      {"EF p", n(EF, p), false, ""},
      {"next_event(G p)(a)", ext_next(PSL_NEXT_EVENT, a, Nil, G(p)), false,
       "'\nPSL next expression contains an unsupported feature.\n"},
      {"{a[=2]}", br(n(PSL_SERE_REPEATED, n(PSL_REPEAT_EQ, br(a)), num(2))), false,
       "'\nPSL SERE expression contains an unsupported feature.\n"},
  };
  for (const auto& k : cases) {
    // The flag starts as the opposite of the expected answer, so a call that never assigned it
    // would fail the check below.
    bool handled = !k.handled;
    EXPECT_EQ(capture([&] { handled = PslNode_is_handled_psl(env, k.e); }), 0) << k.what;
    EXPECT_EQ(handled, k.handled) << k.what;
    // A refusal may be silent: EF p is not handled, yet nothing may be printed for it.
    if (k.message[0] == '\0') {
      EXPECT_EQ(err, "") << k.what;
    } else {
      // Only the two ends of the report are compared; the printed expression between them is not
      // checked.
      ASSERT_GE(err.size(), prefix.size()) << k.what;
      EXPECT_EQ(err.substr(0, prefix.size()), prefix) << k.what;
      EXPECT_EQ(err.substr(err.size() - std::string(k.message).size()), k.message) << k.what;
    }
  }
  // a non-numeric range in a next bound is an error of its own
  EXPECT_EQ(capture([&] {
              // The low bound is the atom a. Unlike the refusals in the table, this call does not
              // return false: it unwinds, which capture shows as status 2.
              PslNode_is_handled_psl(env, ext_next(PSL_NEXT_A, p, n(PSL_RANGE, a, num(2))));
            }),
            2);
  EXPECT_NE(err.find("In expression "), std::string::npos);
  EXPECT_NE(err.find("A number was expected but not found."), std::string::npos);
}

// Copies the elements of a Nil-terminated list in order, so that a whole set can be compared at
// once; an empty list gives an empty vector.
std::vector<node_ptr> values_of(node_ptr l) {
  std::vector<node_ptr> v;
  for (; l != Nil; l = cdr(l))
    v.push_back(car(l));
  return v;
}

TEST_F(PslTest, ReplicatorValueSets) {
  node_ptr x = atom("x");
  // The left side of SETIN is the index range, Nil when there is none, and the right side lists
  // the values. Here 1..3 is spread out in place and x is kept after it.
  node_ptr r = n(PSL_FORALL, atom("i"), n(SETIN, Nil, list({range(1, 3), x})));
  node_ptr set = psl_node_get_replicator_normalized_value_set(env, r);
  EXPECT_EQ(values_of(set), (std::vector<node_ptr>{num(1), num(2), num(3), x}));
  EXPECT_NE(set, psl_node_make_cons(nodemgr, num(1), cdr(set))); // fresh cells
  // The cells belong to this list alone, so the caller has to release them after use.
  free_list(nodemgr, set);

  node_ptr boolean = n(PSL_FORALL, atom("i"), n(SETIN, Nil, n(BOOLEAN)));
  set = psl_node_get_replicator_normalized_value_set(env, boolean);
  // The order counts in this comparison: FALSE comes before TRUE, and a replicator over boolean
  // expands in that order.
  EXPECT_EQ(values_of(set), (std::vector<node_ptr>{F(), T()}));
  free_list(nodemgr, set);

  node_ptr reversed = n(PSL_FORALL, atom("i"), n(SETIN, Nil, list({range(3, 1)})));
  // The error unwinds before a list is returned, so there is nothing to free here.
  EXPECT_EQ(capture([&] { psl_node_get_replicator_normalized_value_set(env, reversed); }), 2);
  EXPECT_NE(err.find("Error: invalid numeric value: 1\nRange with high bound greater than low "
                     "bound.\n"),
            std::string::npos);

  node_ptr ranged = n(PSL_FORALL, atom("i"), n(SETIN, range(0, 1), list({num(1)})));
  // The value list {1} would be fine by itself; it is the index range on the left of SETIN that is
  // refused.
  EXPECT_EQ(capture([&] { psl_node_get_replicator_normalized_value_set(env, ranged); }), 2);
  EXPECT_NE(err.find("psl_node_get_replicator_normalized_value_set: Replicator range not yet "
                     "handled.\n"),
            std::string::npos);
}

TEST_F(PslTest, ContextsPruningAndIdentifiers) {
  node_ptr m = atom("m"), nn = atom("n"), a = atom("a"), b = atom("b"), c = atom("c");
  // The Nil root goes below the leftmost name, so m becomes Nil.m and m.n becomes (Nil.m).n, with
  // the nesting of the rest kept.
  EXPECT_EQ(psl_node_context_to_main_context(nodemgr, m), n(DOT, Nil, m));
  EXPECT_EQ(psl_node_context_to_main_context(nodemgr, n(DOT, m, nn)), n(DOT, n(DOT, Nil, m), nn));

  node_ptr abc = cat(cat(br(a), br(b)), br(c));
  // Cutting a out of ((a ; b) ; c) leaves the inner concatenation with one operand, which takes
  // its place: the result is b ; c, without the outer braces.
  EXPECT_EQ(psl_node_sere_concat_cut_leftmost(nodemgr, br(abc)), cat(br(b), br(c)));
  EXPECT_EQ(psl_node_prune(nodemgr, abc, br(c)), cat(br(a), br(b)));
  // Pruning an expression by itself leaves nothing, and Nil stands for that, so callers must
  // expect it.
  EXPECT_EQ(psl_node_prune(nodemgr, br(a), br(a)), Nil);

  EXPECT_TRUE(psl_node_is_id_equal(n(DOT, m, a), n(DOT, m, a)));
  EXPECT_FALSE(psl_node_is_id_equal(n(DOT, m, a), n(DOT, m, b)));
  EXPECT_TRUE(psl_node_is_id_equal(n(ARRAY, a, num(1)), n(ARRAY, a, num(1))));
  // No context is filled in before comparing: a bare name and the same name under the Nil root
  // count as different.
  EXPECT_FALSE(psl_node_is_id_equal(a, n(DOT, Nil, a)));
  // An operator that cannot form an identifier ends the process, even with identical operands.
  // EXPECT_EXIT runs the statement in a child process, so the test program survives.
  EXPECT_EXIT(psl_node_is_id_equal(n(PLUS, a, b), n(PLUS, a, b)), ::testing::ExitedWithCode(4),
              "psl_node_is_id_equal: operator type not supported \"210\"");
}

} // namespace

namespace {
TEST_F(PslTest, FailureNodesReadBackThroughTheErrorManager) {
  node_ptr f = psl_node_make_failure(nodemgr, "Impossible failure", FAILURE_UNSPECIFIED);
  EXPECT_STREQ(ErrorMgr_failure_get_msg(errmgr, f), "Impossible failure");
  EXPECT_EQ(ErrorMgr_failure_get_kind(errmgr, f), FAILURE_UNSPECIFIED);
  // A failure node carries a message and a kind instead of subexpressions, so tree walks must stop
  // at it and not descend into its fields.
  EXPECT_TRUE(psl_node_is_leaf(f));
}
} // namespace
