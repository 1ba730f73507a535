// SERE removal: each pass on the shapes it rewrites, and whole properties
// through PslNode_remove_sere and the conversion to the core syntax.
#include "psl_fixture.h"

namespace {

// The count is unrolled first, a[*3] into a ; (a ; a) nested to the right. The implication then
// becomes "the premise fails, or it holds fused with the consequence".
TEST_F(PslTest, CountedStarsAndSuffixImplications) {
  node_ptr a = atom("a"), b = atom("b");
  node_ptr prop = suffix(PSL_SUFFIX_IMPL_OVERLAP, br(star(br(a), num(3))), br(b));
  node_ptr premise = cat(br(a), cat(br(a), br(a)));
  node_ptr expanded = psl_node_sere_expand_star_count(env, prop);
  EXPECT_EQ(expanded, suffix(PSL_SUFFIX_IMPL_OVERLAP, premise, br(b)));
  EXPECT_EQ(psl_node_sere_remove_suffix_implication(env, expanded),
            Or(Not(premise), fus(premise, br(b))));
}

TEST_F(PslTest, SuffixImplicationsEndAsNextChains) {
  node_ptr a = atom("a"), b = atom("b"), c = atom("c");
  node_ptr ab = br(cat(br(a), br(b)));
  // With the overlapping form, c falls on the last step of the premise: a now, then b and c
  // together on the next step.
  EXPECT_EQ(PslNode_remove_sere(env, suffix(PSL_SUFFIX_IMPL_OVERLAP, ab, br(c))),
            Or(Not(And(a, XB(b))), And(a, XB(And(b, c)))));
  // With the non-overlapping form c starts one step after the premise ends, hence the additional
  // X! below b.
  EXPECT_EQ(PslNode_remove_sere(env, suffix(PSL_SUFFIX_IMPL_NEXT, ab, br(c))),
            Or(Not(And(a, XB(b))), And(a, XB(And(b, XB(c))))));
  // and through the whole conversion, X! becomes X
  EXPECT_EQ(PslNode_convert_psl_to_core(env, suffix(PSL_SUFFIX_IMPL_NEXT, ab, br(c))),
            Or(Not(And(a, X(b))), And(a, X(And(b, X(c))))));
}

TEST_F(PslTest, AndCompounds) {
  node_ptr a = atom("a"), b = atom("b"), c = atom("c"), d = atom("d");
  node_ptr ab = br(cat(br(a), br(b)));
  bool changed = false;
  // The operator && needs both sides to have the same length. Two steps against one can never
  // match, so the compound collapses to FALSE.
  EXPECT_EQ(psl_node_sere_remove_2ampersand(env, comp(ab, PSL_AMP_AMP, br(c)), &changed), br(F()));
  EXPECT_TRUE(changed);
  node_ptr r =
      psl_node_sere_remove_2ampersand(env, comp(ab, PSL_AMP_AMP, br(cat(br(c), br(d)))), &changed);
  // Sides of equal length are merged step by step: a with c now, b with d on the next step.
  EXPECT_EQ(psl_node_sere_to_ltl(env, r), And(And(a, c), XB(And(b, d))));
  // A single & lets the shorter side end early: c constrains only the first step and b is left
  // alone on the second.
  r = psl_node_sere_remove_ampersand(env, comp(ab, AND, br(c)), &changed);
  EXPECT_EQ(psl_node_sere_to_ltl(env, r), And(And(a, c), XB(b)));
  // a propositional {b} is left alone
  changed = false;
  // The flag was cleared just before, so a true value here could come only from this call.
  EXPECT_EQ(psl_node_sere_remove_2ampersand(env, br(b), &changed), br(b));
  EXPECT_FALSE(changed);
  // The left operand is a bare FALSE rather than a braced one. The pass treats that shape as an
  // internal error and exits, so it is run in a child process.
  EXPECT_EXIT(
      {
        bool m = false;
        psl_node_sere_remove_2ampersand(env, comp(F(), PSL_AMP_AMP, br(c)), &m);
      },
      ::testing::ExitedWithCode(4), "reached invalid code");
}

TEST_F(PslTest, DistributionAndStars) {
  node_ptr a = atom("a"), b = atom("b"), c = atom("c");
  bool changed = false;
  // The alternative is lifted out of the concatenation: (a | b) ; c becomes a ; c or b ; c, with c
  // repeated in both branches.
  EXPECT_EQ(psl_node_sere_distribute_or(env, cat(comp(br(a), OR, br(b)), br(c)), &changed),
            comp(cat(br(a), br(c)), OR, cat(br(b), br(c))));
  EXPECT_TRUE(changed);

  // a trailing star of a premise is dropped
  changed = false;
  EXPECT_EQ(psl_node_sere_remove_star(env, br(cat(br(a), star(Nil))), true, &changed), br(br(a)));
  EXPECT_TRUE(changed);

  // {b[*] ; c} -> [{c} | {b-hole} ; {c}] -> c | b U! (b & X! c)
  changed = false;
  node_ptr r = psl_node_sere_remove_star(env, cat(star(br(b)), br(c)), false, &changed);
  // The first branch covers zero repetitions of b, the second one or more. The right operand of
  // the until is the hole that takes the rest of the sequence during the translation to LTL.
  EXPECT_EQ(r, comp(br(c), OR, cat(br(n(PSL_UNTIL_STRONG, b, b)), br(c))));
  EXPECT_EQ(psl_node_sere_to_ltl(env, r), Or(c, n(PSL_UNTIL_STRONG, b, And(b, XB(c)))));
}

TEST_F(PslTest, FusionOfTwoConcatenations) {
  node_ptr a = atom("a"), b = atom("b"), c = atom("c"), d = atom("d");
  bool changed = false;
  node_ptr r =
      psl_node_sere_remove_fusion(env, fus(cat(br(a), br(b)), cat(br(c), br(d))), &changed);
  EXPECT_TRUE(changed);
  // Fusion overlaps one step, so two plus two steps give three: a, then b and c together, then d.
  EXPECT_EQ(r, cat(br(a), cat(br(And(b, c)), br(d))));
  EXPECT_EQ(psl_node_sere_to_ltl(env, fus(br(a), br(b))), And(a, b));
  // A concatenation nested to the left must give the same chain of X! as one nested to the right.
  EXPECT_EQ(psl_node_sere_to_ltl(env, br(cat(cat(br(a), br(b)), br(c)))),
            And(a, XB(And(b, XB(c)))));
}

TEST_F(PslTest, PruningFollowsTheChainEnd) {
  // {a ; b ; a} && {c ; d ; e}: the last "a" must survive the pruning of the first
  node_ptr a = atom("a"), b = atom("b"), c = atom("c"), d = atom("d"), e = atom("e");
  bool changed = false;
  // Both occurrences of br(a) are the same shared node, so pruning by identity alone cannot tell
  // the first step from the last.
  node_ptr x = cat(br(a), cat(br(b), br(a)));
  node_ptr y = cat(br(c), cat(br(d), br(e)));
  node_ptr r = psl_node_sere_remove_2ampersand(env, comp(x, PSL_AMP_AMP, y), &changed);
  // Each step pairs one element from each side: a with c, b with d, and finally the second a with
  // e.
  EXPECT_EQ(psl_node_sere_to_ltl(env, r), And(And(a, c), XB(And(And(b, d), XB(And(a, e))))));
}

TEST_F(PslTest, PlusesBecomeHoles) {
  node_ptr a = atom("a"), b = atom("b");
  // at the end of the property a standalone [+] is TRUE; elsewhere an E-hole
  EXPECT_EQ(psl_node_sere_remove_plus(env, cat(br(a), plus(Nil)), true), cat(br(a), br(T())));
  // The last argument says that the expression ends the property, but here the [+] is not its last
  // element, so it becomes an eventually without operand, to be filled by what follows.
  EXPECT_EQ(psl_node_sere_remove_plus(env, cat(plus(Nil), br(a)), true),
            cat(br(n(PSL_EVENTUALLY_STRONG)), br(a)));
  EXPECT_EQ(psl_node_sere_remove_plus(env, cat(plus(br(b)), br(a)), true),
            cat(br(n(PSL_UNTIL_STRONG, b, b)), br(a)));
  // {[+] ; a} becomes F(a) once the hole is filled
  EXPECT_EQ(psl_node_sere_to_ltl(env, cat(br(n(PSL_EVENTUALLY_STRONG)), br(a))),
            n(PSL_EVENTUALLY_STRONG, XB(a)));
}

} // namespace

namespace {

// Whether a formula holds only core node types.
bool core_only(node_ptr e) {
  // An absent operand counts as core, so operators with one operand pass. It also means that a Nil
  // result would be accepted.
  if (e == Nil) return true;
  // This test comes before the leaf test, so that a leaf of a non-core type is refused too.
  if (node_get_type(e) >= 1000) return false;
  // Leaves must be caught before the recursion, as their fields need not hold nodes.
  if (psl_node_is_leaf(e)) return true;
  return core_only(car(e)) && core_only(cdr(e));
}

TEST_F(PslTest, SupportedPropertiesConvertToCoreLtl) {
  node_ptr a = atom("a"), b = atom("b"), c = atom("c"), d = atom("d");
  // The core form of "b repeated, then c" for at least one b. It is written with UNTIL and X, as
  // the conversion replaces the strong operators; the case of no b at all is the separate a & c
  // branch in the first row.
  node_ptr hole_bc = n(UNTIL, b, And(b, X(c)));
  struct Case {
    const char* what;
    node_ptr prop;
    node_ptr expected; // nil: only checked to be core
  } cases[] = {
      {"{a} |-> {b[*] ; c}!", suffix(PSL_SUFFIX_IMPL_OVERLAP, br(a), br(cat(star(br(b)), br(c)))),
       Or(Not(a), Or(And(a, c), And(a, hole_bc)))},
      {"always ({a ; b[*2]} |=> {c}!)",
       n(PSL_ALWAYS, suffix(PSL_SUFFIX_IMPL_NEXT, br(cat(br(a), star(br(b), num(2)))), br(c))),
       nullptr},
      {"{a} |=> {[+] ; d}!", suffix(PSL_SUFFIX_IMPL_NEXT, br(a), br(cat(plus(Nil), br(d)))),
       nullptr},
      {"{[a & b] ; c} |-> {d}!",
       suffix(PSL_SUFFIX_IMPL_OVERLAP, br(cat(comp(br(a), AND, br(b)), br(c))), br(d)), nullptr},
      {"{a : {b ; c}} |=> {d}!",
       suffix(PSL_SUFFIX_IMPL_NEXT, br(fus(br(a), br(cat(br(b), br(c))))), br(d)), nullptr},
  };
  for (const auto& k : cases) {
    node_ptr core = Nil;
    // An assertion that stops the test is needed: after an error core would still be Nil, which
    // core_only accepts.
    ASSERT_EQ(capture([&] { core = PslNode_convert_psl_to_core(env, k.prop); }), 0)
        << k.what << "\n"
        << err;
    EXPECT_TRUE(core_only(core)) << k.what << ": " << wff(core);
    // Rows without an expected tree leave the exact shape open, so a different but still core
    // result does not fail them.
    if (k.expected != nullptr) {
      EXPECT_EQ(core, k.expected) << k.what << ": " << wff(core);
    }
  }
}

} // namespace
