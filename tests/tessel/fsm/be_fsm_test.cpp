// The BE machine of a model read from text: INIT, INVAR, TRANS and each
// justice condition evaluate, on every assignment of the current, next and
// input bits, as the Boolean machine's sections do under BDD evaluation;
// non-propositional justice conditions are dropped with a warning; a
// product puts the other machine's fairness first and conjoins the
// sections; copies share the fairness list.
#include "../compile/model_fixture.h"
#include "../enc/enc_fixture.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/be/BeConv.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/rbc/rbc.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The range 0..2 takes two bits, so one of the four codes of c stands for no value; the comparison
// below covers that code too. g is frozen and i is an input, so neither gets a next variable in
// names().
const char* const kModel = "MODULE main\n"
                           "VAR a : boolean; c : 0..2; f : boolean;\n"
                           "FROZENVAR g : boolean;\n"
                           "IVAR i : boolean;\n"
                           "ASSIGN init(c) := 0;\n"
                           "  next(c) := case c < 2 & i : c + 1; c = 2 : 0; TRUE : c; esac;\n"
                           "INIT !a & (g -> f)\n"
                           "INVAR a -> c != 1\n"
                           "TRANS next(a) = (i xor a) & (next(f) = g | (c = 2 ? f : !f))\n"
                           "JUSTICE c = 1\n"
                           "JUSTICE a | g\n";

class BeFsmTest : public ModelTest {
protected:
  // Builds the chain each test starts from: text, Boolean encoding, BDD encoding, scalar machine,
  // Boolean machine, BE encoding. Each stage takes the earlier ones as arguments, so the order is
  // fixed.
  BeFsmTest() {
    EXPECT_TRUE(read_model(kModel));
    benc = BoolEnc_create(st);
    BaseEnc_commit_layer(BASE_ENC(benc), "model");
    enc = BddEnc_create(st, benc, TesselEnv_dd_vars(env), nullptr);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    det = SymbTable_create_layer(st, "det", SYMB_LAYER_POS_BOTTOM);
    FlatHierarchy_calculate_vars_constraints(fh);
    scalar = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
    // det goes in empty and the conversion may declare determinisation variables in it. Hence it
    // is committed to the encodings after this call, to benc first because the other two encodings
    // are built on it.
    bfsm = BoolSexpFsm_create_from_scalar_fsm(scalar, enc, det);
    BaseEnc_commit_layer(BASE_ENC(benc), "det");
    BaseEnc_commit_layer(BASE_ENC(enc), "det");
    be_enc = BeEnc_create(st, benc);
    BaseEnc_commit_layer(BASE_ENC(be_enc), "model");
    BaseEnc_commit_layer(BASE_ENC(be_enc), "det");
  }
  // Machines go before the encodings they were built with, and benc goes last since be_enc and enc
  // were both created from it.
  ~BeFsmTest() override {
    BoolSexpFsm_destroy(bfsm);
    SexpFsm_destroy(scalar);
    BeEnc_destroy(be_enc);
    BddEnc_destroy(enc);
    BoolEnc_destroy(benc);
  }

  // Every Boolean variable and bit, and the next variable of each state one.
  std::vector<node_ptr> names() {
    bool interleaved = false;
    std::vector<SymbLayer_ptr> layers;
    for (const char* l : {"model", "model_bool", "det"})
      if (SymbLayer_ptr layer = SymbTable_get_layer(st, l)) layers.push_back(layer);
    std::vector<node_ptr> r;
    for (node_ptr v : BddEnc_bool_vars_of_layers(enc, layers, &interleaved)) {
      // A repeated name would take two bits of the counter in same_everywhere. When those bits
      // differ, the point becomes v & !v, which is FALSE, while the substitution just keeps the
      // later value, so the two sides would disagree for no real reason.
      if (std::find(r.begin(), r.end(), v) != r.end()) continue; // bits come twice
      r.push_back(v);
      if (SymbTable_is_symbol_state_var(st, v)) r.push_back(op(NEXT, v));
    }
    return r;
  }

  // Whether the circuit and the expression agree on every assignment.
  bool same_everywhere(be_ptr circuit, node_ptr expr) {
    const std::vector<node_ptr> vars = names();
    auto* rbcm =
        static_cast<Rbc_Manager_t*>(Be_Manager_GetSpecManager(BeEnc_get_be_manager(be_enc)));
    // Indexed by BE variable index, not by position in vars, hence the size of the largest index
    // plus one. Entries that no name maps to stay at zero.
    std::vector<Rbc_t*> subst(static_cast<std::size_t>(BeEnc_get_max_var_index(be_enc)) + 1,
                              Rbc_GetZero(rbcm));
    bdd_ptr f = BddEnc_expr_to_bdd(enc, expr, Nil);
    bool same = true;
    // Bit k of m is the value of vars[k]: m = 5 sets vars[0] and vars[2] and clears the rest. The
    // loop ends at the first disagreement.
    for (unsigned long m = 0; m < (1UL << vars.size()) && same; ++m) {
      bdd_ptr point = bdd_true(dd);
      for (std::size_t k = 0; k < vars.size(); ++k) {
        const bool on = ((m >> k) & 1) != 0;
        subst[static_cast<std::size_t>(BeEnc_name_to_index(be_enc, vars[k]))] =
            on ? Rbc_GetOne(rbcm) : Rbc_GetZero(rbcm);
        bdd_ptr v = bdd_new_var_with_index(dd, BddEnc_get_var_index_from_name(enc, vars[k]));
        // The dup gives lit a reference of its own, so both branches can be released in the same
        // way as v below.
        bdd_ptr lit = on ? bdd_dup(v) : bdd_not(dd, v);
        bdd_ptr next = bdd_and(dd, point, lit);
        for (bdd_ptr x : {point, v, lit})
          bdd_free(dd, x);
        point = next;
      }
      // point fixes each named variable, so its conjunction with f is either point itself, where f
      // holds, or FALSE.
      bdd_ptr at = bdd_and(dd, f, point);
      const bool bdd_value = !bdd_is_false(dd, at);
      Rbc_t* value = Rbc_SubstRbc(rbcm, circuit, subst.data());
      // All of subst is constant, so the circuit must fold to a constant. Anything else would
      // compare unequal to one below and pass for false.
      EXPECT_TRUE(Rbc_IsConstant(rbcm, value));
      same = (value == Rbc_GetOne(rbcm)) == bdd_value;
      bdd_free(dd, at);
      bdd_free(dd, point);
    }
    bdd_free(dd, f);
    return same;
  }

  BoolEnc_ptr benc = nullptr;
  BddEnc_ptr enc = nullptr;
  SymbLayer_ptr det = nullptr;
  SexpFsm_ptr scalar = nullptr;
  BoolSexpFsm_ptr bfsm = nullptr;
  BeEnc_ptr be_enc = nullptr;
};

TEST_F(BeFsmTest, SectionsAgreeWithTheBooleanMachine) {
  BeFsm_ptr m = nullptr;
  ASSERT_EQ(0, protect([&] { m = BeFsm_create_from_sexp_fsm(be_enc, bfsm); })) << errors_text();
  SexpFsm_ptr bs = SEXP_FSM(bfsm);
  EXPECT_EQ(BeFsm_get_be_encoding(m), be_enc);
  EXPECT_TRUE(same_everywhere(BeFsm_get_init(m), SexpFsm_get_init(bs)));
  EXPECT_TRUE(same_everywhere(BeFsm_get_invar(m), SexpFsm_get_invar(bs)));
  EXPECT_TRUE(same_everywhere(BeFsm_get_trans(m), SexpFsm_get_trans(bs)));
  node_ptr bj = SexpFsm_get_justice(bs);
  node_ptr mj = BeFsm_get_fairness_list(m);
  // Both lengths are asserted first because the loop below tests just bj for the end while
  // stepping mj along with it.
  ASSERT_EQ(llength(bj), 2);
  ASSERT_EQ(llength(mj), 2);
  for (; bj != Nil; bj = cdr(bj), mj = cdr(mj))
    EXPECT_TRUE(same_everywhere(reinterpret_cast<be_ptr>(car(mj)), car(bj)));
  BeFsm_destroy(m);
}

TEST_F(BeFsmTest, NonPropositionalFairnessIsDroppedWithAWarning) {
  set_verbose_level(opts, 1);
  node_ptr a = expr("a");
  node_ptr c1 = expr("c = 1");
  // Each case gives the input list, how many conditions survive and the expected warning, or null
  // for silence. Indexes count from 0 in the input list: in the second case positions 0 and 2 are
  // temporal, and c = 1 at position 1 is kept.
  const struct {
    node_ptr list;
    int kept;
    const char* warning;
  } cases[] = {
      {NodeMgr_cons(nodes, a, NodeMgr_cons(nodes, op(OP_FUTURE, a), Nil)), 1,
       "One offending fairness formula contains one or more temporal operators.\n"
       "  The offending formula has been found at index [1] into the fairness list.\n"},
      {NodeMgr_cons(nodes, op(OP_GLOBAL, a),
                    NodeMgr_cons(nodes, c1, NodeMgr_cons(nodes, op(EX, c1), Nil))),
       1,
       "2 offending fairness formulae contain one or more temporal operators.\n"
       "  The offending formulae have been found at indexes [0, 2] into the fairness list.\n"},
      {NodeMgr_cons(nodes, a, NodeMgr_cons(nodes, c1, Nil)), 2, nullptr},
  };
  for (const auto& c : cases) {
    // A new capture per case, so that the silent last case is not judged on the warnings of the
    // earlier ones.
    CapturedLog log(env);
    node_ptr kept = Bmc_CheckFairnessListForPropositionalFormulae(env, c.list);
    EXPECT_EQ(llength(kept), c.kept);
    // Pointer comparison: the kept elements are the very nodes passed in, while the list cells
    // around them are released separately below.
    for (node_ptr k = kept; k != Nil; k = cdr(k))
      EXPECT_TRUE(car(k) == a || car(k) == c1);
    if (c.warning == nullptr) {
      EXPECT_EQ(log.text(), "");
    } else {
      EXPECT_NE(log.text().find(c.warning), std::string::npos) << log.text();
    }
    free_list(nodes, kept);
  }
  set_verbose_level(opts, 0);
}

TEST_F(BeFsmTest, ProductAndCopies) {
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  auto var = [&](const char* n) { return BeEnc_name_to_untimed(be_enc, expr(n)); };
  // Fairness lists are node lists whose elements are really circuits, so they are cast on the way
  // in and out.
  auto as_node = [](be_ptr b) { return reinterpret_cast<node_ptr>(b); };
  be_ptr a = var("a"), f = var("f"), g = var("g"), i = var("i");
  // Single variables serve as whole sections, which makes it plain in the results where each part
  // came from.
  BeFsm_ptr m = BeFsm_create(be_enc, a, f, i, NodeMgr_cons(nodes, as_node(g), Nil));
  BeFsm_ptr other = BeFsm_create(
      be_enc, f, g, a, NodeMgr_cons(nodes, as_node(a), NodeMgr_cons(nodes, as_node(f), Nil)));

  BeFsm_ptr copy = BeFsm_copy(m);
  EXPECT_EQ(BeFsm_get_fairness_list(copy), BeFsm_get_fairness_list(m));
  BeFsm_destroy(copy);
  // The list is shared with the copy just destroyed, so reading it here checks that m still holds
  // it.
  EXPECT_EQ(car(BeFsm_get_fairness_list(m)), as_node(g));

  BeFsm_apply_synchronous_product(m, other);
  std::vector<node_ptr> fair;
  for (node_ptr l = BeFsm_get_fairness_list(m); l != Nil; l = cdr(l))
    fair.push_back(car(l));
  // The other machine's a and f are put in front one at a time: g, then a g, then f a g. Its own
  // order therefore comes out reversed.
  EXPECT_EQ(fair, (std::vector<node_ptr>{as_node(f), as_node(a), as_node(g)}));
  // Equality of pointers is enough here, as building the same conjunction again in one manager
  // yields the same circuit.
  EXPECT_EQ(BeFsm_get_init(m), Be_And(be, a, f));
  EXPECT_EQ(BeFsm_get_invar(m), Be_And(be, f, g));
  EXPECT_EQ(BeFsm_get_trans(m), Be_And(be, i, a));
  BeFsm_destroy(other);
  BeFsm_destroy(m);
}

TEST_F(BeFsmTest, ConversionKeepsShapeAndMemoises) {
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  auto var = [&](const char* n) { return BeEnc_name_to_untimed(be_enc, expr(n)); };
  EXPECT_TRUE(Be_IsTrue(be, Bmc_Conv_Bexp2Be(be_enc, Nil)));
  EXPECT_TRUE(Be_IsTrue(be, Bmc_Conv_Bexp2Be(be_enc, num(1))));
  // next() of a frozen variable is the variable itself.
  EXPECT_EQ(Bmc_Conv_Bexp2Be(be_enc, expr("next(g)")), var("g"));
  EXPECT_EQ(Bmc_Conv_Bexp2Be(be_enc, expr("next(a)")),
            BeEnc_name_to_untimed(be_enc, expr("next(a)")));
  // A case whose first condition is TRUE is its first branch alone.
  node_ptr bad = op(CASE, op(COLON, T(), expr("a")), op(CASE, op(COLON, num(7), T()), F()));
  // The second condition is the number 7, neither 0 nor 1, so a plain result also suggests that
  // the branches after a TRUE condition are not converted.
  EXPECT_EQ(Bmc_Conv_Bexp2Be(be_enc, bad), var("a"));
  // A nonzero result from protect means that the conversion raised an error; its message is then
  // read with errors_text.
  EXPECT_NE(0, protect([&] { Bmc_Conv_Bexp2Be(be_enc, num(2)); }));
  EXPECT_NE(errors_text().find("bmc_conv_bexp2be_recur: Unexpected case value. Node type = "),
            std::string::npos);
  // A long conjunction chain converts without deep recursion.
  node_ptr a = expr("a");
  node_ptr chain = a;
  // The chain nests to the left, one level per step. a & a is a, then a | a is a again, so all
  // 200000 levels collapse to the variable and the expected result stays trivial whatever the
  // depth.
  for (int k = 0; k < 200000; ++k)
    chain = op(k % 2 == 0 ? AND : OR, chain, a);
  EXPECT_EQ(Bmc_Conv_Bexp2Be(be_enc, chain), var("a"));
}

} // namespace
