// The BDD and ADD operations of the framework: results against hand-built
// diagrams, the picking and cube functions, ADDs over expression leaves, the
// failure texts, and the reference rule (nothing left referenced).
#include "dd_fixture.h"

#include "tessel/core/wff/operators.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace {

// Compares the operations with diagrams built by hand; since diagrams are canonical, equal
// functions are equal addresses and a plain pointer comparison is enough. The fixture supplies x,
// y and z at indices 0, 1 and 2, and keep collects the references that results bring with them. A
// test that uses keep has to call release_kept before it ends, because TearDown frees just the
// three variables and then requires that nothing is still referenced. ADDs are freed by hand in
// the tests that make them.
class DdOpsTest : public DdEnvTest {
protected:
  // The base constructor has already started the framework, so dd is ready here.
  DdOpsTest() {
    x = bdd_new_var_with_index(dd, 0);
    y = bdd_new_var_with_index(dd, 1);
    z = bdd_new_var_with_index(dd, 2);
  }
  // Everything a test made is freed by then: nothing may stay referenced.
  void TearDown() override {
    // TearDown runs before the destructor of the base shuts the framework down, so the manager is
    // still there to be asked.
    for (bdd_ptr v : {z, y, x})
      bdd_free(dd, v);
    EXPECT_EQ(dd_checkzeroref(dd), 0);
  }
  // A referenced diagram released at the end of the test.
  bdd_ptr keep(bdd_ptr f) {
    // Takes over the reference the caller holds and adds none. A diagram handed in here must not
    // be freed elsewhere as well.
    kept.push_back(f);
    return f;
  }
  void release_kept() {
    // The same address may be in the list several times, once for each reference taken over, and
    // is then freed as many times.
    for (bdd_ptr f : kept)
      bdd_free(dd, f);
    kept.clear();
  }
  bdd_ptr conj(bdd_ptr a, bdd_ptr b) { return keep(bdd_and(dd, a, b)); }
  bdd_ptr neg(bdd_ptr a) { return keep(bdd_not(dd, a)); }

  bdd_ptr x, y, z;
  std::vector<bdd_ptr> kept;
};

TEST_F(DdOpsTest, BooleanOperationsAndCounts) {
  bdd_ptr one = keep(bdd_true(dd));
  bdd_ptr zero = keep(bdd_false(dd));
  EXPECT_EQ(neg(one), zero);
  // False is the complement of true: the two addresses name one node and differ in the lowest bit,
  // which marks complementing.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(one) ^ reinterpret_cast<std::uintptr_t>(zero), 1U);

  struct Case {
    const char* what;
    bdd_ptr got;
    bdd_ptr want;
  };
  bdd_ptr x_or_y = keep(bdd_or(dd, x, y));
  // The expected diagrams follow from small identities. For and_abstract, x and (x or y) is x, and
  // abstracting x from it leaves true. For compose, variable 0 in x or y is replaced by z, giving
  // z or y. For pick_one_minterm on x over x and y, the free y is taken as false.
  const Case cases[] = {
      {"iff", keep(bdd_iff(dd, x, y)), neg(keep(bdd_xor(dd, x, y)))},
      {"imply", keep(bdd_imply(dd, x, y)), keep(bdd_or(dd, neg(x), y))},
      {"forsome", keep(bdd_forsome(dd, conj(x, y), x)), y},
      {"forall", keep(bdd_forall(dd, x_or_y, x)), y},
      {"and_abstract", keep(bdd_and_abstract(dd, x, x_or_y, x)), one},
      {"ite", keep(bdd_ite(dd, x, y, z)), keep(bdd_or(dd, conj(x, y), conj(neg(x), z)))},
      {"compose", keep(bdd_compose(dd, x_or_y, z, 0)), keep(bdd_or(dd, z, y))},
      {"support", keep(bdd_support(dd, keep(bdd_xor(dd, x, z)))), conj(x, z)},
      {"cube_diff", keep(bdd_cube_diff(dd, conj(x, y), y)), x},
      {"cube_intersection", keep(bdd_cube_intersection(dd, conj(x, y), conj(y, z))), y},
      {"cube_union", keep(bdd_cube_union(dd, x, conj(y, z))), conj(x, conj(y, z))},
      {"between", keep(bdd_between(dd, conj(x, y), x)), x},
      {"between keeps the larger", keep(bdd_between(dd, conj(x, y), x_or_y)), x_or_y},
      {"pick_one_minterm", keep(bdd_pick_one_minterm(dd, x, std::vector<bdd_ptr>{x, y}.data(), 2)),
       conj(x, neg(y))},
      {"pick_one_minterm of zero",
       keep(bdd_pick_one_minterm(dd, zero, std::vector<bdd_ptr>{x, y}.data(), 2)), zero},
      {"sparse_sat", keep(bdd_get_one_sparse_sat(dd, x_or_y)), x},
      {"sparse_sat of zero", keep(bdd_get_one_sparse_sat(dd, zero)), zero},
      {"sparse_sat of x and not y", keep(bdd_get_one_sparse_sat(dd, conj(x, neg(y)))),
       conj(x, neg(y))},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.got, c.want) << c.what;

  // Counts are over the given number of variables: true has 2^3 = 8 minterms and x has half of
  // them, 4. With no variables x comes to 0.5, which the BDD version cuts to 0 and the ADD version
  // returns as it is.
  EXPECT_EQ(bdd_count_minterm(dd, one, 3), 8);
  EXPECT_EQ(bdd_count_minterm(dd, x, 3), 4);
  EXPECT_EQ(bdd_count_minterm(dd, x, 0), 0) << "floored";
  add_ptr ax = bdd_to_add(dd, x);
  EXPECT_EQ(add_count_minterm(dd, ax, 0), 0.5) << "not floored";
  add_free(dd, ax);
  EXPECT_FALSE(bdd_intersected(dd, x_or_y, zero));
  EXPECT_FALSE(bdd_intersected(dd, x, neg(x)));
  EXPECT_TRUE(bdd_intersected(dd, x, y));
  EXPECT_TRUE(bdd_entailed(dd, conj(x, y), x_or_y));
  // Lowest refers to the position in the order, farthest from the root: of x at 0 and z at 2 the
  // answer is 2.
  EXPECT_EQ(bdd_get_lowest_index(dd, conj(x, z)), 2);
  // Indexed by variable: x = 1, y = 0, z = 1. So x xor z gives 0, and x and not y gives 1.
  int values[] = {1, 0, 1};
  EXPECT_EQ(calculate_bdd_value(dd, keep(bdd_xor(dd, x, z)), values), 0);
  EXPECT_EQ(calculate_bdd_value(dd, conj(x, neg(y)), values), 1);

  // Accumulating gives up the old reference of acc, so acc needs one of its own; without the copy
  // the reference of x itself would be used up and TearDown would free it again.
  bdd_ptr acc = bdd_dup(x);
  bdd_and_accumulate(dd, &acc, y);
  EXPECT_EQ(acc, conj(x, y));
  bdd_or_accumulate(dd, &acc, z);
  EXPECT_EQ(acc, keep(bdd_or(dd, conj(x, y), z)));
  bdd_free(dd, acc);
  release_kept();
}

TEST_F(DdOpsTest, SparseCubeKeepsReorderingOn) {
  dd_autodyn_enable(dd, REORDER_SIFT);
  bdd_ptr x_or_y = keep(bdd_or(dd, x, y));
  // The constants are tried too, because a call that finishes early on them has to leave
  // reordering on just the same.
  for (bdd_ptr f : {x_or_y, keep(bdd_false(dd)), keep(bdd_true(dd))}) {
    keep(bdd_get_one_sparse_sat(dd, f));
    int method = 0;
    EXPECT_EQ(dd_reordering_status(dd, &method), 1);
    EXPECT_EQ(method, REORDER_SIFT);
  }
  dd_autodyn_disable(dd);
  release_kept();
}

// The sparse path and its cube, and values read along it, against the
// diagrams they stand for, on random diagrams over eight variables: the
// cube is the conjunction of the path's literals and implies f; an ADD's
// value at the path's values (free variables on their else branch) is the
// first value of the ADD restricted to the cube.
TEST_F(DdOpsTest, SparsePathsGiveTheCubeAndTheValuesOfTheRestrictedDiagram) {
  // The position in this vector equals the variable index, which the loop over the path relies on.
  // The first three are freed by TearDown, so just the five new ones go to keep.
  std::vector<bdd_ptr> vars{x, y, z};
  for (int i = 3; i < 8; ++i)
    vars.push_back(keep(bdd_new_var_with_index(dd, i)));
  // A fixed seed makes the same diagrams in each run, so a failing round number can be reproduced.
  // The unsigned arithmetic wraps at 2^32 by definition, and the shift drops the low bits, which
  // repeat quickly in such a generator.
  std::uint32_t seed = 11;
  auto next = [&](std::uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % bound;
  };
  auto random_bdd = [&] {
    // Starts from a reference of its own, since the loop frees the previous f at each step and
    // must not use up the one of the variable.
    bdd_ptr f = bdd_dup(vars[next(8)]);
    for (int k = 0; k < 6; ++k) {
      bdd_ptr v = vars[next(8)];
      // Conjunction is chosen in about a third of the steps; the rest is split evenly between the
      // other two, about a third each.
      bdd_ptr g = next(3) == 0   ? bdd_and(dd, f, v)
                  : next(2) == 0 ? bdd_or(dd, f, neg(v))
                                 : bdd_xor(dd, f, v);
      bdd_free(dd, f);
      f = g;
    }
    return keep(f);
  };
  for (int round = 0; round < 200; ++round) {
    bdd_ptr f = random_bdd();
    bdd_ptr cube = keep(bdd_get_one_sparse_sat(dd, f));
    // -1 marks a variable that the path does not mention; add_value_at follows the else branch for
    // it.
    std::vector<signed char> values(8, -1);
    bdd_ptr literals = keep(bdd_true(dd));
    for (const auto& [index, value] : bdd_one_sparse_path(dd, f)) {
      values[static_cast<std::size_t>(index)] = value ? 1 : 0;
      bdd_ptr v = vars[static_cast<std::size_t>(index)];
      literals = conj(literals, value ? v : neg(v));
    }
    // False has no satisfying path, so there is no product of literals to compare with the cube.
    if (bdd_is_false(dd, f)) continue;
    EXPECT_EQ(cube, literals) << round;
    EXPECT_TRUE(bdd_entailed(dd, cube, f)) << round;
    // g = f ? (h ? 1 : 2) : 3 for another random h.
    add_ptr af = bdd_to_add(dd, random_bdd());
    add_ptr ah = bdd_to_add(dd, random_bdd());
    add_ptr one = add_leaf(dd, num(1));
    add_ptr two = add_leaf(dd, num(2));
    add_ptr three = add_leaf(dd, num(3));
    add_ptr inner = add_ifthenelse(dd, ah, one, two);
    add_ptr g = add_ifthenelse(dd, af, inner, three);
    add_ptr acube = bdd_to_add(dd, cube);
    // Has a value just where the cube holds. The cube implies f, so the value is 1 or 2 and the
    // outer 3 cannot be reached. add_value must arrive at the same leaf as following the path's
    // values through g.
    add_ptr restricted = add_if_then(dd, acube, g);
    EXPECT_EQ(add_value_at(dd, g, values), add_value(dd, restricted)) << round;
    for (add_ptr a : {restricted, acube, g, inner, three, two, one, ah, af})
      add_free(dd, a);
  }
  release_kept();
}

TEST_F(DdOpsTest, PickAllTerms) {
  bdd_ptr vars[] = {x, y};
  struct Case {
    const char* what;
    bdd_ptr f;
    int size;
    std::vector<bdd_ptr> want;
  };
  bdd_ptr one = keep(bdd_true(dd));
  // Each size is the number of minterms over x and y: 2 for x, 4 for true, 2 for x xor y. The
  // results are compared as vectors, so the order of the terms is checked too.
  const Case cases[] = {
      {"x", x, 2, {conj(x, y), conj(x, neg(y))}},
      {"one", one, 4, {conj(x, y), conj(x, neg(y)), conj(neg(x), y), conj(neg(x), neg(y))}},
      {"x xor y", keep(bdd_xor(dd, x, y)), 2, {conj(neg(x), y), conj(x, neg(y))}},
  };
  for (const Case& c : cases) {
    std::vector<bdd_ptr> result(static_cast<std::size_t>(c.size), nullptr);
    ASSERT_EQ(bdd_pick_all_terms(dd, c.f, vars, 2, result.data(), c.size), 0) << c.what;
    EXPECT_EQ(result, c.want) << c.what;
    // The terms come with references of their own, separate from those of the expected diagrams in
    // kept.
    for (bdd_ptr r : result)
      bdd_free(dd, r);
  }
  // Too small an array fails with the line on the error stream.
  std::vector<bdd_ptr> small(1, nullptr);
  // True has four terms over two variables and the array has room for one. This failure comes back
  // as status 1 and does not leave through the error manager, so no protect is needed.
  EXPECT_EQ(bdd_pick_all_terms(dd, one, vars, 2, small.data(), 1), 1);
  EXPECT_NE(errors_text().find("Error from Cudd_PickAllTerms.\n"), std::string::npos);
  release_kept();
}

TEST_F(DdOpsTest, PrimeCovers) {
  bdd_ptr f = keep(bdd_or(dd, x, conj(y, z)));
  array_t* primes = bdd_compute_primes(dd, f);
  ASSERT_EQ(array_n(primes), 2);
  std::vector<bdd_ptr> got;
  for (int i = 0; i < array_n(primes); ++i)
    got.push_back(array_fetch(bdd_ptr, primes, i));
  // The order of the primes is left open, so both arrangements of x and y and z are accepted.
  EXPECT_TRUE((got == std::vector<bdd_ptr>{x, conj(y, z)}) ||
              (got == std::vector<bdd_ptr>{conj(y, z), x}));
  // Freeing the array does not release the diagrams in it, so they are freed first.
  for (bdd_ptr p : got)
    bdd_free(dd, p);
  array_free(primes);
  release_kept();
}

TEST_F(DdOpsTest, AddsOverExpressionLeaves) {
  add_ptr ax = bdd_to_add(dd, x);
  add_ptr ay = bdd_to_add(dd, y);
  add_ptr one = add_leaf(dd, num(1));
  add_ptr two = add_leaf(dd, num(2));
  add_ptr three = add_leaf(dd, num(3));
  EXPECT_TRUE(add_is_one(dd, one)) << "leaves of one expression are one node";
  // This leaf is the package's own constant one, which the manager keeps referenced, so the
  // pointer is still valid when low is built from it. It is therefore missing from the list of
  // frees at the end.
  add_free(dd, one);

  // f = x ? 3 : (y ? 2 : 1)
  add_ptr low = add_ifthenelse(dd, ay, two, one);
  add_ptr f = add_ifthenelse(dd, ax, three, low);
  // Strictly greater than 2 leaves just the leaf 3, which lies where x is true. Against 0 the
  // leaves 1, 2 and 3 all pass, so the result is true.
  bdd_ptr above2 = add_to_bdd_strict_threshold(dd, f, 2);
  EXPECT_EQ(above2, x);
  bdd_ptr above0 = add_to_bdd_strict_threshold(dd, f, 0);
  EXPECT_TRUE(bdd_is_true(dd, above0));

  // Sums over abstracted variables: over x, 3 + (y ? 2 : 1); over a variable
  // f does not depend on, f + f.
  add_ptr sum_x = add_exist_abstract(dd, f, x);
  add_ptr five = add_leaf(dd, num(5));
  add_ptr four = add_leaf(dd, num(4));
  // The two branches of x are added: where y is true 3 + 2 = 5, and where it is false 3 + 1 = 4.
  add_ptr want = add_ifthenelse(dd, ay, five, four);
  EXPECT_EQ(sum_x, want);
  add_ptr doubled = add_exist_abstract(dd, three, z);
  EXPECT_EQ(add_get_leaf(dd, doubled), num(6));

  // Leaf operations through apply; division by zero leaves a FAILURE leaf.
  add_ptr zero = add_zero(dd);
  add_ptr quotient = add_apply(dd, node_divide, f, zero);
  // Dividing 3, 2 and 1 by zero gives the same failure expression each time, so the branches fall
  // together into a single leaf.
  EXPECT_TRUE(add_isleaf(quotient));
  node_ptr failure = add_get_leaf(dd, quotient);
  ASSERT_TRUE(node_is_failure(failure));
  EXPECT_STREQ(ErrorMgr_failure_get_msg(errors, failure), "Division by zero");
  add_ptr negated = add_monadic_apply(dd, node_unary_minus, three);
  EXPECT_EQ(add_get_leaf(dd, negated), num(-3));

  // A FAILURE leaf travels through the Boolean operations.
  add_ptr t = add_true(dd);
  add_ptr fls = add_false(dd);
  add_ptr and_fail = add_and(dd, quotient, t);
  add_ptr or_fail = add_or(dd, quotient, t);
  EXPECT_EQ(and_fail, quotient);
  // True decides a disjunction whatever the other side is, so here the failure does not survive,
  // unlike in the conjunction.
  EXPECT_EQ(or_fail, t);
  add_ptr if_then = add_if_then(dd, ax, three);
  // The branch where x is false has no value and is passed over, so the first value found is 3.
  EXPECT_EQ(add_value(dd, if_then), num(3));
  add_ptr support = add_support(dd, f);
  add_ptr xy = add_and(dd, ax, ay);
  EXPECT_EQ(support, xy);

  // Several names stand for one node, such as and_fail and quotient, but each call returned its
  // own reference, so each name is freed.
  for (add_ptr a :
       {xy,   support, if_then, or_fail, and_fail, fls, t,     negated, quotient, zero, doubled,
        want, four,    five,    sum_x,   f,        low, three, two,     ay,       ax})
    add_free(dd, a);
  for (bdd_ptr b : {above0, above2})
    bdd_free(dd, b);
}

// Failures report their texts through the error manager.
TEST_F(DdOpsTest, FailureTexts) {
  add_ptr three = add_leaf(dd, num(3));
  bdd_ptr one = keep(bdd_true(dd));
  struct Case {
    const char* what;
    std::function<void()> body;
    const char* text;
  };
  // Operands built with conj or neg inside a body are recorded in kept before the failing call, so
  // they are still released after the error. In the minterm case y is missing from the variables
  // given, and in the cube case the first operand is a negated literal.
  const Case cases[] = {
      {"then of a constant", [&] { bdd_then(dd, one); }, "bdd_then: called on a constant bdd."},
      {"else of a constant", [&] { bdd_else(dd, one); }, "bdd_else: called on a constant bdd."},
      {"leaf of a node", [&] { add_get_leaf(dd, x); }, "add_get_leaf: not a leaf!"},
      {"free of null", [&] { bdd_free(dd, nullptr); }, "bdd_free: dd_node = NULL"},
      {"number to bdd", [&] { add_to_bdd(dd, three); }, "add_to_bdd: result = NULL"},
      {"minterm outside the variables",
       [&] { bdd_pick_one_minterm(dd, conj(x, y), std::vector<bdd_ptr>{x}.data(), 1); },
       "bdd_pick_one_minterm: result = NULL"},
      {"non-positive cube", [&] { bdd_cube_diff(dd, neg(x), y); }, "bdd_cube_diff: result = NULL"},
      {"leaf operation on the wrong kind", [&] { add_apply(dd, node_plus, three, add_true(dd)); },
       "not suitable constants for operator '+' : 3 and TRUE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(protect(c.body), 2) << c.what;
    std::string text = errors_text();
    EXPECT_NE(text.find(c.text), std::string::npos) << c.what << ": " << text;
  }
  add_free(dd, three);
  // The body was left before its true leaf could be freed and no name for it remains. The leaf is
  // the package's constant, so it can be reached again through the manager to give the reference
  // back.
  add_free(dd, Cudd_ReadTrue(DDMgr_get_dd_manager(dd))); // the failed apply's operand
  release_kept();
}

} // namespace
