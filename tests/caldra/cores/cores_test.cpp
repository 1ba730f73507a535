// The formula trees, the working list and the optimisations of core
// extraction: texts and polarities with and without the rewriting of
// implications and equivalences, an operator the trees do not hold, the
// four picking policies, pure literals and the constant simplification.
#include "../compile/caldra_env_fixture.h"

#include "caldra/core/cores/Cnode.h"
#include "caldra/core/cores/WorkingList.h"

#include "tessel/core/node/NodeType.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fixture owns the trees a test builds: tree() records each root and TearDown destroys it. A
// test whose root gets replaced must store the new root in trees, or the old pointer is destroyed
// at the end.
class CoresTest : public CaldraEnvTest {
public:
  CoresTest() { extended_commands = true; }
  void SetUp() override {
    CaldraEnvTest::SetUp();
    ASSERT_EQ(run("MODULE main\nVAR p : boolean; q : boolean; r : boolean; x : 0..3;\n", "go"), 0)
        << printed();
  }
  void TearDown() override {
    for (Cnode_ptr t : trees)
      Cores_Cnode_destroy_tree(t);
    CaldraEnvTest::TearDown();
  }
  // The tree of a formula (kept for the tear-down).
  Cnode_ptr tree(const std::string& f, bool iff = false, bool impl = false,
                 PolarityMap_ptr map = nullptr) {
    // An operator the trees do not hold gives null, which is returned but not recorded, so
    // TearDown meets only real trees.
    Cnode_ptr t = property_utils_build_cformula(env, parse(f), map, iff, impl);
    if (t != nullptr) trees.push_back(t);
    return t;
  }
  // The node reached by a path of 'l' and 'r'.
  static Cnode_ptr at(Cnode_ptr n, const char* path) {
    // A letter other than 'l' goes right; a unary operator keeps its operand on the left. The path
    // must exist, as null children are not checked.
    for (const char* p = path; *p != '\0'; ++p)
      n = *p == 'l' ? n->left : n->right;
    return n;
  }
  std::vector<Cnode_ptr> trees;
};

TEST_F(CoresTest, TreesPrintAndKnowTheirPolarities) {
  Cnode_ptr plain = tree("p -> q");
  EXPECT_EQ(Cnode_sprint(plain), "(p -> q)");
  // Polarity 0 is negative, 1 positive and 2 both: the implication flips its left side, so p gets
  // 0 while q keeps 1.
  EXPECT_EQ(at(plain, "l")->polarity, 0);
  EXPECT_EQ(at(plain, "r")->polarity, 1);
  EXPECT_EQ(Cnode_sprint(tree("p -> q", false, true)), "((! p) | q)");
  EXPECT_EQ(Cnode_sprint(tree("p & X q")), "(p & (X q))");

  Cnode_ptr iff = tree("p <-> (q & !r)");
  EXPECT_EQ(at(iff, "l")->polarity, 2);
  EXPECT_EQ(at(iff, "rrl")->polarity, 2); // never lowered under the negation
  Cnode_ptr rewritten = tree("p <-> q", true, false);
  EXPECT_EQ(Cnode_sprint(rewritten), "((p -> q) & (q -> p))");
  // p and q are each copied into both implications, giving four leaves, and with three operators
  // the size is 7.
  EXPECT_EQ(rewritten->size, 2 * (1 + 1) + 3);
  EXPECT_EQ(at(rewritten, "rl")->polarity, 0);
  EXPECT_EQ(Cnode_sprint(tree("p <-> q", true, true)), "(((! p) | q) & ((! q) | p))");
  // xor hides its operands' polarity like an equivalence
  EXPECT_EQ(at(tree("p xor q"), "l")->polarity, 2);

  Cnode_ptr g = tree("G (p U !q)");
  EXPECT_EQ(Cnode_sprint(g), "(G (p U (! q)))");
  EXPECT_EQ(g->size, 5);
  EXPECT_EQ(at(g, "lrl")->polarity, 0);

  // Empties the captured output, so that the search below sees only what this build prints.
  printed();
  EXPECT_EQ(tree("G (x + 1 < 3)"), nullptr);
  EXPECT_NE(printed().find("Unhandled operator: "), std::string::npos);
}

TEST_F(CoresTest, PickingPoliciesChooseInTheirOrder) {
  Cnode_ptr t = tree("(p & (q | r)) & ((X p) & F (G q))");
  const std::vector<Cnode_ptr> nodes = {at(t, "l"), at(t, "ll"), at(t, "lr"), at(t, "r"),
                                        at(t, "rr")};
  auto order = [&](int policy) {
    WorkingList_ptr wl = WorkingList_create(policy);
    for (Cnode_ptr n : nodes)
      WorkingList_add(wl, n);
    std::string out;
    // Choosing also takes the node off the list, and an empty list gives null, which ends the
    // loop.
    while (Cnode_ptr n = WorkingList_choose(wl))
      out += Cnode_sprint(n) + "; ";
    EXPECT_TRUE(WorkingList_is_empty(wl));
    WorkingList_destroy(wl);
    return out;
  };
  // Policy 2 picks the oldest entry and policy 1 the newest. Policy 3 picks the smallest size and
  // policy 4 the largest, ties going to the node added first: (q | r) and (F (G q)) both have size
  // 3 and keep their order in both.
  EXPECT_EQ(order(2), "(p & (q | r)); p; (q | r); ((X p) & (F (G q))); (F (G q)); ");
  EXPECT_EQ(order(1), "(F (G q)); ((X p) & (F (G q))); (q | r); p; (p & (q | r)); ");
  EXPECT_EQ(order(3), "p; (q | r); (F (G q)); (p & (q | r)); ((X p) & (F (G q))); ");
  EXPECT_EQ(order(4), "((X p) & (F (G q))); (p & (q | r)); (q | r); (F (G q)); p; ");

  // A node whose size changed since it was added is still found.
  WorkingList_ptr wl = WorkingList_create(3);
  Cnode_ptr grown = at(t, "lr");
  WorkingList_add(wl, grown);
  WorkingList_add(wl, at(t, "ll"));
  // Policy 3 picks by size and the node was added with size 3, so removal must not depend on the
  // size it has now.
  grown->size = 9;
  EXPECT_TRUE(WorkingList_remove(wl, grown));
  EXPECT_EQ(WorkingList_get_size(wl), 1);
  EXPECT_FALSE(WorkingList_remove(wl, grown));
  WorkingList_destroy(wl);
}

TEST_F(CoresTest, PureLiteralsAndConstantsAreReplaced) {
  PolarityMap_ptr map = PolarityMap_create();
  Cnode_ptr t = tree("(p & !q) & (r | !r)", false, false, map);
  CnodeReplacements replaced;
  t = Cnode_Opt_pure_literal_optimization(env, t, map, &replaced);
  trees.back() = t;
  // p only positive, q only negative; r occurs both ways
  EXPECT_EQ(Cnode_sprint(t), "((TRUE & (! FALSE)) & (r | (! r)))");
  ASSERT_EQ(replaced.size(), 2u);
  EXPECT_EQ(Cnode_sprint(replaced[0].first), "p");
  EXPECT_EQ(Cnode_sprint(replaced[1].second), "FALSE");
  // The replaced literals are no longer part of the tree and need their own destruction; the
  // constants now belong to the tree.
  for (const auto& [source, constant] : replaced)
    Cores_Cnode_destroy_tree(source);
  PolarityMap_destroy(map);

  const struct {
    const char* formula;
    const char* simplified;
    bool changed;
  } cases[] = {
      {"p U TRUE", "TRUE", true},          {"p & FALSE", "FALSE", true},
      {"X FALSE", "FALSE", true},          {"!TRUE", "FALSE", true},
      {"p | FALSE", "(p | FALSE)", false}, {"G (q | TRUE) & p", "(TRUE & p)", true},
      {"p & TRUE", "(p & TRUE)", false},
  };
  // Only a constant that decides its operator is folded, so p & TRUE stays. In G (q | TRUE) & p
  // the disjunction and then the G become TRUE, and one replacement is reported, that of the outer
  // G.
  for (const auto& c : cases) {
    Cnode_ptr root = tree(c.formula);
    bool changed = false;
    CnodeReplacements made;
    Cnode_ptr r = Cnode_Opt_simplify_formula(env, root, &made, true, &changed);
    EXPECT_EQ(Cnode_sprint(r), c.simplified) << c.formula;
    EXPECT_EQ(changed, c.changed) << c.formula;
    EXPECT_EQ(made.size(), c.changed ? 1u : 0u) << c.formula; // inner ones dropped
    // When the whole formula folds, the source is the root itself, which is destroyed below;
    // skipping it here avoids a second destruction. When only an inner part folds, the root stays
    // and the detached part is destroyed here.
    for (const auto& [source, constant] : made)
      if (source != root) Cores_Cnode_destroy_tree(source);
    if (r != root) trees.back() = r;
    if (r != root) Cores_Cnode_destroy_tree(root);
  }
}

} // namespace
