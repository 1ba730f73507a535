#include "tessel/core/rbc/dag/dag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

struct Store {
  Dag_Manager* dag = Dag_ManagerAlloc();
  ~Store() { Dag_ManagerFree(dag, nullptr, nullptr); }
  Dag_Vertex* leaf(int data) { return Dag_VertexInsert(dag, 1, data, nullptr, 0); }
  Dag_Vertex* node(int data, std::vector<Dag_Vertex*> kids) {
    return Dag_VertexLookup(dag, 2, data, kids.data(), static_cast<unsigned>(kids.size()));
  }
};

TEST(Dag, LookupIsHashConsedAndInsertIsNot) {
  Store s;
  Dag_Vertex* a = s.leaf(1);
  Dag_Vertex* b = s.leaf(1);
  EXPECT_NE(a, b);
  Dag_Vertex* n1 = s.node(0, {a, Dag_VertexNot(b)});
  Dag_Vertex* n2 = s.node(0, {a, Dag_VertexNot(b)});
  EXPECT_EQ(n1, n2);
  EXPECT_EQ(a->mark, 1);
  EXPECT_EQ(b->mark, 1);
  EXPECT_NE(s.node(0, {a, b}), n1); // the complement bit is part of the content
  EXPECT_EQ(Dag_VertexLookup(nullptr, 2, 0, nullptr, 0), nullptr);
  EXPECT_EQ(Dag_VertexLookup(s.dag, -1, 0, nullptr, 0), nullptr);
}

TEST(Dag, CompareOrdersBySymbolDataAndChildren) {
  Store s;
  Dag_Vertex* a = s.leaf(1);
  Dag_Vertex* b = s.leaf(2);
  Dag_Vertex* withKids = s.node(7, {a});
  Dag_Vertex* childless = Dag_VertexInsert(s.dag, 2, 7, nullptr, 0);
  EXPECT_EQ(DagVertexComp(withKids, childless), 0);
  EXPECT_EQ(DagVertexComp(a, b), -1);
  EXPECT_EQ(DagVertexComp(b, a), 1);
  EXPECT_EQ(DagVertexComp(s.node(7, {b}), withKids), 1);
  EXPECT_EQ(DagVertexComp(withKids, s.node(7, {a, b})), 1);
  EXPECT_EQ(DagVertexHash(withKids, 1031), DagVertexHash(withKids, 1031));
}

TEST(Dag, CollectionFreesUnreferencedRootsWithTheirCascade) {
  Store s;
  std::vector<std::int64_t> freed;
  static std::vector<std::int64_t>* sink;
  sink = &freed;
  Dag_Vertex* c = s.node(3, {s.leaf(9)});
  Dag_Vertex* a = s.node(1, {c});
  Dag_Vertex* b = s.node(2, {s.leaf(8)});
  Dag_Vertex* r = s.node(0, {a, b});
  (void)r;
  Dag_Vertex* kept = s.node(5, {s.leaf(7)});
  Dag_VertexMark(kept);
  std::uint64_t before = s.dag->stats_freed;
  Dag_ManagerGC(
      s.dag, [](void* d) { sink->push_back(reinterpret_cast<std::int64_t>(d)); }, nullptr);
  // Parents before children, each child freed at once when its mark drops
  // to 0, children in order; the marked vertex and its child stay.
  EXPECT_EQ(freed, (std::vector<std::int64_t>{0, 1, 3, 9, 2, 8}));
  EXPECT_EQ(s.dag->stats_freed - before, 6u);
  EXPECT_EQ(kept->mark, 1);
}

TEST(Dag, UnmarkedChildIsFreedOnlyWithItsLastParent) {
  Store s;
  Dag_Vertex* x = s.leaf(1);
  Dag_VertexMark(x);
  Dag_Vertex* p = s.node(0, {x});
  Dag_VertexMark(p);
  Dag_VertexUnmark(x);
  Dag_VertexUnmark(x); // the parent's reference stays
  EXPECT_EQ(x->mark, 1);
  std::uint64_t before = s.dag->stats_freed;
  Dag_ManagerGC(s.dag, nullptr, nullptr);
  EXPECT_EQ(s.dag->stats_freed, before); // p is marked; x is no longer collectable
  Dag_VertexUnmark(p);
  Dag_ManagerGC(s.dag, nullptr, nullptr);
  EXPECT_EQ(s.dag->stats_freed - before, 2u); // p, then x with it
}

// Random vertices, about half of them kept by a mark: after a collection
// every kept vertex, and every vertex below one, is found again by content,
// and the unique table holds exactly those.
TEST(Dag, UniqueTableStaysConsistentThroughCollections) {
  Store s;
  std::mt19937 rng(9);
  std::vector<Dag_Vertex*> leaves, made;
  for (int i = 0; i < 50; ++i)
    leaves.push_back(s.leaf(i));
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 20000; ++i) {
      std::vector<Dag_Vertex*> kids;
      const std::vector<Dag_Vertex*>& from = made.empty() || rng() % 3 == 0 ? leaves : made;
      Dag_Vertex* a = from[rng() % from.size()];
      Dag_Vertex* b = leaves[rng() % leaves.size()];
      kids.push_back(rng() & 1 ? Dag_VertexNot(a) : a);
      if (Dag_VertexGetRef(a) != b) kids.push_back(b);
      Dag_Vertex* v = s.node(static_cast<int>(rng() % 4), kids);
      if (v->mark == 0 && rng() % 2 == 0) Dag_VertexMark(v);
      made.push_back(v);
    }
    Dag_ManagerGC(s.dag, nullptr, nullptr);
    // Survivors: marked vertices and everything below them.
    std::vector<Dag_Vertex*> alive;
    for (Dag_Vertex* v : made)
      if (v->symbol >= 0 && v->dag == s.dag && (v->mark > 0)) alive.push_back(v);
    std::sort(alive.begin(), alive.end());
    alive.erase(std::unique(alive.begin(), alive.end()), alive.end());
    std::size_t inner = 0;
    for (Dag_Vertex* v : alive) {
      if (v->outDim == 0) continue;
      ++inner;
      EXPECT_EQ(Dag_VertexLookup(s.dag, v->symbol, v->data, v->outList, v->outDim), v);
    }
    EXPECT_EQ(s.dag->vTable.size(), inner);
    made = alive;
  }
}

TEST(Dag, MillionDeepChainIsWalkedAndCollectedWithoutRecursion) {
  Store s;
  const int n = 1000000;
  Dag_Vertex* v = s.leaf(0);
  for (int i = 1; i < n; ++i)
    v = s.node(i, {i % 2 ? Dag_VertexNot(v) : v});
  struct Count {
    long entered = 0, negated = 0;
  } count;
  Dag_DfsFunctions f = {[](Dag_Vertex*, char*, int) { return 0; },
                        [](Dag_Vertex*, char* a, int sign) {
                          auto* c = reinterpret_cast<Count*>(a);
                          ++c->entered;
                          c->negated += sign;
                        },
                        [](Dag_Vertex*, char*, int) {}, [](Dag_Vertex*, char*, int) {}};
  Dag_Dfs(v, &f, reinterpret_cast<char*>(&count));
  EXPECT_EQ(count.entered, n);
  EXPECT_EQ(count.negated, n / 2);
  std::uint64_t before = s.dag->stats_freed;
  Dag_ManagerGC(s.dag, nullptr, nullptr);
  EXPECT_EQ(s.dag->stats_freed - before, static_cast<std::uint64_t>(n));
}

// Records every callback as a letter and the vertex datum.
struct Trace {
  std::string log;
  int answer; // what check returns for a revisited vertex
};

void rec(char* arg, char what, Dag_Vertex* v, int sign) {
  auto* t = reinterpret_cast<Trace*>(arg);
  t->log += what;
  t->log += std::to_string(v->data);
  if (sign) t->log += '~';
  t->log += ' ';
}

int traceCheck(Dag_Vertex* v, char* a, int s) {
  rec(a, 'c', v, s);
  return reinterpret_cast<Trace*>(a)->answer;
}
void traceEnter(Dag_Vertex* v, char* a, int s) {
  rec(a, 'e', v, s);
}
void traceBack(Dag_Vertex* v, char* a, int s) {
  rec(a, 'b', v, s);
}
void traceLast(Dag_Vertex* v, char* a, int s) {
  rec(a, 'l', v, s);
}

const Dag_DfsFunctions kTracer = {traceCheck, traceEnter, traceBack, traceLast};

TEST(Dag, TraversalCallsEachCallbackPerEdge) {
  Store s;
  Dag_Vertex* x = s.leaf(1);
  Dag_Vertex* y = s.node(2, {x});
  Dag_Vertex* r = s.node(3, {y, Dag_VertexNot(x)});
  struct Case {
    Dag_Vertex* root;
    int answer;
    const char* log;
  };
  const Case cases[] = {
      {r, 1, "c3 "},
      {r, 0, "c3 e3 c2 e2 c1 e1 l1 b2 l2 b3 c1~ b3 l3 "},
      {r, -1, "c3 e3 c2 e2 c1 e1 l1 b2 l2 b3 c1~ e1~ l1~ b3 l3 "},
      {Dag_VertexNot(x), 0, "c1~ e1~ l1~ "},
      {nullptr, 0, ""},
  };
  for (const Case& c : cases) {
    Trace t{"", c.answer};
    Dag_Dfs(c.root, &kTracer, reinterpret_cast<char*>(&t));
    EXPECT_EQ(t.log, c.log) << "check answer " << c.answer;
    // the same walk with the callbacks fixed at compile time
    Trace fixed{"", c.answer};
    Dag_DfsWith(c.root, Dag_DfsStatic<traceCheck, traceEnter, traceBack, traceLast>{},
                reinterpret_cast<char*>(&fixed));
    EXPECT_EQ(fixed.log, c.log) << "check answer " << c.answer;
  }
}

// The tracer's log of an outer walk that starts a walk of inner from its
// back visits, counting the vertices the inner walks enter.
struct Nested {
  Trace t{"", 0};
  Dag_Vertex* inner = nullptr;
  long entered = 0;
};

char* traceOf(char* a) {
  return reinterpret_cast<char*>(&reinterpret_cast<Nested*>(a)->t);
}

const Dag_DfsFunctions kCounter = {[](Dag_Vertex*, char*, int) { return 0; },
                                   [](Dag_Vertex*, char* a, int) { ++*reinterpret_cast<long*>(a); },
                                   [](Dag_Vertex*, char*, int) {}, [](Dag_Vertex*, char*, int) {}};

const Dag_DfsFunctions kNesting = {
    [](Dag_Vertex* v, char* a, int s) { return kTracer.Set(v, traceOf(a), s); },
    [](Dag_Vertex* v, char* a, int s) { kTracer.FirstVisit(v, traceOf(a), s); },
    [](Dag_Vertex* v, char* a, int s) {
      kTracer.BackVisit(v, traceOf(a), s);
      auto* n = reinterpret_cast<Nested*>(a);
      Dag_Dfs(n->inner, &kCounter, reinterpret_cast<char*>(&n->entered));
    },
    [](Dag_Vertex* v, char* a, int s) { kTracer.LastVisit(v, traceOf(a), s); }};

// A walk deep enough to move the frames the outer walk keeps in the store
// leaves the outer walk as it is alone.
TEST(Dag, TraversalStartedFromACallbackLeavesTheOuterWalkIntact) {
  Store s;
  Dag_Vertex* deep = s.leaf(100);
  for (int i = 101; i < 5000; ++i)
    deep = s.node(i, {deep});
  Dag_Vertex* x = s.leaf(1);
  Dag_Vertex* y = s.node(2, {x});
  Dag_Vertex* r = s.node(3, {y, Dag_VertexNot(x)});
  Nested n;
  n.inner = deep;
  Dag_Dfs(r, &kNesting, reinterpret_cast<char*>(&n));
  EXPECT_EQ(n.t.log, "c3 e3 c2 e2 c1 e1 l1 b2 l2 b3 c1~ b3 l3 ");
  EXPECT_EQ(n.entered, 3 * 4900);
  Trace alone{"", 0};
  Dag_Dfs(r, &kTracer, reinterpret_cast<char*>(&alone));
  EXPECT_EQ(alone.log, n.t.log);
  EXPECT_EQ(s.dag->dfsTop, 0u);
}

TEST(Dag, StoreHasItsOwnRandomGenerator) {
  srandom(42);
  long first = random();
  srandom(42);
  Dag_Manager* dag = Dag_ManagerAlloc();
  EXPECT_EQ(random(), first);
  for (int c : dag->hashCoeff) {
    EXPECT_GE(c, 0);
    EXPECT_LT(c, 32);
  }
  Dag_ManagerFree(dag, nullptr, nullptr);
}

TEST(Dag, StatsPrintOneLinePerClusterAndTheSummary) {
  Store s;
  s.node(0, {s.leaf(1)});
  char* buf = nullptr;
  std::size_t len = 0;
  FILE* out = open_memstream(&buf, &len);
  Dag_PrintStats(s.dag, 1, out);
  std::fclose(out);
  std::string text(buf, len);
  std::free(buf);
  std::size_t lines = 0;
  for (char ch : text)
    lines += ch == '\n';
  EXPECT_EQ(lines, s.dag->vTable.slot_count() + 1 + 6);
  EXPECT_NE(text.find("Total             1\n"), std::string::npos);
  EXPECT_NE(text.find("Shared            0\n"), std::string::npos);
}

// Collection of what was made after a point: random old and new vertices,
// random roots among the new ones and explicit marks; with the point's list
// and with the table scan. The dying set must be exactly the new vertices
// that neither a root nor a marked vertex reaches (a reference walk over a
// copy of the edges), the survivors must keep their content and their
// place in the table, the counts of every survivor must equal its parents
// among the survivors plus its explicit marks, and a survivor without any
// must be back on the collection list.
TEST(Dag, CollectionSinceAPointFreesExactlyWhatNothingReaches) {
  for (const bool open_point : {true, false}) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(std::string(open_point ? "listed" : "scanned") + " seed " +
                   std::to_string(seed));
      std::mt19937 rng(seed);
      Store s;
      std::vector<Dag_Vertex*> all;
      for (int i = 0; i < 6; ++i)
        all.push_back(s.leaf(i));
      auto grow = [&](int n, int data_base) {
        for (int i = 0; i < n; ++i) {
          const unsigned kids = 1 + rng() % 3;
          std::vector<Dag_Vertex*> k;
          while (k.size() < kids) {
            Dag_Vertex* c = all[rng() % all.size()];
            if (rng() & 1) c = Dag_VertexNot(c);
            if (std::find(k.begin(), k.end(), c) == k.end()) k.push_back(c);
          }
          all.push_back(s.node(data_base + static_cast<int>(rng() % 40), k));
        }
      };
      grow(40, 0);
      std::vector<Dag_Vertex*> old_vertices;
      for (Dag_Vertex* v : all)
        if (std::find(old_vertices.begin(), old_vertices.end(), v) == old_vertices.end())
          old_vertices.push_back(v);
      const std::uint64_t since = open_point ? Dag_ManagerOpenPoint(s.dag) : s.dag->stats_created;
      grow(120, 1000);
      std::vector<Dag_Vertex*> fresh;
      for (Dag_Vertex* v : all)
        if (v->serial > since && std::find(fresh.begin(), fresh.end(), v) == fresh.end())
          fresh.push_back(v);
      std::vector<Dag_Vertex*> roots;
      std::vector<Dag_Vertex*> marked;
      for (Dag_Vertex* v : fresh) {
        if (rng() % 10 == 0) roots.push_back(rng() & 1 ? Dag_VertexNot(v) : v);
        if (rng() % 25 == 0) {
          Dag_VertexMark(v);
          marked.push_back(v);
        }
      }
      // The reference: reachability over the edges, from roots and marks.
      std::vector<Dag_Vertex*> todo(roots);
      todo.insert(todo.end(), marked.begin(), marked.end());
      std::vector<Dag_Vertex*> kept;
      while (!todo.empty()) {
        Dag_Vertex* v = Dag_VertexGetRef(todo.back());
        todo.pop_back();
        if (v->serial <= since || std::find(kept.begin(), kept.end(), v) != kept.end()) continue;
        kept.push_back(v);
        for (unsigned i = 0; i < v->outDim; ++i)
          todo.push_back(v->outList[i]);
      }
      std::vector<Dag_Vertex*> expected_dying;
      for (Dag_Vertex* v : fresh)
        if (std::find(kept.begin(), kept.end(), v) == kept.end()) expected_dying.push_back(v);
      struct Content {
        int symbol;
        std::int64_t data;
        std::vector<Dag_Vertex*> kids;
      };
      std::vector<std::pair<Dag_Vertex*, Content>> survivors;
      for (Dag_Vertex* v : old_vertices)
        survivors.push_back({v, {v->symbol, v->data, {v->outList, v->outList + v->outDim}}});
      for (Dag_Vertex* v : kept)
        survivors.push_back({v, {v->symbol, v->data, {v->outList, v->outList + v->outDim}}});

      std::vector<Content> dead_contents;
      for (Dag_Vertex* v : expected_dying)
        dead_contents.push_back({v->symbol, v->data, {v->outList, v->outList + v->outDim}});
      ASSERT_EQ(Dag_CollectBegin(s.dag, since, roots.data(), roots.size()), expected_dying.size());
      for (Dag_Vertex* v : fresh) {
        const bool dies =
            std::find(expected_dying.begin(), expected_dying.end(), v) != expected_dying.end();
        EXPECT_EQ(Dag_VertexIsDying(v), dies);
      }
      for (auto& [v, c] : survivors)
        EXPECT_FALSE(Dag_VertexIsDying(v));
      const std::size_t before = s.dag->vTable.size();
      EXPECT_EQ(Dag_CollectFinish(s.dag), expected_dying.size());
      EXPECT_EQ(s.dag->vTable.size(), before - expected_dying.size());

      // The explicit marks of each survivor, then its counts.
      for (auto& [v, c] : survivors) {
        ASSERT_EQ(v->symbol, c.symbol);
        ASSERT_EQ(v->data, c.data);
        ASSERT_EQ(std::vector<Dag_Vertex*>(v->outList, v->outList + v->outDim), c.kids);
        if (v->outDim > 0) {
          EXPECT_EQ(s.node(static_cast<int>(c.data), c.kids), v); // still found by its content
        }
      }
      for (auto& [v, c] : survivors) {
        int parents = 0;
        for (auto& [p, pc] : survivors)
          for (Dag_Vertex* k : pc.kids)
            parents += Dag_VertexGetRef(k) == v;
        const auto explicit_marks = static_cast<int>(std::count(marked.begin(), marked.end(), v));
        EXPECT_EQ(v->parents, parents);
        EXPECT_EQ(v->mark, parents + explicit_marks);
        if (v->mark == 0) {
          EXPECT_TRUE(v->onGcList);
        }
      }
      // A dying content whose children survive is made again as a new
      // vertex, after every survivor.
      for (const Content& c : dead_contents) {
        bool kids_live = true;
        for (Dag_Vertex* k : c.kids)
          kids_live = kids_live && std::any_of(survivors.begin(), survivors.end(), [&](auto& sv) {
                        return sv.first == Dag_VertexGetRef(k);
                      });
        if (!kids_live) continue;
        const std::uint64_t newest = s.dag->stats_created;
        Dag_Vertex* again = s.node(static_cast<int>(c.data), c.kids);
        EXPECT_GT(again->serial, newest);
        EXPECT_EQ(s.node(static_cast<int>(c.data), c.kids), again);
        break;
      }
    }
  }
}

} // namespace
