// The Boolean machine of models read from text: each section means what the
// scalar machine's section means on valid encodings (INVAR and TRANS also
// carry the masks of the state and input variables), fairness lists are
// converted in reverse order, a Boolean machine is copied rather than
// converted again, and infinite-precision variables are refused.
#include "../compile/model_fixture.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/node/printers/MasterPrinter.h"

#include <string>

namespace {

const char* const kModel =
    "MODULE main\n"
    "VAR a : boolean; c : 0..2; w : unsigned word[3];\n"
    "IVAR i : 0..2;\n"
    "ASSIGN init(c) := 0; next(c) := case c < 2 : c + 1; TRUE : {0, 1}; esac;\n"
    "       next(a) := {TRUE, FALSE};\n"
    "INIT w = 0ud3_1\n"
    "INVAR a -> c != 1\n"
    "TRANS next(w) = w + 0ud3_1 & (i = 2 -> next(a))\n"
    "JUSTICE c = 1\n"
    "JUSTICE a\n"
    "COMPASSION (c = 0, w > 0ud3_2)\n";

class BoolSexpFsmTest : public ModelTest {
protected:
  ~BoolSexpFsmTest() override {
    if (enc != nullptr) BddEnc_destroy(enc);
    if (benc != nullptr) BoolEnc_destroy(benc);
  }
  void encode() {
    benc = BoolEnc_create(st);
    BaseEnc_commit_layer(BASE_ENC(benc), "model");
    enc = BddEnc_create(st, benc, TesselEnv_dd_vars(env), nullptr);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    det = SymbTable_create_layer(st, "det", SYMB_LAYER_POS_BOTTOM);
  }
  // Whether a and b agree once both are conjoined with the mask.
  bool same_under(node_ptr a, node_ptr b, node_ptr mask) {
    bdd_ptr m = BddEnc_expr_to_bdd(enc, mask, Nil);
    bdd_ptr x = BddEnc_expr_to_bdd(enc, a, Nil);
    bdd_ptr y = BddEnc_expr_to_bdd(enc, b, Nil);
    bdd_ptr xm = bdd_and(dd, x, m);
    bdd_ptr ym = bdd_and(dd, y, m);
    const bool same = xm == ym;
    for (bdd_ptr f : {m, x, y, xm, ym})
      bdd_free(dd, f);
    return same;
  }
  node_ptr mask_of(std::initializer_list<const char*> vars) {
    node_ptr m = ExprMgr_true(exprs);
    for (const char* v : vars)
      m = ExprMgr_and(exprs, m, BoolEnc_get_var_mask(benc, name(v)));
    return m;
  }

  BoolEnc_ptr benc = nullptr;
  BddEnc_ptr enc = nullptr;
  SymbLayer_ptr det = nullptr;
};

TEST_F(BoolSexpFsmTest, SectionsMeanWhatTheScalarOnesMean) {
  ASSERT_TRUE(read_model(kModel));
  encode();
  FlatHierarchy_calculate_vars_constraints(fh);
  Set_t vars = FlatHierarchy_get_vars(fh);
  SexpFsm_ptr scalar = SexpFsm_create(fh, vars);
  BoolSexpFsm_ptr b = nullptr;
  ASSERT_EQ(0, protect([&] { b = BoolSexpFsm_create_from_scalar_fsm(scalar, enc, det); }))
      << errors_text();
  SexpFsm_ptr bs = SEXP_FSM(b);
  EXPECT_TRUE(SexpFsm_is_boolean(bs));
  EXPECT_EQ(benc, BoolSexpFsm_get_bool_enc(b));
  node_ptr state_mask = mask_of({"a", "c", "w"});
  node_ptr all_mask = ExprMgr_and(exprs, state_mask, mask_of({"i"}));
  // The non-deterministic next(a) needed a determinisation variable.
  EXPECT_LT(0, SymbLayer_get_vars_num(det));
  EXPECT_TRUE(same_under(SexpFsm_get_init(scalar), SexpFsm_get_init(bs), state_mask))
      << print(SexpFsm_get_init(bs));
  EXPECT_TRUE(same_under(ExprMgr_and(exprs, state_mask, SexpFsm_get_invar(scalar)),
                         SexpFsm_get_invar(bs), ExprMgr_true(exprs)));
  BaseEnc_commit_layer(BASE_ENC(benc), "det");
  BaseEnc_commit_layer(BASE_ENC(enc), "det");
  // Scalar TRANS with a set-valued next(c) against its determinised form:
  // equal once the determinisation variables are quantified away.
  bdd_ptr bool_trans = BddEnc_expr_to_bdd(enc, SexpFsm_get_trans(bs), Nil);
  bdd_ptr det_cube = BddEnc_get_layer_vars_cube(enc, det, VFT_CURRENT);
  bdd_ptr quantified = bdd_forsome(dd, bool_trans, det_cube);
  bdd_ptr scalar_trans =
      BddEnc_expr_to_bdd(enc, ExprMgr_and(exprs, mask_of({"i"}), SexpFsm_get_trans(scalar)), Nil);
  bdd_ptr m = BddEnc_expr_to_bdd(enc, all_mask, Nil);
  bdd_ptr q_m = bdd_and(dd, quantified, m);
  bdd_ptr s_m = bdd_and(dd, scalar_trans, m);
  EXPECT_EQ(s_m, q_m);
  for (bdd_ptr f : {bool_trans, det_cube, quantified, scalar_trans, m, q_m, s_m})
    bdd_free(dd, f);

  // Fairness in reverse order, each element meaning the scalar one.
  node_ptr sj = SexpFsm_get_justice(scalar);
  node_ptr bj = SexpFsm_get_justice(bs);
  ASSERT_EQ(2, llength(bj));
  EXPECT_TRUE(same_under(car(sj), car(cdr(bj)), state_mask));
  EXPECT_TRUE(same_under(car(cdr(sj)), car(bj), state_mask));
  node_ptr sc = car(SexpFsm_get_compassion(scalar));
  node_ptr bc = car(SexpFsm_get_compassion(bs));
  EXPECT_TRUE(same_under(car(sc), car(bc), state_mask));
  EXPECT_TRUE(same_under(cdr(sc), cdr(bc), state_mask));

  // A Boolean machine is copied, not converted again.
  const int det_vars = SymbLayer_get_vars_num(det);
  BoolSexpFsm_ptr again = BoolSexpFsm_create_from_scalar_fsm(bs, nullptr, nullptr);
  EXPECT_NE(b, again);
  EXPECT_EQ(SexpFsm_get_trans(bs), SexpFsm_get_trans(SEXP_FSM(again)));
  EXPECT_EQ(enc, again->enc);
  EXPECT_EQ(det_vars, SymbLayer_get_vars_num(det));
  BoolSexpFsm_destroy(again);
  BoolSexpFsm_destroy(b);
  SexpFsm_destroy(scalar);
}

TEST_F(BoolSexpFsmTest, InfinitePrecisionVariablesAreRefused) {
  ASSERT_TRUE(read_model("MODULE main\nVAR n : integer; a : boolean;\n"));
  Set_t vars = FlatHierarchy_get_vars(fh);
  EXPECT_NE(0, protect([&] { BoolSexpFsm_create(fh, vars, nullptr, nullptr); }));
  EXPECT_NE(std::string::npos,
            errors_text().find("Impossible to build a boolean FSM with infinite precision "
                               "variables"));
}

} // namespace
