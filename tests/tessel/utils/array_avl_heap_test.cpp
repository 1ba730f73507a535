// Tests of the framework's growable array (array_t), AVL table and max-heap:
// growth and zero-filling, the misuse stops with their messages, removal of
// repeated neighbours, and the AVL table and heap against std containers on
// random operation sequences.
#include "tessel/core/utils/array.h"
#include "tessel/core/utils/avl.h"
#include "tessel/core/utils/heap.h"
#include "libs/dd/util/util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Reads the used slots through array_fetch, so the array must hold ints. Copying them into a
// vector lets a test compare the whole content in one expectation.
std::vector<int> ints_of(array_t* a) {
  std::vector<int> v;
  for (int i = 0; i < array_n(a); ++i)
    v.push_back(array_fetch(int, a, i));
  return v;
}

// The caller owns the result and must release it with array_free. Asking for 0 slots still yields
// room for three, so a list of up to three values is built without any growth.
array_t* array_of(const std::vector<int>& v) {
  array_t* a = array_alloc(int, 0);
  for (int x : v)
    array_insert_last(int, a, x);
  return a;
}

// True when every slot from the number in use up to the capacity is zero.
bool tail_is_zero(const array_t* a) {
  // The scan goes byte by byte, so it works for any element type. With 12 ints used out of 22 it
  // covers bytes 48 to 87. The products are formed in long long so that they are not limited to
  // int range.
  for (long long b = static_cast<long long>(a->num) * a->obj_size;
       b < static_cast<long long>(a->n_size) * a->obj_size; ++b) {
    if (a->space[b] != 0) return false;
  }
  return true;
}

// The sign of the difference gives the order, so the two values must be close enough for the
// difference to fit in an int.
int int_compare(const void* x, const void* y) {
  return *static_cast<const int*>(x) - *static_cast<const int*>(y);
}

TEST(ArrayTest, InsertPastEndGrowsAndZeroFills) {
  array_t* a = array_alloc(int, 0);
  EXPECT_EQ(a->n_size, 3);
  EXPECT_EQ(array_insert(int, a, 10, 42), 1);
  // Doubling 3 gives 6, too few for index 10, so the capacity becomes exactly index + 1 = 11.
  EXPECT_EQ(a->n_size, 11);
  EXPECT_EQ(array_n(a), 11);
  EXPECT_EQ(ints_of(a), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 42}));
  // The next insertion at the end doubles the capacity; the new slots are zero.
  array_insert_last(int, a, 7);
  EXPECT_EQ(a->n_size, 22);
  EXPECT_EQ(array_fetch_last(int, a), 7);
  EXPECT_TRUE(tail_is_zero(a));
  // Writing inside the used range leaves the number alone; fetches are lvalues.
  array_insert(int, a, 2, 5);
  array_fetch(int, a, 3) = 6;
  *array_fetch_p(int, a, 4) += 1;
  EXPECT_EQ(array_n(a), 12);
  EXPECT_EQ(ints_of(a), (std::vector<int>{0, 0, 5, 6, 1, 0, 0, 0, 0, 0, 42, 7}));
  // Between operations the index field rests at minus the element size. The death tests below set
  // it to 0 or 1 to imitate an insertion that is still under way.
  EXPECT_EQ(a->index, -static_cast<int>(sizeof(int)));
  array_free(a);
  array_free(nullptr);
}

TEST(ArrayTest, FailedGrowthWritesNothingAndLeavesArrayUsable) {
  array_t* a = array_of({1, 2});
  // Index INT_MAX would need INT_MAX + 1 slots, a count that does not fit in an int. The failure
  // is returned and also kept in e_insert.
  EXPECT_EQ(array_insert(int, a, INT_MAX, 9), ARRAY_OUT_OF_MEM);
  EXPECT_EQ(a->e_insert, ARRAY_OUT_OF_MEM);
  EXPECT_EQ(ints_of(a), (std::vector<int>{1, 2}));
  // A later insertion that needs no growth still writes.
  EXPECT_EQ(array_insert(int, a, 0, 5), 1);
  EXPECT_EQ(ints_of(a), (std::vector<int>{5, 2}));
  array_free(a);
}

TEST(ArrayTest, ResizeTakesTheLargerOfDoubleAndRequest) {
  struct Case {
    int start, request, expected;
  };
  // Doubling wins in the first case (6 over 4) and the request wins in the second (10 over 6). In
  // the third, a request below the current capacity still doubles 5 to 10.
  for (Case c : {Case{3, 4, 6}, Case{3, 10, 10}, Case{5, 1, 10}}) {
    array_t* a = array_alloc(int, c.start);
    array_insert_last(int, a, 1);
    EXPECT_EQ(array_resize(a, c.request), 1);
    EXPECT_EQ(a->n_size, c.expected) << c.start << " " << c.request;
    EXPECT_TRUE(tail_is_zero(a));
    array_free(a);
  }
}

TEST(ArrayTest, DupAppendJoinAndData) {
  array_t* a = array_of({1, 2, 3});
  array_t* b = array_of({4, 5});

  array_t* d = array_dup(a);
  // The copy has three elements in three slots, so the insertion of 4 further down is the one that
  // forces it to grow.
  EXPECT_EQ(d->n_size, 3);
  array_insert(int, d, 0, 9);
  EXPECT_EQ(ints_of(a), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(ints_of(d), (std::vector<int>{9, 2, 3}));
  array_insert_last(int, d, 4); // the copy grows and stays usable
  EXPECT_EQ(ints_of(d), (std::vector<int>{9, 2, 3, 4}));

  array_t* j = array_join(a, b);
  EXPECT_EQ(ints_of(j), (std::vector<int>{1, 2, 3, 4, 5}));

  EXPECT_EQ(array_append(a, b), 1);
  EXPECT_EQ(ints_of(a), (std::vector<int>{1, 2, 3, 4, 5}));
  // Here source and destination share one block. Two more elements do not fit into b's three
  // slots, so the block has to grow, and may move, while it is also the data being copied.
  EXPECT_EQ(array_append(b, b), 1); // appending an array to itself
  EXPECT_EQ(ints_of(b), (std::vector<int>{4, 5, 4, 5}));
  EXPECT_TRUE(tail_is_zero(a));

  // The returned block is separate from the array's own storage: it is released here with FREE,
  // while the array itself is freed at the end.
  int* data = static_cast<int*>(array_do_data(a));
  EXPECT_EQ(std::vector<int>(data, data + 5), ints_of(a));
  FREE(data);

  array_t* empty = array_alloc(int, 0);
  array_t* empty_dup = array_dup(empty);
  EXPECT_EQ(array_n(empty_dup), 0);
  array_insert_last(int, empty_dup, 3);
  EXPECT_EQ(ints_of(empty_dup), (std::vector<int>{3}));

  for (array_t* x : {a, b, d, j, empty, empty_dup})
    array_free(x);
}

// Comparison looks at the key alone; the id tells elements with equal keys apart, which shows
// which one of a run survived.
struct Keyed {
  int key;
  int id;
};

int keyed_compare(const void* x, const void* y) {
  return static_cast<const Keyed*>(x)->key - static_cast<const Keyed*>(y)->key;
}

// The free callback receives only the element pointer, so its record has to live outside the test.
// It must be cleared before each run.
std::vector<int> freed_ids;
void record_free(void* p) {
  freed_ids.push_back(static_cast<Keyed*>(p)->id);
}

TEST(ArrayTest, UniqKeepsTheLastOfEachRun) {
  struct Case {
    std::vector<int> keys;
    std::vector<int> kept_ids; // ids are the input positions
    std::vector<int> freed;
  };
  // In the first row key 1 sits at positions 0 and 1, key 2 at 2 to 4 and key 3 at 5. The last of
  // each run stays (1, 4, 5) and the others are freed in order (0, 2, 3). In the last row the two
  // 1s are not neighbours, so both stay.
  const Case cases[] = {
      {{1, 1, 2, 2, 2, 3}, {1, 4, 5}, {0, 2, 3}},
      {{}, {}, {}},
      {{7}, {0}, {}},
      {{4, 4, 4}, {2}, {0, 1}},
      {{1, 2, 1}, {0, 1, 2}, {}},
  };
  for (const Case& c : cases) {
    array_t* a = array_alloc(Keyed, 0);
    for (int i = 0; i < static_cast<int>(c.keys.size()); ++i) {
      // The parentheses around the braced value keep the preprocessor from splitting it at its
      // comma into two macro arguments.
      array_insert_last(Keyed, a, (Keyed{c.keys[i], i}));
    }
    freed_ids.clear();
    array_uniq(a, keyed_compare, record_free);
    std::vector<int> kept;
    for (int i = 0; i < array_n(a); ++i)
      kept.push_back(array_fetch(Keyed, a, i).id);
    EXPECT_EQ(kept, c.kept_ids);
    EXPECT_EQ(freed_ids, c.freed);
    EXPECT_TRUE(tail_is_zero(a));
    array_free(a);
  }
  array_t* a = array_of({3, 1, 3, 2, 1});
  // Only neighbours are compared, so sorting must come first to bring equal values together: 3, 1,
  // 3, 2, 1 becomes 1, 1, 2, 3, 3 and then 1, 2, 3.
  array_sort(a, int_compare);
  array_uniq(a, int_compare, nullptr);
  EXPECT_EQ(ints_of(a), (std::vector<int>{1, 2, 3}));
  array_free(a);
}

// Runs the misuse in a child whose standard output goes to its standard
// error, so that the death test sees both the message and the stop.
void with_stdout_on_stderr(const std::function<void()>& misuse) {
  dup2(2, 1);
  misuse();
}

TEST(ArrayDeathTest, MisuseStopsWithMessage) {
  struct Case {
    const char* name;
    std::function<void(array_t*, array_t*)> misuse; // (int array [1,2,3], double array)
    // This text is used as a regular expression, hence the escaped brackets.
    const char* message;
  };
  const Case cases[] = {
      {"negative insert", [](array_t* a, array_t*) { array_insert(int, a, -2, 0); },
       "array_t: insert of -2\n"},
      {"fetch -1", [](array_t* a, array_t*) { (void)array_fetch(int, a, -1); },
       "array_t: fetch index -1 not in \\[0,2\\]\n"},
      {"fetch number", [](array_t* a, array_t*) { (void)array_fetch(int, a, 3); },
       "array_t: fetch index 3 not in \\[0,2\\]\n"},
      {"fetch last of empty",
       [](array_t*, array_t*) { (void)array_fetch_last(int, array_alloc(int, 0)); },
       "array_t: fetch index -1 not in \\[0,-1\\]\n"},
      {"append sizes", [](array_t* a, array_t* d) { array_append(a, d); },
       "array_t: append undefined for arrays of different sizes"},
      {"join sizes", [](array_t* a, array_t* d) { array_join(a, d); },
       "array_t: join not defined for arrays of different sizes"},
      {"insert size", [](array_t* a, array_t*) { array_insert(double, a, 0, 1.0); },
       "array_t: object size mismatch"},
      {"free in insert",
       [](array_t* a, array_t*) {
         // Any index that is not negative marks an operation in progress; the next case shows that
         // 0 counts too.
         a->index = 1;
         array_free(a);
       },
       "array_t: nested insert, append, or free operations"},
      {"append in insert",
       [](array_t* a, array_t*) {
         a->index = 0;
         array_append(a, a);
       },
       "array_t: nested insert, append, or free operations"},
      {"unknown", [](array_t* a, array_t*) { array_abort(a, 9); }, "array_t: unknown error"},
  };
  for (const Case& c : cases) {
    array_t* a = array_of({1, 2, 3});
    array_t* d = array_alloc(double, 0);
    // The misuse runs in a child process, so the parent's two arrays are untouched by it and still
    // have to be freed below.
    EXPECT_EXIT(with_stdout_on_stderr([&] { c.misuse(a, d); }), testing::ExitedWithCode(4),
                std::string("^") + c.message + ".*reached invalid code\n")
        << c.name;
    array_free(a);
    array_free(d);
  }
}

// --- AVL table ---

char* key_of(int k) {
  // The number itself is stored in the pointer, which must never be dereferenced. Going through
  // intptr_t keeps the sign, so -150 survives the round trip through int_of.
  return reinterpret_cast<char*>(static_cast<std::intptr_t>(k));
}
int int_of(const char* p) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(p));
}

// Checks the AVL shape (stored heights, balance) and returns the height.
int checked_height(const avl_node* n) {
  // An empty subtree counts as -1, which gives a leaf the height 0.
  if (n == nullptr) return -1;
  int hl = checked_height(n->left);
  int hr = checked_height(n->right);
  EXPECT_LE(std::abs(hl - hr), 1);
  EXPECT_EQ(n->height, std::max(hl, hr) + 1);
  return n->height;
}

// Direction 0 walks the keys upwards and 1 downwards. The generator is allocated by the table code
// and must be freed after the walk.
std::vector<std::pair<int, int>> entries_of(avl_tree* t, int direction) {
  std::vector<std::pair<int, int>> v;
  avl_generator* g = avl_init_gen(t, direction);
  char *k, *val;
  while (avl_gen(g, &k, &val))
    v.emplace_back(int_of(k), int_of(val));
  avl_free_gen(g);
  return v;
}

TEST(AvlTest, RandomOperationsMatchMultimap) {
  // The fixed seed makes a failing sequence repeatable.
  std::mt19937 rng(12345);
  avl_tree* t = avl_init_table(avl_numcmp);
  std::multimap<int, int> model;
  for (int step = 0; step < 20000; ++step) {
    // Keys run from -150 to 149. The cast comes before the subtraction because the generator's
    // result is unsigned. So few keys over 20000 steps produce many duplicates.
    int key = static_cast<int>(rng() % 300) - 150;
    if (rng() % 3 != 0) {
      // A result of 1 reports that the key was already present, yet the entry is added all the
      // same. The model must therefore be asked before it receives the new entry.
      EXPECT_EQ(avl_insert(t, key_of(key), key_of(step)), model.count(key) > 0 ? 1 : 0);
      model.emplace(key, step);
    } else {
      char* k = key_of(key);
      char* v = nullptr;
      int found = avl_delete(t, &k, &v);
      auto range = model.equal_range(key);
      ASSERT_EQ(found, range.first != range.second ? 1 : 0);
      if (found) {
        EXPECT_EQ(int_of(k), key);
        // Some entry of that key went away, with its value.
        auto it = std::find_if(range.first, range.second,
                               [&](const auto& e) { return e.second == int_of(v); });
        ASSERT_NE(it, range.second);
        // The table may remove any one of several equal keys. Step numbers are unique, so the
        // returned value identifies the entry, and erasing by iterator drops just that one, where
        // erasing by key would drop them all.
        model.erase(it);
      }
    }
    ASSERT_EQ(avl_count(t), static_cast<int>(model.size()));
    if (step % 500 == 0) checked_height(t->root);
  }
  checked_height(t->root);
  std::vector<int> keys, model_keys;
  // Only keys are compared in order here, since entries with equal keys may come out in a
  // different order than in the model.
  for (auto [k, v] : entries_of(t, 0))
    keys.push_back(k);
  for (auto [k, v] : model)
    model_keys.push_back(k);
  EXPECT_EQ(keys, model_keys);
  // The entries, values included, are the model's; descending order reverses the keys.
  std::vector<std::pair<int, int>> backward = entries_of(t, 1),
                                   expected(model.begin(), model.end());
  for (std::size_t i = 1; i < backward.size(); ++i) {
    EXPECT_GE(backward[i - 1].first, backward[i].first);
  }
  // Sorting pairs settles the order among equal keys. The model needs no sort: it keeps equal keys
  // in insertion order, which is also rising step order.
  std::sort(backward.begin(), backward.end());
  EXPECT_EQ(backward, expected);
  avl_free_table(t, nullptr, nullptr);
}

TEST(AvlTest, DuplicatesLookupAndFindOrAdd) {
  avl_tree* t = avl_init_table(avl_numcmp);
  EXPECT_EQ(avl_insert(t, key_of(5), key_of(50)), 0);
  EXPECT_EQ(avl_insert(t, key_of(5), key_of(51)), 1);
  EXPECT_EQ(avl_count(t), 2);
  char* v = nullptr;
  EXPECT_EQ(avl_lookup(t, key_of(5), &v), 1);
  EXPECT_TRUE(int_of(v) == 50 || int_of(v) == 51);
  EXPECT_EQ(avl_lookup(t, key_of(6), &v), 0);

  char** slot = nullptr;
  EXPECT_EQ(avl_find_or_add(t, key_of(7), &slot), 0);
  EXPECT_EQ(*slot, nullptr);
  *slot = key_of(70);
  char** again = nullptr;
  EXPECT_EQ(avl_find_or_add(t, key_of(7), &again), 1);
  // The slot is the address of the value inside the table, so a second call for the same key must
  // return the same address and see the 70 written through it.
  EXPECT_EQ(again, slot);
  EXPECT_EQ(avl_lookup(t, key_of(7), &v), 1);
  EXPECT_EQ(int_of(v), 70);

  char* k = key_of(5);
  EXPECT_EQ(avl_delete(t, &k, &v), 1);
  // Three entries were present (5, 5 and 7), and one deletion removes a single duplicate, so key 5
  // can still be found.
  EXPECT_EQ(avl_count(t), 2);
  EXPECT_EQ(avl_lookup(t, key_of(5), nullptr), 1);
  EXPECT_EQ(avl_delete(t, &k, &v), 1);
  EXPECT_EQ(avl_delete(t, &k, &v), 0);
  EXPECT_EQ(avl_lookup(t, key_of(5), nullptr), 0);
  avl_free_table(t, nullptr, nullptr);
}

std::vector<std::string> visited;
void visit(char* key, char* value) {
  visited.push_back(std::string(key) + "=" + value);
}
int freed_count;
// Counts calls without releasing anything, because the keys and values in the test are string
// literals.
void count_free(void*) {
  ++freed_count;
}

TEST(AvlTest, OrderFirstLastForeachAndFree) {
  avl_tree* t = avl_init_table(strcmp);
  char *k, *v;
  EXPECT_EQ(avl_first(t, &k, &v), 0);
  EXPECT_EQ(avl_last(t, &k, &v), 0);
  EXPECT_TRUE(entries_of(t, 0).empty());
  const char* names[] = {"set", "alias", "quit", "help", "echo", "time", "reset"};
  for (const char* n : names)
    avl_insert(t, const_cast<char*>(n), const_cast<char*>("v"));
  EXPECT_EQ(avl_first(t, &k, &v), 1);
  EXPECT_STREQ(k, "alias");
  EXPECT_EQ(avl_last(t, &k, nullptr), 1);
  EXPECT_STREQ(k, "time");

  visited.clear();
  avl_foreach(t, visit, 0);
  EXPECT_EQ(visited, (std::vector<std::string>{"alias=v", "echo=v", "help=v", "quit=v", "reset=v",
                                               "set=v", "time=v"}));
  visited.clear();
  avl_foreach(t, visit, 1);
  EXPECT_EQ(visited.front(), "time=v");
  EXPECT_EQ(visited.back(), "alias=v");

  freed_count = 0;
  avl_free_table(t, count_free, count_free);
  // Seven entries with one call for each key and one for each value make 14.
  EXPECT_EQ(freed_count, 14);
}

TEST(AvlTest, NumcmpIsTheSignedDifference) {
  struct Case {
    int a, b, expected;
  };
  // The pair -1 and 1 checks that keys are compared as signed numbers; as unsigned pointer values,
  // -1 would rank above 1.
  for (Case c : {Case{5, 3, 2}, Case{3, 5, -2}, Case{-1, 1, -2}, Case{7, 7, 0}}) {
    EXPECT_EQ(avl_numcmp(key_of(c.a), key_of(c.b)), c.expected) << c.a << " " << c.b;
  }
}

// --- Heap ---

TEST(HeapTest, GetmaxGivesDescendingPrioritiesAndGrowsOnce) {
  heap h = heap_create();
  EXPECT_TRUE(heap_isempty(h));
  EXPECT_EQ(h->length, 31);
  std::mt19937 rng(7);
  std::vector<int> items(32);
  std::vector<float> prio(32);
  for (int i = 0; i < 32; ++i) {
    prio[i] = static_cast<float>(rng() % 8); // many equal priorities
    heap_add(h, &items[i], prio[i]);
    // The first 31 items fit. The 32nd, at i = 31, raises the capacity to 2 * 31 + 1 = 63.
    EXPECT_EQ(h->length, i < 31 ? 31 : 63);
  }
  std::vector<bool> seen(32, false);
  float last = 1e9f;
  while (!heap_isempty(h)) {
    // The heap hands back the stored item pointer, and its distance from the start of items is the
    // index. The vector must therefore not be resized while the heap holds its addresses.
    int i = static_cast<int>(static_cast<int*>(heap_getmax(h)) - items.data());
    ASSERT_FALSE(seen[i]);
    seen[i] = true;
    // Equal priorities may come out in any order, so the test asks only that the priority never
    // rises.
    EXPECT_LE(prio[i], last);
    last = prio[i];
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 32);
  heap_destroy(h);
}

} // namespace
