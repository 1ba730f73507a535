// Proof graphs: the reference cases of the two well-formedness checks (with
// their loop and unit-node lists) and the printout; on random graphs the
// zero-delay check against a strongly-connected-component search over the
// zero-delay arcs, every reported loop read as a loop of zero-delay arcs.
// Proof-graph files: the reader's cases (names, comments, quoted atoms,
// keywords, illegal characters, syntax errors) and the resolution messages.
#include "../compile/caldra_env_fixture.h"

#include "caldra/core/crmc/ParsePGraph.h"
#include "caldra/core/crmc/ProofGraph.h"

#include "tessel/core/utils/UStringMgr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Shared helpers that write graphs and loops as short strings. A test owns each graph it gets from
// graph() and must destroy it.
class ProofGraphTest : public CaldraEnvTest {
protected:
  node_ptr id(const std::string& s) {
    // The same name gives the same node again, so a later id("a") refers to the node already in
    // the graph, and loops can be compared by pointer.
    return NodeMgr_find_node(
        nm(), ATOM,
        reinterpret_cast<node_ptr>(UStringMgr_find_string(TesselEnv_strings(env), s.c_str())), Nil);
  }
  std::string names(const ProofGraph_loop_list& l) {
    std::string out;
    for (node_ptr n : l)
      out += (out.empty() ? "" : " -> ") + wff(n);
    return out;
  }
  // A graph of single-letter nodes added in the order given; arcs "ab"
  // (zero delay a to b) or "a(b" (unit delay).
  ProofGraph_ptr graph(const std::string& nodes, const std::vector<std::string>& arcs) {
    ProofGraph_ptr g = ProofGraph_create();
    for (char c : nodes)
      EXPECT_TRUE(ProofGraph_add_assert(g, id(std::string(1, c))));
    for (const std::string& a : arcs) {
      // Three characters mean a unit delay: "a(b" has its target at index 2 and passes false for
      // zero delay, while "ab" has its target at index 1 and passes true.
      const bool unit = a.size() == 3;
      EXPECT_TRUE(ProofGraph_add_arc(g, id(a.substr(0, 1)), id(a.substr(unit ? 2 : 1, 1)), !unit))
          << a;
    }
    return g;
  }
  std::string printout(ProofGraph_ptr g) {
    FILE* f = std::tmpfile();
    ProofGraph_print(g, TesselEnv_wff_printer(env), f);
    // The stream was just written, and C requires a repositioning before the same stream is read.
    std::rewind(f);
    std::string s;
    // c is an int so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(f)) != EOF;)
      s.push_back(static_cast<char>(c));
    std::fclose(f);
    return s;
  }
};

TEST_F(ProofGraphTest, ReferenceCasesOfTheTwoChecks) {
  struct Case {
    const char* nodes;
    std::vector<std::string> arcs;
    const char* zero_loop; // "" for none
    bool unit_fails;
    const char* unit_loop;
    const char* units;
  };
  // A reported loop opens at the node added last, so swapping "ab" for "ba" turns b -> a -> b into
  // a -> b -> a, and an arc from a node to itself lists that node three times. The unit-delay
  // check accepts a circular pair but refuses the three-node loop and the lone arc a(b, which
  // closes no loop; the units listed are the targets of the unit-delay arcs, the latest first.
  const Case cases[] = {
      {"", {}, "", false, "", ""},
      {"a", {"aa"}, "a -> a -> a", false, "", ""},
      {"ab", {"ab", "ba"}, "b -> a -> b", false, "", ""},
      {"ba", {"ab", "ba"}, "a -> b -> a", false, "", ""},
      {"abcd", {"ab", "ac", "bd", "cd"}, "", false, "", ""},
      {"ab", {"a(b", "ba"}, "", false, "", ""},
      {"abc", {"a(b", "b(c", "ca"}, "", true, "a -> b -> c -> a", "c b"},
      {"ab", {"a(b", "b(a"}, "", false, "", ""},
      {"ab", {"a(b"}, "", true, "", "b"},
  };
  for (const Case& c : cases) {
    ProofGraph_ptr g = graph(c.nodes, c.arcs);
    ProofGraph_loop_list loop, units;
    const bool zero = ProofGraph_check_no_zero_delay_loops(g, &loop);
    // The result is true when a loop exists, so a non-empty expected loop stands for true. The
    // unit-delay check below likewise returns true on failure.
    EXPECT_EQ(zero, *c.zero_loop != '\0') << c.nodes;
    if (zero) {
      EXPECT_EQ(names(loop), c.zero_loop) << c.nodes;
    }
    // Both checks write to the same list; without this a zero-delay loop would still be there when
    // the second result is compared.
    loop.clear();
    EXPECT_EQ(ProofGraph_check_unit_delay_arcs(g, &loop, &units), c.unit_fails) << c.nodes;
    EXPECT_EQ(names(loop), c.unit_loop) << c.nodes;
    std::string u;
    for (node_ptr n : units)
      u += (u.empty() ? "" : " ") + wff(n);
    EXPECT_EQ(u, c.units) << c.nodes;
    ProofGraph_destroy(g);
  }
}

TEST_F(ProofGraphTest, AdditionsAndThePrintout) {
  ProofGraph_ptr g = ProofGraph_create();
  EXPECT_EQ(printout(g), "Proof GraphNodes: { }\nArcs : {\n}\nAssumptions: { }\n");
  // Nodes are printed with the latest addition first, so c, a, b comes out as b a c.
  for (const char* n : {"c", "a", "b"})
    EXPECT_TRUE(ProofGraph_add_assert(g, id(n)));
  EXPECT_FALSE(ProofGraph_add_assert(g, id("a")));
  EXPECT_TRUE(ProofGraph_add_zd_arc(g, id("b"), id("a")));
  EXPECT_TRUE(ProofGraph_add_ud_arc(g, id("b"), id("c")));
  EXPECT_TRUE(ProofGraph_set_assume(g, id("c")));
  EXPECT_FALSE(ProofGraph_set_assume(g, id("z")));
  EXPECT_FALSE(ProofGraph_add_zd_arc(g, id("b"), id("z")));
  // Arcs too are listed latest first, and parentheses mark a unit delay: b got the arc to a and
  // then the one to c, hence (c) a.
  EXPECT_EQ(printout(g), "Proof GraphNodes: { b a c }\nArcs : {\n  b <- { (c) a }\n  a <- { }\n"
                         "  c <- { }\n}\nAssumptions: { c }\n");
  // The same arc twice is accepted; the other kind to the same node is not.
  EXPECT_TRUE(ProofGraph_add_zd_arc(g, id("a"), id("c")));
  EXPECT_TRUE(ProofGraph_add_zd_arc(g, id("a"), id("c")));
  EXPECT_FALSE(ProofGraph_add_ud_arc(g, id("a"), id("c")));
  // The question answered is whether the second node can be reached from the first, over arcs of
  // either kind. No cycle exists here, yet b reaches c, and a node counts as reaching itself
  // without an arc; c has no arcs, so it does not reach b.
  EXPECT_TRUE(ProofGraph_is_node_in_loop(g, id("b"), id("c")));
  EXPECT_TRUE(ProofGraph_is_node_in_loop(g, id("a"), id("a")));
  EXPECT_FALSE(ProofGraph_is_node_in_loop(g, id("c"), id("b")));
  EXPECT_TRUE(ProofGraph_is_assumption(g, id("c")));
  EXPECT_TRUE(ProofGraph_is_assert(g, id("a")));
  ProofGraph_destroy(g);
}

TEST_F(ProofGraphTest, ZeroDelayLoopsAgreeWithStronglyConnectedComponents) {
  // The fixed seed repeats the same graphs on every run, so a reported round number can be found
  // again.
  std::mt19937 gen(20261229u);
  for (int round = 0; round < 10000; ++round) {
    const int n = 1 + static_cast<int>(gen() % 7);
    // Between 0 and 2n arcs on at most seven nodes, which yields graphs with and without loops.
    const int m = static_cast<int>(gen() % (2 * n + 1));
    ProofGraph_ptr g = ProofGraph_create();
    std::vector<node_ptr> ids;
    for (int i = 0; i < n; ++i) {
      ids.push_back(id("n" + std::to_string(i)));
      ProofGraph_add_assert(g, ids.back());
    }
    std::vector<std::vector<int>> zero(n);
    for (int k = 0; k < m; ++k) {
      const int a = static_cast<int>(gen() % n), b = static_cast<int>(gen() % n);
      const bool zd = gen() % 3 != 0;
      // An arc is refused when the pair already has one of the other kind. Only accepted
      // zero-delay arcs are copied, or the model would hold arcs that the graph lacks: after a
      // unit arc from 0 to 1, a zero-delay one between them must not count. An arc accepted twice
      // is copied twice, which does not change the components.
      if (ProofGraph_add_arc(g, ids[a], ids[b], zd) && zd) zero[a].push_back(b);
    }
    // Tarjan's components: a zero-delay loop exists when a component has
    // two nodes or a node has an arc to itself.
    std::vector<int> index(n, -1), low(n, 0), stack;
    std::vector<bool> on(n, false);
    int counter = 0;
    bool cyclic = false;
    // A std::function, because the lambda has to call itself through the captured name.
    std::function<void(int)> visit = [&](int v) {
      index[v] = low[v] = counter++;
      stack.push_back(v);
      on[v] = true;
      for (int w : zero[v]) {
        // An arc to itself leaves the component at one node, so the size test below would miss it.
        if (w == v) cyclic = true;
        if (index[w] < 0) {
          visit(w);
          low[v] = std::min(low[v], low[w]);
        } else if (on[w]) {
          // Only nodes still on the stack can share v's component; an index from a finished
          // component must not lower v.
          low[v] = std::min(low[v], index[w]);
        }
      }
      // v is the first node visited in its component, and everything above it on the stack belongs
      // to it. For 0 -> 1 -> 0, node 1 gets low 0 and is not a root; node 0 then pops 1 and 0,
      // which gives size 2 and a cycle.
      if (low[v] == index[v]) {
        int size = 0;
        // Starting at -1, which is no node, makes the body run at least once, so v itself is
        // popped and counted.
        for (int w = -1; w != v; ++size) {
          w = stack.back();
          stack.pop_back();
          on[w] = false;
        }
        if (size > 1) cyclic = true;
      }
    };
    // The graph may fall into unconnected parts, so the search restarts from every node not yet
    // visited.
    for (int v = 0; v < n; ++v)
      if (index[v] < 0) visit(v);
    ProofGraph_loop_list loop;
    const bool found = ProofGraph_check_no_zero_delay_loops(g, &loop);
    ASSERT_EQ(found, cyclic) << "round " << round;
    if (found) {
      // The list repeats its first node at the end, so two nodes give three entries; an arc from a
      // node to itself is also reported with three.
      ASSERT_GE(loop.size(), 3u);
      EXPECT_EQ(loop.front(), loop.back());
      for (std::size_t k = 0; k + 1 < loop.size(); ++k) {
        bool arc = false;
        // Some arc must lead to the next entry with zero delay; a unit-delay arc between the same
        // nodes would not make the loop real.
        for (ProofArc_ptr a : *ProofGraph_get_arcs(g, loop[k]))
          arc = arc || (ProofArc_is_zero_delay(a) && ProofArc_get_id(a) == loop[k + 1]);
        EXPECT_TRUE(arc) << "round " << round << ": " << names(loop);
      }
    }
    ProofGraph_destroy(g);
  }
}

class ProofFileTest : public ProofGraphTest {
protected:
  void SetUp() override {
    ProofGraphTest::SetUp();
    // The declared names cover the kinds that resolution tells apart: p1 and p2 are invariants, p3
    // has G on top, p4 is LTL without it, and c1 is CTL.
    load("MODULE main\nVAR x : boolean; m : boolean;\n"
         "INVARSPEC NAME p1 := x;\nINVARSPEC NAME p2 := !x | x;\n"
         "LTLSPEC NAME p3 := G x;\nLTLSPEC NAME p4 := F x;\nCTLSPEC NAME c1 := AG x;\n"
         "");
    // Drops the output of loading, so that the first parse returns only its own messages.
    printed();
  }
  // The parse's outcome and what it printed.
  bool parse(const std::string& text, std::string* out, ParsePGraph_ptr* keep = nullptr) {
    ParsePGraph_ptr pg = ParsePGraph_create(env);
    const bool ok = ParsePGraph_parse_from_string(pg, text.c_str());
    *out = printed();
    // With keep, the caller takes over the parse result even when the parse failed, and must
    // destroy it; otherwise it ends here.
    if (keep != nullptr)
      *keep = pg;
    else
      ParsePGraph_destroy(pg);
    return ok;
  }
  // The graph's printout, or the messages of the failure.
  std::string resolve(const std::string& text) {
    ParsePGraph_ptr pg = nullptr;
    std::string out;
    if (!parse(text, &out, &pg)) {
      ParsePGraph_destroy(pg);
      return "parse: " + out;
    }
    ProofGraph_ptr g = ParsePGraph2ProofGraph(env, pg);
    // The proof graph stands on its own once built, so the parse result can go before the printout
    // and on both outcomes.
    ParsePGraph_destroy(pg);
    if (g == nullptr) return printed();
    const std::string s = printout(g);
    ProofGraph_destroy(g);
    return s;
  }
};

// The tests run in batch mode: a syntax error then ends the parse through
// the error manager, after the input-atom stack.
#define BATCH "\n\nParsing error while reading proof graph.\n"

TEST_F(ProofFileTest, TheReaderAcceptsAndRefuses) {
  struct Case {
    const char* text;
    bool ok;
    const char* out;
  };
  // Keywords match in lower case and as whole words, so ASSERT and asserts are syntax errors, and
  // a missing last semicolon is reported at the empty token on the final line. A minus in an index
  // and a quote left open stop at the character itself, with a different message. Names are not
  // looked up here: m.p[2] is accepted although the model has no such property.
  const Case cases[] = {
      {"", true, ""},
      {"-- only a comment\n/-- and a\nlong one --/\n", true, ""},
      {"assert p1;\nassert p2", false, "line 2: at token \"\": syntax error\n" BATCH},
      {"ASSERT p1;", false, "line 1: at token \"ASSERT\": syntax error\n" BATCH},
      {"asserts p1;", false, "line 1: at token \"asserts\": syntax error\n" BATCH},
      {"assert p[-1];", false,
       "While parsing proof graph file: illegal character\n\t \"-\"\nParsing error while reading "
       "proof graph.\n"},
      {"assert p1; using p1, (p2) prove p3; assume p1;", true, ""},
      {"assert m.p[2]; assert \"a b\";\nassert p1--x;", true, ""},
      {"using prove p1;", false, "line 1: at token \"prove\": syntax error\n" BATCH},
      {"assert \"open;", false,
       "While parsing proof graph file: illegal character\n\t \"\"\"\nParsing error while "
       "reading proof graph.\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(parse(c.text, &out), c.ok) << c.text;
    EXPECT_EQ(out, c.out) << c.text;
  }
}

TEST_F(ProofFileTest, NamesKeepTheirShape) {
  ParsePGraph_ptr pg = nullptr;
  std::string out;
  ASSERT_TRUE(
      parse("assert m.p[2]; assert \"a b\"; assert p1--x; using q, (r) prove s;", &out, &pg));
  const auto& as = ParsePGraph_get_assertions(pg);
  ASSERT_EQ(as.size(), 3u);
  // Most recent first.
  EXPECT_EQ(node_get_type(as[0]), ATOM);
  // Inside a name the two dashes do not open a comment, so the whole text is one atom.
  EXPECT_EQ(wff(as[0]), "p1--x");
  EXPECT_EQ(wff(as[1]), "\"a b\"");
  // The first statement comes last in the list: m.p[2] is an ARRAY node over the DOT of m and p
  // and the number 2.
  ASSERT_EQ(node_get_type(as[2]), ARRAY);
  EXPECT_EQ(node_get_type(car(as[2])), DOT);
  EXPECT_EQ(node_get_type(cdr(as[2])), NUMBER);
  node_ptr proving = ParsePGraph_get_proving(pg).front();
  EXPECT_EQ(node_get_type(proving), IMPLIES);
  // The left side of the IMPLIES is the list of assumptions. One written in parentheses is wrapped
  // in NEXT, so r needs one more car than the plain q.
  node_ptr refs = car(proving);
  EXPECT_EQ(node_get_type(car(refs)), NEXT); // the last written first
  EXPECT_EQ(wff(car(car(refs))), "r");
  EXPECT_EQ(wff(car(cdr(refs))), "q");
  ParsePGraph_destroy(pg);
}

TEST_F(ProofFileTest, ResolutionMessages) {
  struct Case {
    const char* text;
    const char* out;
  };
  // Assumptions are added in reverse of their writing, so in "using p1, (p1)" the unit-delay arc
  // goes in first and the plain one is refused. Two plain p1 are accepted and leave two arcs.
  // Assuming p2 fails although the model declares it, because it was not asserted, and p4 cannot
  // take a unit-delay arc because its top operator is F.
  const Case cases[] = {
      {"assert p1; assert p3; assume p1;\nusing (p1) prove p3;",
       "Proof GraphNodes: { p1 p3 }\nArcs : {\n  p1 <- { }\n  p3 <- { (p1) }\n}\nAssumptions: { "
       "p1 }\n"},
      {"assert nosuch;", "No property named \"nosuch\" has been declared in the SMV input file\n"},
      {"assert \"a b\";",
       "No property named \"\"a b\"\" has been declared in the SMV input file\n"},
      {"assert c1;",
       "Property named \"c1\" is of type CTL\nExpected only reference to LTL or Invar\n"},
      {"assert p1; assert p1;",
       "Failing to add assertion into the proof graph.\nThe proof node \"p1\" is already in the "
       "proof graph\n"},
      {"assert p1; assume p2;",
       "Failing to set assumption flag to the proof node \"p2\"\nProof node \"p2\" does not "
       "exist.\n"},
      {"assert p1; using p1 prove b;", "The proof objective \"b\" does not exists.\n"},
      {"assert p1; using p2 prove p1;",
       "The assumption \"p2\" for proof objective \"p1\" does not exists.\n"},
      {"assert p1; assert p4; using (p1) prove p4;",
       "The form \"using (p) prove q;\" can only be used if both p and q\nare either invariants or "
       "the top level temporal operator is \"G\"\np = p1\nq = p4\n"},
      {"assert p1; assert p2; using p1, (p1) prove p2;",
       "Failing to add zero delay proof arc from node \"p2\" to node \"p1\"\nArc has been already "
       "declated as a unit delay one.\n"},
      {"assert p1; assert p2; using p1, p1 prove p2;",
       "Proof GraphNodes: { p1 p2 }\nArcs : {\n  p1 <- { }\n  p2 <- { p1 p1 }\n}\nAssumptions: { "
       "}\n"},
      {"assert p1--x;", "No property named \"p1--x\" has been declared in the SMV input file\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(resolve(c.text), c.out) << c.text;
}

TEST_F(ProofFileTest, ManyStatementsParse) {
  std::string text;
  // Long enough to show a reader whose stack grows with the number of statements.
  for (int i = 0; i < 100000; ++i)
    text += "assume p1;\n";
  std::string out;
  ParsePGraph_ptr pg = nullptr;
  EXPECT_TRUE(parse("assert p1;\n" + text, &out, &pg)) << out;
  // Repeated assumptions are not merged while parsing: each statement leaves its own entry.
  EXPECT_EQ(ParsePGraph_get_assumptions(pg).size(), 100000u);
  ParsePGraph_destroy(pg);
}

} // namespace
