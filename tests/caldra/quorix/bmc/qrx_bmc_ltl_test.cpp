// SMT BMC of LTL, SERE and fair-path properties against independent
// answers: the framework's SAT BMC on the same generated models, bounds and
// loopbacks (future and past formulas), a lasso evaluator of the
// counterexamples, the "smt" executor, an explicit SERE matcher over every
// short word, the BDD fair states, and z3 on the SMT-LIB 2 dumps; on
// generated finite models with a dead end, the BDD LTL checker's verdicts,
// with lassos as counterexamples.
#include "qrx_ltl_fixture.h"
#include "../qrx_z3.h"
#include "tessel/bmc/random_models.h"

#include "caldra/core/quorix/bmc/QrxBmcLtl.h"
#include "caldra/core/quorix/bmc/QrxBmcSere.h"
#include "caldra/core/quorix/exec/SMTTraceExecutors.h"

#include "tessel/core/bmc/bmc.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/exec/CompleteTraceExecutor.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>

namespace {

// ---- LTL -------------------------------------------------------------------------

class QrxBmcLtlRound : public QrxBmcLtlTest, public testing::WithParamInterface<int> {};

// The same formula is declared twice so that each engine has a property of its own: the command
// decides property 0 by SAT, the direct call decides property 1 by SMT, and neither finds a status
// left by the other. The round seeds the generator and also picks the loopback mode, so a failing
// round repeats exactly.
TEST_P(QrxBmcLtlRound, LtlVerdictsAgreeWithSatBmcAndCounterexamplesAreLassos) {
  struct Mode {
    const char* text;
    int loop;
  };
  // Each mode gives one loopback twice: as text for the command line and as the integer the direct
  // call takes. Both columns must name the same loopback, or the two engines would be compared on
  // different problems.
  const Mode modes[] = {
      {"X", Bmc_Utils_GetNoLoopback()}, {"0", 0}, {"-1", -1}, {"*", Bmc_Utils_GetAllLoopbacks()}};
  const int round = GetParam();
  std::mt19937 rng(2027u + static_cast<unsigned>(round));
  {
    const std::string f = random_ltl(rng, 3, false);
    const Mode& mode = modes[round % 4];
    std::string specs;
    for (int i = 0; i < 2; ++i)
      specs += "LTLSPEC " + f + "\n";
    finite_model(random_model(rng, specs));
    // Reading the captured output also empties it, so this call drops what loading the model
    // printed and `sat` below holds the text of the check alone. The bare `printed()` calls in the
    // other tests do the same.
    printed();
    const std::string cmd = std::string("check_ltlspec_bmc -k 8 -l ") + mode.text + " -n 0";
    ASSERT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 0) << printed();
    const std::string sat = printed();
    ASSERT_EQ(Quorix_bmc_check_ltl(env, prop(1), 8, mode.loop, 0, false, false, QRX_BMC_DUMP_NONE,
                                   nullptr),
              0)
        << printed();
    const std::string smt = printed();
    const std::string key = "no counterexample found with bound";
    // Comparing the lists of refuted bounds is stricter than comparing verdicts: both engines must
    // go through the same bounds and stop at the same one. If SAT reports bounds 0, 1 and 2 and
    // then a counterexample, SMT has to print those same three lines.
    EXPECT_EQ(lines_with(smt, key), lines_with(sat, key)) << f << " -l " << mode.text << "\n"
                                                          << sat << "\n----\n"
                                                          << smt;
    EXPECT_EQ(Prop_get_status(prop(1)), Prop_get_status(prop(0))) << f;
    // Everything below examines a counterexample, so a round whose property was not refuted ends
    // here.
    if (Prop_get_status(prop(1)) != Prop_False) return;
    Trace_ptr t = trace_of(prop(1));
    ASSERT_NE(t, nullptr);
    SMTCompleteTraceExecutor_ptr exec = SMTCompleteTraceExecutor_create(fsm(), make());
    // A failed replay is an EXPECT and not an ASSERT, because an ASSERT would leave the test
    // before the executor is destroyed.
    EXPECT_TRUE(CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(exec), t, nullptr))
        << printed();
    SMTCompleteTraceExecutor_destroy(exec);
    // The loopback step of the trace, if any, and the formula's negation on
    // the lasso (the last state repeats the loopback state) or the path.
    const int n = Trace_get_length(t) + 1;
    // The trace length counts transitions, so n is the number of states, and iterators count from
    // 1 while i counts from 0. With length 3 there are states 0 to 3, and i runs over 0 to 2
    // because the last state cannot be its own loopback. The value -1 stands for an open path.
    int loop = -1;
    // A lasso counterexample is frozen with its loopback; an open trace
    // only shows the states equal to its last one.
    for (int i = 0; Trace_is_frozen(t) && i + 1 < n; ++i)
      if (Trace_step_is_loopback(t, Trace_ith_iter(t, static_cast<unsigned>(i + 1)))) loop = i;
    if (mode.loop == Bmc_Utils_GetNoLoopback()) {
      EXPECT_FALSE(Trace_is_frozen(t));
    }
    if (mode.loop == 0) {
      EXPECT_TRUE(Trace_is_frozen(t) && loop == 0) << loop;
    }
    // A counterexample satisfies the negated property, so the negation is what gets evaluated on
    // the trace, pushed to negation normal form first.
    node_ptr neg =
        qrx_bmc_make_nnf(st(), ExprMgr_not(em(), Prop_get_flattened_expr(prop(1), st())));
    // On a lasso the last state only repeats the loopback state and must not be counted twice.
    // With 4 states and loop 1 the evaluator gets 3 positions, 0 to 2, and position 2 is followed
    // by position 1. An open path keeps all n states and passes loop -1.
    EXPECT_TRUE(lasso_holds(t, neg, loop >= 0 ? n - 1 : n, loop)) << f << " loop " << loop;
  }
}

// The 24 rounds give each of the four loopback modes six rounds. The range applies to every TEST_P
// of this suite, including the past-formula and fair-path tests further down, so changing it
// changes their number of seeds too.
INSTANTIATE_TEST_SUITE_P(Rounds, QrxBmcLtlRound, testing::Range(0, 24));

// On machines with a dead end a finite path into it is no run: SMT BMC finds
// a counterexample within bound 10 exactly when the BDD LTL checker says
// false (a lasso of at most 10 states exists then on these models of at
// most 5 states), every counterexample is a path of the machine and, when
// the BDD machine has a reachable deadlock state, a lasso.
class QrxBmcDeadEnds : public QrxBmcLtlRound {};

TEST_P(QrxBmcDeadEnds, VerdictsAreTheBddCheckersOnMachinesWithDeadEnds) {
  const std::vector<const char*> ltl = {"G !p",  "G (p -> X q)", "F G q",  "G F p", "p U q",
                                        "p V q", "F (p & X !q)", "X X !q", "F p",   "G (r -> F p)"};
  std::mt19937 rng(0xdead2u + static_cast<unsigned>(GetParam()));
  // The formulas become the model's properties in the order of the vector, and the loop below
  // relies on that: index i names both `ltl[i]` in the failure message and `prop(i)`.
  const std::string text = bmc_models::random_model(rng, ltl, {}, true);
  SCOPED_TRACE(text);
  finite_model(text);
  printed();
  for (int i = 0; i < static_cast<int>(ltl.size()); ++i) {
    SCOPED_TRACE(ltl[i]);
    ASSERT_EQ(Cmd_CommandExecute(env, ("check_ltlspec -n " + std::to_string(i)).c_str()), 0)
        << printed();
    const bool deadlocks = !BddFsm_is_deadlock_free(TesselEnv_bdd_fsm(env));
    // The BDD verdict has to be saved here, since the same property object is checked again by SMT
    // below and its status is overwritten.
    const Prop_Status expected = Prop_get_status(prop(i));
    ASSERT_TRUE(expected == Prop_True || expected == Prop_False) << printed();
    // Without this reset a property the BDD checker refuted would still read false after the SMT
    // run, and the comparison below would compare the BDD verdict with itself.
    Prop_set_status(prop(i), Prop_Unchecked);
    ASSERT_EQ(Quorix_bmc_check_ltl(env, prop(i), 10, Bmc_Utils_GetAllLoopbacks(), 0, false, false,
                                   QRX_BMC_DUMP_NONE, nullptr),
              0)
        << printed();
    // Only the answer "false" is compared. A bounded search that finds nothing may leave the
    // property undecided where the BDD checker says true, so comparing the two statuses directly
    // would reject correct runs.
    EXPECT_EQ(Prop_get_status(prop(i)) == Prop_False, expected == Prop_False) << printed();
    if (Prop_get_status(prop(i)) != Prop_False) continue;
    Trace_ptr t = trace_of(prop(i));
    ASSERT_NE(t, nullptr);
    // With no reachable deadlock every finite path extends to an infinite run, so an open
    // counterexample is acceptable there. Once a deadlock is reachable, a finite path may lead
    // nowhere, and only a loop shows that the run goes on.
    if (deadlocks) {
      EXPECT_TRUE(Trace_is_frozen(t) && Trace_has_loopback(t)) << "a finite counterexample";
    }
    SMTCompleteTraceExecutor_ptr exec = SMTCompleteTraceExecutor_create(fsm(), make());
    EXPECT_TRUE(CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(exec), t, nullptr))
        << printed();
    SMTCompleteTraceExecutor_destroy(exec);
  }
}

INSTANTIATE_TEST_SUITE_P(Rounds, QrxBmcDeadEnds, testing::Range(0, 24));

// Past formulas under bmc_force_pltl_tableau: the problem of each bound and
// loopback is satisfiable exactly when the framework's SAT problem is.
TEST_P(QrxBmcLtlRound, PastTableauProblemsAgreeWithSatBmc) {
  std::mt19937 rng(77u + static_cast<unsigned>(GetParam()));
  {
    // The last argument admits past operators, which the tests above leave out of their formulas.
    const std::string f = random_ltl(rng, 3, true);
    const std::string text = random_model(rng, "LTLSPEC " + f + "\n");
    finite_model(text);
    set_bmc_force_pltl_tableau(TesselEnv_options(env));
    // One encoder serves all the problems of the round. Each problem is asserted between a push
    // and a pop of a backtrack point, so its constraints are gone before the next bound or
    // loopback is tried.
    QrxEnc_ptr enc = bmc_enc();
    node_ptr neg =
        qrx_bmc_make_nnf(st(), ExprMgr_not(em(), Prop_get_flattened_expr(prop(0), st())));
    // Each bound k is tried with no loop, with all loops and with every single loopback below k,
    // which makes k + 2 problems. Over k from 0 to 5 that is 27 problems for one formula.
    for (int k = 0; k <= 5; ++k) {
      std::vector<std::pair<std::string, int>> loops{{"X", Bmc_Utils_GetNoLoopback()},
                                                     {"*", Bmc_Utils_GetAllLoopbacks()}};
      // A loopback has to lie strictly below the bound, so bound 0 gets the "X" and "*" problems
      // alone.
      for (int l = 0; l < k; ++l)
        loops.push_back({std::to_string(l), l});
      for (const auto& [lt, l] : loops) {
        // The status is read below as the answer for this one problem. A counterexample from an
        // earlier bound or loopback would otherwise still show as false and count as an answer
        // here.
        Prop_set_status(prop(0), Prop_Unchecked);
        printed();
        const std::string cmd =
            "check_ltlspec_bmc_onepb -k " + std::to_string(k) + " -l " + lt + " -n 0";
        ASSERT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 0) << printed();
        const bool sat_says = Prop_get_status(prop(0)) == Prop_False;
        printed();
        QrxEnc_push_backtrack_point(enc);
        QrxEnc_assert_expr(enc, Qrx_Bmc_Gen_LtlProblem(fsm(), enc, neg, k, l, false));
        // The SMT side goes past the command and solves the generated problem directly. A result
        // of 1 means satisfiable, hence a counterexample, and any other result counts as none. The
        // failure text includes the problem without its path part, which shows the tableau by
        // itself.
        EXPECT_EQ(QrxEnc_solve(enc) == 1, sat_says)
            << text << " k " << k << " l " << lt << "\n"
            << print(neg) << "\n"
            << print(Qrx_Bmc_Gen_LtlProblem_nopath(fsm(), enc, neg, k, l));
        QrxEnc_pop_backtrack_point(enc);
      }
    }
  }
}

TEST_F(QrxBmcLtlTest, RefusalsAndLoopbackWarnings) {
  finite_model("MODULE main\nVAR a : boolean;\nASSIGN next(a) := !a;\n"
               "LTLSPEC G a\nLTLSPEC O a\nLTLSPEC F a\n");
  printed();
  // A loopback equal to the bound is skipped with the warning.
  EXPECT_EQ(Quorix_bmc_check_ltl(env, prop(0), 1, 1, 0, false, false, QRX_BMC_DUMP_NONE, nullptr),
            0);
  // The search goes up through bounds 0 and 1 with the loopback fixed at 1, so neither bound lies
  // above the loopback. Both are skipped with a warning each, and the call still returns 0.
  std::string out = printed();
  EXPECT_NE(out.find("Warning: problem with bound 0 and loopback 1 is not allowed: skipped"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Warning: problem with bound 1 and loopback 1 is not allowed: skipped"),
            std::string::npos)
      << out;
  EXPECT_EQ(Quorix_bmc_check_ltl(env, prop(1), 3, 0, 0, false, false, QRX_BMC_DUMP_NONE, nullptr),
            1);
  out = printed();
  EXPECT_NE(
      out.find(
          "Error: past operators are currently unsupported by quorix LTL BMC.\nSkipping property "),
      std::string::npos)
      << out;
  // A refusal must leave the property as it was: the call returns 1 and no verdict is stored.
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_Unchecked);
  // F a is true; no bound finds a counterexample and the verdict stays open.
  EXPECT_EQ(Quorix_bmc_check_ltl(env, prop(2), 2, Bmc_Utils_GetNoLoopback(), 0, false, false,
                                 QRX_BMC_DUMP_NONE, nullptr),
            0);
  EXPECT_EQ(lines_with(printed(), "no counterexample"),
            (std::vector<std::string>{"-- no counterexample found with bound 0 and no loop",
                                      "-- no counterexample found with bound 1 and no loop",
                                      "-- no counterexample found with bound 2 and no loop"}));
  EXPECT_EQ(Prop_get_status(prop(2)), Prop_Unchecked);
}

// Finite-trace semantics: the property becomes an invariant over its
// tableau and incremental falsification looks for a finite violating path.
TEST_F(QrxBmcLtlTest, FiniteTracesGoThroughIncrementalFalsification) {
  // x counts from 0 to 7 and stays there. `x < 3` fails in the state three steps from the start,
  // within the bound of 5, while `x < 8` holds for every value of the range. The second check
  // therefore only has to avoid the verdict false, and may prove the property or leave it open.
  finite_model("MODULE main\nVAR x : 0..7;\nASSIGN init(x) := 0; next(x) := x < 7 ? x + 1 : x;\n"
               "LTLSPEC G x < 3\nLTLSPEC G x < 8\n");
  printed();
  EXPECT_EQ(Quorix_bmc_check_ltl(env, prop(0), 5, 0, 0, false, true, QRX_BMC_DUMP_NONE, nullptr),
            0);
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_False) << printed();
  EXPECT_EQ(Quorix_bmc_check_ltl(env, prop(1), 5, 0, 0, false, true, QRX_BMC_DUMP_NONE, nullptr),
            0);
  EXPECT_NE(Prop_get_status(prop(1)), Prop_False) << printed();
}

// A temporal operator under a node the tableaux do not know is the user's
// error: the check ends with 1 and the program goes on.
TEST_F(QrxBmcLtlTest, TemporalNodeOutsideTheTablesIsAUserError) {
  finite_model("MODULE main\nVAR a : boolean; b : boolean;\n");
  // The node is built by hand as `(X a) xor b`. Its left operand is temporal, so the node cannot
  // be treated as an atom, and the loop below expects both the past and the future tableau to
  // reject it.
  QrxEnc_ptr enc = bmc_enc();
  node_ptr bad =
      NodeMgr_find_node(nm(), XOR, NodeMgr_find_node(nm(), OP_NEXT, var("a"), Nil), var("b"));
  printed();
  for (bool past : {false, true}) {
    EXPECT_TRUE(fails([&] {
      past ? QrxBmc_TableauPLTL_GetTableau(enc, bad, 2, 0)
           : QrxBmcInt_Tableau_GetAtTime(enc, bad, 0, 2, 0);
    }));
    EXPECT_NE(printed().find("unsupported node: "), std::string::npos);
  }
  // Without a temporal operator inside, xor is an atom at its time.
  node_ptr atom = NodeMgr_find_node(nm(), XOR, var("a"), var("b"));
  // The atom is requested at time 1 of bound 2, and the result must print as the whole xor placed
  // at time 1, not split into its operands.
  EXPECT_EQ(print(QrxBmcInt_Tableau_GetAtTime(enc, atom, 1, 2, Bmc_Utils_GetNoLoopback())),
            print(at(atom, 1)));
}

// What each tableau request leaves in the loop vector that counterexample
// traces read their loopback from.
TEST_F(QrxBmcLtlTest, LoopVectorAfterEachRequest) {
  finite_model("MODULE main\nVAR a : boolean;\nASSIGN next(a) := !a;\nLTLSPEC G a\n");
  QrxEnc_ptr enc = bmc_enc();
  // The pointer is fetched from the environment once and read again after each request, so the
  // test also depends on requests updating this one vector in place. `count` and `data` are read
  // anew through it each time.
  TableauLoopVector loops =
      static_cast<TableauLoopVector>(TesselEnv_get_value(env, ENV_QRX_BMC_LTL_TABLEAU_LOOPS));
  // The property is used without negation, since no problem is solved here and only the entries
  // left in the vector matter.
  node_ptr f = qrx_bmc_make_nnf(st(), Prop_get_flattened_expr(prop(0), st()));
  // Entry i belongs to loopback i, and a null entry means that no loop to i was built. Bound 5
  // with loopback 2 leaves five entries of which only entry 2 is set; bound 3 with all loopbacks
  // sets 0, 1 and 2.
  auto set_entries = [&] {
    std::vector<int> out;
    for (std::uint64_t i = 0; i < loops->count; ++i)
      if (loops->data[i] != nullptr) out.push_back(static_cast<int>(i));
    return out;
  };
  QrxBmc_Tableau_GetLtlTableau(fsm(), enc, f, 5, 2);
  EXPECT_EQ(loops->count, 5u);
  EXPECT_EQ(set_entries(), std::vector<int>{2});
  QrxBmc_Tableau_GetLtlTableau(fsm(), enc, f, 3, Bmc_Utils_GetAllLoopbacks());
  EXPECT_EQ(set_entries(), (std::vector<int>{0, 1, 2}));
  // Bound 0 builds no loop, and no earlier loop formula is left behind.
  QrxBmc_Tableau_GetLtlTableau(fsm(), enc, f, 0, Bmc_Utils_GetAllLoopbacks());
  EXPECT_EQ(loops->count, 0u);
  // Without a loopback the vector stays empty whatever the bound is, so a reader of the trace
  // finds no loop candidate at bound 4.
  QrxBmc_Tableau_GetLtlTableau(fsm(), enc, f, 4, Bmc_Utils_GetNoLoopback());
  EXPECT_EQ(loops->count, 0u);
}

// ---- dumps ---------------------------------------------------------------------------

TEST_F(QrxBmcLtlTest, DumpsGiveZ3TheSolversAnswers) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test processes running at the same time out of each other's
  // dump files.
  const fs::path dir = fs::temp_directory_path() / ("bmcltl_dump_" + std::to_string(getpid()));
  fs::create_directories(dir);
  // x takes the values 0, 1, 2, 3 and then stays at 3, so the first state that breaks `x < 3` is
  // state 3. That fixes which dumps must be satisfiable.
  finite_model("MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0; next(x) := case x < 3 : x + 1; "
               "TRUE : 3; esac;\n"
               "LTLSPEC G x < 3\n");
  const std::string tmpl = (dir / "ltl_@k").string();
  printed();
  ASSERT_EQ(Quorix_bmc_check_ltl(env, prop(0), 4, Bmc_Utils_GetAllLoopbacks(), 0, false, false,
                                 QRX_BMC_DUMP_SMTLIB2, tmpl.c_str()),
            0)
      << printed();
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_False);
  // Bounds 0 .. 2 had no counterexample, bound 3 had one.
  for (int k = 0; k <= 3; ++k) {
    // The star is an ordinary character of the file name. `fs::exists` expands no patterns, so the
    // dump must carry exactly this name.
    const fs::path file = dir / ("ltl_" + std::to_string(k) + "*.smt2");
    ASSERT_TRUE(fs::exists(file)) << file;
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    std::string error;
    // z3 answers 1 for satisfiable and 0 for unsatisfiable. A negative answer equals neither
    // expected value, so a dump z3 cannot read fails the test as well.
    EXPECT_EQ(qrx_enc_test::z3_answer(text.str(), &error), k == 3 ? 1 : 0) << k << error;
  }
  fs::remove_all(dir);
}

// ---- SERE ------------------------------------------------------------------------------

// A SERE of the supported forms, as the test's own tree, matched
// explicitly and built as PSL nodes.
struct Sere {
  // The order of the enumerators matters, because `random_sere` casts a drawn number to a kind.
  // The numbers 1 to 6 reach from Concat to Empty, and a new kind placed among them would change
  // what is drawn.
  enum Kind { Prop, Concat, Fusion, Star, Or, And, Empty, Braces } kind;
  int prop = 0; // 0: a, 1: !a, 2: TRUE
  // Star and Braces use `l` alone, and the two leaf kinds, Prop and Empty, leave both pointers
  // null.
  std::shared_ptr<Sere> l, r;
};
using SereP = std::shared_ptr<Sere>;

// Depth bounds the recursion: at 0 a leaf is forced, and above it about a quarter of the nodes
// become leaves early. The left operand is drawn in a statement before the right one, which fixes
// the order of the random draws and so the tree for a given seed.
SereP random_sere(std::mt19937& rng, int depth) {
  auto s = std::make_shared<Sere>();
  if (depth == 0 || rng() % 4 == 0) {
    s->kind = rng() % 8 == 0 ? Sere::Empty : Sere::Prop;
    s->prop = static_cast<int>(rng() % 3);
    return s;
  }
  s->kind = static_cast<Sere::Kind>(1 + rng() % 6);
  // The draw above can yield Empty, which is a leaf and would ignore the operand built next, so it
  // is turned into Braces.
  if (s->kind == Sere::Empty) s->kind = Sere::Braces;
  s->l = random_sere(rng, depth - 1);
  if (s->kind != Sere::Star && s->kind != Sere::Braces) s->r = random_sere(rng, depth - 1);
  return s;
}

// Decides whether s matches the letters i to j - 1 of w, so i == j is the empty span. The caller
// keeps 0 <= i <= j <= the word's size. This is a plain search over split points that shares
// nothing with the encoding it is compared with.
bool matches(const Sere& s, const std::vector<bool>& w, int i, int j) {
  switch (s.kind) {
  case Sere::Prop:
    return j == i + 1 && (s.prop == 2 || w[i] == (s.prop == 0));
  case Sere::Empty:
    return i == j;
  case Sere::Braces:
    return matches(*s.l, w, i, j);
  case Sere::Concat:
    // Both ends are tried as split points, since either part may match the empty word.
    for (int m = i; m <= j; ++m)
      if (matches(*s.l, w, i, m) && matches(*s.r, w, m, j)) return true;
    return false;
  case Sere::Fusion:
    // The two parts share letter m: the left one covers i to m and the right one m to j - 1. On a
    // single letter, i = 0 and j = 1, both parts match that same letter. An empty span has no
    // letter to share, so it never matches.
    for (int m = i; m < j; ++m)
      if (matches(*s.l, w, i, m + 1) && matches(*s.r, w, m, j)) return true;
    return false;
  case Sere::Star:
    if (i == j) return true;
    // Starting at i + 1 makes each repetition take at least one letter, so the recursion on the
    // shorter rest ends. Skipping empty repetitions loses no match, because they would not move
    // the position.
    for (int m = i + 1; m <= j; ++m)
      if (matches(*s.l, w, i, m) && matches(s, w, m, j)) return true;
    return false;
  case Sere::Or:
    return matches(*s.l, w, i, j) || matches(*s.r, w, i, j);
  default:
    return matches(*s.l, w, i, j) && matches(*s.r, w, i, j);
  }
}

class QrxBmcSereTest : public QrxBmcLtlTest {
public:
  node_ptr braces(node_ptr s) { return psl_new_node(nm(), PSL_SERE, s, Nil); }
  // Follows the same kinds as `matches`, And being the default in both, so the two functions have
  // to be changed together. Leaves are wrapped in braces before they are combined.
  node_ptr build(const Sere& s) {
    switch (s.kind) {
    case Sere::Prop: {
      node_ptr a = var("a");
      return braces(s.prop == 0   ? a
                    : s.prop == 1 ? NodeMgr_find_node(nm(), NOT, a, Nil)
                                  : ExprMgr_true(em()));
    }
    case Sere::Empty:
      // The empty word is written as `{a}[*0]`. With zero repetitions the operand is never
      // matched, so the choice of `a` has no effect.
      return psl_new_node(nm(), PSL_SERE_REPEATED,
                          psl_new_node(nm(), PSL_REPEAT_STAR, braces(var("a")), Nil),
                          psl_node_make_number(nm(), 0));
    case Sere::Braces:
      return braces(build(*s.l));
    case Sere::Concat:
      return psl_node_make_sere_concat(nm(), build(*s.l), build(*s.r));
    case Sere::Fusion:
      return psl_new_node(nm(), PSL_SERE_FUSION, build(*s.l), build(*s.r));
    case Sere::Star:
      return psl_node_make_sere_star(nm(), build(*s.l));
    case Sere::Or:
      return psl_node_make_sere_compound(nm(), build(*s.l), OR, build(*s.r));
    default:
      return psl_node_make_sere_2ampersand(nm(), build(*s.l), build(*s.r));
    }
  }
  // The timed Boolean expression of a match under the word.
  bool eval(node_ptr e, const std::vector<bool>& w, int t) {
    // t is the time at which an untimed variable is read. An ATTIME node replaces it for its
    // operand, while the Boolean operators pass it on unchanged.
    switch (node_get_type(e)) {
    case TRUEEXP:
      return true;
    case FALSEEXP:
      return false;
    case ATTIME:
      return eval(car(e), w, ExprMgr_attime_get_time(em(), e));
    case AND:
      return eval(car(e), w, t) && eval(cdr(e), w, t);
    case OR:
      return eval(car(e), w, t) || eval(cdr(e), w, t);
    case NOT:
      return !eval(car(e), w, t);
    default:
      EXPECT_EQ(print(e), "a");
      // `at` throws when the index is past the word, so a match expression whose evaluation reads
      // a state beyond the span ends in a failure and not in an arbitrary value.
      return w.at(static_cast<std::size_t>(t));
    }
  }
};

TEST_F(QrxBmcSereTest, MatchesEqualAnExplicitMatcherOnEveryShortWord) {
  finite_model("MODULE main\nVAR a : boolean;\n");
  std::mt19937 rng(5);
  for (int round = 0; round < 40; ++round) {
    const SereP s = random_sere(rng, 3);
    node_ptr node = build(*s);
    // Lengths 0 to 5 give 63 words, and with every start position 321 comparisons for each of the
    // 40 expressions. The fixed seed keeps the expressions the same from run to run.
    for (int len = 0; len <= 5; ++len)
      for (int bits = 0; bits < (1 << len); ++bits) {
        std::vector<bool> w;
        // Bit i of the counter is the value of `a` in state i: with length 3, bits = 4 gives
        // false, false, true.
        for (int i = 0; i < len; ++i)
          w.push_back((bits >> i) & 1);
        // The start may equal the length, which asks for a match of the empty span, where stars
        // and empty words are told apart from single letters.
        for (int first = 0; first <= len; ++first) {
          node_ptr m = Qrx_Bmc_Gen_SereSat(env, node, len + 1, first, len);
          ASSERT_NE(m, nullptr) << print(node);
          EXPECT_EQ(eval(m, w, 0), matches(*s, w, first, len))
              << print(node) << " len " << len << " first " << first;
        }
      }
  }
}

TEST_F(QrxBmcSereTest, LengthRanges) {
  finite_model("MODULE main\nVAR a : boolean; b : boolean;\n");
  node_ptr a = braces(var("a"));
  node_ptr b = braces(var("b"));
  node_ptr star_b = psl_node_make_sere_star(nm(), b);
  node_ptr zero = psl_new_node(nm(), PSL_SERE_REPEATED, psl_new_node(nm(), PSL_REPEAT_STAR, a, Nil),
                               psl_node_make_number(nm(), 0));
  node_ptr two = psl_new_node(nm(), PSL_SERE_REPEATED, psl_new_node(nm(), PSL_REPEAT_STAR, a, Nil),
                              psl_node_make_number(nm(), 2));
  // A maximum of -1 means that the length has no upper limit. Concatenation adds lengths, 1 + 1 =
  // 2, while fusion shares a letter, 1 + 1 - 1 = 1. && keeps the common part, so 1..1 with 0..-1
  // gives 1..1, and an alternative spans both sides, so 2..2 with 1..1 gives 1..2.
  struct Case {
    node_ptr s;
    int min, max;
  };
  const Case cases[] = {
      {psl_node_make_sere_concat(nm(), a, b), 2, 2},
      {psl_new_node(nm(), PSL_SERE_FUSION, a, b), 1, 1},
      // Every repetition, [*0] included, ranges over (0, -1): the later rule
      // replaces the earlier one.
      {psl_new_node(nm(), PSL_SERE_FUSION, zero, b), 1, -1},
      {star_b, 0, -1},
      {zero, 0, -1},
      {two, 0, -1},
      {psl_node_make_sere_2ampersand(nm(), a, star_b), 1, 1},
      {psl_node_make_sere_compound(nm(), braces(star_b), OR, b), 0, -1},
      {psl_node_make_sere_compound(nm(), psl_node_make_sere_concat(nm(), a, b), OR, a), 1, 2},
      {braces(psl_node_make_sere_concat(nm(), a, star_b)), 1, -1},
  };
  for (const Case& c : cases) {
    node_ptr r = qrx_bmc_gen_seresat_range_compute(env, c.s);
    ASSERT_NE(r, nullptr) << print(c.s);
    EXPECT_EQ(node_get_type(r), TWODOTS);
    EXPECT_EQ(NODE_TO_INT(car(car(r))), c.min) << print(c.s);
    EXPECT_EQ(NODE_TO_INT(car(cdr(r))), c.max) << print(c.s);
  }
  // A counted repetition other than [*0] cannot be encoded; && of ranges
  // that cannot meet is false from the ranges alone.
  EXPECT_EQ(Qrx_Bmc_Gen_SereSat(env, two, 3, 0, 2), nullptr);
  // The span from 0 to 2 has length 2, but the conjunction allows length 1 alone because its left
  // side is a single letter.
  EXPECT_TRUE(ExprMgr_is_false(
      em(), Qrx_Bmc_Gen_SereSat(env, psl_node_make_sere_2ampersand(nm(), a, star_b), 3, 0, 2)));
}

TEST_F(QrxBmcSereTest, WitnessesAreAcceptedBySmt) {
  finite_model("MODULE main\nVAR a : boolean; b : boolean; x : 0..2;\n"
               "ASSIGN init(x) := 0; next(x) := (x + 1) mod 3; next(a) := x = 1;\n"
               "PSLSPEC sequence {x = 0 ; x = 1 ; a & x = 2};\nPSLSPEC sequence {x = 0 ; x = "
               "2};\nPSLSPEC sequence {x = 0};\n");
  // The number of bounds without a witness before the first one, or -1 when there is none. Three
  // matched states need bound 3, so bounds 0, 1 and 2 report none. The second sequence would need
  // x to go from 0 to 2 in one step, so all five bounds from 0 to 4 report none.
  const int found[] = {3, -1, 1};
  for (int i = 0; i < 3; ++i) {
    printed();
    ASSERT_EQ(Quorix_bmc_check_sere(env, prop(i), 4, 0, false, QRX_BMC_DUMP_NONE, nullptr), 0)
        << printed();
    const std::string out = printed();
    EXPECT_EQ(lines_with(out, "no witness found").size(),
              static_cast<std::size_t>(found[i] < 0 ? 5 : found[i]))
        << out;
    if (found[i] < 0) {
      EXPECT_EQ(Prop_get_status(prop(i)), Prop_Unchecked);
      continue;
    }
    // A witness makes the property true, unlike in the LTL tests, where a trace found means false.
    ASSERT_EQ(Prop_get_status(prop(i)), Prop_True) << out;
    Trace_ptr t = trace_of(prop(i));
    ASSERT_NE(t, nullptr);
    // The trace holds the matched states alone.
    EXPECT_EQ(Trace_get_length(t), found[i] - 1);
    SMTCompleteTraceExecutor_ptr exec = SMTCompleteTraceExecutor_create(fsm(), make());
    EXPECT_TRUE(CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(exec), t, nullptr))
        << printed();
    SMTCompleteTraceExecutor_destroy(exec);
  }
}

// ---- fair paths -------------------------------------------------------------------

TEST_P(QrxBmcLtlRound, FairPathsAgreeWithBddFairStates) {
  std::mt19937 rng(11u + static_cast<unsigned>(GetParam()));
  {
    finite_model(random_model(rng, "", true));
    BddFsm_ptr bfsm = TesselEnv_bdd_fsm(env);
    DDMgr_ptr dd = BddEnc_get_dd_manager(bdd());
    // A fair path of the model exists exactly when some initial state is also a fair state, so the
    // intersection is tested for emptiness and released once the answer is kept in `fair`.
    bdd_ptr fair_init = bdd_and(dd, BddFsm_get_fair_states(bfsm), BddFsm_get_init(bfsm));
    const bool fair = !bdd_is_false(dd, fair_init);
    bdd_free(dd, fair_init);
    printed();
    // The bound of 18 has to be long enough for the shortest fair path of every generated model. A
    // model that needed more would be fair for the BDDs while the search ended without a path.
    ASSERT_EQ(QrxBmc_GenSolveFP(env, bmc_enc(), 18, true, nullptr, QRX_BMC_DUMP_NONE), 0);
    const std::string out = printed();
    const auto answers = lines_with(out, "-- the model ");
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.front(), "-- the model has no fair path") << out;
    // The search prints one answer for each length, so the last line is the final verdict. The
    // first belongs to length 0, for which no path is expected in any model.
    EXPECT_EQ(answers.back() == "-- the model has a fair path", fair) << out;
  }
}

// Without state variables and justice the path of length 1 folds to true.
TEST_F(QrxBmcLtlTest, TrivialFairPath) {
  finite_model("MODULE main\nIVAR i : boolean;\n");
  printed();
  ASSERT_EQ(QrxBmc_GenSolveFP(env, bmc_enc(), 3, true, nullptr, QRX_BMC_DUMP_NONE), 0);
  // The whole output is compared, which also checks that the search stops at length 1 although 3
  // was allowed.
  EXPECT_EQ(printed(), "Considering path of length = 0\n-- the model has no fair path\n"
                       "Considering path of length = 1\n-- the model has a trivial fair path\n");
}

// The fair-path search names its dump after any length.
TEST_F(QrxBmcLtlTest, FairPathDumpOfALargeLength) {
  namespace fs = std::filesystem;
  finite_model("MODULE main\nVAR a : boolean;\nASSIGN next(a) := !a;\n");
  const fs::path base = fs::temp_directory_path() / ("bmcltl_fp_" + std::to_string(getpid()));
  ASSERT_EQ(
      QrxBmc_GenSolveFPOnePb(env, bmc_enc(), 100000, false, base.c_str(), QRX_BMC_DUMP_SMTLIB2), 0);
  // The name is the given base followed by `_bmc_` and the length in full, without an extension.
  const fs::path file = base.string() + "_bmc_100000";
  EXPECT_TRUE(fs::exists(file)) << printed();
  fs::remove(file);
}

} // namespace
