// Symbolic encodings of sugar automata: the breakpoint encoding over L and
// R variables accepts, by an explicit search over their valuations, the
// lassos that the automaton's expansion accepts; the names of a first
// encoding in a fresh process; the choice encoding's values.
#include "tessel/wff/expr_mgr_fixture.h"

#include "caldra/core/sugar/sugarTessel.h"
#include "psl_letters.h"
#include "sugar_fixture.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/parser/psl/PslNode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using namespace sugar_test;

namespace {

// The checks below run on a product graph built by hand: a state pairs one valuation of the L and
// R variables with a lasso position, so acceptance becomes a search for a reachable cycle.
class EncodingTest : public ExprMgrTest {
protected:
  // The default initialisers of a and b run before this body, so both atoms are created before the
  // dependency package is set up and the variables are declared.
  EncodingTest() {
    DependencyPkg_init(env);
    bool_var("a");
    bool_var("b");
  }
  ~EncodingTest() override { DependencyPkg_quit(env); }

  node_ptr a = atom("a"), b = atom("b");
  node_ptr P(int op, node_ptr l, node_ptr r = Nil) { return n(op, l, r); }

  // Whether the encoding accepts the lasso: some run over valuations of the
  // L and R variables from a state satisfying I, each step satisfying TLR
  // on the letter, with Rempty infinitely often.
  bool accepts(Sugar_Automaton_SMV_ptr smv, const Lasso& w) {
    // Bit k of a valuation is the value of vars[k], in the order of the LR list; eval and the
    // enumeration below share this numbering.
    std::vector<node_ptr> vars;
    for (node_ptr l = smv->LR; l != Nil; l = cdr(l))
      vars.push_back(car(l));
    // With n variables there are 2^n valuations, 8 for n = 3, and each state tries them all as
    // successors. The shift needs n below the width of unsigned.
    const unsigned count = 1u << vars.size();
    struct State {
      unsigned bits;
      int pos;
      bool operator<(const State& o) const { return bits != o.bits ? bits < o.bits : pos < o.pos; }
    };
    // The lambda receives itself as self because it cannot name itself while recursing. Plain
    // variables read from now, those under NEXT from next, and propositions from letter.
    auto eval = [&](auto& self, node_ptr e, unsigned now, unsigned next, int letter) -> bool {
      switch (node_get_type(e)) {
      case TRUEEXP:
        return true;
      case FALSEEXP:
        return false;
      case NOT:
        return !self(self, car(e), now, next, letter);
      case AND:
        return self(self, car(e), now, next, letter) && self(self, cdr(e), now, next, letter);
      case OR:
        return self(self, car(e), now, next, letter) || self(self, cdr(e), now, next, letter);
      case IMPLIES:
        return !self(self, car(e), now, next, letter) || self(self, cdr(e), now, next, letter);
      // The successor valuation takes the place of the current one. No valuation follows it, so 0
      // is passed on: expressions are expected to nest NEXT at most one deep.
      case NEXT:
        return self(self, car(e), next, 0, letter);
      default:
        break;
      }
      // The symbol stands for its definition and is replaced by it. Like the variable lookup that
      // follows, this compares node addresses, so it relies on equal nodes being shared.
      if (e == smv->Rempty_symbol) return self(self, smv->Rempty, now, next, letter);
      for (size_t k = 0; k < vars.size(); ++k)
        if (vars[k] == e) return ((now >> k) & 1u) != 0;
      // Whatever is neither a connective, a variable nor the Rempty symbol is taken as a
      // proposition of the letter.
      return pslHolds(e, static_cast<unsigned>(letter));
    };
    auto step = [&](unsigned s, unsigned t, int letter) {
      return eval(eval, smv->TLR, s, t, letter);
    };
    std::map<State, std::vector<State>> succ;
    // Successors are computed once per state, as both searches ask for them repeatedly. The
    // returned reference stays valid because std::map does not move its elements when others are
    // inserted.
    auto successors = [&](const State& x) -> const std::vector<State>& {
      auto it = succ.find(x);
      if (it != succ.end()) return it->second;
      std::vector<State> out;
      for (unsigned t = 0; t < count; ++t)
        if (step(x.bits, t, w.letter(x.pos))) out.push_back({t, w.next(x.pos)});
      return succ.emplace(x, out).first->second;
    };
    std::set<State> seen;
    std::vector<State> work;
    for (unsigned s = 0; s < count; ++s)
      if (eval(eval, smv->I, s, 0, 0) && seen.insert({s, 0}).second) work.push_back({s, 0});
    while (!work.empty()) {
      State x = work.back();
      work.pop_back();
      for (const State& y : successors(x))
        if (seen.insert(y).second) work.push_back(y);
    }
    // Only loop positions can repeat, since the successor of the last position is the first one of
    // v. A prefix state is skipped because no cycle passes through it.
    for (const State& x : seen) {
      if (x.pos < static_cast<int>(w.u.size()) || !eval(eval, smv->Rempty, x.bits, 0, 0)) continue;
      // on a cycle through itself
      std::set<State> back;
      // The search starts from a copy of the successors, not from x itself, so x counts only when
      // it is reached again after at least one step; a self-loop is enough.
      std::vector<State> todo(successors(x));
      while (!todo.empty()) {
        State y = todo.back();
        todo.pop_back();
        if (y.bits == x.bits && y.pos == x.pos) return true;
        if (!back.insert(y).second) continue;
        for (const State& z : successors(y))
          todo.push_back(z);
      }
    }
    return false;
  }

  std::string out;
  // Runs body with the output stream captured in `out`.
  template <class Body> void captureOutput(Body body) {
    StreamMgr_ptr streams = STREAM_MGR(TesselEnv_get_value(env, ENV_STREAM_MANAGER));
    FILE* f = std::tmpfile();
    // Everything body prints through the stream manager lands in the temporary file. The normal
    // stream is put back before the file is read.
    StreamMgr_set_output_stream(streams, f);
    body();
    StreamMgr_reset_output_stream(streams);
    // Flushing and rewinding are needed between writing to a stdio file and reading it. Clearing
    // out then leaves just the text of the latest body.
    std::fflush(f);
    std::rewind(f);
    out.clear();
    char buf[512];
    std::size_t k;
    while ((k = std::fread(buf, 1, sizeof buf, f)) > 0)
      out.append(buf, k);
    std::fclose(f);
  }
};

TEST_F(EncodingTest, BreakpointEncodingsAcceptTheLassosOfTheExpansion) {
  node_ptr r = P(PSL_SERE_CONCAT, P(PSL_SERE, a), P(PSL_SERE, b));
  const std::vector<node_ptr> formulas = {
      P(PSL_ALWAYS, P(PSL_EVENTUALLY_STRONG, a)),
      P(PSL_UNTIL, a, b),
      P(PSL_UNTIL_STRONG, a, P(PSL_NEXT, b)),
      P(PSL_ALWAYS, P(IMPLIES, a, P(PSL_NEXT_STRONG, b))),
      P(PSL_SUFFIX_IMPL_OVERLAP, P(COLON, r, P(PSL_EVENTUALLY_STRONG, a))),
      P(PSL_NEVER, r),
      P(OR, P(PSL_ALWAYS, a), P(PSL_EVENTUALLY_STRONG, P(AND, a, b))),
      P(RELEASES, a, b),
      P(PSL_BEFORE, a, b),
      P(AND, P(PSL_ALWAYS, P(PSL_EVENTUALLY_STRONG, a)),
        P(PSL_ALWAYS, P(PSL_EVENTUALLY_STRONG, b))),
  };
  // Each entry is {u, v} with a in bit 0 and b in bit 1: {{0}, {1, 2}} is one letter with neither,
  // then a alone and b alone in turn forever.
  const std::vector<Lasso> lassos = {{{}, {1}},     {{}, {2}},        {{0}, {1, 2}}, {{3}, {0}},
                                     {{1, 2}, {3}}, {{2}, {1, 0, 2}}, {{}, {0, 3}},  {{1}, {2, 0}}};
  int checked = 0;
  for (node_ptr f : formulas)
    for (bool negated : {false, true}) {
      SugarAutomaton_ptr aut =
          negated ? SugarTesselAutomatonNot(env, f) : Sugar_TesselAutomatonGenerate(env, f);
      // The explicit search grows exponentially with the number of variables, so larger automata
      // are passed over; the count at the end ensures that enough remain.
      if (lsLength(aut->nodes) > 5) {
        Sugar_AutomatonFree(aut);
        continue;
      }
      SugarAutomaton_ptr x = Sugar_AutomatonExpand(aut);
      Sugar_Automaton_SMV_ptr encodings[3];
      captureOutput([&] {
        encodings[0] = Sugar_AutomatonGetSMV(st, aut, 1);
        encodings[1] = Sugar_AutomatonGetSMV(st, aut, 0);
        encodings[2] = Sugar_AutomatonGetSMV_opt(st, aut, 1);
      });
      // The reference verdict comes from the expanded automaton because acceptsLasso follows one
      // destination per edge and one node per initial conjunction, which the alternating automaton
      // need not offer.
      for (const Lasso& w : lassos) {
        const bool want = acceptsLasso(x, w.u, w.v);
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(accepts(encodings[k], w), want)
              << wff(f) << (negated ? " negated" : "") << " encoding " << k;
      }
      ++checked;
      for (auto* e : encodings)
        Sugar_Automaton_SMVFree(env, e);
      Sugar_AutomatonFree(x);
      Sugar_AutomatonFree(aut);
    }
  // Ten formulas, each plain and negated, give 20 candidates, and at least half must have been
  // small enough to check.
  EXPECT_GE(checked, 10);
}

TEST_F(EncodingTest, FirstNamesInAFreshProcessAndAnAllAcceptingAutomaton) {
  // In this style the death test runs its statement in a newly executed process, so encodings made
  // by earlier tests cannot have advanced the numbers in the names.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto body = [&] {
    // Results are counted and handed over as the exit code, because expectation failures inside
    // the child process would not reach the parent's test result.
    int failures = 0;
    // every location accepting
    SugarAutomaton_ptr aut = build(2, {{0, {1}, {"a"}}, {1, {1}, {"TRUE"}}}, {{0}}, {0, 1});
    Sugar_Automaton_SMV_ptr smv = nullptr;
    captureOutput([&] { smv = Sugar_AutomatonGetSMV(st, aut, 1); });
    if (wff(smv->Rempty_symbol) != "__Rempty__1") ++failures;
    for (node_ptr l = smv->L; l != Nil; l = cdr(l))
      if (wff(car(l)).rfind("qL_1_", 0) != 0) ++failures;
    // no R variable
    if (smv->R != Nil || out.find("-- Set R is empty!!!!\n") == std::string::npos) ++failures;
    // With no R variable there is no obligation left to wait for, so Rempty is constantly true.
    if (node_get_type(smv->Rempty) != TRUEEXP) ++failures;
    Sugar_Automaton_SMVFree(env, smv);
    // Encoding the same automaton again must take the next number, even though the first encoding
    // has been freed.
    captureOutput([&] { smv = Sugar_AutomatonGetSMV(st, aut, 1); });
    if (wff(smv->Rempty_symbol) != "__Rempty__2") ++failures;
    Sugar_Automaton_SMVFree(env, smv);
    Sugar_AutomatonFree(aut);
    std::exit(failures);
  };
  EXPECT_EXIT(body(), testing::ExitedWithCode(0), "");
}

TEST_F(EncodingTest, ChoiceVariablesNumberTheEdgesOfALocation) {
  // one location with three edges, two of them with equal labels
  SugarAutomaton_ptr aut =
      build(4, {{0, {1}, {"a"}}, {0, {2}, {"b"}}, {0, {3}, {"a"}}}, {{0}}, {1, 2, 3});
  Sugar_Automaton_SMV_ptr smv = Sugar_AutomatonGetSMVD(env, aut);
  // The next lines take the list apart with car and cdr, so the test stops here if it is empty.
  ASSERT_NE(smv->R, Nil);
  EXPECT_EQ(cdr(smv->R), Nil);
  EXPECT_EQ(node_get_type(car(smv->R)), VAR);
  // The value beside the VAR node is the number of edges leaving the location, 3 here, and the
  // loop below looks for one choice value per edge.
  EXPECT_EQ(node_get_int(cdr(car(smv->R))), 3);
  const std::string tlr = wff(smv->TLR);
  for (const char* value : {"= 3", "= 2", "= 1"})
    EXPECT_NE(tlr.find(value), std::string::npos) << tlr;
  // the two a-edges come first (their group first), in reverse edge order
  EXPECT_LT(tlr.find("qL3"), tlr.find("qL1")) << tlr;
  EXPECT_LT(tlr.find("qL1"), tlr.find("qL2")) << tlr;
  Sugar_Automaton_SMVFree(env, smv);
  Sugar_AutomatonFree(aut);
}

} // namespace
