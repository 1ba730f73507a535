// Tests of the ls package: generator stepping and insertion/deletion on
// both sides of a position, foreach answers, stable sort and uniq, copies
// and joins, and item handles. Every check of a list's contents also checks
// its backward links, ends and length.
#include "tessel/core/utils/list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

// Test data are small integers carried in the pointer itself, so the lists own no memory and can
// be destroyed with a null free function. These values must not be dereferenced.
lsGeneric V(std::intptr_t i) {
  return reinterpret_cast<lsGeneric>(i);
}
std::intptr_t I(lsGeneric p) {
  return reinterpret_cast<std::intptr_t>(p);
}

// The data of the list from the first item, after checking that the
// backward walk, the ends and the length agree with the forward walk.
std::vector<std::intptr_t> items(lsList l) {
  std::vector<std::intptr_t> fwd, bwd;
  lsGeneric d;
  // The first pass steps from the front until lsNext stops answering LS_OK; the second starts at
  // lsEnd and uses lsPrev. Each generator is finished before the next is made, so a check leaves
  // none open on the list.
  lsGen g = lsStart(l);
  while (lsNext(g, &d, LS_NH) == LS_OK)
    fwd.push_back(I(d));
  lsFinish(g);
  g = lsEnd(l);
  while (lsPrev(g, &d, LS_NH) == LS_OK)
    bwd.push_back(I(d));
  lsFinish(g);
  // The backward pass collected the data last to first, so it is turned round before the
  // comparison. A wrong back link then shows as a difference between the two vectors.
  std::reverse(bwd.begin(), bwd.end());
  EXPECT_EQ(fwd, bwd);
  EXPECT_EQ(lsLength(l), static_cast<int>(fwd.size()));
  // Walks the elements directly, because the generators don't show the owner field: an element
  // that was copied or relinked must still name this list in mainList.
  for (lsElem* e = l->top; e != nullptr; e = e->nextPtr)
    EXPECT_EQ(e->mainList, l);
  return fwd;
}

// Appends in vector order, so list_of({1, 2, 3}) has 1 at the front. The caller must destroy the
// list.
lsList list_of(const std::vector<std::intptr_t>& v) {
  lsList l = lsCreate();
  for (auto x : v)
    lsNewEnd(l, V(x), LS_NH);
  return l;
}

using Ints = std::vector<std::intptr_t>;

TEST(LsTest, GeneratorsAtTheEnds) {
  lsList l = lsCreate();
  // Both outputs start non-null, so finding them null after the failed step proves that lsNext
  // cleared them.
  lsGeneric d = V(99);
  lsHandle h = reinterpret_cast<lsHandle>(V(1));
  lsGen g = lsEnd(l);
  EXPECT_EQ(lsNext(g, &d, &h), LS_NOMORE);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(h, nullptr);
  lsFinish(g);

  g = lsStart(l);
  // In an empty list the position has no item on either side: stepping reports LS_NOMORE, while
  // deleting reports LS_BADPARAM.
  EXPECT_EQ(lsPrev(g, &d, LS_NH), LS_NOMORE);
  EXPECT_EQ(lsDelBefore(g, &d), LS_BADPARAM);
  EXPECT_EQ(lsDelAfter(g, &d), LS_BADPARAM);
  EXPECT_EQ(d, nullptr);
  // Inserting after the position of an empty list makes the item lsNext returns.
  EXPECT_EQ(lsInAfter(g, V(5), &h), LS_OK);
  EXPECT_EQ(lsNext(g, &d, LS_NH), LS_OK);
  EXPECT_EQ(I(d), 5);
  EXPECT_EQ(lsNext(g, &d, LS_NH), LS_NOMORE);
  lsFinish(g);
  EXPECT_EQ(items(l), Ints{5});
  // The handle came from lsInAfter and outlives the generator that made the item. It leads back to
  // the list, and a null handle gives a null list.
  EXPECT_EQ(lsQueryHandle(h), l);
  EXPECT_EQ(lsQueryHandle(nullptr), nullptr);

  g = lsStart(l);
  // The list now holds 5, but a fresh generator stands in front of it, so there is still nothing
  // before the position to delete.
  EXPECT_EQ(lsDelBefore(g, &d), LS_BADPARAM);
  lsFinish(g);
  lsDestroy(l, nullptr);
  lsDestroy(nullptr, nullptr);
}

TEST(LsTest, InsertAndDeleteAroundAPosition) {
  lsList l = list_of({1, 2, 3});
  lsGeneric d;
  lsGen g = lsStart(l);
  lsNext(g, &d, LS_NH); // position between 1 and 2
  // Both inserts happen at the gap between 1 and 2. 10 lands before the position and 20 after it,
  // leaving the position between 10 and 20.
  EXPECT_EQ(lsInBefore(g, V(10), LS_NH), LS_OK);
  EXPECT_EQ(lsInAfter(g, V(20), LS_NH), LS_OK);
  EXPECT_EQ(items(l), (Ints{1, 10, 20, 2, 3}));
  // Stepping over 20 puts the position between 20 and 2. The deletions before it then take 20 and
  // 10, nearest first, and the deletion after it takes 2, leaving 1 and 3.
  lsNext(g, &d, LS_NH);
  EXPECT_EQ(I(d), 20); // lsInAfter's item comes next
  EXPECT_EQ(lsDelBefore(g, &d), LS_OK);
  EXPECT_EQ(I(d), 20);
  EXPECT_EQ(lsDelBefore(g, &d), LS_OK);
  EXPECT_EQ(I(d), 10);
  EXPECT_EQ(lsDelAfter(g, &d), LS_OK);
  EXPECT_EQ(I(d), 2);
  EXPECT_EQ(items(l), (Ints{1, 3}));
  // Passes 3 and reaches the end. 4 goes in before the position, so lsNext finds nothing more and
  // lsPrev returns 4.
  lsNext(g, &d, LS_NH);
  lsInBefore(g, V(4), LS_NH); // at the end of the list
  EXPECT_EQ(lsNext(g, &d, LS_NH), LS_NOMORE);
  EXPECT_EQ(lsPrev(g, &d, LS_NH), LS_OK);
  EXPECT_EQ(I(d), 4);
  lsFinish(g);
  g = lsStart(l);
  // 0 is placed in front of the position, so the generator does not meet it and the next item is
  // still 1.
  lsInBefore(g, V(0), LS_NH); // at the front
  EXPECT_EQ(lsNext(g, &d, LS_NH), LS_OK);
  EXPECT_EQ(I(d), 1);
  lsFinish(g);
  EXPECT_EQ(items(l), (Ints{0, 1, 3, 4}));
  lsDestroy(l, nullptr);
}

TEST(LsTest, EndsOfTheList) {
  lsList l = lsCreate();
  lsGeneric d = V(1);
  lsHandle h = reinterpret_cast<lsHandle>(V(1));
  EXPECT_EQ(lsFirstItem(l, &d, &h), LS_NOMORE);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(h, nullptr);
  d = V(1);
  EXPECT_EQ(lsLastItem(l, &d, LS_NH), LS_NOMORE);
  EXPECT_EQ(d, nullptr);
  d = V(1);
  // Deleting from an empty list reports LS_NOMORE, the same answer as looking at its ends, and
  // clears the output.
  EXPECT_EQ(lsDelBegin(l, &d), LS_NOMORE);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(lsDelEnd(l, &d), LS_NOMORE);

  // Starts with 2, then puts 1 in front and 3 behind, which gives 1, 2, 3. Deleting at both ends
  // leaves only 2.
  lsNewEnd(l, V(2), LS_NH);
  lsNewBegin(l, V(1), &h);
  lsNewEnd(l, V(3), LS_NH);
  EXPECT_EQ(lsFirstItem(l, &d, LS_NH), LS_OK);
  EXPECT_EQ(I(d), 1);
  EXPECT_EQ(lsLastItem(l, &d, LS_NH), LS_OK);
  EXPECT_EQ(I(d), 3);
  EXPECT_EQ(lsDelEnd(l, &d), LS_OK);
  EXPECT_EQ(I(d), 3);
  EXPECT_EQ(lsDelBegin(l, &d), LS_OK);
  EXPECT_EQ(I(d), 1);
  EXPECT_EQ(items(l), Ints{2});
  lsDestroy(l, nullptr);

  // The handle variable is reused here: lsSingleton overwrites it with the handle of the new
  // list's one item.
  lsList s = lsSingleton(V(8), &h);
  EXPECT_EQ(lsFetchHandle(h), V(8));
  EXPECT_EQ(items(s), Ints{8});
  lsDestroy(s, nullptr);
}

TEST(LsTest, HandlesReachItemsAgain) {
  lsList l = list_of({1, 3});
  lsHandle h;
  lsGeneric d;
  lsGen g = lsStart(l);
  lsNext(g, &d, LS_NH);
  // The handle is kept after the generator is finished, and the item is reached through it alone
  // from here on.
  lsInBefore(g, V(2), &h); // between 1 and 3
  lsFinish(g);

  struct Case {
    int option;
    bool made;
    std::intptr_t next; // what lsNext gives from the generator
  };
  // Option 0 only fetches the data and makes no generator. LS_BEFORE puts the position in front of
  // 2, so lsNext gives 2; LS_AFTER puts it behind, so lsNext gives 3. With both flags set,
  // LS_BEFORE wins.
  for (Case c : {Case{0, false, 0}, Case{LS_BEFORE, true, 2}, Case{LS_AFTER, true, 3},
                 Case{LS_BEFORE | LS_AFTER, true, 2}}) {
    d = nullptr;
    g = lsGenHandle(h, &d, c.option);
    EXPECT_EQ(I(d), 2);
    EXPECT_EQ(g != nullptr, c.made) << c.option;
    if (g != nullptr) {
      EXPECT_EQ(lsNext(g, &d, LS_NH), LS_OK);
      EXPECT_EQ(I(d), c.next) << c.option;
      lsFinish(g);
    }
  }
  // Removal through the handle hands back the data and closes the gap between 1 and 3. The handle
  // is not used again, since its item is gone.
  EXPECT_EQ(lsRemoveItem(h, &d), LS_OK);
  EXPECT_EQ(I(d), 2);
  EXPECT_EQ(items(l), (Ints{1, 3}));
  lsDestroy(l, nullptr);
}

// Answers from a table keyed by the item's data; unlisted data go on.
std::map<std::intptr_t, lsStatus> answers;
// Data in the order the callback saw them. Like the answers table it is a global the callback
// reaches directly, so each case must clear it first.
Ints walked;
// The argument 77 must arrive unchanged on each call, which shows that the walk passes it through.
lsStatus answer(lsGeneric data, lsGeneric arg) {
  EXPECT_EQ(I(arg), 77);
  walked.push_back(I(data));
  auto it = answers.find(I(data));
  return it == answers.end() ? LS_OK : it->second;
}

TEST(LsTest, ForeachAnswers) {
  // result is what the walk returns, walked the data visited in order, and left the contents
  // afterwards, front to back.
  struct Case {
    const char* name;
    std::map<std::intptr_t, lsStatus> answers;
    bool backward;
    lsStatus result;
    Ints walked, left;
  };
  // LS_STOP ends the walk at the item that gave it, and LS_DELETE removes the item and goes on. An
  // unknown status such as 7 or -1 also ends the walk, with LS_BADSTATE, and keeps the item: when
  // 3 answers 7, the walk has seen 1, 2, 3 and all four items remain.
  const Case cases[] = {
      {"all go on", {}, false, LS_OK, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"stop", {{2, LS_STOP}}, false, LS_STOP, {1, 2}, {1, 2, 3, 4}},
      {"delete all",
       {{1, LS_DELETE}, {2, LS_DELETE}, {3, LS_DELETE}, {4, LS_DELETE}},
       false,
       LS_OK,
       {1, 2, 3, 4},
       {}},
      {"delete some", {{2, LS_DELETE}, {4, LS_DELETE}}, false, LS_OK, {1, 2, 3, 4}, {1, 3}},
      {"bad answer", {{3, 7}}, false, LS_BADSTATE, {1, 2, 3}, {1, 2, 3, 4}},
      {"back", {}, true, LS_OK, {4, 3, 2, 1}, {1, 2, 3, 4}},
      {"back stop", {{3, LS_STOP}}, true, LS_STOP, {4, 3}, {1, 2, 3, 4}},
      {"back delete", {{1, LS_DELETE}, {4, LS_DELETE}}, true, LS_OK, {4, 3, 2, 1}, {2, 3}},
      {"back bad answer", {{4, -1}}, true, LS_BADSTATE, {4}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    // Each case needs a new list because deleting answers change it.
    lsList l = list_of({1, 2, 3, 4});
    answers = c.answers;
    walked.clear();
    lsStatus r = c.backward ? lsBackeach(l, answer, V(77)) : lsForeach(l, answer, V(77));
    EXPECT_EQ(r, c.result) << c.name;
    EXPECT_EQ(walked, c.walked) << c.name;
    EXPECT_EQ(items(l), c.left) << c.name;
    lsDestroy(l, nullptr);
  }
}

// Data are pointers to (value, tag) records; comparisons look at the value.
struct Rec {
  int value;
  // Marks the place in the input, so records with equal values can still be told apart after
  // sorting.
  int tag;
};
// Negative, zero or positive like strcmp. The subtraction can't overflow because the test values
// lie between 0 and 4.
int by_value(lsGeneric a, lsGeneric b) {
  return static_cast<Rec*>(a)->value - static_cast<Rec*>(b)->value;
}
int deleted;
// Only counts. The data may be array elements or plain integers, so nothing may be freed here.
void count_delete(lsGeneric) {
  ++deleted;
}

// Goes through items(), so the links are checked after each sort as well. The data must be Rec
// pointers.
std::vector<int> tags_of(lsList l) {
  std::vector<int> tags;
  for (auto p : items(l))
    tags.push_back(reinterpret_cast<Rec*>(p)->tag);
  return tags;
}

TEST(LsTest, SortIsStableAndUniqKeepsFirstOfRun) {
  Rec recs[] = {{2, 0}, {1, 1}, {2, 2}, {1, 3}};
  lsList l = lsCreate();
  for (Rec& r : recs)
    lsNewEnd(l, &r, LS_NH);
  EXPECT_EQ(lsSort(l, by_value), LS_OK);
  // The two 1s carry tags 1 and 3 and the two 2s carry tags 0 and 2; each pair keeps its input
  // order.
  EXPECT_EQ(tags_of(l), (std::vector<int>{1, 3, 0, 2}));
  deleted = 0;
  // The later item of each run goes, tags 3 and 2, so the delete function is called twice.
  EXPECT_EQ(lsUniq(l, by_value, count_delete), LS_OK);
  EXPECT_EQ(tags_of(l), (std::vector<int>{1, 0}));
  EXPECT_EQ(deleted, 2);
  lsDestroy(l, nullptr);

  // Against std::stable_sort on random lists of every small length.
  std::mt19937 rng(3);
  // Starting at 0 covers the empty and the one-item list. With only five possible values, ties are
  // frequent and an unstable sort would be noticed.
  for (int n = 0; n < 40; ++n) {
    std::vector<Rec> rs(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
      rs[i] = Rec{static_cast<int>(rng() % 5), i};
    lsList r = lsCreate();
    // The list holds addresses into rs, so rs must neither grow nor be sorted while the list is in
    // use. The expected order is therefore made from a copy.
    for (Rec& x : rs)
      lsNewEnd(r, &x, LS_NH);
    lsSort(r, by_value);
    std::vector<Rec> expected = rs;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Rec& a, const Rec& b) { return a.value < b.value; });
    std::vector<int> expected_tags;
    for (const Rec& x : expected)
      expected_tags.push_back(x.tag);
    EXPECT_EQ(tags_of(r), expected_tags) << n;
    // A null delete function is accepted. At most five items can remain, one for each possible
    // value.
    lsUniq(r, by_value, nullptr);
    EXPECT_LE(lsLength(r), 5);
    lsDestroy(r, nullptr);
  }
}

// Changes the data visibly, so a result shows which items went through the copy function and which
// were taken over as they are.
lsGeneric times_ten(lsGeneric d) {
  return V(I(d) * 10);
}

TEST(LsTest, CopiesAppendsAndJoins) {
  lsList a = list_of({1, 2});
  lsList b = list_of({3});

  lsList c = lsCopy(a, times_ten);
  EXPECT_EQ(items(c), (Ints{10, 20}));
  lsList ab = lsAppend(a, b, nullptr);
  EXPECT_EQ(items(ab), (Ints{1, 2, 3}));
  lsList ab10 = lsAppend(a, b, times_ten);
  EXPECT_EQ(items(ab10), (Ints{10, 20, 30}));

  // b's items are copied onto the end of a through the function: 3 arrives as 30, the items
  // already in a stay as they were, and b is unchanged.
  EXPECT_EQ(lsJoin(a, b, times_ten), LS_OK);
  EXPECT_EQ(items(a), (Ints{1, 2, 30}));
  EXPECT_EQ(items(b), Ints{3});
  EXPECT_EQ(lsJoin(b, b, nullptr), LS_OK); // joining a list to itself doubles it
  EXPECT_EQ(items(b), (Ints{3, 3}));

  // Lists of lists: the copies have their own inner lists, sharing the data.
  lsList outer = lsCreate();
  lsNewEnd(outer, list_of({1, 2}), LS_NH);
  lsNewEnd(outer, list_of({3}), LS_NH);
  lsList copy = lsCopyListList(outer);
  // The value -1 in place of a copy function is a marker, not an address to call. It makes
  // lsAppend copy the inner lists, which is why appended can be destroyed with its inner lists
  // separately from outer and copy.
  lsList appended = lsAppend(outer, copy, reinterpret_cast<lsCopyFn>(std::intptr_t{-1}));
  ASSERT_EQ(lsLength(appended), 4);
  lsGeneric first_copy, first_orig;
  lsFirstItem(copy, &first_copy, LS_NH);
  lsFirstItem(outer, &first_orig, LS_NH);
  EXPECT_NE(first_copy, first_orig);
  EXPECT_EQ(items(static_cast<lsList>(first_copy)), (Ints{1, 2}));
  // Growing the copy's inner list must not show in outer's, which still reads 1, 2.
  lsNewEnd(static_cast<lsList>(first_copy), V(9), LS_NH);
  EXPECT_EQ(items(static_cast<lsList>(first_orig)), (Ints{1, 2}));
  lsGeneric last;
  lsLastItem(appended, &last, LS_NH);
  EXPECT_EQ(items(static_cast<lsList>(last)), Ints{3});

  for (lsList x : {outer, copy, appended})
    lsDestroyListList(x);
  deleted = 0;
  // The five lengths at this point are a 3, b 2 after joining itself, c 2, ab 3 and ab10 3, so 13
  // deletions are counted.
  for (lsList x : {a, b, c, ab, ab10})
    lsDestroy(x, count_delete);
  EXPECT_EQ(deleted, 3 + 2 + 2 + 3 + 3);
}

} // namespace
