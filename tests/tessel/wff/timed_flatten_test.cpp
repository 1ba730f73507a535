// Timed expressions and next-state handling of the expression manager, and
// the flattening entry points and formula dependencies they stand on:
// times and intervals, untimed forms, NEXT pushed down or removed, constant
// resolution, define bodies with their memo and cycles, dependency filters.
#include "expr_mgr_fixture.h"

#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"

#include <vector>

namespace {

// Keeps the set's iteration order, so comparing the vector also checks the order in which
// dependencies were found. The set stays with the caller, who still has to release it.
std::vector<node_ptr> members(Set_t s) {
  std::vector<node_ptr> v;
  for (Set_Iterator_t it = Set_GetFirstIter(s); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    v.push_back(Set_GetMember(s, it));
  return v;
}

class TimedTest : public ExprMgrTest {
protected:
  // GoogleTest constructs the fixture anew for each test, so every test starts with its own
  // declarations of these four variables.
  TimedTest() {
    x = bool_var("x");
    y = bool_var("y");
    f = frozen_var("f");
    i = input_var("i");
  }
  node_ptr at(node_ptr e, int t) { return n(ATTIME, e, num(t)); }
  // Flattening builds fresh operator nodes (each with its own line); the
  // shared form compares by pointer.
  node_ptr shared(node_ptr e) {
    return MasterNormalizer_normalize_node(
        MASTER_NORMALIZER(TesselEnv_get_value(env, ENV_NODE_NORMALIZER)), e);
  }
  node_ptr x, y, f, i;
};

TEST_F(TimedTest, TimesAndIntervals) {
  // An untimed operand does not disturb the time of a timed one. The negative results are markers:
  // -2 when there are just constants, -3 when there are just frozen variables. With several times
  // the smallest is returned, 2 out of 2 and 5.
  EXPECT_EQ(ExprMgr_get_time(em, st, n(AND, at(x, 3), y)), 3);
  EXPECT_EQ(ExprMgr_get_time(em, st, n(AND, T, num(1))), -2);
  EXPECT_EQ(ExprMgr_get_time(em, st, f), -3);
  EXPECT_EQ(ExprMgr_get_time(em, st, n(AND, at(x, 2), at(y, 5))), 2);
  // The interval comes back as a new array of lowest and highest time, which the caller must
  // release with delete[].
  int* iv = ExprMgr_get_time_interval(em, st, n(AND, at(x, 2), at(y, 5)));
  EXPECT_EQ(iv[0], 2);
  EXPECT_EQ(iv[1], 5);
  delete[] iv;
  std::string err;
  EXPECT_EQ(guarded(err, [&] { ExprMgr_get_time(em, st, at(at(x, 1), 2)); }), 2);
  EXPECT_NE(err.find("Invalid nested ATTIME"), std::string::npos) << err;
  EXPECT_FALSE(ExprMgr_is_timed(em, n(NEXT, at(x, 1)), nullptr));
  EXPECT_TRUE(ExprMgr_is_timed(em, n(AND, y, at(x, 1)), nullptr));
}

TEST_F(TimedTest, UntimedForms) {
  node_ptr e = n(AND, at(x, 4), at(y, 5));
  // The earliest time, 4, becomes the current state, so the operand at 5 is one step later and
  // gets a NEXT.
  EXPECT_EQ(ExprMgr_untimed(em, st, e), n(AND, x, n(NEXT, y)));
  EXPECT_EQ(ExprMgr_untimed_explicit_time(em, st, at(x, 4), 3), n(NEXT, x));
  std::string err;
  // Measured from 3, x at 4 is one step ahead but y at 5 is two, which a single NEXT cannot
  // express, so an error is raised.
  EXPECT_EQ(guarded(err, [&] { ExprMgr_untimed_explicit_time(em, st, e, 3); }), 2);
  EXPECT_NE(err.find("Invalid ATTIME node"), std::string::npos) << err;
}

TEST_F(TimedTest, NextMovedToLeavesOrRemoved) {
  node_ptr a = word_var("a", 4), b = word_var("b", 4);
  node_ptr e = n(NEXT, n(PLUS, a, b));
  EXPECT_EQ(ExprMgr_move_next_to_leaves(em, st, e), n(PLUS, n(NEXT, a), n(NEXT, b)));
  EXPECT_EQ(ExprMgr_remove_next(em, st, e), n(PLUS, a, b));
  // A frozen variable keeps its value across steps, so NEXT vanishes on f instead of being pushed
  // onto it. An input under NEXT is an error, as checked below.
  EXPECT_EQ(ExprMgr_move_next_to_leaves(em, st, n(NEXT, n(AND, x, f))), n(AND, n(NEXT, x), f));
  std::string err;
  EXPECT_EQ(guarded(err, [&] { ExprMgr_move_next_to_leaves(em, st, n(NEXT, n(AND, x, i))); }), 2);
  EXPECT_NE(err.find("Invalid next arounf an input"), std::string::npos) << err;
}

TEST_F(TimedTest, ConstantResolutionAndDefines) {
  node_ptr d = define("d", n(PLUS, num(2), num(3)));
  node_ptr dw = define("dw", uword(5, 4));
  node_ptr e = define("e", n(AND, x, d));
  EXPECT_EQ(CompileFlatten_resolve_number(st, n(PLUS, num(2), num(3)), Nil), num(5));
  EXPECT_EQ(CompileFlatten_resolve_number(st, d, Nil), num(5));
  EXPECT_EQ(CompileFlatten_resolve_number(st, dw, Nil), uword(5, 4));
  // Nil reports that an expression is not constant; no error is raised.
  EXPECT_EQ(CompileFlatten_resolve_number(st, x, Nil), Nil);
  // Names written at top level are qualified; defines kept or expanded.
  EXPECT_EQ(shared(Compile_FlattenSexp(st, n(AND, atom("x"), atom("e")), Nil)), n(AND, x, e));
  // Expansion goes through nested defines, e and then d, but leaves 2 + 3 unfolded; folding
  // belongs to CompileFlatten_resolve_number.
  EXPECT_EQ(shared(Compile_FlattenSexpExpandDefine(st, n(AND, atom("x"), atom("e")), Nil)),
            n(AND, x, n(AND, x, n(PLUS, num(2), num(3)))));
  EXPECT_EQ(Flatten_GetDefinition(st, e, 0), e);
  node_ptr body = Flatten_GetDefinition(st, e, 1);
  hash_ptr cache = SymbTable_get_handled_hash_ptr(st, FLATTEN_DEF_HASH_NAME, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr);
  // The memo is keyed by the define's name and must hold the very node that Flatten_GetDefinition
  // returned.
  EXPECT_EQ(find_assoc(cache, e), body);
  EXPECT_EQ(Flatten_GetDefinition(st, x, 1), x);
  // A word constant of a resolvable size folds through the flattener.
  EXPECT_EQ(ExprMgr_word_constant(em, st, UWCONST, d, num(4)), uword(5, 4));
}

TEST_F(TimedTest, CircularAndUndefinedNames) {
  // Each body names the other, which is accepted at definition time; the cycle is noticed when a
  // is expanded.
  define("a", atom("b"));
  define("b", atom("a"));
  std::string err;
  EXPECT_EQ(guarded(err, [&] { Compile_FlattenSexpExpandDefine(st, atom("a"), Nil); }), 2);
  EXPECT_NE(err.find("recursively defined: "), std::string::npos) << err;
  // The failed expansion leaves no stale in-progress mark in the memo.
  hash_ptr cache = SymbTable_get_handled_hash_ptr(st, FLATTEN_DEF_HASH_NAME, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(find_assoc(cache, name("a")), Nil);
  EXPECT_EQ(find_assoc(cache, name("b")), Nil);
  EXPECT_EQ(guarded(err, [&] { Compile_FlattenSexp(st, atom("nowhere"), Nil); }), 2);
  EXPECT_NE(err.find("undefined"), std::string::npos) << err;
}

TEST_F(TimedTest, DependenciesByType) {
  node_ptr c = constant("c");
  node_ptr d = define("d", n(AND, y, n(NEXT, f)));
  node_ptr e = n(AND, n(AND, x, n(NEXT, y)), n(AND, i, n(AND, d, n(EQUAL, c, at(x, 2)))));

  Set_t all = Formula_GetDependencies(st, e, Nil);
  // Defines are looked through, which is how f gets in, while NEXT and times are stripped and the
  // constant c is left out. x and y occur several times but are listed once, where first met.
  EXPECT_EQ(members(all), (std::vector<node_ptr>{x, y, i, f}));
  Set_ReleaseSet(all);

  Set_t next = Formula_GetDependenciesByType(st, e, Nil, VFT_NEXT, true);
  // The frozen f also stands under NEXT inside d, yet it does not count as a next-state
  // dependency.
  EXPECT_EQ(members(next), (std::vector<node_ptr>{n(NEXT, y)}));
  Set_ReleaseSet(next);

  Set_t timed = Formula_GetDependenciesByType(st, e, Nil, VFT_CURRENT | VFT_FROZEN, true);
  // With the last argument true, wrappers are kept, so x and x at time 2 are separate members and
  // f appears as NEXT f. The plain y comes from the body of d, as the other y is under NEXT.
  EXPECT_EQ(members(timed), (std::vector<node_ptr>{x, y, n(NEXT, f), at(x, 2)}));
  Set_ReleaseSet(timed);

  Set_t named = Formula_GetDependenciesByType(st, e, Nil, VFT_DEFINE | VFT_CONSTS, false);
  EXPECT_EQ(members(named), (std::vector<node_ptr>{d, c}));
  Set_ReleaseSet(named);
}

} // namespace
