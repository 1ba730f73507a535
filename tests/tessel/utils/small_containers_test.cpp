// Tests of the small value containers: stack growth and shrinking, vector
// capacities and the sort, tuple comparison and hashes as st keys, and the
// stopwatch's counters and print format.
#include "libs/dd/st/st.h"
#include "tessel/core/utils/Pair.h"
#include "tessel/core/utils/Stack.h"
#include "tessel/core/utils/TimerBench.h"
#include "tessel/core/utils/Vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Stands a small integer in for an element pointer, so tests can check identity and order without
// allocating. The result is only stored and compared, and must not be dereferenced; N turns it
// back.
void* P(std::intptr_t n) {
  return reinterpret_cast<void*>(n);
}
std::intptr_t N(const void* p) {
  return reinterpret_cast<std::intptr_t>(p);
}

// ------------------------------------------------------------------- Stack

TEST(Stack, GrowsByDoublingAndShrinksBackTo128) {
  Stack_ptr s = Stack_create();
  EXPECT_EQ(s->capacity, 128u);
  for (int i = 1; i <= 128; ++i)
    Stack_push(s, P(i));
  EXPECT_EQ(s->capacity, 128u);
  Stack_push(s, P(129));
  EXPECT_EQ(s->capacity, 256u);
  // Pushes 257 and 513 each find a full array, so the capacity goes 256, 512, 1024.
  for (int i = 130; i <= 600; ++i)
    Stack_push(s, P(i));
  EXPECT_EQ(s->capacity, 1024u);

  // Pop from 600 down: each pop that starts below a quarter full halves.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> shrinks; // (size before pop, new capacity)
  for (int i = 600; i >= 1; --i) {
    // Both values are read before the pop, which changes the size and may change the capacity.
    std::uint64_t before = s->capacity, size = s->size;
    ASSERT_EQ(N(Stack_top(s)), i);
    ASSERT_EQ(N(Stack_pop(s)), i);
    if (s->capacity != before) shrinks.emplace_back(size, s->capacity);
  }
  using V = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  // A quarter of 1024 is 256, so the first halving comes at size 255; a quarter of 512 is 128,
  // giving 127, and a quarter of 256 is 64, giving 63. At 128 the halving stops.
  EXPECT_EQ(shrinks, (V{{255, 512}, {127, 256}, {63, 128}}));
  EXPECT_TRUE(Stack_is_empty(s));
  Stack_destroy(s);
}

TEST(Stack, SmallStacksAndCopies) {
  // From capacity 1, five pushes double it through 2 and 4 to 8.
  Stack_ptr s = Stack_create_with_param(1);
  for (int i = 1; i <= 5; ++i)
    Stack_push(s, P(i));
  EXPECT_EQ(s->capacity, 8u);
  EXPECT_EQ(Stack_get_size(s), 5u);
  Stack_ptr c = Stack_copy(s);
  EXPECT_EQ(c->capacity, 8u);
  // Popping the original after the copy shows that the two share neither size nor array.
  Stack_pop(s);
  EXPECT_EQ(Stack_get_size(c), 5u);
  EXPECT_EQ(N(Stack_top(c)), 5);
  for (int i = 5; i >= 1; --i)
    EXPECT_EQ(N(Stack_pop(c)), i);
  EXPECT_EQ(c->capacity, 8u); // never shrinks at or below 128
  Stack_destroy(c);
  Stack_destroy(s);
  // Doubling 0 gives 0, so a requested capacity of zero has to be handled apart for the push to
  // find room.
  s = Stack_create_with_param(0);
  Stack_push(s, P(1));
  EXPECT_EQ(N(Stack_top(s)), 1);
  Stack_destroy(s);
}

// ----------------------------------------------------------------- Vectors

TEST(Vector, CapacityGrowthPoints) {
  IntVector_ptr v = IntVector_create();
  EXPECT_EQ(v->data, nullptr);
  EXPECT_EQ(v->capacity, 0u);
  std::vector<std::uint64_t> caps;
  for (int i = 0; i < 9; ++i) {
    IntVector_push(v, i);
    caps.push_back(v->capacity);
  }
  // No array exists before the first push, which makes room for 2; the pushes that find the array
  // full are the 3rd, 5th and 9th.
  EXPECT_EQ(caps, (std::vector<std::uint64_t>{2, 2, 4, 4, 8, 8, 8, 8, 16}));
  IntVector_reserve(v, 0);
  EXPECT_EQ(v->capacity, 16u);
  IntVector_reserve(v, 10);
  EXPECT_EQ(v->capacity, 16u);
  // A reserve beyond the capacity takes exactly the requested 21, where doubling would give 32.
  // The two smaller requests above change nothing.
  IntVector_reserve(v, 21);
  EXPECT_EQ(v->capacity, 21u);
  IntVector_pop(v);
  EXPECT_EQ(v->count, 8u);
  EXPECT_EQ(v->data[7], 7);
  IntVector_destroy(v);
}

TEST(Vector, ResizeShrinkAppendCopyAreExact) {
  Vector_ptr v = Vector_create();
  Vector_push(v, P(1));
  Vector_push(v, P(2));
  // Growing by resize fills only the new slots, 2 to 4, and sizes the array exactly: doubling from
  // 2 could not give 5.
  Vector_resize(v, 5, P(9));
  EXPECT_EQ(v->count, 5u);
  EXPECT_EQ(v->capacity, 5u);
  for (int i = 2; i < 5; ++i)
    EXPECT_EQ(v->data[i], P(9));
  // Shrinking by resize lowers the count but keeps the array; the fill value goes unused.
  Vector_resize(v, 1, P(0));
  EXPECT_EQ(v->count, 1u);
  EXPECT_EQ(v->capacity, 5u);

  Vector_resize(v, 4, P(3));
  Vector_shrink(v, 4); // not below the count: nothing
  EXPECT_EQ(v->capacity, 5u);
  // Unlike resize, a shrink below the count drops elements and cuts the array too; shrinking to 0
  // leaves no array at all.
  Vector_shrink(v, 2);
  EXPECT_EQ(v->count, 2u);
  EXPECT_EQ(v->capacity, 2u);
  Vector_shrink(v, 0);
  EXPECT_EQ(v->data, nullptr);
  EXPECT_EQ(v->capacity, 0u);

  Vector_ptr w = Vector_create();
  for (int i = 0; i < 3; ++i)
    Vector_push(w, P(i));
  Vector_push(v, P(7)); // capacity 2
  Vector_append(v, w);
  EXPECT_EQ(v->count, 4u);
  EXPECT_EQ(v->capacity, 4u);
  // Source and destination are the same vector, so the append must use the old count of 4 and
  // survive the growth of the array it reads from. The result is 7, 0, 1, 2 twice over.
  Vector_append(v, v);
  EXPECT_EQ(v->count, 8u);
  EXPECT_EQ(v->capacity, 8u);
  EXPECT_EQ(v->data[4], P(7));
  EXPECT_EQ(v->data[7], P(2));

  // The source comes first and the destination second: v now holds the three elements of w in its
  // larger array.
  Vector_copy(w, v); // no growth needed
  EXPECT_EQ(v->count, 3u);
  EXPECT_EQ(v->capacity, 8u);
  Vector_copy(v, v);
  EXPECT_EQ(v->count, 3u);
  // Clearing gives up the array of capacity 4 that w had grown to, so the copy back allocates
  // exactly 3.
  Vector_clear(w);
  Vector_copy(v, w);
  EXPECT_EQ(w->capacity, 3u);
  EXPECT_EQ(w->data[2], P(2));

  Vector_swap(v, w);
  EXPECT_EQ(v->capacity, 3u);
  EXPECT_EQ(w->capacity, 8u);
  Vector_destroy(w);
  Vector_destroy(v);
}

TEST(Vector, AcquireAndRelease) {
  LLVector_ptr v = LLVector_create();
  LLVector_push(v, 5);
  // The array comes from malloc because the vector takes it over and must be able to grow it, as
  // the push onto the full three slots below does.
  auto* array = static_cast<std::int64_t*>(std::malloc(3 * sizeof(std::int64_t)));
  array[0] = 1, array[1] = 2, array[2] = 3;
  LLVector_acquire(v, array, 3);
  EXPECT_EQ(v->count, 3u);
  EXPECT_EQ(v->capacity, 3u);
  LLVector_push(v, 4);
  // Release passes the array to the caller, who must free it; the emptied vector still needs its
  // own destroy.
  std::int64_t* out = LLVector_release(v);
  EXPECT_EQ(v->data, nullptr);
  EXPECT_EQ(v->count, 0u);
  EXPECT_EQ(v->capacity, 0u);
  EXPECT_EQ(out[3], 4);
  std::free(out);
  LLVector_destroy(v);

  DoubleVector_ptr d = DoubleVector_create();
  DoubleVector_resize(d, 3, 0.5);
  DoubleVector_clear(d);
  EXPECT_EQ(d->data, nullptr);
  DoubleVector_destroy(d);
}

// Reaches int_cmp through the sort's user-data pointer, so the number of comparisons reveals which
// algorithm ran.
struct CountingCmp {
  long calls = 0;
};
int int_cmp(int a, int b, void* ud) {
  ++static_cast<CountingCmp*>(ud)->calls;
  // Gives -1, 0 or 1 by comparing; a subtraction could overflow for distant values.
  return a < b ? -1 : a > b;
}
int ptr_desc(void* a, void* b, void*) {
  return N(a) < N(b) ? 1 : N(a) > N(b) ? -1 : 0;
}
int ll_cmp(std::int64_t a, std::int64_t b, void*) {
  return a < b ? -1 : a > b;
}
int double_cmp(double a, double b, void*) {
  return a < b ? -1 : a > b;
}

TEST(Vector, SortSelectionUpTo15PartitionAbove) {
  std::mt19937 rng(7);
  // The sizes cover the empty and one-element cases and both sides of the switch between 15 and
  // 16.
  for (int n : {0, 1, 2, 3, 15, 16, 17, 100, 5000}) {
    for (int pattern = 0; pattern < 3; ++pattern) { // random, sorted, all equal
      IntVector_ptr v = IntVector_create();
      std::vector<int> ref;
      for (int i = 0; i < n; ++i) {
        // The random values lie in 0 to 49, so the larger sizes hold many duplicates; sorted and
        // all-equal input are hard cases for a partitioning sort.
        int x = pattern == 0 ? static_cast<int>(rng() % 50) : pattern == 1 ? i : 4;
        IntVector_push(v, x);
        ref.push_back(x);
      }
      CountingCmp counter;
      IntVector_sort(v, int_cmp, &counter);
      std::sort(ref.begin(), ref.end());
      ASSERT_EQ(std::vector<int>(v->data, v->data + v->count), ref) << n << "/" << pattern;
      // Selection sort compares every pair once; partitioning does not.
      if (n >= 2 && n <= 15) {
        // For 15 elements this is 105 calls, whatever the input order.
        EXPECT_EQ(counter.calls, n * (n - 1) / 2);
      } else if (n == 16 || n == 17) {
        EXPECT_NE(counter.calls, n * (n - 1) / 2);
      }
      IntVector_destroy(v);
    }
  }

  Vector_ptr pv = Vector_create();
  // 17 and 40 share no factor, so the products modulo 40 visit each of 0 to 39 once, in scrambled
  // order.
  for (int i = 0; i < 40; ++i)
    Vector_push(pv, P((i * 17) % 40));
  Vector_sort(pv, ptr_desc, nullptr);
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(pv->data[i], P(39 - i));
  Vector_destroy(pv);

  LLVector_ptr lv = LLVector_create();
  // The low 32 bits of 3 << 40 are zero, so cutting values to int would place it between -1 and 2
  // instead of last.
  for (std::int64_t x : {3LL << 40, -1LL, 2LL})
    LLVector_push(lv, x);
  LLVector_sort(lv, ll_cmp, nullptr);
  EXPECT_EQ(lv->data[0], -1);
  EXPECT_EQ(lv->data[2], 3LL << 40);
  LLVector_destroy(lv);

  DoubleVector_ptr dv = DoubleVector_create();
  for (double x : {2.5, -1.0, 0.0})
    DoubleVector_push(dv, x);
  DoubleVector_sort(dv, double_cmp, nullptr);
  EXPECT_EQ(dv->data[0], -1.0);
  EXPECT_EQ(dv->data[2], 2.5);
  DoubleVector_destroy(dv);
}

// ------------------------------------------------------------------ Tuples

TEST(Tuples, CompareAndHash) {
  Pair_ptr a = Pair_create(P(1), P(2));
  Pair b;
  Pair_init(&b, P(1), P(2));
  EXPECT_FALSE(Pair_is_freezed(a));
  EXPECT_EQ(Pair_compare(a, &b), 0);
  EXPECT_EQ(Pair_compare(a, a), 0);
  // The fields are weighted 1, 2, 4, 8 and 16 in order and 31 is added, in the wider tuples as
  // well.
  EXPECT_EQ(Pair_hash(a, 7), 1); // (1 + 4 + 31) mod 7
  Pair_freeze(a);
  EXPECT_TRUE(Pair_is_freezed(a));
  // Freezing only sets a flag: the setters still change the values, and the flag stays set.
  Pair_set_values(a, P(2), P(1));
  EXPECT_TRUE(Pair_is_freezed(a));
  EXPECT_NE(Pair_compare(a, &b), 0);
  Pair_set_second(a, P(9));
  EXPECT_EQ(Pair_get_first(a), P(2));
  EXPECT_EQ(Pair_get_second(a), P(9));
  Pair_destroy(a);
  Pair_destroy(nullptr);

  Triple_ptr t = Triple_create(P(1), P(2), P(3));
  EXPECT_EQ(Triple_hash(t, 1000), 1 + 4 + 12 + 31);
  Triple_set_third(t, P(4));
  EXPECT_EQ(Triple_get_third(t), P(4));
  Triple u;
  Triple_init(&u, P(1), P(2), P(3));
  EXPECT_NE(Triple_compare(t, &u), 0);
  Triple_destroy(t);

  Tuple5_ptr f = Tuple5_create(P(1), P(1), P(1), P(1), P(1));
  EXPECT_EQ(Tuple5_hash(f, 1000), 31 + 31);
  Tuple5_set_forth(f, P(2));
  // Raising the fourth field from 1 to 2 adds its weight, 8.
  EXPECT_EQ(Tuple5_hash(f, 1000), 31 + 31 + 8);
  EXPECT_EQ(Tuple5_get_fifth(f), P(1));
  Tuple5 g;
  Tuple5_init(&g, P(1), P(1), P(1), P(2), P(1));
  EXPECT_EQ(Tuple5_compare(f, &g), 0);
  g.fifth = P(0);
  EXPECT_NE(Tuple5_compare(f, &g), 0);
  Tuple5_destroy(f);
  // The hash is taken in unsigned 64-bit arithmetic.
  Pair big;
  // P(-1) becomes UINT64_MAX, and adding 31 wraps to 30, so the hash is 30 mod 7 = 2.
  Pair_init(&big, P(-1), P(0));
  EXPECT_EQ(Pair_hash(&big, 7), static_cast<int>((UINT64_MAX + std::uint64_t{31}) % 7));
}

TEST(Tuples, AsStKeys) {
  st_table* t = st_init_table(Pair_compare, Pair_hash);
  std::vector<Pair_ptr> keys;
  for (int i = 0; i < 50; ++i) {
    keys.push_back(Pair_create(P(i), P(i % 3)));
    // A key's hash depends on its values, so a key must not change while the table holds it.
    Pair_freeze(keys.back());
    st_insert(t, keys.back(), P(i));
  }
  Pair probe;
  // The probe is a separate object, found by content: 31 % 3 is 1, so (31, 1) was inserted and
  // (31, 2) was not.
  Pair_init(&probe, P(31), P(1));
  void* v = nullptr;
  ASSERT_EQ(st_lookup(t, &probe, &v), 1);
  EXPECT_EQ(v, P(31));
  Pair_set_second(&probe, P(2));
  EXPECT_EQ(st_lookup(t, &probe, &v), 0);
  // The table goes first, while its keys are still alive; the test destroys the keys itself.
  st_free_table(t);
  for (Pair_ptr p : keys)
    Pair_destroy(p);
}

// -------------------------------------------------------------- TimerBench

std::string printed(TimerBench_ptr w, const char* msg) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  TimerBench_print(w, f, msg);
  // Closing the stream is what makes buf and len final; the buffer then belongs to the caller and
  // is freed after the copy.
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

TEST(TimerBench, LapsTotalsAndPrint) {
  TimerBench_ptr w = TimerBench_create("phase");
  EXPECT_FALSE(TimerBench_is_running(w));
  EXPECT_EQ(TimerBench_get_time(w), 0);
  // A null message leaves its field empty but keeps both separators.
  EXPECT_EQ(printed(w, nullptr), "TIMER phase # # 0 # 0 laps # Stopped\n");
  TimerBench_start(w);
  EXPECT_TRUE(TimerBench_is_running(w));
  long lap1 = TimerBench_stop(w);
  TimerBench_start(w);
  long lap2 = TimerBench_stop(w);
  EXPECT_GE(lap1, 0);
  EXPECT_EQ(TimerBench_get_time(w), lap1 + lap2);
  EXPECT_EQ(TimerBench_get_laps(w), 2);
  // The watch is stopped here, so the total cannot move between reading it and printing it.
  std::string t = std::to_string(TimerBench_get_time(w));
  EXPECT_EQ(printed(w, nullptr), "TIMER phase # # " + t + " # 2 laps # Stopped\n");
  EXPECT_EQ(printed(w, "msg"), "TIMER phase # msg # " + t + " # 2 laps # Stopped\n");

  TimerBench_start(w);
  // Resetting a running watch clears the laps but does not stop it.
  long now = TimerBench_reset(w);
  EXPECT_GE(now, 0);
  EXPECT_TRUE(TimerBench_is_running(w));
  EXPECT_EQ(TimerBench_get_laps(w), 0);
  EXPECT_GE(TimerBench_get_time(w), 0);
  std::string running = printed(w, nullptr);
  // "Running\n" is 8 characters long; only this ending is compared because the printed time
  // varies.
  EXPECT_EQ(running.substr(running.size() - 8), "Running\n");
  TimerBench_destroy(w);
}

} // namespace
