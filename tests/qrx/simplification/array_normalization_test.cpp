// The array preprocessing rules applied to plain terms (so the standard
// simplifier has not already rewritten them): each case is a rule, its
// input, and the term expected, or null when the rule must not apply.
#include "qrx/preprocessing/RewriteStack.h"
#include "qrx/simplification/ArrayNormalization.h"
#include "qrx/simplification/rule_cases.h"
#include "qrx/simplification/simplifier_env.h"

#include <gtest/gtest.h>

namespace {

using qrx::Term_;

// Runs each array rule on a hand-built term and compares the answer with one exact term, then lets
// two rules work together in a normaliser. The helpers read, write, ite and eq go through
// do_make_term with the bare symbol, so the patterns the rules look for survive in the input.
// Expected terms use the simplifying makers at the places where a rule builds something new. The
// read rule also records its rewrites on a stack it is given by pointer.
struct ArrayNormTest : qrx_test::SimplifiedTermTest {
  const qrx::Type* arr = tm.get_array_type(Int, Int);
  const Term_* a = var("a", arr);
  const Term_* b = var("b", arr);
  const Term_* c = var("c", Bool);
  const Term_* x = var("x", Int);
  const Term_* y = var("y", Int);
  const Term_* z = var("z", Int);
  const Term_* j = var("j", Int);
  const Term_* k = var("k", Int);
  const qrx::Symbol* f = tm.make_symbol("f", tm.get_function_type({arr}, Int));

  const Term_* read(const Term_* m, const Term_* i) {
    return tm.do_make_term(tm.make_array_read_symbol(Int, Int), {m, i});
  }
  const Term_* write(const Term_* m, const Term_* i, const Term_* v) {
    return tm.do_make_term(tm.make_array_write_symbol(Int, Int), {m, i, v});
  }
  // The sort is taken from p alone, so q must have the same type.
  const Term_* ite(const Term_* cond, const Term_* p, const Term_* q) {
    return tm.do_make_term(tm.make_term_ite_symbol(qrx::TermManager::type_of(p)), {cond, p, q});
  }
  const Term_* eq(const Term_* p, const Term_* q) {
    return tm.do_make_term(tm.make_equality_symbol(qrx::TermManager::type_of(p)), {p, q});
  }

  void expect(const std::vector<qrx_test::RuleCase>& cases) {
    qrx_test::expect_rule_cases(tm, cases);
  }
};

TEST_F(ArrayNormTest, ReadsOverWritesAndIfThenElse) {
  // Declared before the rule that keeps its address.
  qrx::RewriteStack stack;
  qrx::norm::RewriteRule_array_read rule(&stack);
  const Term_* read_ak = tm.make_array_read(a, k);
  const Term_* k_is_1 = tm.make_equal(k, num(1));
  // Two different numerals decide an index, so the read at 1 passes the write at 2 and finds x. A
  // numeral against the variable k gives a case split, but j against k is left alone. A read of an
  // if-then-else goes into both branches, and the write in the first one is resolved in the same
  // step.
  expect({
      {"read(write(write(a, 1, x), 2, y), 1)", rule,
       read(write(write(a, num(1), x), num(2), y), num(1)), x},
      {"read(write(a, 1, x), k)", rule, read(write(a, num(1), x), k),
       tm.make_term_ite(k_is_1, x, read_ak)},
      {"read(write(a, j, x), k): undecided index", rule, read(write(a, j, x), k), nullptr},
      {"read(ite(c, write(a, 1, x), b), k)", rule, read(ite(c, write(a, num(1), x), b), k),
       tm.make_term_ite(c, tm.make_term_ite(k_is_1, x, read_ak), tm.make_array_read(b, k))},
      {"read(a, k)", rule, read(a, k), nullptr},
  });
  // Three of the five cases apply, and the two with a null result must leave nothing on the stack.
  ASSERT_EQ(stack.size(), 3U) << "one step per rewrite";
  // Building the first input again gives the same object, which the pointer comparison below
  // needs.
  const Term_* first = read(write(write(a, num(1), x), num(2), y), num(1));
  const qrx::RewriteStep* step = *stack.begin();
  EXPECT_EQ(step->get_term(), first);
  EXPECT_EQ(step->get_definition(), x);
  EXPECT_FALSE(step->is_free_input());
  EXPECT_TRUE(step->is_active());

  // Without a stack the rule must rewrite just the same and merely record nothing.
  qrx::norm::RewriteRule_array_read unrecorded(nullptr);
  expect({{"null stack", unrecorded, read(write(a, num(1), x), k),
           tm.make_term_ite(k_is_1, x, read_ak)}});
}

TEST_F(ArrayNormTest, HiddenWritesDropped) {
  qrx::norm::RewriteRule_array_write_eq on_eq;
  qrx::norm::RewriteRule_array_write_ite on_ite;
  qrx::norm::RewriteRule_array_write_uf on_uf;
  // The outer write at 1 hides the innermost one at 1. The write at 2 in between does not block
  // this, since 2 and 1 are known to differ, and it must stay.
  const Term_* hidden = write(write(write(a, num(1), x), num(2), y), num(1), z);
  const Term_* kept = tm.make_array_write(write(a, num(2), y), num(1), z);
  // Has the writes of kept but no index twice, so each of the three rules must decline it.
  const Term_* plain_chain = write(write(a, num(2), y), num(1), z);
  const Term_* f_of = tm.do_make_term(f, {hidden});
  // When both sides write to the same array at the same index, the equality shrinks to the
  // elements, x = y. Writes at j and k must both stay, because the two indices may differ.
  expect({
      {"in an equality", on_eq, eq(hidden, b), tm.make_equal(kept, b)},
      {"in an if-then-else", on_ite, ite(c, b, hidden), tm.make_term_ite(c, b, kept)},
      {"in a function argument", on_uf, f_of, tm.do_make_term(f, {kept})},
      {"equal writes on one array", on_eq, eq(write(a, num(1), x), write(a, num(1), y)),
       tm.make_equal(x, y)},
      {"nothing hidden, equality", on_eq, eq(plain_chain, b), nullptr},
      {"nothing hidden, if-then-else", on_ite, ite(c, plain_chain, b), nullptr},
      {"nothing hidden, function", on_uf, tm.do_make_term(f, {plain_chain}), nullptr},
      {"undecided index hides nothing", on_eq, eq(write(write(a, j, x), k, y), b), nullptr},
  });
}

TEST_F(ArrayNormTest, NormaliserRewritesNestedReads) {
  qrx::RewriteStack stack;
  qrx::TermNormalizer norm(tm);
  norm.register_rule(new qrx::norm::RewriteRule_array_write_eq);
  norm.register_rule(new qrx::norm::RewriteRule_array_read(&stack));
  // Both reads lie below a sum, so the normaliser has to carry the rule down to them. The first
  // becomes x, and the second a case split on k = 2.
  const Term_* in = tm.make_plus(read(write(a, num(1), x), num(1)), read(write(a, num(2), y), k));
  EXPECT_EQ(norm(in), tm.make_plus(x, tm.make_term_ite(tm.make_equal(k, num(2)), y,
                                                       tm.make_array_read(a, k))));
  // One step for each of the two reads; the write rule has no stack to record on.
  EXPECT_EQ(stack.size(), 2U);
}

} // namespace
