// Value domains: the edge cases of intervals, sizes, widths and printing,
// and random sequences of operations against a set of values kept here.
#include "caldra/core/simp/range_red/VarDomain.h"

#include "../../compile/caldra_env_fixture.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// The kind of the bounds a domain holds.
struct Kind {
  int node_kind; // NUMBER, NUMBER_UNSIGNED_WORD or NUMBER_SIGNED_WORD
  int width;     // words only
  // Both bounds are inclusive. For words they are the limits of the type, while for plain integers
  // they just mark the stretch the random test draws from.
  std::int64_t lo, hi;
};

// Builds value nodes from plain integers and reads domains back as integers or text, so the
// expected results can be written as ordinary numbers.
class VarDomainTest : public CaldraEnvTest {
public:
  // The node manager shares equal nodes, so asking twice for the same number gives the same
  // pointer. The tests rely on this when they compare lists of nodes directly.
  node_ptr num(int v) { return NodeMgr_find_node(nm(), NUMBER, NODE_FROM_INT(v), Nil); }
  node_ptr word(const Kind& k, std::int64_t v) {
    WordNumberMgr_ptr w = TesselEnv_words(env);
    // Both word kinds go through the same conversion. Whether the bits are read as signed or
    // unsigned depends on the node kind alone.
    WordNumber_ptr n = WordNumberMgr_signed_integer_to_word_number(w, v, k.width);
    return NodeMgr_find_node(nm(), k.node_kind, NODE_PTR(n), Nil);
  }
  node_ptr value(const Kind& k, std::int64_t v) {
    return k.node_kind == NUMBER ? num(static_cast<int>(v)) : word(k, v);
  }
  static std::int64_t as_int(node_ptr n) {
    switch (node_get_type(n)) {
    case NUMBER:
      return node_get_int(n);
    case NUMBER_UNSIGNED_WORD:
      return static_cast<std::int64_t>(
          WordNumber_get_unsigned_value(static_cast<WordNumber_ptr>(n->left.wntype)));
    // Everything that is not a number or an unsigned word is read as a signed word, so a literal
    // such as TRUE must not be passed in.
    default:
      return WordNumber_get_signed_value(static_cast<WordNumber_ptr>(n->left.wntype));
    }
  }
  std::string text(VarDomain_ptr d) {
    // The printer needs a FILE, so the text takes a detour through a temporary file, which
    // disappears when it is closed.
    FILE* f = std::tmpfile();
    VarDomain_print(d, f);
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;)
      s += static_cast<char>(c);
    std::fclose(f);
    return s;
  }
  VarDomain_ptr ints(std::initializer_list<std::pair<int, int>> parts) {
    VarDomain_ptr d = VarDomain_create(env);
    for (auto& p : parts)
      VarDomain_add_interval(d, num(p.first), num(p.second));
    return d;
  }
  // The domain's intervals as (low, high) pairs.
  std::vector<std::pair<std::int64_t, std::int64_t>> parts(VarDomain_ptr d) {
    std::vector<std::pair<std::int64_t, std::int64_t>> r;
    for (auto& e : d->intervals)
      r.emplace_back(as_int(e.second->low), as_int(e.second->high));
    return r;
  }
};

using Parts = std::vector<std::pair<std::int64_t, std::int64_t>>;

TEST_F(VarDomainTest, AddingMergesAdjacentAndCoveredIntervals) {
  VarDomain_ptr d = ints({{5, 5}});
  // 5 and 6 do not overlap, but no integer lies between them, so they become one interval.
  EXPECT_TRUE(VarDomain_add_interval(d, num(6), num(6)));
  EXPECT_EQ(parts(d), (Parts{{5, 6}}));
  VarDomain_destroy(d);

  d = ints({{1, 10}});
  // 3 to 7 is already covered by 1 to 10. The domain stays the same, and the result false says so.
  EXPECT_FALSE(VarDomain_add_interval(d, num(3), num(7)));
  EXPECT_EQ(parts(d), (Parts{{1, 10}}));
  VarDomain_destroy(d);

  d = ints({{2, 4}, {8, 9}});
  // The new interval touches both old ones and bridges the gap from 5 to 7, so all three collapse
  // into one.
  EXPECT_TRUE(VarDomain_add_interval(d, num(3), num(8)));
  EXPECT_EQ(parts(d), (Parts{{2, 9}}));
  VarDomain_destroy(d);

  const Kind u8{NUMBER_UNSIGNED_WORD, 8, 0, 255};
  d = VarDomain_create(env);
  // A low bound above the high one means that the word range wraps. 250 to 3 is stored as 250 to
  // 255 and 0 to 3, with the lower part first.
  EXPECT_TRUE(VarDomain_add_interval(d, word(u8, 250), word(u8, 3)));
  EXPECT_EQ(parts(d), (Parts{{0, 3}, {250, 255}}));
  VarDomain_destroy(d);
}

TEST_F(VarDomainTest, SizesOfFullRangesAndWidths) {
  const Kind u8{NUMBER_UNSIGNED_WORD, 8, 0, 255};
  const Kind s8{NUMBER_SIGNED_WORD, 8, -128, 127};
  // The size is itself a word and must be wide enough for its value. The full unsigned range has
  // 256 values, which do not fit in 8 bits, so it gets 9, while smaller unsigned ranges stay at 8.
  // The signed rows get 10 bits, even for the three values 3 to 5.
  struct Row {
    Kind k;
    std::int64_t lo, hi;
    int size_width;
    std::uint64_t size;
  } rows[] = {{u8, 0, 255, 9, 256},
              {s8, -128, 127, 10, 256},
              {s8, 3, 5, 10, 3},
              {u8, 7, 7, 8, 1},
              {u8, 3, 9, 8, 7}};
  for (const Row& r : rows) {
    RRInterval_ptr i = RRInterval_create(env, word(r.k, r.lo), word(r.k, r.hi));
    node_ptr n = RRInterval_compute_width(i);
    EXPECT_EQ(WordNumber_get_width(static_cast<WordNumber_ptr>(n->left.wntype)), r.size_width)
        << r.lo << ".." << r.hi;
    EXPECT_EQ(var_domain_node_to_ull(n), r.size) << r.lo << ".." << r.hi;
    RRInterval_destroy(i);
  }
  // The width is the number of bits needed to tell the values apart: 256 values take 8 bits and
  // 257 take 9. A single value still counts as 1 bit, and an empty domain as 0.
  struct WidthRow {
    int values;
    int width;
  } widths[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {256, 8}, {257, 9}};
  for (const WidthRow& r : widths) {
    VarDomain_ptr d = VarDomain_create(env);
    // With no values the interval would run from 0 to -1, so the domain is left empty instead.
    if (r.values > 0) VarDomain_add_interval(d, num(0), num(r.values - 1));
    EXPECT_EQ(VarDomain_compute_width(d), r.width) << r.values;
    VarDomain_destroy(d);
  }
  VarDomain_ptr d = VarDomain_create(env);
  VarDomain_set_undef(d);
  // An undefined domain has no known number of values, and -1 keeps it apart from the empty one.
  EXPECT_EQ(VarDomain_compute_width(d), -1);
  VarDomain_destroy(d);
}

TEST_F(VarDomainTest, IntersectionUnionAndUndef) {
  struct Row {
    std::initializer_list<std::pair<int, int>> a, b;
    Parts expected;
  } rows[] = {{{{0, 10}}, {{2, 3}, {6, 7}}, {{2, 3}, {6, 7}}},
              {{{0, 3}}, {{2, 9}}, {{2, 3}}},
              {{{5, 9}}, {{0, 6}}, {{5, 6}}}};
  for (const Row& r : rows) {
    VarDomain_ptr a = ints(r.a);
    VarDomain_ptr b = ints(r.b);
    // The result replaces the first domain and the second is left alone. One interval may be split
    // by several, as 0 to 10 is by 2 to 3 and 6 to 7.
    VarDomain_intersection(a, b);
    EXPECT_EQ(parts(a), r.expected);
    VarDomain_destroy(a);
    VarDomain_destroy(b);
  }
  VarDomain_ptr d = ints({{1, 4}});
  VarDomain_ptr u = VarDomain_create(env);
  VarDomain_set_undef(u);
  // Undefined stands for every value, so intersecting with it changes nothing. In the other
  // direction the undefined domain takes on the values of the defined one and stops being
  // undefined.
  VarDomain_intersection(d, u);
  EXPECT_EQ(parts(d), (Parts{{1, 4}}));
  VarDomain_intersection(u, d);
  EXPECT_FALSE(VarDomain_is_undef(u));
  EXPECT_EQ(parts(u), (Parts{{1, 4}}));
  VarDomain_set_undef(u);
  EXPECT_TRUE(VarDomain_union(d, u));
  // The first union makes d undefined. The second finds nothing left to add and has to report no
  // change.
  EXPECT_FALSE(VarDomain_union(d, u));
  EXPECT_TRUE(VarDomain_is_undef(d));
  VarDomain_destroy(d);
  VarDomain_destroy(u);
}

TEST_F(VarDomainTest, SingletonsIterationPrintingAndTypes) {
  node_ptr t = ExprMgr_true(TesselEnv_exprs(env));
  VarDomain_ptr point = ints({{4, 4}});
  VarDomain_ptr pair = ints({{4, 5}});
  VarDomain_ptr lit = VarDomain_create(env);
  VarDomain_add_value(lit, t);
  EXPECT_TRUE(VarDomain_is_singleton(point));
  // A literal such as TRUE counts as one value, just like an interval whose bounds are equal.
  EXPECT_TRUE(VarDomain_is_singleton(lit));
  EXPECT_FALSE(VarDomain_is_singleton(pair));

  VarDomain_ptr d = ints({{1, 3}});
  VarDomain_add_value(d, t);
  std::vector<node_ptr> seen;
  VDIter it;
  for (VarDomain_first(d, &it); VDIter_is_valid_interval(&it); VDIter_next_interval(&it)) {
    // The value position belongs to the current interval, so it is restarted after every step of
    // the outer loop. A literal is visited as an interval with one value.
    for (VDIter_restart_value(&it); VDIter_is_valid_value(&it); VDIter_next_value(&it)) {
      seen.push_back(VDIter_interval_value(&it));
    }
  }
  // The integers come first in rising order and the literal last. The comparison is by node
  // pointer.
  EXPECT_EQ(seen, (std::vector<node_ptr>{num(1), num(2), num(3), t}));

  VarDomain_ptr printed_dom = ints({{0, 2}, {7, 7}});
  // An interval of one value is printed as 7 and not as 7..7. The width of 2 comes from the four
  // values 0, 1, 2 and 7.
  EXPECT_EQ(text(printed_dom), "VarDomain (width:2): { 0..2, 7 }");
  VarDomain_ptr empty = VarDomain_create(env);
  EXPECT_EQ(text(empty), "VarDomain (width:0): {  }");
  VarDomain_ptr undef = VarDomain_create(env);
  VarDomain_set_undef(undef);
  EXPECT_EQ(text(undef), "VarDomain (width:-1, UNDEF): {  }");

  // No enumeration type can be made from an undefined domain, nor, as checked below, from one that
  // holds words.
  EXPECT_EQ(VarDomain_get_symb_type(undef), nullptr);
  const Kind u4{NUMBER_UNSIGNED_WORD, 4, 0, 15};
  VarDomain_ptr words = VarDomain_create(env);
  VarDomain_add_interval(words, word(u4, 1), word(u4, 2));
  EXPECT_EQ(VarDomain_get_symb_type(words), nullptr);
  // Integers in decreasing order, then the literals.
  node_ptr red = NodeMgr_find_node(
      nm(), ATOM, NODE_PTR(UStringMgr_find_string(TesselEnv_strings(env), "red")), Nil);
  VarDomain_ptr mixed = ints({{1, 3}});
  VarDomain_add_value(mixed, red);
  SymbType_ptr type = VarDomain_get_symb_type(mixed);
  ASSERT_NE(type, nullptr);
  EXPECT_TRUE(SymbType_is_enum(type));
  std::vector<node_ptr> listed;
  for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil; l = cdr(l)) {
    listed.push_back(car(l));
  }
  EXPECT_EQ(listed, (std::vector<node_ptr>{num(3), num(2), num(1), red}));
  VarDomain_destroy(mixed);
  // The domain named mixed has already been destroyed above, so it must not be in this list.
  for (VarDomain_ptr x : {point, pair, lit, d, printed_dom, empty, undef, words}) {
    VarDomain_destroy(x);
  }
}

// The oracle: the set of values, or "all" for undef.
struct Model {
  bool all = false;
  std::set<std::int64_t> values;
  std::set<node_ptr> literals;
  // Equality compares all three members, so both sets must be empty whenever the flag is set.
  // Otherwise two models that both mean every value could differ.
  bool operator==(const Model& o) const = default;
};

TEST_F(VarDomainTest, RandomSequencesMatchASetOfValues) {
  // The small widths make wrapping, full ranges and merges frequent, while the 8-bit kinds leave
  // room for many separate intervals.
  const Kind kinds[] = {{NUMBER, 0, -40, 40},
                        {NUMBER_UNSIGNED_WORD, 4, 0, 15},
                        {NUMBER_SIGNED_WORD, 4, -8, 7},
                        {NUMBER_UNSIGNED_WORD, 8, 0, 255},
                        {NUMBER_SIGNED_WORD, 8, -128, 127}};
  ExprMgr_ptr em = TesselEnv_exprs(env);
  const std::vector<node_ptr> lits = {
      ExprMgr_true(em), ExprMgr_false(em),
      NodeMgr_find_node(nm(), ATOM, NODE_PTR(UStringMgr_find_string(TesselEnv_strings(env), "red")),
                        Nil)};
  // The fixed seed repeats the same sequences on each run, so a failing step can be reproduced.
  std::mt19937 rng(1234);
  int steps = 0;
  for (const Kind& k : kinds) {
    for (int seq = 0; seq < 40; ++seq) {
      VarDomain_ptr dom[2] = {VarDomain_create(env), VarDomain_create(env)};
      Model model[2];
      auto pick = [&](std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
      };
      // A short run most of the time, so intervals stay separate.
      auto near = [&](std::int64_t v) { return std::min(k.hi, v + pick(0, 5)); };
      for (int step = 0; step < 50; ++step, ++steps) {
        const int who = static_cast<int>(pick(0, 1));
        VarDomain_ptr d = dom[who];
        Model& m = model[who];
        // The copy is compared with the model after the step, to check the change the domain
        // operation reports.
        const Model before = m;
        bool changed = false;
        bool reports_change = true;
        switch (pick(0, 9)) {
        case 0:
        case 1: { // a value or a range a..b
          const std::int64_t lo = pick(k.lo, k.hi);
          const std::int64_t hi = pick(0, 1) ? lo : near(lo);
          // A range may also be passed as a single TWODOTS node, which the add function has to
          // unpack into its two bounds.
          node_ptr v = lo == hi ? value(k, lo)
                                : NodeMgr_find_node(nm(), TWODOTS, value(k, lo), value(k, hi));
          changed = VarDomain_add_value(d, v);
          // Adding to an undefined domain has no effect, so the model stays the same and the
          // expected result is false.
          if (!m.all) {
            for (std::int64_t x = lo; x <= hi; ++x)
              m.values.insert(x);
          }
          break;
        }
        case 2:
        case 3: { // an interval, wrapping for words
          std::int64_t lo = pick(k.lo, k.hi);
          // Two draws in three give a short run. The third picks any end, which may lie below the
          // start and so makes a word range wrap.
          std::int64_t hi = pick(0, 2) ? near(lo) : pick(k.lo, k.hi);
          // Plain integers do not wrap, so their bounds are put in order first.
          if (k.node_kind == NUMBER && hi < lo) std::swap(lo, hi);
          changed = VarDomain_add_interval(d, value(k, lo), value(k, hi));
          if (!m.all) {
            if (lo <= hi) {
              for (std::int64_t x = lo; x <= hi; ++x)
                m.values.insert(x);
            } else {
              // A wrapped range is entered in two pieces. With four unsigned bits, 13 to 2 gives
              // 13 to 15 and then 0 to 2.
              for (std::int64_t x = lo; x <= k.hi; ++x)
                m.values.insert(x);
              for (std::int64_t x = k.lo; x <= hi; ++x)
                m.values.insert(x);
            }
          }
          break;
        }
        case 4: { // a literal
          node_ptr l = lits[static_cast<std::size_t>(pick(0, 2))];
          changed = VarDomain_add_interval(d, l, l);
          if (!m.all) m.literals.insert(l);
          break;
        }
        case 5: // union with the other
          changed = VarDomain_union(d, dom[1 - who]);
          if (model[1 - who].all) {
            // An undefined operand swallows everything, and the sets are emptied to keep equal
            // models equal.
            m = Model{true, {}, {}};
          } else if (!m.all) {
            m.values.insert(model[1 - who].values.begin(), model[1 - who].values.end());
            m.literals.insert(model[1 - who].literals.begin(), model[1 - who].literals.end());
          }
          break;
        case 6: { // intersection with the other
          reports_change = false;
          VarDomain_intersection(d, dom[1 - who]);
          const Model& o = model[1 - who];
          // Undefined acts as the full set, so the result is simply the other operand, which may
          // be undefined as well.
          if (m.all) {
            m = o;
          } else if (!o.all) {
            std::set<std::int64_t> v;
            std::set<node_ptr> l;
            for (auto x : m.values) {
              if (o.values.count(x)) v.insert(x);
            }
            for (auto x : m.literals) {
              if (o.literals.count(x)) l.insert(x);
            }
            m.values = v;
            m.literals = l;
          }
          break;
        }
        case 7: { // containment both ways
          reports_change = false;
          for (int x = 0; x < 2; ++x) {
            const Model& a = model[x];
            const Model& b = model[1 - x];
            // An undefined domain contains any other, including another undefined one, but a
            // defined domain does not contain an undefined one. The sorted order that
            // std::includes needs comes from std::set.
            bool sub = a.all || (!b.all &&
                                 std::includes(a.values.begin(), a.values.end(), b.values.begin(),
                                               b.values.end()) &&
                                 std::includes(a.literals.begin(), a.literals.end(),
                                               b.literals.begin(), b.literals.end()));
            EXPECT_EQ(VarDomain_contains(dom[x], dom[1 - x]), sub);
          }
          break;
        }
        case 8: // undef, rarely
          // This happens in about one step in sixty. Once a domain is undefined, only an
          // intersection with a defined one or a copy brings it back, so a higher rate would leave
          // little else to test.
          if (pick(0, 5) == 0) {
            changed = VarDomain_set_undef(d);
            m = Model{true, {}, {}};
          } else {
            reports_change = false;
          }
          break;
        default: { // replace by a copy of the other
          reports_change = false;
          VarDomain_destroy(d);
          // The old domain is destroyed before it is replaced. Both the array entry and d must
          // point to the copy, because the checks below go through d.
          dom[who] = d = VarDomain_copy(dom[1 - who]);
          m = model[1 - who];
          break;
        }
        }
        if (reports_change) {
          // The reported change must agree with the model in both directions: true when a value
          // was added and false when the step brought nothing new.
          EXPECT_EQ(changed, !(before == m)) << "step " << step;
        }

        // The domain now holds exactly the model's values, in order.
        ASSERT_EQ(VarDomain_is_undef(d), m.all);
        Model got;
        got.all = VarDomain_is_undef(d);
        std::vector<std::int64_t> order;
        VDIter it;
        for (VarDomain_first(d, &it); VDIter_is_valid_interval(&it); VDIter_next_interval(&it)) {
          RRInterval_ptr i = nullptr;
          node_ptr lit = Nil;
          VDIter_interval(&it, &i, &lit);
          // The iterator hands out either an interval or a literal. Without an interval the entry
          // is a literal and has no run of values to walk.
          if (i == nullptr) {
            got.literals.insert(lit);
            continue;
          }
          for (VDIter_restart_value(&it); VDIter_is_valid_value(&it); VDIter_next_value(&it)) {
            order.push_back(as_int(VDIter_interval_value(&it)));
            got.values.insert(order.back());
          }
        }
        ASSERT_EQ(got, m) << "kind " << k.node_kind << "/" << k.width << " step " << step;
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
        // Disjoint and never adjacent.
        std::int64_t last = 0;
        bool first = true;
        for (auto& e : d->intervals) {
          const std::int64_t lo = as_int(e.second->low);
          if (!first) {
            // At least one value must be missing between two neighbours. Intervals ending at 4 and
            // starting at 5 should have been merged, so a start of 5 fails here and 6 passes.
            EXPECT_GT(lo, last + 1);
          }
          first = false;
          last = as_int(e.second->high);
          EXPECT_LE(lo, last);
        }
        const std::size_t n = m.values.size() + m.literals.size();
        int bits = 0;
        // Finds the smallest number of bits whose power of two reaches n. For n = 5 it passes 1, 2
        // and 4 and stops at 8, which is 3 bits.
        while (n > 1 && (std::size_t{1} << bits) < n)
          ++bits;
        const int expected = m.all ? -1 : (n == 0 ? 0 : (n == 1 ? 1 : bits));
        EXPECT_EQ(VarDomain_compute_width(d), expected);
      }
      VarDomain_destroy(dom[0]);
      VarDomain_destroy(dom[1]);
    }
  }
  // Five kinds with 40 sequences of 50 steps make exactly 10000, so shortening any of the loops
  // shows up here.
  EXPECT_GE(steps, 10000);
}

} // namespace
