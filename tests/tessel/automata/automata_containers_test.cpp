// The containers of the automata package: maps keyed by locations, by
// pairs of location ids and by sets of locations, location sets, the
// predecessor lists of an automaton and simulation relations.
#include "automata_fixture.h"
#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/utils/AutomataLocCoupleHash.h"
#include "tessel/core/automata/utils/AutomataLocHash.h"
#include "tessel/core/automata/utils/AutomataLocSet.h"
#include "tessel/core/automata/utils/AutomataLocSetHash.h"
#include "tessel/core/automata/utils/AutomataLocTriple.h"
#include "tessel/core/automata/utils/AutomataPredecessorsList.h"
#include "tessel/core/automata/utils/AutomataSimRel.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"

#include <memory>
#include <vector>

namespace {

class AutomataContainersTest : public AutomataTest {
protected:
  ~AutomataContainersTest() override {
    for (AutomataLoc_ptr l : locs)
      AutomataLoc_destroy(l);
  }
  // Location with the given id, owned by the fixture.
  AutomataLoc_ptr loc(int id) {
    AutomataLoc_ptr l = AutomataLoc_create(AUTOMATA_LABEL_BDD, false);
    AutomataLoc_set_id(l, id);
    locs.push_back(l);
    return l;
  }
  AutomataLocSet_ptr set_of(const std::vector<AutomataLoc_ptr>& members) {
    AutomataLocSet_ptr s = AutomataLocSet_create(env);
    for (AutomataLoc_ptr l : members)
      AutomataLocSet_add_element(s, l);
    return s;
  }
  std::vector<int> ids(Slist_ptr l) {
    std::vector<int> r;
    for (Siter i = Slist_first(l); !Siter_is_end(i); i = Siter_next(i))
      r.push_back(AutomataLoc_get_id(static_cast<AutomataLoc_ptr>(Siter_element(i))));
    return r;
  }
  std::vector<AutomataLoc_ptr> locs;
};

TEST_F(AutomataContainersTest, LocationMapsByPointerAndByIdPair) {
  AutomataLoc_ptr a = loc(1), b = loc(2), a_twin = loc(1);
  AutomataLocHash_ptr h = AutomataLocHash_create();
  AutomataLocHash_insert(h, a, b);
  EXPECT_EQ(b, AutomataLocHash_find(h, a));
  EXPECT_FALSE(AutomataLocHash_has_key(h, a_twin)); // pointers, not ids
  AutomataLocHash_insert(h, a, a);
  EXPECT_EQ(a, AutomataLocHash_find(h, a));
  AutomataLocHash_destroy(h);

  AutomataLocCoupleHash_ptr p = AutomataLocCoupleHash_create(env);
  AutomataLocCoupleHash_insert(p, a, b, b);
  EXPECT_EQ(b, AutomataLocCoupleHash_find(p, a, b));
  EXPECT_EQ(b, AutomataLocCoupleHash_find(p, a_twin, b)); // equal ids collide
  EXPECT_FALSE(AutomataLocCoupleHash_has_key(p, b, a));   // ordered pairs
  AutomataLocCoupleHash_insert(p, b, a, a);
  node_ptr keys = AutomataLocCoupleHash_get_keys(p);
  int n = 0;
  for (node_ptr k = keys; k != Nil; k = cdr(k)) {
    EXPECT_EQ(CONS, node_get_type(car(k)));
    ++n;
  }
  EXPECT_EQ(2, n);
  free_list(nodes, keys);
  AutomataLocCoupleHash_destroy(p);
}

TEST_F(AutomataContainersTest, LocationSetsHoldEachIdOnce) {
  AutomataLoc_ptr l1 = loc(1), l2 = loc(2), l5 = loc(5);
  AutomataLocSet_ptr s = set_of({l2, l1, l2});
  EXPECT_EQ(2, Set_GiveCardinality(AutomataLocSet_get_set(s)));
  EXPECT_EQ(2, AutomataLocSet_get_max_id(s));
  EXPECT_TRUE(AutomataLocSet_is_member_from_id(s, 1));
  EXPECT_FALSE(AutomataLocSet_is_member_from_id(s, 5));
  EXPECT_EQ(l2, AutomataLocSet_get_member(s, AutomataLocSet_get_first_iter(s)));

  AutomataLocSet_ptr c = AutomataLocSet_copy(s);
  AutomataLocSet_ptr other = set_of({l5, l1});
  EXPECT_EQ(5, AutomataLocSet_union(c, other));
  EXPECT_EQ(5, AutomataLocSet_get_max_id(c));
  EXPECT_EQ(3, Set_GiveCardinality(AutomataLocSet_get_set(c)));
  EXPECT_TRUE(AutomataLocSet_is_memeber(c, l5));
  EXPECT_FALSE(AutomataLocSet_is_memeber(s, l5)); // the copy is independent
  EXPECT_EQ(2, AutomataLocSet_get_max_id(s));

  AutomataLocSet_ptr empty = AutomataLocSet_create(env);
  EXPECT_TRUE(AutomataLocSet_is_empty(empty));
  EXPECT_EQ(0, AutomataLocSet_get_max_id(empty));
  for (AutomataLocSet_ptr x : {s, c, other, empty})
    AutomataLocSet_destroy(x);
}

TEST_F(AutomataContainersTest, LocationSetKeysDependOnlyOnMembers) {
  std::vector<AutomataLoc_ptr> l{nullptr, loc(1), loc(2), loc(3), loc(4), loc(5)};
  AutomataLocSetHash_ptr h =
      AutomataLocSetHash_create(TesselEnv_bool_enc(env), static_cast<int>(l.size()) - 1);
  // Each set, its image, and a permutation of its members that must find it.
  struct Case {
    std::vector<int> members;
    std::vector<int> permuted;
  };
  const std::vector<Case> cases = {{{}, {}},
                                   {{1}, {1}},
                                   {{1, 2}, {2, 1}},
                                   {{3, 5, 1}, {1, 5, 3}},
                                   {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}},
                                   {{2, 4}, {4, 2}}};
  auto make = [&](const std::vector<int>& ms) {
    std::vector<AutomataLoc_ptr> v;
    for (int m : ms)
      v.push_back(l[m]);
    return set_of(v);
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    AutomataLocSet_ptr s = make(cases[i].members);
    AutomataLocSetHash_insert(h, s, l[1 + i % 5]);
    AutomataLocSet_destroy(s); // the table keeps no set
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    AutomataLocSet_ptr s = make(cases[i].permuted);
    EXPECT_EQ(l[1 + i % 5], AutomataLocSetHash_find(h, s)) << "case " << i;
    AutomataLocSet_destroy(s);
  }
  AutomataLocSet_ptr absent = make({1, 3});
  EXPECT_FALSE(AutomataLocSetHash_has_key(h, absent));
  AutomataLocSet_destroy(absent);
  AutomataLocSetHash_destroy(h);

  // A second table reuses the layer and declares the next variable name.
  AutomataLocSetHash_ptr h2 = AutomataLocSetHash_create(TesselEnv_bool_enc(env), 2);
  SymbLayer_ptr layer = SymbTable_get_layer(st, AUTOMATA_LOC_HASH_LAYER_NAME);
  ASSERT_NE(nullptr, layer);
  EXPECT_FALSE(SymbLayer_can_declare_var(layer, atom("__AUTOMATA_LOC_HASH_VAR___0")));
  EXPECT_FALSE(SymbLayer_can_declare_var(layer, atom("__AUTOMATA_LOC_HASH_VAR___1")));
  EXPECT_TRUE(SymbLayer_can_declare_var(layer, atom("__AUTOMATA_LOC_HASH_VAR___2")));
  AutomataLocSet_ptr s = make({2});
  AutomataLocSetHash_insert(h2, s, l[2]);
  EXPECT_EQ(l[2], AutomataLocSetHash_find(h2, s));
  AutomataLocSet_destroy(s);
  AutomataLocSetHash_destroy(h2);
}

TEST_F(AutomataContainersTest, PredecessorListsOfAnAutomaton) {
  // 1 -> 2, 1 -> 2, 2 -> 2, 2 -> 3, 3 -> 1; locations are visited 3, 2, 1
  // and each predecessor is pushed at the front of its target's list.
  Automaton_ptr a = Automaton_create_empty(mgr);
  for (int i = 0; i < 2; ++i)
    AbstractAutomaton_new_location(mgr, ABSTRACT_AUTOMATON(a), false);
  for (auto [from, to] : std::vector<std::pair<int, int>>{{1, 2}, {1, 2}, {2, 2}, {2, 3}, {3, 1}})
    Automaton_new_transition(mgr, a, from, to, expr("a"));
  AutomataPredecessorsList_ptr p = Automaton_build_predecessors_list(a);
  AutomataLoc_ptr l1 = Automaton_get_unique_init_loc(a);
  AutomataLoc_ptr l2 = nullptr, l3 = nullptr;
  for (Siter i = Slist_first(a->locations); !Siter_is_end(i); i = Siter_next(i)) {
    auto l = static_cast<AutomataLoc_ptr>(Siter_element(i));
    if (AutomataLoc_get_id(l) == 2) l2 = l;
    if (AutomataLoc_get_id(l) == 3) l3 = l;
  }
  EXPECT_EQ((std::vector<int>{3}), ids(AutomataPredecessorsList_get_predecessor(p, l1)));
  EXPECT_EQ((std::vector<int>{1, 1, 2}), ids(AutomataPredecessorsList_get_predecessor(p, l2)));
  Slist_ptr out = Slist_create();
  AutomataPredecessorsList_add_pred_to_list(p, l2, out); // itself left out
  EXPECT_EQ((std::vector<int>{1, 1}), ids(out));
  Slist_destroy(out);
  AutomataPredecessorsList_destroy(p);

  AutomataPredecessorsList_ptr none = AutomataPredecessorsList_create(3);
  Slist_ptr empty = AutomataPredecessorsList_get_predecessor(none, l3);
  ASSERT_NE(nullptr, empty);
  EXPECT_TRUE(Slist_is_empty(empty));
  AutomataPredecessorsList_destroy(none);
  Automaton_destroy(a);
}

TEST_F(AutomataContainersTest, SimulationRelationsAndRepresentatives) {
  AutomataLoc_ptr l1 = loc(1), l2 = loc(2), l3 = loc(3), l4 = loc(4);
  AutomataSimRel_ptr r = AutomataSimRel_create(4);
  EXPECT_EQ("Simulation relation:\n\n", printed([&](FILE* f) { AutomataSimRel_print(r, f); }));
  for (AutomataLoc_ptr l : {l1, l2, l3})
    AutomataSimRel_insert(r, l, l);
  AutomataSimRel_insert(r, l3, l2); // 3 simulates 2
  EXPECT_TRUE(AutomataSimRel_has_key(r, l3, l2));
  EXPECT_FALSE(AutomataSimRel_has_key(r, l2, l3));
  EXPECT_EQ(l2, AutomataSimRel_get_representative(r, l2));
  EXPECT_EQ(l3, AutomataSimRel_get_representative(r, l3));
  AutomataSimRel_insert(r, l2, l3); // both ways: the smaller id represents both
  EXPECT_EQ(l2, AutomataSimRel_get_representative(r, l3));
  EXPECT_EQ(l2, AutomataSimRel_get_representative(r, l2));

  Slist_ptr dead = Slist_create();
  Slist_push(dead, l4);
  AutomataSimRel_insert_bisimilar_list(r, dead, l4);
  Slist_destroy(dead);
  EXPECT_TRUE(AutomataSimRel_has_key(r, l4, l4));
  Set_t reps = AutomataSimRel_get_all_rep(r);
  std::vector<AutomataLoc_ptr> rv;
  for (Set_Iterator_t i = Set_GetFirstIter(reps); !Set_IsEndIter(i); i = Set_GetNextIter(i))
    rv.push_back(reinterpret_cast<AutomataLoc_ptr>(Set_GetMember(reps, i)));
  EXPECT_EQ((std::vector<AutomataLoc_ptr>{l1, l2, l4}), rv);
  Set_ReleaseSet(reps);
  AutomataSimRel_check_consistency(r);
  const std::string text = printed([&](FILE* f) { AutomataSimRel_print(r, f); });
  EXPECT_EQ(0u, text.find("Simulation relation:\n(1, 1), (2, "));
  for (const char* pair : {"(2, 2)", "(2, 3)", "(3, 2)", "(3, 3)", "(4, 4)"})
    EXPECT_NE(std::string::npos, text.find(pair)) << pair;
  AutomataSimRel_destroy(r);
}

TEST_F(AutomataContainersTest, Triples) {
  AutomataLoc_ptr a = loc(1), b = loc(2), c = loc(3);
  AutomataLocTriple_ptr t = AutomataLocTriple_create_from_locations(a, b, c);
  EXPECT_EQ(b, AutomataLocTriple_get_second(t));
  AutomataLocTriple_set_third(t, a);
  EXPECT_EQ(a, AutomataLocTriple_get_third(t));
  AutomataLocTriple_destroy(t);
}

} // namespace
