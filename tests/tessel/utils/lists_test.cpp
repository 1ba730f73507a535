// Tests of the three list containers: the counted NodeList (occurrence
// counts, the shared cell pool, removal with a disposer), the Olist with
// link iterators (insert before/delete at, move, last-cell upkeep, stable
// sort) and the stack-like Slist.
#include "tessel/core/node/NodeList.h"
#include "tessel/core/utils/Olist.h"
#include "tessel/core/utils/Slist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

using Elems = std::vector<std::intptr_t>;

// Builds lists from integers cast to pointers, changes them and reads them back as vectors. Each
// list type has its own `elems` overload, which walks the cells and also checks the stored length,
// so a plain comparison of contents tests the bookkeeping too. `node_list`, `olist` and `slist` do
// the opposite and build a list from a vector. The integers are not dereferenced and the lists do
// not own them, so a test only has to destroy the lists it made.
node_ptr NP(std::intptr_t n) {
  return reinterpret_cast<node_ptr>(n);
}
void* P(std::intptr_t n) {
  return reinterpret_cast<void*>(n);
}
std::intptr_t N(const void* p) {
  return reinterpret_cast<std::intptr_t>(p);
}

// The length check is an EXPECT, so a mismatch is reported and the elements found are still
// returned for the caller's comparison.
Elems elems(NodeList_ptr l) {
  Elems v;
  for (ListIter_ptr i = NodeList_get_first_iter(l); !ListIter_is_end(i); i = ListIter_get_next(i))
    v.push_back(N(NodeList_get_elem_at(l, i)));
  EXPECT_EQ(static_cast<int>(v.size()), NodeList_get_length(l));
  return v;
}

NodeList_ptr node_list(const Elems& v) {
  NodeList_ptr l = NodeList_create();
  for (std::intptr_t x : v)
    NodeList_append(l, NP(x));
  return l;
}

// Checks the elements and that `last` really is the last cell.
Elems elems(Olist_ptr l) {
  Elems v;
  for (Oiter i = Olist_first(l); !Oiter_is_end(i); i = Oiter_next(i))
    v.push_back(N(Oiter_element(i)));
  EXPECT_EQ(static_cast<int>(v.size()), Olist_get_size(l));
  if (v.empty()) {
    EXPECT_EQ(l->last, nullptr);
  } else {
    EXPECT_NE(l->last, nullptr);
    // EXPECT_NE records a failure but does not leave the function, so this test keeps a null
    // `last` from being dereferenced.
    if (l->last != nullptr) {
      EXPECT_EQ(l->last->next, nullptr);
      EXPECT_EQ(N(l->last->element), v.back());
    }
  }
  return v;
}

Olist_ptr olist(const Elems& v) {
  Olist_ptr l = Olist_create();
  for (std::intptr_t x : v)
    Olist_append(l, P(x));
  return l;
}

Elems elems(Slist_ptr l) {
  Elems v;
  for (Siter i = Slist_first(l); !Siter_is_end(i); i = Siter_next(i))
    v.push_back(N(Siter_element(i)));
  EXPECT_EQ(static_cast<int>(v.size()), Slist_get_size(l));
  return v;
}

// Slist holding v from the front.
Slist_ptr slist(const Elems& v) {
  Slist_ptr l = Slist_create();
  // Pushing puts an element at the front, so the vector is read backwards: for {1, 2} the 2 goes
  // in first and ends up behind the 1.
  for (auto it = v.rbegin(); it != v.rend(); ++it)
    Slist_push(l, P(*it));
  return l;
}

// ---------------------------------------------------------------- NodeList

TEST(NodeList, CountsOccurrences) {
  NodeList_ptr l = node_list({1, 7, 2, 7});
  EXPECT_EQ(NodeList_count_elem(l, NP(7)), 2);
  EXPECT_EQ(NodeList_count_elem(l, NP(9)), 0);
  // A null predicate searches for the element itself. Two 7s are present, so after this removal
  // the count drops to 1 and the list must still report 7 as a member.
  NodeList_remove_elem_at(l, NodeList_search(l, nullptr, P(7)));
  EXPECT_TRUE(NodeList_belongs_to(l, NP(7)));
  EXPECT_EQ(NodeList_remove_elem_at(l, NodeList_search(l, nullptr, P(7))), NP(7));
  EXPECT_FALSE(NodeList_belongs_to(l, NP(7)));
  EXPECT_EQ(NodeList_search(l, nullptr, P(7)), ListIter_get_end());
  EXPECT_EQ(elems(l), (Elems{1, 2}));
  NodeList_destroy(l);
}

TEST(NodeList, InsertionsAtIterators) {
  NodeList_ptr l = NodeList_create();
  EXPECT_TRUE(NodeList_is_empty(l));
  // Before the end iterator of an empty list, this has to set both ends of the list, as the
  // prepend and append that follow build on them.
  NodeList_insert_before(l, ListIter_get_end(), NP(2)); // at the end
  NodeList_prepend(l, NP(1));
  NodeList_insert_after(l, NodeList_search(l, nullptr, P(2)), NP(4)); // new last
  NodeList_append(l, NP(5));
  NodeList_insert_before(l, NodeList_search(l, nullptr, P(4)), NP(3));
  NodeList_insert_before(l, NodeList_get_first_iter(l), NP(0));
  EXPECT_EQ(elems(l), (Elems{0, 1, 2, 3, 4, 5}));
  NodeList_remove_elem_at(l, NodeList_get_first_iter(l));
  // 5 is the last element, so the list's tail must step back to 4 for the next append to land
  // behind it.
  NodeList_remove_elem_at(l, NodeList_search(l, nullptr, P(5)));
  NodeList_append(l, NP(6));
  EXPECT_EQ(elems(l), (Elems{1, 2, 3, 4, 6}));
  NodeList_reverse(l);
  EXPECT_EQ(elems(l), (Elems{6, 4, 3, 2, 1}));
  // Reversing swaps the two ends. Adding on either side shows that both were updated and not just
  // the links between the cells.
  NodeList_append(l, NP(0));
  NodeList_prepend(l, NP(7));
  EXPECT_EQ(elems(l), (Elems{7, 6, 4, 3, 2, 1, 0}));
  NodeList_destroy(l);
}

// The counts against a reference multiset through random appends and
// removals of many elements (Nil and aligned addresses among them), with a
// copy taken midway that must not see the later changes.
TEST(NodeList, CountsMatchAReferenceThroughGrowthAndRemovals) {
  // The fixed seed makes each run take the same steps, so a failure can be repeated.
  std::mt19937 rng(7);
  NodeList_ptr l = NodeList_create();
  std::vector<std::intptr_t> reference; // the list's elements in order
  NodeList_ptr copy = nullptr;
  std::vector<std::intptr_t> at_copy;
  auto count = [](const std::vector<std::intptr_t>& v, std::intptr_t x) {
    return static_cast<int>(std::count(v.begin(), v.end(), x));
  };
  for (int step = 0; step < 6000; ++step) {
    const std::intptr_t x = static_cast<std::intptr_t>(rng() % 700) * 40; // 0 is Nil
    // Two steps in three append, so the list grows by about a third of an element per step, to
    // around 2000. An empty list always gets an append, as there is nothing to remove.
    if (rng() % 3 != 0 || reference.empty()) {
      NodeList_append(l, NP(x));
      reference.push_back(x);
    } else {
      // The victim is drawn from the reference, so it is sure to be in the list. Both sides drop
      // the first occurrence, which keeps their orders equal.
      const std::intptr_t y = reference[rng() % reference.size()];
      NodeList_remove_elem_at(l, NodeList_search(l, nullptr, P(y)));
      reference.erase(std::find(reference.begin(), reference.end(), y));
    }
    if (step == 3000) {
      // Taken after the change of step 3000 has been applied to both sides, so the two snapshots
      // agree.
      copy = NodeList_copy(l);
      at_copy = reference;
    }
    if (step % 97 == 0)
      for (std::intptr_t probe = 0; probe < 700 * 40; probe += 40 * 13) {
        // Steps of 40 * 13 = 520 test 54 of the 700 possible values, which keeps the repeated
        // check cheap; the loop at the end goes through all of them.
        ASSERT_EQ(NodeList_count_elem(l, NP(probe)), count(reference, probe)) << step;
        ASSERT_EQ(NodeList_belongs_to(l, NP(probe)), count(reference, probe) > 0) << step;
      }
  }
  EXPECT_EQ(elems(l), Elems(reference.begin(), reference.end()));
  EXPECT_EQ(elems(copy), Elems(at_copy.begin(), at_copy.end()));
  for (std::intptr_t probe = 0; probe < 700 * 40; probe += 40) {
    EXPECT_EQ(NodeList_count_elem(l, NP(probe)), count(reference, probe));
    EXPECT_EQ(NodeList_count_elem(copy, NP(probe)), count(at_copy, probe));
  }
  NodeList_destroy(copy);
  NodeList_destroy(l);
}

// The return value tells the removal whether to go on; `arg` carries the call counter.
bool stop_at_once(node_ptr, void* arg) {
  ++*static_cast<int*>(arg);
  return false;
}
bool keep_going(node_ptr, void* arg) {
  ++*static_cast<int*>(arg);
  return true;
}

TEST(NodeList, RemoveElems) {
  struct Case {
    Elems list, other;
    // With a null disposer all matches are removed. With `stop_at_once` the first match, the 2 at
    // index 1, is still removed and counted, but the later 2 and 4 stay.
    NodeListDisposer disposer;
    int removed, disposer_calls;
    Elems left;
  } cases[] = {
      {{1, 2, 3, 2, 4}, {2, 4}, nullptr, 3, 0, {1, 3}},
      {{1, 2, 3, 2, 4}, {2, 4}, keep_going, 3, 3, {1, 3}},
      {{1, 2, 3, 2, 4}, {2, 4}, stop_at_once, 1, 1, {1, 3, 2, 4}},
      {{1, 2}, {}, keep_going, 0, 0, {1, 2}},
      {{1, 2}, {3}, keep_going, 0, 0, {1, 2}},
  };
  for (const Case& c : cases) {
    NodeList_ptr l = node_list(c.list);
    NodeList_ptr o = node_list(c.other);
    int calls = 0;
    EXPECT_EQ(NodeList_remove_elems(l, o, c.disposer, &calls), c.removed);
    EXPECT_EQ(calls, c.disposer_calls);
    EXPECT_EQ(elems(l), c.left);
    // Membership is answered from the occurrence counts, so they must follow a removal that was
    // cut short: 2 is still a member in the third case.
    for (std::intptr_t x : c.other)
      EXPECT_EQ(NodeList_belongs_to(l, NP(x)), std::count(c.left.begin(), c.left.end(), x) > 0);
    NodeList_destroy(o);
    NodeList_destroy(l);
  }
}

TEST(NodeList, ConcatCopyAndSearch) {
  NodeList_ptr l = node_list({1, 2});
  NodeList_ptr o = node_list({2, 3, 3});
  // Membership is tested against the growing list: 2 is already there, the first 3 is added, and
  // the second 3 is then a duplicate.
  NodeList_concat_unique(l, o);
  EXPECT_EQ(elems(l), (Elems{1, 2, 3}));
  NodeList_concat(l, o);
  EXPECT_EQ(elems(l), (Elems{1, 2, 3, 2, 3, 3}));
  EXPECT_EQ(NodeList_count_elem(l, NP(3)), 3);
  NodeList_ptr c = NodeList_copy(o);
  // Source and target are the same list, so the walk must end at the original last cell, or it
  // would follow its own additions without end.
  NodeList_concat(c, c);
  EXPECT_EQ(elems(c), (Elems{2, 3, 3, 2, 3, 3}));
  // Each element is already a member, so the length stays at 6.
  NodeList_concat_unique(c, c);
  EXPECT_EQ(NodeList_get_length(c), 6);

  auto greater_than = [](node_ptr e, void* arg) { return N(e) > N(arg); };
  ListIter_ptr i = NodeList_search(l, greater_than, P(2));
  ASSERT_FALSE(ListIter_is_end(i));
  EXPECT_EQ(NodeList_get_elem_at(l, i), NP(3));
  EXPECT_TRUE(ListIter_is_end(NodeList_search(l, greater_than, P(3))));
  // The first of the two 2s is found, which is the second cell of {1, 2, 3, 2, 3, 3}.
  EXPECT_EQ(NodeList_search(l, nullptr, P(2)), ListIter_get_next(NodeList_get_first_iter(l)));

  NodeList_destroy(c);
  NodeList_destroy(o);
  NodeList_destroy(l);
}

TEST(NodeList, ForeachMapFilterSort) {
  NodeList_ptr l = node_list({5, 3, 8, 1});
  // Returning false stops the walk, but the element that stopped it counts as visited: 5, 3 and 8
  // give 3, and 1 is never reached.
  auto until_8 = [](NodeList_ptr list, ListIter_ptr it, void* arg) {
    static_cast<Elems*>(arg)->push_back(N(NodeList_get_elem_at(list, it)));
    return N(NodeList_get_elem_at(list, it)) != 8;
  };
  Elems seen;
  EXPECT_EQ(NodeList_foreach(l, until_8, &seen), 3);
  EXPECT_EQ(seen, (Elems{5, 3, 8}));

  NodeList_ptr m = NodeList_map(l, [](node_ptr e) { return NP(N(e) * 2); });
  EXPECT_EQ(elems(m), (Elems{10, 6, 16, 2}));
  NodeList_ptr f = NodeList_filter(l, [](node_ptr e) { return N(e) > 3; });
  EXPECT_EQ(elems(f), (Elems{5, 8}));
  // A filtered list needs counts of its own; taking over those of `l` would still report the
  // dropped 3.
  EXPECT_FALSE(NodeList_belongs_to(f, NP(3)));

  // The sort passes pointers to the elements, as `qsort` does, hence the extra dereference.
  // Comparing instead of subtracting avoids overflow.
  auto by_value = [](const void* a, const void* b) {
    std::intptr_t x = N(*static_cast<const node_ptr*>(a));
    std::intptr_t y = N(*static_cast<const node_ptr*>(b));
    return x < y ? -1 : x > y;
  };
  NodeList_sort(l, by_value);
  EXPECT_EQ(elems(l), (Elems{1, 3, 5, 8}));
  EXPECT_EQ(NodeList_count_elem(l, NP(5)), 1);
  // Sorting moves another element to the end, so an append must come after 8 and not after the
  // former last element.
  NodeList_append(l, NP(0));
  EXPECT_EQ(elems(l), (Elems{1, 3, 5, 8, 0}));
  NodeList_destroy(f);
  NodeList_destroy(m);
  NodeList_destroy(l);
}

TEST(NodeList, FromConsListAndElement) {
  // The cells live on the stack and are linked by hand; the last one gets `Nil` as its rest, which
  // ends the walk over them.
  node cells[3] = {};
  for (int i = 0; i < 3; ++i) {
    setcar(&cells[i], NP(10 + i));
    setcdr(&cells[i], i < 2 ? &cells[i + 1] : Nil);
  }
  NodeList_ptr l = NodeList_create_from_list(&cells[0]);
  EXPECT_EQ(elems(l), (Elems{10, 11, 12}));
  // `Nil` is the empty cons list and gives an empty list object, which needs destroying like any
  // other.
  NodeList_ptr e = NodeList_create_from_list(Nil);
  EXPECT_TRUE(NodeList_is_empty(e));
  NodeList_ptr s = NodeList_create_from_element(NP(4));
  EXPECT_EQ(elems(s), (Elems{4}));
  NodeList_destroy(s);
  NodeList_destroy(e);
  NodeList_destroy(l);
}

TEST(NodeList, PoolIsRebuiltAfterTheLastListGoes) {
  for (int round = 0; round < 3; ++round) {
    NodeList_ptr a = NodeList_create();
    for (int i = 0; i < 2500; ++i)
      NodeList_append(a, NP(i)); // three blocks
    NodeList_ptr b = NodeList_copy(a);
    NodeList_destroy(a);
    NodeList_ptr c = node_list({1, 2, 3}); // cells given back by a are reused
    // The copy must have cells of its own: `a` is gone, and `c` may already have written over the
    // cells it gave back.
    EXPECT_EQ(NodeList_get_length(b), 2500);
    EXPECT_EQ(elems(c), (Elems{1, 2, 3}));
    // After these two calls no list of the round is left, so the next round starts again with none
    // of them alive.
    NodeList_destroy(b);
    NodeList_destroy(c);
  }
}

// ------------------------------------------------------------------- Olist

TEST(Olist, InsertBeforeAndDeleteKeepLast) {
  Olist_ptr l = Olist_create();
  Oiter i = Olist_insert_before(l, Olist_end(l), P(1));
  EXPECT_EQ(l->first, l->last);
  EXPECT_EQ(N(Oiter_element(i)), 1);
  EXPECT_EQ(elems(l), (Elems{1}));
  Olist_append(l, P(2));
  Oiter second = Oiter_next(Olist_first(l));
  // Deletion returns the position after the removed cell. For the last cell that is the end, and
  // `last` has to fall back to the cell before it.
  Oiter after = Olist_delete(l, second, nullptr);
  EXPECT_TRUE(Oiter_is_end(after));
  EXPECT_EQ(l->last, l->first);
  Olist_append(l, P(3));
  EXPECT_EQ(elems(l), (Elems{1, 3}));

  void* removed = nullptr;
  i = Olist_delete(l, Olist_first(l), &removed);
  EXPECT_EQ(N(removed), 1);
  EXPECT_EQ(N(Oiter_element(i)), 3);
  // The iterator returned by the previous deletion is used directly; removing the only cell left
  // must clear both `first` and `last`.
  i = Olist_delete(l, i, &removed);
  EXPECT_TRUE(Oiter_is_end(i));
  EXPECT_EQ(elems(l), Elems{});
  EXPECT_TRUE(Olist_is_empty(l));

  for (std::intptr_t x : {1, 3})
    Olist_append(l, P(x));
  // The returned iterator stands at the new element 2, so its successor is 3, and the next
  // insertion goes behind the last cell.
  i = Olist_insert_before(l, Oiter_next(Olist_first(l)), P(2));
  EXPECT_EQ(N(Oiter_element(i)), 2);
  i = Olist_insert_after(l, Oiter_next(i), P(4)); // after the last
  EXPECT_EQ(N(Oiter_element(i)), 4);
  EXPECT_TRUE(Olist_iter_is_last(l, i));
  Olist_insert_before(l, Olist_end(l), P(5));
  Olist_insert_before(l, Olist_first(l), P(0));
  EXPECT_EQ(elems(l), (Elems{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(N(Olist_delete_first(l)), 0);
  Olist_prepend(l, P(9));
  EXPECT_EQ(elems(l), (Elems{9, 1, 2, 3, 4, 5}));
  Olist_destroy(l);
}

TEST(Olist, IteratorQueries) {
  Olist_ptr l = Olist_create();
  EXPECT_TRUE(Oiter_is_end(Olist_first(l)));
  // With no cells, the last position and the first are the same, while the end is never taken for
  // the last element.
  EXPECT_TRUE(Olist_iter_is_first(l, Olist_last(l)));
  EXPECT_FALSE(Olist_iter_is_last(l, Olist_end(l)));
  for (std::intptr_t x : {1, 2, 3})
    Olist_append(l, P(x));
  Oiter last = Olist_last(l);
  EXPECT_EQ(N(Oiter_element(last)), 3);
  EXPECT_TRUE(Olist_iter_is_last(l, last));
  EXPECT_TRUE(Oiter_is_end(Oiter_next(last)));
  // Stepping past the last cell gives the same position as `Olist_end`, so either can be used to
  // insert at the end.
  EXPECT_EQ(Oiter_next(last).node, Olist_end(l).node);
  EXPECT_TRUE(Olist_iter_is_first(l, Olist_first(l)));
  EXPECT_FALSE(Olist_iter_is_first(l, Oiter_next(Olist_first(l))));
  Oiter_set_element(Oiter_next(Olist_first(l)), P(20));
  EXPECT_EQ(elems(l), (Elems{1, 20, 3}));
  EXPECT_TRUE(Olist_contains(l, P(20)));
  EXPECT_FALSE(Olist_contains(l, P(2)));
  Olist_clean(l);
  EXPECT_EQ(elems(l), Elems{});
  Olist_destroy(l);
}

TEST(Olist, Move) {
  struct Case {
    Elems from, to;
    // Position 0 in an empty `to` is also its end, so the first two cases must give the same list.
    // With {7, 8} and position 1 the cells go before the 8.
    int position; // index of the iterator in `to`; -1: end
    Elems result;
  } cases[] = {
      {{1, 2}, {}, 0, {1, 2}},
      {{1, 2}, {}, -1, {1, 2}},
      {{1, 2}, {7, 8}, 0, {1, 2, 7, 8}},
      {{1, 2}, {7, 8}, 1, {7, 1, 2, 8}},
      {{1, 2}, {7, 8}, -1, {7, 8, 1, 2}},
      {{}, {7}, -1, {7}},
  };
  for (const Case& c : cases) {
    Olist_ptr from = olist(c.from);
    Olist_ptr to = olist(c.to);
    Oiter it = Olist_end(to);
    if (c.position >= 0) {
      it = Olist_first(to);
      for (int k = 0; k < c.position; ++k)
        it = Oiter_next(it);
    }
    Olist_move(from, to, it);
    EXPECT_EQ(elems(to), c.result);
    // The cells change owner, so the source must forget both ends, or destroying the two lists
    // would release them twice.
    EXPECT_EQ(elems(from), Elems{});
    Olist_append(to, P(99)); // the last field still leads to the tail
    EXPECT_EQ(elems(to).back(), 99);
    Olist_destroy(from);
    Olist_destroy(to);
  }
  Olist_ptr a = olist({1});
  Olist_ptr b = olist({2, 3});
  // The source comes first: the cells of `b` go behind those of `a`.
  Olist_move_all(b, a);
  EXPECT_EQ(elems(a), (Elems{1, 2, 3}));
  EXPECT_TRUE(Olist_is_empty(b));
  Olist_destroy(a);
  Olist_destroy(b);
}

TEST(Olist, CopiesRemoveConcatReverseMap) {
  Olist_ptr l = olist({1, 2, 1, 3, 1});
  Olist_ptr c = Olist_copy(l);
  Olist_ptr r = Olist_copy_reversed(l);
  Olist_ptr w = Olist_copy_without_element(l, P(1));
  EXPECT_EQ(elems(c), (Elems{1, 2, 1, 3, 1}));
  EXPECT_EQ(elems(r), (Elems{1, 3, 1, 2, 1}));
  EXPECT_EQ(elems(w), (Elems{2, 3}));
  // Removes each occurrence in one call, at the front, in the middle and at the end, so a second
  // call finds nothing.
  EXPECT_TRUE(Olist_remove(l, P(1)));
  EXPECT_FALSE(Olist_remove(l, P(1)));
  EXPECT_EQ(elems(l), (Elems{2, 3}));
  EXPECT_TRUE(Olist_remove(l, P(3)));
  EXPECT_EQ(elems(l), (Elems{2}));
  // The removal of 3 just before took the last cell, so this works only if `last` was moved back
  // to the 2.
  Olist_concat(l, w);
  // Appending a list to itself must stop at its old end: {2, 2, 3} is doubled once.
  Olist_concat(l, l);
  EXPECT_EQ(elems(l), (Elems{2, 2, 3, 2, 2, 3}));
  EXPECT_EQ(elems(w), (Elems{2, 3}));
  Olist_reverse(w);
  EXPECT_EQ(elems(w), (Elems{3, 2}));
  // The lambda is passed without a data argument and cannot capture, so it writes to a static.
  // Clearing keeps a repeated run from seeing old elements.
  static Elems mapped;
  mapped.clear();
  Olist_map(w, [](void* e) { mapped.push_back(N(e)); });
  EXPECT_EQ(mapped, (Elems{3, 2}));
  for (Olist_ptr x : {l, c, r, w})
    Olist_destroy(x);
}

// Elements are (value << 8 | tag); comparisons look at the value only.
int by_value(void* a, void* b, void*) {
  // Dropping the low byte makes elements that differ only in their tag compare equal, so the tag
  // shows whether their order was kept.
  std::intptr_t x = N(a) >> 8, y = N(b) >> 8;
  return x < y ? -1 : x > y;
}

TEST(ListSorts, StableMergeSortForOlistAndSlist) {
  auto tagged = [](std::intptr_t value, int tag) { return (value << 8) | tag; };
  // 1 appears with the tags 0 and 1 and must come out in that order; an unstable sort could swap
  // them.
  Olist_ptr l = olist({tagged(3, 0), tagged(1, 0), tagged(2, 0), tagged(1, 1)});
  Olist_sort(l, by_value, nullptr);
  EXPECT_EQ(elems(l), (Elems{tagged(1, 0), tagged(1, 1), tagged(2, 0), tagged(3, 0)}));
  Olist_destroy(l);

  std::mt19937 rng(3);
  for (int n : {0, 1, 2, 3, 7, 8, 9, 100, 1025}) {
    Elems v;
    // Ten values over up to 1025 elements give many ties. Tags repeat after 256, so equal values
    // that far apart look the same, and a swap between them would not show.
    for (int i = 0; i < n; ++i)
      v.push_back(tagged(rng() % 10, i % 256));
    Elems expected = v;
    std::stable_sort(expected.begin(), expected.end(),
                     [](std::intptr_t a, std::intptr_t b) { return (a >> 8) < (b >> 8); });
    Olist_ptr o = olist(v);
    Olist_sort(o, by_value, nullptr);
    EXPECT_EQ(elems(o), expected) << n;
    Olist_append(o, P(1));
    EXPECT_EQ(Olist_get_size(o), n + 1);
    Olist_destroy(o);
    Slist_ptr s = slist(v);
    Slist_sort(s, by_value, nullptr);
    EXPECT_EQ(elems(s), expected) << n;
    Slist_destroy(s);
  }
}

// ------------------------------------------------------------------- Slist

TEST(Slist, StackOperations) {
  Slist_ptr s = Slist_create();
  EXPECT_TRUE(Slist_is_empty(s));
  for (std::intptr_t x : {1, 2, 3})
    Slist_push(s, P(x));
  EXPECT_EQ(elems(s), (Elems{3, 2, 1}));
  EXPECT_EQ(N(Slist_top(s)), 3);
  // `Slist_top` only reads the element, so this pop still returns the same 3 and leaves {2, 1}.
  EXPECT_EQ(N(Slist_pop(s)), 3);
  EXPECT_EQ(Slist_get_size(s), 2);
  EXPECT_TRUE(Siter_is_last(Siter_next(Slist_first(s))));
  EXPECT_FALSE(Siter_is_last(Slist_first(s)));
  EXPECT_FALSE(Siter_is_last(Slist_end()));
  Slist_clear(s);
  EXPECT_EQ(Slist_get_size(s), 0);
  EXPECT_TRUE(Slist_is_empty(s));
  Slist_destroy(s);
}

TEST(Slist, AppendEqualsFindRemove) {
  Slist_ptr c = slist({3});
  Slist_ptr ab = slist({1, 2});
  // Pushes the elements of `ab` one after another, 1 and then 2, so they arrive in front of the 3
  // in reverse order.
  Slist_append(c, ab);
  EXPECT_EQ(elems(c), (Elems{2, 1, 3}));
  EXPECT_EQ(elems(ab), (Elems{1, 2}));
  // Only the two original elements may be pushed; both go in front of the cells being read.
  Slist_append(ab, ab);
  EXPECT_EQ(elems(ab), (Elems{2, 1, 1, 2}));

  Slist_ptr e1 = Slist_create();
  Slist_ptr e2 = Slist_create();
  EXPECT_TRUE(Slist_equals(e1, e2));
  EXPECT_TRUE(Slist_equals(c, c));
  Slist_ptr copy = Slist_copy(c);
  EXPECT_TRUE(Slist_equals(c, copy));
  Slist_ptr rev = Slist_copy_reversed(c);
  EXPECT_EQ(elems(rev), (Elems{3, 1, 2}));
  EXPECT_FALSE(Slist_equals(c, rev));
  Slist_reverse(rev);
  EXPECT_TRUE(Slist_equals(c, rev));
  EXPECT_FALSE(Slist_equals(c, e1));

  EXPECT_TRUE(Slist_contains(ab, P(1)));
  // Compares cells and not elements: {2, 1, 1, 2} holds two 1s, and the search must stop at the
  // one nearer the front.
  EXPECT_EQ(Slist_find(ab, P(1)).node, Siter_next(Slist_first(ab)).node);
  EXPECT_TRUE(Siter_is_end(Slist_find(ab, P(7))));
  // Both 2s go in one call, one at the front and one at the end, which is why the second call
  // returns false.
  EXPECT_TRUE(Slist_remove(ab, P(2)));
  EXPECT_FALSE(Slist_remove(ab, P(2)));
  EXPECT_EQ(elems(ab), (Elems{1, 1}));

  static Elems freed;
  freed.clear();
  // Calls the function on each element from the front and releases the list too, so `copy` is left
  // out of the loop below.
  Slist_destroy_and_free_elements(copy, [](void* e) { freed.push_back(N(e)); });
  EXPECT_EQ(freed, (Elems{2, 1, 3}));
  for (Slist_ptr x : {c, ab, e1, e2, rev})
    Slist_destroy(x);
}

} // namespace
