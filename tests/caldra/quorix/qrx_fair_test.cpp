// FAIR through qrx_check_fair: the refusals of the command, the models
// without fairness or initial states, and the verdicts of both reachability
// engines on generated finite models against a fair-cycle search over the
// explicit state graph (a reachable cycle that meets every justice set);
// z3's check that every proof FAIR keeps is inductive; LTL verdicts through
// the tableau product against the BDD LTL check.
#include "qrx_model_fixture.h"
#include "qrx_z3.h"
#include "support/subprocess.h"
#include "qrx_ic3/forked_run.h"

#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"
#include "caldra/core/quorix/qrxFair.h"

#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <vector>

namespace {

class QrxFairTest : public QrxModelTest {
public:
  // The verdict line FAIR printed last, or "" when none.
  static std::string verdict(const std::string& out) {
    for (const char* v : {"fair path exists.", "fair path does not exists.",
                          "existence of fair path is undecided."})
      if (out.find(std::string("\nFAIR: ") + v + "\n") != std::string::npos) return v;
    return "";
  }
};

TEST_F(QrxFairTest, CommandRefusals) {
  model("MODULE main\nVAR b : boolean;\nASSIGN next(b) := !b;\nJUSTICE b;\n");
  printed();
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"-h", "usage: qrx_check_fair [-h [-K K | -k k]\n"},
      {"-a bdd", "'bdd' is an invalid algorithm name.\nValid names are 'interpolants' and "
                 "'forward'.\n"},
      {"-k -1", "\"-1\" is not valid"},
      {"-K x", "\"x\" is not valid"},
      {"-k 1 -k 2", "Option -k cannot be specified more than once.\n"},
      {"-a forward -a forward", "Algorithm can be specified only once.\n\n"},
      {"-o a -o b", "Output file name can be specified only once.\n\n"},
      {"word", "You specified one or more invalid options.\n\n"},
  };
  for (const Case& c : cases) {
    const std::string cmd = std::string("qrx_check_fair ") + c.args;
    EXPECT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 1) << cmd;
    const std::string out = printed();
    EXPECT_NE(out.find(c.message), std::string::npos) << cmd << "\n" << out;
  }
  EXPECT_EQ(Cmd_CommandExecute(env, "qrx_check_fair -a FORWARD -u -f smtlib2"), 0);
  EXPECT_EQ(verdict(printed()), "fair path exists.");
}

TEST_F(QrxFairTest, NoFairnessAndNoInitialStates) {
  model("MODULE main\nVAR x : integer;\nASSIGN init(x) := 0; next(x) := x + 1;\n");
  printed();
  EXPECT_EQ(Cmd_CommandExecute(env, "qrx_check_fair"), 0);
  EXPECT_NE(printed().find("\n-- FAIR: No fairness constraints in a model.\n"), std::string::npos);
  TearDown();
  SetUp();
  model("MODULE main\nVAR x : integer;\nINIT FALSE\nTRANS next(x) = x + 1\nJUSTICE x > 0;\n");
  printed();
  EXPECT_EQ(Cmd_CommandExecute(env, "qrx_check_fair"), 0);
  EXPECT_EQ(verdict(printed()), "");
}

TEST_F(QrxFairTest, InfiniteStateCounterHasAFairPathByInterpolation) {
  model("MODULE main\nVAR x : integer;\nASSIGN init(x) := 0;\n"
        "next(x) := case x >= 4 : 0; TRUE : x + 1; esac;\nJUSTICE x = 3;\nJUSTICE x = 0;\n");
  printed();
  EXPECT_EQ(Cmd_CommandExecute(env, "qrx_check_fair -K 0"), 0);
  EXPECT_EQ(verdict(printed()), "fair path exists.");
}

// An unbounded counter has skeletons without end, none reaching itself: the
// run stops at the default bound on skeletons, undecided, for a fairness
// condition and for an LTL property through the tableau (in a child under a
// watchdog that only turns a run without end into a failure).
TEST_F(QrxFairTest, UnboundedCounterEndsUndecidedAtTheSkeletonBound) {
  model("MODULE main\nVAR x : integer;\nASSIGN init(x) := 0;\nnext(x) := x + 1;\n"
        "JUSTICE x >= 3;\nLTLSPEC G F x = 3;\n");
  printed();
  const int command = qrx_ic3_test::run_forked(300, [&] {
    if (Cmd_CommandExecute(env, "qrx_check_fair") != 0) return 1;
    const std::string out = printed();
    if (verdict(out) != "existence of fair path is undecided.") return 2;
    return out.find("\nFAIR: no answer within 20 skeletons (qrx_fair_max_skeletons).\n") !=
                   std::string::npos
               ? 0
               : 3;
  });
  EXPECT_EQ(command, 0);
  const int ltl = qrx_ic3_test::run_forked(300, [&] {
    const int r = QrxFair_GenSolveLtl(env, enc(), prop(0), QRX_FAIR_INTERPOLANTS, 1, 8);
    return r == 2 && Prop_get_status(prop(0)) == Prop_Unchecked ? 0 : 1;
  });
  EXPECT_EQ(ltl, 0);
}

// The skeletons FAIR logged, in order (one line of states each).
std::vector<std::string> skeletons(const std::string& out) {
  std::vector<std::string> res;
  std::size_t at = 0;
  while ((at = out.find("\nFAIR: skeleton states:\n", at)) != std::string::npos) {
    const std::size_t end = out.find("\nFAIR: size of the skeleton", at);
    std::string states;
    for (std::size_t p = out.find("FAIR(node): ", at); p != std::string::npos && p < end;
         p = out.find("FAIR(node): ", p + 1))
      states += out.substr(p + 12, out.find('\n', p) - p - 12) + ";";
    res.push_back(states);
    at = end;
  }
  return res;
}

TEST_F(QrxFairTest, UnreachableOneStateSkeletonIsLearnedAway) {
  // x = 3 satisfies the justice condition but is never reached; x = 1 loops.
  model("MODULE main\nVAR x : 0..3;\nINIT x = 0\n"
        "TRANS (x = 0 & next(x) = 1) | (x = 1 & next(x) = 1) | (x = 3 & next(x) = 3)\n"
        "JUSTICE x = 3 | x = 1;\n");
  ASSERT_EQ(Cmd_CommandExecute(env, "set verbose_level 2"), 0);
  printed();
  ASSERT_EQ(Cmd_CommandExecute(env, "qrx_check_fair -K 0 -a forward"), 0);
  const std::string out = printed();
  EXPECT_EQ(verdict(out), "fair path exists.");
  const std::vector<std::string> seen = skeletons(out);
  for (std::size_t i = 1; i < seen.size(); ++i)
    EXPECT_NE(seen[i], seen[i - 1]) << out;
  if (seen.size() > 1) {
    EXPECT_NE(out.find("FAIR: First state not reachable!"), std::string::npos);
  }
}

TEST_F(QrxFairTest, OneStateSkeletonMustReachItself) {
  // Both states meet the condition; 1 has no successor, 0 loops only through 1.
  for (const char* alg : {"forward", "interpolants"}) {
    TearDown();
    SetUp();
    model("MODULE main\nVAR x : 0..1;\nINIT x = 0\nTRANS x = 0 & next(x) = 1\n"
          "JUSTICE x = 0 | x = 1;\n");
    printed();
    const std::string cmd = std::string("qrx_check_fair -K 0 -a ") + alg;
    ASSERT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 0);
    EXPECT_EQ(verdict(printed()), "fair path does not exists.") << alg;
  }
}

// A generated model: states (x, y) with x in 0..2 and y in 0..1, explicit
// edges, initial states and justice sets.
struct GraphModel {
  static constexpr int N = 6;
  std::vector<std::set<int>> succ = std::vector<std::set<int>>(N);
  std::set<int> init;
  std::vector<std::set<int>> justice;

  static std::string state(int s) {
    return "(x = " + std::to_string(s / 2) + " & y = " + std::to_string(s % 2) + ")";
  }
  static std::string set_text(const std::set<int>& states) {
    if (states.empty()) return "FALSE";
    std::string t;
    for (int s : states)
      t += (t.empty() ? "" : " | ") + state(s);
    return t;
  }
  std::string text() const {
    std::ostringstream m;
    m << "MODULE main\nVAR x : 0..2; y : 0..1;\nINIT " << set_text(init) << "\nTRANS FALSE";
    for (int s = 0; s < N; ++s)
      for (int t : succ[s])
        m << " | (" << state(s) << " & next(x) = " << t / 2 << " & next(y) = " << t % 2 << ")";
    m << "\n";
    for (const auto& j : justice)
      m << "JUSTICE " << set_text(j) << ";\n";
    return m.str();
  }
  // A reachable state on a cycle whose strongly connected component meets
  // every justice set.
  bool fair_path() const {
    std::vector<bool> reach(N, false);
    std::vector<int> todo(init.begin(), init.end());
    for (int s : init)
      reach[s] = true;
    while (!todo.empty()) {
      const int s = todo.back();
      todo.pop_back();
      for (int t : succ[s])
        if (!reach[t]) {
          reach[t] = true;
          todo.push_back(t);
        }
    }
    auto reaches = [&](int a, int b) { // at least one step
      std::vector<bool> seen(N, false);
      std::vector<int> stack(succ[a].begin(), succ[a].end());
      while (!stack.empty()) {
        const int s = stack.back();
        stack.pop_back();
        if (s == b) return true;
        if (seen[s]) continue;
        seen[s] = true;
        for (int t : succ[s])
          stack.push_back(t);
      }
      return false;
    };
    for (int s = 0; s < N; ++s) {
      if (!reach[s] || !reaches(s, s)) continue;
      bool all = true;
      for (const auto& j : justice) {
        bool met = false;
        for (int q : j)
          met = met || (reaches(s, q) && reaches(q, s));
        all = all && met;
      }
      if (all) return true;
    }
    return false;
  }
};

GraphModel random_graph(std::mt19937& rng) {
  GraphModel g;
  std::uniform_int_distribution<int> state(0, GraphModel::N - 1), coin(0, 99);
  for (int s = 0; s < GraphModel::N; ++s)
    for (int t = 0; t < GraphModel::N; ++t)
      if (coin(rng) < 22) g.succ[s].insert(t);
  g.init.insert(state(rng));
  if (coin(rng) < 30) g.init.insert(state(rng));
  const int n = 1 + coin(rng) % 3;
  for (int j = 0; j < n; ++j) {
    std::set<int> js;
    for (int s = 0; s < GraphModel::N; ++s)
      if (coin(rng) < 25) js.insert(s);
    g.justice.push_back(js);
  }
  return g;
}

// Both engines agree with the search; only interpolation may leave a model
// undecided.
class QrxFairDifferential : public QrxFairTest, public ::testing::WithParamInterface<int> {};

TEST_P(QrxFairDifferential, AgreesWithTheFairCycleSearch) {
  const bool forward = GetParam() == 1;
  std::mt19937 rng(977u); // the same models for both engines
  int undecided = 0, exists = 0;
  const int models = 220;
  for (int i = 0; i < models; ++i) {
    const GraphModel g = random_graph(rng);
    if (i > 0) {
      TearDown();
      SetUp();
    }
    model(g.text());
    printed();
    const int K = i % 2;
    const std::string cmd = std::string("qrx_check_fair -k 8 -K ") + std::to_string(K) +
                            (forward ? " -a forward" : " -a interpolants");
    ASSERT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 0) << cmd << "\n" << g.text();
    const std::string out = printed();
    const std::string v = verdict(out);
    const bool expected = g.fair_path();
    exists += expected;
    if (v == "existence of fair path is undecided.") {
      EXPECT_FALSE(forward) << g.text();
      ++undecided;
      continue;
    }
    EXPECT_EQ(v, expected ? "fair path exists." : "fair path does not exists.") << cmd << "\n"
                                                                                << g.text();
  }
  // Both verdicts occur, and interpolation decides most models.
  EXPECT_GT(exists, models / 10);
  EXPECT_LT(exists, models - models / 10);
  EXPECT_LT(undecided, models / 4);
  RecordProperty("undecided", undecided);
}

// Every proof a run keeps, as an invariant or a barrier, is inductive on the
// machine it was found for: z3 finds no step from inside it to outside.
TEST_P(QrxFairDifferential, KeptProofsAreInductive) {
  const int algorithm = GetParam() == 1 ? QRX_FAIR_FORWARD : QRX_FAIR_INTERPOLANTS;
  const std::string z3 = test_support::find_program({"z3"});
  ASSERT_FALSE(z3.empty()) << "z3 is not on PATH";
  test_support::TempDir dir;
  std::mt19937 rng(977u);
  int proofs = 0;
  for (int i = 0; i < 120; ++i) {
    const GraphModel g = random_graph(rng);
    if (i > 0) {
      TearDown();
      SetUp();
    }
    model(g.text());
    BoolEncClient_ptr c = BOOL_ENC_CLIENT(enc());
    auto at = [&](node_ptr x, int t) { return QrxBmc_untimed_expr_to_time(em(), x, t); };
    auto check = [&](node_ptr p, SexpFsm_ptr m) {
      ++proofs;
      node_ptr step =
          ExprMgr_and(em(), ExprMgr_and(em(), at(p, 0), QrxBmc_Model_GetPathNoInit(c, m, 1)),
                      ExprMgr_not(em(), at(p, 1)));
      char* text = qrx_to_smtlib2(QrxEnc_get_environment(enc()), QrxEnc_expr_to_term(enc(), step));
      ASSERT_NE(text, nullptr);
      const std::string file = dir.path() + "/step.smt2";
      std::ofstream(file) << qrx_enc_test::z3_dialect(text) << "(check-sat)\n";
      qrx_free(text);
      const std::string answer = test_support::run_program({z3, file}).output;
      EXPECT_EQ(answer.rfind("unsat", 0), 0u) << answer << "\n" << g.text();
    };
    SexpFsm_ptr fsm = static_cast<SexpFsm_ptr>(TesselEnv_get_value(env, ENV_SEXP_FSM));
    EXPECT_NE(QrxFair_GenSolve(env, fsm, enc(), i % 2, 8, algorithm, check), -1) << g.text();
  }
  EXPECT_GT(proofs, 20);
}

INSTANTIATE_TEST_SUITE_P(Engines, QrxFairDifferential, ::testing::Values(0, 1));

// A random LTL formula over the states of a generated model.
std::string random_ltl(std::mt19937& rng, int depth) {
  std::uniform_int_distribution<int> pick(0, 99);
  const char* atoms[] = {"x = 0", "x = 1", "x = 2", "y = 1", "x < 2 & y = 0"};
  if (depth == 0 || pick(rng) < 20) return std::string("(") + atoms[pick(rng) % 5] + ")";
  const int op = pick(rng) % 8;
  const std::string a = random_ltl(rng, depth - 1);
  const char* unary[] = {"G ", "F ", "X ", "!"};
  if (op < 4) return std::string("(") + unary[op] + a + ")";
  const char* binary[] = {" U ", " & ", " | ", " -> "};
  return "(" + a + binary[op - 4] + random_ltl(rng, depth - 1) + ")";
}

// FAIR on the product with the tableau gives the BDD check's verdict of each
// LTL property; several properties in one run also show the tableau layer
// leaves with each check.
TEST_P(QrxFairDifferential, LtlVerdictsMatchTheBddCheck) {
  const int algorithm = GetParam() == 1 ? QRX_FAIR_FORWARD : QRX_FAIR_INTERPOLANTS;
  std::mt19937 rng(4051u);
  int checked = 0, violated = 0, undecided = 0;
  for (int i = 0; i < 60; ++i) {
    GraphModel g = random_graph(rng);
    if (i % 3 == 0) g.justice.clear();
    std::string text = g.text();
    for (int f = 0; f < 3; ++f)
      text += "LTLSPEC " + random_ltl(rng, 3) + ";\n";
    TearDown();
    SetUp();
    ASSERT_EQ(run(text, "go; check_ltlspec"), 0) << printed();
    std::vector<Prop_Status> expected;
    for (int f = 0; f < 3; ++f)
      expected.push_back(Prop_get_status(prop(f)));
    TearDown();
    SetUp();
    model(text);
    for (int f = 0; f < 3; ++f) {
      const int r = QrxFair_GenSolveLtl(env, enc(), prop(f), algorithm, i % 2, 8);
      ASSERT_NE(r, -1) << text;
      if (r == 2) {
        EXPECT_EQ(algorithm, QRX_FAIR_INTERPOLANTS) << text;
        EXPECT_EQ(Prop_get_status(prop(f)), Prop_Unchecked);
        ++undecided;
        continue;
      }
      ++checked;
      violated += expected[f] == Prop_False;
      EXPECT_EQ(r, expected[f] == Prop_False ? 1 : 0) << "property " << f << "\n" << text;
      EXPECT_EQ(Prop_get_status(prop(f)), expected[f]) << "property " << f << "\n" << text;
      // A checked property is not checked again.
      EXPECT_EQ(QrxFair_GenSolveLtl(env, enc(), prop(f), algorithm, 1, 8), 0);
    }
  }
  EXPECT_GT(violated, checked / 10);
  EXPECT_LT(violated, checked - checked / 10);
  EXPECT_LT(undecided, 180 / 4);
  RecordProperty("undecided", undecided);
}

} // namespace
