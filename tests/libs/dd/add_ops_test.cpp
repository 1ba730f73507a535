// ADDs over client leaves: leaf identity, the Boolean operations with
// failure leaves and type errors, apply and abstraction with client
// operations, if-then / else and the no-value leaf, conversions, cube
// difference, and exception safety of throwing handlers.
#include "dd_fixture.h"

using namespace ddtest;

namespace {

// Fixture giving each test a fresh four-variable manager. Nodes passed to keep() are referenced
// until TearDown, which releases them and then expects no outstanding references, so a leak fails
// the test that caused it.
class AddOps : public ::testing::Test {
protected:
  void SetUp() override {
    dd = makeManager(4);
    // T and F are borrowed from the manager and take no reference here, so TearDown does not
    // release them; the leaves and variables below are referenced and released.
    T = Cudd_ReadTrue(dd);
    F = Cudd_ReadFalse(dd);
    fail = Cudd_addConst(dd, leaf(L_FAIL));
    Cudd_Ref(fail);
    num2 = Cudd_addConst(dd, leaf(L_NUM2));
    Cudd_Ref(num2);
    num3 = Cudd_addConst(dd, leaf(L_NUM3));
    Cudd_Ref(num3);
    for (int i = 0; i < 4; ++i) {
      x[i] = Cudd_addIthVar(dd, i);
      Cudd_Ref(x[i]);
    }
  }
  void TearDown() override {
    for (DdNode* f : held)
      Cudd_RecursiveDeref(dd, f);
    for (DdNode* f : {fail, num2, num3, x[0], x[1], x[2], x[3]})
      Cudd_RecursiveDeref(dd, f);
    EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
    Cudd_Quit(dd);
  }
  // A null result is reported and returned but not stored, so TearDown does not dereference it.
  // Keeping one node twice is fine: it takes two references and is released twice.
  DdNode* keep(DdNode* f) {
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
      Cudd_Ref(f);
      held.push_back(f);
    }
    return f;
  }
  DdManager* dd = nullptr;
  DdNode *T, *F, *fail, *num2, *num3;
  DdNode* x[4];
  std::vector<DdNode*> held;
};

TEST_F(AddOps, LeavesAreKeyedByPointer) {
  EXPECT_EQ(Cudd_addConst(dd, leaf(L_NUM2)), num2);
  EXPECT_NE(Cudd_addConst(dd, leaf(7)), Cudd_addConst(dd, leaf(8)));
  EXPECT_EQ(Cudd_addConst(dd, leaf(L_TRUE)), T);
  EXPECT_EQ(Cudd_ReadOne(dd), Cudd_addConst(dd, leaf(L_ONE)));
  EXPECT_EQ(Cudd_ReadZero(dd), Cudd_addConst(dd, leaf(L_ZERO)));
  EXPECT_EQ(Cudd_T(x[2]), T);
  EXPECT_EQ(Cudd_E(x[2]), F);
  EXPECT_EQ(Cudd_NodeReadIndex(x[2]), 2u);
}

TEST_F(AddOps, BooleanOperationsFollowTheTestOrder) {
  struct Case {
    const char* name;
    DdNode* got;
    DdNode* want;
  };
  // The results need no references: each expected one is a constant or x[0], which the manager or
  // the fixture already holds. FALSE decides AND from either side, and xor(FAIL, FAIL) is FALSE
  // because equal operands are settled before the failure.
  Case cases[] = {
      {"and(FALSE, FAIL)", Cudd_addAnd(dd, F, fail), F},
      {"and(FAIL, FALSE)", Cudd_addAnd(dd, fail, F), F},
      {"and(FAIL, TRUE)", Cudd_addAnd(dd, fail, T), fail},
      {"and(TRUE, FAIL)", Cudd_addAnd(dd, T, fail), fail},
      {"or(TRUE, FAIL)", Cudd_addOr(dd, T, fail), T},
      {"or(FAIL, FALSE)", Cudd_addOr(dd, fail, F), fail},
      {"xor(FAIL, FAIL)", Cudd_addXor(dd, fail, fail), F},
      {"xor(FALSE, FAIL)", Cudd_addXor(dd, F, fail), fail},
      {"xor(TRUE, TRUE)", Cudd_addXor(dd, T, T), F},
      {"not(TRUE)", Cudd_addNot(dd, T), F},
      {"not(FALSE)", Cudd_addNot(dd, F), T},
      {"not(FAIL)", Cudd_addNot(dd, fail), fail},
      {"ite(FAIL, x0, x1)", Cudd_addIte(dd, fail, x[0], x[1]), fail},
      {"ite(x0, TRUE, FALSE)", Cudd_addIte(dd, x[0], T, F), x[0]},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.got, c.want) << c.name;
}

TEST_F(AddOps, FailureTravelsThroughInnerNodes) {
  // f = x0 ? FAIL : x1 ; f & TRUE keeps FAIL, f & !x0 removes it.
  DdNode* f = keep(Cudd_addIte(dd, x[0], fail, x[1]));
  DdNode* g = keep(Cudd_addAnd(dd, f, Cudd_addNot(dd, x[0])));
  EXPECT_EQ(evalAdd(g, 0b01), leaf(L_FALSE));
  EXPECT_EQ(evalAdd(g, 0b10), leaf(L_TRUE));
  // Operand order matters for OR. With x0 = x2 = 1 this is or(FAIL, TRUE), expected to be FAIL,
  // whereas or(TRUE, FAIL) gives TRUE in the table of cases above.
  DdNode* h = keep(Cudd_addOr(dd, f, x[2]));
  EXPECT_EQ(evalAdd(h, 0b001), leaf(L_FAIL));
  EXPECT_EQ(evalAdd(h, 0b101), leaf(L_FAIL)); // a failure absorbs the other operand
  EXPECT_EQ(evalAdd(h, 0b100), leaf(L_TRUE));
}

TEST_F(AddOps, NonBooleanLeafGoesToTheTypeErrorHandler) {
  try {
    Cudd_addAnd(dd, num2, T);
    FAIL() << "no type error";
  } catch (const TypeErrorThrown& e) {
    EXPECT_EQ(e.value, leaf(L_NUM2));
  }
  // Deep in a recursion, and the manager stays usable afterwards.
  DdNode* f = keep(Cudd_addIte(dd, x[0], num3, x[1]));
  EXPECT_THROW(Cudd_addOr(dd, f, x[2]), TypeErrorThrown);
  EXPECT_THROW(Cudd_addXor(dd, x[3], f), TypeErrorThrown);
  EXPECT_THROW(Cudd_addIte(dd, num2, x[0], x[1]), TypeErrorThrown);
  DdNode* ok = keep(Cudd_addAnd(dd, x[0], x[1]));
  EXPECT_EQ(evalAdd(ok, 0b11), leaf(L_TRUE));
  // Sweeps whatever nodes the abandoned recursions left behind. TearDown's reference check then
  // shows that the throws left no reference taken.
  EXPECT_EQ(Cudd_GarbageCollect(dd) >= 0, true);
}

TEST_F(AddOps, IteMatchesPointwiseDefinition) {
  DdNode* g = keep(Cudd_addIte(dd, x[1], num2, num3));
  DdNode* h = keep(Cudd_addIte(dd, x[2], num3, fail));
  DdNode* c = keep(Cudd_addXor(dd, x[0], x[3]));
  // The three operands have different top variables, so the recursion must split on each in turn.
  DdNode* r = keep(Cudd_addIte(dd, c, g, h));
  for (size_t a = 0; a < 16; ++a) {
    // The condition is x0 xor x3. For a = 9 both bits are set, cv is false and h applies; x2 is 0
    // there, so the value is FAIL.
    bool cv = ((a >> 0) ^ (a >> 3)) & 1;
    EXPECT_EQ(evalAdd(r, a), cv ? evalAdd(g, a) : evalAdd(h, a)) << a;
  }
}

// Leaf operation over the test leaves: "sum" of 2 and 3 saturating at
// leaf 9; null for FAIL operands.
CUDD_VALUE_TYPE pickMax(CUDD_VALUE_TYPE a, CUDD_VALUE_TYPE b, void* ud) {
  // Counted before the failure check, so calls that return null are included.
  ++*static_cast<int*>(ud);
  if (a == leaf(L_FAIL) || b == leaf(L_FAIL)) return nullptr;
  // The larger pointer wins, so the result is one of the operands, their order is irrelevant and a
  // value combined with itself is unchanged.
  return a > b ? a : b;
}

TEST_F(AddOps, ApplyCallsTheOperationAtLeavesAndFailsOnNull) {
  int calls = 0;
  DdNode* f = keep(Cudd_addIte(dd, x[0], num2, num3));
  DdNode* g = keep(Cudd_addIte(dd, x[1], num3, num2));
  DdNode* r = keep(Cudd_addApply(dd, pickMax, f, g, &calls));
  // Only a lower bound, because cached results can spare calls for repeated pairs.
  EXPECT_GT(calls, 0);
  for (size_t a = 0; a < 4; ++a) {
    CUDD_VALUE_TYPE fa = evalAdd(f, a), ga = evalAdd(g, a);
    EXPECT_EQ(evalAdd(r, a), fa > ga ? fa : ga);
  }
  DdNode* h = keep(Cudd_addIte(dd, x[2], fail, num2));
  // Only the x2 = 1 half of h holds FAIL, yet the whole apply returns null rather than a partial
  // diagram.
  EXPECT_EQ(Cudd_addApply(dd, pickMax, f, h, &calls), nullptr);
}

TEST_F(AddOps, AbstractionCombinesCofactorsAndChecksTheCube) {
  int calls = 0;
  DdNode* f = keep(Cudd_addIte(dd, x[1], num3, num2));
  DdNode* cube = keep(Cudd_addAnd(dd, x[1], x[3])); // x3 absent from f
  DdNode* r = keep(Cudd_addAbstract(dd, pickMax, f, cube, &calls));
  // The cofactors of x1 are num3 and num2, so this relies on leaf(L_NUM3) comparing greater than
  // leaf(L_NUM2). Abstracting the absent x3 combines a value with itself and changes nothing.
  EXPECT_EQ(r, num3);
  DdNode* notCube = keep(Cudd_addOr(dd, x[1], x[3]));
  testing::internal::CaptureStderr();
  EXPECT_EQ(Cudd_addAbstract(dd, pickMax, f, notCube, &calls), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Can only abstract cubes");
}

TEST_F(AddOps, IfThenElseAndDefinedValue) {
  DdNode* nv = Cudd_addIfThen(dd, F, num2);
  ASSERT_NE(nv, nullptr);
  EXPECT_EQ(Cudd_V(nv), CUDD_NO_VALUE);
  EXPECT_EQ(Cudd_addElse(dd, nv, num3), num3);
  // else-side all no-value, then-side 3: the defined value is 3.
  DdNode* it = keep(Cudd_addIfThen(dd, x[0], num3));
  EXPECT_EQ(evalAdd(it, 0), CUDD_NO_VALUE);
  EXPECT_EQ(Cudd_add_value(it), leaf(L_NUM3));
  DdNode* filled = keep(Cudd_addElse(dd, it, num2));
  EXPECT_EQ(evalAdd(filled, 0), leaf(L_NUM2));
  EXPECT_EQ(evalAdd(filled, 1), leaf(L_NUM3));
  EXPECT_EQ(Cudd_addIfThen(dd, fail, num2), fail);
  // A FAIL then-branch makes the whole result FAIL, not a node on x1 with a no-value else side.
  EXPECT_EQ(Cudd_addIfThen(dd, x[1], fail), fail);
}

TEST_F(AddOps, ConversionsBetweenBddsAndAdds) {
  DdNode* b = keep(Cudd_bddOr(dd, Cudd_bddIthVar(dd, 0), Cudd_Not(Cudd_bddIthVar(dd, 2))));
  DdNode* a = keep(Cudd_BddToAdd(dd, b));
  DdNode* a01 = keep(Cudd_BddTo01Add(dd, b));
  for (size_t v = 0; v < 16; ++v) {
    bool bv = evalBdd(dd, b, v);
    EXPECT_EQ(evalAdd(a, v), bv ? leaf(L_TRUE) : leaf(L_FALSE));
    EXPECT_EQ(evalAdd(a01, v), bv ? leaf(L_ONE) : leaf(L_ZERO));
  }
  EXPECT_EQ(keep(Cudd_addBddBooleanMap(dd, a)), b);
  DdNode* bad = keep(Cudd_addIte(dd, x[0], num2, F));
  testing::internal::CaptureStderr();
  EXPECT_EQ(Cudd_addBddBooleanMap(dd, bad), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: Can only convert Add with FALSE or TRUE leaves to Bdd.");
  // Leaves other than FALSE count as satisfied: bad is num2 on the x0 = 1 half of 16 assignments,
  // hence 8.
  EXPECT_EQ(Cudd_CountMinterm(dd, bad, 4), 8.0);
}

TEST_F(AddOps, CubeDifferences) {
  DdNode* a = keep(Cudd_addAnd(dd, x[0], Cudd_addAnd(dd, x[1], x[2])));
  DdNode* b = keep(Cudd_addAnd(dd, x[1], x[3]));
  // Removes from a the variables of b: x0 x1 x2 without x1 is x0 x2, and x3, absent from a, has no
  // effect.
  DdNode* d = keep(Cudd_addCubeDiff(dd, a, b));
  EXPECT_EQ(d, keep(Cudd_addAnd(dd, x[0], x[2])));
  try {
    Cudd_addCubeDiff(dd, a, F);
    FAIL();
  } catch (const FatalThrown& e) {
    EXPECT_EQ(e.msg, "cudd_addCubeDiff: f == FALSE || g == FALSE");
  }
  DdNode* b0 = Cudd_bddIthVar(dd, 0);
  DdNode* b1 = Cudd_bddIthVar(dd, 1);
  DdNode* b2 = Cudd_bddIthVar(dd, 2);
  DdNode* xy = keep(Cudd_bddAnd(dd, b0, b1));
  DdNode* yz = keep(Cudd_bddAnd(dd, b1, b2));
  // Cube intersection as in the wrappers: diff(a, diff(a, b)).
  DdNode* inter = keep(Cudd_bddCubeDiff(dd, xy, keep(Cudd_bddCubeDiff(dd, xy, yz))));
  // The inner difference leaves variable 0, and removing that from xy leaves variable 1, the one
  // both cubes share.
  EXPECT_EQ(inter, b1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Cudd_bddCubeDiff(dd, Cudd_Not(b0), b1), nullptr);
  EXPECT_EQ(Cudd_bddCubeDiff(dd, b0, Cudd_Not(b1)), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: (arg_1) Can only abstract positive cubes\n"
            "Error: (arg_2) Can only abstract positive cubes\n");
  EXPECT_THROW(Cudd_bddCubeDiff(dd, xy, Cudd_ReadLogicFalse(dd)), FatalThrown);
}

void countLeaf(void* arg, CUDD_VALUE_TYPE v) {
  static_cast<std::vector<CUDD_VALUE_TYPE>*>(arg)->push_back(v);
}

TEST_F(AddOps, WalkLeavesVisitsEachNodeOnceThenSideFirst) {
  DdNode* f = keep(Cudd_addIte(dd, x[0], num2, Cudd_addIte(dd, x[1], num3, num2)));
  std::vector<CUDD_VALUE_TYPE> seen;
  Cudd_addWalkLeaves(dd, countLeaf, f, &seen);
  // num2 is reached by two paths but reported once.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], leaf(L_NUM2));
  EXPECT_EQ(seen[1], leaf(L_NUM3));
}

TEST_F(AddOps, MiscellaneousOperations) {
  DdNode* acc = Cudd_addOr(dd, x[0], x[1]);
  Cudd_Ref(acc);
  Cudd_addAccumulateAnd(dd, &acc, x[2]);
  // Stored only now, because the accumulation replaces acc and moves the reference to the new
  // node; storing it earlier would leave the old node in held.
  held.push_back(acc);
  EXPECT_EQ(evalAdd(acc, 0b101), leaf(L_TRUE));
  EXPECT_EQ(evalAdd(acc, 0b001), leaf(L_FALSE));
  int perm[4] = {3, 2, 1, 0};
  DdNode* p = keep(Cudd_addPermute(dd, keep(Cudd_addIte(dd, x[0], num2, num3)), perm));
  EXPECT_EQ(p, keep(Cudd_addIte(dd, x[3], num2, num3)));
  DdNode* f = keep(Cudd_addIte(dd, x[0], num2, num3));
  EXPECT_EQ(Cudd_addRestrict(dd, f, x[0]), num2);
  EXPECT_THROW(Cudd_addCmpl(dd, f), FatalThrown);
  // Inserting at level 0 moves the other variables down, but f keeps its meaning since nodes refer
  // to variables by index.
  DdNode* nv = Cudd_addNewVarAtLevel(dd, 0);
  ASSERT_NE(nv, nullptr);
  EXPECT_EQ(Cudd_ReadPerm(dd, static_cast<int>(Cudd_NodeReadIndex(nv))), 0);
  EXPECT_EQ(evalAdd(f, 1), leaf(L_NUM2));
}

} // namespace

namespace {

struct OpThrown {};
CUDD_VALUE_TYPE throwingOp(CUDD_VALUE_TYPE a, CUDD_VALUE_TYPE, void* ud) {
  // The first three calls succeed and the fourth throws, partway through the recursion.
  if (++*static_cast<int*>(ud) > 3) throw OpThrown{};
  return a;
}

TEST(AddExceptions, ThrowingLeafOperationLeavesOnlyDeadNodes) {
  DdManager* dd = makeManager(8);
  std::vector<DdNode*> xs;
  DdNode* f = Cudd_ReadFalse(dd);
  Cudd_Ref(f);
  // Each round puts x_i in charge of the function so far, so the highest set variable picks the
  // leaf: with only x2 and x5 set the value is leaf(12), and with none set it is FALSE.
  for (int i = 0; i < 8; ++i) {
    DdNode* leafI = Cudd_addConst(dd, leaf(7 + i));
    Cudd_Ref(leafI);
    DdNode* g = Cudd_addIte(dd, Cudd_addIthVar(dd, i), leafI, f);
    // g must be referenced before leafI and f are released, since it may be all that keeps them
    // alive.
    Cudd_Ref(g);
    Cudd_RecursiveDeref(dd, leafI);
    Cudd_RecursiveDeref(dd, f);
    f = g;
  }
  long before = Cudd_ReadKeys(dd);
  int calls = 0;
  EXPECT_THROW(Cudd_addApply(dd, throwingOp, f, f, &calls), OpThrown);
  EXPECT_GE(Cudd_ReadKeys(dd), before);
  Cudd_GarbageCollect(dd);
  // Had the aborted apply left a reference on a new node, that node would survive the collection
  // and could push the count above before.
  EXPECT_LE(Cudd_ReadKeys(dd), before);
  // Starts the counter far below the limit so that the operation does not throw. It returns its
  // first operand, so applying f to itself must rebuild f, as the same node.
  calls = -1000;
  DdNode* ok = Cudd_addApply(dd, throwingOp, f, f, &calls);
  EXPECT_EQ(ok, f);
  Cudd_RecursiveDeref(dd, f);
  EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
  Cudd_Quit(dd);
}

} // namespace
