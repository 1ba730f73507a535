// The clustered transition relation: every partition method gives the
// images an explicit enumeration of the relation gives, and the clustering
// rules (threshold, affinity, ordering, schedule, product) hold on small
// hand-made relations.
#include "../dd/dd_fixture.h"
#include "tessel/core/trans/GenericTrans.h"
#include "tessel/core/trans/bdd/BddTrans.h"
#include "tessel/core/utils/Logger.h"

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Current state s0..s2 at indices 0, 2, 4, next state n0..n2 at 1, 3, 5,
// one input at 6.
constexpr int kVars = 7;
constexpr int kStateBits = 3;
const std::vector<int> kState = {0, 2, 4};
const std::vector<int> kNext = {1, 3, 5};
const std::vector<int> kInput = {6};

// Keeps the references that tests use: the variables, the three cubes and whatever passes through
// keep. Diagrams are canonical, so two equal functions held in one manager are the same pointer;
// the tests lean on this and compare relations, images and cubes with plain equality.
class BddTransTest : public DdEnvTest {
protected:
  BddTransTest() {
    // vars[v] is the variable of index v. The cubes come after this loop because cube reads the
    // vector.
    for (int v = 0; v < kVars; ++v)
      vars.push_back(bdd_new_var_with_index(dd, v));
    s_cube = cube(kState);
    n_cube = cube(kNext);
    i_cube = cube(kInput);
  }
  ~BddTransTest() override {
    // Each reference goes back before the base destructor runs, while the manager is still there.
    for (bdd_ptr f : held)
      bdd_free(dd, f);
    for (bdd_ptr v : vars)
      bdd_free(dd, v);
  }

  // The diagram is freed with the fixture.
  bdd_ptr keep(bdd_ptr f) {
    held.push_back(f);
    return f;
  }

  // The conjunction of the listed variables. An empty list leaves the constant true, the cube that
  // quantifies nothing. The result is already held by the fixture and must not be freed by the
  // caller.
  bdd_ptr cube(const std::vector<int>& idx) {
    bdd_ptr c = bdd_true(dd);
    for (int i : idx)
      bdd_and_accumulate(dd, &c, vars[i]);
    return keep(c);
  }

  // The function over the listed variables that the predicate gives on each
  // of their assignments (bit k of the argument: the k-th listed variable).
  bdd_ptr table(const std::vector<int>& idx, const std::function<bool(unsigned)>& pred) {
    // Builds the function as a disjunction of minterms, one for each accepted assignment. With idx
    // {1, 3} and a predicate true only for 2, bit 0 is clear and bit 1 is set, so the result is
    // !x1 & x3.
    bdd_ptr f = bdd_false(dd);
    for (unsigned a = 0; a < (1u << idx.size()); ++a) {
      if (!pred(a)) continue;
      bdd_ptr m = bdd_true(dd);
      for (std::size_t k = 0; k < idx.size(); ++k) {
        // The positive literal is duplicated so that both branches give a reference of its own,
        // which the free below can drop either way.
        bdd_ptr lit = (a >> k & 1u) ? bdd_dup(vars[idx[k]]) : bdd_not(dd, vars[idx[k]]);
        bdd_and_accumulate(dd, &m, lit);
        bdd_free(dd, lit);
      }
      bdd_or_accumulate(dd, &f, m);
      bdd_free(dd, m);
    }
    return keep(f);
  }

  bool eval(bdd_ptr f, unsigned assignment) {
    // Bit v of the assignment becomes the value of variable v. This is the same numbering that
    // place produces, so points and assignments can be mixed freely.
    int values[kVars];
    for (int v = 0; v < kVars; ++v)
      values[v] = assignment >> v & 1u;
    return calculate_bdd_value(dd, f, values) != 0;
  }

  // One cluster for each relation, in the given order and without quantification cubes. The list
  // goes to the caller, who destroys it; the clusters are not freed separately.
  ClusterList_ptr conjuncts(const std::vector<bdd_ptr>& rels) {
    ClusterList_ptr l = ClusterList_create(dd);
    for (bdd_ptr r : rels) {
      Cluster_ptr c = Cluster_create(dd);
      Cluster_set_trans(c, dd, r);
      ClusterList_append_cluster(l, c);
    }
    return l;
  }

  std::vector<bdd_ptr> relations(const ClusterList* l) {
    std::vector<bdd_ptr> r;
    for (auto it = ClusterList_begin(l); !ClusterListIterator_is_end(it);
         it = ClusterListIterator_next(it)) {
      // Borrowed pointers: no reference is taken, so the result is good only while the list or the
      // fixture holds the relations.
      r.push_back(ClusterList_get_cluster(l, it)->curr_cluster);
    }
    return r;
  }

  std::vector<bdd_ptr> vars;
  std::vector<bdd_ptr> held;
  bdd_ptr s_cube = nullptr, n_cube = nullptr, i_cube = nullptr;
};

// Spreads the bits of a 3-bit state over the given variable indices.
unsigned place(unsigned value, const std::vector<int>& idx) {
  // With value 5 (binary 101) and indices 1, 3, 5, bits 1 and 5 are set, which gives 2 + 32 = 34.
  // A value of 7 gives the mask of all three positions.
  unsigned a = 0;
  for (std::size_t k = 0; k < idx.size(); ++k)
    a |= (value >> k & 1u) << idx[k];
  return a;
}

// One way of partitioning. Whatever the fields say, the images must come out the same; they may
// change only how the work is split.
struct Setting {
  TransType method;
  int threshold; // used as both size limits
  bool affinity;
  bool append;
  bool preorder;
};

TEST_F(BddTransTest, EveryMethodGivesTheExplicitImages) {
  // A fixed seed makes each run draw the same relations, so a failure that names its round can be
  // reproduced.
  std::mt19937 rng(20261217);
  // A diagram over seven variables has at most 127 inner nodes, so a limit of 1000 never stops a
  // merge, while 0, 4 and 6 are small enough to keep clusters apart.
  const std::vector<Setting> settings = {
      {TRANS_TYPE_MONOLITHIC, 1000, true, true, false},
      {TRANS_TYPE_THRESHOLD, 1000, true, true, false},
      {TRANS_TYPE_THRESHOLD, 4, true, true, false},
      {TRANS_TYPE_THRESHOLD, 4, false, true, false},
      {TRANS_TYPE_THRESHOLD, 4, false, false, false},
      {TRANS_TYPE_THRESHOLD, 0, true, false, false},
      {TRANS_TYPE_IWLS95CP, 1000, true, true, false},
      {TRANS_TYPE_IWLS95CP, 4, true, true, true},
      {TRANS_TYPE_IWLS95CP, 0, false, false, false},
      {TRANS_TYPE_IWLS95CP, 6, false, true, true},
  };
  for (int round = 0; round < 6; ++round) {
    // Five conjuncts, each a random function of three or four of the seven
    // variables.
    std::vector<bdd_ptr> rels;
    for (int c = 0; c < 5; ++c) {
      std::vector<int> idx;
      const int width = 3 + static_cast<int>(rng() % 2);
      while (static_cast<int>(idx.size()) < width) {
        const int v = static_cast<int>(rng() % kVars);
        // Repeated draws are skipped, so the loop goes on until the variables are distinct.
        if (std::find(idx.begin(), idx.end(), v) == idx.end()) idx.push_back(v);
      }
      const unsigned bits = rng();
      // At most four variables give 16 assignments, so each has its own bit. A clear bit still
      // becomes true one time in four, which makes an entry true with probability 5/8. Five
      // conjuncts then leave about a tenth of the 128 assignments, enough for images that are not
      // empty.
      rels.push_back(
          table(idx, [&](unsigned a) { return (bits >> (a % 32) & 1u) || rng() % 4 == 0; }));
    }
    // The truth table of the whole conjunction over all 128 assignments. It is computed from the
    // separate relations without any clustering, which makes it an independent reference.
    std::vector<bool> rel(1u << kVars);
    for (unsigned a = 0; a < rel.size(); ++a) {
      bool all = true;
      for (bdd_ptr r : rels)
        all = all && eval(r, a);
      rel[a] = all;
    }
    const unsigned states_bits = rng() & 0xffu;
    bdd_ptr from = table(kState, [&](unsigned s) { return states_bits >> s & 1u; });
    // Reuses the same eight random bits turned by three places: n = 6 reads bit 9 % 8 = 1. The
    // backward set thus differs in general from the forward one without another draw.
    bdd_ptr to = table(kNext, [&](unsigned n) { return states_bits >> ((n + 3) % 8) & 1u; });

    // count[x][y]: how many (quantified) assignments link x and y.
    auto expected = [&](bool forward, bool keep_input, int k) {
      std::vector<bool> r(1u << kVars);
      for (unsigned point = 0; point < r.size(); ++point) {
        int n = 0;
        for (unsigned a = 0; a < rel.size(); ++a) {
          if (!rel[a]) continue;
          // Splits one assignment of the relation into its current state, next state and input,
          // each left at its own bit positions.
          const unsigned s = a & place(7, kState), nx = a & place(7, kNext),
                         i = a & place(1, kInput);
          const unsigned target = forward ? nx : s;
          const unsigned kept = keep_input ? i : 0;
          // Only the positions that the result may mention are compared. The other bits of the
          // point are masked out, so the expected table is the same for every value of them, as it
          // must be for a quantified result.
          if ((point & (place(7, forward ? kNext : kState) |
                        (keep_input ? place(1, kInput) : 0))) != (target | kept)) {
            continue;
          }
          // Each assignment is visited once, so n counts distinct sources. With the input kept
          // those are states alone; without it they are pairs of state and input, and two inputs
          // from one state count twice.
          if (eval(forward ? from : to, a)) ++n;
        }
        // An ordinary image is the case k = 1: at least one source.
        r[point] = n >= k;
      }
      return r;
    };

    // Built once for all the settings of a round. Creating a relation from it must leave it
    // intact, since it is used again for the next setting and for the monolithic comparison.
    ClusterList_ptr conj = conjuncts(rels);
    for (const Setting& st : settings) {
      ClusterOptions_ptr o = ClusterOptions_create(opts);
      o->threshold = o->cluster_size = st.threshold;
      o->affinity = st.affinity;
      o->append = st.append;
      o->preorder = st.preorder;
      BddTrans_ptr t = BddTrans_create(dd, conj, s_cube, i_cube, n_cube, st.method, o);
      const std::string what = std::string(TransType_to_string(st.method)) + " threshold " +
                               std::to_string(st.threshold) + " round " + std::to_string(round);

      // A result with what is needed to check it: the first three values go to expected, and got
      // is a reference that the loop frees after its checks.
      struct Image {
        const char* name;
        bool forward, keep_input;
        int k;
        bdd_ptr got;
        bdd_ptr allowed; // the variables the result may mention
      };
      bdd_ptr ni = keep(bdd_cube_union(dd, n_cube, i_cube));
      bdd_ptr si = keep(bdd_cube_union(dd, s_cube, i_cube));
      // All the images are computed here, before any is checked. The k = 1 row must agree with the
      // plain forward image, because both are held against the same expected table.
      std::vector<Image> images = {
          {"fwd", true, false, 1, BddTrans_get_forward_image_state(t, from), n_cube},
          {"fwd_si", true, true, 1, BddTrans_get_forward_image_state_input(t, from), ni},
          {"bwd", false, false, 1, BddTrans_get_backward_image_state(t, to), s_cube},
          {"bwd_si", false, true, 1, BddTrans_get_backward_image_state_input(t, to), si},
          {"k1_fwd", true, false, 1, BddTrans_get_k_forward_image_state(t, from, 1), n_cube},
          {"k2_fwd", true, false, 2, BddTrans_get_k_forward_image_state(t, from, 2), n_cube},
          {"k2_fwd_si", true, true, 2, BddTrans_get_k_forward_image_state_input(t, from, 2), ni},
          {"k3_bwd", false, false, 3, BddTrans_get_k_backward_image_state(t, to, 3), s_cube},
          {"k2_bwd_si", false, true, 2, BddTrans_get_k_backward_image_state_input(t, to, 2), si},
      };
      for (Image& im : images) {
        const std::vector<bool> want = expected(im.forward, im.keep_input, im.k);
        for (unsigned point = 0; point < want.size(); ++point) {
          ASSERT_EQ(eval(im.got, point), want[point]) << what << " " << im.name << " at " << point;
        }
        bdd_ptr supp = bdd_support(dd, im.got);
        // Both sides are cubes of positive variables. The allowed cube entails the support exactly
        // when each variable of the support is among the allowed ones.
        EXPECT_TRUE(bdd_entailed(dd, im.allowed, supp)) << what << " " << im.name;
        bdd_free(dd, supp);
        bdd_free(dd, im.got);
      }
      bdd_ptr mono = BddTrans_get_monolithic_bdd(t);
      bdd_ptr all = ClusterList_get_monolithic_bdd(conj);
      // However the conjuncts were grouped and ordered, multiplying the clusters together must
      // give back the conjunction of the input. Both results are held, so pointer equality means
      // equal functions.
      EXPECT_EQ(mono, all) << what;
      bdd_free(dd, all);
      bdd_free(dd, mono);

      // A copy stands alone once the original is gone.
      bdd_ptr before = BddTrans_get_backward_image_state(t, to);
      BddTrans_ptr copy = BDD_TRANS(Object_copy(OBJECT(t)));
      // Destroyed before the copy is used, so a copy that only shared the clusters of the original
      // would be caught. The earlier image is still held, which keeps the pointer comparison
      // meaningful.
      Object_destroy(OBJECT(t), nullptr);
      bdd_ptr after = BddTrans_get_backward_image_state(copy, to);
      EXPECT_EQ(before, after) << what;
      bdd_free(dd, after);
      bdd_free(dd, before);
      Object_destroy(OBJECT(copy), nullptr);
      ClusterOptions_destroy(o);
    }
    ClusterList_destroy(conj);
  }
}

// Names are matched whole and with case: "threshold" and "Iwls95" are near misses and give -1. In
// the other direction a number past the last type prints as "Unknown".
TEST(TransTypeTest, NamesAreExact) {
  const struct {
    const char* name;
    int type;
  } rows[] = {{"Monolithic", 0}, {"Threshold", 1}, {"Iwls95CP", 2},
              {"threshold", -1}, {"", -1},         {"Iwls95", -1}};
  for (const auto& r : rows)
    EXPECT_EQ(TransType_from_string(r.name), r.type) << r.name;
  EXPECT_STREQ(TransType_to_string(1), "Threshold");
  EXPECT_STREQ(TransType_to_string(3), "Unknown");
}

// A = x0 & x1, B = x5 & x6, C = x0 & x2: each of 3 nodes, any two conjoined
// above 3. Affinity pairs A with C (they share x0); the plain walk conjoins
// neighbours while both parts are small.
TEST_F(BddTransTest, ThresholdClusteringRules) {
  auto land = [&](int a, int b) { return keep(bdd_and(dd, vars[a], vars[b])); };
  bdd_ptr a = land(0, 1), b = land(5, 6), c = land(0, 2);
  bdd_ptr ab = keep(bdd_and(dd, a, b)), ac = keep(bdd_and(dd, a, c));
  bdd_ptr big = keep(bdd_and(dd, ab, c)); // 6 nodes

  struct Row {
    const char* name;
    std::vector<bdd_ptr> in;
    int threshold;
    bool affinity, append;
    std::vector<bdd_ptr> out;
  };
  bdd_ptr one = keep(bdd_true(dd));
  std::vector<bdd_ptr> padded = {a, b, c};
  // Fills up with true to 101 conjuncts. These do not change the product, so the row isolates the
  // effect of the list's length: affinity is on, yet the outcome is that of the plain walk.
  padded.resize(101, one);
  // With limit 3, a and b are small enough to be conjoined, and ab is then too large to take c:
  // {ab, c}. Prepending puts the later cluster in front, hence {c, ab}. With affinity a and c go
  // first and b is left. In the row with a big relation, a and b are not joined across it. An
  // empty input still gives one cluster, the constant true.
  const std::vector<Row> rows = {
      {"affinity", {a, b, c}, 3, true, true, {ac, b}},
      {"plain", {a, b, c}, 3, false, true, {ab, c}},
      {"plain prepends", {a, b, c}, 3, false, false, {c, ab}},
      {"101 conjuncts walk plainly", padded, 3, true, true, {ab, c}},
      {"a big relation stands alone", {a, big, b}, 3, false, true, {a, big, b}},
      {"large threshold", {a, b, c}, 1000, false, true, {keep(bdd_and(dd, ab, c))}},
      {"empty", {}, 3, true, true, {one}},
  };
  for (const Row& r : rows) {
    ClusterList_ptr in = conjuncts(r.in);
    ClusterOptions_ptr o = ClusterOptions_create(opts);
    o->threshold = r.threshold;
    o->affinity = r.affinity;
    o->append = r.append;
    ClusterList_ptr out = ClusterList_apply_threshold(in, o);
    // Compares pointers in order, so both the grouping and the position of each cluster are fixed.
    EXPECT_EQ(relations(out), r.out) << r.name;
    // The input list must keep its length: the clustering returns a new list, and the caller
    // destroys both.
    EXPECT_EQ(ClusterList_length(in), static_cast<int>(r.in.size())) << r.name;
    ClusterList_destroy(out);
    ClusterList_destroy(in);
    ClusterOptions_destroy(o);
  }
}

TEST_F(BddTransTest, OrderingDropsDuplicatesAndMonolithicOfNothingIsTrue) {
  bdd_ptr a = keep(bdd_iff(dd, vars[1], vars[0]));
  bdd_ptr b = keep(bdd_iff(dd, vars[3], vars[2]));
  ClusterList_ptr in = conjuncts({a, a, b});
  ClusterOptions_ptr o = ClusterOptions_create(opts);
  // With no room for any merge, the clusters that come out are the distinct conjuncts themselves.
  // Two of them from three inputs can only mean that the repeated a was dropped.
  o->cluster_size = 0;
  o->affinity = false;
  ClusterList_ptr ordered = ClusterList_apply_iwls95_partition(in, s_cube, i_cube, n_cube, o);
  std::vector<bdd_ptr> got = relations(ordered);
  // Stops the test if the size is wrong, since the next line indexes both elements. Their order is
  // left open here.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(got[0], got[1]);
  ClusterList_destroy(ordered);

  ClusterList_ptr empty = ClusterList_create(dd);
  ClusterList_ptr mono = ClusterList_apply_monolithic(empty);
  // An empty product is true, so the result has one cluster rather than none.
  ASSERT_EQ(relations(mono), std::vector<bdd_ptr>{keep(bdd_true(dd))});
  // Through the empty relation a set loses its state and input variables.
  BddTrans_ptr t = BddTrans_create(dd, empty, s_cube, i_cube, n_cube, TRANS_TYPE_MONOLITHIC, o);
  bdd_ptr from = keep(bdd_and(dd, vars[0], vars[6]));
  bdd_ptr img = BddTrans_get_forward_image_state(t, from);
  // From s0 & i, the relation true allows any next state, and quantifying the state and the input
  // leaves nothing of the set.
  EXPECT_TRUE(bdd_is_true(dd, img));
  bdd_free(dd, img);
  Object_destroy(OBJECT(t), nullptr);
  ClusterList_destroy(mono);
  ClusterList_destroy(empty);
  ClusterList_destroy(in);
  ClusterOptions_destroy(o);
}

// The IWLS95 benefit, worked by hand: C = (n2 <-> s2) alone quantifies s2,
// which lies deepest (8); then B = (n1 <-> s0 & s1) alone quantifies s1
// (5.33 against 0); then A = (n0 <-> s0).
TEST_F(BddTransTest, OrderingPicksTheGreatestBenefit) {
  bdd_ptr a = keep(bdd_iff(dd, vars[1], vars[0]));
  bdd_ptr s01 = keep(bdd_and(dd, vars[0], vars[2]));
  bdd_ptr b = keep(bdd_iff(dd, vars[3], s01));
  bdd_ptr c = keep(bdd_iff(dd, vars[5], vars[4]));
  ClusterList_ptr in = conjuncts({a, b, c});
  ClusterOptions_ptr o = ClusterOptions_create(opts);
  // No merging, so each benefit belongs to exactly one of the three relations.
  o->cluster_size = 0;
  o->affinity = false;
  bdd_ptr none = keep(bdd_true(dd));
  ClusterList_ptr ordered = ClusterList_apply_iwls95_partition(in, s_cube, none, n_cube, o);
  // The exact reverse of the input order, so simply keeping the list as it was would fail.
  EXPECT_EQ(relations(ordered), (std::vector<bdd_ptr>{c, b, a}));
  std::vector<double> benefits;
  for (auto it = ClusterList_begin(ordered); !ClusterListIterator_is_end(it);
       it = ClusterListIterator_next(it)) {
    benefits.push_back(
        ClusterIwls95_get_benefit(CLUSTER_IWLS95(ClusterList_get_cluster(ordered, it))));
  }
  ASSERT_EQ(benefits.size(), 3u);
  EXPECT_DOUBLE_EQ(benefits[0], 8.0);
  // B mentions s0 and s1, but A still needs s0, so only one of its two variables can go: half of 6
  // gives 3. The fractions match its two state variables out of three and its one next variable
  // out of three; 2 is the full order term. For C the fractions cancel, leaving 6 + 2 = 8.
  EXPECT_DOUBLE_EQ(benefits[1], 3.0 + 2.0 / 3 - 1.0 / 3 + 2.0);
  EXPECT_DOUBLE_EQ(benefits[2], 6.0); // M = 0: the order term is left out
  ClusterList_destroy(ordered);
  ClusterList_destroy(in);
  ClusterOptions_destroy(o);
}

// Each variable is quantified at the last cluster that mentions it; those no
// cluster mentions, once at the first cluster.
TEST_F(BddTransTest, ScheduleQuantifiesAtTheLastMention) {
  bdd_ptr first = keep(bdd_and(dd, vars[0], vars[6]));  // s0, i
  bdd_ptr second = keep(bdd_and(dd, vars[2], vars[1])); // s1, n0
  ClusterList_ptr l = conjuncts({first, second});
  // Works in place: it fills in the quantification cubes of the clusters already in the list.
  ClusterList_build_schedule(l, s_cube, i_cube);
  Cluster_ptr c1 = ClusterList_get_cluster(l, ClusterList_begin(l));
  Cluster_ptr c2 = ClusterList_get_cluster(l, ClusterListIterator_next(ClusterList_begin(l)));
  // s0 and i occur last here, and s2 (index 4) occurs nowhere, so it joins the first cluster. n0
  // is in no cube because it is not among the variables to quantify.
  EXPECT_EQ(c1->ex_state_input, cube({0, 4, 6}));
  // The cube for images that keep the input: the same as above without i (index 6).
  EXPECT_EQ(c1->ex_state, cube({0, 4}));
  EXPECT_EQ(c2->ex_state_input, cube({2}));
  EXPECT_EQ(c2->ex_state, cube({2}));
  EXPECT_TRUE(ClusterListIterator_is_end(
      ClusterListIterator_next(ClusterListIterator_next(ClusterList_begin(l)))));
  // Gives the number of entries removed. The cluster itself is not destroyed by this, so the test
  // has to do it below.
  EXPECT_EQ(ClusterList_remove_cluster(l, c1), 1);
  EXPECT_EQ(relations(l), std::vector<bdd_ptr>{second});
  Cluster_destroy(c1, dd);
  ClusterList_destroy(l);
}

TEST_F(BddTransTest, ProductAppendsTheOtherRelation) {
  // Two one-bit toggles: n0 = !s0 over (s0, n0) and n1 = s1 xor i over (s1, n1).
  bdd_ptr toggle = keep(bdd_xor(dd, vars[1], vars[0]));
  bdd_ptr si = keep(bdd_xor(dd, vars[2], vars[6]));
  bdd_ptr follow = keep(bdd_iff(dd, vars[3], si));
  ClusterList_ptr l1 = conjuncts({toggle});
  ClusterList_ptr l2 = conjuncts({follow});
  ClusterOptions_ptr o = ClusterOptions_create(opts);
  BddTrans_ptr t1 =
      BddTrans_create(dd, l1, cube({0}), cube({}), cube({1}), TRANS_TYPE_THRESHOLD, o);
  BddTrans_ptr t2 =
      BddTrans_create(dd, l2, cube({2}), cube({6}), cube({3}), TRANS_TYPE_THRESHOLD, o);
  // Changes t1 only. t2 stays a relation of its own and is destroyed separately.
  BddTrans_apply_synchronous_product(t1, t2);
  ClusterList_ptr fwd = BddTrans_get_clusterlist(t1);
  // The clusters of t2 follow those of t1. The list is handed to the test, which destroys it
  // below.
  EXPECT_EQ(relations(fwd), (std::vector<bdd_ptr>{toggle, follow}));

  // From s0 & !s1 the product reaches !n0 with either value of n1.
  bdd_ptr from = keep(bdd_and(dd, vars[0], keep(bdd_not(dd, vars[2]))));
  bdd_ptr img = BddTrans_get_forward_image_state(t1, from);
  // s0 forces n0 to 0. With s1 = 0, n1 equals i and may be either. The result is exactly !n0 only
  // if t1 now also quantifies s1 and i, which came from the other relation.
  EXPECT_EQ(img, keep(bdd_not(dd, vars[1])));
  bdd_free(dd, img);
  bdd_ptr back = BddTrans_get_backward_image_state(t1, keep(bdd_and(dd, vars[1], vars[3])));
  // n0 = 1 needs s0 = 0. n1 = 1 needs s1 and i to differ, and for either s1 some input does that,
  // so once i is quantified s1 places no constraint.
  EXPECT_EQ(back, keep(bdd_not(dd, vars[0])));
  bdd_free(dd, back);

  BddTrans_print_short_info(t1, StreamMgr_get_output_stream(streams()));
  // Sizes are taken from the diagrams, not written as constants. Each relation is a single cluster
  // in both directions, so the same two lines are expected twice.
  const std::string sizes = "cluster 1\t:\tsize " + std::to_string(bdd_size(dd, toggle)) +
                            "\ncluster 2\t:\tsize " + std::to_string(bdd_size(dd, follow)) + "\n";
  EXPECT_EQ(output(), "Forward Partitioning Schedule BDD cluster size (#nodes):\n" + sizes +
                          "Backward Partitioning Schedule BDD cluster size (#nodes):\n" + sizes);
  ClusterList_destroy(fwd);
  Object_destroy(OBJECT(t2), nullptr);
  Object_destroy(OBJECT(t1), nullptr);
  ClusterList_destroy(l2);
  ClusterList_destroy(l1);
  ClusterOptions_destroy(o);
}

// Above verbose level 5 every product of an image is measured in the log.
TEST_F(BddTransTest, VerboseImagesLogTheirSizes) {
  bdd_ptr r1 = keep(bdd_iff(dd, vars[1], vars[0]));
  bdd_ptr r2 = keep(bdd_iff(dd, vars[3], vars[2]));
  ClusterList_ptr l = conjuncts({r1, r2});
  ClusterList_build_schedule(l, s_cube, i_cube);
  ASSERT_TRUE(set_verbose_level(opts, 6));
  // The logger writes where the error stream was at start-up: catch it here.
  OStream_ptr log_stream = Logger_get_ostream(TesselEnv_logger(env));
  // Detaches the current file and returns it, so that it can be put back once the logging is over.
  FILE* saved = OStream_reset_stream(log_stream);
  char* buf = nullptr;
  std::size_t len = 0;
  FILE* mem = open_memstream(&buf, &len);
  OStream_set_stream(log_stream, mem);
  bdd_ptr img = ClusterList_get_image_state(l, vars[0]);
  bdd_ptr k_img = ClusterList_get_k_image_state(l, vars[0], 1);
  // At least one source is the ordinary image, so both computations must end in the same diagram,
  // each with its own reference.
  EXPECT_EQ(img, k_img);
  OStream_reset_stream(log_stream);
  OStream_set_stream(log_stream, saved);
  // open_memstream makes buf and len valid only after a flush or close, so the string below must
  // not be built earlier. The logger has been given back its old file by now and does not write to
  // a closed one.
  std::fclose(mem);
  const std::string log(buf, len);
  // The buffer was allocated by open_memstream and is the caller's to free, after the copy into
  // the string.
  std::free(buf);
  EXPECT_FALSE(log.empty());
  // Only the labels are checked; the sizes printed after them are left open.
  for (const char* line :
       {"          Size of intermediate trans   = ", "          Size of intermediate EX vars = ",
        "Max. BDD size for intermediate product = ", "Max. ADD size for intermediate product = "}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  bdd_free(dd, k_img);
  bdd_free(dd, img);
  ClusterList_destroy(l);
}

// An image over a long list is the chain of relational products in list
// order, each quantifying its cluster's own cube, whatever the relations'
// bands, the list's order, the cubes (a schedule or not) and the product's
// shape: states spanning every level (cubes over all the variables), their
// complements, wide disjunctions and parity chains, above, inside and below
// the clusters' variables.
TEST_F(BddTransTest, LongListsGiveTheChainOfProducts) {
  constexpr int kWide = 40;
  std::vector<bdd_ptr> wide;
  for (int v = 0; v < kWide; ++v)
    wide.push_back(keep(bdd_new_var_with_index(dd, v)));
  std::mt19937 rng(20270102);
  // Draws distinct variables from a window of span indices that wraps round at the end. The span
  // must be at least the count, or the loop never finishes; the calls below keep to this, with at
  // most four variables from a band of four.
  auto pick = [&](int from, int span, int count) {
    std::vector<int> idx;
    while (static_cast<int>(idx.size()) < count) {
      const int v = (from + static_cast<int>(rng() % span)) % kWide;
      if (std::find(idx.begin(), idx.end(), v) == idx.end()) idx.push_back(v);
    }
    return idx;
  };
  // Gives a fresh reference for either sign, so the caller frees it without asking which it was.
  auto literal = [&](int v) { return rng() % 2 ? bdd_dup(wide[v]) : bdd_not(dd, wide[v]); };
  // A disjunction of a few random cubes over the variables.
  auto dnf = [&](const std::vector<int>& idx, int terms) {
    bdd_ptr f = bdd_false(dd);
    for (int t = 0; t < terms; ++t) {
      bdd_ptr m = bdd_true(dd);
      for (int v : idx) {
        // Leaves each variable out one time in three. A term may thus lose all its variables and
        // become true, which makes the whole disjunction true; this is allowed for a relation.
        if (rng() % 3 == 0) continue;
        bdd_ptr lit = literal(v);
        bdd_and_accumulate(dd, &m, lit);
        bdd_free(dd, lit);
      }
      bdd_or_accumulate(dd, &f, m);
      bdd_free(dd, m);
    }
    return keep(f);
  };
  auto positive_cube = [&](const std::vector<int>& idx) {
    std::vector<bdd_ptr> vs;
    for (int v : idx)
      vs.push_back(wide[v]);
    return keep(bdd_cube_of_vars(dd, vs.data(), vs.size()));
  };
  std::vector<int> all(kWide);
  for (int v = 0; v < kWide; ++v)
    all[v] = v;

  // Counts comparisons, so that the last line can prove the loops really ran.
  int checked = 0;
  for (int round = 0; round < 40; ++round) {
    // Between 7 and 24 clusters.
    const int length = 7 + static_cast<int>(rng() % 18);
    const bool banded = round % 4 != 3; // else each relation anywhere
    std::vector<bdd_ptr> rels;
    for (int c = 0; c < length; ++c) {
      // Bands move down the variables with the position in the list: with ten clusters, the one at
      // position 3 draws from 12 to 15. In long lists the last bands wrap round to the first
      // indices.
      const int from = banded ? c * kWide / length : static_cast<int>(rng() % kWide);
      const int span = banded ? 4 : kWide;
      // About one relation in ten is true, so the product also passes through clusters that only
      // quantify.
      rels.push_back(rng() % 10 == 0 ? keep(bdd_true(dd))
                                     : dnf(pick(from, span, 2 + static_cast<int>(rng() % 3)), 3));
    }
    // Banded lists would otherwise always run from low to high indices. Reversal and shuffling
    // break this up, and a round such as 7 gets both.
    if (round % 3 == 1) std::reverse(rels.begin(), rels.end());
    if (round % 5 == 2) std::shuffle(rels.begin(), rels.end(), rng);
    ClusterList_ptr l = conjuncts(rels);
    if (round % 2 == 0) {
      // A schedule over even variables as states and multiples of 7 as inputs.
      std::vector<int> q, i;
      // Multiples of 7 are inputs, such as 14, even when they are even. The odd indices that
      // remain are quantified nowhere, like next-state variables.
      for (int v = 0; v < kWide; ++v)
        (v % 7 == 0 ? i : q).push_back(v);
      std::vector<int> even;
      for (int v : q)
        if (v % 2 == 0) even.push_back(v);
      ClusterList_build_schedule(l, positive_cube(even), positive_cube(i));
    } else {
      // Any cubes, variables of later clusters included.
      for (auto it = ClusterList_begin(l); !ClusterListIterator_is_end(it);
           it = ClusterListIterator_next(it)) {
        Cluster_ptr c = ClusterList_get_cluster(l, it);
        const int n = static_cast<int>(rng() % 4);
        // These cubes are no proper schedule: a variable may be quantified while later clusters
        // still mention it. The result then depends on the order, so only the exact chain in list
        // order is correct. The second cube is drawn on its own and need not be part of the first.
        Cluster_set_quantification_state_input(c, dd, positive_cube(pick(0, kWide, n)));
        Cluster_set_quantification_state(c, dd, positive_cube(pick(0, kWide, n / 2)));
      }
    }
    std::vector<bdd_ptr> products;
    bdd_ptr state = dnf(all, 1);
    // One random cube has about 27 of the 40 literals. Short ones are drawn again, so that the
    // state spans most levels.
    while (bdd_size(dd, state) < kWide / 2)
      state = dnf(all, 1);
    products.push_back(state);
    products.push_back(keep(bdd_not(dd, state)));
    products.push_back(dnf(pick(0, kWide, 30), 6));
    // Indices 0 to 12 only, and the next one 26 to 38 only, so the product lies at one end of the
    // clusters' variables.
    products.push_back(dnf(pick(0, kWide / 3, 8), 4));
    products.push_back(dnf(pick(2 * kWide / 3, kWide / 3, 8), 4));
    bdd_ptr parity = keep(bdd_true(dd));
    // Each variable matters on every path, so this product, unlike a cube, cannot be cut short by
    // a false branch.
    for (int v : pick(0, kWide, 25))
      parity = keep(bdd_xor(dd, parity, wide[v]));
    products.push_back(parity);
    products.push_back(keep(bdd_true(dd)));

    for (bool state_input : {false, true}) {
      for (std::size_t shape = 0; shape < products.size(); ++shape) {
        bdd_ptr b = products[shape];
        bdd_ptr chain = bdd_dup(b);
        for (auto it = ClusterList_begin(l); !ClusterListIterator_is_end(it);
             it = ClusterListIterator_next(it)) {
          Cluster_ptr c = ClusterList_get_cluster(l, it);
          // The reference is one relational product after another. When the input is to be kept
          // the state-only cube is used, otherwise the cube that also holds the inputs.
          bdd_ptr next = bdd_and_abstract(dd, chain, c->curr_cluster,
                                          state_input ? c->ex_state : c->ex_state_input);
          bdd_free(dd, chain);
          chain = next;
        }
        bdd_ptr got = state_input ? ClusterList_get_image_state_input(l, b)
                                  : ClusterList_get_image_state(l, b);
        // Both diagrams are held at this point, so equal pointers mean equal functions.
        EXPECT_EQ(got, chain) << "round " << round << " length " << length << " product " << shape
                              << " state-input " << state_input;
        bdd_free(dd, got);
        bdd_free(dd, chain);
        ++checked;
      }
    }
    ClusterList_destroy(l);
  }
  // 40 rounds, two kinds of image and seven products make 560 comparisons. Dropping or adding a
  // product without changing this number fails the test.
  EXPECT_EQ(checked, 40 * 2 * 7);
}

TEST_F(BddTransTest, OptionsComeFromTheRegistry) {
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "image_cluster_size", "250"));
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "affinity", "0"));
  // The text starts with a number and goes on with letters. The listing below expects W1 = 12, so
  // the leading digits are used and the rest is ignored.
  ASSERT_TRUE(OptsHandler_register_user_option(opts, "image_W1", "12abc"));
  ClusterOptions_ptr o = ClusterOptions_create(opts);
  // image_cluster_size sets the size limit of the clusters, printed below as 250. The separate
  // threshold field keeps its own value of 1000.
  EXPECT_EQ(ClusterOptions_get_threshold(o), 1000);
  EXPECT_TRUE(ClusterOptions_clusters_appended(o));
  ClusterOptions_print(o, StreamMgr_get_output_stream(streams()));
  // The comparison is exact, so it also fixes the values of options that were not set here:
  // preorder off, and W2, W3 and W4 at 1, 1 and 2.
  EXPECT_EQ(output(), "Printing cluster options:\n"
                      "   Threshold Value of Bdd Size For Creating Clusters = 250\n"
                      "   Affinity = disabled\n"
                      "   Preorder = disabled\n"
                      "   W1 = 12\n"
                      "   W2 = 1\n"
                      "   W3 = 1\n"
                      "   W4 = 2\n"
                      "Use \"set image_cluster_size value\" to set this to desired value.\n"
                      "Use \"set image_verbosity value\" to set this to desired value.\n"
                      "Use \"set image_W? value\" to set these to the desired values.\n");
  ClusterOptions_destroy(o);
}

} // namespace
