// Deep expressions: a conjunction of 10^5 atoms and a CASE chain of 10^5
// branches are encoded and decoded without growing the call stack with
// their depth.
#include "qrx_enc_fixture.h"

#include <vector>

namespace {

// Builds two expressions of DEPTH levels, turns each into a solver term and decodes it again, then
// asks the solver about the terms under fixed values of i. All construction and traversal here
// uses loops, so the test's own code adds no recursion that grows with DEPTH. Each query sits
// between a push and a pop, so its assertions don't reach the next one.
const int DEPTH = 100000;

TEST_F(QrxEncTest, DeepConjunctionAndCaseChainEncodeAndDecode) {
  load("MODULE main\nVAR i : integer; j : integer; b : boolean;\n");
  QrxEnc_ptr enc = make();
  qrx_env qenv = QrxEnc_get_environment(enc);
  node_ptr i = var("i"), j = var("j");

  // -0 <= i & -1 <= i & ... & -(DEPTH - 1) <= i, nested to the right.
  node_ptr conj = ExprMgr_true(em());
  // Counting down wraps the atom for k = 0 last, which leaves it outermost.
  for (int k = DEPTH - 1; k >= 0; --k)
    conj = NodeMgr_find_node(nm(), AND, NodeMgr_find_node(nm(), LE, ExprMgr_number(em(), -k), i),
                             conj);
  qrx_term c = QrxEnc_expr_to_term(enc, conj);
  ASSERT_NE(c, nullptr);
  node_ptr back = QrxEnc_term_to_untimed_expr_optimized(enc, c);
  int conjuncts = 0;
  // An explicit stack counts the leaves whatever way the decoder nests the ANDs; a leftover TRUE
  // leaf would fail the LE check.
  for (std::vector<node_ptr> todo{back}; !todo.empty();) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (node_get_type(n) == AND) {
      todo.push_back(car(n));
      todo.push_back(cdr(n));
    } else {
      EXPECT_EQ(node_get_type(n), LE);
      ++conjuncts;
    }
  }
  EXPECT_EQ(conjuncts, DEPTH);
  qrx_term i0 = QrxEnc_term_from_timed_var(enc, i, 0);
  qrx_push_backtrack_point(qenv);
  qrx_assert_formula(qenv, c);
  // With i = 0 each atom -k <= 0 holds.
  qrx_assert_formula(qenv, qrx_make_equal(qenv, i0, qrx_make_number(qenv, "0")));
  EXPECT_EQ(qrx_solve(qenv), QRX_SAT);
  qrx_pop_backtrack_point(qenv);
  qrx_push_backtrack_point(qenv);
  qrx_assert_formula(qenv, c);
  // With i = -1 just the atom for k = 0 fails, as 0 <= -1 is false, so losing that one atom would
  // turn the answer to SAT.
  qrx_assert_formula(qenv, qrx_make_equal(qenv, i0, qrx_make_number(qenv, "-1")));
  EXPECT_EQ(qrx_solve(qenv), QRX_UNSAT);
  qrx_pop_backtrack_point(qenv);

  // case i = 0 : 0; i = 1 : 2; ...; TRUE : -1; esac = j
  node_ptr chain = ExprMgr_number(em(), -1);
  for (int k = DEPTH - 1; k >= 0; --k) {
    node_ptr cond = NodeMgr_find_node(nm(), EQUAL, i, ExprMgr_number(em(), k));
    chain = NodeMgr_find_node(
        nm(), CASE, NodeMgr_find_node(nm(), COLON, cond, ExprMgr_number(em(), 2 * k)), chain);
  }
  node_ptr eq = NodeMgr_find_node(nm(), EQUAL, chain, j);
  qrx_term t = QrxEnc_expr_to_term(enc, eq);
  ASSERT_NE(t, nullptr);
  node_ptr decoded = QrxEnc_term_to_timed_expr(enc, t);
  ASSERT_NE(decoded, Nil);
  qrx_push_backtrack_point(qenv);
  qrx_assert_formula(qenv, t);
  // This value makes the branches for 0 to 77776 fail before one matches, so j must be 155554.
  qrx_assert_formula(qenv, qrx_make_equal(qenv, QrxEnc_term_from_timed_var(enc, i, 0),
                                          qrx_make_number(qenv, "77777")));
  EXPECT_EQ(qrx_solve(qenv), QRX_SAT);
  // The model value is read before the pop, while the solved assertions still stand. EXPECT_EQ
  // compares node pointers, so it relies on equal numbers sharing one node.
  EXPECT_EQ(QrxEnc_term_to_timed_expr(
                enc, qrx_get_model_value(qenv, QrxEnc_term_from_timed_var(enc, j, 0))),
            ExprMgr_number(em(), 2 * 77777));
  qrx_pop_backtrack_point(qenv);
}

} // namespace
