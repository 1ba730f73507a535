// The BDD machine on small models: reachable states and layers, distances,
// backward images and deadlocks against an explicit enumeration of the
// model's states, for every partition method; budgets and interrupts that
// stop the reachability cleanly; copies, setters and products.
#include "bdd_model_fixture.h"
#include "explicit_machine.h"
#include "tessel/core/utils/ErrorMgr.h"

#include <csignal>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using test_support::Explicit;
using test_support::ModelMachine;

// The models, written once (string literals so that cases can extend them).
#define COUNTER "MODULE main\nVAR c : 0..7;\nASSIGN init(c) := 0; next(c) := c < 5 ? c + 1 : 0;\n"
#define MUTEX                                                                                      \
  "MODULE main\nVAR turn : boolean; p : {idle, wait, crit}; q : {idle, wait, crit};\n"             \
  "ASSIGN init(p) := idle; init(q) := idle; init(turn) := FALSE;\n"                                \
  "next(p) := case p = idle : {idle, wait}; p = wait & q != crit & !turn : crit;\n"                \
  "  p = crit : idle; TRUE : p; esac;\n"                                                           \
  "next(q) := case q = idle : {idle, wait}; q = wait & p != crit & turn : crit;\n"                 \
  "  q = crit : idle; TRUE : q; esac;\n"                                                           \
  "next(turn) := case p = crit : TRUE; q = crit : FALSE; TRUE : turn; esac;\n"

struct ModelCase {
  const char* name;
  const char* text;
  int reachable; // states, or -1: the enumeration alone decides
  int layers;
  int deadlocks;
};

const ModelCase kModels[] = {
    {"counter", COUNTER, 6, 6, 0},
    {"mutex", MUTEX, -1, -1, 0},
    {"deadlock",
     "MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0;\nTRANS x < 3 & next(x) = x + 1\n", 4, 4, 1},
    {"inputs and INVAR",
     "MODULE main\nIVAR i : boolean;\nVAR a : 0..3; b : boolean;\n"
     "ASSIGN init(a) := 0; next(a) := i ? (a + 1) mod 4 : a;\n"
     "INIT !b\nTRANS next(b) = (b xor i)\nINVAR !(a = 3 & b)\n",
     3, 3, 0},
};

const TransType kMethods[] = {TRANS_TYPE_MONOLITHIC, TRANS_TYPE_THRESHOLD, TRANS_TYPE_IWLS95CP};

class BddFsmTest : public BddModelTest {
protected:
  // Whether the BDD over current states agrees with the predicate on every state.
  template <typename Pred>
  static ::testing::AssertionResult same_set(Explicit& x, bdd_ptr b, Pred pred) {
    for (unsigned s = 0; s < x.states(); ++s) {
      if (x.holds(b, s) != pred(s)) {
        return ::testing::AssertionFailure()
               << "state " << s << " differs (bdd says " << x.holds(b, s) << ")";
      }
    }
    return ::testing::AssertionSuccess();
  }
};

class BddFsmModelTest : public BddFsmTest,
                        public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(BddFsmModelTest, ReachableLayersDistancesAndDeadlocksAgreeWithTheEnumeration) {
  {
    {
      const ModelCase& mc = kModels[std::get<0>(GetParam())];
      const TransType method = kMethods[std::get<1>(GetParam())];
      SCOPED_TRACE(std::string(mc.name) + " / " + TransType_to_string(method));
      std::unique_ptr<ModelMachine> m = machine(mc.text, method);
      ASSERT_NE(m, nullptr);
      DDMgr_ptr d = m->dd;
      Explicit x(*m);
      BddFsm_ptr fsm = m->fsm;

      bdd_ptr reach = BddFsm_get_reachable_states(fsm);
      EXPECT_TRUE(same_set(x, reach, [&](unsigned s) { return x.distance(s) >= 0; }));
      if (mc.reachable >= 0) {
        EXPECT_EQ(BddEnc_count_states_of_bdd(m->enc, reach), mc.reachable);
        EXPECT_EQ(BddFsm_get_diameter(fsm), mc.layers);
      }
      EXPECT_EQ(BddFsm_get_diameter(fsm), x.layers());
      EXPECT_TRUE(BddFsm_reachable_states_computed(fsm));

      // Each distance, and the backward image of each distance.
      for (int dist = 0; dist < x.layers(); ++dist) {
        bdd_ptr at = BddFsm_get_reachable_states_at_distance(fsm, dist);
        EXPECT_TRUE(same_set(x, at, [&](unsigned s) { return x.distance(s) == dist; }))
            << "distance " << dist;
        std::vector<bool> target(x.states());
        for (unsigned s = 0; s < x.states(); ++s)
          target[s] = x.distance(s) == dist;
        bdd_ptr back = BddFsm_get_backward_image(fsm, at);
        EXPECT_TRUE(
            same_set(x, back, [&](unsigned s) { return x.invar(s) && x.leads_into(s, target); }))
            << "backward image of distance " << dist;
        // The distance of one state of the layer, and of the layer.
        bdd_ptr one = BddEnc_pick_one_state(m->enc, at);
        EXPECT_EQ(BddFsm_get_distance_of_states(fsm, one), x.distance(x.only_state(one)));
        EXPECT_EQ(BddFsm_get_distance_of_states(fsm, at), dist);
        for (bdd_ptr b : {at, back, one})
          bdd_free(d, b);
      }
      // Mixing two distances: no common distance, the minimum is the first.
      if (x.layers() > 2) {
        bdd_ptr a = BddFsm_get_reachable_states_at_distance(fsm, 1);
        bdd_ptr b = BddFsm_get_reachable_states_at_distance(fsm, 2);
        bdd_ptr both = bdd_or(d, a, b);
        EXPECT_EQ(BddFsm_get_distance_of_states(fsm, both), -1);
        EXPECT_EQ(BddFsm_get_minimum_distance_of_states(fsm, both), 1);
        for (bdd_ptr f : {a, b, both})
          bdd_free(d, f);
      }

      bdd_ptr dead = BddFsm_get_deadlock_states(fsm);
      EXPECT_TRUE(
          same_set(x, dead, [&](unsigned s) { return x.distance(s) >= 0 && !x.has_successor(s); }));
      EXPECT_EQ(BddEnc_count_states_of_bdd(m->enc, dead), mc.deadlocks);
      EXPECT_EQ(BddFsm_is_deadlock_free(fsm), mc.deadlocks == 0);
      bdd_ptr stuck = BddFsm_get_not_successor_states(fsm);
      EXPECT_TRUE(
          same_set(x, stuck, [&](unsigned s) { return x.invar(s) && !x.has_successor(s); }));
      for (bdd_ptr b : {reach, dead, stuck})
        bdd_free(d, b);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ModelsAndMethods, BddFsmModelTest,
                         ::testing::Combine(::testing::Range(0, 4), ::testing::Range(0, 3)));

struct FairCase {
  const char* name;
  const char* text;
  int fair; // fair states, or -1: the enumeration alone decides
};

const FairCase kFairModels[] = {
    {"counter visiting 3", COUNTER "JUSTICE c = 3\n", 6},
    {"counter never at 7", COUNTER "JUSTICE c = 7\n", 0},
    {"mutex, both served", MUTEX "JUSTICE p = crit\nJUSTICE q = crit\n", -1},
    {"chain into a deadlock",
     "MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0;\n"
     "TRANS x < 3 & next(x) = x + 1\nJUSTICE TRUE\n",
     0},
    {"inputs, b infinitely often",
     "MODULE main\nIVAR i : boolean;\nVAR a : 0..3; b : boolean;\n"
     "ASSIGN init(a) := 0; next(a) := i ? (a + 1) mod 4 : a;\n"
     "INIT !b\nTRANS next(b) = (b xor i)\nINVAR !(a = 3 & b)\nJUSTICE b\n",
     2}, // a = 2 & !b can only stay: b never again
};

class BddFsmFairTest : public BddFsmTest, public ::testing::WithParamInterface<int> {};

TEST_P(BddFsmFairTest, FairStatesAgreeWithTheEnumeration) {
  const FairCase& fc = kFairModels[GetParam()];
  SCOPED_TRACE(fc.name);
  std::unique_ptr<ModelMachine> m = machine(fc.text);
  ASSERT_NE(m, nullptr);
  Explicit x(*m);
  std::vector<std::vector<bool>> justice;
  for (FairnessListIterator_ptr it = FairnessList_begin(BddFsm_get_justice(m->fsm));
       !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it)) {
    std::vector<bool> j(x.states());
    for (unsigned s = 0; s < x.states(); ++s)
      j[s] = x.holds(it->p, s);
    justice.push_back(j);
  }
  bdd_ptr fair = BddFsm_get_fair_states(m->fsm);
  EXPECT_TRUE(same_set(x, fair, [&](unsigned s) { return x.fair(s, justice); }));
  if (fc.fair >= 0) {
    bdd_ptr legal = BddEnc_apply_state_frozen_vars_mask_bdd(m->enc, fair);
    EXPECT_EQ(BddEnc_count_states_of_bdd(m->enc, legal), fc.fair);
    bdd_free(m->dd, legal);
  }
  EXPECT_TRUE(BddFsm_is_fair_states(m->fsm, fair));
  bdd_ptr rev = BddFsm_get_revfair_states(m->fsm);
  EXPECT_TRUE(same_set(x, rev, [&](unsigned s) { return x.revfair(s, justice); }));
  bdd_free(m->dd, rev);
  // Cached, and shared with a copy.
  bdd_ptr again = BddFsm_get_fair_states(m->fsm);
  EXPECT_EQ(again, fair);
  BddFsm_ptr copy = BddFsm_copy(m->fsm);
  bdd_ptr copied = BddFsm_get_fair_states(copy);
  EXPECT_EQ(copied, fair);
  for (bdd_ptr b : {fair, again, copied})
    bdd_free(m->dd, b);
  BddFsm_destroy(copy);
}

INSTANTIATE_TEST_SUITE_P(JusticeModels, BddFsmFairTest, ::testing::Range(0, 5));

// Models with compassion (and justice): fair and reverse fair states against
// the enumeration's decomposition into fair cycles.
const FairCase kCompassionModels[] = {
    {"counter, compassion met", COUNTER "COMPASSION(c = 1, c = 3)\n", 6},
    {"counter, p never", COUNTER "COMPASSION(c = 7, c = 6)\n", 6},
    {"counter, q never", COUNTER "COMPASSION(c = 2, c = 7)\n", 0},
    {"a fair cycle inside an unfair one",
     "MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0;\n"
     "next(x) := case x = 0 : {1, 3}; x = 1 : {0, 2}; x = 2 : 1; TRUE : 3; esac;\n"
     "COMPASSION(x >= 2, FALSE)\n",
     3}, // 0 <-> 1 avoids x >= 2; 3 loops in it
    {"mutex, waiting served",
     MUTEX "COMPASSION(p = wait, p = crit)\nCOMPASSION(q = wait, q = crit)\n", -1},
    {"mutex, justice and compassion", MUTEX "JUSTICE turn\nCOMPASSION(q = wait, p = crit)\n", -1},
    {"inputs, justice and compassion",
     "MODULE main\nIVAR i : boolean;\nVAR a : 0..3; b : boolean;\n"
     "ASSIGN init(a) := 0; next(a) := i ? (a + 1) mod 4 : a;\n"
     "INIT !b\nTRANS next(b) = (b xor i)\nINVAR !(a = 3 & b)\nJUSTICE a != 1\n"
     "COMPASSION(b, a = 3)\n",
     -1},
};

class BddFsmCompassionTest : public BddFsmTest, public ::testing::WithParamInterface<int> {};

TEST_P(BddFsmCompassionTest, FairStatesAgreeWithTheFairCyclesOfTheEnumeration) {
  const FairCase& fc = kCompassionModels[GetParam()];
  SCOPED_TRACE(fc.name);
  std::unique_ptr<ModelMachine> m = machine(fc.text);
  ASSERT_NE(m, nullptr);
  Explicit x(*m);
  std::vector<std::vector<bool>> justice;
  std::vector<std::pair<std::vector<bool>, std::vector<bool>>> compassion;
  for (auto it = FairnessList_begin(BddFsm_get_justice(m->fsm)); it != nullptr; it = it->next)
    justice.push_back(x.set_of(it->p));
  for (auto it = FairnessList_begin(BddFsm_get_compassion(m->fsm)); it != nullptr; it = it->next)
    compassion.emplace_back(x.set_of(it->p), x.set_of(it->q));
  ASSERT_FALSE(compassion.empty());
  const std::vector<bool> cycles = x.fair_cycles(justice, compassion);

  bdd_ptr fair = BddFsm_get_fair_states(m->fsm);
  EXPECT_TRUE(same_set(x, fair, [&](unsigned s) { return x.leads_to(s, cycles); }));
  if (fc.fair >= 0) {
    bdd_ptr legal = BddEnc_apply_state_frozen_vars_mask_bdd(m->enc, fair);
    EXPECT_EQ(BddEnc_count_states_of_bdd(m->enc, legal), fc.fair);
    bdd_free(m->dd, legal);
  }
  bdd_ptr rev = BddFsm_get_revfair_states(m->fsm);
  EXPECT_TRUE(same_set(x, rev, [&](unsigned s) { return x.reached_from(s, cycles); }));
  for (bdd_ptr b : {fair, rev})
    bdd_free(m->dd, b);
}

INSTANTIATE_TEST_SUITE_P(CompassionModels, BddFsmCompassionTest,
                         ::testing::Range(0, static_cast<int>(std::size(kCompassionModels))));

TEST_F(BddFsmTest, ImagesOfTheMutexKeepExclusionAndHonourConstraints) {
  std::unique_ptr<ModelMachine> m = machine(MUTEX);
  ASSERT_NE(m, nullptr);
  DDMgr_ptr d = m->dd;
  BddFsm_ptr fsm = m->fsm;
  bdd_ptr reach = BddFsm_get_reachable_states(fsm);
  bdd_ptr both = m->eval(expr("p = crit & q = crit"));
  EXPECT_FALSE(bdd_intersected(d, reach, both));

  // Forward from the initial state; a next-state constraint narrows it. The
  // choice {idle, wait} leaves a bit free, so the unused code of p and q
  // is among the successors until the encodings are masked.
  bdd_ptr init = BddFsm_get_init(fsm);
  bdd_ptr succ = BddFsm_get_forward_image(fsm, init);
  auto legal = [&](bdd_ptr b) {
    bdd_ptr l = BddEnc_apply_state_frozen_vars_mask_bdd(m->enc, b);
    const double n = BddEnc_count_states_of_bdd(m->enc, l);
    bdd_free(d, l);
    return n;
  };
  EXPECT_EQ(legal(succ), 4); // p, q each idle or wait
  bdd_ptr stay = m->eval(expr("next(p) = idle"));
  bdd_ptr narrowed = BddFsm_get_sins_constrained_forward_image(fsm, init, stay);
  EXPECT_EQ(legal(narrowed), 2);
  bdd_ptr p_idle = m->eval(expr("p = idle"));
  EXPECT_TRUE(bdd_entailed(d, narrowed, p_idle));

  // Every state-input pair of the reachable states has a successor in the
  // reachable states: the strong backward image holds them all.
  bdd_ptr strong = BddFsm_get_strong_backward_image(fsm, reach);
  EXPECT_TRUE(bdd_entailed(d, reach, strong));
  bdd_ptr none = bdd_false(d);
  bdd_ptr strong_none = BddFsm_get_strong_backward_image(fsm, none);
  EXPECT_TRUE(bdd_is_false(d, strong_none));
  // The initial state has 4 transitions.
  EXPECT_EQ(BddFsm_count_transitions(fsm, init), 4);
  for (bdd_ptr b : {reach, both, init, succ, stay, narrowed, p_idle, strong, none, strong_none})
    bdd_free(d, b);
}

TEST_F(BddFsmTest, BudgetsAndInterruptsStopTheReachabilityWithItsLayersKept) {
  std::unique_ptr<ModelMachine> m = machine(COUNTER);
  ASSERT_NE(m, nullptr);
  BddFsm_ptr fsm = m->fsm;
  int layers = 0;
  // A step budget of 1: the initial layer and one more.
  EXPECT_FALSE(BddFsm_compute_reachable(fsm, 1, -1, &layers));
  EXPECT_EQ(layers, 2);
  // No processor time at all: stops before the next step.
  EXPECT_FALSE(BddFsm_compute_reachable(fsm, -1, 0, &layers));
  EXPECT_EQ(layers, 2);
  // A pending user interrupt stops it too, and stays pending.
  ErrorMgr_interrupt_handler(SIGINT);
  EXPECT_FALSE(BddFsm_compute_reachable(fsm, -1, -1, &layers));
  EXPECT_EQ(layers, 2);
  EXPECT_TRUE(ErrorMgr_interrupt_pending());
  ErrorMgr_clear_interrupt();
  // Resumed from the frontier.
  EXPECT_FALSE(BddFsm_compute_reachable(fsm, 2, -1, &layers));
  EXPECT_EQ(layers, 4);
  EXPECT_TRUE(BddFsm_compute_reachable(fsm, -1, -1, &layers));
  EXPECT_EQ(layers, 6);
  EXPECT_TRUE(BddFsm_compute_reachable(fsm, 1, 0, &layers));
  EXPECT_EQ(layers, 6);
}

TEST_F(BddFsmTest, EmptyAndSelfLoopingInitialStates) {
  std::unique_ptr<ModelMachine> m =
      machine("MODULE main\nVAR x : boolean;\nASSIGN init(x) := TRUE; next(x) := x;\n");
  ASSERT_NE(m, nullptr);
  DDMgr_ptr d = m->dd;
  EXPECT_EQ(BddFsm_get_diameter(m->fsm), 1);

  // The same relation with no initial state: no layers, complete, FALSE.
  errors_text();
  bdd_ptr none = bdd_false(d);
  BddFsm_ptr empty = BddFsm_copy(m->fsm);
  BddFsm_set_init(empty, none);
  BddFsm_ptr fresh = BddFsm_create(m->enc, none, m->invar, m->input,
                                   BDD_TRANS(Object_copy(OBJECT(BddFsm_get_trans(m->fsm)))),
                                   JusticeList_create(d), CompassionList_create(d));
  EXPECT_NE(errors_text().find("initial states set"), std::string::npos);
  int layers = -5;
  EXPECT_TRUE(BddFsm_compute_reachable(fresh, -1, -1, &layers));
  EXPECT_EQ(layers, 0);
  EXPECT_EQ(BddFsm_get_diameter(fresh), 0);
  bdd_ptr r = BddFsm_get_reachable_states(fresh);
  EXPECT_TRUE(bdd_is_false(d, r));
  // The setter kept the layers computed before the change.
  EXPECT_EQ(BddFsm_get_diameter(empty), 1);
  bdd_free(d, r);
  bdd_free(d, none);
  BddFsm_destroy(fresh);
  BddFsm_destroy(empty);
}

TEST_F(BddFsmTest, CopiesShareResultsUntilOneChangesAndProductsConjoin) {
  std::unique_ptr<ModelMachine> m = machine(kModels[3].text);
  ASSERT_NE(m, nullptr);
  DDMgr_ptr d = m->dd;
  BddFsm_ptr fsm = m->fsm;
  bdd_ptr stuck = BddFsm_get_not_successor_states(fsm);
  BddFsm_ptr copy = BddFsm_copy(fsm);
  EXPECT_EQ(copy->cache, fsm->cache);

  // A new initial state on the copy: its own cache, the first untouched.
  bdd_ptr a1 = m->eval(expr("a = 1 & b"));
  BddFsm_set_init(copy, a1);
  EXPECT_NE(copy->cache, fsm->cache);
  EXPECT_EQ(fsm->cache->not_successor_states, stuck);

  // Justice p1 then p2 iterates p2, p1; the product puts the other's first.
  bdd_ptr p1 = m->eval(expr("a = 0")), p2 = m->eval(expr("b"));
  JusticeList_append_p(BddFsm_get_justice(fsm), p1);
  JusticeList_append_p(BddFsm_get_justice(fsm), p2);
  FairnessListIterator_ptr it = FairnessList_begin(BddFsm_get_justice(fsm));
  EXPECT_EQ(it->p, p2);
  EXPECT_EQ(FairnessListIterator_next(it)->p, p1);
  BddFsm_apply_synchronous_product_extended(copy, fsm, false);
  EXPECT_EQ(FairnessList_length(BddFsm_get_justice(copy)), 2);
  bdd_ptr init = BddFsm_get_init(copy);
  EXPECT_EQ(init, a1);
  bdd_free(d, init);
  BddFsm_apply_synchronous_product(copy, fsm);
  init = BddFsm_get_init(copy);
  EXPECT_TRUE(bdd_is_false(d, init)); // a = 1 & b against a = 0 & !b
  // A product with itself has the same reachable states.
  BddFsm_ptr square = BddFsm_copy(fsm);
  BddFsm_apply_synchronous_product(square, fsm);
  bdd_ptr r1 = BddFsm_get_reachable_states(fsm), r2 = BddFsm_get_reachable_states(square);
  EXPECT_EQ(r1, r2);
  for (bdd_ptr b : {stuck, a1, p1, p2, init, r1, r2})
    bdd_free(d, b);
  BddFsm_destroy(square);
  BddFsm_destroy(copy);
}

// A machine owns the encoder's state variables of the moment it is made:
// those of layers committed later are abstracted from the states it is
// given, whatever layers come and go afterwards (the freed variables taken
// again by a later layer included), in copies and in products alike. The
// oracle records the encoder's state cube when each machine is made.
TEST_F(BddFsmTest, MachinesOwnTheStateVariablesOfTheirMomentAcrossLayerChanges) {
  std::unique_ptr<ModelMachine> m = machine(kModels[3].text);
  ASSERT_NE(m, nullptr);
  DDMgr_ptr d = m->dd;
  BddEnc_ptr enc = m->enc;
  struct Made {
    BddFsm_ptr fsm;
    bdd_ptr owned; // the encoder's state cube when it was made, or the union
  };
  std::vector<Made> made{{BddFsm_copy(m->fsm), BddEnc_get_state_vars_cube(enc)}};
  auto make = [&]() {
    bdd_ptr s = BddEnc_get_state_vars_cube(enc), i = BddEnc_get_input_vars_cube(enc),
            n = BddEnc_get_next_state_vars_cube(enc);
    ClusterList_ptr clusters = ClusterList_create(d);
    Cluster_ptr c = Cluster_create(d);
    bdd_ptr t = bdd_true(d);
    Cluster_set_trans(c, d, t);
    ClusterList_append_cluster(clusters, c);
    ClusterOptions_ptr o = ClusterOptions_create(TesselEnv_options(env));
    BddTrans_ptr trans = BddTrans_create(d, clusters, s, i, n, TRANS_TYPE_MONOLITHIC, o);
    ClusterOptions_destroy(o);
    ClusterList_destroy(clusters);
    made.push_back(
        {BddFsm_create(enc, t, t, t, trans, JusticeList_create(d), CompassionList_create(d)),
         bdd_dup(s)});
    for (bdd_ptr b : {s, i, n, t})
      bdd_free(d, b);
  };
  auto commit = [&](const char* layer, std::vector<const char*> vars) {
    SymbLayer_ptr l = SymbTable_create_layer(st, layer, SYMB_LAYER_POS_BOTTOM);
    for (const char* v : vars)
      SymbLayer_declare_state_var(l, name(v), SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
    BaseEnc_commit_layer(BASE_ENC(m->benc), layer);
    BaseEnc_commit_layer(BASE_ENC(enc), layer);
  };
  auto remove = [&](const char* layer) {
    BaseEnc_remove_layer(BASE_ENC(enc), layer);
    BaseEnc_remove_layer(BASE_ENC(m->benc), layer);
    SymbTable_remove_layer(st, SymbTable_get_layer(st, layer));
  };
  // Each machine, given every state variable of the encoder now, keeps
  // exactly those it owns.
  auto check = [&](const char* when) {
    bdd_ptr all = BddEnc_get_state_vars_cube(enc);
    for (std::size_t k = 0; k < made.size(); ++k) {
      bdd_ptr foreign = bdd_cube_diff(d, all, made[k].owned);
      bdd_ptr expected = bdd_forsome(d, all, foreign);
      bdd_ptr got = BddFsm_abstract_foreign_states(made[k].fsm, all);
      EXPECT_EQ(got, expected) << when << ", machine " << k;
      for (bdd_ptr b : {foreign, expected, got})
        bdd_free(d, b);
    }
    bdd_free(d, all);
  };
  check("at first");
  commit("one", {"z1"});
  check("after one layer");
  make();
  commit("two", {"z2", "z3"});
  make();
  made.push_back({BddFsm_copy(made[1].fsm), bdd_dup(made[1].owned)});
  check("after two layers");
  remove("one");
  check("after a removal");
  commit("three", {"z4", "z5"});
  make();
  check("after a layer takes the freed variables");
  // A product owns what either side owns.
  BddFsm_apply_synchronous_product(made[0].fsm, made[3].fsm);
  bdd_ptr both = bdd_cube_union(d, made[0].owned, made[3].owned);
  bdd_free(d, made[0].owned);
  made[0].owned = both;
  remove("two");
  commit("four", {"z6"});
  check("after a product and more changes");
  // A machine made now joined with older ones, some of whose variables
  // are gone.
  for (std::size_t older : {std::size_t{1}, std::size_t{2}}) {
    make();
    BddFsm_apply_synchronous_product(made.back().fsm, made[older].fsm);
    bdd_ptr joined = bdd_cube_union(d, made.back().owned, made[older].owned);
    bdd_free(d, made.back().owned);
    made.back().owned = joined;
  }
  remove("three");
  commit("five", {"z7", "z8", "z9"});
  check("after products with older machines");
  for (Made& x : made) {
    BddFsm_destroy(x.fsm);
    bdd_free(d, x.owned);
  }
}

} // namespace
