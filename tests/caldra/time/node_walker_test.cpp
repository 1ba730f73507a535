// The node walker against a recursive reference walk on random trees, a
// spine deeper than any call stack, the next and at-time rewriters (one
// monitor per distinct at-time expression, the refusal of an infinite
// monitor in a finite model), the replacement of sub-expressions and the
// growable vectors.
#include "timed_env_fixture.h"

#include "caldra/core/time/walker/BaseNodeWalker.h"
#include "caldra/core/time/walker/NodeVector.h"
#include "caldra/core/time/walker/ReplaceExprWalker.h"
#include "caldra/core/time/walker/Rewriters.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/utils/Pair.h"

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <vector>

namespace {

// A walker that records its visits and answers from a fixed sequence.
class Recorder : public BaseNodeWalker {
public:
  Recorder(TesselEnv_ptr env, const std::vector<int>& answers)
      : BaseNodeWalker(env, "recorder"), answers_(answers) {}
  int visit(node_ptr n, int phase) override {
    seen.push_back({n, phase});
    // The entry is already pushed, so visit number i (from 0) takes answer i modulo the length.
    // The vector must not be empty, and the reference has to count the same way for both walks to
    // get equal answers.
    return answers_[(seen.size() - 1) % answers_.size()];
  }
  std::vector<std::pair<node_ptr, int>> seen;

private:
  // Held by reference: the caller's vector has to outlive the walker, so a temporary must not be
  // passed to the constructor.
  const std::vector<int>& answers_;
};

// The reference: the visit contract written as a recursion; false once the
// walk stops.
bool reference(BaseNodeWalker_ptr w, node_ptr n, std::vector<std::pair<node_ptr, int>>& seen,
               const std::vector<int>& answers) {
  auto answer = [&](node_ptr m, int phase) {
    seen.push_back({m, phase});
    return answers[(seen.size() - 1) % answers.size()];
  };
  // The answer before the children steers the walk: 2 ends it altogether, 1 leaves out the
  // children and the visit after them, and 0 goes on.
  const int pre = answer(n, 0);
  if (pre == 2) return false;
  if (pre == 1) return true;
  // Bit 1 of the code stands for walking car and bit 2 for walking cdr. The code comes from the
  // walker itself, so the comparison is about the order of visits, the skips and the stops, not
  // about which children a node type has.
  const int code = w->get_children_code(n);
  if ((code & 1) != 0 && car(n) != Nil && !reference(w, car(n), seen, answers)) return false;
  if ((code & 2) != 0 && cdr(n) != Nil && !reference(w, cdr(n), seen, answers)) return false;
  // After the children only 2 matters: an answer of 1 has nothing left to skip and counts as going
  // on.
  return answer(n, 1) != 2;
}

class NodeWalkerTest : public TimedEnvTest {
protected:
  // A random tree of node types with 0, 1 or 2 walked children.
  node_ptr tree(std::mt19937& rng, int depth) {
    // The moduli in the switch below repeat the lengths of these three arrays (5, 6 and 7), so a
    // type added here needs its modulus raised as well.
    static const int leaves[] = {TRUEEXP, FALSEEXP, NUMBER, TIME, CLOCK};
    static const int unary[] = {NOT, OP_NEXT, OP_GLOBAL, TIME_UNTIL, OP_TIMED_NEXT, NEXT};
    static const int binary[] = {AND, OR, PLUS, AT_NEXT, AT_LAST, UNTIL, EQUAL};
    // Depth 0 forces a leaf, which bounds the recursion. Above that, one pick in five is still a
    // leaf, so branches end at different depths.
    const int pick = depth == 0 ? 0 : static_cast<int>(rng() % 5);
    // Fresh nodes, so that shared subtrees do not hide visits.
    auto mk = [&](int type, node_ptr l, node_ptr r) { return NodeMgr_new_node(nm(), type, l, r); };
    switch (pick) {
    case 0:
      return mk(leaves[rng() % 5], Nil, Nil);
    case 1:
      return mk(unary[rng() % 6], tree(rng, depth - 1), Nil);
    case 2:
      // The right side of a CONS, like the left side of a CONTEXT below, is Nil about half the
      // time, so the walks also meet a child that the code names but that is absent.
      return mk(CONS, tree(rng, depth - 1), rng() % 2 ? tree(rng, depth - 1) : Nil);
    case 3:
      return mk(CONTEXT, rng() % 2 ? tree(rng, depth - 1) : Nil, tree(rng, depth - 1));
    default:
      return mk(binary[rng() % 7], tree(rng, depth - 1), tree(rng, depth - 1));
    }
  }
};

TEST_F(NodeWalkerTest, VisitsEqualARecursiveReferenceOnRandomTrees) {
  std::mt19937 rng(134);
  for (int i = 0; i < 10000; ++i) {
    node_ptr t = tree(rng, 1 + static_cast<int>(rng() % 6));
    // Mostly "walk on", with skips and stops at random places.
    std::vector<int> answers;
    // The 23 answers repeat on a tree with more visits than that.
    for (int k = 0; k < 23; ++k) {
      const unsigned r = rng() % 20;
      // Of 20 draws, 0 gives a stop, 1 and 2 give a skip and the other 17 go on. Stops are kept
      // rare because each one cuts off the rest of the tree.
      answers.push_back(r == 0 ? 2 : r < 3 ? 1 : 0);
    }
    Recorder walker(env, answers);
    BaseNodeWalker_walk(&walker, t);
    std::vector<std::pair<node_ptr, int>> expected;
    (void)reference(&walker, t, expected, answers);
    // Entries compare by node address and phase, which identifies a visit because each node of the
    // tree was newly made.
    ASSERT_EQ(walker.seen, expected) << "tree " << i;
  }
  // Nothing for a null node; a leaf has its two visits; skipping the root
  // leaves out its post-visit.
  std::vector<int> go{0}, skip{1};
  Recorder none(env, go);
  BaseNodeWalker_walk(&none, Nil);
  EXPECT_TRUE(none.seen.empty());
  node_ptr leaf = NodeMgr_new_node(nm(), TRUEEXP, Nil, Nil);
  BaseNodeWalker_walk(&none, leaf);
  EXPECT_EQ(none.seen, (std::vector<std::pair<node_ptr, int>>{{leaf, 0}, {leaf, 1}}));
  Recorder skipper(env, skip);
  BaseNodeWalker_walk(&skipper, NodeMgr_new_node(nm(), NOT, leaf, Nil));
  EXPECT_EQ(skipper.seen.size(), 1u);
  // Here the error raised inside the walk ends the protected call, which then returns 2; the
  // message is checked in the printed text.
  EXPECT_EQ(ErrorMgr_protect(TesselEnv_errors(env),
                             [&] { BaseNodeWalker_walk(&none, Node_find_boolean_type(nm())); }),
            2);
  EXPECT_NE(printed().find("unhandled node type: 145"), std::string::npos);
}

TEST_F(NodeWalkerTest, ADeepSpineIsWalkedWithoutTheCallStack) {
  node_ptr spine = NodeMgr_new_node(nm(), TRUEEXP, Nil, Nil);
  const int depth = 1000000;
  for (int i = 0; i < depth; ++i)
    spine = NodeMgr_new_node(nm(), NOT, spine, Nil);
  struct Counter : BaseNodeWalker {
    using BaseNodeWalker::BaseNodeWalker;
    long visits = 0;
    // Answering 0 throughout makes each node count twice, before and after its child.
    int visit(node_ptr, int) override {
      ++visits;
      return 0;
    }
  } counter(env, "counter");
  BaseNodeWalker_walk(&counter, spine);
  // A million NOT nodes and the one leaf, two visits each: 2 * 1000001 = 2000002.
  EXPECT_EQ(counter.visits, 2L * (depth + 1));
}

// The replacement against a recursive substitution on random trees with
// random subtrees mapped; and down a spine deeper than any call stack.
TEST_F(NodeWalkerTest, ReplacementEqualsARecursiveSubstitution) {
  std::mt19937 rng(117);
  // Inside the loop this walker has no mappings and only supplies children codes; each round
  // replaces with its own walker, so no mapping leaks into the next round.
  ReplaceExprWalker_ptr w = ReplaceExprWalker_create(env);
  EXPECT_STREQ(w->name, "replace expr walker");
  for (int round = 0; round < 200; ++round) {
    node_ptr t = tree(rng, 1 + round % 6);
    std::vector<node_ptr> all;
    // The worklist gathers the nodes reachable through walked children, so each mapping drawn
    // below starts from a node the replacement could come across.
    std::vector<node_ptr> todo{t};
    while (!todo.empty()) {
      node_ptr n = todo.back();
      todo.pop_back();
      all.push_back(n);
      const int code = base_node_walker_get_children_code(w, n);
      if ((code & 1) != 0 && car(n) != Nil) todo.push_back(car(n));
      if ((code & 2) != 0 && cdr(n) != Nil) todo.push_back(cdr(n));
    }
    std::map<node_ptr, node_ptr> mapping;
    ReplaceExprWalker_ptr r = ReplaceExprWalker_create(env);
    for (int i = 0; i < 3; ++i) {
      // The same node can be drawn twice. The map then keeps the later target, and the walker is
      // held to the same rule.
      node_ptr from = all[rng() % all.size()];
      node_ptr to = NodeMgr_find_node(nm(), NUMBER, reinterpret_cast<node_ptr>(i), Nil);
      mapping[from] = to;
      ReplaceExprWalker_add_mapping(r, from, to);
    }
    std::function<node_ptr(node_ptr)> reference = [&](node_ptr n) -> node_ptr {
      if (n == Nil) return Nil;
      // A mapped node is answered before its children are looked at, so the outermost mapping
      // wins: with both a NOT and its operand mapped, the operand's mapping has no effect there.
      // The target itself is not searched for further replacements.
      if (auto m = mapping.find(n); m != mapping.end()) return m->second;
      const int code = base_node_walker_get_children_code(w, n);
      if (code == 0) return n;
      // Rebuilding through find_node yields one shared node per type and children, which lets the
      // test compare the two results by address. Nodes with walked children are rebuilt even if
      // nothing below them changed.
      return NodeMgr_find_node(nm(), node_get_type(n), (code & 1) != 0 ? reference(car(n)) : car(n),
                               (code & 2) != 0 ? reference(cdr(n)) : cdr(n));
    };
    EXPECT_EQ(ReplaceExprWalker_replace(r, t), reference(t)) << round;
    // Presets only: a second replacement gives the same node.
    EXPECT_EQ(ReplaceExprWalker_replace(r, t), reference(t)) << round;
    ReplaceExprWalker_destroy(r);
  }
  EXPECT_EQ(ReplaceExprWalker_replace(w, Nil), Nil);
  node_ptr atom = NodeMgr_new_node(nm(), TRUEEXP, Nil, Nil);
  node_ptr spine = atom;
  const int depth = 1000000;
  for (int i = 0; i < depth; ++i)
    spine = NodeMgr_new_node(nm(), NOT, spine, Nil);
  node_ptr f = NodeMgr_find_node(nm(), FALSEEXP, Nil, Nil);
  // Only the innermost node is mapped, so the replacement has to carry the change up through all
  // the NOT nodes.
  ReplaceExprWalker_add_mapping(w, atom, f);
  node_ptr r = ReplaceExprWalker_replace(w, spine);
  int n = 0;
  // Stepping down with a loop keeps the check itself off the call stack. Both the count and the
  // node it ends on matter: a shortened spine would fail the first, an unreplaced leaf the second.
  for (; r != Nil && node_get_type(r) == NOT; r = car(r))
    ++n;
  EXPECT_EQ(n, depth);
  EXPECT_EQ(r, f);
  ReplaceExprWalker_destroy(w);
}

// Every variable has a finite domain, which the test of the refused infinite monitor depends on.
const char kFinite[] = "MODULE main\n"
                       "VAR x : boolean; y : boolean; s : 0..3;\n";

class RewriterTest : public TimedEnvTest {
protected:
  // The model is read first; the layer for the monitors and the hierarchy are then made on its
  // symbol table.
  void SetUp() override {
    TimedEnvTest::SetUp();
    ASSERT_EQ(read(kFinite, "go"), 0) << printed();
    layer = SymbTable_create_layer(st(), "monitors", SYMB_LAYER_POS_DEFAULT);
    hierarchy = FlatHierarchy_create(st());
  }
  // The hierarchy and the layer go before the base class tears down the environment they were made
  // in.
  void TearDown() override {
    FlatHierarchy_destroy(hierarchy);
    SymbTable_remove_layer(st(), layer);
    TimedEnvTest::TearDown();
  }
  SymbLayer_ptr layer = nullptr;
  FlatHierarchy_ptr hierarchy = nullptr;
};

TEST_F(RewriterTest, NextBecomesAMonitorWithItsDefinition) {
  NextRewriter_ptr r = NextRewriter_create(env, "next");
  node_ptr plain = flat("x & y");
  // The result is a pair: car holds the rewritten expression and cdr the definitions of its
  // monitors, Nil if there was no next().
  node_ptr res = NextRewriter_rewrite(r, plain, hierarchy, layer);
  EXPECT_EQ(wff(car(res)), wff(plain));
  EXPECT_EQ(cdr(res), Nil);
  res = NextRewriter_rewrite(r, flat("x & next(y)"), hierarchy, layer);
  EXPECT_EQ(wff(car(res)), "(x & \"__next(y)__\")");
  EXPECT_EQ(wff(cdr(res)), " G \"__next(y)__\" = next(y)");
  // Each call has only its own definitions.
  res = NextRewriter_rewrite(r, flat("next(x)"), hierarchy, layer);
  EXPECT_EQ(wff(cdr(res)), " G \"__next(x)__\" = next(x)");
  // Unlike the definitions, the declared monitors add up in the layer over the calls: one for
  // next(y) and one for next(x).
  EXPECT_EQ(SymbLayer_get_symbols_num(layer), 2);
  NextRewriter_destroy(r);
}

TEST_F(RewriterTest, OneMonitorPerAtTimeExpression) {
  AtExprRewriter_ptr r = AtExprRewriter_create(env);
  // Three at-time expressions, two of them equal, so two monitors are expected and the first one's
  // name appears twice in the result.
  node_ptr e = flat("(x @F~ y) & !(x @F~ y) | (s @O~ y) = 2");
  EXPECT_TRUE(AtExprRewriter_is_rewriting_needed(r, e));
  EXPECT_FALSE(AtExprRewriter_is_rewriting_needed(r, flat("x & y")));
  node_ptr res = AtExprRewriter_rewrite(r, e, hierarchy, layer);
  EXPECT_EQ(wff(car(res)), "((\"__(x @F~ y)__\" & !\"__(x @F~ y)__\") | \"__(s @O~ y)__\" = 2)");
  EXPECT_EQ(SymbLayer_get_symbols_num(layer), 2);
  EXPECT_NE(cdr(res), Nil);
  // A second rewriting finds the monitor declared.
  res = AtExprRewriter_rewrite(r, flat("(x @F~ y)"), hierarchy, layer);
  EXPECT_EQ(SymbLayer_get_symbols_num(layer), 2);
  EXPECT_EQ(wff(car(res)), "\"__(x @F~ y)__\"");
  // A next() in the sampled expression gets its monitor and definition,
  // which join the constraint.
  res = AtExprRewriter_rewrite(r, flat("(next(x) @O~ y)"), hierarchy, layer);
  // The monitor is named after the expression as written, with next(x) still in it, although the
  // constraint works with the monitor of next(x).
  EXPECT_EQ(wff(car(res)), "\"__(next(x) @O~ y)__\"");
  EXPECT_NE(wff(cdr(res)).find("\"__next(x)__\" = next(x)"), std::string::npos) << wff(cdr(res));
  AtExprRewriter_destroy(r);
}

TEST_F(RewriterTest, AnInfiniteMonitorInAFiniteModelIsRefused) {
  AtExprRewriter_ptr r = AtExprRewriter_create(env);
  // The sampled expression is the real constant 1.5, so its monitor would need a real type, which
  // the finite model does not admit.
  node_ptr e = flat("(1.5 @F~ y) > 1.0");
  EXPECT_EQ(ErrorMgr_protect(TesselEnv_errors(env),
                             [&] { (void)AtExprRewriter_rewrite(r, e, hierarchy, layer); }),
            2);
  EXPECT_NE(printed().find("ERROR: failed to compute monitor type for: `1.5`\n"
                           "cannot declare infinite state variable in finite state system.\n"),
            std::string::npos);
  AtExprRewriter_destroy(r);
}

// The unused third parameter is the context argument of the sort, passed as nullptr below. The
// order agrees with the plain pointer comparison of std::sort.
int by_address(node_ptr a, node_ptr b, void*) {
  return a < b ? -1 : a > b ? 1 : 0;
}

TEST(NodeVectorTest, GrowthShrinkSortAndHandOver) {
  NodeVector_ptr v = NodeVector_create();
  std::vector<node_ptr> values;
  // Made-up addresses that must never be dereferenced. As 401 is prime and does not divide 7919,
  // the 40 values are distinct and none is Nil; they start 2400, 1592, 784, so they are not sorted
  // beforehand.
  for (std::uintptr_t i = 1; i <= 40; ++i)
    values.push_back(reinterpret_cast<node_ptr>((i * 7919) % 401 * 8));
  EXPECT_EQ(NodeVector_push(v, values[0]), 0u);
  EXPECT_EQ(v->capacity, 2u);
  NodeVector_push(v, values[1]);
  NodeVector_push(v, values[2]);
  EXPECT_EQ(v->capacity, 4u);
  NodeVector_reserve(v, 0);
  // The argument is a total capacity, not extra room: with 3 elements held, room for 3 more would
  // have needed 6.
  NodeVector_reserve(v, 3);
  EXPECT_EQ(v->capacity, 4u);
  // Shrinking to more than the current size changes nothing; shrinking to 0 below also gives up
  // the array.
  NodeVector_shrink(v, 5);
  EXPECT_EQ(v->size, 3u);
  NodeVector_shrink(v, 0);
  EXPECT_EQ(v->items, nullptr);
  EXPECT_EQ(v->capacity, 0u);
  // Sorting 16 or more elements and fewer gives the sorted order.
  for (std::size_t n : {5u, 15u, 16u, 40u}) {
    NodeVector_clear(v);
    for (std::size_t i = 0; i < n; ++i)
      NodeVector_push(v, values[i]);
    NodeVector_sort(v, by_address, nullptr);
    std::vector<node_ptr> want(values.begin(), values.begin() + static_cast<long>(n));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(std::vector<node_ptr>(v->items, v->items + v->size), want) << n;
  }
  NodeVector_ptr w = NodeVector_create();
  NodeVector_copy(v, w);
  EXPECT_EQ(w->size, v->size);
  // Both vectors hold the 40 elements of the last sorting round here, so the call returns 40 and
  // leaves 80 in w.
  EXPECT_EQ(NodeVector_append(w, v), v->size);
  EXPECT_EQ(w->size, 2 * v->size);
  NodeVector_resize(w, 3, Nil);
  EXPECT_EQ(w->size, 3u);
  // The swap gives v the 3 elements and w the 40, which is why 40 is the count handed to acquire
  // further down.
  NodeVector_swap(v, w);
  EXPECT_EQ(v->size, 3u);
  // Release passes the array to the caller and leaves the vector empty. Getting the same pointer
  // back after acquire shows that the array is adopted, not copied.
  node_ptr* array = NodeVector_release(w);
  EXPECT_EQ(w->items, nullptr);
  NodeVector_acquire(w, array, 40);
  EXPECT_EQ(NodeVector_release(w), array);
  // After the second release the test owns the array and frees it with std::free, so the vector's
  // storage has to come from the malloc family.
  std::free(array);
  NodeVector_destroy(v);
  NodeVector_destroy(w);

  PairVector_ptr p = PairVector_create();
  // The vector does not own its pairs: popping leaves this one alive, and the test destroys it.
  Pair_ptr pair = Pair_create(nullptr, nullptr);
  EXPECT_EQ(PairVector_push(p, pair), 0u);
  PairVector_pop(p);
  EXPECT_EQ(p->size, 0u);
  Pair_destroy(pair);
  PairVector_destroy(p);
}

} // namespace
