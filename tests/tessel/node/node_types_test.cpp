// The node-type name table and the predicates over node types.
#include "node_fixture.h"

#include <set>
#include <string>

namespace {

// The table has gaps as well as ends: 129 and 189 lie inside the range but have no name, while 99
// and 272 lie just outside it. PSL_SERE is a valid code, yet it gets the same answer as a negative
// one.
TEST(NodeTypeNames, TableCoversTheCoreRangeOnly) {
  const struct {
    int code;
    const char* name;
  } cases[] = {
      {100, "TESSEL_CORE_SYMBOL_FIRST"},
      {101, "TRANS"},
      {129, "UNKNOWN_SYMBOL"},
      {134, "FAILURE"},
      {150, "CONS"},
      {174, "AND"},
      {187, "NUMBER_BIG"},
      {189, "UNKNOWN_SYMBOL"},
      {269, "OP_TIMED_PREC"},
      {271, "TESSEL_CORE_SYMBOL_LAST"},
      {272, "UNKNOWN_SYMBOL"},
      {99, "UNKNOWN_SYMBOL"},
      {PSL_SERE, "UNKNOWN_SYMBOL"},
      {-1, "UNKNOWN_SYMBOL"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(std::string(NodeType_get_name(c.code)), c.name) << c.code;
}

// These values pin both the ends of ranges and codes inside them, so a type inserted or removed in
// between shows up as a shift. For example, the statements end at 132 and the expressions start at
// 133, and TRIGGERED and RELEASES enclose NUMBER_BIG at 187.
TEST(NodeTypeCodes, KeepTheirFixedValues) {
  EXPECT_EQ(TESSEL_STATEMENTS_SYMBOL_LAST, 132);
  EXPECT_EQ(TESSEL_EXPR_SYMBOL_FIRST, 133);
  EXPECT_EQ(TRIGGERED, 186);
  EXPECT_EQ(RELEASES, 188);
  EXPECT_EQ(TESSEL_EXPR_SYMBOL_LAST, 270);
  EXPECT_EQ(PSL_SERE, 1001);
  EXPECT_EQ(PSL_SELECT, 1061);
}

// The columns walkers read instead of listing node types: the logic of
// each temporal operator and the kind of each constant, over the core range,
// the PSL range and codes outside both.
TEST(NodeTypeTable, TemporalAndConstantColumns) {
  // The expected sets are written out by hand, independently of the table. A new temporal operator
  // or constant must be added here too, or the loop below expects None for it.
  const std::set<int> ctl = {EU, AU, EBU, ABU, MINU, MAXU, EX,  AX,
                             EF, AF, EG,  AG,  EBF,  EBG,  ABF, ABG};
  const std::set<int> ltl = {SINCE,         BOUNDED_SINCE, UNTIL,     BOUNDED_UNTIL, TRIGGERED,
                             RELEASES,      OP_NEXT,       OP_GLOBAL, OP_FUTURE,     OP_PREC,
                             OP_NOTPRECNOT, OP_HISTORICAL, OP_ONCE};
  // The bounded binary forms EBU, ABU, BOUNDED_SINCE and BOUNDED_UNTIL count as unary here. Of the
  // temporal operators, only EU, AU, MINU, MAXU, SINCE, UNTIL, TRIGGERED and RELEASES do not.
  const std::set<int> one_operand = {
      EBU,           ABU,           EX,     AX,  EF,  AF,      EG,        AG,        BOUNDED_SINCE,
      BOUNDED_UNTIL, EBF,           EBG,    ABF, ABG, OP_NEXT, OP_GLOBAL, OP_FUTURE, OP_PREC,
      OP_NOTPRECNOT, OP_HISTORICAL, OP_ONCE};
  const std::set<int> atomic = {FAILURE,
                                FALSEEXP,
                                TRUEEXP,
                                NUMBER,
                                NUMBER_UNSIGNED_WORD,
                                NUMBER_SIGNED_WORD,
                                NUMBER_FRAC,
                                NUMBER_REAL,
                                NUMBER_EXP,
                                TIME,
                                NUMBER_BIG};
  const std::set<int> built = {TWODOTS, UWCONST, SWCONST};
  // Running from -1 to one past the last PSL code also covers the gap between the core and PSL
  // ranges. A code in none of the sets must give None and false, so a stray table entry fails as
  // surely as a missing one.
  for (int t = -1; t <= TESSEL_PSL_SYMBOL_LAST + 1; ++t) {
    const NodeLogic logic = ctl.count(t) != 0   ? NodeLogic::Ctl
                            : ltl.count(t) != 0 ? NodeLogic::Ltl
                                                : NodeLogic::None;
    EXPECT_EQ(NodeType_logic(t), logic) << t;
    // The yes-or-no predicates must agree with the columns: temporal means any logic but None, and
    // constant means Atomic or Built alike.
    EXPECT_EQ(NodeType_is_temporal(t), logic != NodeLogic::None) << t;
    EXPECT_EQ(NodeType_is_unary_temporal(t), one_operand.count(t) != 0) << t;
    const NodeConstant constant = atomic.count(t) != 0  ? NodeConstant::Atomic
                                  : built.count(t) != 0 ? NodeConstant::Built
                                                        : NodeConstant::None;
    EXPECT_EQ(NodeType_constant(t), constant) << t;
    EXPECT_EQ(NodeType_is_constant(t), constant != NodeConstant::None) << t;
  }
  // SELF has no operands, but names the enclosing instance: no constant.
  EXPECT_EQ(NodeType_operand_shape(SELF), NodeShape::Leaf);
  // Being a leaf is not enough to be a constant, so the operand shape cannot stand in for the
  // constant column.
  EXPECT_FALSE(NodeType_is_constant(SELF));
}

using NodeTypePredicates = NodeEnvTest;

// Node_is_temporal_op is narrower than NodeType_is_temporal: TRIGGERED and RELEASES have the Ltl
// logic in the table but are not temporal here. Replacing one predicate with the other would
// change the answer for those two.
TEST_F(NodeTypePredicates, ClassifyNodes) {
  // Both children are Nil even for types that normally have operands, so the predicates must
  // decide by the type alone and not look into the children.
  auto mk = [&](int type) { return NodeMgr_find_node(nodemgr, type, Nil, Nil); };
  const struct {
    int type;
    bool leaf, symbol, relation, temporal;
  } cases[] = {
      {ATOM, false, true, false, false},       {DOT, false, true, false, false},
      {CONS, false, false, false, false},      {TRUEEXP, true, false, false, false},
      {NUMBER, true, false, false, false},     {TIME, true, false, false, false},
      {FAILURE, true, false, false, false},    {EQUAL, false, false, true, false},
      {GE, false, false, true, false},         {UNION, false, false, false, false},
      {EU, false, false, false, true},         {ABU, false, false, false, true},
      {EX, false, false, false, true},         {BOUNDED_UNTIL, false, false, false, true},
      {TRIGGERED, false, false, false, false}, {NUMBER_BIG, true, false, false, false},
      {RELEASES, false, false, false, false},  {EBF, false, false, false, true},
      {OP_ONCE, false, false, false, true},    {NEXT, false, false, false, false},
  };
  for (const auto& c : cases) {
    node_ptr n = mk(c.type);
    EXPECT_EQ(node_is_leaf(n), c.leaf) << c.type;
    EXPECT_EQ(Node_is_symbol(n), c.symbol) << c.type;
    EXPECT_EQ(Node_is_relation(n), c.relation) << c.type;
    EXPECT_EQ(Node_is_temporal_op(n), c.temporal) << c.type;
    // Failure has no column of its own, as FAILURE is the one type that may answer true. It counts
    // as a leaf as well.
    EXPECT_EQ(node_is_failure(n), c.type == FAILURE) << c.type;
  }
}

// Asking twice must give the same pointer, which lets types be compared by address.
TEST_F(NodeTypePredicates, TypeNodesAreShared) {
  node_ptr i = Node_find_integer_type(nodemgr);
  EXPECT_EQ(Node_find_integer_type(nodemgr), i);
  EXPECT_EQ(node_get_type(i), INTEGER);
  EXPECT_EQ(car(i), Nil);
  EXPECT_EQ(node_get_type(Node_find_boolean_type(nodemgr)), BOOLEAN);
  EXPECT_EQ(node_get_type(Node_find_real_type(nodemgr)), REAL);
  EXPECT_EQ(node_get_type(Node_find_clock_type(nodemgr)), CLOCK);
  // The error type is Nil, not a node of its own, which is why no manager is passed. Code that
  // reads a type node must therefore expect Nil.
  EXPECT_EQ(Node_find_error_type(), Nil);
}

} // namespace
