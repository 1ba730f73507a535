// Hash-consing, unshared nodes, table growth, chunk allocation and the cons
// list operations of the node manager.
#include "node_fixture.h"

#include "../utils/streams_fixture.h"

#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"

#include "tessel/core/utils/parser_lineno.h"

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

namespace {

using NodeMgrTest = NodeEnvTest;

TEST_F(NodeMgrTest, SharedNodesIgnoreTheLineAndKeepTheFirst) {
  tessel_yylineno = 7;
  node_ptr a = atom("a");
  node_ptr e1 = NodeMgr_find_node(nodemgr, AND, a, a);
  tessel_yylineno = 12;
  node_ptr e2 = NodeMgr_find_node(nodemgr, AND, a, a);
  EXPECT_EQ(e1, e2);
  EXPECT_EQ(node_get_lineno(e2), 7);
  EXPECT_NE(NodeMgr_find_node(nodemgr, OR, a, a), e1);
  EXPECT_NE(NodeMgr_find_node(nodemgr, AND, a, Nil), e1);
  // Types are 16-bit: bits above 15 take no part.
  EXPECT_EQ(NodeMgr_find_node(nodemgr, AND + 65536, a, a), e1);
  tessel_yylineno_reset();
}

TEST_F(NodeMgrTest, SerialsFollowCreationAcrossChunks) {
  // Three chunks' worth of fresh nodes: each serial above the one before.
  node_ptr a = atom("serial");
  std::uint64_t last = NodeMgr_node_serial(nodemgr, a);
  for (int i = 0; i < 3000; ++i) {
    node_ptr n = NodeMgr_find_node(nodemgr, NUMBER, NODE_FROM_INT(1000000 + i), Nil);
    std::uint64_t s = NodeMgr_node_serial(nodemgr, n);
    ASSERT_GT(s, last) << i;
    last = s;
  }
}

TEST_F(NodeMgrTest, UnsharedNodesAreNeverShared) {
  node_ptr a = atom("a");
  node_ptr shared = NodeMgr_find_node(nodemgr, CONS, a, Nil);
  node_ptr fresh = NodeMgr_new_node(nodemgr, CONS, a, Nil);
  node_ptr cell = NodeMgr_cons(nodemgr, a, Nil);
  node_ptr lined = NodeMgr_new_lined_node(nodemgr, CONS, a, Nil, 42);
  EXPECT_NE(fresh, shared);
  EXPECT_NE(cell, shared);
  EXPECT_NE(cell, fresh);
  EXPECT_EQ(node_get_lineno(lined), 42);
  EXPECT_EQ(NodeMgr_find_atom(nodemgr, fresh), shared);
  EXPECT_EQ(NodeMgr_find_atom(nodemgr, Nil), Nil);

  // Freeing a shared node changes nothing; an unshared one is reused.
  NodeMgr_free_node(nodemgr, shared);
  EXPECT_EQ(NodeMgr_find_node(nodemgr, CONS, a, Nil), shared);
  EXPECT_EQ(node_get_type(shared), CONS);
  NodeMgr_free_node(nodemgr, fresh);
  EXPECT_EQ(NodeMgr_new_node(nodemgr, NUMBER, Nil, Nil), fresh);
}

TEST_F(NodeMgrTest, ASharedNodeIsItsOwnAnswerOnlyInItsOwnManager) {
  // find_atom answers a shared node of the manager with itself; an equal
  // node of another manager, shared there or not, gets this manager's own.
  node_ptr a = atom("a");
  node_ptr mine = NodeMgr_find_node(nodemgr, AND, a, a);
  EXPECT_EQ(NodeMgr_find_atom(nodemgr, mine), mine);
  NodeMgr_ptr other = NodeMgr_create(env);
  node_ptr theirs = NodeMgr_find_node(other, AND, a, a);
  node_ptr their_fresh = NodeMgr_new_node(other, AND, a, a);
  EXPECT_NE(theirs, mine);
  EXPECT_TRUE(NodeMgr_is_shared(other, theirs));
  EXPECT_FALSE(NodeMgr_is_shared(nodemgr, theirs));
  EXPECT_FALSE(NodeMgr_is_shared(other, their_fresh));
  EXPECT_EQ(NodeMgr_find_atom(nodemgr, theirs), mine);
  EXPECT_EQ(NodeMgr_find_atom(nodemgr, their_fresh), mine);
  EXPECT_EQ(NodeMgr_find_atom(other, mine), theirs);
  // A record taken out of the table and made again unshared is no longer
  // its own answer.
  node_ptr gone = NodeMgr_find_node(other, OR, a, a);
  NodeMgr_unshare_node(other, gone);
  node_ptr reused = NodeMgr_new_node(other, OR, a, a);
  ASSERT_EQ(reused, gone);
  EXPECT_FALSE(NodeMgr_is_shared(other, reused));
  node_ptr found = NodeMgr_find_atom(other, reused);
  EXPECT_NE(found, reused);
  EXPECT_EQ(found, NodeMgr_find_node(other, OR, a, a));
  NodeMgr_self_check(other);
  NodeMgr_destroy(other);
}

TEST_F(NodeMgrTest, AnUnsharedNodeLeavesTheTableAndIsReused) {
  // Many nodes in the chains, then some taken out from anywhere in them:
  // the others stay found, the table stays consistent, the records are
  // reused and a later find makes the node anew.
  node_ptr a = atom("a");
  std::vector<node_ptr> nodes;
  for (int i = 0; i < 3000; ++i)
    nodes.push_back(NodeMgr_find_node(nodemgr, CONTEXT, a, NODE_FROM_INT(i)));
  const std::uint64_t shared = NodeMgr_get_shared_count(nodemgr);
  NodeMgr_unshare_node(nodemgr, NodeMgr_new_node(nodemgr, CONTEXT, a, Nil)); // unshared: kept
  for (int i = 0; i < 3000; i += 7)
    NodeMgr_unshare_node(nodemgr, nodes[i]);
  EXPECT_EQ(shared - 429, NodeMgr_get_shared_count(nodemgr));
  NodeMgr_self_check(nodemgr);
  EXPECT_FALSE(NodeMgr_is_shared(nodemgr, nodes[2996]));
  EXPECT_EQ(NodeMgr_new_node(nodemgr, NUMBER, Nil, Nil), nodes[2996]);
  for (int i = 0; i < 3000; ++i) {
    if (i % 7 != 0) {
      ASSERT_EQ(NodeMgr_find_node(nodemgr, CONTEXT, a, NODE_FROM_INT(i)), nodes[i]);
    }
  }
  node_ptr again = NodeMgr_find_node(nodemgr, CONTEXT, a, NODE_FROM_INT(7));
  EXPECT_TRUE(NodeMgr_is_shared(nodemgr, again));
  EXPECT_EQ(again, NodeMgr_find_node(nodemgr, CONTEXT, a, NODE_FROM_INT(7)));
  NodeMgr_self_check(nodemgr);
}

TEST_F(NodeMgrTest, TransientNodesAreReleasedUnlessFoundOrKeptOutsideTheirSpan) {
  node_ptr x = atom("x");
  node_ptr before = NodeMgr_find_node(nodemgr, PLUS, x, x);
  const std::uint64_t shared = NodeMgr_get_shared_count(nodemgr);
  NodeMgr_start_transient(nodemgr);
  EXPECT_EQ(NodeMgr_find_node(nodemgr, PLUS, x, x), before); // an old node stays what it is
  std::vector<node_ptr> sums;
  for (int i = 0; i < 100; ++i) {
    node_ptr k = NodeMgr_find_node(nodemgr, NUMBER, NODE_FROM_INT(1000 + i), Nil);
    sums.push_back(NodeMgr_find_node(nodemgr, GE, NodeMgr_find_node(nodemgr, PLUS, x, k), k));
  }
  node_ptr held = NodeMgr_find_node(nodemgr, MINUS, x, NodeMgr_find_node(nodemgr, MINUS, x, x));
  NodeMgr_end_transient(nodemgr);
  EXPECT_EQ(NodeMgr_transient_count(nodemgr), 302u);
  EXPECT_TRUE(NodeMgr_is_shared(nodemgr, sums[0]));
  NodeMgr_self_check(nodemgr);
  // Found again outside the span: kept, with the transient nodes it holds.
  EXPECT_EQ(NodeMgr_find_node(nodemgr, GE, car(sums[7]), cdr(sums[7])), sums[7]);
  // Kept by a lasting structure: the same.
  NodeMgr_keep_transient(nodemgr, held);
  EXPECT_EQ(NodeMgr_transient_count(nodemgr), 297u);
  // Taken out one by one: no longer transient either.
  NodeMgr_unshare_node(nodemgr, sums[9]);
  EXPECT_EQ(NodeMgr_transient_count(nodemgr), 296u);
  NodeMgr_release_transient(nodemgr);
  EXPECT_EQ(NodeMgr_transient_count(nodemgr), 0u);
  EXPECT_EQ(NodeMgr_get_shared_count(nodemgr), shared + 5);
  NodeMgr_self_check(nodemgr);
  EXPECT_TRUE(NodeMgr_is_shared(nodemgr, sums[7]));
  EXPECT_TRUE(NodeMgr_is_shared(nodemgr, car(sums[7])));
  EXPECT_TRUE(NodeMgr_is_shared(nodemgr, cdr(sums[7])));
  EXPECT_TRUE(NodeMgr_is_shared(nodemgr, cdr(held)));
  EXPECT_FALSE(NodeMgr_is_shared(nodemgr, sums[8]));
  EXPECT_EQ(NodeMgr_find_node(nodemgr, PLUS, x, x), before);
  // Made anew after the release: a node like any other.
  node_ptr again = NodeMgr_find_node(nodemgr, NUMBER, NODE_FROM_INT(1008), Nil);
  EXPECT_TRUE(NodeMgr_is_shared(nodemgr, again));
  EXPECT_EQ(NodeMgr_transient_count(nodemgr), 0u);
  NodeMgr_self_check(nodemgr);
}

// An identifier text new to the table that the reader interns in a span
// (an observation naming an unknown variable) goes with the release,
// unless an identifier leaf of the table holds it or it was made lasting;
// a text known before stays what it is.
TEST_F(NodeMgrTest, IdentifierTextsOfASpanGoWithTheRelease) {
  string_ptr known = UStringMgr_find_string(strings, "known");
  const std::size_t before = UStringMgr_transient_count(strings);
  NodeMgr_start_transient(nodemgr);
  EXPECT_EQ(NodeMgr_identifier_text(nodemgr, "known"), known);
  NodeMgr_identifier_text(nodemgr, "zz1");
  string_ptr kept = NodeMgr_identifier_text(nodemgr, "zz2");
  string_ptr held = NodeMgr_identifier_text(nodemgr, "zz3");
  node_ptr kept_leaf = NodeMgr_find_node(nodemgr, ATOM, reinterpret_cast<node_ptr>(kept), Nil);
  NodeMgr_end_transient(nodemgr);
  node_ptr held_leaf = NodeMgr_find_node(nodemgr, ATOM, reinterpret_cast<node_ptr>(held), Nil);
  EXPECT_EQ(UStringMgr_transient_count(strings), before + 3);
  EXPECT_EQ(NodeMgr_transient_size(nodemgr), NodeMgr_transient_count(nodemgr) + before + 3);
  NodeMgr_keep_transient(nodemgr, kept_leaf); // a lasting leaf makes its text lasting
  EXPECT_EQ(UStringMgr_transient_count(strings), before + 2);
  NodeMgr_release_transient(nodemgr);
  // zz3's leaf, made outside the span, holds it; zz1 is freed.
  EXPECT_EQ(UStringMgr_transient_count(strings), before + 1);
  EXPECT_STREQ(UStringMgr_get_string_text(kept), "zz2");
  EXPECT_STREQ(UStringMgr_get_string_text(held), "zz3");
  EXPECT_EQ(car(held_leaf), reinterpret_cast<node_ptr>(held));
  EXPECT_EQ(UStringMgr_find_string(strings, "zz2"), kept);
  EXPECT_STREQ(UStringMgr_get_string_text(NodeMgr_identifier_text(nodemgr, "zz1")), "zz1");
  NodeMgr_self_check(nodemgr);
}

// Past a deadline, node creation unwinds to the recovery point once (the
// table stays whole and the flag says why); without a point, or before
// the deadline, or once cleared, nodes are made as ever.
TEST_F(NodeMgrTest, ADeadlineEndsTheWorkThatMakesNodes) {
  using Clock = std::chrono::steady_clock;
  node_ptr a = atom("deadline");
  const auto make_many = [&](int from) {
    for (int i = from; i < from + 10000; ++i)
      NodeMgr_find_node(nodemgr, AND, a,
                        NodeMgr_find_numeral(nodemgr, NUMBER, std::to_string(i).c_str()));
  };
  NodeMgr_set_deadline(nodemgr, Clock::now() + std::chrono::hours(1));
  EXPECT_EQ(ErrorMgr_protect(errmgr, [&] { make_many(0); }), 0);
  EXPECT_FALSE(NodeMgr_deadline_passed(nodemgr));
  NodeMgr_set_deadline(nodemgr, Clock::now());
  EXPECT_EQ(ErrorMgr_protect(errmgr, [&] { make_many(10000); }), 2);
  EXPECT_TRUE(NodeMgr_deadline_passed(nodemgr));
  // Spent: the next work goes on, and so does work without a point.
  EXPECT_EQ(ErrorMgr_protect(errmgr, [&] { make_many(20000); }), 0);
  NodeMgr_set_deadline(nodemgr, Clock::now());
  make_many(30000);
  EXPECT_FALSE(NodeMgr_deadline_passed(nodemgr));
  NodeMgr_clear_deadline(nodemgr);
  EXPECT_EQ(ErrorMgr_protect(errmgr, [&] { make_many(40000); }), 0);
  NodeMgr_self_check(nodemgr);
}

// A word number a new value makes in a span goes with the last leaf that
// holds it, unless it is found again, or its leaf kept or made lasting,
// outside the span.
TEST_F(NodeMgrTest, WordNumbersOfASpanGoWithTheirLeaves) {
  startup.start(WordNumber_init, WordNumber_quit);
  WordNumberMgr_ptr words = TesselEnv_words(env);
  auto word = [&](int value) { return WordNumberMgr_integer_to_word_number(words, value, 16); };
  auto leaf = [&](WordNumber_ptr w, int type = NUMBER_UNSIGNED_WORD) {
    return NodeMgr_find_node(nodemgr, type, reinterpret_cast<node_ptr>(w), Nil);
  };
  node_ptr old_leaf = leaf(word(1));
  const std::size_t before = WordNumberMgr_count(words);
  for (int round = 0; round < 3; ++round) {
    NodeMgr_start_transient(nodemgr);
    EXPECT_EQ(leaf(word(1)), old_leaf); // an old word number stays what it is
    std::vector<node_ptr> leaves;
    for (int i = 0; i < 100; ++i)
      leaves.push_back(leaf(word(1000 + i)));
    word(5000); // folded, never a leaf
    NodeMgr_end_transient(nodemgr);
    // The second time round, the three made lasting are old already.
    EXPECT_EQ(WordNumberMgr_transient_count(words), round == 0 ? 101u : 98u);
    word(1005);                                 // found again outside the span
    NodeMgr_keep_transient(nodemgr, leaves[7]); // its leaf kept
    leaf(reinterpret_cast<WordNumber_ptr>(car(leaves[9])), NUMBER_SIGNED_WORD); // a lasting leaf
    NodeMgr_release_transient_except(nodemgr, {leaves[11]}); // its leaf held, still transient
    EXPECT_EQ(WordNumberMgr_transient_count(words), 1u);
    EXPECT_EQ(WordNumberMgr_count(words), before + 4);
    for (int i : {5, 7, 9}) {
      EXPECT_EQ("0ud16_" + std::to_string(1000 + i),
                WordNumber_to_based_string(word(1000 + i), 10, false));
    }
    EXPECT_STREQ("0ud16_1011", WordNumber_to_based_string(
                                   reinterpret_cast<WordNumber_ptr>(car(leaves[11])), 10, false));
    NodeMgr_release_transient(nodemgr); // nothing holds the last one now
    EXPECT_EQ(WordNumberMgr_transient_count(words), 0u);
    EXPECT_EQ(WordNumberMgr_count(words), before + 3);
    NodeMgr_self_check(nodemgr);
  }
  // Made anew after the releases, outside a span: lasting, with its value.
  WordNumber_ptr again = word(1050);
  EXPECT_EQ(WordNumberMgr_transient_count(words), 0u);
  EXPECT_STREQ("0ud16_1050", WordNumber_to_based_string(again, 10, false));
}

TEST_F(NodeMgrTest, HitsMoveOnePlaceTowardsTheHeadAndStayFound) {
  // Many nodes, each found again several times: chains are reordered by the
  // hits and every node must stay reachable and unique.
  std::vector<node_ptr> nodes;
  for (int i = 0; i < 5000; ++i)
    nodes.push_back(NodeMgr_find_node(nodemgr, NUMBER, NODE_FROM_INT(i), Nil));
  for (int round = 0; round < 3; ++round)
    for (int i = 4999; i >= 0; i -= 3) {
      ASSERT_EQ(NodeMgr_find_node(nodemgr, NUMBER, NODE_FROM_INT(i), Nil), nodes[i]);
    }
  for (int i = 0; i < 5000; ++i) {
    ASSERT_EQ(NodeMgr_find_node(nodemgr, NUMBER, NODE_FROM_INT(i), Nil), nodes[i]);
  }
}

TEST_F(NodeMgrTest, GrowsOnlyWhenTheLoadExceedsTheLimit) {
  const std::uint64_t before = NodeMgr_get_shared_count(nodemgr);
  ASSERT_EQ(NodeMgr_get_bucket_count(nodemgr), 65536U);
  // 55,706 / 65,536 is the first load above 0.85; the check runs at the
  // start of each call, so the call that creates that node does not grow.
  const int limit = 55706;
  std::vector<node_ptr> nodes;
  for (int i = 0; static_cast<std::uint64_t>(limit) > before + i; ++i)
    nodes.push_back(NodeMgr_find_node(nodemgr, NUMBER, NODE_FROM_INT(i), Nil));
  EXPECT_EQ(NodeMgr_get_shared_count(nodemgr), static_cast<std::uint64_t>(limit));
  EXPECT_EQ(NodeMgr_get_bucket_count(nodemgr), 65536U);
  // The next call, even a hit, grows the table.
  EXPECT_EQ(NodeMgr_find_node(nodemgr, NUMBER, NODE_FROM_INT(0), Nil), nodes[0]);
  EXPECT_EQ(NodeMgr_get_bucket_count(nodemgr), 131072U);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    ASSERT_EQ(NodeMgr_find_node(nodemgr, NUMBER, NODE_FROM_INT(static_cast<int>(i)), Nil),
              nodes[i]);
  }
  EXPECT_EQ(NodeMgr_get_shared_count(nodemgr), static_cast<std::uint64_t>(limit));
}

TEST_F(NodeMgrTest, ReserveGrowsOnceToTheSizeTheNodesWouldReachAndNeverShrinks) {
  std::vector<node_ptr> nodes;
  for (int i = 0; i < 1000; ++i)
    nodes.push_back(NodeMgr_find_node(nodemgr, NUMBER, NODE_FROM_INT(i), Nil));
  const std::uint64_t count = NodeMgr_get_shared_count(nodemgr);
  // Room for what the table holds: nothing changes.
  NodeMgr_reserve(nodemgr, 1000);
  EXPECT_EQ(NodeMgr_get_bucket_count(nodemgr), 65536U);
  // 400,000 more: the first size whose 0.85 load holds them, in one step.
  NodeMgr_reserve(nodemgr, 400000);
  EXPECT_EQ(NodeMgr_get_bucket_count(nodemgr), 524288U);
  NodeMgr_reserve(nodemgr, 10);
  EXPECT_EQ(NodeMgr_get_bucket_count(nodemgr), 524288U);
  EXPECT_EQ(NodeMgr_get_shared_count(nodemgr), count);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    ASSERT_EQ(NodeMgr_find_node(nodemgr, NUMBER, NODE_FROM_INT(static_cast<int>(i)), Nil),
              nodes[i]);
  }
  NodeMgr_self_check(nodemgr);
  // Growth goes on from the reserved size.
  const int more = static_cast<int>(524288 * 0.85) + 2 - static_cast<int>(count);
  for (int i = 0; i < more; ++i)
    NodeMgr_find_node(nodemgr, NUMBER, NODE_FROM_INT(1000 + i), Nil);
  EXPECT_EQ(NodeMgr_get_bucket_count(nodemgr), 1048576U);
}

TEST_F(NodeMgrTest, SelfCheckPassesOnAPopulatedTableAndNamesAChangedSharedNode) {
  test_streams::Sink sink;
  auto* streams = static_cast<StreamMgr_ptr>(TesselEnv_get_value(env, ENV_STREAM_MANAGER));
  StreamMgr_set_error_stream(streams, sink.file);
  // Past the first growth, with nodes of several types and shapes.
  std::vector<node_ptr> nodes;
  for (int i = 0; i < 60000; ++i)
    nodes.push_back(NodeMgr_find_node(nodemgr, NUMBER, NODE_FROM_INT(i), Nil));
  for (int i = 1; i < 5000; ++i)
    nodes.push_back(NodeMgr_find_node(nodemgr, i % 2 ? AND : OR, nodes[i - 1], nodes[i]));
  ASSERT_GT(NodeMgr_get_bucket_count(nodemgr), 65536U);
  EXPECT_EQ(ErrorMgr_protect(errmgr, [&] { NodeMgr_self_check(nodemgr); }), 0);
  EXPECT_EQ(sink.text, "");

  // Shared nodes must never change in place: a changed one no longer sits
  // where its hash points, or duplicates another.
  struct Case {
    const char* name;
    node_ptr changed;
    node_ptr left; // the left child it is given
  };
  const Case cases[] = {
      {"new left child", nodes[60010], nodes[7]},
      {"copy of another node", nodes[3], NODE_FROM_INT(4)},
  };
  for (const Case& c : cases) {
    sink.text.clear();
    node_ptr saved = car(c.changed);
    setcar(c.changed, c.left);
    EXPECT_EQ(ErrorMgr_protect(errmgr, [&] { NodeMgr_self_check(nodemgr); }), 2) << c.name;
    EXPECT_NE(sink.text.find("*** internal error *** \nNodeMgr self-check: "), std::string::npos)
        << c.name << ": " << sink.text;
    setcar(c.changed, saved);
  }
  // A shared node without its manager's tag would be looked up where it
  // is not its own answer.
  sink.text.clear();
  const std::uint16_t tag = nodes[11]->shared_in;
  nodes[11]->shared_in = 0;
  EXPECT_EQ(ErrorMgr_protect(errmgr, [&] { NodeMgr_self_check(nodemgr); }), 2);
  EXPECT_NE(sink.text.find("does not carry its manager's tag"), std::string::npos) << sink.text;
  nodes[11]->shared_in = tag;
  EXPECT_EQ(ErrorMgr_protect(errmgr, [&] { NodeMgr_self_check(nodemgr); }), 0);
  StreamMgr_reset_error_stream(streams);
}

TEST_F(NodeMgrTest, NodeCreationIsAnInterruptPollPoint) {
  node_ptr a = atom("a");
  node_ptr shared = NodeMgr_find_node(nodemgr, NOT, a, Nil);
  ErrorMgr_interrupt_handler(SIGINT);
  // A hit creates nothing and does not poll.
  EXPECT_EQ(NodeMgr_find_node(nodemgr, NOT, a, Nil), shared);
  node_ptr made = Nil;
  EXPECT_EQ(ErrorMgr_protect(errmgr, [&] { made = NodeMgr_new_node(nodemgr, NOT, a, a); }), 2);
  EXPECT_EQ(made, Nil);
  EXPECT_FALSE(ErrorMgr_interrupt_pending());
  EXPECT_NE(NodeMgr_new_node(nodemgr, NOT, a, a), Nil);
}

// Without a recovery point node creation goes on and the interrupt stays
// pending; the first creation under a point unwinds to it.
TEST_F(NodeMgrTest, InterruptWithoutRecoveryPointEndsTheNextProtectedCreation) {
  node_ptr a = atom("a");
  ASSERT_FALSE(ErrorMgr_long_jmp_armed(errmgr));
  ErrorMgr_interrupt_handler(SIGINT);
  EXPECT_NE(NodeMgr_new_node(nodemgr, NOT, a, Nil), Nil);
  EXPECT_TRUE(ErrorMgr_interrupt_pending());
  node_ptr made = Nil;
  EXPECT_EQ(ErrorMgr_protect(errmgr, [&] { made = NodeMgr_new_node(nodemgr, AND, a, a); }), 2);
  EXPECT_EQ(made, Nil);
  EXPECT_FALSE(ErrorMgr_interrupt_pending());
  EXPECT_EQ(ErrorMgr_protect(errmgr, [&] { made = NodeMgr_new_node(nodemgr, AND, a, a); }), 0);
  EXPECT_NE(made, Nil);
}

TEST_F(NodeMgrTest, ChunksHold1022Nodes) {
  NodeMgr_ptr fresh = NodeMgr_create(env);
  EXPECT_EQ(NodeMgr_get_memory_in_use(fresh), 0U);
  for (int i = 0; i < 1022; ++i)
    NodeMgr_new_node(fresh, NUMBER, NODE_FROM_INT(i), Nil);
  const std::uint64_t one_chunk = NodeMgr_get_memory_in_use(fresh);
  EXPECT_GT(one_chunk, 0U);
  NodeMgr_new_node(fresh, NUMBER, Nil, Nil);
  EXPECT_EQ(NodeMgr_get_memory_in_use(fresh), 2 * one_chunk);
  NodeMgr_destroy(fresh);
}

TEST_F(NodeMgrTest, ChunksPastAHugePageComeFromBlocksWithSerialsInCreationOrder) {
  // 150 chunks: the first huge page's worth from the heap, the rest carved
  // from blocks; serials still follow creation, each chunk counts once, and
  // the manager frees both kinds.
  NodeMgr_ptr fresh = NodeMgr_create(env);
  std::uint64_t last = 0;
  for (int i = 0; i < 150 * 1022; ++i) {
    node_ptr n = NodeMgr_new_node(fresh, NUMBER, NODE_FROM_INT(i), Nil);
    const std::uint64_t s = NodeMgr_node_serial(fresh, n);
    if (i > 0) {
      ASSERT_GT(s, last) << i;
    }
    last = s;
  }
  NodeMgr_ptr one = NodeMgr_create(env);
  NodeMgr_new_node(one, NUMBER, Nil, Nil);
  EXPECT_EQ(NodeMgr_get_memory_in_use(fresh), 150 * NodeMgr_get_memory_in_use(one));
  NodeMgr_destroy(one);
  NodeMgr_destroy(fresh);
}

TEST_F(NodeMgrTest, ConsListOperations) {
  node_ptr a = atom("a"), b = atom("b"), c = atom("c"), d = atom("d"), e = atom("e");
  using V = std::vector<node_ptr>;

  EXPECT_EQ(llength(list({a, b, c})), 3);
  EXPECT_TRUE(in_list(b, list({a, b})));
  EXPECT_FALSE(in_list(c, list({a, b})));
  EXPECT_EQ(last(list({a, b, c})), c);
  EXPECT_EQ(elements(odd_elements(nodemgr, list({a, b, c, d, e}))), (V{a, c, e}));
  EXPECT_EQ(elements(even_elements(nodemgr, list({a, b, c, d, e}))), (V{b, d}));
  EXPECT_EQ(even_elements(nodemgr, list({a})), Nil);
  EXPECT_EQ(elements(node_subtract(nodemgr, list({b, d}), list({a, b, c, d}))), (V{a, c}));
  EXPECT_EQ(elements(node_subtract(nodemgr, Nil, list({a, b}))), (V{a, b}));
  EXPECT_EQ(elements(Node_conslist_add(nodemgr, list({b}), a)), (V{a, b}));

  // Empty lists.
  EXPECT_EQ(copy_list(nodemgr, Nil), Nil);
  EXPECT_EQ(reverse_ns(nodemgr, Nil), Nil);
  EXPECT_EQ(append_ns(nodemgr, Nil, Nil), Nil);
  node_ptr l2 = list({c});
  EXPECT_EQ(append(Nil, l2), l2);

  // Copies leave the originals alone; in-place operations relink.
  node_ptr l = list({a, b, c});
  node_ptr copy = copy_list(nodemgr, l);
  EXPECT_NE(copy, l);
  EXPECT_EQ(elements(copy), (V{a, b, c}));
  EXPECT_EQ(elements(reverse_ns(nodemgr, l)), (V{c, b, a}));
  EXPECT_EQ(elements(l), (V{a, b, c}));
  EXPECT_EQ(elements(append_ns(nodemgr, l, list({d}))), (V{a, b, c, d}));
  EXPECT_EQ(elements(l), (V{a, b, c}));
  node_ptr r = reverse(l);
  EXPECT_EQ(elements(r), (V{c, b, a}));
  EXPECT_EQ(elements(append(r, list({d, e}))), (V{c, b, a, d, e}));

  // Removing an absent element copies the list and frees the given cells.
  node_ptr given = list({a, b});
  node_ptr second = cdr(given);
  node_ptr rest = Node_conslist_remove(nodemgr, given, c);
  EXPECT_EQ(elements(rest), (V{a, b}));
  EXPECT_NE(rest, given);
  EXPECT_EQ(NodeMgr_cons(nodemgr, Nil, Nil), second); // its cells are free again
  EXPECT_EQ(elements(Node_conslist_remove(nodemgr, list({a, b, a}), a)), (V{b}));

  EXPECT_TRUE(Node_is_conslist(Nil));
  EXPECT_TRUE(Node_is_conslist(list({a, b})));
  EXPECT_FALSE(Node_is_conslist(NodeMgr_cons(nodemgr, a, b)));

  EXPECT_EQ(elements(map_param(
                nodemgr,
                [](node_ptr x, void* arg) -> node_ptr {
                  return x == static_cast<node_ptr>(arg) ? Nil : x;
                },
                list({a, b}), a)),
            (V{Nil, b}));
  EXPECT_EQ(elements(map2(
                nodemgr, [](node_ptr x, node_ptr) { return x; }, list({a, b}), list({c, d, e}))),
            (V{a, b}));

  node_ptr x = a, y = b;
  swap_nodes(&x, &y);
  EXPECT_EQ(x, b);
  EXPECT_EQ(y, a);
}

TEST_F(NodeMgrTest, PackageKeepsItsMastersUnderTheirKeys) {
  EXPECT_TRUE(TesselEnv_has_value(env, ENV_WFF_PRINTER));
  EXPECT_TRUE(TesselEnv_has_value(env, ENV_IWFF_PRINTER));
  EXPECT_TRUE(TesselEnv_has_value(env, ENV_SEXP_PRINTER));
  node_pkg_quit(env);
  EXPECT_FALSE(TesselEnv_has_value(env, ENV_WFF_PRINTER));
  EXPECT_FALSE(TesselEnv_has_value(env, ENV_NODE_MGR));
  // A key that already holds a value is left alone by the init.
  void* mine = MasterPrinter_create(env);
  TesselEnv_set_value(env, ENV_SEXP_PRINTER, mine);
  node_pkg_init(env);
  EXPECT_EQ(TesselEnv_get_value(env, ENV_SEXP_PRINTER), mine);
  nodemgr = NODE_MGR(TesselEnv_get_value(env, ENV_NODE_MGR));
}

} // namespace
