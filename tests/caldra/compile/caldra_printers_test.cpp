// The extended printers and normaliser: the forms of the extended kinds in
// formulas and s-expressions, and the round trip of generated extended
// expressions through printing, parsing, flattening and normalisation.
#include "caldra_env_fixture.h"
#include "extended_expr_generator.h"

#include "caldra/core/node/CaldraNode.h"

#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"

namespace {

// Builds nodes of the extended kinds and compares their printed text and their normalised form
// with what is expected. Operands come from parsed text through flat, while mk makes the node
// around them directly, which allows forms such as a bounded F to be tested without the parser.
// The last test hands over to the shared generator, which prints, reads back and normalises random
// expressions over the same model.
const char kModel[] = EXTENDED_EXPR_MODEL;

class CaldraPrintersTest : public CaldraEnvTest {
protected:
  void SetUp() override {
    CaldraEnvTest::SetUp();
    load(kModel);
    printed();
  }
  // Returns the shared node for a kind and its children, so equal arguments give the same pointer.
  // The normalisation test relies on this when it compares nodes with ==.
  node_ptr mk(int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(nm(), type, l, r); }
  node_ptr normalise(node_ptr e) {
    return MasterNormalizer_normalize_node(TesselEnv_normalizer(env), e);
  }
};

TEST_F(CaldraPrintersTest, FormulaForms) {
  node_ptr x = flat("x");
  node_ptr p = flat("c");
  node_ptr inf = NodeMgr_find_node(nm(), PLUS_INFINITY, Nil, Nil);
  node_ptr zero = NodeMgr_find_node(nm(), NUMBER, NODE_FROM_INT(0), Nil);
  node_ptr two = NodeMgr_find_node(nm(), NUMBER, NODE_FROM_INT(2), Nil);
  node_ptr five = NodeMgr_find_node(nm(), NUMBER, NODE_FROM_INT(5), Nil);
  EXPECT_EQ(wff(mk(FLOOR, x, Nil)), "floor(x)");
  // An interval that ends in infinity is closed by a round bracket, a finite one by a square
  // bracket, as in [0,+oo) against [2,5].
  EXPECT_EQ(wff(mk(OP_FUTURE, p, mk(TWODOTS, zero, inf))), " F [0,+oo) c");
  EXPECT_EQ(wff(mk(OP_FUTURE, p, mk(TWODOTS, two, five))), " F [2,5] c");
  // With Nil in place of the interval no bounds are printed. The operand of the negation is put in
  // parentheses.
  EXPECT_EQ(wff(mk(NOT, mk(OP_FUTURE, p, Nil), Nil)), "!( F c)");
  EXPECT_EQ(wff(mk(AT_NEXT, x, p)), "(x @F~ c)");
  EXPECT_EQ(wff(mk(AT_LAST, x, p)), "(x @O~ c)");
  EXPECT_EQ(wff(flat("f(x)")), "f(x)");
  EXPECT_EQ(wff(flat("g(x, i)")), "g(x, i)");
  EXPECT_EQ(wff(mk(INTEGER, Nil, Nil)), "integer");
  EXPECT_EQ(wff(mk(REAL, Nil, Nil)), "real");
  EXPECT_EQ(wff(inf), "+oo");
  EXPECT_EQ(print(TesselEnv_iwff_printer(env), mk(AT_NEXT, x, p)), "(x @F~ c)");
}

TEST_F(CaldraPrintersTest, SexpForms) {
  node_ptr x = flat("x");
  node_ptr p = flat("c");
  const std::string sx = sexp(x);
  const std::string sp = sexp(p);
  // A framework kind: the framework's text and one more line break.
  ASSERT_FALSE(sx.empty());
  EXPECT_EQ(sx.back(), '\n');
  // The final line break of each operand's text is cut off before the parts are joined; only the
  // whole expression ends with one.
  EXPECT_EQ(sexp(mk(AT_NEXT, x, p)),
            "\n(AT_NEXT " + sx.substr(0, sx.size() - 1) + sp.substr(0, sp.size() - 1) + ")\n");
  EXPECT_EQ(sexp(mk(FLOOR, x, Nil)), "\n(FLOOR " + sx.substr(0, sx.size() - 1) + ")\n");
  EXPECT_EQ(sexp(mk(PLUS_INFINITY, Nil, Nil)), "(PLUS_INFINITY)\n");
  EXPECT_EQ(sexp(mk(INTEGER, Nil, Nil)), "(INT)\n");
  EXPECT_EQ(sexp(mk(REAL, Nil, Nil)), "(REAL)\n");
  EXPECT_EQ(sexp(Nil), " Nil ");
}

TEST_F(CaldraPrintersTest, NormalisationMakesSamplingShared) {
  node_ptr x = flat("x");
  node_ptr p = flat("c");
  // NodeMgr_new_node makes a separate node even when an equal one exists, so normalising has real
  // work to do here.
  node_ptr fresh = NodeMgr_new_node(nm(), AT_LAST, x, p);
  node_ptr shared = normalise(fresh);
  EXPECT_EQ(shared, mk(AT_LAST, x, p));
  EXPECT_EQ(normalise(NodeMgr_new_node(nm(), AT_LAST, x, p)), shared);
  EXPECT_NE(MasterNodeWalker_get_walker(MASTER_NODE_WALKER(TesselEnv_normalizer(env)),
                                        CALDRA_NORMALIZER_NAME),
            nullptr);
}

TEST_F(CaldraPrintersTest, RoundTripOfGeneratedExtendedExpressions) {
  // The fixed seed makes each run generate the same expressions, and false leaves out the
  // transcendental functions.
  round_trip(*this, 20261228, false);
}

} // namespace
