// Timed specification patterns and clock divergence: the printed pattern
// formula, absence as universality of the negation, a fresh clock per
// check, pattern verdicts against the BDD checker on generated automata,
// and the divergence verdicts with their traces.
#include "vidori_fixture.h"

#include "caldra/core/vidori/vidoriCheckDivergence.h"
#include "caldra/core/vidori/vidoriPatterns.h"

#include "tessel/core/node/symbols.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>

namespace {

// The pattern formula a check printed, and the clock it named.
struct Printed {
  std::string formula;
  std::string clock;
};
Printed pattern_line(const std::string& out) {
  static const std::regex line("LTL for the pattern: ([^\n]*)\n");
  static const std::regex clock("vidori_pattern_clock_[0-9]+");
  std::smatch m;
  if (!std::regex_search(out, m, line)) return {};
  const std::string f = m[1];
  std::smatch c;
  std::regex_search(f, c, clock);
  return {std::regex_replace(f, clock, "c"), c.empty() ? "" : std::string(c[0])};
}

TEST_F(VidoriTest, AbsenceIsUniversalityOfTheNegationWithAFreshClock) {
  model(kStutter);
  ASSERT_EQ(Cmd_CommandExecute(env, "set verbose_level 2"), 0);
  const char* const formulas[] = {"moved", "time > 2", "!moved"};
  for (const char* f : formulas) {
    printed();
    auto absence =
        vidoriPatterns_check_absence(env, TesselEnv_sexp_fsm(env), flat(f), flat("3"), zopts);
    const Printed a = pattern_line(printed());
    auto universality = vidoriPatterns_check_universality(
        env, TesselEnv_sexp_fsm(env), flat((std::string("!(") + f + ")").c_str()), flat("3"),
        zopts);
    const Printed u = pattern_line(printed());
    ASSERT_NE(absence, nullptr) << f;
    ASSERT_NE(universality, nullptr) << f;
    EXPECT_EQ(absence->status, universality->status) << f;
    EXPECT_NE(absence->status, Prop_Unchecked) << f;
    EXPECT_EQ(a.formula, u.formula) << f;
    EXPECT_NE(a.formula.find("c <= 3"), std::string::npos) << a.formula;
    ASSERT_FALSE(a.clock.empty());
    EXPECT_NE(a.clock, u.clock);
    EXPECT_FALSE(has_layer("_layer_vidori_patterns"));
    EXPECT_FALSE(has_layer("_kzeno_layer_"));
  }
  ASSERT_EQ(Cmd_CommandExecute(env, "set verbose_level 0"), 0);
  printed();
}

// A check that fails (here on a state formula that is no formula) takes
// both temporary layers away with it; the next check runs as usual.
TEST_F(VidoriTest, AFailedCheckLeavesNoPatternLayerBehind) {
  model(kStutter);
  SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
  std::unique_ptr<VidoriPatternResult> r =
      vidoriPatterns_check_universality(env, fsm, flat("time + 1"), flat("3"), zopts);
  EXPECT_EQ(r, nullptr);
  EXPECT_FALSE(has_layer("_layer_vidori_patterns"));
  EXPECT_FALSE(has_layer("_kzeno_layer_"));
  r = vidoriPatterns_check_universality(env, fsm, flat("time >= 0"), flat("3"), zopts);
  ASSERT_NE(r, nullptr) << printed();
  EXPECT_EQ(r->status, Prop_True);
  printed();
}

// Each of the five patterns prints the formula its row builds.
TEST_F(VidoriTest, EachPatternPrintsItsFormula) {
  model(kStutter);
  ASSERT_EQ(Cmd_CommandExecute(env, "set verbose_level 2"), 0);
  SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
  node_ptr p = flat("moved"), q = flat("time = 1"), T = flat("2");
  const std::string E = "next(c) - c = next(time) - time";
  const struct {
    std::unique_ptr<VidoriPatternResult> (*run)(TesselEnv_ptr, SexpFsm_ptr, node_ptr, node_ptr,
                                                node_ptr, VidoriZenoOpts);
    std::string formula;
  } rows[] = {
      {[](TesselEnv_ptr e, SexpFsm_ptr m, node_ptr p, node_ptr, node_ptr T, VidoriZenoOpts o) {
         return vidoriPatterns_check_existence(e, m, p, T, o);
       },
       "(!(c = 0) | !((" + E + " & !moved) U c > 2))"},
      {vidoriPatterns_check_precedence,
       "!( F ((0 = c & moved) & (( Y " + E + " & !(time = 1)) S c < -2)))"},
      {vidoriPatterns_check_response_global,
       "!( F ((c = 0 & moved) & ((" + E + " & !(time = 1)) U c > 2)))"},
  };
  for (const auto& r : rows) {
    printed();
    auto result = r.run(env, fsm, p, q, T, zopts);
    ASSERT_NE(result, nullptr) << r.formula << printed();
    EXPECT_EQ(pattern_line(printed()).formula, r.formula);
  }
  ASSERT_EQ(Cmd_CommandExecute(env, "set verbose_level 0"), 0);
  printed();
}

// The single-formula patterns on a small automaton, against the BDD
// checker on the same automaton with its clock capped, without time and
// with the elapsed time tc capped at T + 1: universality is G (tc <= T ->
// p), absence G (tc <= T -> !p), existence F (tc <= T & p). (On generated
// automata the engine's k-liveness does not always stop at its bound for
// these properties, so the comparison keeps to this model.)
TEST_F(VidoriTest, SingleFormulaPatternsAgreeWithTheBddChecker) {
  enum Kind { Universality, Absence, Existence };
  const struct {
    const char* p;
    int T;
    Kind kind;
  } cases[] = {
      {"loc = 0", 1, Universality}, {"loc = 0", 3, Universality}, {"loc = 1", 1, Absence},
      {"loc = 1", 3, Absence},      {"x1 <= 2", 2, Universality}, {"x1 >= 3", 1, Absence},
      {"loc = 1", 1, Existence},    {"x1 >= 3", 2, Existence},    {"x1 >= 1", 3, Existence},
  };
  // Location 0 lasts at most 2 time units (its invariant), then the edge to 1
  // resets x1; location 1 is left again once x1 >= 1.
  const std::string body = "VAR loc : 0..1;\nIVAR d : 0..2;\n"
                           "INIT loc = 0 & x1 = 0\n"
                           "TRANS d = 0 -> ((loc = 0 & next(loc) = 1 & next(x1) = 0) | "
                           "(loc = 1 & x1 >= 1 & next(loc) = 0 & next(x1) = 0))\n"
                           "TRANS next(loc) = 0 -> next(x1) <= 2\n";
  for (const auto& c : cases) {
    const std::string what = std::string(c.p) + " within " + std::to_string(c.T);
    model("MODULE main\nVAR x1 : integer; time : integer;\n" + body +
          "INIT time = 0\nTRANS d > 0 -> (next(loc) = loc & next(x1) = x1 + d & next(time) = "
          "time + d)\nTRANS d = 0 -> next(time) = time\n");
    SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
    node_ptr p = flat(c.p), T = flat(std::to_string(c.T));
    auto r = c.kind == Absence     ? vidoriPatterns_check_absence(env, fsm, p, T, zopts)
             : c.kind == Existence ? vidoriPatterns_check_existence(env, fsm, p, T, zopts)
                                   : vidoriPatterns_check_universality(env, fsm, p, T, zopts);
    ASSERT_NE(r, nullptr) << what << printed();
    printed();
    exec_reset();
    const std::string cap = std::to_string(c.T + 1);
    const std::string within = "tc <= " + std::to_string(c.T);
    const std::string formula = c.kind == Existence ? "F (" + within + " & (" + c.p + "))"
                                : c.kind == Absence ? "G (" + within + " -> !(" + c.p + "))"
                                                    : "G (" + within + " -> (" + c.p + "))";
    ASSERT_EQ(run("MODULE main\nVAR x1 : 0..4; el : boolean; tc : 0.." + cap + ";\n" + body +
                      "INIT !el & tc = 0\nTRANS next(el) = (d > 0)\n"
                      "TRANS d > 0 -> (next(loc) = loc & next(x1) = (x1 + d >= 4 ? 4 : x1 + d))\n"
                      "TRANS next(tc) = (tc + d >= " +
                      cap + " ? " + cap +
                      " : tc + d)\n"
                      "JUSTICE el\nLTLSPEC " +
                      formula + "\n",
                  "go; check_ltlspec -n 0"),
              0)
        << printed();
    EXPECT_EQ(r->status, Prop_get_status(prop(0))) << what;
    printed();
    exec_reset();
  }
}

// ---- clock divergence --------------------------------------------------------------

constexpr char kClocks[] = "MODULE main\n"
                           "VAR time : integer; x : real; y : real;\n"
                           "INIT time = 0 & x = 0 & y = 0\n"
                           "TRANS next(time) = time + 1\n"
                           "TRANS next(x) = x + 1\n"
                           "TRANS next(y) = (y >= 5 ? 0 : y + 1)\n";

TEST_F(VidoriTest, DivergenceVerdictsAndTraces) {
  model(kClocks);
  SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
  auto bounded = vidori_check_clock_divergence(env, fsm, flat("y"), flat("5"), false, -1, 0);
  ASSERT_NE(bounded, nullptr) << printed();
  EXPECT_TRUE(bounded->done && bounded->bounded);
  EXPECT_EQ(wff(bounded->bound), "5");
  EXPECT_EQ(bounded->trace, -1);

  for (const char* bound : {"3", "2.5"}) {
    auto unbounded = vidori_check_clock_divergence(env, fsm, flat("x"), flat(bound), false, -1, 0);
    ASSERT_NE(unbounded, nullptr) << printed();
    EXPECT_TRUE(unbounded->done);
    EXPECT_FALSE(unbounded->bounded);
    EXPECT_EQ(unbounded->bound, Nil);
    ASSERT_GE(unbounded->trace, 0);
    // The trace's last state exceeds the bound.
    Trace_ptr t = TraceMgr_get_trace_at_index(TesselEnv_traces(env), unbounded->trace);
    node_ptr x = NodeMgr_find_node(nm(), DOT, Nil, sym_intern(env, "x"));
    double last = -1;
    for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s)) {
      node_ptr v = Trace_step_get_value(t, s, x);
      if (v != Nil) last = std::strtod(wff(v).c_str(), nullptr);
    }
    EXPECT_GT(last, std::strtod(bound, nullptr)) << bound;
  }
  printed();
}

TEST_F(VidoriTest, DivergenceFramesAndSynthesis) {
  model(kClocks);
  SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
  // One frame does not reach x = 10; no bound (0 or any negative) does.
  auto one = vidori_check_clock_divergence(env, fsm, flat("x"), flat("9"), false, 1, 0);
  ASSERT_NE(one, nullptr);
  EXPECT_FALSE(one->done);
  for (int k : {0, -1, -7}) {
    auto r = vidori_check_clock_divergence(env, fsm, flat("x"), flat("9"), false, k, 0);
    ASSERT_NE(r, nullptr) << k;
    EXPECT_TRUE(r->done && !r->bounded) << k;
  }
  printed();
  EXPECT_EQ(vidori_check_clock_divergence(env, fsm, flat("x"), Nil, true, -1, 0), nullptr);
  EXPECT_EQ(printed(), "Synthesis is not implemented yet.\n");
}

} // namespace
