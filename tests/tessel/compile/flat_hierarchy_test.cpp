// The flat hierarchy record and the cones of influence over it: lazily
// computed constraints and the built flag, constant constraints, URGENT
// disjunctions, property names, copies that do not share cells, merging,
// a variable's three assignments at once, the ordering of assigned
// variables, bounded and full cones, and the constants of formulas.
#include "../wff/expr_mgr_fixture.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compileCone.h"
#include "tessel/core/compile/dependency/dependency.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh hierarchy over the fixture's symbol table, together with its own
// dependency package and its own cone bookkeeping in the environment. The destructor undoes these
// in the reverse order, so the hierarchy goes while the package is still up.
class FlatHierarchyTest : public ExprMgrTest {
protected:
  FlatHierarchyTest() {
    DependencyPkg_init(env);
    // The replace call hands back the value that was there before; it is kept, not destroyed, so
    // that the destructor can restore it.
    saved_cmps = static_cast<cmp_struct_ptr>(
        TesselEnv_set_or_replace_value(env, ENV_COMPILE_PHASES, cmp_struct_init()));
    fh = FlatHierarchy_create(st);
  }
  ~FlatHierarchyTest() override {
    FlatHierarchy_destroy(fh);
    // Here the value handed back is the struct the test used, and that is the one to quit; the
    // saved one goes back into the environment.
    cmp_struct_quit(static_cast<cmp_struct_ptr>(
        TesselEnv_set_or_replace_value(env, ENV_COMPILE_PHASES, saved_cmps)));
    DependencyPkg_quit(env);
  }
  using V = std::vector<node_ptr>;
  // Drains a set into a vector in iteration order and releases it, so a set passed in must not be
  // used afterwards. Comparing vectors makes the tests check the order of members as well.
  static V members(Set_t s) {
    V v;
    for (Set_Iterator_t it = Set_GetFirstIter(s); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      v.push_back(Set_GetMember(s, it));
    Set_ReleaseSet(s);
    return v;
  }
  node_ptr next(node_ptr v) { return n(NEXT, v); }
  // Declares a boolean and also lists it in fh. Tests that call bool_var directly get a symbol the
  // hierarchy does not list as a variable.
  node_ptr var(const char* s) {
    node_ptr v = bool_var(s);
    FlatHierarchy_add_var(fh, v);
    return v;
  }

  FlatHierarchy_ptr fh;
  cmp_struct_ptr saved_cmps;
};

TEST_F(FlatHierarchyTest, ConstraintsAreComputedLazilyAndTheFlagFollowsTheSections) {
  EXPECT_EQ(FlatHierarchy_lookup_constraints(fh, name("x")), Nil);
  EXPECT_TRUE(fh->vars_constraints_built);

  node_ptr x = var("x");
  node_ptr y = var("y");
  node_ptr t = n(EQUAL, next(x), y);
  FlatHierarchy_set_init(fh, Nil); // the same node: the flag stays
  EXPECT_TRUE(fh->vars_constraints_built);
  // A different node in a section clears the flag and computes nothing yet; the first lookup below
  // does the work and sets the flag again.
  FlatHierarchy_set_trans(fh, t);
  EXPECT_FALSE(fh->vars_constraints_built);
  FlatHierarchy_set_invar(fh, n(AND, T, F));
  FlatHierarchy_set_urgent(fh, n(OR, x, n(NOT, x)));

  // TRANS next(x) = y constrains next(x) and next(y).
  EXPECT_EQ(FlatHierarchy_lookup_constraints(fh, next(x)), t);
  // y stands in t without NEXT, yet t is filed under next(y) too. Nothing of TRANS lands under
  // plain x, where the last check finds the URGENT expressions alone.
  EXPECT_EQ(FlatHierarchy_lookup_constraints(fh, next(y)), t);
  EXPECT_TRUE(fh->vars_constraints_built);
  // INVAR TRUE is dropped, FALSE becomes the constant constraint.
  EXPECT_EQ(FlatHierarchy_lookup_constant_constraints(fh, INVAR), F);
  EXPECT_EQ(FlatHierarchy_lookup_constant_constraints(fh, TRANS), Nil);
  // Two URGENT expressions over x: their disjunction.
  EXPECT_EQ(FlatHierarchy_lookup_constraints(fh, x), n(OR, x, n(NOT, x)));
}

// Runs of variables keep their values while later runs, short ones in
// shared blocks and long ones in blocks of their own, are stored.
TEST(FlatVarRunsTest, EveryRunKeepsItsVariablesWhateverIsStoredAfterIt) {
  FlatVarRuns runs;
  std::vector<std::pair<const node_ptr*, std::vector<node_ptr>>> stored;
  // The pointers are made-up multiples of 8, each different from the others, and are compared but
  // never dereferenced.
  std::uintptr_t next = 8;
  // The sizes lie on and beside 1024 and 4096, with runs of 1 to 7 in between, so short runs are
  // stored both before and after long ones.
  for (std::size_t size : {1, 3, 5000, 2, 1024, 1025, 4096, 7, 4095, 1, 9000, 5}) {
    std::vector<node_ptr> vars;
    for (std::size_t k = 0; k < size; ++k, next += 8)
      vars.push_back(reinterpret_cast<node_ptr>(next));
    stored.emplace_back(runs.store(vars.data(), vars.size()), vars);
  }
  // The runs are compared only after the last store, so a block that moved or was overwritten by a
  // later run would show here.
  for (const auto& [run, vars] : stored) {
    EXPECT_TRUE(std::equal(vars.begin(), vars.end(), run)) << vars.size() << " variables";
  }
}

TEST_F(FlatHierarchyTest, PropertyNamesCopiesAndMerges) {
  EXPECT_TRUE(FlatHierarchy_add_property_name(fh, atom("p")));
  EXPECT_FALSE(FlatHierarchy_add_property_name(fh, atom("p")));

  node_ptr v = var("v");
  node_ptr a = bool_var("a");
  node_ptr b = bool_var("b");
  FlatHierarchy_insert_assign(fh, next(v), a);
  FlatHierarchy_set_trans(fh, n(IMPLIES, next(v), a));
  FlatHierarchy_set_spec(fh, n(CONS, n(SPEC, a, Nil), Nil));

  FlatHierarchy_ptr copy = FlatHierarchy_copy(fh);
  // Both hierarchies held a for next(v) up to this point. Changing the copy to b must leave fh
  // with a, or the two would be sharing a cell.
  FlatHierarchy_insert_assign(copy, next(v), b);
  EXPECT_EQ(FlatHierarchy_lookup_assign(fh, next(v)), a);
  EXPECT_EQ(FlatHierarchy_lookup_assign(copy, next(v)), b);
  FlatHierarchy_destroy(copy);

  FlatHierarchy_ptr src = FlatHierarchy_create(st);
  FlatHierarchy_add_var(src, v);
  // The source assigns the same next(v) as fh does, but to b, so the merge has to settle a
  // collision.
  FlatHierarchy_insert_assign(src, next(v), b);
  FlatHierarchy_set_trans(src, n(IFF, next(v), b));
  FlatHierarchy_set_spec(src, n(CONS, n(SPEC, b, Nil), Nil));
  FlatHierarchy_add_property_name(src, atom("q"));
  // Building the constraints first makes the merge meet a table that is already filled, rather
  // than leaving the whole result to a later lazy computation.
  FlatHierarchy_calculate_vars_constraints(fh);
  FlatHierarchy_mergeinto(fh, src);
  // The source is destroyed before the checks, so whatever fh took from it must outlive it.
  FlatHierarchy_destroy(src);

  // On a collision the merged-in assignment replaces the old one, while constraints are conjoined
  // and specifications appended, those of fh first in both.
  EXPECT_EQ(FlatHierarchy_lookup_assign(fh, next(v)), b);
  EXPECT_EQ(FlatHierarchy_lookup_constraints(fh, next(v)),
            n(AND, n(IMPLIES, next(v), a), n(IFF, next(v), b)));
  node_ptr specs = FlatHierarchy_get_spec(fh);
  ASSERT_NE(specs, Nil);
  EXPECT_EQ(car(specs), n(SPEC, a, Nil));
  EXPECT_EQ(car(cdr(specs)), n(SPEC, b, Nil));
  EXPECT_FALSE(FlatHierarchy_add_property_name(fh, atom("q")));
}

// A variable's three assignments looked up at once agree with the lookup of
// each, through new and changed assignments and a merge; a copy, a table
// changed otherwise than through the hierarchy and an emptied one answer
// that they do not keep them together.
TEST_F(FlatHierarchyTest, ThreeAssignmentsOfAVariableAtOnceAgreeWithEachLookup) {
  node_ptr a = var("a"), b = var("b"), c = var("c");
  // Returns false when the hierarchy declines to answer for all three at once. Otherwise each
  // slot, in the order current, initial, next, must match the single lookup under its key.
  auto agrees = [&](FlatHierarchy_ptr h, node_ptr v) {
    node_ptr keys[3], assigns[3];
    if (!FlatHierarchy_lookup_var_assigns(h, v, keys, assigns)) return false;
    const node_ptr filed[3] = {v, n(SMALLINIT, v), n(NEXT, v)};
    EXPECT_EQ(keys[0], v);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(assigns[k], FlatHierarchy_lookup_assign(h, filed[k])) << k;
      // The initial and next keys may come back as Nil, but a key that is given must be the filed
      // node, and an assignment that is present must have its key.
      if (k > 0 && keys[k] != Nil) {
        EXPECT_EQ(keys[k], filed[k]) << k;
      }
      if (assigns[k] != Nil) {
        EXPECT_EQ(keys[k], filed[k]) << k;
      }
    }
    return true;
  };
  FlatHierarchy_insert_assign(fh, n(SMALLINIT, a), n(FALSEEXP));
  FlatHierarchy_insert_assign(fh, n(NEXT, a), b);
  FlatHierarchy_insert_assign(fh, b, n(AND, a, c));
  FlatHierarchy_insert_assign(fh, n(NEXT, a), c); // changed
  for (node_ptr v : {a, b, c}) {
    EXPECT_TRUE(agrees(fh, v));
  }

  FlatHierarchy_ptr src = FlatHierarchy_create(st);
  FlatHierarchy_add_var(src, c);
  FlatHierarchy_insert_assign(src, n(NEXT, c), a);
  FlatHierarchy_mergeinto(fh, src);
  FlatHierarchy_destroy(src);
  for (node_ptr v : {a, b, c}) {
    EXPECT_TRUE(agrees(fh, v));
  }
  // Agreement alone would also hold if both lookups had lost the merged assignment, so its value
  // is checked separately.
  EXPECT_EQ(FlatHierarchy_lookup_assign(fh, n(NEXT, c)), a);

  FlatHierarchy_ptr copy = FlatHierarchy_copy(fh);
  EXPECT_FALSE(agrees(copy, a));
  EXPECT_EQ(FlatHierarchy_lookup_assign(copy, n(NEXT, a)), c);
  FlatHierarchy_destroy(copy);

  // This writes a cell, a list holding the value, straight into the table behind the hierarchy's
  // back. From then on the combined lookup must decline.
  insert_assoc(FlatHierarchy_get_var_expr_associations(fh), n(SMALLINIT, c),
               n(CONS, n(TRUEEXP), Nil));
  EXPECT_FALSE(agrees(fh, c));
  FlatHierarchy_ptr emptied = FlatHierarchy_create(st);
  FlatHierarchy_insert_assign(emptied, n(NEXT, a), b);
  EXPECT_TRUE(agrees(emptied, a));
  FlatHierarchy_clear_var_expr_associations(emptied);
  EXPECT_FALSE(agrees(emptied, a));
  FlatHierarchy_destroy(emptied);
}

TEST_F(FlatHierarchyTest, OrderedVarsPutEachSymbolBeforeItsDependents) {
  node_ptr a = var("a");
  node_ptr b = var("b");
  node_ptr c = var("c");
  FlatHierarchy_insert_assign(fh, next(a), b);
  FlatHierarchy_insert_assign(fh, next(b), c);
  NodeList_ptr order = FlatHierarchy_get_ordered_vars(fh, nullptr);
  // Gives the index of the first match, or -1 when the symbol is not in the list.
  auto pos = [&](node_ptr s) {
    int k = 0;
    for (ListIter_ptr it = NodeList_get_first_iter(order); !ListIter_is_end(it);
         it = ListIter_get_next(it), ++k)
      if (NodeList_get_elem_at(order, it) == s) return k;
    return -1;
  };
  // Without this check a missing c would have position -1 and pass the first comparison.
  ASSERT_GE(pos(c), 0);
  EXPECT_LT(pos(c), pos(next(b)));
  EXPECT_LT(pos(b), pos(next(a)));
  NodeList_destroy(order);
}

TEST_F(FlatHierarchyTest, BoundedAndFullCones) {
  node_ptr x = var("x");
  node_ptr y = var("y");
  node_ptr z = var("z");
  FlatHierarchy_insert_assign(fh, next(x), y);
  FlatHierarchy_insert_assign(fh, next(y), z);
  // With next(x) := y and next(y) := z, zero steps give {x}, one step adds y and a second adds z.
  // Three steps therefore reach the fixpoint, and -1 sets no bound.
  struct Case {
    int steps;
    V cone;
    bool reached;
  } cases[] = {{0, {x}, false}, {1, {x, y}, false}, {3, {x, y, z}, true}, {-1, {x, y, z}, true}};
  for (const Case& c : cases) {
    // Starting from the opposite of the expected value proves that the call writes the flag.
    bool reached = !c.reached;
    EXPECT_EQ(members(ComputeCOIFixpoint(st, fh, x, c.steps, &reached)), c.cone) << c.steps;
    EXPECT_EQ(reached, c.reached) << c.steps;
  }
  bool reached = false;
  EXPECT_EQ(members(ComputeCOIFixpoint(st, fh, T, 0, &reached)), V{});
  EXPECT_TRUE(reached);

  // Constraints count like assignments.
  node_ptr a = var("a");
  node_ptr b = var("b");
  FlatHierarchy_add_trans(fh, n(EQUAL, next(a), b));
  // The hierarchy has gained variables and a TRANS since the calls above, so the cones below start
  // from a fresh struct and the one used so far is quit.
  cmp_struct_quit(static_cast<cmp_struct_ptr>(
      TesselEnv_set_or_replace_value(env, ENV_COMPILE_PHASES, cmp_struct_init())));
  auto cone_of = [&](node_ptr v) {
    // ComputeCOI leaves its argument to the caller, so both this set and the result are released.
    Set_t vars = Set_MakeSingleton(v);
    V cone = members(ComputeCOI(st, fh, vars));
    Set_ReleaseSet(vars);
    return cone;
  };
  EXPECT_EQ(cone_of(a), (V{a, b}));
  // The single constraint next(a) = b ties both ways: b draws in a, although a is nowhere assigned
  // to it. The starting variable comes first.
  EXPECT_EQ(cone_of(b), (V{b, a}));
  EXPECT_EQ(members(ComputeCOI(st, fh, Set_MakeEmpty())), V{});
}

TEST_F(FlatHierarchyTest, ConstantsOfFormulas) {
  node_ptr x = bool_var("x");
  node_ptr red = constant("red");
  node_ptr d = define("d", num(3));
  EXPECT_EQ(members(Formula_GetConstants(st, n(EQUAL, x, red), Nil)), V{red});
  // The define is opened and its body 3 is found, whereas the plain variable below yields nothing.
  EXPECT_EQ(members(Formula_GetConstants(st, d, Nil)), V{num(3)});
  EXPECT_EQ(members(Formula_GetConstants(st, x, Nil)), V{});
}

TEST_F(FlatHierarchyTest, ConstantsOfVeryLongFormulasCostNoCallDepth) {
  // 10^5 conjuncts grown as AND(old, new), and a chain of 10^4 defines each
  // naming the next: the constants come in the order they are met.
  node_ptr x = bool_var("x");
  node_ptr spine = Nil;
  for (int k = 0; k < 100000; ++k) {
    node_ptr c = n(EQUAL, x, num(k % 5));
    spine = spine == Nil ? c : n(AND, spine, c);
  }
  // The spine leans left, so the conjunct built first lies deepest and is met first: 0 to 4 in
  // order, each once despite 20000 repeats.
  EXPECT_EQ(members(Formula_GetConstants(st, spine, Nil)),
            (V{num(0), num(1), num(2), num(3), num(4)}));

  const int chain = 10000;
  // The chain is declared from its far end, so the loop finishes with d0, and only after 10000
  // further defines does the search meet 7 + x.
  node_ptr last = define(("d" + std::to_string(chain)).c_str(), n(PLUS, num(7), x));
  for (int k = chain - 1; k >= 0; --k)
    last = define(("d" + std::to_string(k)).c_str(), atom(("d" + std::to_string(k + 1)).c_str()));
  EXPECT_EQ(members(Formula_GetConstants(st, last, Nil)), V{num(7)});
}

} // namespace
