// The incremental SBMC tableau's data and constraints on formulas built by
// hand: past depths, translation and auxiliary variables per subformula,
// state vectors (inputs at the last state), the InLoop chain, simple paths,
// and the shape of the base, invariant and dependent constraint lists.
#include "be_model_fixture.h"
#include "tessel/core/bmc/sbmc/sbmcTableauInc.h"
#include "tessel/core/bmc/sbmc/sbmcTableauIncLTLformula.h"
#include "tessel/core/compile/symb_table/SymbTable.h"

#include <string>
#include <vector>

namespace {

const char* kModel = "MODULE main\nVAR a : boolean; b : boolean;\nIVAR i : boolean;\n";

class SbmcTableauIncTest : public BeModelTest {
protected:
  void SetUp() override {
    ASSERT_TRUE(build(kModel));
    layer = SymbTable_create_layer(st, "LTL translation vars", SYMB_LAYER_POS_DEFAULT);
    pd0 = lsCreate();
    pdx = lsCreate();
    aux = lsCreate();
    vars = sbmc_state_vars_create(env);
  }
  void TearDown() override {
    if (info != nullptr) sbmc_node_info_assoc_free(&info);
    lsDestroy(pd0, nullptr);
    lsDestroy(pdx, nullptr);
    lsDestroy(aux, nullptr);
    sbmc_state_vars_destroy(vars);
  }
  node_ptr op(int type, node_ptr l, node_ptr r = Nil) {
    return NodeMgr_find_node(nodes, type, l, r);
  }
  // The information of the formula, its variables declared and committed.
  void make_info(node_ptr f, bool virtual_unrolling) {
    info = sbmc_init_LTL_info(env, layer, f, pd0, pdx, aux, false, virtual_unrolling);
    BaseEnc_commit_layer(BASE_ENC(benc), "LTL translation vars");
    BaseEnc_commit_layer(BASE_ENC(be_enc), "LTL translation vars");
  }
  sbmc_node_info* of(node_ptr f) { return sbmc_node_info_assoc_find(info, f); }
  int n_vars(node_ptr f) {
    array_t* v = sbmc_node_info_get_trans_vars(of(f));
    return v == nullptr ? 0 : array_n(v);
  }
  // The loop and last-state variables of a run, declared in the layer.
  void make_loop_vars() {
    sbmc_state_vars_set_l_var(vars, sbmc_add_new_state_variable(env, layer, "#LTL_l"));
    sbmc_state_vars_set_LoopExists_var(vars,
                                       sbmc_add_new_state_variable(env, layer, "#LTL_LoopExists"));
    sbmc_state_vars_set_LastState_var(vars,
                                      sbmc_add_new_state_variable(env, layer, "#LTL_LastState"));
  }
  be_ptr at(node_ptr v, int state) { return BeEnc_name_to_timed(be_enc, v, state); }
  be_ptr entry(node_ptr f, int state, int d) {
    array_t* vec = array_fetch(array_t*, sbmc_node_info_get_trans_bes(of(f)), state);
    return array_fetch(be_ptr, vec, d);
  }

  SymbLayer_ptr layer = nullptr;
  lsList pd0 = nullptr, pdx = nullptr, aux = nullptr;
  sbmc_state_vars* vars = nullptr;
  hash_ptr info = nullptr;
};

struct InfoCase {
  const char* what;
  bool virtual_unrolling;
  int pd_root, vars_root; // of the whole formula
  int pd_sub, vars_sub;   // of the marked subformula
  int n_pd0, n_pdx, n_aux;
};

TEST_F(SbmcTableauIncTest, InformationPerSubformula) {
  node_ptr a = name("a"), b = name("b");
  node_ptr ya = op(OP_PREC, a);
  node_ptr ga = op(OP_GLOBAL, a), fa = op(OP_FUTURE, a);
  node_ptr sab = op(SINCE, a, b);
  node_ptr o_s = op(OP_ONCE, sab);
  struct Row {
    InfoCase c;
    node_ptr formula, sub;
  };
  const std::vector<Row> rows = {
      // a & Y a: the operand of Y gets variables, shared with the a under &.
      {{"a & Y a", true, 1, 0, 0, 1, 2, 1, 0}, op(AND, a, ya), a},
      {{"a & Y a, no unrolling", false, 0, 0, 0, 1, 2, 0, 0}, op(AND, a, ya), a},
      {{"O (a S b)", true, 2, 3, 1, 2, 2, 3, 0}, o_s, sab},
      {{"X X a", true, 0, 1, 0, 1, 3, 0, 0}, op(OP_NEXT, op(OP_NEXT, a)), a},
      {{"a U (b V a)", true, 0, 1, 0, 1, 2, 0, 2},
       op(UNTIL, a, op(RELEASES, b, a)),
       op(RELEASES, b, a)},
      // G a and F a share a's record: one <<G a>> and one <<F a>>.
      {{"G a | F a", true, 0, 0, 0, 0, 2, 0, 2}, op(OR, ga, fa), a},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.c.what);
    TearDown();
    pd0 = lsCreate();
    pdx = lsCreate();
    aux = lsCreate();
    vars = sbmc_state_vars_create(env);
    info = sbmc_init_LTL_info(env, layer, r.formula, pd0, pdx, aux, false, r.c.virtual_unrolling);
    EXPECT_EQ(sbmc_node_info_get_past_depth(of(r.formula)), r.c.pd_root);
    EXPECT_EQ(n_vars(r.formula), r.c.vars_root);
    EXPECT_EQ(sbmc_node_info_get_past_depth(of(r.sub)), r.c.pd_sub);
    EXPECT_EQ(n_vars(r.sub), r.c.vars_sub);
    EXPECT_EQ(lsLength(pd0), r.c.n_pd0);
    EXPECT_EQ(lsLength(pdx), r.c.n_pdx);
    EXPECT_EQ(lsLength(aux), r.c.n_aux);
  }
  // The shared record of a in G a | F a (the last row) holds both.
  EXPECT_NE(sbmc_node_info_get_aux_F_node(of(a)), Nil);
  EXPECT_NE(sbmc_node_info_get_aux_G_node(of(a)), Nil);
  EXPECT_EQ(sbmc_node_info_get_aux_F_node(of(ga)), Nil);
}

TEST_F(SbmcTableauIncTest, InputAtTheLastStateNeedsALoop) {
  make_loop_vars();
  node_ptr in = name("i"), a = name("a");
  node_ptr f = op(AND, op(NOT, in), op(OP_PREC, a));
  make_info(f, true);
  be_ptr loop_exists = at(sbmc_state_vars_get_LoopExists_var(vars), sbmc_L_state());
  node_ptr last = sbmc_state_vars_get_LastState_var(vars);
  sbmc_init_state_vector(be_enc, f, info, sbmc_E_state(), last, loop_exists);
  be_ptr guard = Be_Or(be, Be_Not(be, at(last, sbmc_E_state())), loop_exists);
  EXPECT_EQ(entry(in, sbmc_E_state(), 0), Be_And(be, at(in, sbmc_E_state()), guard));
  EXPECT_EQ(entry(op(NOT, in), sbmc_E_state(), 0),
            Be_And(be, Be_Not(be, entry(in, sbmc_E_state(), 0)), guard));
  // A state variable is read as it is; Y a has its translation variables.
  EXPECT_EQ(entry(a, sbmc_E_state(), 0),
            at(array_fetch(node_ptr, sbmc_node_info_get_trans_vars(of(a)), 0), sbmc_E_state()));
  // Without a LastState variable the input is read as it is.
  sbmc_init_state_vector(be_enc, f, info, sbmc_real_k(0), Nil, loop_exists);
  EXPECT_EQ(entry(in, sbmc_real_k(0), 0), at(in, sbmc_real_k(0)));
}

TEST_F(SbmcTableauIncTest, InLoopChainAndSimplePaths) {
  make_loop_vars();
  BaseEnc_commit_layer(BASE_ENC(benc), "LTL translation vars");
  BaseEnc_commit_layer(BASE_ENC(be_enc), "LTL translation vars");
  array_t* in_loop = array_alloc(be_ptr, 1);
  EXPECT_EQ(sbmc_build_InLoop_i(be_enc, vars, in_loop, 0), nullptr);
  EXPECT_TRUE(Be_IsFalse(be, array_fetch(be_ptr, in_loop, 0)));
  // FALSE => !l_1 holds by itself.
  EXPECT_TRUE(Be_IsTrue(be, sbmc_build_InLoop_i(be_enc, vars, in_loop, 1)));
  be_ptr l1 = at(sbmc_state_vars_get_l_var(vars), sbmc_real_k(1));
  be_ptr l2 = at(sbmc_state_vars_get_l_var(vars), sbmc_real_k(2));
  EXPECT_EQ(array_fetch(be_ptr, in_loop, 1), Be_Or(be, Be_Falsity(be), l1));
  EXPECT_EQ(sbmc_build_InLoop_i(be_enc, vars, in_loop, 2),
            Be_Implies(be, array_fetch(be_ptr, in_loop, 1), Be_Not(be, l2)));
  EXPECT_EQ(array_n(in_loop), 3);
  // Growable: far beyond the first capacity.
  for (int t = 3; t <= 40; ++t)
    sbmc_build_InLoop_i(be_enc, vars, in_loop, t);
  EXPECT_EQ(array_n(in_loop), 41);

  lsNewEnd(sbmc_state_vars_get_simple_path_system_vars(vars), name("a"), LS_NH);
  lsList none = sbmc_SimplePaths(be_enc, vars, in_loop, 0);
  EXPECT_EQ(lsLength(none), 0);
  lsDestroy(none, nullptr);
  lsList three = sbmc_SimplePaths(be_enc, vars, in_loop, 3);
  EXPECT_EQ(lsLength(three), 3);
  lsDestroy(three, nullptr);
  // a_2 <=> a_5 after TRUE.
  EXPECT_EQ(
      sbmc_equal_vectors_formula(be_enc, sbmc_state_vars_get_simple_path_system_vars(vars), 2, 5),
      Be_And(be, Be_Truth(be), Be_Iff(be, at(name("a"), 2), at(name("a"), 5))));
  array_free(in_loop);
}

TEST_F(SbmcTableauIncTest, ConstraintListsByShape) {
  make_loop_vars();
  node_ptr a = name("a"), b = name("b");
  // Without temporal operators nothing is constrained beyond the path (b,
  // the operand of Y, has translation variables; a has none).
  node_ptr plain = op(AND, a, op(NOT, a));
  node_ptr temporal = op(OR, op(OP_GLOBAL, op(OP_ONCE, a)), op(UNTIL, a, op(OP_PREC, b)));
  make_info(op(OR, plain, temporal), true);
  be_ptr loop_exists = at(sbmc_state_vars_get_LoopExists_var(vars), sbmc_L_state());
  node_ptr last = sbmc_state_vars_get_LastState_var(vars);
  array_t* in_loop = array_alloc(be_ptr, 1);
  for (int s : {sbmc_L_state(), sbmc_E_state(), sbmc_real_k(0), sbmc_real_k(1), sbmc_real_k(2)})
    sbmc_init_state_vector(be_enc, op(OR, plain, temporal), info, s, last, loop_exists);
  for (int t = 0; t <= 1; ++t) {
    be_ptr c = sbmc_build_InLoop_i(be_enc, vars, in_loop, t);
    (void)c;
  }
  struct Case {
    const char* what;
    node_ptr formula;
    bool empty;
  };
  for (const Case& c : {Case{"plain", plain, true}, Case{"temporal", temporal, false}}) {
    SCOPED_TRACE(c.what);
    lsList base = sbmc_unroll_base(be_enc, c.formula, info, loop_exists, true);
    lsList step =
        sbmc_unroll_invariant(be_enc, c.formula, -1, 1, vars, in_loop, info, loop_exists, true);
    EXPECT_EQ(lsLength(base) == 0, c.empty);
    EXPECT_EQ(lsLength(step) == 0, c.empty);
    lsDestroy(base, nullptr);
    lsDestroy(step, nullptr);
  }
  // No new step: nothing.
  lsList again =
      sbmc_unroll_invariant(be_enc, temporal, 1, 1, vars, in_loop, info, loop_exists, true);
  EXPECT_EQ(lsLength(again), 0);
  lsDestroy(again, nullptr);
  // The bound-dependent list starts with l_2 <=> FALSE, s_E = s_1 and
  // LoopExists <=> InLoop_1.
  lsList dep = sbmc_dependent(be_enc, temporal, 1, vars, in_loop, loop_exists, info);
  lsGeneric first = nullptr;
  lsFirstItem(dep, &first, LS_NH);
  EXPECT_EQ(static_cast<be_ptr>(first),
            Be_Iff(be, at(sbmc_state_vars_get_l_var(vars), sbmc_real_k(2)), Be_Falsity(be)));
  EXPECT_GT(lsLength(dep), 3);
  lsDestroy(dep, nullptr);
  array_free(in_loop);
}

} // namespace
