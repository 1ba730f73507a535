// The machine builder: its BDD machines against machines made by hand from
// the same model, for every partition method; the clusters of the distinct
// conjuncts; refusals before anything is built; and the model's machines
// freed when the compiler stops.
#include "bdd_model_fixture.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/utils/OptsHandler.h"

#include <memory>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using test_support::ModelMachine;

// Builds BDD machines from models in text through the machine builder and holds them against a
// ModelMachine that the fixture makes from the same text. Both use the encoder and BDD manager of
// that ModelMachine, and a manager keeps one node for each function, so comparing two pointers
// compares two functions. The parameterised tests cross the models below with the partition
// methods; the others look at clusters, refusals, the trans ordering file and the reset. Machines
// are destroyed before the encoder they were built on, except in the last test, which turns that
// order round.
const char* const kModels[] = {
    "MODULE main\nVAR c : 0..7;\nASSIGN init(c) := 0; next(c) := c < 5 ? c + 1 : 0;\n"
    "JUSTICE c = 3\nJUSTICE c = 1\n",
    "MODULE main\nIVAR i : boolean;\nVAR a : 0..3; b : boolean;\n"
    "ASSIGN init(a) := 0; next(a) := i ? (a + 1) mod 4 : a;\n"
    "INIT !b\nTRANS next(b) = (b xor i)\nINVAR !(a = 3 & b)\nJUSTICE b\n",
    "MODULE main\nVAR x : boolean; y : {r, g, b};\nINIT x\n",
    "MODULE main\nVAR p : boolean; q : boolean;\n"
    "TRANS next(p) = q & (next(q) <-> p) & TRUE\nCOMPASSION (p, q)\n",
};

// Indexed by the second test parameter, so the range given to the suite has to grow with this
// array; a method beyond it would simply not run.
const TransType kMethods[] = {TRANS_TYPE_MONOLITHIC, TRANS_TYPE_THRESHOLD, TRANS_TYPE_IWLS95CP};

class FsmBuilderTest : public BddModelTest {
protected:
  FsmBuilder_ptr builder() { return TesselEnv_fsm_builder(env); }
  SexpFsm_ptr scalar() {
    return FsmBuilder_create_scalar_sexp_fsm(builder(), fh, FlatHierarchy_get_vars(fh));
  }
  // The BDDs are borrowed from the machine's list, not referenced again: the caller must not free
  // them, and they are good while the machine lives.
  std::vector<bdd_ptr> justice(BddFsm_ptr m) {
    std::vector<bdd_ptr> r;
    for (FairnessListIterator_ptr it = FairnessList_begin(BddFsm_get_justice(m));
         !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it))
      r.push_back(it->p);
    return r;
  }
};

// The parameters are indices into kModels and kMethods: (1, 2) is the model with the input i under
// TRANS_TYPE_IWLS95CP.
class FsmBuilderModelTest : public FsmBuilderTest,
                            public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(FsmBuilderModelTest, BddMachinesEqualTheMachinesMadeByHand) {
  const char* text = kModels[std::get<0>(GetParam())];
  const TransType method = kMethods[std::get<1>(GetParam())];
  SCOPED_TRACE(std::string(text) + " / " + TransType_to_string(method));
  std::unique_ptr<ModelMachine> m = machine(text, method);
  ASSERT_NE(m, nullptr);
  SexpFsm_ptr s = scalar();
  // Building on the encoder of m puts the result in the same BDD manager as the sections made by
  // hand; with an encoder of its own the pointers below could not be compared.
  BddFsm_ptr b = FsmBuilder_create_bdd_fsm(builder(), m->enc, s, method);
  bdd_ptr parts[] = {BddFsm_get_init(b), BddFsm_get_state_constraints(b),
                     BddFsm_get_input_constraints(b),
                     BddTrans_get_monolithic_bdd(BddFsm_get_trans(b))};
  EXPECT_EQ(parts[0], m->init);
  EXPECT_EQ(parts[1], m->invar);
  EXPECT_EQ(parts[2], m->input);
  EXPECT_EQ(parts[3], m->trans);
  // Justice in reverse order of the JUSTICE declarations.
  std::vector<bdd_ptr> j = justice(b);
  // Vectors are compared element by element, so the order of the justice sets counts as well as
  // their members.
  EXPECT_EQ(j, justice(m->fsm));
  node_ptr decl = SexpFsm_get_justice(s);
  // The last two models declare no JUSTICE; for them j is empty and j.back() would be undefined.
  if (decl != Nil) {
    bdd_ptr first = m->eval(car(decl));
    EXPECT_EQ(j.back(), first);
    bdd_free(m->dd, first);
  }
  // For compassion the lengths alone are compared: one pair in the last model, none in the others.
  EXPECT_EQ(FairnessList_length(BddFsm_get_compassion(b)),
            FairnessList_length(BddFsm_get_compassion(m->fsm)));
  bdd_ptr r1 = BddFsm_get_reachable_states(b), r2 = BddFsm_get_reachable_states(m->fsm);
  EXPECT_EQ(r1, r2);
  // Each getter gave a reference of its own. When r1 and r2 are the same node it still has to be
  // freed twice, once for each call.
  for (bdd_ptr x : {parts[0], parts[1], parts[2], parts[3], r1, r2})
    bdd_free(m->dd, x);
  BddFsm_destroy(b);
  SexpFsm_destroy(s);
}

// Beside variables of another layer the machine over its own variables
// has the same relation, images, reachable and fair states as the model's.
TEST_P(FsmBuilderModelTest, MachinesOverTheirOwnVariablesIgnoreOtherLayers) {
  const char* text = kModels[std::get<0>(GetParam())];
  const TransType method = kMethods[std::get<1>(GetParam())];
  SCOPED_TRACE(std::string(text) + " / " + TransType_to_string(method));
  std::unique_ptr<ModelMachine> m = machine(text, method);
  ASSERT_NE(m, nullptr);
  // The layer arrives after m was built, so m->fsm knows nothing of o1 and o2 while the encoder
  // used for b does.
  SymbLayer_ptr others = SymbTable_create_layer(st, "others", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_state_var(others, name("o1"), SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
  SymbLayer_declare_input_var(others, name("o2"), SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
  // The Boolean encoder takes the layer before the BDD encoder that works on top of it; the
  // removal at the end goes the other way round.
  BaseEnc_commit_layer(BASE_ENC(m->benc), "others");
  BaseEnc_commit_layer(BASE_ENC(m->enc), "others");
  SexpFsm_ptr s = scalar();
  BddFsm_ptr b = FsmBuilder_create_bdd_fsm_of_own_vars(builder(), m->enc, s, method);
  bdd_ptr t = BddTrans_get_monolithic_bdd(BddFsm_get_trans(b));
  EXPECT_EQ(t, m->trans);
  bdd_ptr r1 = BddFsm_get_reachable_states(b), r2 = BddFsm_get_reachable_states(m->fsm);
  EXPECT_EQ(r1, r2);
  // Equal relations could still be quantified over different variables, so the images are compared
  // too: a forward one from the reachable states, a backward one from the initial states.
  bdd_ptr f1 = BddFsm_get_forward_image(b, r1), f2 = BddFsm_get_forward_image(m->fsm, r2);
  EXPECT_EQ(f1, f2);
  bdd_ptr b1 = BddFsm_get_backward_image(b, m->init),
          b2 = BddFsm_get_backward_image(m->fsm, m->init);
  EXPECT_EQ(b1, b2);
  bdd_ptr fair1 = BddFsm_get_fair_states(b), fair2 = BddFsm_get_fair_states(m->fsm);
  EXPECT_EQ(fair1, fair2);
  for (bdd_ptr x : {t, r1, r2, f1, f2, b1, b2, fair1, fair2})
    bdd_free(m->dd, x);
  // The machine goes before the layer leaves the two encoders, and the symbol table gives up the
  // layer last, when neither encoder holds it any more.
  BddFsm_destroy(b);
  SexpFsm_destroy(s);
  BaseEnc_remove_layer(BASE_ENC(m->enc), "others");
  BaseEnc_remove_layer(BASE_ENC(m->benc), "others");
  SymbTable_remove_layer(st, others);
}

// Four models by three methods make 12 runs of each parameterised test. The bounds repeat the
// array sizes by hand.
INSTANTIATE_TEST_SUITE_P(ModelsAndMethods, FsmBuilderModelTest,
                         ::testing::Combine(::testing::Range(0, 4), ::testing::Range(0, 3)));

TEST_F(FsmBuilderTest, ClustersAreTheDistinctConjunctBddsInOrder) {
  std::unique_ptr<ModelMachine> m =
      machine("MODULE main\nVAR x : boolean; y : boolean; z : 0..2;\n");
  ASSERT_NE(m, nullptr);
  // Each row pairs a transition expression with the clusters it must give, in order. In the last
  // row next(z) = 1 occurs twice and z = 0 | z != 0 is TRUE, so four conjuncts leave two clusters.
  // No expression at all still gives one cluster, TRUE.
  const struct {
    const char* expr; // null: no expression
    std::vector<const char*> clusters;
  } rows[] = {
      {nullptr, {"TRUE"}},
      {"TRUE", {"TRUE"}},
      {"next(x) = y", {"next(x) = y"}},
      {"next(x) = y & next(y) = x", {"next(x) = y", "next(y) = x"}},
      // The same BDD written twice, and a TRUE conjunct: one cluster.
      {"next(x) = y & (next(x) <-> y) & TRUE", {"next(x) = y"}},
      {"next(z) = 1 & next(y) = x & next(z) = 1 & (z = 0 | z != 0)",
       {"next(z) = 1", "next(y) = x"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.expr == nullptr ? "(none)" : r.expr);
    ClusterList_ptr l =
        FsmBuilder_clusterize_expr(builder(), m->enc, r.expr == nullptr ? Nil : expr(r.expr));
    // Fatal on purpose: the loop below advances the iterator once per expected cluster and would
    // run past the end of a shorter list.
    ASSERT_EQ(ClusterList_length(l), static_cast<int>(r.clusters.size()));
    ClusterListIterator_ptr it = ClusterList_begin(l);
    for (const char* want : r.clusters) {
      bdd_ptr got = Cluster_get_trans(ClusterList_get_cluster(l, it));
      bdd_ptr expected = m->eval(expr(want));
      EXPECT_EQ(got, expected) << want;
      bdd_free(m->dd, got);
      bdd_free(m->dd, expected);
      it = ClusterListIterator_next(it);
    }
    ClusterList_destroy(l);
  }
}

TEST_F(FsmBuilderTest, InfiniteVariablesAndMissingOrderFilesAreRefused) {
  ASSERT_TRUE(read_model("MODULE main\nVAR n : integer; b : boolean;\nTRANS next(n) = n + 1\n"));
  BoolEnc_ptr benc = BoolEnc_create(st);
  BddEnc_ptr enc = BddEnc_create(st, benc, TesselEnv_dd_vars(env), nullptr);
  SexpFsm_ptr s = scalar();
  // In these tests protect yields 2 for a call that was refused and 0 for one that went through.
  EXPECT_EQ(2,
            protect([&] { FsmBuilder_create_bdd_fsm(builder(), enc, s, TRANS_TYPE_MONOLITHIC); }));
  EXPECT_NE(errors_text().find("Impossible to build a BDD FSM with infinite precision variables"),
            std::string::npos);
  EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(enc), "model")); // nothing committed
  EXPECT_EQ(2, protect([&] {
              FsmBuilder_create_boolean_sexp_fsm(builder(), fh, FlatHierarchy_get_vars(fh), enc,
                                                 nullptr);
            }));
  EXPECT_NE(errors_text().find("Impossible to build a boolean FSM with infinite precision"),
            std::string::npos);
  SexpFsm_destroy(s);

  // A machine of the Boolean variable alone builds, unless the trans
  // ordering file is missing.
  Set_t only_b = Set_AddMember(Set_MakeEmpty(), name("b"));
  s = FsmBuilder_create_scalar_sexp_fsm(builder(), fh, only_b);
  // The machine is used long after this release, so it must not depend on the caller's set.
  Set_ReleaseSet(only_b);
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "trans_order_file", "/nonexistent/trans.ord"));
  EXPECT_EQ(2,
            protect([&] { FsmBuilder_create_bdd_fsm(builder(), enc, s, TRANS_TYPE_MONOLITHIC); }));
  EXPECT_NE(errors_text().find("While opening the specified trans ordering file:\n"),
            std::string::npos);
  // The same encoder and scalar machine are used again after the refusal, which shows that the
  // failed attempt left both fit for a build.
  ASSERT_TRUE(OptsHandler_reset_option_value(opts, "trans_order_file"));
  BddFsm_ptr b = nullptr;
  EXPECT_EQ(
      0, protect([&] { b = FsmBuilder_create_bdd_fsm(builder(), enc, s, TRANS_TYPE_MONOLITHIC); }));
  ASSERT_NE(b, nullptr);
  BddFsm_destroy(b);
  SexpFsm_destroy(s);
  BddEnc_destroy(enc);
  BoolEnc_destroy(benc);
}

TEST_F(FsmBuilderTest, ATransOrderingFileGivesTheSameRelation) {
  std::unique_ptr<ModelMachine> m = machine(kModels[1]);
  ASSERT_NE(m, nullptr);
  // A writable array, because mkstemp puts the real name over the six X characters.
  char path[] = "/tmp/wardex_transordXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string order = "b\na\n";
  ASSERT_EQ(write(fd, order.data(), order.size()), static_cast<ssize_t>(order.size()));
  close(fd);
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "trans_order_file", path));
  SexpFsm_ptr s = scalar();
  BddFsm_ptr b = nullptr;
  EXPECT_EQ(0, protect([&] {
              b = FsmBuilder_create_bdd_fsm(builder(), m->enc, s, TRANS_TYPE_THRESHOLD);
            }));
  // Removed before the check of b, so that a failed build does not leave the file behind.
  unlink(path);
  ASSERT_NE(b, nullptr);
  bdd_ptr t = BddTrans_get_monolithic_bdd(BddFsm_get_trans(b));
  // The order of the clusters may differ from that of m, but their conjunction is the same
  // function and so the same node.
  EXPECT_EQ(t, m->trans);
  bdd_free(m->dd, t);
  BddFsm_destroy(b);
  SexpFsm_destroy(s);
}

TEST_F(FsmBuilderTest, TheModelsMachinesAreFreedWhenTheCompilerStops) {
  ASSERT_TRUE(read_model(kModels[1]));
  BoolEnc_ptr benc = BoolEnc_create(st);
  BaseEnc_commit_layer(BASE_ENC(benc), "model");
  BddEnc_ptr enc = BddEnc_create(st, benc, TesselEnv_dd_vars(env), nullptr);
  SexpFsm_ptr s = scalar();
  TesselEnv_set_value(env, ENV_BDD_FSM,
                      FsmBuilder_create_bdd_fsm(builder(), enc, s, TRANS_TYPE_IWLS95CP));
  TesselEnv_set_value(
      env, ENV_BOOL_FSM,
      FsmBuilder_create_boolean_sexp_fsm(builder(), fh, FlatHierarchy_get_vars(fh), enc, nullptr));
  // Stored last, since both builds above read s. From here the environment owns the three
  // machines: the test does not destroy them, the reset has to.
  TesselEnv_set_value(env, ENV_SEXP_FSM, s);
  // The machines only borrow the encoders.
  BddEnc_destroy(enc);
  BoolEnc_destroy(benc);
  TesselCore_reset(env);
  for (const char* key : {ENV_SEXP_FSM, ENV_BOOL_FSM, ENV_BDD_FSM})
    EXPECT_FALSE(TesselEnv_has_value(env, key)) << key;
  // A new builder after the reset.
  EXPECT_NE(builder(), nullptr);
}

} // namespace
