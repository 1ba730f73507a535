// The environment's master normaliser: unique results for hash-consed and
// freshly allocated trees, leaves kept as they are, word constants made
// unique, PSL trees over core operands, and spines too long for recursion.
#include "printers_fixture.h"

#include "tessel/core/node/normalizers/MasterNormalizer.h"

namespace {

class NormalizerTest : public PrintersTest {
protected:
  // Looks the normaliser up in the environment at each call, so the tests use the instance
  // registered there and not one of their own.
  node_ptr normalize(node_ptr e) {
    return MasterNormalizer_normalize_node(
        MASTER_NORMALIZER(TesselEnv_get_value(env, ENV_NODE_NORMALIZER)), e);
  }
};

TEST_F(NormalizerTest, GivesTheUniqueNodeOfATree) {
  // The tree is built of unique nodes, so it is its own normal form, and the pointer comparisons
  // below are enough to prove that a result is the unique tree.
  node_ptr shared = n(AND, n(EQUAL, atom("a"), num(1)), n(NOT, atom("b")));
  EXPECT_EQ(normalize(shared), shared);
  EXPECT_EQ(normalize(Nil), Nil);

  // Two separate fresh copies, one sharing a fresh sub-tree twice.
  node_ptr eq = fresh(EQUAL, fresh(ATOM, car(atom("a"))), fresh(NUMBER, NODE_FROM_INT(1)));
  node_ptr copy1 = fresh(AND, eq, fresh(NOT, fresh(ATOM, car(atom("b")))));
  node_ptr copy2 = fresh(AND, fresh(EQUAL, atom("a"), num(1)), fresh(NOT, atom("b")));
  EXPECT_EQ(normalize(copy1), shared);
  EXPECT_EQ(normalize(copy2), shared);
  // The sub-tree eq is reached twice, and both operands of the result must be the one unique EQUAL
  // node, the left of shared.
  EXPECT_EQ(normalize(fresh(OR, eq, eq)), n(OR, car(shared), car(shared)));
}

TEST_F(NormalizerTest, KeepsBitOperandsAndMakesWordConstantsUnique) {
  // The operands of BIT are carried over untouched: the left stays the fresh PLUS node, and the
  // right is the integer 2 packed in a pointer, which must not be followed as a node.
  node_ptr word = fresh(PLUS, atom("w"), num(1)); // not hash-consed
  node_ptr bit = normalize(fresh(BIT, word, NODE_FROM_INT(2)));
  EXPECT_EQ(bit, n(BIT, word, NODE_FROM_INT(2)));
  EXPECT_EQ(car(bit), word);

  // The left of a word constant points to a word number, not to a node. The copy has a fresh
  // holder around the same word number, and normalising replaces that holder by the unique one.
  node_ptr constant = sword(-3, 6);
  node_ptr copy = fresh(NUMBER_SIGNED_WORD, car(constant));
  EXPECT_EQ(normalize(fresh(UMINUS, copy)), n(UMINUS, constant));
}

TEST_F(NormalizerTest, NormalisesPslTreesWithCoreOperands) {
  node_ptr shared = n(PSL_ALWAYS, n(PSL_SERE, n(AND, atom("a"), atom("b"))));
  node_ptr copy =
      fresh(PSL_ALWAYS, fresh(PSL_SERE, fresh(AND, atom("a"), fresh(ATOM, car(atom("b"))))));
  EXPECT_EQ(normalize(copy), shared);
  // A core OR holds a PSL operand and a core one, so the walk has to cross from one kind of node
  // to the other and back inside a single tree.
  node_ptr mixed = fresh(OR, fresh(PSL_NEVER, atom("a")), fresh(NOT, atom("b")));
  EXPECT_EQ(normalize(mixed), n(OR, n(PSL_NEVER, atom("a")), n(NOT, atom("b"))));
}

TEST_F(NormalizerTest, LongSpinesNormaliseWithoutRecursion) {
  // With one stack frame or more per level, 100000 levels could exhaust the stack. The first tree
  // grows to the left and the second to the right, because handling one side with a loop says
  // nothing about the other.
  constexpr int kLength = 100000;
  node_ptr shared = atom("a");
  node_ptr copy = fresh(ATOM, car(atom("a")));
  for (int i = 0; i < kLength; ++i) {
    shared = n(AND, shared, atom("b"));
    copy = fresh(AND, copy, fresh(ATOM, car(atom("b"))));
  }
  EXPECT_EQ(normalize(copy), shared);
  node_ptr right = Nil;
  node_ptr right_shared = Nil;
  for (int i = 0; i < kLength; ++i) {
    right = fresh(CONS, atom("c"), right);
    right_shared = n(CONS, atom("c"), right_shared);
  }
  EXPECT_EQ(normalize(right), right_shared);
}

} // namespace
