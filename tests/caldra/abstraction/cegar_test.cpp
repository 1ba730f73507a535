// CEGAR over the predicate abstraction: the command's messages, the loop's
// edge cases, and generated invariant problems over integers and Booleans
// whose verdicts z3's Horn engine confirms (never true where it refutes,
// never false where it proves), each genuine counterexample replayed by z3
// on the concrete model.
#include "caldra/abstraction/abstraction_fixture.h"
#include "caldra/quorix/qrx_z3.h"
#include "caldra/core/cegar/cegar.h"
#include "caldra/core/cegar/refqrx/refqrx.h"
#include "libs/dd/cudd/cudd.h"
#include "tessel/core/dd/DDMgr.h"

#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/OptsHandler.h"

#include <random>
#include <string>
#include <vector>

namespace {

// z3's Horn engine on the script: 1 sat (the invariant holds), 0 unsat (it
// fails), -1 unknown.
int z3_horn(const std::string& script) {
  return qrx_enc_test::z3_answer(script, nullptr, "HORN");
}

struct Problem {
  std::string model;
  std::string init, trans, prop; // SMT-LIB over x y b (and x1 y1 b1), r (r1) with a range
  bool range = false;            // a counter r : 0..3 beside the integers
};

std::string num(int v) {
  return v < 0 ? "(- " + std::to_string(-v) + ")" : std::to_string(v);
}

Problem generate(std::mt19937& rng, bool range = false) {
  std::uniform_int_distribution<int> c(-3, 3);
  std::uniform_int_distribution<int> step(0, 2);
  Problem p;
  p.range = range;
  const int x0 = c(rng), y0 = c(rng), a = step(rng), d = step(rng), e = c(rng), k = c(rng);
  const int r0 = range ? static_cast<int>(rng() % 4) : 0;
  p.model = std::string("MODULE main\nVAR x : integer; y : integer; b : boolean;") +
            (range ? " r : 0..3;" : "") + "\n";
  p.model += "INIT x = " + std::to_string(x0) + " & y = " + std::to_string(y0) +
             (range ? " & r = " + std::to_string(r0) : "") + "\n";
  p.init = "(and (= x " + num(x0) + ") (= y " + num(y0) + ")" +
           (range ? " (= r " + num(r0) + ")" : "") + ")";
  p.model += "TRANS next(x) = (b ? x + " + std::to_string(a) + " : x) & next(y) = (b ? y : y + " +
             std::to_string(d) + ") & next(b) = (x < y + " + std::to_string(e) + ")" +
             (range ? " & next(r) = (b & r < 3 ? r + 1 : 0)" : "") + "\n";
  p.trans = "(and (= x1 (ite b (+ x " + num(a) + ") x)) (= y1 (ite b y (+ y " + num(d) +
            "))) (= b1 (< x (+ y " + num(e) + ")))" +
            (range ? " (= r1 (ite (and b (< r 3)) (+ r 1) 0))" : "") + ")";
  if (range && rng() % 2 == 0) {
    // The counter in the property: it reaches 3 only after three steps
    // with b, so the invariant's truth depends on x and y as well.
    const int m = static_cast<int>(rng() % 3) + 1;
    p.model +=
        "INVARSPEC r < " + std::to_string(m + 1) + " | x <= y + " + std::to_string(k + 4) + "\n";
    p.prop = "(or (< r " + num(m + 1) + ") (<= x (+ y " + num(k + 4) + ")))";
    return p;
  }
  switch (rng() % 4) {
  case 0:
    p.model += "INVARSPEC x <= y + " + std::to_string(k + 4) + "\n";
    p.prop = "(<= x (+ y " + num(k + 4) + "))";
    break;
  case 1:
    p.model += "INVARSPEC x >= " + std::to_string(x0) + "\n";
    p.prop = "(>= x " + num(x0) + ")";
    break;
  case 2:
    p.model += "INVARSPEC b | x - y < " + std::to_string(k + 3) + "\n";
    p.prop = "(or b (< (- x y) " + num(k + 3) + "))";
    break;
  default:
    p.model += "INVARSPEC x + y >= " + std::to_string(x0 + y0 - (k < 0 ? 0 : k)) + "\n";
    p.prop = "(>= (+ x y) " + num(x0 + y0 - (k < 0 ? 0 : k)) + ")";
  }
  return p;
}

std::string horn(const Problem& p) {
  const std::string r = p.range ? " (r Int)" : "", r1 = p.range ? " (r1 Int)" : "";
  const std::string v = "((x Int) (y Int) (b Bool)" + r + ")";
  const std::string v2 = "((x Int) (y Int) (b Bool) (x1 Int) (y1 Int) (b1 Bool)" + r + r1 + ")";
  const std::string inv = p.range ? "(Inv x y b r)" : "(Inv x y b)";
  const std::string inv1 = p.range ? "(Inv x1 y1 b1 r1)" : "(Inv x1 y1 b1)";
  return std::string("(declare-fun Inv (Int Int Bool") + (p.range ? " Int" : "") +
         ") Bool)"
         "(assert (forall " +
         v + " (=> " + p.init + " " + inv +
         ")))"
         "(assert (forall " +
         v2 + " (=> (and " + inv + " " + p.trans + ") " + inv1 +
         ")))"
         "(assert (forall " +
         v + " (=> (and " + inv + " (not " + p.prop + ")) false)))";
}

class CegarTest : public AbstractionTest {
protected:
  int cmd(const std::string& c) { return Cmd_CommandExecute(env, c.c_str()); }

  // z3's check that the property's trace is a path of the problem that ends
  // outside the property.
  void expect_replays(const Problem& p, Prop_ptr pr) {
    Trace_ptr t = TraceMgr_get_trace_at_index(TesselEnv_traces(env), Prop_get_trace(pr) - 1);
    ASSERT_NE(t, nullptr);
    std::string q;
    int i = 0;
    std::string prev;
    for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s), ++i) {
      const std::string n = std::to_string(i);
      q += "(declare-const x" + n + " Int)(declare-const y" + n + " Int)(declare-const b" + n +
           " Bool)" + (p.range ? "(declare-const r" + n + " Int)" : "");
      for (const char* name : {"x", "y", "b", "r"}) {
        if (name[0] == 'r' && !p.range) continue;
        node_ptr value = Trace_step_get_value(t, s, var(name));
        ASSERT_NE(value, Nil) << name << " at step " << i;
        std::string text = wff(value);
        if (text[0] == '-') text = "(- " + text.substr(1) + ")";
        q += "(assert (= " + std::string(name) + n + " " +
             (text == "TRUE"    ? "true"
              : text == "FALSE" ? "false"
                                : text) +
             "))";
      }
      if (i == 0) {
        q += "(assert " + timed(p.init, n, n) + ")";
      } else {
        q += "(assert " + timed(p.trans, prev, n) + ")";
      }
      prev = n;
    }
    q += "(assert (not " + timed(p.prop, prev, prev) + "))";
    EXPECT_EQ(qrx_enc_test::z3_answer(q), 1) << q;
  }
  // The formula with x, y, b at time now and x1, y1, b1 at time next.
  static std::string timed(const std::string& f, const std::string& now, const std::string& next) {
    std::string r, word;
    auto flush = [&] {
      if (word == "x" || word == "y" || word == "b" || word == "r")
        word += now;
      else if (word == "x1" || word == "y1" || word == "b1" || word == "r1")
        word = word.substr(0, 1) + next;
      r += word;
      word.clear();
    };
    for (char ch : f) {
      if (ch == ' ' || ch == '(' || ch == ')') {
        flush();
        r += ch;
      } else {
        word += ch;
      }
    }
    flush();
    return r;
  }
};

// Each abstract counterexample is reported as one, never as a verdict on the
// internal predicate variable ("-- invariant _____a_p_0  is false" with
// empty states, once); the verdict speaks of the property.
TEST_F(CegarTest, AbstractCounterexamplesAreNotVerdicts) {
  build("MODULE main\nVAR x : integer;\nINIT x = 0\nTRANS next(x) = x + 1\n"
        "INVARSPEC x < 3\n");
  printed();
  ASSERT_EQ(cmd("set counter_examples 1"), 0);
  EXPECT_EQ(cmd("check_invar_cegar_predabs -n 0"), 0) << printed();
  const std::string out = printed();
  EXPECT_EQ(out.find("_____a_p_"), std::string::npos) << out;
  EXPECT_EQ(out.rfind("-- abstract counterexample found, refining the abstraction\n", 0), 0u)
      << out;
  EXPECT_NE(out.find("-- invariant x < 3  is false\n"
                     "-- as demonstrated by the following execution sequence\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("x = 3"), std::string::npos) << out;
}

// The hybrid engine's loop keeps nothing of an iteration once the next one
// is made: after ten refinements, the diagrams still referenced once the
// dead ones are collected are those of the variables (about one each),
// not the machines of the earlier abstractions. (The count of nodes not
// yet collected doubles from one iteration to the next without ordering:
// it holds the children of dead nodes until the collector runs.)
TEST_F(CegarTest, HybridLoopKeepsNoDiagramOfEarlierIterations) {
  build("MODULE main\nVAR x : integer;\nINIT x = 0\nTRANS next(x) = (x < 10 ? x + 1 : x)\n"
        "INVARSPEC x < 10\n");
  ASSERT_EQ(cmd("config_abstraction -a bdd"), 0) << printed();
  ASSERT_EQ(cmd("check_invar_cegar_predabs -n 0 -l 20"), 0) << printed();
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_False) << printed();
  DdManager* raw = DDMgr_get_dd_manager(abs_dd());
  const int vars = Cudd_ReadSize(raw);
  EXPECT_GE(vars, 20) << "ten predicates, each with its next copy";
  // 58 for 46 variables; keeping each iteration's machine makes 138.
  EXPECT_LE(Cudd_CheckZeroRef(raw), 2 * vars);
}

// The structural engine keeps a case-valued transition (it once made it
// TRUE, and the loop never proved the counter's bound); the loop takes an
// abstraction made before it apart first.
TEST_F(CegarTest, StructuralEngineProvesACaseValuedCounter) {
  build("MODULE main\nVAR x : integer; y : integer;\nINIT x = 0 & y = 10\n"
        "TRANS next(x) = (case x < 10 : x + 1; TRUE : 0; esac)\nINVARSPEC x <= 10\n");
  printed();
  ASSERT_EQ(cmd("config_abstraction -a structural"), 0) << printed();
  // After an abstraction of its own (the loop once made it again, a crash).
  ASSERT_EQ(cmd("build_abstract_model"), 0) << printed();
  printed();
  EXPECT_EQ(cmd("check_invar_cegar_predabs -n 0"), 0) << printed();
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_True);
  EXPECT_EQ(printed(), "-- invariant x <= 10  is true\n");
}

TEST_F(CegarTest, CommandMessages) {
  build("MODULE main\nVAR x : integer;\nINIT x = 0\nTRANS next(x) = x + 1\n"
        "INVARSPEC x >= 0\nINVARSPEC x < 3\nLTLSPEC G x >= 0\n");
  printed();
  EXPECT_EQ(cmd("check_invar_cegar_predabs -h"), 1);
  EXPECT_EQ(printed(), "usage: check_invar_cegar_predabs [-h] [-n <num> | -P <name> | -p "
                       "<formula>] [-l <num>]\n"
                       "  -h         \tPrint the command usage.\n"
                       "  -n <num>\tVerify property by number.\n"
                       "  -P <name>\tVerify property by name.\n"
                       "  -p <formula>\tVerify invariant.\n"
                       "  -l <num>\tLoops limit (default 100).\n");
  const std::pair<const char*, const char*> cases[] = {
      {"-n 1 -n 2", "Multiple properties specified.\nType 'check_invar_cegar_predabs -h' for "
                    "usage.\n"},
      {"-n 1 -l 0", "Invalid limit value: '0'.\nType 'check_invar_cegar_predabs -h' for usage.\n"},
      {"-n 1 -l 1 -l 2", "Type 'check_invar_cegar_predabs -h' for usage.\n"},
      {"-x", "Type 'check_invar_cegar_predabs -h' for usage.\n"},
      {"", "Unable to find the specified property.\n"},
      {"-n 0", "Wrong property type specified.\nThis command only deals with invariant "
               "properties.\n"},
  };
  for (const auto& [args, expected] : cases) {
    printed();
    EXPECT_EQ(cmd(std::string("check_invar_cegar_predabs ") + args), 1) << args;
    EXPECT_NE(printed().find(expected), std::string::npos) << args << "\n" << printed();
  }
  // An invariant true on its own predicate ends after one check.
  printed();
  EXPECT_EQ(cmd("check_invar_cegar_predabs -n 1"), 0) << printed();
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_True);
  EXPECT_EQ(printed(), "-- invariant x >= 0  is true\n");
  printed();
  EXPECT_EQ(cmd("check_invar_cegar_predabs -n 1"), 1);
  EXPECT_EQ(printed(), "Property already checked.\n");
  // One check only: the spurious counterexample leaves the property unchecked.
  EXPECT_EQ(cmd("check_invar_cegar_predabs -n 2 -l 1"), 0) << printed();
  EXPECT_EQ(Prop_get_status(prop(2)), Prop_Unchecked);
  EXPECT_EQ(printed(), "-- abstract counterexample found, the loop limit is reached\n"
                       "-- cannot prove the invariant x < 3  is true or false : the loop limit "
                       "was reached\n");
  // Without a limit the loop finds the concrete counterexample.
  EXPECT_EQ(cmd("check_invar_cegar_predabs -n 2"), 0) << printed();
  EXPECT_EQ(Prop_get_status(prop(2)), Prop_False);
  EXPECT_NE(printed().find("-- invariant x < 3  is false\n"), std::string::npos);
  // -p adds the invariant to the database first.
  EXPECT_EQ(cmd("check_invar_cegar_predabs -p \"x >= -1\""), 0) << printed();
  EXPECT_EQ(Prop_get_status(prop(3)), Prop_True);
  // The abstraction must produce all three machines.
  EXPECT_EQ(cmd("config_abstraction -d boolsexp"), 0);
  printed();
  EXPECT_EQ(cmd("check_invar_cegar_predabs -p \"x >= -2\""), 1);
  EXPECT_EQ(printed(), "The abstraction addon is not properly configured:\n"
                       "the outputs bdd, sexp and boolsexp must be enabled.\n");
}

TEST_F(CegarTest, NeedsTheModelAndATheoryForInterpolation) {
  ASSERT_EQ(run("MODULE main\nVAR x : integer;\nINVARSPEC x >= 0\n", "flatten_hierarchy"), 0);
  printed();
  EXPECT_EQ(cmd("check_invar_cegar_predabs -n 0"), 1);
  EXPECT_EQ(printed(), "A model must be built before invoking 'check_invar_cegar_predabs'.\n"
                       "Type 'go_qrx' to prepare the model\n");
  TearDown();
  SetUp();
  build("MODULE main\nVAR a : array integer of integer; i : integer;\n"
        "INIT a[0] = 0\nINVARSPEC a[0] >= 0\n");
  printed();
  EXPECT_EQ(cmd("check_invar_cegar_predabs -n 0"), 1);
  EXPECT_NE(printed().find("FSM language is not compatible with expected types: found unexpected"),
            std::string::npos)
      << printed();
}

class CegarDifferentialTest : public CegarTest, public ::testing::WithParamInterface<const char*> {
protected:
  // Generated problems checked with the parameter's refinement and engine.
  void differential(bool range, int problems, unsigned seed);
};

// "refinement" or "refinement/engine" (the abstraction engine, else qrx).
std::pair<std::string, std::string> refinement_and_engine(const std::string& p) {
  const size_t slash = p.find('/');
  if (slash == std::string::npos) return {p, "qrx"};
  return {p.substr(0, slash), p.substr(slash + 1)};
}

void CegarDifferentialTest::differential(bool range, int problems, unsigned seed) {
  std::mt19937 rng(seed);
  int proved = 0, refuted = 0;
  for (int n = 0; n < problems; ++n) {
    const Problem p = generate(rng, range);
    if (n > 0) {
      TearDown();
      SetUp();
    }
    build(p.model);
    const auto [refinement, engine] = refinement_and_engine(GetParam());
    OptsHandler_ptr o = TesselEnv_options(env);
    ASSERT_TRUE(OptsHandler_set_option_value(o, "cegar.refinement", refinement.c_str()));
    ASSERT_TRUE(OptsHandler_set_option_value(o, "abstraction.engine", engine.c_str()));
    ASSERT_EQ(cmd("check_invar_cegar_predabs -n 0 -l 12"), 0) << p.model << printed();
    const int z = z3_horn(horn(p));
    const Prop_Status s = Prop_get_status(prop(0));
    if (s == Prop_True) {
      EXPECT_NE(z, 0) << p.model;
    }
    if (s == Prop_False) {
      EXPECT_NE(z, 1) << p.model;
      expect_replays(p, prop(0));
    }
    proved += s == Prop_True ? 1 : 0;
    refuted += s == Prop_False ? 1 : 0;
  }
  // The exact engine decides most problems, both ways; over the coarser
  // abstractions of the other engines a refinement more often adds nothing
  // new and the loop stops undecided.
  EXPECT_GT(refuted, 0);
  // A range's bit-level predicates come more slowly: the loop limit ends
  // more of those problems undecided, whatever the engine.
  if (refinement_and_engine(GetParam()).second == "qrx" && !range) {
    EXPECT_GT(proved, problems / 2);
    EXPECT_GT(proved + refuted, problems * 3 / 4);
  } else {
    EXPECT_GT(proved, problems / 5);
  }
}

TEST_P(CegarDifferentialTest, VerdictsAgreeWithZ3Horn) {
  differential(false, 70, 3);
}

// With a small range beside the integers: the range's bits reach the
// refinements (the pre-images of wp split its conditional assignment bit
// by bit).
TEST_P(CegarDifferentialTest, VerdictsWithARangeAgreeWithZ3Horn) {
  differential(true, 30, 5);
}

INSTANTIATE_TEST_SUITE_P(Refinements, CegarDifferentialTest,
                         ::testing::Values("itp", "wp", "uc", "itp/hybrid", "itp/structural"));

} // namespace

namespace {

// Lassos: an abstract lasso is genuine only when a concrete lasso follows
// it (the last state equals the state at the loopback) and is fair; an
// unfair one is refined by the justice constraints it breaks.
TEST_F(CegarTest, LassosMustBeFairAndClosed) {
  struct Case {
    const char* model;
    const char* predicate;
    const char* values; // of the predicate in the abstract states, the last one repeated
    bool genuine;
    const char* refinement; // printed, for a feasible unfair lasso
  } const cases[] = {
      {"INIT x = 0\nTRANS next(x) = 0 | next(x) = 1\nJUSTICE x = 1\nLTLSPEC G F x = 1\n", "x = 1",
       "FF", false, "x = 1"},
      {"INIT x = 0\nTRANS next(x) = 0 | next(x) = 1\nLTLSPEC G F x = 1\n", "x = 1", "FF", true,
       nullptr},
      {"INIT x = 0\nTRANS next(x) = 0 | next(x) = 1\nJUSTICE x = 1\nLTLSPEC G F x = 0\n", "x = 1",
       "FTT", true, nullptr},
      // x grows: no concrete state comes back.
      {"INIT x = 1\nTRANS next(x) = x + 1\nLTLSPEC F G x <= 0\n", "x > 0", "TT", false, ""},
  };
  for (const int method : {REFQRX_ITP, REFQRX_WP, REFQRX_UC}) {
    for (const Case& c : cases) {
      TearDown();
      SetUp();
      build(std::string("MODULE main\nVAR x : integer;\n") + c.model);
      AbstractionMgr_add_predicate_with_name(mgr(), pred(c.predicate), "p");
      ASSERT_EQ(AbstractionMgr_make(mgr(), Abstraction_get_opts(TesselEnv_options(env))), 0)
          << printed();
      TesselEnv_ptr a = abs();
      node_ptr p = AbstractionMgr_get_abstract_variable(mgr(), pred(c.predicate));
      NodeList_ptr symbols = NodeList_create();
      NodeList_append(symbols, p);
      Trace_ptr t =
          Trace_create(TesselEnv_symb_table(a), "lasso", TRACE_TYPE_COUNTEREXAMPLE, symbols, false);
      ExprMgr_ptr aem = TesselEnv_exprs(a);
      for (const char* v = c.values; *v != '\0'; ++v) {
        TraceIter step = v == c.values ? Trace_first_iter(t) : Trace_append_step(t);
        ASSERT_TRUE(
            Trace_step_put_value(t, step, p, *v == 'T' ? ExprMgr_true(aem) : ExprMgr_false(aem)));
      }
      const int index = TraceMgr_register_trace(TesselEnv_traces(a), t);
      Refqrx_ptr r = Refqrx_create(Refqrx_cfg{method}, mgr(), 0);
      Refqrx_make(r, index);
      EXPECT_EQ(Refqrx_genuine(r), c.genuine) << method << "\n" << c.model;
      if (!c.genuine && c.refinement != nullptr && c.refinement[0] != '\0') {
        NodeList_ptr more = Refqrx_refinement(r);
        ASSERT_EQ(NodeList_get_length(more), 1) << method << "\n" << c.model;
        EXPECT_EQ(wff(NodeList_get_elem_at(more, NodeList_get_first_iter(more))), c.refinement);
        NodeList_destroy(more);
      }
      Refqrx_unmake(r);
      Refqrx_destroy(r);
      AbstractionMgr_unmake(mgr());
      NodeList_destroy(symbols);
    }
  }
}

} // namespace

namespace {

// LTL properties of the generated integer problems, G p and F !p for the
// problem's p, by the loop with every refinement, against z3 on the
// unrolling: a false verdict's concrete lasso replays (initial, steps,
// closure to its loopback, the property broken on it); a true verdict has
// no counterexample within the depth (a path to !p for G p, a lasso
// keeping p for F !p).
class CegarLtlZ3Test : public CegarTest, public ::testing::WithParamInterface<const char*> {
protected:
  std::string declare(const Problem& p, int steps) {
    std::string q;
    for (int i = 0; i <= steps; ++i) {
      const std::string n = std::to_string(i);
      q += "(declare-const x" + n + " Int)(declare-const y" + n + " Int)(declare-const b" + n +
           " Bool)" + (p.range ? "(declare-const r" + n + " Int)" : "");
    }
    return q;
  }
  std::string path(const Problem& p, int steps) {
    std::string q = "(assert " + timed(p.init, "0", "0") + ")";
    for (int i = 1; i <= steps; ++i)
      q += "(assert " + timed(p.trans, std::to_string(i - 1), std::to_string(i)) + ")";
    return q;
  }
  static std::string same(int i, int j) {
    const std::string a = std::to_string(i), c = std::to_string(j);
    return "(and (= x" + a + " x" + c + ") (= y" + a + " y" + c + ") (= b" + a + " b" + c + "))";
  }
  // z3's answer, retried once; -1 when undecided.
  static int answer(const std::string& q) {
    const int r = qrx_enc_test::z3_answer(q);
    return r >= 0 ? r : qrx_enc_test::z3_answer(q);
  }
};

TEST_P(CegarLtlZ3Test, VerdictsOnIntegerProblemsAgreeWithZ3OnUnrollings) {
  constexpr int depth = 6;
  std::mt19937 rng(17);
  int decided = 0, refuted = 0, undecided_oracle = 0, checks = 0;
  for (int n = 0; n < 40; ++n) {
    const Problem p = generate(rng, false);
    const std::string base = p.model.substr(0, p.model.find("INVARSPEC "));
    const std::string text = p.model.substr(p.model.find("INVARSPEC ") + 10);
    const std::string prop = text.substr(0, text.find('\n'));
    TearDown();
    SetUp();
    build(base + "LTLSPEC G (" + prop + ")\nLTLSPEC F !(" + prop + ")\n");
    ASSERT_TRUE(
        OptsHandler_set_option_value(TesselEnv_options(env), "cegar.refinement", GetParam()));
    CegarOpts o;
    Cegar_get_opts(&o, TesselEnv_options(env));
    for (int k = 0; k < 2; ++k) {
      ASSERT_EQ(Cegar_loop(mgr(), k, 12, o), 0) << base << printed();
      printed();
      const Prop_Status s = Prop_get_status(this->prop(k));
      if (s == Prop_Unchecked) continue;
      ++decided;
      ++checks;
      if (s == Prop_False) {
        ++refuted;
        Trace_ptr t =
            TraceMgr_get_trace_at_index(TesselEnv_traces(env), Prop_get_trace(this->prop(k)) - 1);
        ASSERT_NE(t, nullptr);
        int steps = -1, loop = -1;
        std::string q;
        for (TraceIter it = Trace_first_iter(t); !TraceIter_is_end(it);
             it = TraceIter_get_next(it)) {
          ++steps;
          if (loop < 0 && Trace_step_is_loopback(t, it)) loop = steps;
          for (const char* name : {"x", "y", "b"}) {
            node_ptr value = Trace_step_get_value(t, it, var(name));
            ASSERT_NE(value, Nil) << name;
            std::string v = wff(value);
            if (v[0] == '-') v = "(- " + v.substr(1) + ")";
            v = v == "TRUE" ? "true" : v == "FALSE" ? "false" : v;
            q += "(assert (= " + std::string(name) + std::to_string(steps) + " " + v + "))";
          }
        }
        ASSERT_GE(loop, 0) << "a counterexample of an LTL property is a lasso";
        std::string broken = k == 0 ? "(or false" : "(and true";
        for (int i = 0; i <= steps; ++i) {
          const std::string at = timed(p.prop, std::to_string(i), std::to_string(i));
          broken += " " + (k == 0 ? "(not " + at + ")" : at);
        }
        q = declare(p, steps) + q + path(p, steps) + "(assert " + same(steps, loop) + ")" +
            "(assert " + broken + "))";
        EXPECT_EQ(qrx_enc_test::z3_answer(q), 1) << base << prop << "\n" << q;
        continue;
      }
      for (int len = 0; len <= depth; ++len) {
        std::string q = declare(p, len) + path(p, len);
        if (k == 0) {
          q += "(assert (not " + timed(p.prop, std::to_string(len), std::to_string(len)) + "))";
        } else {
          if (len == 0) continue;
          std::string closes = "(or false";
          for (int i = 0; i <= len; ++i)
            q += "(assert " + timed(p.prop, std::to_string(i), std::to_string(i)) + ")";
          for (int l = 0; l < len; ++l)
            closes += " " + same(len, l);
          q += "(assert " + closes + "))";
        }
        const int z = answer(q);
        if (z < 0) {
          ++undecided_oracle;
          continue;
        }
        EXPECT_EQ(z, 0) << base << (k == 0 ? "G " : "F !") << prop << " length " << len;
      }
    }
  }
  EXPECT_GT(decided, 20);
  EXPECT_GT(refuted, 0);
  EXPECT_LE(undecided_oracle, checks * (depth + 1) / 20);
}

INSTANTIATE_TEST_SUITE_P(Refinements, CegarLtlZ3Test, ::testing::Values("itp", "wp", "uc"));

} // namespace
